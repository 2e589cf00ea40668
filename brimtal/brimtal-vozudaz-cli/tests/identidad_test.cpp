#include "brimtal_vozudaz_cli/fecha.hpp"
#include "brimtal_vozudaz_cli/identidad.hpp"

#include <atomic_file/atomic_file.hpp>
#include <veska_keystore/keystore.hpp>

#include <gtest/gtest.h>
#include <test_support/temp_dir.hpp>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace brimtal_vozudaz_cli;
using veska_core::identity::Keypair;

using test_support::TempDir;

// A clean environment for one case: every variable the resolution reads is unset, then the
// data folder points into a fresh temporary folder.
class Entorno {
 public:
  Entorno() {
    for (const char* v : {"BRIMTAL_ID", "VESKA_ID", "VESKA_PASSPHRASE", "XDG_DATA_HOME", "HOME"}) {
      if (const char* old = std::getenv(v)) saved_.emplace_back(v, old);
      ::unsetenv(v);
    }
    ::setenv("XDG_DATA_HOME", dir.path.c_str(), 1);
  }
  ~Entorno() {
    for (const char* v : {"BRIMTAL_ID", "VESKA_ID", "VESKA_PASSPHRASE", "XDG_DATA_HOME", "HOME"}) ::unsetenv(v);
    for (auto& [k, v] : saved_) ::setenv(k.c_str(), v.c_str(), 1);
  }
  fs::path id_file() const { return dir.path / "brimtal" / "vozudaz.id"; }
  veska_keystore::Keystore store() const { return *veska_keystore::Keystore::open(dir.path / "veska" / "keys"); }
  TempDir dir;

 private:
  std::vector<std::pair<std::string, std::string>> saved_;
};

Seed seed_of(std::uint8_t b) {
  std::array<std::uint8_t, 32> s{};
  s.fill(b);
  return Seed(s);
}

const auto read = &test_support::read_text;

