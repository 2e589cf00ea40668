/*
 * Exercises the operations on the assistant section: lookup, naming, adding, copying, renaming,
 * removing, promoting and resolving. Most tests start from the same sample section, apply one
 * operation and compare either the touched parts or the whole section, so that a refused operation
 * is also shown to change nothing. Assistants are tied to roles and applications by name, which is
 * why many checks look at the two maps after the list of entries has changed.
 */
#include "pyrn_config/ai.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace pyrn_config {
namespace {

using Map = std::map<std::string, std::string>;

LlmSettings llm_with_model(std::string model) {
  LlmSettings s;
  s.model = std::move(model);
  return s;
}

NamedLlm entry(std::string name, std::string model = "") {
  return NamedLlm{.nombre = std::move(name), .llm = llm_with_model(std::move(model))};
}

// A section with a blank principal and three further assistants.
AiConfig sample() {
  AiConfig ai;
  ai.llm = llm_with_model("p-model");
  // A blank name makes the principal go by the label "principal", the name used in the maps below.
  ai.principal_nombre = "  ";
  // The repeated "IA" shows which of two equal names an operation picks; the differing models tell
  // them apart.
  ai.ias = {entry("IA", "ia-model"), entry("Otra", "otra-model"), entry("IA", "second-ia")};
  // "Fantasma" names no assistant, so this pair tests a dangling reference.
  ai.por_rol = {{"codigo", "IA"}, {"chat", "principal"}, {"nadie", "Fantasma"}};
  ai.por_app = {{"tolsen", "Otra"}, {"prask", "IA"}};
  return ai;
}

std::vector<std::string> names_of(const AiConfig& ai) {
  std::vector<std::string> names;
  for (const auto& e : ai.ias) names.push_back(e.nombre);
  return names;
}

TEST(AiOps, LabelsNamesAndLookup) {
  AiConfig ai = sample();
  EXPECT_EQ(ai.principal_label(), "principal");
  EXPECT_EQ(ai.nombres(), (std::vector<std::string>{"principal", "IA", "Otra", "IA"}));
  EXPECT_EQ(ai.por_nombre("principal"), &ai.llm);
  EXPECT_EQ(ai.por_nombre("IA"), &ai.ias[0].llm);  // the first of two with one name
  EXPECT_EQ(ai.por_nombre("Otra"), &ai.ias[1].llm);
  EXPECT_EQ(ai.por_nombre("ia"), nullptr);
  EXPECT_EQ(ai.por_nombre(" IA"), nullptr);  // not trimmed
  // The first two bytes are a no-break space in UTF-8, so trimming must cover Unicode whitespace
  // and not just ASCII.
  ai.principal_nombre = "\xC2\xA0Jefa ";
  EXPECT_EQ(ai.principal_label(), "Jefa");
  EXPECT_EQ(ai.nombres().front(), "Jefa");
  EXPECT_EQ(ai.por_nombre("Jefa"), &ai.llm);
  // The fallback label stops working as a name once the principal has one of its own.
  EXPECT_EQ(ai.por_nombre("principal"), nullptr);
}

TEST(AiOps, FreeNames) {
  struct Case {
    std::vector<std::string> taken;  // entry names
    std::string principal;
    std::string base, free;
  };
  // A blank base becomes "IA". A taken base gets the lowest free number from 2 up, so with "IA"
  // and "IA 3" present the answer is "IA 2". The principal's label counts as taken, and letter
  // case matters.
  const Case cases[] = {
      {{}, "", "", "IA"},
      {{}, "", " \t", "IA"},
      {{"IA"}, "", "IA", "IA 2"},
      {{"IA", "IA 2"}, "", "  IA ", "IA 3"},
      {{"IA", "IA 3"}, "", "IA", "IA 2"},
      {{}, "", "principal", "principal 2"},
      {{}, "Jefa", "principal", "principal"},
      {{}, "Jefa", "Jefa", "Jefa 2"},
      {{"Nuevo"}, "", "nuevo", "nuevo"},
  };
  for (const Case& c : cases) {
    AiConfig ai;
    ai.principal_nombre = c.principal;
    for (const auto& n : c.taken) ai.ias.push_back(entry(n));
    EXPECT_EQ(ai.nombre_ia_unico(c.base), c.free) << "base '" << c.base << "'";
  }
}

TEST(AiOps, AddAndDuplicate) {
  AiConfig ai;
  ai.llm.backend = "deepseek";
  EXPECT_EQ(ai.agregar_ia(), "IA");
  EXPECT_EQ(ai.agregar_ia(), "IA 2");
  EXPECT_EQ(ai.agregar_ia(), "IA 3");
  EXPECT_EQ(ai.ias[0].llm, LlmSettings{});  // empty, not the record defaults

  ai.ias[0].llm.model = "m";
  EXPECT_EQ(ai.duplicar_ia("IA"), "IA copia");
  EXPECT_EQ(ai.duplicar_ia("IA"), "IA copia 2");
  EXPECT_EQ(ai.ias.back().llm.model, "m");
  // The principal can be copied under its label; the copy becomes an ordinary entry and carries
  // the principal's settings.
  EXPECT_EQ(ai.duplicar_ia("principal"), "principal copia");
  EXPECT_EQ(ai.ias.back().llm.backend, "deepseek");
  EXPECT_EQ(ai.duplicar_ia("nobody"), std::nullopt);
  // Three added and three copied entries make six; the failed copy of "nobody" added none.
  EXPECT_EQ(ai.ias.size(), 6u);
  // The name may view the entry being copied.
  EXPECT_EQ(ai.duplicar_ia(ai.ias[0].nombre), "IA copia 3");
}

TEST(AiOps, Rename) {
  struct Case {
    const char* name;
    std::string from, to;
    bool renamed;
    std::function<void(AiConfig&)> expect;  // applied to sample() to form the expected result
  };
  // A rename succeeds only if the old name exists and the trimmed new name is neither blank nor
  // borne by another assistant. Renaming to the same name counts as success and changes nothing.
  const Case cases[] = {
      {"entry, trimmed, maps follow", "IA", "  Nueva ", true,
       [](AiConfig& a) {
         a.ias[0].nombre = "Nueva";
         a.por_rol["codigo"] = "Nueva";
         a.por_app["prask"] = "Nueva";
       }},
      {"to the principal's label", "IA", "principal", false, [](AiConfig&) {}},
      {"to another entry's name", "IA", "Otra", false, [](AiConfig&) {}},
      {"to its own name", "Otra", "Otra", true, [](AiConfig&) {}},
      {"blank new name", "Otra", " \xE3\x80\x80", false, [](AiConfig&) {}},
      {"nobody bears the old name", "Fantasma", "Espiritu", false, [](AiConfig&) {}},
      {"the blank-named principal", "principal", "Jefa", true,
       [](AiConfig& a) {
         a.principal_nombre = "Jefa";
         // The map held the fallback label, not the blank stored name, so the rename has to match
         // pairs by label.
         a.por_rol["chat"] = "Jefa";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AiConfig ai = sample();
    EXPECT_EQ(ai.renombrar_ia(c.from, c.to), c.renamed);
    AiConfig expected = sample();
    c.expect(expected);
    // Comparing the whole section also proves that a refused rename left the entries and both maps
    // alone.
    EXPECT_EQ(ai, expected);
  }
  // The old name may view the entry being renamed.
  AiConfig ai = sample();
  EXPECT_TRUE(ai.renombrar_ia(ai.ias[1].nombre, "Tercera"));
  // The map pair follows only if the old name is still readable after the entry holding it has
  // been overwritten.
  EXPECT_EQ(ai.por_app.at("tolsen"), "Tercera");
}

TEST(AiOps, Remove) {
  AiConfig ai = sample();
  EXPECT_FALSE(ai.eliminar_ia("principal"));
  EXPECT_FALSE(ai.eliminar_ia("Fantasma"));
  EXPECT_EQ(ai, sample());
  EXPECT_TRUE(ai.eliminar_ia("IA"));  // the first IA only, but every map pair naming IA
  EXPECT_EQ(names_of(ai), (std::vector<std::string>{"Otra", "IA"}));
  // The surviving "IA" is the second one, recognised by its model.
  EXPECT_EQ(ai.ias[1].llm.model, "second-ia");
  // The pair for "codigo" goes because it named "IA"; the dangling pair for "nadie" stays, since
  // removal drops only pairs naming the removed assistant.
  EXPECT_EQ(ai.por_rol, (Map{{"chat", "principal"}, {"nadie", "Fantasma"}}));
  EXPECT_EQ(ai.por_app, (Map{{"tolsen", "Otra"}}));
  EXPECT_TRUE(ai.eliminar_ia(ai.ias[0].nombre));  // a view into the removed entry
  EXPECT_EQ(names_of(ai), (std::vector<std::string>{"IA"}));
  EXPECT_TRUE(ai.por_app.empty());
}

TEST(AiOps, SetMember) {
  struct Case {
    std::string name, member, value;
    bool set;
    std::function<std::string(const AiConfig&)> read;
  };
  // Values are stored as given, spaces included. Member names are case-sensitive, and "alcance"
  // cannot be set this way although the settings have such a field.
  const Case cases[] = {
      {"principal", "model", " x ", true, [](auto& a) { return a.llm.model; }},
      {"IA", "backend", "b", true, [](auto& a) { return a.ias[0].llm.backend; }},
      {"Otra", "api_key", "k", true, [](auto& a) { return a.ias[1].llm.api_key; }},
      {"Otra", "endpoint", "e", true, [](auto& a) { return a.ias[1].llm.endpoint; }},
      {"Otra", "alcance", "a", false, [](auto& a) { return a.ias[1].llm.alcance; }},
      {"Otra", "Model", "m", false, [](auto& a) { return a.ias[1].llm.model; }},
      {"Fantasma", "model", "m", false, [](auto& a) { return a.llm.model; }},
  };
  for (const Case& c : cases) {
    AiConfig ai = sample();
    EXPECT_EQ(ai.set_ia_campo(c.name, c.member, c.value), c.set) << c.name << "." << c.member;
    if (c.set) {
      EXPECT_EQ(c.read(ai), c.value);
    } else {
      EXPECT_EQ(ai, sample());
    }
  }
}

TEST(AiOps, PromoteTradesPlacesWithThePrincipal) {
  AiConfig ai = sample();
  EXPECT_FALSE(ai.hacer_principal("principal"));
  EXPECT_FALSE(ai.hacer_principal("Fantasma"));
  EXPECT_EQ(ai, sample());

  ai.ias.push_back(entry("Cuarta", "cuarta-model"));
  // Replaces the second "IA", so every name in the list is now distinct.
  ai.ias[2] = entry("Tercera", "tercera-model");
  const AiConfig before = ai;
  ASSERT_TRUE(ai.hacer_principal("Tercera"));
  EXPECT_EQ(ai.principal_nombre, "Tercera");
  EXPECT_EQ(ai.llm.model, "tercera-model");
  // The former principal takes the promoted entry's exact position, and its blank name is written
  // out as "principal" so that it can still be found in the list.
  EXPECT_EQ(names_of(ai), (std::vector<std::string>{"IA", "Otra", "principal", "Cuarta"}));
  EXPECT_EQ(ai.ias[2].llm, before.llm);
  // The maps need no change: they hold names, and both assistants keep the names they were known
  // by.
  EXPECT_EQ(ai.por_rol, before.por_rol);
  EXPECT_EQ(ai.por_app, before.por_app);
}

TEST(AiOps, Resolve) {
  struct Case {
    std::optional<std::string_view> rol, app;
    std::string model;
  };
  // An application entry decides alone, even when its target does not exist: "fantasma-app" falls
  // to the principal and not to the role's "ia-model". The role is tried only when the application
  // has no entry, and an unknown, blank or dangling role target also ends at the principal.
  const Case cases[] = {
      {std::nullopt, std::nullopt, "p-model"},
      {"codigo", std::nullopt, "ia-model"},
      {std::nullopt, "tolsen", "otra-model"},
      {"codigo", "tolsen", "otra-model"},     // the application wins
      {"codigo", "zirva", "ia-model"},        // no application entry: the role
      {"codigo", "fantasma-app", "p-model"},  // the application's entry leads nowhere
      {"nadie", std::nullopt, "p-model"},
      {"chat", std::nullopt, "p-model"},
      {"blank", std::nullopt, "p-model"},
      {"", std::nullopt, "empty-key"},        // an empty text is a key like any other
      {"Codigo", std::nullopt, "p-model"},
  };
  AiConfig ai = sample();
  ai.por_app["fantasma-app"] = "Fantasma";
  ai.por_rol["blank"] = " ";
  ai.por_rol[""] = "Vacia";
  ai.ias.push_back(entry("Vacia", "empty-key"));
  for (const Case& c : cases) {
    EXPECT_EQ(ai.resolve(c.rol, c.app).model, c.model)
        << c.rol.value_or("-") << " / " << c.app.value_or("-");
  }
}

TEST(AiOps, ConfiguredBackendAndCallingWord) {
  struct Case {
    std::string text;
    bool set;
    std::string_view word;
  };
  // Both settings treat whitespace-only text as unset. The calling word then falls back to
  // "prask"; otherwise it is returned trimmed.
  const Case cases[] = {
      {"", false, "prask"},
      {"   ", false, "prask"},
      {"\xC2\xA0\t", false, "prask"},
      {"  oye  ", true, "oye"},
      {"deepseek", true, "deepseek"},
  };
  for (const Case& c : cases) {
    LlmSettings llm;
    llm.backend = c.text;
    EXPECT_EQ(llm.is_set(), c.set) << c.text;
    VozSettings voz;
    voz.llamado = c.text;
    EXPECT_EQ(voz.effective_llamado(), c.word) << c.text;
  }
}

}  // namespace
}  // namespace pyrn_config
