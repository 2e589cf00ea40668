// `generar_piso_en_paralelo`: the attempts of `generar_piso`, played by several threads.
//
// Positions in the random stream are counted in draws from the seed: the generator's state
// after k draws is seed + k * GAMMA, so an attempt starting at k is played from that state.
// The stream is cut into windows of `ventana` draws. A helper claims the next window, plays a
// chain of attempts from the window's first position and records, for each attempt, where it
// started, how many draws it took and what the step checks need. Past its window's end the
// chain either claims the next window too (nobody started it) or looks for one of its own
// starting positions among those recorded by the chain on its right; once one is found the two
// chains agree from there on and this one stops, linked to it.
//
// The calling thread keeps the true count: from the seed it takes each attempt from the
// records when the true chain's position is recorded and plays it itself otherwise, applying
// the checks of the step the attempt's number falls in. So the result, counters included, is
// the serial one whatever the helpers did or did not get to.
//
// Helpers are taken only for cores that are idle when the call starts: on a core that another
// task wants, a helper gets a share of its time and the rest of the machine, the calling
// thread included, gets less, so the call ends later than the serial one would. With no core
// idle the call is the serial one.
#include "brimtal_vozudaz_core/generador.hpp"

#include "caminata.hpp"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include <thread_hints/free_cores.hpp>
#include <thread_hints/thread_hints.hpp>

namespace brimtal_vozudaz_core::generador {

namespace {

// At most this many helpers: more would fight the game's own threads for the cores.
constexpr std::uint32_t MAX_AYUDANTES = 7;
// Windows per call; a chain in the last one records until it is full and the calling thread
// plays whatever lies beyond.
constexpr std::uint32_t MAX_VENTANAS = 512;
// Draws per window: an attempt takes about 50 draws and two chains meet after about 60
// attempts (a few hundred at worst). A round of windows, one per thread, costs a window and a
// meeting; windows of about 240 attempts keep the meeting a small share of a round while a
// floor of a few thousand attempts still spreads over every thread.
constexpr std::uint64_t VENTANA = 12'000;
// Records a chain may add past its window while it looks for the chain on its right.
constexpr std::uint32_t COLA = 2048;
// How many attempts the calling thread takes between telling the helpers where it is.
constexpr std::uint32_t PUBLICAR_CADA = 32;
// Every attempt draws at least this much: the enemy count and the shuffle of 36 cells.
constexpr std::uint64_t SORTEOS_MINIMOS = 36;

constexpr std::uint64_t inverso_impar(std::uint64_t a) {
  std::uint64_t x = a;  // right in the lowest 3 bits; each step doubles the right bits
  for (int i = 0; i < 5; ++i) x *= 2 - a * x;
  return x;
}
constexpr std::uint64_t GAMMA_INVERSO = inverso_impar(GAMMA);
static_assert(GAMMA * GAMMA_INVERSO == 1);

constexpr std::uint64_t MASCARA_TABLERO = (std::uint64_t{1} << CELDAS) - 1;

enum class Desenlace : std::uint8_t { Fallida, Completa, Ilegal };
enum class Unica : std::uint8_t { SinSaber, Si, No };

// One attempt and what the checks of any step need of it.
struct Registro {
  std::uint64_t inicio;   // stream position of its first draw
  std::uint64_t figura;   // cells frozen by a complete walk, one bit each
  std::uint32_t sorteos;  // draws it took
  std::uint32_t movidas;
  Desenlace desenlace;
  std::uint8_t piezas;
  std::uint8_t interior;
  bool degeneradas;
  Unica unica;  // worked out only where some step's bounds pass
};

Celdas celdas_de(std::uint64_t figura) {
  Celdas c{};
  for (std::size_t i = 0; i < CELDAS; ++i) c[i] = ((figura >> i) & 1U) != 0;
  return c;
}

// The first check of `escalon` the attempt fails, in the order `generar_piso` runs them, the
// uniqueness of the figure aside.
enum class Rechazo : std::uint8_t { Ninguno, Fallida, Corta, Piezas, Interior, Degeneradas };

// The checks before the clues.
Rechazo previas(const Registro& r, const Escalon& escalon) {
  if (r.desenlace != Desenlace::Completa) return Rechazo::Fallida;
  if (r.movidas < escalon.movidas_min) return Rechazo::Corta;
  if (r.piezas > escalon.componentes_max) return Rechazo::Piezas;
  if (r.interior < escalon.interior_min || r.interior > escalon.interior_max) return Rechazo::Interior;
  return Rechazo::Ninguno;
}

Rechazo cotas(const Registro& r, const Escalon& escalon) {
  if (const Rechazo p = previas(r, escalon); p != Rechazo::Ninguno) return p;
  if (escalon.sin_degeneradas && r.degeneradas) return Rechazo::Degeneradas;
  return Rechazo::Ninguno;
}

bool es_unica(const Registro& r) {
  if (r.unica != Unica::SinSaber) return r.unica == Unica::Si;
  return Pistas::de_figura(celdas_de(r.figura)).soluciones_hasta_dos() == 1;
}

enum class Final : std::uint8_t {
  Corriendo,
  Enlazada,  // the chain goes on in window `enlace`'s records
  Meta,      // its last attempt ends every chain through it: accepted at any step, or illegal
  Llena,
  Parada,
};

// The records of one chain. Written by one thread; `publicados` and `final` publish them.
// A line of its own: the helpers on neighbouring windows publish at the same time.
struct alignas(64) Ventana {
  std::unique_ptr<Registro[]> registros;
  std::uint32_t capacidad{0};
  std::uint32_t enlace{0};
  std::atomic<std::uint32_t> publicados{0};
  std::atomic<Final> final{Final::Corriendo};
};

struct Trabajo {
  // Read by every helper at each attempt and written as the calling thread goes: each on a
  // line of its own, away from what is written per window.
  alignas(64) std::atomic<std::uint32_t> siguiente{1};  // the first window nobody claimed; 0 is the caller's
  alignas(64) std::atomic<bool> listo{false};
  // Where the calling thread has got to, at most: records that start before it are never read.
  // Just past an attempt's start where it caught up with a helper and played on itself, and
  // brought up to date every PUBLICAR_CADA attempts.
  alignas(64) std::atomic<std::uint64_t> verdad{0};
  alignas(64) std::uint64_t semilla{0};
  std::uint32_t largo{0};
  Rango rango;
  std::array<Escalon, 3> escalones{};
  std::uint64_t ventana{VENTANA};
  std::vector<Ventana> ventanas = std::vector<Ventana>(MAX_VENTANAS);
  std::uint32_t plazas{0};  // helpers that may still join; under the pool's lock

