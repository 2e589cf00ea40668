/*
 * Checks the exact byte layouts and error texts of the records in `format::firma` and
 * `format::tipos`. Expected bytes are built by hand, values go through `round_trips`, and
 * shortened or altered bytes must give one exact error string. Bytes that cannot be decoded are
 * told apart from bytes that decode but carry a version the reader refuses. The last test covers
 * the two-way mapping between service bits and names instead. Each test builds its own values, so
 * none depends on another having run.
 */
#include "format/firma/concesion_capacidad.hpp"
#include "format/firma/cuaderno.hpp"
#include "format/firma/revocacion.hpp"
#include "format/fixed_width.hpp"
#include "format/tipos/canal.hpp"
#include "format/tipos/clase_servicio.hpp"
#include "format/tipos/configuracion.hpp"
#include "format/tipos/manifiesto.hpp"
#include "format/tipos/objeto.hpp"
#include "format/tipos/super_bloque.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace format;
using Bytes = std::vector<std::uint8_t>;

template <typename T>
void round_trips(const T& value) {
  // `value()` throws when the result holds an error, so a failed write or read ends the calling
  // test instead of comparing garbage.
  const Bytes bytes = value.serializar().value();
  EXPECT_EQ(T::deserializar(bytes).value(), value);
  Bytes longer = bytes;
  longer.push_back(0xEE);  // trailing bytes are ignored
  EXPECT_EQ(T::deserializar(longer).value(), value);
}

TEST(Firma, CuadernoIsAlways128Bytes) {
  firma::CuadernoFirmado c;
  c.cuaderno.fill(1);
  c.autor.fill(2);
  c.firma.fill(3);
  const Bytes b = c.serializar().value();
  // The three fields lie back to back with no version or length: 32 + 32 + 64 = 128 bytes.
  // Distinct fill values expose a swapped order.
  Bytes expected(32, 1);
  expected.insert(expected.end(), 32, 2);
  expected.insert(expected.end(), 64, 3);
  EXPECT_EQ(b, expected);
  round_trips(c);
  EXPECT_EQ(firma::CuadernoFirmado::deserializar(std::span(b).first(127)).error(),
            "cuaderno_firmado :: deserializacion fallida");
}

TEST(Firma, Overlay) {
  // The version byte comes first, then the count of revocations, so an empty overlay is 01 00.
  EXPECT_EQ(firma::OverlayRevocacion{}.serializar().value(), (Bytes{0x01, 0x00}));
  EXPECT_EQ(firma::OverlayRevocacion::deserializar(Bytes{0x02, 0x00}).error(),
            "overlay_revocacion :: version de format desconocida");
  EXPECT_EQ(firma::OverlayRevocacion::deserializar(Bytes{0x01}).error(),
            "overlay_revocacion :: deserializacion fallida");
  // A version other than 1 in bytes that also fail to decode gives the decoding text.
  EXPECT_EQ(firma::OverlayRevocacion::deserializar(Bytes{0x02, 0x01}).error(),
            "overlay_revocacion :: deserializacion fallida");

  // Reason 255, no optional stamp, no signatures: accepted as it stands.
  Bytes rev(32, 0xAB);
  // After the 32-byte target come reason FF, the stamp 150 as the varint 96 01 (0x16 + 1 * 128), a
  // zero tag and a zero signature count.
  rev.insert(rev.end(), {0xFF, 0x96, 0x01, 0x00, 0x00});
  Bytes overlay = {0x01, 0x01};
  overlay.insert(overlay.end(), rev.begin(), rev.end());
  const auto o = firma::OverlayRevocacion::deserializar(overlay).value();
  ASSERT_EQ(o.revocaciones.size(), 1u);
  EXPECT_EQ(o.revocaciones[0].reason, 255);
  EXPECT_EQ(o.revocaciones[0].stamp, 150u);
  EXPECT_EQ(o.serializar().value(), overlay);

  firma::OverlayRevocacion full;
  full.revocaciones.push_back({.target = {}, .reason = 2, .stamp = 9, .optional_stamp = 10,
                               .firmas = {{.firmante = {}, .firma = {}}, {.firmante = {}, .firma = {}}}});
  round_trips(full);
  Bytes bad_tag = full.serializar().value();
  // Version and count take 2 bytes, the target 32, the reason 1, and stamp 9 a single varint byte,
  // so the tag is at offset 36. Changing `stamp` to 128 or more would move it.
  bad_tag[2 + 32 + 1 + 1] = 2;  // the optional stamp's tag
  EXPECT_EQ(firma::OverlayRevocacion::deserializar(bad_tag).error(), "overlay_revocacion :: deserializacion fallida");
}

