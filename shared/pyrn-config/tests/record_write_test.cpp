/*
 * Checks how a PyrnConfig record becomes JSON and comes back. Most tests build a record, turn it
 * into a Json value with to_json_value, and then compare whole sections or key lists, so an extra
 * key fails as surely as a missing one. The round trips feed that value, or its dumped text, to
 * the from_json readers and expect an equal record. Together they fix which keys are written even
 * when empty and which are left out when unset.
 */
#include "pyrn_config/config.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pyrn_config {
namespace {

// Returns the names in the object's own iteration order, so comparing the result with a sorted
// list tests the order as well as the set of keys.
std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

TEST(RecordWrite, DefaultRecordRoundTripsThroughValueAndText) {
  const PyrnConfig defaults = PyrnConfig::defaults();
  const Json value = defaults.to_json_value();
  const auto back = PyrnConfig::from_json_value(value);
  ASSERT_TRUE(back.has_value()) << back.error().text();
  EXPECT_EQ(*back, defaults);
  // The value path above skips the parser; this one goes through indented text, so number forms
  // and string escapes have to survive as well.
  const auto from_text = PyrnConfig::from_json_text(value.dump(2));
  ASSERT_TRUE(from_text.has_value()) << from_text.error().text();
  EXPECT_EQ(*from_text, defaults);
}

TEST(RecordWrite, EveryFieldRoundTrips) {
  const PyrnConfig record = testing::unusual_record();
  const auto back = PyrnConfig::from_json_text(record.to_json_value().dump());
  ASSERT_TRUE(back.has_value()) << back.error().text();
  EXPECT_EQ(*back, record);
}

TEST(RecordWrite, AllThirtyKeysInByteOrderEmptyValuesIncluded) {
  PyrnConfig record;
  record.accents.clear();
  record.modules.clear();
  const Json value = record.to_json_value();
  std::vector<std::string> expected(std::begin(testing::DECLARATION_ORDER),
                                    std::end(testing::DECLARATION_ORDER));
  // The shared list follows declaration order, so it is sorted here to match the byte order that
  // the writer produces.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(keys_of(value), expected);
  EXPECT_EQ(value.at("accents"), Json::array());
  EXPECT_EQ(value.at("modules"), Json::object());
  EXPECT_EQ(value.at("palette"), Json::object());
  EXPECT_EQ(value.at("recording_fake_time"), "");
  // Json compares 92 and 92u as equal, so the number's kind has to be asked for directly.
  EXPECT_TRUE(value.at("prask_opacidad").is_number_unsigned());
  // A written file lists keys in the same order.
  const std::string text = value.dump();
  // The closing quote is part of the search text; without it, "accent" would also match the start
  // of the longer key names.
  EXPECT_LT(text.find("\"accent\""), text.find("\"accent_gradient_intensity\""));
  EXPECT_LT(text.find("\"agente\""), text.find("\"ai\""));
}

TEST(RecordWrite, DefaultsHoldTheAccentLayerColoursAndSixModules) {
  const PyrnConfig d = PyrnConfig::defaults();
  EXPECT_EQ(d.accents, (std::vector<std::string>{"#6E8CDC", "#B9C9E8", "#E8C97A", "#E89B6E",
                                                 "#8FB58C"}));
  EXPECT_EQ(ACCENT_LAYERS[2].name, "kevrin");
  EXPECT_EQ(d.modules.size(), 6u);
  // The size check plus these six lookups pins the exact set, and at() throws on a missing name
  // instead of counting it as off.
  for (const char* name : {"tolsen", "prask", "venlowe", "dorrim", "zirva", "veska"}) {
    EXPECT_TRUE(d.modules.at(name)) << name;
  }
  EXPECT_EQ(d.theme_variant, "mirvel");
  EXPECT_EQ(d.accent, "gradient");
  EXPECT_EQ(d.lang, "es-PE");
  EXPECT_EQ(d.wallpaper_kind, "remoto");
  EXPECT_EQ(d.wallpaper_procedural, "fluido");
  EXPECT_EQ(d.ai.llm.backend, "deepseek");
  EXPECT_EQ(d.prask_opacidad, 92);
}

TEST(RecordWrite, SectionsWriteTheirKeys) {
  const Json d = PyrnConfig::defaults().to_json_value();
  EXPECT_EQ(d.at("cuota"), Json::parse(R"({"certificador_bin": "", "historias": 0})"));
  EXPECT_EQ(d.at("entrada"), Json::parse(R"({"rueda_raton": "", "rueda_touchpad": ""})"));
  EXPECT_EQ(d.at("lumeth"), Json::parse(R"({"reactiva": true, "titila_idle": true})"));
  EXPECT_EQ(d.at("agente"), Json::parse(R"({"autoridades": [], "concedido_en": 0,
      "concesion_path": "", "exigir_firma": false, "perfil": "", "revocado": false,
      "sesion": "", "vencimiento": ""})"));
  EXPECT_EQ(keys_of(d.at("ai")),
            (std::vector<std::string>{"llm", "principal_nombre", "semantic", "voz"}));
  EXPECT_EQ(d.at("ai").at("llm"), Json::parse(R"({"alcance": "", "api_key": "",
      "backend": "deepseek", "endpoint": "", "model": ""})"));
}

TEST(RecordWrite, AgentSwitchesAndListsAreWrittenOnlyWhenSet) {
  PyrnConfig record;
  // Set to false rather than left unset: root must appear as false, while turno, which is never
  // assigned, must have no key.
  record.agente.root = false;
  record.agente.escritorios = {2, 5};
  const Json agente = record.to_json_value().at("agente");
  EXPECT_EQ(agente.at("root"), false);
  EXPECT_FALSE(agente.contains("turno"));
  EXPECT_EQ(agente.at("escritorios"), Json::parse("[2, 5]"));
  for (const char* key : {"unidades", "deploy_origenes", "deploy_destinos", "equipos", "documentos"}) {
    EXPECT_FALSE(agente.contains(key)) << key;
  }
  EXPECT_EQ(agente.at("autoridades"), Json::array());
  // Eight keys are written even for a default agente, as the section test above lists them; root
  // and escritorios make ten.
  EXPECT_EQ(agente.size(), 10u);
  // Reading back keeps absent apart from false.
  const auto back = PyrnConfig::from_json_value(record.to_json_value());
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->agente.root, std::optional<bool>(false));
  EXPECT_EQ(back->agente.turno, std::nullopt);
}

TEST(RecordWrite, AssistantEntriesAreFlatObjectsAndEmptyMapsAreLeftOut) {
  PyrnConfig record;
  // The nested llm fields are expected beside nombre in one flat object, with empty strings kept.
  record.ai.ias.push_back({.nombre = "IA", .llm = {.backend = "b", .model = "", .api_key = "k",
                                                   .endpoint = "", .alcance = ""}});
  const Json ai = record.to_json_value().at("ai");
  ASSERT_TRUE(ai.contains("ias"));
  EXPECT_FALSE(ai.contains("por_rol"));
  EXPECT_FALSE(ai.contains("por_app"));
  EXPECT_EQ(ai.at("ias"), Json::parse(R"([{"nombre": "IA", "backend": "b", "model": "",
      "api_key": "k", "endpoint": "", "alcance": ""}])"));
}

}  // namespace
}  // namespace pyrn_config