  // Ready for another call. The record buffers stay: fresh memory for them costs page faults
  // on every call, in the helpers' way.
  void reiniciar() {
    const std::uint32_t usadas = std::min(siguiente.load(std::memory_order_relaxed), MAX_VENTANAS);
    for (std::uint32_t w = 0; w < usadas; ++w) {
      ventanas[w].publicados.store(0, std::memory_order_relaxed);
      ventanas[w].final.store(Final::Corriendo, std::memory_order_relaxed);
      ventanas[w].enlace = 0;
    }
    siguiente.store(1, std::memory_order_relaxed);
    listo.store(false, std::memory_order_relaxed);
    verdad.store(0, std::memory_order_relaxed);
  }

  [[nodiscard]] std::uint64_t comienzo(std::uint32_t w) const { return std::uint64_t{w} * ventana; }

  Ventana& abrir(std::uint32_t w) {
    Ventana& v = ventanas[w];
    const auto capacidad = static_cast<std::uint32_t>(ventana / SORTEOS_MINIMOS) + 1 + COLA;
    if (v.capacidad != capacidad) {
      v.capacidad = capacidad;
      v.registros = std::make_unique_for_overwrite<Registro[]>(v.capacidad);
    }
    return v;
  }

  // Whether the checks of step e let the attempt through to the uniqueness search.
  [[nodiscard]] bool pasa(const Registro& r, std::size_t e) const { return cotas(r, escalones[e]) == Rechazo::Ninguno; }