TEST(Firma, CapabilityGrant) {
  firma::ConcesionCapacidad c{.titular = {}, .capacidades = 128, .otorgante = {}, .firma = {}};
  const Bytes b = c.serializar().value();
  // 128 is the smallest value that needs two varint bytes (80 01), which makes the record 32 + 2 +
  // 32 + 64 = 130 bytes.
  EXPECT_EQ(b.size(), 130u);
  EXPECT_EQ(b[32], 0x80);
  EXPECT_EQ(b[33], 0x01);
  round_trips(c);
  EXPECT_EQ(firma::ConcesionCapacidad::deserializar(std::span(b).first(129)).error(),
            "concesion_capacidad :: deserializacion fallida");
}

TEST(Tipos, ObjetoAndConfiguracionBytes) {
  const tipos::Objeto o{.datos = {0x01, 0x00}, .enlaces = {}};
  // 02 counts the data bytes, 01 00 are the data, and the last 00 says there are no links.
  EXPECT_EQ(o.serializar().value(), (Bytes{0x02, 0x01, 0x00, 0x00}));
  round_trips(tipos::Objeto{.datos = {1, 2, 3}, .enlaces = {tipos::Digesto{}, tipos::Digesto{}}});
  // The count promises five data bytes but only one follows.
  EXPECT_EQ(tipos::Objeto::deserializar(Bytes{0x05, 0x01}).error(), "objeto :: deserializacion fallida");

  Bytes config = {0x01, 0x00};
  config.resize(22, 0);
  EXPECT_EQ(tipos::Configuracion{}.serializar().value(), config);
  // 65535 is the largest 16-bit value and takes the full three varint bytes, FF FF 03.
  round_trips(tipos::Configuracion{.version = 1, .valor = 65535, .contenido = {}});
  // Writing does not check the version, so the record's own writer can produce the bytes that the
  // reader must refuse.
  tipos::Configuracion other{.version = 2, .valor = 0, .contenido = {}};
  EXPECT_EQ(tipos::Configuracion::deserializar(other.serializar().value()).error(),
            "configuracion :: version de format desconocida");
  // A 16-bit value whose varint runs past three bytes fails to decode.
  const Bytes wide = {0x01, 0x80, 0x80, 0x80, 0x01};
  EXPECT_EQ(tipos::Configuracion::deserializar(wide).error(), "configuracion :: deserializacion fallida");
}

TEST(Tipos, ManifiestoChecksItsVersionAfterDecoding) {
  tipos::Manifiesto m;
  m.apps.push_back({.nombre = "ñandú", .objeto = {}, .valor1 = 1, .valor2 = 2, .valor3 = 3, .valor4 = 4,
                    .valor5 = 5, .valor6 = 6, .digesto1 = tipos::Digesto{}, .valor7 = 7, .digesto2 = {}});
  m.digesto2 = tipos::Digesto{};
  round_trips(m);
  m.version = 6;
  const Bytes six = m.serializar().value();
  EXPECT_EQ(tipos::Manifiesto::deserializar(six).error(), "manifiesto :: version de format desconocida");
  // Version 6 is still in these bytes, yet losing the last one gives the decoding text: the
  // version is judged only once the whole record has decoded.
  EXPECT_EQ(tipos::Manifiesto::deserializar(std::span(six).first(six.size() - 1)).error(),
            "manifiesto :: deserializacion fallida");

  const tipos::ManifiestoFirmado f;
  const Bytes fb = f.serializar().value();
  EXPECT_EQ(fb.size(), 128u);
  round_trips(f);
  EXPECT_EQ(tipos::ManifiestoFirmado::deserializar(std::span(fb).first(127)).error(),
            "manifiesto_firmado :: deserializacion fallida");
}

