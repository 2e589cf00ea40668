// The clock state's queries and its file text.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "json_read.hpp"
#include "json_text.hpp"
#include "pyrn_config/reloj.hpp"

namespace pyrn_config::reloj {

// The first match wins if a number repeats. The pointer leads into `estacas` and is good only
// until that vector changes.
const Estaca* RelojDeGrabacion::estaca(std::uint32_t numero) const {
  const auto it = std::find_if(estacas.begin(), estacas.end(),
                               [numero](const Estaca& e) { return e.n == numero; });
  return it == estacas.end() ? nullptr : &*it;
}

// A chosen stake counts only while it exists: with stakes 1 and 2, `desde` 3 and `toma_desde` 1,
// the answer is 1. `toma_desde` itself is returned as stored, without a lookup.
std::optional<std::uint32_t> RelojDeGrabacion::partida() const {
  if (desde && estaca(*desde) != nullptr) return desde;
  return toma_desde;
}

// Numbering goes on from the largest number, not from the count, so gaps are not refilled: stakes
// 0 and 4 give 5. The empty case needs its own return, since the sum below would start at 1.
std::uint32_t RelojDeGrabacion::proxima() const {
  if (estacas.empty()) return 0;
  std::uint32_t mayor = 0;
  for (const Estaca& e : estacas) mayor = std::max(mayor, e.n);
  // A stake numbered 4294967295 leaves no larger number; the count wraps as unsigned numbers do.
  return mayor + 1;
}

}  // namespace pyrn_config::reloj

namespace pyrn_config::detail {

// Whole numbers are accepted and converted, so 2 reads as 2.0. Null is refused, which is why
// a_texto must not let one be written for a double.
ReadResult read_value(const Json& value, double& out, const ReadContext&) {
  if (!value.is_number()) return tl::unexpected(invalid_type(value, "f64"));
  out = value.get<double>();
  return {};
}

ReadResult read_value(const Json& value, std::optional<std::uint32_t>& out,
                      const ReadContext& ctx) {
  // Null has to be handled before the number read and stands for "none", matching what `opcional`
  // writes. If the number read fails, `out` keeps its old value.
  if (value.is_null()) {
    out.reset();
    return {};
  }
  std::uint32_t number = 0;
  if (auto r = read_value(value, number, ctx); !r) return r;
  out = number;
  return {};
}

namespace {

using reloj::Estaca;
using reloj::RelojDeGrabacion;

// a_texto writes these keys by hand, so a field added or renamed here needs the same change there,
// or it will not survive a read followed by a save.
const std::array ESTACA_FIELDS{
    field<&Estaca::n>("n"),
    field<&Estaca::hora>("hora"),
    field<&Estaca::gradiente>("gradiente"),
    field<&Estaca::desde>("desde"),
    field<&Estaca::creada>("creada"),
    field<&Estaca::archivo>("archivo"),
};

}  // namespace

ReadResult read_value(const Json& value, Estaca& out, const ReadContext& ctx) {
  out = Estaca{};
  if (auto r = read_record(value, out, ESTACA_FIELDS, "struct Estaca", ctx, Forms::ObjectOnly);
      !r) {
    return r;
  }
  // The other three fields may be left out. The check follows this order and stops at the first
  // gap, so an empty object is reported as missing `n`.
  for (const char* required : {"n", "hora", "gradiente"}) {
    if (!value.contains(required)) {
      return tl::unexpected(
          JsonError{.message = fmt::format("missing field `{}`", required), .path = {}});
    }
  }
  return {};
}

namespace {

// These keys are also spelled out in a_texto and must stay in step with it. The stakes under
// "estacas" are read through the Estaca overload above, with its required fields.
const std::array RELOJ_FIELDS{
    field<&RelojDeGrabacion::grabando>("grabando"),
    field<&RelojDeGrabacion::real_inicio>("real_inicio"),
    field<&RelojDeGrabacion::hora_inicio>("hora_inicio"),
    field<&RelojDeGrabacion::gradiente_inicio>("gradiente_inicio"),
    field<&RelojDeGrabacion::velocidad>("velocidad"),
    field<&RelojDeGrabacion::arco>("arco"),
    field<&RelojDeGrabacion::hora_pedida>("hora_pedida"),
    field<&RelojDeGrabacion::hora_fin>("hora_fin"),
    field<&RelojDeGrabacion::gradiente_fin>("gradiente_fin"),
    field<&RelojDeGrabacion::estacas>("estacas"),
    field<&RelojDeGrabacion::desde>("desde"),
    field<&RelojDeGrabacion::toma_desde>("toma_desde"),
};

}  // namespace
}  // namespace pyrn_config::detail