  Registro jugar(std::uint64_t inicio, std::vector<Jugada>& jugadas) const {
    SplitMix64 rng(semilla);
    rng.saltar(inicio);
    const std::uint64_t antes = rng.estado;
    Tablero tablero = sembrar(rng, rango.lo, rango.span);
    const auto exito = caminar(tablero, largo, rng, jugadas);
    Registro r{.inicio = inicio,
               .figura = 0,
               .sorteos = static_cast<std::uint32_t>((rng.estado - antes) * GAMMA_INVERSO),
               .movidas = 0,
               .desenlace = !exito ? Desenlace::Ilegal : *exito ? Desenlace::Completa : Desenlace::Fallida,
               .piezas = 0,
               .interior = 0,
               .degeneradas = false,
               .unica = Unica::SinSaber};
    if (r.desenlace != Desenlace::Completa) return r;
    const Celdas figura = tablero.figura();
    r.figura = tablero.helado & MASCARA_TABLERO;
    r.movidas = static_cast<std::uint32_t>(jugadas.size());
    r.piezas = static_cast<std::uint8_t>(piezas(figura));
    r.interior = static_cast<std::uint8_t>(interior(figura));
    // The clues are built only where a step goes on to them: most complete walks fail a bound.
    // The level's own steps are where floors are found, so their uniqueness searches are done
    // here; the last resort passes nearly every complete walk and its rare searches are left to
    // the calling thread.
    bool con_pistas = false;
    for (std::size_t e = 0; e < escalones.size(); ++e) {
      const bool llega = previas(r, escalones[e]) == Rechazo::Ninguno;
      con_pistas = con_pistas || (llega && (escalones[e].sin_degeneradas || e < 2));
    }
    if (!con_pistas) return r;
    const Pistas pistas = Pistas::de_figura(figura);
    r.degeneradas = pistas.degeneradas();
    if (pasa(r, 0) || pasa(r, 1)) r.unica = pistas.soluciones_hasta_dos() == 1 ? Unica::Si : Unica::No;
    return r;
  }

  // Ends the chain at whatever attempt reaches it.
  [[nodiscard]] bool es_meta(const Registro& r) const {
    if (r.desenlace == Desenlace::Ilegal) return true;
    return r.unica == Unica::Si && pasa(r, 0) && pasa(r, 1) && pasa(r, 2);
  }
};

struct Lugar {
  enum class Que : std::uint8_t { Encontrado, Pendiente, Ausente } que{Que::Ausente};
  std::uint32_t ventana{0};
  std::uint32_t indice{0};
};

// Where the chain recorded in window w has an attempt starting at `inicio`, following its
// links: Pendiente while the chain is still short of it.
Lugar localizar(const Trabajo& t, std::uint32_t w, std::uint64_t inicio) {
  while (true) {
    const Ventana& v = t.ventanas[w];
    // The end first: once it is set, the count read after it is the final one.
    const Final final = v.final.load(std::memory_order_acquire);
    const std::uint32_t n = v.publicados.load(std::memory_order_acquire);
    if (n > 0) {
      const Registro* r = v.registros.get();
      const Registro* it =
          std::lower_bound(r, r + n, inicio, [](const Registro& a, std::uint64_t x) { return a.inicio < x; });
      if (it != r + n) {
        if (it->inicio != inicio) return {};
        return {Lugar::Que::Encontrado, w, static_cast<std::uint32_t>(it - r)};
      }
    }
    if (final == Final::Corriendo) return {Lugar::Que::Pendiente, w, 0};
    if (final != Final::Enlazada) return {};
    w = v.enlace;
  }
}

void cerrar(Ventana& v, Final final) { v.final.store(final, std::memory_order_release); }

// A helper's chain from position k of window w, until it meets the chain on its right, reaches
// an attempt that ends every chain, fills up or the floor is found.
void recorrer(Trabajo& t, std::uint32_t w, std::uint64_t k, std::vector<Jugada>& jugadas) {
  Ventana* v = &t.abrir(w);
  std::uint32_t derecha = w + 1;
  bool buscando = false;     // looking for this chain's starts in the one on its right
  std::uint32_t propio = 0;  // the first own record not yet looked for there
  std::uint64_t ultimo = k;  // where this chain's last attempt started
  while (true) {
    if (t.listo.load(std::memory_order_relaxed)) return cerrar(*v, Final::Parada);
    // The calling thread has passed this chain's last record or is playing that attempt
    // itself: it plays on at the same pace as this helper would, and never waits for a record,
    // so whatever this helper added would go unread. It is of more use further down the stream.
    if (ultimo < t.verdad.load(std::memory_order_relaxed)) return cerrar(*v, Final::Parada);
    while (!buscando && derecha < MAX_VENTANAS && k >= t.comienzo(derecha)) {
      std::uint32_t libre = derecha;
      if (t.siguiente.compare_exchange_strong(libre, derecha + 1)) {
        // Nobody started the next window: this chain is its chain.
        Ventana& otra = t.abrir(derecha);
        v->enlace = derecha;
        cerrar(*v, Final::Enlazada);
        v = &otra;
        ++derecha;
      } else {
        buscando = true;
        propio = v->publicados.load(std::memory_order_relaxed);
      }
    }
    const std::uint32_t n = v->publicados.load(std::memory_order_relaxed);
    if (n == v->capacidad) return cerrar(*v, Final::Llena);
    v->registros[n] = t.jugar(k, jugadas);
    v->publicados.store(n + 1, std::memory_order_release);
    const Registro& r = v->registros[n];
    if (t.es_meta(r)) return cerrar(*v, Final::Meta);
    ultimo = k;
    k += r.sorteos;
    for (; buscando && propio <= n; ++propio) {
      const Lugar l = localizar(t, derecha, v->registros[propio].inicio);
      if (l.que == Lugar::Que::Pendiente) break;
      if (l.que == Lugar::Que::Encontrado) {
        v->enlace = l.ventana;
        return cerrar(*v, Final::Enlazada);
      }
    }
  }
}

// Claims windows in order for as long as the floor is not found.
void ayudar(Trabajo& t, std::vector<Jugada>& jugadas) {
  while (!t.listo.load(std::memory_order_relaxed)) {
    std::uint32_t w = t.siguiente.load(std::memory_order_relaxed);
    do {
      if (w >= MAX_VENTANAS) return;
    } while (!t.siguiente.compare_exchange_weak(w, w + 1));
    recorrer(t, w, t.comienzo(w), jugadas);
  }
}

// The helper threads, started once and shared by every call.
class Cuadrilla {
 public:
  static Cuadrilla& la() {
    static Cuadrilla c;
    return c;
  }

