/*
 * Feeds raw texts to PyrnConfig::from_json_text and checks what surrounds the JSON value: white
 * space, trailing bytes, encoding, NUL bytes and nesting depth. Refusals are matched by a part of
 * their message, with its place where that matters. A second table makes sure that no refusal
 * repeats content from the settings, since they can hold keys.
 */
#include "pyrn_config/config.hpp"

#include <gtest/gtest.h>

#include <string>

namespace pyrn_config {
namespace {

// The enclosing object is a level too: 127 arrays make 128 levels, which reads, and 128 make 129,
// which does not.
std::string nested_arrays_in_object(int arrays) {
  return R"({"x": )" + std::string(arrays, '[') + std::string(arrays, ']') + "}";
}

TEST(JsonText, ShapeOfTheTextAroundTheValue) {
  struct Case {
    std::string text;
    std::string error;  // empty: the text reads
  };
  // The rows with a NUL pass an explicit length, as a plain literal would end at the first NUL.
  // The reported column counts the bytes before it on its line: 2 after "{}", 0 straight after a
  // newline.
  const Case cases[] = {
      {" \t\r\n{}", ""},
      {"{} \t\r\n", ""},
      {"{}x", "trailing characters at line 1 column"},
      {"{} {}", "trailing characters"},
      {"{}\n\n  // c", "trailing characters at line 3"},
      {"{}\f", "trailing characters"},  // form feed is not JSON whitespace
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  ", "EOF while parsing a value"},
      {R"({"lang": "es")", "EOF while parsing a value"},
      {"\xEF\xBB\xBF{}", "byte-order mark"},
      {R"({"lang": 'es'})", "syntax error at line 1 column"},
      {"{\"lang\": \"\xFF\"}", "syntax error"},        // not UTF-8
      {R"({"lang": "\ud800"})", "syntax error"},       // lone surrogate
      {"{\"lang\": \"a\nb\"}", "syntax error"},        // raw control character
      {R"({"theme_drift_hours": 1e400})", "number out of range"},
      {"/* c */ {}", "syntax error"},
      // The lexer's own reading stops at a NUL byte; the reader looks at the whole text.
      {std::string("{}\0garbage", 10), "syntax error at line 1 column 2"},
      {std::string("{\"lang\": \"es\"}\n\0", 17), "syntax error at line 2 column 0"},
      {std::string("{\"lang\": \"e\0s\"}", 16), "syntax error at line 1 column 11"},
      {nested_arrays_in_object(127), ""},  // 128 levels in all
      {nested_arrays_in_object(128), "nesting deeper than 128 levels"},
      {std::string(100000, '['), "nesting deeper than 128 levels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    const auto read = PyrnConfig::from_json_text(c.text);
    if (c.error.empty()) {
      // The streamed part runs only on failure, so error() is not called on a successful read.
      EXPECT_TRUE(read.has_value()) << read.error().text();
    } else {
      ASSERT_FALSE(read.has_value());
      EXPECT_NE(read.error().text().find(c.error), std::string::npos) << read.error().text();
    }
  }
}

// The marker sits in a bad token, a key, trailing text and a value of the wrong type.
TEST(JsonText, ErrorTextsNeverQuoteTheContent) {
  const char* texts[] = {
      R"({"ai": {"llm": {"api_key": sk-SECRETVALUE}}})",
      R"({"ai": {"llm": {"api_key": "sk-SECRETVALUE"}}, SECRETVALUE})",
      R"({"lang": "ok"} SECRETVALUE)",
      R"({"theme_drift": "SECRETVALUE"})",
      R"({"accents": [{"SECRETVALUE": 1}]})",
  };
  for (const char* text : texts) {
    const auto read = PyrnConfig::from_json_text(text);
    ASSERT_FALSE(read.has_value()) << text;
    EXPECT_EQ(read.error().text().find("SECRETVALUE"), std::string::npos) << read.error().text();
  }
}

}  // namespace
}  // namespace pyrn_config
