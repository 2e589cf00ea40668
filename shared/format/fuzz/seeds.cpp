// Writes the seed corpora of this library's fuzzers from its own writers: a plain and a fuller
// value of every record type, the codec's shapes, bridge requests, responses and fragments.
// Run by hand when a writer changes: format-fuzz-seeds shared/format/fuzz/corpus
#include "format/agente.hpp"
#include "format/cable/asistente.hpp"
#include "format/cable/puente.hpp"
#include "format/cable/solicitud_puente.hpp"
#include "format/concesion_tejido.hpp"
#include "format/firma/concesion_capacidad.hpp"
#include "format/firma/cuaderno.hpp"
#include "format/firma/revocacion.hpp"
#include "format/grafo/arbol.hpp"
#include "format/grafo/celda.hpp"
#include "format/grafo/conflicto.hpp"
#include "format/recado.hpp"
#include "format/tipos/canal.hpp"
#include "format/tipos/configuracion.hpp"
#include "format/tipos/manifiesto.hpp"
#include "format/tipos/objeto.hpp"
#include "format/tipos/sello_epoca.hpp"
#include "format/tipos/super_bloque.hpp"
#include "format/unidad.hpp"
#include "rama.hpp"

#include <format_fuzz/seeds.hpp>

#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace format;

// Builds sample values from the library's types, encodes them and stores the results as files
// grouped in one folder per fuzzer. The program's entry point takes the target folder from the
// command line and hands it to three groups in turn: records, codec shapes and bridge messages.
// Small builders supply hashes and signatures made of one repeated byte, which keeps the output
// repeatable and neighbouring fields easy to tell apart. A failed record or codec encoding ends
// the program, whereas a failed bridge writer just leaves its seed out.
std::array<std::uint8_t, 32> digest(std::uint8_t b) {
  std::array<std::uint8_t, 32> d{};
  d.fill(b);
  return d;
}

// Filler of the right length, not computed from a message or a key.
std::array<std::uint8_t, 64> signature(std::uint8_t b) {
  std::array<std::uint8_t, 64> s{};
  s.fill(b);
  return s;
}

// Shared by the super block seed and the "lleno" seed, so a change here alters both files.
tipos::SelloEpoca sello() {
  return tipos::SelloEpoca{.epoca = 3, .gastado = 300, .cabeza = digest(1), .longitud = 7,
                           .eslabon = digest(2), .autor = digest(3), .firma = signature(4)};
}

