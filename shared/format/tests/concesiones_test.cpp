#include "format/agente.hpp"
#include "format/concesion_tejido.hpp"
#include "format/recado.hpp"
#include "format/unidad.hpp"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <limits>

namespace {

using Bytes = std::vector<std::uint8_t>;

namespace ct = format::concesion_tejido;
namespace rc = format::recado;

TEST(ConcesionTejido, PatternsWellFormed) {
  for (const char* ok : {"*", "svc.*", "a.b", "a.b.c", "a.b.", "a..b"}) EXPECT_TRUE(ct::patron_bien_formado(ok)) << ok;
  for (const char* bad : {"", "a.b.*", "*.*", ".*", "svc", ".a", "a.", "a*.b", "a.b*", "**", "a.*.b"}) {
    EXPECT_FALSE(ct::patron_bien_formado(bad)) << bad;
  }
}

TEST(ConcesionTejido, PatternsCover) {
  struct Case {
    const char* patron;
    const char* nombre;
    bool cubre;
  };
  const Case cases[] = {
      {"svc.*", "svc.a", true},   {"svc.*", "svc.a.b", true}, {"svc.*", "svc.", false},
      {"svc.*", "svc", false},    {"svc.*", "svcx.a", false}, {"svc.*", "otro.svc.a", false},
      {"svc.a", "svc.a", true},   {"svc.a", "svc.ab", false}, {"svc.a", "SVC.A", false},
      {"*", "", true},            {"*", "x", true},           {".*", ".a", true},
      {".*", ".", false},         {".*", "a.b", false},       {"a*", "a*", true},
      {"a*", "ab", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ct::patron_cubre(c.patron, c.nombre), c.cubre) << c.patron << " " << c.nombre;
}

ct::ConcesionTejido grant() {
  ct::ConcesionTejido g;
  g.cuerpo.titular.fill(0x11);
  g.cuerpo.patron = "svc.*";
  g.cuerpo.desde = 100;
  g.cuerpo.hasta = 200;
  g.cuerpo.otorgante.fill(0x22);
  g.firma.fill(0x33);
  return g;
}

TEST(ConcesionTejido, PermiteAtTheWindowEdges) {
  const ct::CuerpoConcesion c = grant().cuerpo;
  auto other = c.titular;
  other[31] ^= 1;
  EXPECT_FALSE(c.permite(c.titular, "svc.a", 99));
  EXPECT_TRUE(c.permite(c.titular, "svc.a", 100));
  EXPECT_TRUE(c.permite(c.titular, "svc.a", 199));
  EXPECT_FALSE(c.permite(c.titular, "svc.a", 200));
  EXPECT_FALSE(c.permite(other, "svc.a", 150));
  EXPECT_FALSE(c.permite(c.titular, "otro.a", 150));
  ct::CuerpoConcesion v9 = c;
  v9.version = 9;
  EXPECT_TRUE(v9.permite(c.titular, "svc.a", 150));  // the version is not looked at
}

TEST(ConcesionTejido, ValidationOrderAndCodec) {
  using E = ct::ErrorConcesion;
  ct::CuerpoConcesion c = grant().cuerpo;
  EXPECT_TRUE(c.validar());
  c.hasta = c.desde;
  EXPECT_EQ(c.validar().error(), E{E::VentanaVacia{}});
  c.patron = "svc";
  c.version = 2;
  EXPECT_EQ(c.validar().error(), E{E::VersionDesconocida{2}});
  c.version = 1;
  c.hasta = 300;
  EXPECT_EQ(c.validar().error(), E{E::PatronMalFormado{}});

  const ct::ConcesionTejido g = grant();
  Bytes b = g.serializar().value();
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(Bytes(b.end() - 64, b.end()), Bytes(64, 0x33));
  EXPECT_EQ(Bytes(b.begin(), b.end() - 64), format::encode(g.cuerpo).value());
  b.push_back(0);
  EXPECT_EQ(ct::ConcesionTejido::deserializar(b).value(), g);

  // Decoded grants are validated; undecodable ones are encoding errors.
  ct::ConcesionTejido empty_window = g;
  empty_window.cuerpo.desde = 500;
  EXPECT_EQ(ct::ConcesionTejido::deserializar(format::encode(empty_window).value()).error(), E{E::VentanaVacia{}});
  EXPECT_EQ(ct::ConcesionTejido::deserializar(std::span(b).first(b.size() - 2)).error(), E{E::Codificacion{}});
  ct::ConcesionTejido bad_utf8 = g;
  bad_utf8.cuerpo.patron = "svc.*";
  Bytes raw = format::encode(bad_utf8).value();
  raw[1 + 32 + 1] = 0xFF;  // first byte of the pattern
  EXPECT_EQ(ct::ConcesionTejido::deserializar(raw).error(), E{E::Codificacion{}});

  ct::ConcesionTejido resigned = g;
  resigned.firma[0] ^= 1;
  EXPECT_EQ(resigned.id().value(), g.id().value());
  EXPECT_EQ(g.id().value(), format::cable::hash(format::encode(g.cuerpo).value()));
  ct::ConcesionTejido later = g;
  later.cuerpo.hasta = 201;
  EXPECT_NE(later.id().value(), g.id().value());
}

// `b` with its byte at `at` (a value below 128) written in two bytes, as a longer varint.
Bytes widened(const Bytes& b, std::size_t at) {
  Bytes out(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(at));
  out.push_back(static_cast<std::uint8_t>(b[at] | 0x80));
  out.push_back(0x00);
  out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(at) + 1, b.end());
  return out;
}

rc::Recado errand() {
  rc::Recado r;
  r.cuerpo.origen.fill(1);
  r.cuerpo.destino = rc::destino::Texto{"cola"};
  r.cuerpo.nombre = "svc.run";
  r.cuerpo.datos = {1, 2, 3};
  r.cuerpo.limite = 10;
  r.cuerpo.referencia = std::array<std::uint8_t, 32>{};
  r.firma.fill(9);
  return r;
}

TEST(Recado, ValidationOrder) {
  using E = rc::ErrorRecado;
  rc::CuerpoRecado c = errand().cuerpo;
  EXPECT_TRUE(c.validar());
  for (const char* ok : {"a.b", "a.b.c", "a.b.", "a.*"}) {
    c.nombre = ok;
    EXPECT_TRUE(c.validar()) << ok;
  }
  for (const char* bad : {"a", ".a", "a.", ""}) {
    c.nombre = bad;
    EXPECT_EQ(c.validar().error(), E{E::NombreMalFormado{}}) << bad;
  }
  c.limite = 0;
  EXPECT_EQ(c.validar().error(), E{E::LimiteCero{}});
  c.version = 2;
  EXPECT_EQ(c.validar().error(), E{E::VersionDesconocida{2}});
}

TEST(Recado, Codec) {
  using E = rc::ErrorRecado;
  rc::Recado r = errand();
  Bytes b = r.serializar().value();
  b.push_back(0xAA);
  EXPECT_EQ(rc::Recado::deserializar(b).value(), r);

  // An empty destination and payload are one byte each.
  r.cuerpo.destino = rc::destino::Vacio{};
  r.cuerpo.datos.clear();
  r.cuerpo.referencia.reset();
  b = r.serializar().value();
  EXPECT_EQ(b[33], 0x02);                         // destino
  EXPECT_EQ(b[34], 7);                            // nombre length
  EXPECT_EQ(b[34 + 1 + 7], 0x00);                 // datos
  EXPECT_EQ(rc::Recado::deserializar(b).value(), r);

  Bytes bad_dest = b;
  bad_dest[33] = 3;
  EXPECT_EQ(rc::Recado::deserializar(bad_dest).error(), E{E::Codificacion{}});
  Bytes zero_limit = b;
  zero_limit[34 + 1 + 7 + 1] = 0;
  EXPECT_EQ(rc::Recado::deserializar(zero_limit).error(), E{E::LimiteCero{}});

  // Only the canonical bytes of an errand decode: a destination index or a limit written in
  // more bytes than needed would be a second byte string with the same record and id.
  EXPECT_EQ(rc::Recado::deserializar(widened(b, 33)).error(), E{E::Codificacion{}});
  EXPECT_EQ(rc::Recado::deserializar(widened(b, 34 + 1 + 7 + 1)).error(), E{E::Codificacion{}});

  r.cuerpo.destino = rc::destino::Clave{};
  rc::Recado resigned = r;
  resigned.firma[5] = 0;
  EXPECT_EQ(resigned.id().value(), r.id().value());
  EXPECT_EQ(rc::Recado::deserializar(r.serializar().value())->cuerpo.destino, rc::Destino{rc::destino::Clave{}});
}

// A read-only view of `size` bytes that commits no memory: the builders must refuse it by its
// length alone.
struct HugeText {
  explicit HugeText(std::size_t n) : size(n) {
    data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  }
  ~HugeText() {
    if (data != MAP_FAILED) munmap(data, size);
  }
  std::string_view view() const { return {static_cast<const char*>(data), size}; }
  std::size_t size;
  void* data;
};

TEST(ConcesionAgente, Concede) {
  format::agente::ConcesionAgente g{.agente = "bot", .permisos = 0xFFFFFFFF, .etiqueta = "", .desde = 10,
                                    .hasta = 20, .otorgante = {}, .firma = {}};
  EXPECT_EQ(g.concede("bot", 9), 0u);
  EXPECT_EQ(g.concede("bot", 10), 511u);
  EXPECT_EQ(g.concede("bot", 19), 511u);
  EXPECT_EQ(g.concede("bot", 20), 0u);
  EXPECT_EQ(g.concede("bots", 15), 0u);
  g.hasta.reset();
  EXPECT_EQ(g.concede("bot", std::numeric_limits<std::uint64_t>::max()), 511u);
  g.permisos = 512;
  EXPECT_EQ(g.concede("bot", 15), 0u);
  g.permisos = 0x205;
  g.agente = "*";
  EXPECT_EQ(g.concede("", 15), 5u);
  EXPECT_EQ(g.concede("anyone", 15), 5u);
  g.agente = "**";
  EXPECT_EQ(g.concede("x", 15), 0u);
  EXPECT_EQ(g.concede("**", 15), 5u);
  g.agente = "svc.*";
  EXPECT_EQ(g.concede("svc.a", 15), 0u);
}

TEST(ConcesionAgente, MessageLayout) {
  using format::agente::mensaje_concesion_agente;
  const Bytes empty = mensaje_concesion_agente("", 0, "", 0, std::nullopt).value();
  EXPECT_EQ(empty.size(), 42u);
  EXPECT_EQ(Bytes(empty.begin(), empty.begin() + 21), [] {
    std::string_view t = "velmoran-agent-grant";
    Bytes b(t.begin(), t.end());
    b.push_back(1);
    return b;
  }());

  const Bytes m = mensaje_concesion_agente("ab", 0x01020304, "xyz", 0x0506, 7).value();
  ASSERT_EQ(m.size(), 50u + 2 + 3);
  const Bytes tail(m.begin() + 21, m.end());
  EXPECT_EQ(tail, (Bytes{2, 0, 0, 0, 'a', 'b', 4, 3, 2, 1, 3, 0, 0, 0, 'x', 'y', 'z', 6, 5, 0, 0, 0, 0, 0, 0, 1, 7, 0,
                         0, 0, 0, 0, 0, 0}));

  format::agente::ConcesionAgente g{.agente = "ab", .permisos = 0x01020304, .etiqueta = "xyz", .desde = 0x0506,
                                    .hasta = 7, .otorgante = {}, .firma = {}};
  EXPECT_EQ(g.mensaje(), m);
  format::agente::ConcesionAgente other = g;
  other.otorgante.fill(1);
  other.firma.fill(2);
  EXPECT_EQ(other.mensaje(), m);

  Bytes b = g.serializar().value();
  b.push_back(3);
  EXPECT_EQ(format::agente::ConcesionAgente::deserializar(b).value(), g);
  EXPECT_EQ(format::agente::ConcesionAgente::deserializar(std::span(b).first(10)).error(),
            "concesion_agente :: deserializacion fallida");
}

TEST(ConcesionUnidad, MessageAndCodec) {
  using format::unidad::mensaje_concesion_unidad;
  EXPECT_EQ(mensaje_concesion_unidad("", 0, 0, std::nullopt)->size(), 37u);
  const Bytes m = mensaje_concesion_unidad("", 1, 2, 3).value();
  EXPECT_EQ(m.size(), 45u);
  EXPECT_EQ(Bytes(m.begin() + 20, m.end()),
            (Bytes{0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1, 3, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(std::string(m.begin(), m.begin() + 19), "velmoran-unit-grant");

  const format::unidad::ConcesionUnidad u{.unidad = "u1", .permisos = 7, .desde = 1, .hasta = {}, .otorgante = {},
                                          .firma = {}};
  EXPECT_EQ(u.mensaje()->size(), 37u + 2);
  const Bytes b = u.serializar().value();
  EXPECT_EQ(format::unidad::ConcesionUnidad::deserializar(b).value(), u);
  Bytes bad_tag = b;
  bad_tag[1 + 2 + 1 + 1] = 2;
  EXPECT_EQ(format::unidad::ConcesionUnidad::deserializar(bad_tag).error(),
            "concesion_unidad :: deserializacion fallida");
  // Only canonical bytes: `permisos` 7 in two bytes is refused.
  EXPECT_EQ(format::unidad::ConcesionUnidad::deserializar(widened(b, 1 + 2)).error(),
            "concesion_unidad :: deserializacion fallida");
}

TEST(Concesiones, TextsOf4GiBAreRefused) {
  const std::size_t four_gib = std::size_t{1} << 32;
  HugeText huge(four_gib);
  ASSERT_NE(huge.data, MAP_FAILED);
  EXPECT_FALSE(format::agente::mensaje_concesion_agente(huge.view(), 0, "", 0, std::nullopt));
  EXPECT_FALSE(format::agente::mensaje_concesion_agente("", 0, huge.view(), 0, std::nullopt));
  EXPECT_FALSE(format::unidad::mensaje_concesion_unidad(huge.view(), 0, 0, std::nullopt));
}

}  // namespace
