/*
 * Pins down the four operations on JSON trees that layered settings rest on: merging a layer into
 * a base, comparing strictly, storing only what differs, and splitting secrets from the rest. Each
 * test is a table of JSON texts run through one operation. Objects are walked key by key, while
 * arrays and scalars are treated as whole values.
 */
#include "pyrn_config/json_tree.hpp"

#include <gtest/gtest.h>

namespace pyrn_config {
namespace {

// Parsing decides the number kind: "1" becomes an unsigned integer, "-1" a signed one and "1.0" a
// float.
Json j(const char* text) { return Json::parse(text); }

TEST(JsonTree, MergeIsDeepForObjectsOnly) {
  struct Case {
    const char *base, *layer, *merged;
  };
  const Case cases[] = {
      {R"({"a": {"b": 1, "c": 2}})", R"({"a": {"c": 3, "d": 4}})", R"({"a": {"b": 1, "c": 3, "d": 4}})"},
      {R"({"a": {"b": {"c": 1, "d": 2}}})", R"({"a": {"b": {"d": 5}}})", R"({"a": {"b": {"c": 1, "d": 5}}})"},
      {R"({"a": [1, 2, 3]})", R"({"a": [9]})", R"({"a": [9]})"},
      {R"({"a": {"b": 1}})", R"({"a": null})", R"({"a": null})"},
      {R"({"a": {"b": 1}})", R"({"a": 5})", R"({"a": 5})"},
      {R"({"a": 5})", R"({"a": {"b": 1}})", R"({"a": {"b": 1}})"},
      {R"({"a": 1})", "7", "7"},
      {"7", R"({"a": 1})", R"({"a": 1})"},
      {R"({"a": 1})", "{}", R"({"a": 1})"},
      {"[1]", "[2, 3]", "[2, 3]"},
  };
  for (const Case& c : cases) {
    Json base = j(c.base);
    // The merge changes base in place, so each row parses a fresh one.
    merge_json(base, j(c.layer));
    EXPECT_EQ(base, j(c.merged)) << c.base << " + " << c.layer;
  }
}

TEST(JsonTree, EqualityKeepsNumberKindsApart) {
  struct Case {
    Json a, b;
    bool equal;
  };
  const Case cases[] = {
      {Json(1u), Json(1.0), false},
      {Json(1u), Json(1), true},  // a non-negative signed integer is the same kind
      {Json(-1), Json(-1.0), false},
      {Json(-1), Json(-1), true},
      {Json(2.5), Json(2.5), true},
      {j("[1, 2]"), j("[1, 2.0]"), false},
      {j("[1, 2]"), j("[1, 2]"), true},
      {j("[1]"), j("[1, 1]"), false},
      {j(R"({"a": 1})"), j(R"({"a": 1.0})"), false},
      {j(R"({"a": 1})"), j(R"({"b": 1})"), false},
      {j(R"({"a": {"b": [true]}})"), j(R"({"a": {"b": [true]}})"), true},
      {Json(nullptr), Json(false), false},
      {Json("1"), Json(1), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(json_equal(c.a, c.b), c.equal) << c.a << " vs " << c.b;
    // Both directions are checked because a walk over one side's keys or elements could miss what
    // only the other side has, as in [1] against [1, 1].
    EXPECT_EQ(json_equal(c.b, c.a), c.equal) << c.b << " vs " << c.a;
  }
}

TEST(JsonTree, SparseDifference) {
  struct Case {
    const char *base, *value, *diff;
  };
  const Case cases[] = {
      {R"({"a": 1, "b": 2})", R"({"a": 1, "b": 3})", R"({"b": 3})"},
      {R"({"a": 1})", R"({"a": 1})", "{}"},
      {R"({"a": {"b": 1, "c": 2}})", R"({"a": {"b": 1, "c": 5}})", R"({"a": {"c": 5}})"},
      {R"({"a": {"b": 1}})", R"({"a": {"b": 1}})", "{}"},
      {R"({"a": 1})", R"({"a": 1.0})", R"({"a": 1.0})"},
      {R"({})", R"({"n": {}})", R"({"n": {}})"},           // a new key is kept whole
      {R"({"a": 1})", R"({"a": {}})", "{}"},                // changed to {} is not stored
      {R"({"a": [1, 2]})", R"({"a": [1, 2]})", "{}"},
      {R"({"a": [1, 2]})", R"({"a": [2, 1]})", R"({"a": [2, 1]})"},
      {R"({"a": 1, "b": 2})", R"({"b": 2})", "{}"},         // a key only in base is not deleted
      {"1", "1.0", "1.0"},
      {"1", "1", "{}"},
      {R"({"a": 1})", "[1]", "[1]"},
  };
  for (const Case& c : cases) {
    // nlohmann's == takes 1 and 1.0 as equal, so these rows show that a difference was reported
    // but not that its number stayed a float; the check after the loop does that.
    EXPECT_EQ(diff_sparse(j(c.base), j(c.value)), j(c.diff)) << c.base << " / " << c.value;
  }
  // 1.0 is kept as a float, not folded into 1.
  EXPECT_TRUE(diff_sparse(Json(1u), Json(1.0)).is_number_float());
}

TEST(JsonTree, SecretsAreMovedOutOfObjectsOnly) {
  struct Case {
    const char *value, *left, *secrets;
  };
  // Key names match exactly, case included, and the value's type is irrelevant: null, [] and {}
  // are moved too. Each secret keeps its full path, so api_key stays under ai and llm. Arrays are
  // not searched, so a key inside ai.ias stays where it was.
  const Case cases[] = {
      {R"({"ai": {"llm": {"api_key": "k", "model": "m"}}})", R"({"ai": {"llm": {"model": "m"}}})",
       R"({"ai": {"llm": {"api_key": "k"}}})"},
      {R"({"ai": {"llm": {"api_key": "k"}}})", "{}", R"({"ai": {"llm": {"api_key": "k"}}})"},
      {R"({"token": 1, "secret": null, "password": [], "passphrase": {}, "keep": "x"})",
       R"({"keep": "x"})", R"({"token": 1, "secret": null, "password": [], "passphrase": {}})"},
      {R"({"ai": {"ias": [{"api_key": "k"}]}})", R"({"ai": {"ias": [{"api_key": "k"}]}})", "{}"},
      {R"({"Token": "t", "api_keys": "x"})", R"({"Token": "t", "api_keys": "x"})", "{}"},
      {R"({"empty": {}, "a": 1})", R"({"a": 1})", "{}"},  // empty objects go too
      {R"({"a": {"b": {}}, "c": 1})", R"({"c": 1})", "{}"},  // ...and what they empty
      {"[1]", "[1]", "{}"},
      {R"("token")", R"("token")", "{}"},
  };
  for (const Case& c : cases) {
    // The call takes the secrets out of this object and returns them, so what is left can be
    // checked only afterwards.
    Json value = j(c.value);
    EXPECT_EQ(extraer_secretos(value), j(c.secrets)) << c.value;
    EXPECT_EQ(value, j(c.left)) << c.value;
  }
}

}  // namespace
}  // namespace pyrn_config