// Members left out of a designated initializer keep their declared defaults. Names must differ
// within a folder, because `put` overwrites an existing file. A failed encoding exits at once,
// leaving the files already written in place.
void records(const format_fuzz::Seeds& s) {
  s.put("format-objeto", "vacio", tipos::Objeto{}.serializar());
  s.put("format-objeto", "dos-enlaces", tipos::Objeto{.datos = {1, 0}, .enlaces = {digest(1), digest(2)}}.serializar());
  s.put("format-super-bloque", "vacio", tipos::SuperBloque{}.serializar());
  s.put("format-super-bloque", "con-sello",
        tipos::SuperBloque{.marca = {'s', 'u', 'p', 'e', 'r', 'b', 'l', 'k'}, .version = 2, .valor1 = 300,
                           .valor2 = 1, .digesto1 = digest(5), .digesto2 = std::nullopt, .valor3 = 9,
                           .valor4 = 70000, .sello = sello()}
            .serializar());
  // Goes into the manifest twice below, so the writer has to accept a repeated `nombre` or the
  // program stops there.
  tipos::EntradaApp app{.nombre = "tolsen", .objeto = digest(6), .valor1 = 1, .valor2 = 2, .valor3 = 300,
                        .valor4 = 4, .valor5 = 5, .valor6 = 6, .digesto1 = digest(7), .valor7 = 7,
                        .digesto2 = std::nullopt};
  s.put("format-manifiesto", "vacio", tipos::Manifiesto{}.serializar());
  s.put("format-manifiesto", "dos-apps",
        tipos::Manifiesto{.apps = {app, app}, .digesto1 = digest(8), .digesto2 = std::nullopt, .digesto3 = digest(9)}
            .serializar());
  s.put("format-manifiesto-firmado", "uno",
        tipos::ManifiestoFirmado{.manifiesto = digest(1), .autor = digest(2), .firma = signature(3)}.serializar());
  s.put("format-configuracion", "cero", tipos::Configuracion{}.serializar());
  s.put("format-configuracion", "valor", tipos::Configuracion{.valor = 65535, .contenido = {1, 2, 3}}.serializar());
  const firma::RaizFirmada raiz{.numero = 300, .raiz = digest(4), .firma = signature(5)};
  s.put("format-canal", "a", tipos::Canal{.nombre = "a"}.serializar());
  s.put("format-canal", "dos-raices",
        tipos::Canal{.nombre = std::string(64, 'c'), .autor = digest(1), .raices = {raiz, raiz}}.serializar());
  // Uses `encode` directly, matching the decode fuzzer, which reads this type through the compact
  // codec.
  s.put("format-sello-epoca", "cero", encode(tipos::SelloEpoca{}));
  s.put("format-sello-epoca", "lleno", encode(sello()));
  // 128 sets bit 7 alone; it is the first value that needs a second byte in a varint of seven-bit
  // groups.
  s.put("format-concesion-capacidad", "128",
        firma::ConcesionCapacidad{.titular = digest(1), .capacidades = 128, .otorgante = digest(2), .firma = signature(3)}
            .serializar());
  s.put("format-cuaderno", "uno",
        firma::CuadernoFirmado{.cuaderno = digest(1), .autor = digest(2), .firma = signature(3)}.serializar());
  const firma::RevocacionFirmada revocacion{.target = digest(1), .reason = 255, .stamp = 300, .optional_stamp = 9,
                                            .firmas = {{.firmante = digest(2), .firma = signature(3)}}};
  s.put("format-overlay-revocacion", "vacio", firma::OverlayRevocacion{}.serializar());
  // Puts a filled revocation before an all-defaults one, so the list holds elements with different
  // contents.
  s.put("format-overlay-revocacion", "dos",
        firma::OverlayRevocacion{.revocaciones = {revocacion, firma::RevocacionFirmada{}}}.serializar());
  s.put("format-arbol", "vacio", grafo::Arbol{}.serializar());
  s.put("format-arbol", "dos",
        grafo::Arbol{.entradas = {{.nombre = "a", .modo = grafo::ModoEntrada::Directorio, .objeto = digest(1)},
                                  {.nombre = "b.txt", .modo = grafo::ModoEntrada::Submodulo, .objeto = digest(2)}}}
            .serializar());
  const grafo::TerminoConflicto termino{.modo = grafo::ModoEntrada::Enlace, .objeto = digest(3)};
  s.put("format-conflicto", "tres-ausentes", grafo::ValorConflictuado::de_tres(std::nullopt, std::nullopt, std::nullopt).serializar());
  // The absent term stands between two present ones, so losing it would shift the position of the
  // last.
  s.put("format-conflicto", "tres", grafo::ValorConflictuado::de_tres(termino, std::nullopt, termino).serializar());
  s.put("format-celdas", "vacia", grafo::serializar_celdas({}));
  s.put("format-celdas", "dos",
        grafo::serializar_celdas({grafo::CeldaPyrn{.numero = 300, .objeto = digest(1), .objeto_extra = digest(2),
                                                   .entero = -5, .bandera = true},
                                  grafo::CeldaPyrn{}}));
  const concesion_tejido::CuerpoConcesion cuerpo{.titular = digest(1), .patron = "svc.*", .desde = 10,
                                                 .hasta = 20, .otorgante = digest(2)};
  s.put("format-concesion-tejido", "svc", concesion_tejido::ConcesionTejido{.cuerpo = cuerpo, .firma = signature(3)}.serializar());
  // A copy, so `cuerpo` keeps its "svc.*" pattern and the two seeds share the same window, 10 to
  // 20.
  auto todo = cuerpo;
  todo.patron = "*";
  s.put("format-concesion-tejido", "todo", concesion_tejido::ConcesionTejido{.cuerpo = todo}.serializar());
  recado::CuerpoRecado recado_texto{.origen = digest(1), .destino = recado::destino::Texto{.texto = "otro"},
                                    .nombre = "a.b", .datos = {1, 2, 3}, .limite = 300, .referencia = digest(2),
                                    .contexto = std::nullopt};
  s.put("format-recado", "texto", recado::Recado{.cuerpo = recado_texto, .firma = signature(4)}.serializar());
  auto recado_vacio = recado_texto;
  recado_vacio.destino = recado::destino::Vacio{};
  recado_vacio.datos.clear();
  s.put("format-recado", "vacio", recado::Recado{.cuerpo = recado_vacio}.serializar());
  // Copied from `recado_texto`, not from `recado_vacio`, so it still carries the data 1, 2, 3 that
  // was cleared there. Together the three messages cover the text, empty and key destinations.
  auto recado_clave = recado_texto;
  recado_clave.destino = recado::destino::Clave{.clave = digest(9)};
  s.put("format-recado", "clave", recado::Recado{.cuerpo = recado_clave}.serializar());
  // 511 is 0x1ff, the nine low permission bits that `concede` can return.
  s.put("format-concesion-agente", "todos",
        agente::ConcesionAgente{.agente = "*", .permisos = 511, .etiqueta = "x", .desde = 1, .hasta = 300,
                                .otorgante = digest(1), .firma = signature(2)}
            .serializar());
  // `hasta` is left out and stays absent, which makes the window open-ended.
  s.put("format-concesion-agente", "sin-fin", agente::ConcesionAgente{.agente = "svc.a"}.serializar());
  s.put("format-concesion-unidad", "una",
        unidad::ConcesionUnidad{.unidad = "u", .permisos = 3, .desde = 300, .hasta = std::nullopt,
                                .otorgante = digest(1), .firma = signature(2)}
            .serializar());
  using cable::MensajeAsistente;
  s.put("format-asistente", "consulta",
        MensajeAsistente{.cuerpo = cable::asistente::Consulta{
                             .id = 300, .texto = "hola", .contexto = {.lista = {"a", "b"}, .ref_a = digest(1), .ref_b = std::nullopt}}}
            .serializar());
  // The first element spells out `AccionPropuesta` because the type of the braced list is deduced
  // from it; the nested braces after it cannot take part in the deduction and convert to that
  // type.
  for (const cable::AccionPropuesta& accion :
       {cable::AccionPropuesta{cable::accion::LanzarApp{.app = 300}}, {cable::accion::InstalarApp{.paquete = digest(2)}},
        {cable::accion::CambiarConfiguracion{.configuracion = digest(3)}}, {cable::accion::Notar{.texto = "nota"}}}) {
    // The file name uses the variant index, giving "propuesta-0" to "propuesta-3". Reordering the
    // alternatives of `AccionPropuesta` therefore changes which action each name holds.
    s.put("format-asistente", "propuesta-" + std::to_string(accion.index()),
          MensajeAsistente{.cuerpo = cable::asistente::Propuesta{.id = 1, .accion = accion, .texto = "t", .valor = 0.5F}}
              .serializar());
  }
  s.put("format-asistente", "error", MensajeAsistente{.cuerpo = cable::asistente::Error{.id = 2, .texto = "mal"}}.serializar());
}

