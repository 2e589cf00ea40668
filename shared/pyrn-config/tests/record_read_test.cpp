/*
 * Checks how JSON becomes a PyrnConfig, through two entrances that must agree: one reads text, the
 * other a parsed value. One table drives both, with a check on the record for inputs that read and
 * a part of the message for those that do not. Further tests pin the values given to missing keys,
 * which differ from the defaults in three places, and the array form, in which fields are found by
 * position. Error messages end with the path of the offending value, such as ai.ias[0].
 */
#include "pyrn_config/config.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace pyrn_config {
namespace {

using testing::missing_key_values;

// A row either reads or fails. The fourth member is set only for rows whose input repeats a key.
struct ReadCase {
  const char* json;
  // Empty when the text must read; otherwise a part of the expected error text.
  std::string error;
  // Says what must hold for the record that was read. It is null in the rows that expect an error,
  // where it is never called.
  std::function<bool(const PyrnConfig&)> check;
  // Repeated keys can only live in text; the value reader never sees them.
  bool text_only{false};
};

// Each case is read as JSON text and, where nlohmann can hold it, as a JSON value too: both
// readers must agree.
const ReadCase READ_CASES[] = {
    // Keys: case-sensitive; unknown keys skipped whatever they hold.
    {R"({"Lang": "en"})", "", [](auto& c) { return c.lang == "es-PE"; }},
    {R"({"x": {"y": [1, {"z": null}]}, "w": [], "lang": "en"})", "",
     [](auto& c) { return c.lang == "en"; }},
    // Unsigned 32-bit numbers: integers only, in range.
    {R"({"theme_drift_hours": 4294967295})", "",
     [](auto& c) { return c.theme_drift_hours == 4294967295u; }},
    {R"({"theme_drift_hours": 0})", "", [](auto& c) { return c.theme_drift_hours == 0; }},
    {R"({"theme_drift_hours": 24.0})",
     "invalid type: floating point number, expected u32 at theme_drift_hours", nullptr},
    {R"({"theme_drift_hours": 1e2})", "expected u32", nullptr},
    {R"({"theme_drift_hours": -1})", "integer out of range, expected u32 at theme_drift_hours",
     nullptr},
    {R"({"theme_drift_hours": 4294967296})", "out of range", nullptr},
    {R"({"theme_drift_hours": "24"})", "invalid type: string, expected u32", nullptr},
    {R"({"accent_gradient_speed": 5000})", "",
     [](auto& c) { return c.accent_gradient_speed == 5000; }},
    {R"({"prask_opacidad": 255})", "", [](auto& c) { return c.prask_opacidad == 255; }},
    {R"({"prask_opacidad": 256})", "out of range, expected u8 at prask_opacidad", nullptr},
    // Null is accepted for no key of the record.
    {R"({"lang": null})", "invalid type: null, expected a string at lang", nullptr},
    {R"({"theme_drift": null})", "expected a boolean at theme_drift", nullptr},
    {R"({"palette": null})", "expected a map at palette", nullptr},
    {R"({"accents": null})", "expected a sequence at accents", nullptr},
    {R"({"theme_drift": 0})", "invalid type: integer, expected a boolean", nullptr},
    // Maps and lists stand for themselves; the defaults fill in only for missing keys.
    {R"({"modules": {"tolsen": false}})", "",
     [](auto& c) { return c.modules == std::map<std::string, bool>{{"tolsen", false}}; }},
    {R"({"modules": {}, "accents": [], "palette": {}})", "",
     [](auto& c) { return c.modules.empty() && c.accents.empty() && c.palette.empty(); }},
    {R"({"modules": {"tolsen": "no"}})", "expected a boolean at modules.tolsen", nullptr},
    {R"({"accents": ["#000000", 1]})", "expected a string at accents[1]", nullptr},
    {R"({"palette": {"b": "2", "a": "1"}})", "",
     [](auto& c) { return c.palette.begin()->first == "a" && c.palette.size() == 2; }},
    // Texts are stored exactly, untrimmed.
    {R"({"lang": " es \t"})", "", [](auto& c) { return c.lang == " es \t"; }},
    // Array form.
    {R"(["mirvel", false])", "",
     [](auto& c) {
       // Elements fill fields by position: theme_variant first, theme_drift second. "mirvel" is
       // already the missing-key value of the first, so only theme_drift differs from an empty
       // input.
       PyrnConfig expected = missing_key_values();
       expected.theme_drift = false;
       return c == expected;
     }},
    {"[]", "", [](auto& c) { return c == missing_key_values(); }},
    {"[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31]",
     "invalid length 31, expected fewer elements in array", nullptr},
    {R"(["mirvel", 1])", "expected a boolean at theme_drift", nullptr},
    // The top level must be an object or an array.
    {"5", "invalid type: integer, expected struct PyrnConfig", nullptr},
    {R"("x")", "invalid type: string, expected struct PyrnConfig", nullptr},
    {"true", "expected struct PyrnConfig", nullptr},
    {"null", "invalid type: null, expected struct PyrnConfig", nullptr},
    // Sections: input, quota, lumeth.
    {R"({"entrada": ["natural"]})", "",
     [](auto& c) { return c.entrada.raton_natural() && !c.entrada.touchpad_natural(); }},
    {R"({"entrada": ["a", "b", "c"]})", "invalid length 3, expected fewer elements in array at entrada",
     nullptr},
    {R"({"entrada": {"rueda_raton": "natural", "rueda_lapiz": "x"}})", "",
     [](auto& c) { return c.entrada.rueda_raton == "natural"; }},
    {R"({"entrada": {"rueda_raton": null}})", "expected a string at entrada.rueda_raton", nullptr},
    {R"({"entrada": {"rueda_raton": true}})", "expected a string", nullptr},
    {R"({"entrada": null})", "invalid type: null, expected struct EntradaConfig at entrada", nullptr},
    {R"({"entrada": []})", "", [](auto& c) { return c.entrada == EntradaConfig{}; }},
    {R"({"lumeth": {}})", "", [](auto& c) { return c.lumeth.reactiva && c.lumeth.titila_idle; }},
    {R"({"lumeth": {"reactiva": false}})", "",
     [](auto& c) { return !c.lumeth.reactiva && c.lumeth.titila_idle; }},
    {R"({"lumeth": 1})", "expected struct LumethSettings", nullptr},
    {R"({"cuota": {"historias": 18446744073709551615}})", "",
     [](auto& c) { return c.cuota.historias == 18446744073709551615ull; }},
    {R"({"cuota": {"historias": 18446744073709551616}})", "expected u64 at cuota.historias",
     nullptr},
    {R"({"cuota": {"historias": -1}})", "out of range, expected u64", nullptr},
    {R"({"cuota": {"historias": 3.0}})", "expected u64", nullptr},
    {R"({"cuota": {"historias": 1e3}})", "expected u64", nullptr},
    {R"({"cuota": {"historias": "3"}})", "expected u64", nullptr},
    {R"({"cuota": "x"})", "expected struct CuotaSettings", nullptr},
    // The agent section keeps absent, true and false apart.
    {R"({"agente": {"root": null, "turno": true, "deploy": false}})", "",
     [](auto& c) {
       // These are optional booleans, so !root tests for absence, not for false, and deploy ==
       // false holds only when a false was really given. An explicit null counts as absent, the
       // same as observe, which is not in the input at all.
       return !c.agente.root && c.agente.turno == true && c.agente.deploy == false &&
              !c.agente.observe;
     }},
    {R"({"agente": {"root": 0}})", "expected a boolean or null at agente.root", nullptr},
    {R"({"agente": {"root": "true"}})", "at agente.root", nullptr},
    {R"({"agente": {"revocado": null}})", "expected a boolean at agente.revocado", nullptr},
    {R"({"agente": {"unidades": null}})", "expected a sequence at agente.unidades", nullptr},
    {R"({"agente": {"unidades": "u"}})", "expected a sequence at agente.unidades", nullptr},
    {R"({"agente": {"unidades": [], "equipos": ["e", "e"], "escritorios": [2, 5]}})", "",
     [](auto& c) {
       // Lists are taken as they come: an empty one stays empty, and the repeated "e" is kept
       // twice.
       return c.agente.unidades.empty() && c.agente.equipos == std::vector<std::string>{"e", "e"} &&
              c.agente.escritorios == std::vector<std::uint64_t>{2, 5};
     }},
    {R"({"agente": {"escritorios": [1, -2]}})", "out of range, expected u64 at agente.escritorios[1]",
     nullptr},
    {R"({"agente": ["perfil-x", true]})", "",
     [](auto& c) {
       // Sections have an array form too: perfil is the first element and turno the second. Fields
       // past the end of a short array keep the values of a fresh AgenteSettings, while an array
       // longer than the field list is refused.
       AgenteSettings expected;
       expected.perfil = "perfil-x";
       expected.turno = true;
       return c.agente == expected;
     }},
    {R"({"agente": []})", "", [](auto& c) { return c.agente == AgenteSettings{}; }},
    {R"({"agente": ["",null,null,null,null,null,null,null,null,null,null,"","",0,false,false,[],"",[],[],[],[],[],[],1]})",
     "invalid length 25, expected fewer elements in array at agente", nullptr},
    {R"({"agente": {"Perfil": "x"}})", "", [](auto& c) { return c.agente.perfil.empty(); }},
    {R"({"agente": null})", "expected struct AgenteSettings", nullptr},
    // The assistant section.
    {R"({"ai": {}})", "", [](auto& c) { return c.ai == AiConfig{}; }},
    {R"({"ai": {"ias": [{"backend": "b", "otro": [1]}]}})", "",
     [](auto& c) {
       // The model keys sit beside nombre in the same JSON object, yet they land in the nested llm
       // member. The unknown key "otro" is skipped, and the missing model stays empty instead of
       // taking a default. An entry of this list has no array form, as the next row shows.
       return c.ai.ias.size() == 1 && c.ai.ias[0].nombre.empty() && c.ai.ias[0].llm.backend == "b" &&
              c.ai.ias[0].llm.model.empty();
     }},
    {R"({"ai": {"ias": [["IA"]]}})", "invalid type: sequence, expected struct NamedLlm at ai.ias[0]",
     nullptr},
    {R"({"ai": {"ias": {}}})", "expected a sequence at ai.ias", nullptr},
    {R"({"ai": {"semantic": [true]}})", "",
     [](auto& c) {
       // One element sets enabled alone; socket and dim stay empty and 0. Three elements are the
       // limit, so the next row fails with four.
       return c.ai.semantic.enabled && c.ai.semantic.socket.empty() && c.ai.semantic.dim == 0;
     }},
    {R"({"ai": {"semantic": [true, "", 0, 1]}})", "invalid length 4, expected fewer elements in array",
     nullptr},
    {R"({"ai": {"semantic": {"dim": -1}}})", "out of range, expected u64 at ai.semantic.dim",
     nullptr},
    {R"({"ai": {"voz": {"wake": "si"}}})", "expected a boolean at ai.voz.wake", nullptr},
    {R"({"ai": {"llm": {"model": null}}})", "expected a string at ai.llm.model", nullptr},
    {R"({"ai": {"llm": ["b", "m", "k", "e", "a", "x"]}})", "invalid length 6", nullptr},
    {R"({"ai": {"por_rol": {"r": 1}}})", "expected a string at ai.por_rol.r", nullptr},
    {R"({"ai": {"llm": {"model": "m"}}})", "",
     [](auto& c) { return c.ai.llm.model == "m" && c.ai.llm.backend.empty(); }},
    // Repeated keys: an error in a record object, the last one wins in a map.
    {R"({"lang": "a", "lang": "b"})", "duplicate field `lang`", nullptr, true},
    {R"({"palette": {"k": "1", "k": "2"}, "modules": {"m": true, "m": false}})", "",
     [](auto& c) { return c.palette.at("k") == "2" && c.modules.at("m") == false; }, true},
    {R"({"zz": 1, "zz": 2})", "", [](auto& c) { return c == missing_key_values(); }, true},
    {R"({"x": {"a": 1, "a": 2}})", "", [](auto&) { return true; }, true},
    {R"({"agente": {"perfil": "a", "perfil": "b"}})", "duplicate field `perfil` at agente", nullptr,
     true},
    {R"({"entrada": {"rueda_raton": "a", "rueda_raton": "b"}})", "duplicate field `rueda_raton`",
     nullptr, true},
    {R"({"ai": {"ias": [{"nombre": "a", "backend": "x", "backend": "y"}]}})",
     "duplicate field `backend` at ai.ias[0]", nullptr, true},
    {R"({"ai": {"llm": {"api_key": "a"}, "por_app": {"p": "a", "p": "b"}}})", "",
     [](auto& c) { return c.ai.por_app.at("p") == "b"; }, true},
};

// Integer limits show in two kinds of refusal. 4294967296 is still an integer but one above the
// u32 maximum, so it is out of range, while 24.0 is refused for its type although its value is
// whole. 18446744073709551616 is one above the u64 maximum, and nlohmann stores such a number as a
// double, so a parsed value cannot hold it as an integer.
TEST(RecordRead, TableOfTextsAndValues) {
  for (const ReadCase& rc : READ_CASES) {
    SCOPED_TRACE(rc.json);
    const auto from_text = PyrnConfig::from_json_text(rc.json);
    // An empty error means that the input must read, so a row that expects failure has to name
    // some part of the message.
    if (rc.error.empty()) {
      ASSERT_TRUE(from_text.has_value()) << from_text.error().text();
      EXPECT_TRUE(rc.check(*from_text));
    } else {
      ASSERT_FALSE(from_text.has_value());
      // Only a part is searched for, so a row can leave out the place or the wording that it does
      // not test.
      EXPECT_NE(from_text.error().text().find(rc.error), std::string::npos)
          << from_text.error().text();
    }
    // Json::parse keeps one entry for each key: from {"lang": "a", "lang": "b"} it would make a
    // valid object with lang "b", which the value reader accepts and the text reader refuses. Such
    // rows therefore stop here.
    if (rc.text_only) continue;
    const auto from_value = PyrnConfig::from_json_value(Json::parse(rc.json));
    // Has to stop the test on a mismatch, because the branches below take the value or the error
    // from both results on the strength of this one check.
    ASSERT_EQ(from_value.has_value(), from_text.has_value());
    if (from_value) {
      EXPECT_EQ(*from_value, *from_text);
    } else {
      // Whole errors are compared here, not parts, so both readers must report the same problem at
      // the same place.
      EXPECT_EQ(from_value.error(), from_text.error());
    }
  }
}

// An empty object is not the same as no settings: the three texts checked below come out empty,
// while modules and accents are filled with their default lists.
TEST(RecordRead, EmptyObjectGivesTheMissingKeyValues) {
  const auto read = PyrnConfig::from_json_text("{}");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, missing_key_values());
  EXPECT_EQ(read->wallpaper_kind, "");
  EXPECT_EQ(read->wallpaper_procedural, "");
  EXPECT_EQ(read->ai.llm.backend, "");
  EXPECT_EQ(read->modules, default_modules());
  EXPECT_EQ(read->accents, default_accents());
  // The three differences are the only ones.
  PyrnConfig patched = *read;
  // Setting just these three fields must give the defaults exactly. A new field whose missing-key
  // value differs from its default would break the last comparison and has to be added here.
  patched.wallpaper_kind = "remoto";
  patched.wallpaper_procedural = "fluido";
  patched.ai.llm.backend = "deepseek";
  EXPECT_EQ(patched, PyrnConfig::defaults());
}

// Sends one record through the array form and back, by both readers. The array form carries no
// names, so adding, removing or moving a field changes the meaning of arrays that were written
// before.
TEST(RecordRead, ThirtyElementArrayFormReadsEveryField) {
  const PyrnConfig record = testing::unusual_record();
  const Json object = record.to_json_value();
  Json array = Json::array();
  // The order comes from the list of keys, not from the object, whose own iteration order need not
  // be that of the fields. at() throws if the record did not write one of the listed keys.
  for (const char* key : testing::DECLARATION_ORDER) array.push_back(object.at(key));
  // Thirty is the full length: the table above has a 31-element array refused for its length, even
  // though its first element already has the wrong type for theme_variant.
  ASSERT_EQ(array.size(), 30u);
  const auto from_value = PyrnConfig::from_json_value(array);
  ASSERT_TRUE(from_value.has_value()) << from_value.error().text();
  EXPECT_EQ(*from_value, record);
  // The same array goes through text as well, so writing it out and reading it again must not
  // change any field.
  const auto from_text = PyrnConfig::from_json_text(array.dump());
  ASSERT_TRUE(from_text.has_value()) << from_text.error().text();
  EXPECT_EQ(*from_text, record);
}

}  // namespace
}  // namespace pyrn_config