namespace pyrn_config::reloj {
namespace {

using Ordered = nlohmann::ordered_json;

// The key is written even when there is no value, as null, which the optional overload of
// read_value reads back as none.
Ordered opcional(const std::optional<std::uint32_t>& value) {
  return value ? Ordered(*value) : Ordered(nullptr);
}

// One bad number in any stake condemns the whole state, so a_texto gives no text at all. A
// floating-point field added to the file must be tested here too.
bool finitos(const RelojDeGrabacion& e) {
  const auto ok = [](double x) { return std::isfinite(x); };
  if (!ok(e.real_inicio) || !ok(e.hora_inicio) || !ok(e.gradiente_inicio) || !ok(e.velocidad) ||
      !ok(e.hora_fin) || !ok(e.gradiente_fin)) {
    return false;
  }
  return std::all_of(e.estacas.begin(), e.estacas.end(), [&](const Estaca& s) {
    return ok(s.hora) && ok(s.gradiente) && ok(s.creada);
  });
}

}  // namespace

std::optional<std::string> a_texto(const RelojDeGrabacion& e) {
  // The writer would put null for a non-finite number, and null makes the file unreadable:
  // refusing keeps the stakes of the file already there.
  if (!finitos(e)) return std::nullopt;
  // ordered_json keeps insertion order, so the assignments below fix the order of the keys in the
  // file.
  Ordered estacas = Ordered::array();
  for (const Estaca& s : e.estacas) {
    Ordered o = Ordered::object();
    o["n"] = s.n;
    o["hora"] = s.hora;
    o["gradiente"] = s.gradiente;
    o["desde"] = opcional(s.desde);
    o["creada"] = s.creada;
    o["archivo"] = s.archivo;
    estacas.push_back(std::move(o));
  }
  Ordered o = Ordered::object();
  o["grabando"] = e.grabando;
  o["real_inicio"] = e.real_inicio;
  o["hora_inicio"] = e.hora_inicio;
  o["gradiente_inicio"] = e.gradiente_inicio;
  o["velocidad"] = e.velocidad;
  o["arco"] = e.arco;
  o["hora_pedida"] = e.hora_pedida;
  o["hora_fin"] = e.hora_fin;
  o["gradiente_fin"] = e.gradiente_fin;
  o["estacas"] = std::move(estacas);
  o["desde"] = opcional(e.desde);
  o["toma_desde"] = opcional(e.toma_desde);
  // dump throws on a string that is not valid UTF-8. Returning none makes guardar stop before it
  // replaces the file, as for non-finite numbers.
  try {
    return o.dump(2);
  } catch (const nlohmann::json::type_error&) {
    return std::nullopt;  // a text that is not UTF-8
  }
}

// `error` may be null and is written only on failure, so a caller cannot take an unchanged string
// as a sign of anything but success.
std::optional<RelojDeGrabacion> de_texto(std::string_view text, std::string* error) {
  const auto fail = [&](const JsonError& e) -> std::optional<RelojDeGrabacion> {
    if (error != nullptr) *error = e.text();
    return std::nullopt;
  };
  auto parsed = detail::parse_text(text);
  if (!parsed) return fail(parsed.error());
  RelojDeGrabacion estado;
  // The repeated keys are looked up by the addresses of objects inside `parsed->value`, so
  // `parsed` must stay alive and unchanged until read_record is done.
  const detail::ReadContext ctx{.duplicates = &parsed->duplicates};
  if (auto r = detail::read_record(parsed->value, estado, detail::RELOJ_FIELDS,
                                   "struct RelojDeGrabacion", ctx, detail::Forms::ObjectOnly);
      !r) {
    // A half-filled `estado` is thrown away, so the caller gets a fully read state or none.
    return fail(r.error());
  }
  return estado;
}

}  // namespace pyrn_config::reloj