void codec(const format_fuzz::Seeds& s) {
  using format_fuzz::Rama;
  // Mixes a negative number wider than one byte, a float that binary holds exactly, an enum
  // alternative and a list with one absent and one present empty record.
  Rama hoja{.hojas = {{.a = 1, .b = true, .c = -300, .d = 1.5F}}, .nombre = "hoja",
            .tipo = format_fuzz::Clase::Dos, .marca = {1, 2, 3}, .hijos = {}, .vacios = {std::nullopt, format_fuzz::Vacio{}},
            .ajuste = -70000};
  // Two copies as children make the record nest one level, while the parent takes the byte-vector
  // alternative of `tipo` and leaves `nombre` absent.
  s.put("format-codec", "rama", encode(Rama{.tipo = std::vector<std::uint8_t>{1, 2}, .hijos = {hoja, hoja}}));
  s.put("format-codec", "textos", encode(std::vector<std::string>{"a", "bc", ""}));
  // The tuple type must match the one the decode fuzzer checks. The values sit at edges: the
  // largest u16, a number beyond one byte, the top bit of a u64, and a negative.
  s.put("format-codec", "enteros", encode(std::tuple<std::uint16_t, std::uint32_t, std::uint64_t, std::int32_t>{
                                        65535, 300, 1ULL << 63, -1}));
}

void bridge(const format_fuzz::Seeds& s) {
  // Ample for both messages: the request takes 1 + 2 + 2 + 2 + 1 + 3 = 11 bytes and the response 2
  // + 2 + 2 + 3 = 9.
  std::vector<std::uint8_t> out(64);
  const std::uint8_t cuerpo[] = {9, 8, 7};
  if (auto n = cable::escribir_solicitud_puente(out, {.tipo = 3, .campo_a = "ab", .campo_b = "c", .cuerpo = cuerpo})) {
    s.put("format-bridge", "solicitud", std::span(out.data(), *n));
  }
  if (auto n = cable::escribir_respuesta_puente(out, {.codigo = 200, .texto = "ok", .cuerpo = cuerpo})) {
    // Storing `*n` bytes matters because `out` is reused: two bytes of the 11-byte request still
    // lie behind the 9-byte response.
    s.put("format-bridge", "respuesta", std::span(out.data(), *n));
  }
  // Fragments as the fuzzer reads them: a buffer size byte, then each fragment behind a length
  // byte counted in eights, so the payloads are cut to fit.
  const std::vector<std::uint8_t> carga(2 * 1400 + 8, 0x5a);
  // The payload of 2808 bytes is cut into 1400, 1400 and 8; with the 16-byte header the fragments
  // are 1416, 1416 and 24 bytes long.
  if (auto trozos = cable::trocear_puente(2, 77, carga)) {
    // The fuzzer multiplies this byte by 16, so the buffer has 4080 bytes, enough for the 2808 of
    // the whole message.
    std::vector<std::uint8_t> seed{255};
    for (auto& trozo : *trozos) {
      // Rounds down to a multiple of 8 and caps at 2040, which is 255 * 8, the most a length byte
      // can express. The fragments here give 177, 177 and 3 eights, so nothing is cut; another
      // payload size could lose up to seven bytes of the last fragment and spoil the reassembly.
      const std::size_t len = (trozo.size() / 8) * 8 > 2040 ? 2040 : (trozo.size() / 8) * 8;
      seed.push_back(static_cast<std::uint8_t>(len / 8));
      seed.insert(seed.end(), trozo.begin(), trozo.begin() + static_cast<std::ptrdiff_t>(len));
    }
    s.put("format-bridge", "fragmentos", seed);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Exits with status 2 and a usage line unless exactly one argument is given, before a file is
  // written.
  const format_fuzz::Seeds seeds(argc, argv);
  records(seeds);
  codec(seeds);
  bridge(seeds);
  return 0;
}