  ~Cuadrilla() {
    {
      const std::lock_guard lock(mutex_);
      fin_ = true;
    }
    avisar();
    for (std::thread& h : hilos_) h.join();
  }

  // Helpers the pool starts with: one for each other core, up to MAX_AYUDANTES.
  static std::uint32_t tamano() {
    static const std::uint32_t n = [] {
      const std::uint32_t hw = std::thread::hardware_concurrency();
      return std::min(hw > 1 ? hw - 1 : 0, MAX_AYUDANTES);
    }();
    return n;
  }

  // A job for this call, reusing one no helper holds any more. Each calling thread keeps the
  // jobs it made, so finding one takes no lock: the pool's lock is often held just then, by the
  // helpers leaving the last call, and a fresh job costs new record buffers (page faults in
  // the helpers' way).
  static std::shared_ptr<Trabajo> nuevo_trabajo() {
    thread_local std::array<std::shared_ptr<Trabajo>, MAX_RESERVAS> reservas;
    for (auto& t : reservas) {
      if (!t) return t = std::make_shared<Trabajo>();
      // Only this thread holds it: no helper is left in it, and the pool no longer lists it,
      // so none can reach it.
      if (t.use_count() == 1) {
        // The last helper let go of it after its last write.
        std::atomic_thread_fence(std::memory_order_acquire);
        t->reiniciar();
        return t;
      }
    }
    return std::make_shared<Trabajo>();
  }

  void ofrecer(const std::shared_ptr<Trabajo>& t) {
    if (t->plazas == 0) return;
    {
      const std::lock_guard lock(mutex_);
      olvidar_terminados();
      trabajos_.push_back(t);
    }
    avisar();
  }

  // Drops a finished job, unless a helper holds the lock: a helper runs at a lower priority
  // and may hold it a long while on a busy machine, and the caller must not wait for that.
  // A job left behind is dropped by the next helper or caller to take the lock.
  void retirar(const std::shared_ptr<Trabajo>& t) {
    const std::unique_lock lock(mutex_, std::try_to_lock);
    if (lock.owns_lock()) std::erase(trabajos_, t);
  }