TEST(Tipos, SuperBloqueTakesAnyMarkAndVersion) {
  tipos::SuperBloque s;
  s.marca = {'S', 'B', 0, 0xFF, 1, 2, 3, 4};
  // Unlike the versioned records above, this one must read back even with the largest 32-bit
  // version.
  s.version = 0xFFFFFFFF;
  s.valor4 = 99;
  s.digesto2 = tipos::Digesto{};
  s.sello = tipos::SelloEpoca{};
  round_trips(s);
  Bytes b = s.serializar().value();
  b.pop_back();
  EXPECT_EQ(tipos::SuperBloque::deserializar(b).error(), "superbloque :: deserializacion fallida");
}

// Builds a channel by hand, so that names the writer refuses can still reach the reader. The
// length is one byte, which matches a varint only for names under 128 bytes. The 33 zeros are 32
// for the author and one for the root count.
Bytes canal_bytes(std::uint8_t version, const std::string& nombre) {
  Bytes b = {version, static_cast<std::uint8_t>(nombre.size())};
  format::fixed::put_text(b, nombre);
  b.resize(b.size() + 33, 0);  // autor, no roots
  return b;
}

TEST(Tipos, CanalNameCeiling) {
  const tipos::Canal a{.version = 1, .nombre = "a", .autor = {}, .raices = {}};
  EXPECT_EQ(a.serializar().value(), canal_bytes(1, "a"));
  EXPECT_EQ(a.serializar()->size(), 36u);

  tipos::Canal c{.version = 1, .nombre = std::string(64, 'x'), .autor = {}, .raices = {}};
  c.raices.push_back({.numero = 3, .raiz = {}, .firma = {}});
  round_trips(c);
  // 64 bytes is the longest name accepted; this makes it 65.
  c.nombre.push_back('x');
  EXPECT_EQ(c.serializar().error(), "canal :: nombre demasiado largo");
  // The ceiling counts bytes, not characters: 64 two-byte letters are refused although 64 ASCII
  // letters pass.
  c.nombre.clear();
  for (int i = 0; i < 64; ++i) c.nombre += "é";  // 64 characters, 128 bytes
  EXPECT_EQ(c.serializar().error(), "canal :: nombre demasiado largo");

  EXPECT_EQ(tipos::Canal::deserializar(canal_bytes(1, std::string(65, 'y'))).error(),
            "canal :: nombre excede el techo");
  // The name is too long here as well, but the version text wins, so the version is checked before
  // the ceiling.
  EXPECT_EQ(tipos::Canal::deserializar(canal_bytes(2, std::string(65, 'y'))).error(),
            "canal :: version de format desconocida");
  // C3 opens a two-byte UTF-8 sequence that never ends, so the name is not valid text.
  EXPECT_EQ(tipos::Canal::deserializar(canal_bytes(1, "\xC3")).error(), "canal :: deserializacion fallida");
}

TEST(Tipos, ServiceClassNames) {
  // Only a single known bit has a name. The refused values are zero, two known bits together
  // (0x300), and the bits just below and just above the named range.
  const std::pair<std::uint32_t, std::optional<std::string_view>> by_bit[] = {
      {0x100, "dns"}, {0x200, "tls-certs"}, {0x400, "random"}, {0x800, "tz"}, {0x1000, "syslog"},
      {0, std::nullopt}, {0x300, std::nullopt}, {0x80, std::nullopt}, {0x2000, std::nullopt},
  };
  for (const auto& [bit, name] : by_bit) {
    EXPECT_EQ(tipos::nombre_de_clase_servicio(bit), name) << bit;
    if (name) {
      EXPECT_EQ(tipos::clase_servicio_desde_nombre(*name), bit);
    }
  }
  // The lookup by name is exact: it neither folds case nor trims spaces.
  for (std::string_view bad : {"DNS", "dns ", "", " tz"}) EXPECT_FALSE(tipos::clase_servicio_desde_nombre(bad)) << bad;
}

}  // namespace