mode_t mode_of(const fs::path& p) {
  struct stat st{};
  ::stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

struct Resultado {
  std::optional<std::pair<Seed, Origen>> id;
  std::string err;
};

Resultado resolver() {
  testing::internal::CaptureStderr();
  auto id = identidad_con_origen();
  return {std::move(id), testing::internal::GetCapturedStderr()};
}

TEST(DeHex, AcceptsOnly64HexDigitsWithSurroundingWhiteSpace) {
  const std::string h = hex(seed_of(0xAB).bytes());
  EXPECT_EQ(h.substr(0, 4), "abab");
  struct Case {
    std::string text;
    bool ok;
  };
  const Case cases[] = {
      {h, true},
      {"  " + h + "\n", true},
      {"\u3000" + h + "\t", true},
      {std::string(64, 'A'), true},
      {h.substr(1), false},
      {h + "0", false},
      {h.substr(0, 63) + "g", false},
      {h.substr(0, 62) + "\u00e9", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(de_hex(c.text).has_value(), c.ok) << c.text;
  EXPECT_EQ(*de_hex(h), seed_of(0xAB));
}

TEST(Identidad, BrimtalIdWinsAndBadValuesAreIgnoredSilently) {
  Entorno e;
  ::setenv("BRIMTAL_ID", ("  " + hex(seed_of(3).bytes()) + "\n").c_str(), 1);
  auto r = resolver();
  ASSERT_TRUE(r.id);
  EXPECT_EQ(r.id->first, seed_of(3));
  EXPECT_EQ(r.id->second, Origen::Local);
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(fs::exists(e.id_file()));

  for (std::string bad : {hex(seed_of(3).bytes()).substr(1), hex(seed_of(3).bytes()) + "a",
                          std::string("\xff\xfe")}) {
    ::setenv("BRIMTAL_ID", bad.c_str(), 1);
    auto next = resolver();
    ASSERT_TRUE(next.id);
    EXPECT_NE(next.id->first, seed_of(3));  // fell through to the identity file
    EXPECT_EQ(next.id->second, Origen::Local);
  }
}

TEST(Identidad, FirstUseCreatesAPrivateFileAndTheNextStartReadsIt) {
  Entorno e;
  auto first = resolver();
  ASSERT_TRUE(first.id);
  EXPECT_EQ(first.err, "identidad nueva en " + e.id_file().string() + "\n");
  std::string text = read(e.id_file());
  ASSERT_EQ(text.size(), 64u);
  EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(mode_of(e.id_file()), 0600u);
  EXPECT_EQ(mode_of(e.id_file().parent_path()), 0700u);
  EXPECT_EQ(text.find(hex(first.id->first.bytes())), 0u);

  auto again = resolver();
  ASSERT_TRUE(again.id);
  EXPECT_EQ(again.id->first, first.id->first);
  EXPECT_EQ(again.id->second, Origen::Local);
  EXPECT_EQ(again.err, "");
}

// The status a child process ended with; -1 when it did not end by itself.
int estado_de(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Another start is creating the identity file at this very moment: it holds the file's
// temporary, and publishes its seed only once this start has met the held temporary (it watches
// for the temporary to be opened). This start waits for the file and signs with that seed.
TEST(Identidad, AStartThatLosesTheRaceToCreateTheFileReadsTheWinners) {
  Entorno e;
  fs::create_directories(e.id_file().parent_path());
  const std::string suya = hex(seed_of(5).bytes());
  const fs::path tmp = atomic_file::temporary_for(e.id_file());
  const fs::path id = e.id_file();
  int listo[2];
  ASSERT_EQ(::pipe(listo), 0);
  const pid_t otro = ::fork();
  ASSERT_GE(otro, 0);
  if (otro == 0) {
    ::close(listo[0]);
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(10);
    if (::write(fd, suya.data(), suya.size()) != static_cast<ssize_t>(suya.size())) ::_exit(11);
    const int vigia = ::inotify_init1(IN_CLOEXEC);
    if (vigia < 0 || ::inotify_add_watch(vigia, tmp.c_str(), IN_OPEN) < 0) ::_exit(12);
    if (::write(listo[1], "x", 1) != 1) ::_exit(13);
    pollfd p{.fd = vigia, .events = POLLIN, .revents = 0};
    if (::poll(&p, 1, 30000) != 1) ::_exit(14);  // the other start never came
    if (::link(tmp.c_str(), id.c_str()) != 0) ::_exit(15);
    ::unlink(tmp.c_str());
    ::_exit(0);
  }
  ::close(listo[1]);
  char c = 0;
  ASSERT_EQ(::read(listo[0], &c, 1), 1);
  ::close(listo[0]);
  auto r = resolver();
  EXPECT_EQ(estado_de(otro), 0);
  ASSERT_TRUE(r.id) << r.err;
  EXPECT_EQ(hex(r.id->first.bytes()), suya);
  EXPECT_EQ(r.id->second, Origen::Local);
  EXPECT_EQ(r.err, "");
}

// Two starts at the same instant on a fresh data folder, again and again: both get an
// identity, the same one, and it is the one in the file.
TEST(Identidad, TwoStartsAtOnceOnAFreshFolderSignAsOne) {
  Entorno e;
  for (int ronda = 0; ronda < 25; ++ronda) {
    SCOPED_TRACE(ronda);
    fs::remove_all(e.id_file().parent_path());
    int seguir[2];
    ASSERT_EQ(::pipe(seguir), 0);
    std::array<int, 2> salidas{};
    std::array<pid_t, 2> hijos{};
    for (std::size_t i = 0; i < hijos.size(); ++i) {
      int dicho[2];
      ASSERT_EQ(::pipe(dicho), 0);
      hijos[i] = ::fork();
      ASSERT_GE(hijos[i], 0);
      if (hijos[i] == 0) {
        ::close(seguir[1]);
        ::close(dicho[0]);
        char c = 0;
        (void)!::read(seguir[0], &c, 1);  // both go when the pipe closes
        const auto id = identidad_con_origen();
        const std::string texto = id ? hex(id->first.bytes()) : "ninguna";
        (void)!::write(dicho[1], texto.data(), texto.size());
        ::_exit(0);
      }
      ::close(dicho[1]);
      salidas[i] = dicho[0];
    }
    ::close(seguir[0]);
    ::close(seguir[1]);
    std::array<std::string, 2> ids;
    for (std::size_t i = 0; i < hijos.size(); ++i) {
      char buf[128];
      for (ssize_t n; (n = ::read(salidas[i], buf, sizeof buf)) > 0;) ids[i].append(buf, static_cast<std::size_t>(n));
      ::close(salidas[i]);
      EXPECT_EQ(estado_de(hijos[i]), 0);
    }
    ASSERT_EQ(ids[0].size(), 64u) << ids[0];
    EXPECT_EQ(ids[0], ids[1]);
    EXPECT_EQ(read(e.id_file()), ids[0]);
  }
}

TEST(Identidad, InvalidIdentityFileIsNeverReplaced) {
  Entorno e;
  fs::create_directories(e.id_file().parent_path());
  std::ofstream(e.id_file()) << "not an identity";
  auto r = resolver();
  EXPECT_FALSE(r.id);
  EXPECT_EQ(r.err.rfind("brimtal: ", 0), 0u);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
  EXPECT_EQ(read(e.id_file()), "not an identity");
}

TEST(Identidad, NoDataFolderGivesNone) {
  Entorno e;
  ::unsetenv("XDG_DATA_HOME");
  auto r = resolver();
  EXPECT_FALSE(r.id);
  EXPECT_EQ(r.err, "");
  // A data folder variable that is not valid Unicode counts as absent: HOME is used instead.
  ::setenv("XDG_DATA_HOME", "/tmp/\xff", 1);
  ::setenv("HOME", e.dir.path.c_str(), 1);
  auto from_home = resolver();
  ASSERT_TRUE(from_home.id);
  EXPECT_TRUE(fs::exists(e.dir.path / ".local" / "share" / "brimtal" / "vozudaz.id"));
}

// An empty or relative XDG_DATA_HOME would make the current folder the data folder, and a
// "vozudaz.id" planted there the signing seed; such values are ignored and HOME is used.
TEST(Identidad, EmptyOrRelativeDataFolderVariableIsIgnored) {
  Entorno e;
  const fs::path before = fs::current_path();
  ASSERT_TRUE(fs::create_directories(e.dir.path / "cwd" / "brimtal"));
  std::ofstream(e.dir.path / "cwd" / "brimtal" / "vozudaz.id") << hex(seed_of(9).bytes());
  fs::current_path(e.dir.path / "cwd");
  ::setenv("HOME", (e.dir.path / "home").c_str(), 1);
  for (const char* ignored : {"", "."}) {
    SCOPED_TRACE(ignored);
    ::setenv("XDG_DATA_HOME", ignored, 1);
    EXPECT_EQ(carpeta_de_datos(), e.dir.path / "home" / ".local" / "share" / "brimtal");
    auto r = resolver();
    ASSERT_TRUE(r.id);
    EXPECT_NE(r.id->first, seed_of(9));
  }
  fs::current_path(before);
}

// What is not a regular file under the identity's name is refused at once, with a line that
// names what is in the way, and left where it is: a FIFO would otherwise wait for a writer for
// ever, and a link to a missing file looks like another start's write about to land.
TEST(Identidad, IdentityFileThatIsNoRegularFileIsRefusedAtOnce) {
  struct Caso {
    const char* tipo;
    std::string mensaje;  // how the line starts, with "ID" for the identity file's path
  };
  for (const Caso& c : {Caso{"fifo", "brimtal: no se pudo leer ID"}, Caso{"link to /dev/zero", "brimtal: no se pudo leer ID"},
                        Caso{"link to a missing file", "brimtal: ID es un enlace a FIN, que no existe"}}) {
    SCOPED_TRACE(c.tipo);
    Entorno e;
    fs::create_directories(e.id_file().parent_path());
    const fs::path fin = e.dir.path / "ninguno" / "vozudaz.id";
    if (std::string_view(c.tipo) == "fifo") {
      ASSERT_EQ(::mkfifo(e.id_file().c_str(), 0600), 0);
    } else if (std::string_view(c.tipo) == "link to /dev/zero") {
      fs::create_symlink("/dev/zero", e.id_file());
    } else {
      fs::create_symlink(fin, e.id_file());
    }
    std::string esperado = c.mensaje;
    esperado.replace(esperado.find("ID"), 2, e.id_file().string());
    if (const auto donde = esperado.find("FIN"); donde != std::string::npos) esperado.replace(donde, 3, fin.string());
    auto r = resolver();
    EXPECT_FALSE(r.id);
    EXPECT_EQ(r.err.rfind(esperado, 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(fs::exists(fs::symlink_status(e.id_file())));
    EXPECT_FALSE(fs::exists(fin));
  }
}

// What `resolver` gives when run as a user without the right to write `solo_lectura` (made
// read-only first): in a child that gives up root, since root may write any folder.
Resultado resolver_sin_permiso_en(const fs::path& solo_lectura) {
  fs::permissions(solo_lectura, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  for (fs::path p = solo_lectura.parent_path(); p != p.root_path(); p = p.parent_path()) {
    if (p.string().size() <= 4) break;
    std::error_code ec;
    fs::permissions(p, fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add, ec);
  }
  int tubo[2];
  if (::pipe(tubo) != 0) return {};
  std::fflush(stderr);
  const pid_t hijo = ::fork();
  if (hijo == 0) {
    ::close(tubo[0]);
    ::dup2(tubo[1], STDERR_FILENO);
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    const bool hay = identidad_con_origen().has_value();
    std::fflush(stderr);
    ::_exit(hay ? 1 : 0);
  }
  ::close(tubo[1]);
  std::string err;
  char buf[512];
  for (ssize_t n; (n = ::read(tubo[0], buf, sizeof buf)) > 0;) err.append(buf, static_cast<std::size_t>(n));
  ::close(tubo[0]);
  int status = 0;
  ::waitpid(hijo, &status, 0);
  Resultado r;
  r.err = err;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) r.id.emplace(seed_of(0), Origen::Local);
  return r;
}

// An identity file that cannot be made is named with why, in one line, as the cases above: in a
// read-only home its folder cannot be made; in a read-only data folder the file itself cannot.
TEST(Identidad, AnIdentityFileThatCannotBeMadeIsNamedWithWhy) {
  const std::string sin_permiso = std::make_error_code(std::errc::permission_denied).message();
  for (const bool con_carpeta : {false, true}) {
    SCOPED_TRACE(con_carpeta ? "a read-only data folder" : "a read-only home");
    Entorno e;
    ::unsetenv("XDG_DATA_HOME");
    const fs::path home = e.dir.path / "home";
    const fs::path carpeta = home / ".local" / "share" / "brimtal";
    fs::create_directories(con_carpeta ? carpeta : home);
    ::setenv("HOME", home.c_str(), 1);
    const Resultado r = resolver_sin_permiso_en(con_carpeta ? carpeta : home);
    EXPECT_FALSE(r.id);
    const std::string porque =
        con_carpeta ? sin_permiso : "la carpeta " + carpeta.string() + " no se pudo crear: " + sin_permiso;
    EXPECT_EQ(r.err, "brimtal: no se pudo crear " + (carpeta / "vozudaz.id").string() + " (" + porque + ")\n");
    EXPECT_FALSE(fs::exists(carpeta / "vozudaz.id"));
  }
}

TEST(Identidad, KeyStoreChoosesByPrefixAndFallsThroughQuietly) {
  Entorno e;
  auto store = e.store();
  const Seed real = seed_of(1);
  const auto real_id = Keypair::from_seed(real).identity_id();
  ASSERT_TRUE(store.save(real_id, real, "pw"));
  const std::string p = real_id.hex();

  // Without a passphrase the one identity is not used, and nothing is said.
  auto no_pass = resolver();
  ASSERT_TRUE(no_pass.id);
  EXPECT_EQ(no_pass.id->second, Origen::Local);
  EXPECT_EQ(no_pass.err.find("brimtal: "), std::string::npos);
  fs::remove(e.id_file());

  ::setenv("VESKA_PASSPHRASE", "pw", 1);
  auto one = resolver();
  ASSERT_TRUE(one.id);
  EXPECT_EQ(one.id->first, real);
  EXPECT_EQ(one.id->second, Origen::Veska);

  // Two more identities that share the first two digits with the real one.
  for (char third : {'0', '1', '2', '3'}) {
    if (third == p[2]) continue;
    std::string name = p.substr(0, 2) + third + p.substr(3) + ".key";
    std::ofstream(store.dir / name) << "x";
    if (std::distance(fs::directory_iterator(store.dir), fs::directory_iterator{}) == 3) break;
  }
  auto many = resolver();
  EXPECT_EQ(many.err.substr(0, many.err.find('\n')),
            "brimtal: hay 3 identidades en el keystore de veska; elegi una con VESKA_ID");

  std::string upper2 = p.substr(0, 2);
  for (char& c : upper2) c = char(std::toupper(static_cast<unsigned char>(c)));
  ::setenv("VESKA_ID", (" " + upper2 + " ").c_str(), 1);
  EXPECT_EQ(resolver().err.substr(0, 55), "brimtal: VESKA_ID no alcanza para elegir una identidad\n");

  ::setenv("VESKA_ID", p.substr(0, 3).c_str(), 1);
  auto chosen = resolver();
  ASSERT_TRUE(chosen.id);
  EXPECT_EQ(chosen.id->first, real);
  EXPECT_EQ(chosen.id->second, Origen::Veska);

  ::setenv("VESKA_ID", p[0] == 'f' ? "0000" : "ffff", 1);
  auto none = resolver();
  ASSERT_TRUE(none.id);
  EXPECT_EQ(none.id->second, Origen::Local);
  EXPECT_EQ(none.err.find("brimtal: "), std::string::npos);

  ::setenv("VESKA_ID", p.c_str(), 1);
  ::setenv("VESKA_PASSPHRASE", "mala", 1);
  auto wrong = resolver();
  ASSERT_TRUE(wrong.id);
  EXPECT_EQ(wrong.id->second, Origen::Local);
  EXPECT_EQ(wrong.err,
            "brimtal: el keystore de veska no se abrio (autenticación fallida — passphrase incorrecta o "
            "archivo manipulado); firmo con la identidad local\n");
}

TEST(Fecha, DateNumberInTheLocalZone) {
  const char* old = std::getenv("TZ");
  std::string saved = old ? old : "";
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  EXPECT_EQ(dia_de(1772668800), 20260305u);  // 2026-03-05 00:00 UTC
  ::setenv("TZ", "America/Buenos_Aires", 1);  // UTC-3: still the 4th there
  ::tzset();
  EXPECT_EQ(dia_de(1772668800), 20260304u);
  if (old) ::setenv("TZ", saved.c_str(), 1); else ::unsetenv("TZ");
  ::tzset();
  EXPECT_GE(hoy(), 20260101u);
}

}  // namespace