 private:
  Cuadrilla() {
    for (std::uint32_t i = 0; i < tamano(); ++i) hilos_.emplace_back([this] { trabajar(); });
  }

  // Every helper wakes at once, each on its own: helpers woken through a condition variable
  // would queue on its lock one after another, each paying a wake-up.
  void avisar() {
    aviso_.fetch_add(1, std::memory_order_release);
    aviso_.notify_all();
  }

  // The job this helper joins, if any: under the lock only to look.
  std::shared_ptr<Trabajo> tomar(bool& fin) {
    const std::lock_guard lock(mutex_);
    fin = fin_;
    olvidar_terminados();
    for (const auto& o : trabajos_) {
      if (o->plazas > 0) {
        --o->plazas;
        return o;
      }
    }
    return nullptr;
  }

  void olvidar_terminados() {
    std::erase_if(trabajos_, [](const auto& o) { return o->listo.load(std::memory_order_relaxed); });
  }

  void trabajar() {
    // Below the calling thread: on a busy machine the caller, who plays the true chain and
    // needs no one, keeps its share of a core, and the helpers take what is left over.
    (void)thread_hints::background();
    std::vector<Jugada> jugadas;
    while (true) {
      // Read before looking, so a job offered after the look still ends the wait.
      const std::uint32_t visto = aviso_.load(std::memory_order_acquire);
      bool fin = false;
      if (std::shared_ptr<Trabajo> t = tomar(fin)) {
        ayudar(*t, jugadas);
        continue;
      }
      if (fin) return;
      aviso_.wait(visto, std::memory_order_acquire);
    }
  }

  // Jobs a calling thread keeps for reuse; more than one while the last is still held by a
  // helper or listed by the pool.
  static constexpr std::size_t MAX_RESERVAS = 4;

  std::mutex mutex_;
  std::atomic<std::uint32_t> aviso_{0};
  std::vector<std::shared_ptr<Trabajo>> trabajos_;
  bool fin_{false};
  std::vector<std::thread> hilos_;
};

// The step attempt number i (from 0) is judged by.
std::size_t escalon_de(std::uint32_t i) {
  return std::min<std::size_t>(i / INTENTOS_POR_ESCALON, 2);
}

}  // namespace

std::uint32_t ayudantes_de(Reparto reparto, std::optional<std::uint32_t> libres, std::uint32_t cuadrilla) {
  if (reparto.hilos != 0) return std::min(reparto.hilos - 1, cuadrilla);
  return std::min(libres.value_or(0), cuadrilla);
}

tl::expected<Generado, ErrorGenerador> generar_piso_en_paralelo(std::uint64_t semilla, std::uint32_t largo,
                                                                const Nivel& nivel, Reparto reparto) {
  const Rango rango = rango_de_enemigos(nivel);
  if (largo < rango.lo || rango.lo >= CELDAS) return tl::unexpected(ErrorGenerador::SinTecho);

  // Helpers on busy cores would take time from the calling thread, which plays the true chain
  // and needs nobody: with no core idle the call is the serial one, the pool not even woken.
  std::optional<std::uint32_t> libres;
  if (reparto.hilos == 0) {
    if (const auto n = thread_hints::free_cores()) libres = *n;
  }
  const std::uint32_t ayudantes = ayudantes_de(reparto, libres, Cuadrilla::tamano());
  if (ayudantes == 0 && reparto.hilos == 0) return generar_piso(semilla, largo, nivel);

  Cuadrilla& cuadrilla = Cuadrilla::la();
  std::shared_ptr<Trabajo> t = cuadrilla.nuevo_trabajo();
  t->semilla = semilla;
  t->largo = largo;
  t->rango = rango;
  t->escalones = {nivel.escalones[0], nivel.escalones[1], ESCALON_MINIMO};
  t->ventana = reparto.ventana > 0 ? reparto.ventana : VENTANA;
  t->plazas = ayudantes;
  cuadrilla.ofrecer(t);
  // Whatever way this returns, the helpers stop at their next attempt.
  struct Fin {
    Cuadrilla& c;
    std::shared_ptr<Trabajo>& t;
    ~Fin() {
      t->listo.store(true, std::memory_order_relaxed);
      c.retirar(t);
    }
  } fin{cuadrilla, t};

  std::vector<Jugada> jugadas;
  jugadas.reserve(largo);
  Generado g;
  std::uint64_t k = 0;
  // The window whose records the true chain follows, and the next record there.
  bool siguiendo = false;
  Lugar lugar;
  bool solo = false;  // the last attempt was played here, not taken from a record
  while (true) {
    Registro propio{};
    const Registro* r = nullptr;
    if (siguiendo) {
      const Ventana& v = t->ventanas[lugar.ventana];
      if (lugar.indice < v.publicados.load(std::memory_order_acquire) && v.registros[lugar.indice].inicio == k) {
        r = &v.registros[lugar.indice];
      } else {
        const Lugar l = localizar(*t, lugar.ventana, k);
        if (l.que == Lugar::Que::Ausente) siguiendo = false;
        if (l.que != Lugar::Que::Ausente) lugar = l;
        if (l.que == Lugar::Que::Encontrado) r = &t->ventanas[l.ventana].registros[l.indice];
      }
    }
    if (!siguiendo) {
      // The chain of the window the position lies in may have met the true one by now.
      const auto w = static_cast<std::uint32_t>(std::min<std::uint64_t>(k / t->ventana, MAX_VENTANAS));
      if (w > 0 && w < t->siguiente.load(std::memory_order_acquire)) {
        const Lugar l = localizar(*t, w, k);
        siguiendo = l.que != Lugar::Que::Ausente;
        lugar = l;
        if (l.que == Lugar::Que::Encontrado) r = &t->ventanas[l.ventana].registros[l.indice];
      }
    }
    if (r != nullptr) {
      ++lugar.indice;
      solo = false;
    } else {
      // No record there yet: this thread plays the attempt itself, and the helper whose last
      // record it has just passed stops rather than play on beside it. Told once, where this
      // thread catches up: the helpers read the line at each attempt, so every store takes it
      // from all of them and holds up this thread's own stores behind it.
      if (!solo) t->verdad.store(k + 1, std::memory_order_relaxed);
      solo = true;
      propio = t->jugar(k, jugadas);
      r = &propio;
    }

    // Published now and then as well: a helper may be behind this thread while it plays on
    // alone, or while it follows records (a chain that ran ahead of the one on its right may
    // lead past that one's last record).
    if ((g.intentos % PUBLICAR_CADA) == 0) t->verdad.store(r->inicio + r->sorteos, std::memory_order_relaxed);
    const std::size_t e = escalon_de(g.intentos);
    ++g.intentos;
    if (r->desenlace == Desenlace::Ilegal) return tl::unexpected(ErrorGenerador::MovidaIlegal);
    switch (cotas(*r, t->escalones[e])) {
      case Rechazo::Fallida: ++g.caminatas_fallidas; break;
      case Rechazo::Corta: ++g.caminatas_cortas; break;
      case Rechazo::Piezas: ++g.demasiadas_piezas; break;
      case Rechazo::Interior: ++g.interior_fuera; break;
      case Rechazo::Degeneradas: ++g.pistas_degeneradas; break;
      case Rechazo::Ninguno:
        if (!es_unica(*r)) {
          ++g.pistas_ambiguas;
          break;
        }
        // Found: the accepted attempt is played once more for its board and walk.
        SplitMix64 rng(semilla);
        rng.saltar(r->inicio);
        const Tablero inicio = sembrar(rng, rango.lo, rango.span);
        Tablero tablero = inicio;
        if (!caminar(tablero, largo, rng, jugadas)) return tl::unexpected(ErrorGenerador::MovidaIlegal);
        const Celdas figura = tablero.figura();
        g.piso = inicio.a_piso();
        g.piso.pistas = Pistas::de_figura(figura);
        g.piso.figura = figura;
        g.jugadas = std::move(jugadas);
        g.escalon = static_cast<std::uint8_t>(e);
        return g;
    }
    k = r->inicio + r->sorteos;
  }
}

}  // namespace brimtal_vozudaz_core::generador
