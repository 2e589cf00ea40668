#include "atomic_file/atomic_file.hpp"

#include <gtest/gtest.h>
#include <test_support/temp_dir.hpp>

#include <array>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "write_all.hpp"

namespace {

namespace fs = std::filesystem;

using test_support::TempDir;

const auto read = &test_support::read_text;

mode_t mode_of(const fs::path& p) {
  struct stat st{};
  ::stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

std::size_t entries(const fs::path& dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(dir)) ++n;
  return n;
}

TEST(AtomicFile, ReplaceWritesWholeContentWithModeAndLeavesNoTemporary) {
  TempDir d;
  fs::path f = d.path / "state.bin";
  ASSERT_TRUE(atomic_file::replace(f, std::string_view("first"), atomic_file::Mode::Private));
  ASSERT_TRUE(atomic_file::replace(f, std::string_view("second, longer"), atomic_file::Mode::Private));
  EXPECT_EQ(read(f), "second, longer");
  EXPECT_EQ(mode_of(f), 0600u);
  EXPECT_EQ(entries(d.path), 1u);
}

TEST(AtomicFile, FailedReplaceKeepsOldFile) {
  TempDir d;
  // A folder in the temporary's place makes the write fail for any user, root included.
  fs::path f = d.path / "s.obj";
  std::ofstream(f) << "old";
  fs::create_directory(atomic_file::temporary_for(f));
  auto r = atomic_file::replace(f, std::string_view("new"), atomic_file::Mode::Shared);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), std::make_error_code(std::errc::file_exists));
  EXPECT_EQ(read(f), "old");
  EXPECT_EQ(entries(d.path), 2u);
}

TEST(AtomicFile, FailedRenameRemovesTemporary) {
  TempDir d;
  fs::path busy = d.path / "busy";
  fs::create_directories(busy / "inside");
  auto r = atomic_file::replace(busy, std::string_view("x"), atomic_file::Mode::Shared);
  EXPECT_FALSE(r);
  EXPECT_TRUE(fs::is_directory(busy / "inside"));
  EXPECT_EQ(entries(d.path), 1u);
}

TEST(AtomicFile, FailedReplaceIntoMissingFolderIsReported) {
  TempDir d;
  auto r = atomic_file::replace(d.path / "missing" / "f", std::string_view("x"),
                                atomic_file::Mode::Shared);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), std::make_error_code(std::errc::no_such_file_or_directory));
}

TEST(AtomicFile, CreateNewNeverOverwrites) {
  TempDir d;
  fs::path f = d.path / "id";
  const std::uint8_t a[] = {'a'};
  const std::uint8_t b[] = {'b'};
  ASSERT_TRUE(atomic_file::create_new(f, a, atomic_file::Mode::Private));
  auto again = atomic_file::create_new(f, b, atomic_file::Mode::Private);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), std::make_error_code(std::errc::file_exists));
  EXPECT_EQ(read(f), "a");
  EXPECT_EQ(mode_of(f), 0600u);
  EXPECT_EQ(entries(d.path), 1u);
}

// A rename that would replace something does nothing: both names keep what they held.
TEST(AtomicFile, RenameNewNeverReplaces) {
  TempDir d;
  const fs::path a = d.path / "a", b = d.path / "b", c = d.path / "c";
  std::ofstream(a) << "a";
  std::ofstream(b) << "b";
  auto taken = atomic_file::rename_new(a, b);
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error(), std::make_error_code(std::errc::file_exists));
  EXPECT_EQ(read(a), "a");
  EXPECT_EQ(read(b), "b");
  ASSERT_TRUE(atomic_file::rename_new(a, c));
  EXPECT_FALSE(fs::exists(a));
  EXPECT_EQ(read(c), "a");
  EXPECT_EQ(atomic_file::rename_new(a, d.path / "e").error(), std::make_error_code(std::errc::no_such_file_or_directory));
}

// A link at the target is followed: what it leads to is replaced and the link stays a link, so
// it never goes stale. Relative links count from their own folder; a link to a missing name
// creates that name.
TEST(AtomicFile, ReplaceFollowsALinkAndKeepsIt) {
  TempDir d;
  fs::create_directory(d.path / "real");
  const fs::path file = d.path / "real" / "score.obj";
  ASSERT_TRUE(atomic_file::replace(file, std::string_view("old"), atomic_file::Mode::Shared));
  fs::create_symlink("real/score.obj", d.path / "near");
  fs::create_symlink(d.path / "near", d.path / "far");
  for (const char* name : {"near", "far"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(atomic_file::replace(d.path / name, std::string_view(name), atomic_file::Mode::Shared));
    EXPECT_TRUE(fs::is_symlink(d.path / name));
    EXPECT_EQ(read(file), name);
  }
  EXPECT_EQ(entries(d.path / "real"), 1u);
  fs::create_symlink("real/later.obj", d.path / "dangling");
  ASSERT_TRUE(atomic_file::replace(d.path / "dangling", std::string_view("made"), atomic_file::Mode::Shared));
  EXPECT_TRUE(fs::is_symlink(d.path / "dangling"));
  EXPECT_EQ(read(d.path / "real" / "later.obj"), "made");
  fs::create_symlink("loop", d.path / "loop");
  auto looped = atomic_file::replace(d.path / "loop", std::string_view("x"), atomic_file::Mode::Shared);
  ASSERT_FALSE(looped);
  EXPECT_EQ(looped.error(), std::make_error_code(std::errc::too_many_symbolic_link_levels));
}

// Removal is replacement's counterpart: what a link leads to goes and the link stays, a name
// that leads nowhere is nothing to remove, and what is not a regular file is never removed.
TEST(AtomicFile, RemoveTargetRemovesWhatTheLinksLeadToAndKeepsThem) {
  TempDir d;
  fs::create_directory(d.path / "real");
  std::ofstream(d.path / "real" / "creds.json") << "key";
  std::ofstream(d.path / "plain.json") << "key";
  fs::create_symlink("real/creds.json", d.path / "near");
  fs::create_symlink(d.path / "near", d.path / "far");
  fs::create_symlink("real/missing.json", d.path / "dangling");
  ASSERT_EQ(::mkfifo((d.path / "fifo").c_str(), 0600), 0);
  fs::create_symlink("fifo", d.path / "to-fifo");
  fs::create_directory(d.path / "folder");
  struct Case {
    const char* name;
    tl::expected<bool, std::error_code> answer;
  };
  const Case cases[] = {
      {"far", true},
      {"far", false},
      {"plain.json", true},
      {"absent.json", false},
      {"dangling", false},
      {"to-fifo", tl::unexpected(std::make_error_code(std::errc::invalid_argument))},
      {"folder", tl::unexpected(std::make_error_code(std::errc::is_a_directory))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(atomic_file::remove_target(d.path / c.name), c.answer);
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(d.path / "real" / "creds.json")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(d.path / "plain.json")));
  for (const char* kept : {"near", "far", "dangling", "to-fifo"}) EXPECT_TRUE(fs::is_symlink(d.path / kept)) << kept;
  EXPECT_TRUE(fs::is_fifo(d.path / "fifo"));
  EXPECT_TRUE(fs::is_directory(d.path / "folder"));
}

// What exists and is not a regular file is never renamed over, also through a link; a file of
// the user's that happens to be called "<name>.tmp" is not taken for a temporary.
TEST(AtomicFile, ReplaceLeavesSpecialFilesAndLookalikesAlone) {
  TempDir d;
  ASSERT_EQ(::mkfifo((d.path / "fifo").c_str(), 0600), 0);
  fs::create_directory(d.path / "folder");
  fs::create_symlink("/dev/null", d.path / "null");
  struct Case {
    fs::path target;
    std::error_code expected;
  };
  const Case cases[] = {
      {d.path / "fifo", std::make_error_code(std::errc::invalid_argument)},
      {d.path / "folder", std::make_error_code(std::errc::is_a_directory)},
      {"/dev/null", std::make_error_code(std::errc::invalid_argument)},
      {d.path / "null", std::make_error_code(std::errc::invalid_argument)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target.string());
    auto r = atomic_file::replace(c.target, std::string_view("x"), atomic_file::Mode::Shared);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.expected);
    EXPECT_EQ(atomic_file::check_replaceable(c.target).error(), c.expected);
  }
  struct stat st{};
  ASSERT_EQ(::lstat((d.path / "fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_TRUE(fs::is_symlink(d.path / "null"));
  EXPECT_EQ(entries(d.path), 3u);

  const fs::path score = d.path / "score.obj";
  std::ofstream(d.path / "score.obj.tmp") << "my notes";
  ASSERT_TRUE(atomic_file::replace(score, std::string_view("new"), atomic_file::Mode::Shared));
  ASSERT_TRUE(atomic_file::replace(score, std::string_view("newer"), atomic_file::Mode::Shared));
  EXPECT_EQ(read(d.path / "score.obj.tmp"), "my notes");
  EXPECT_EQ(read(score), "newer");
}

// The start-up check of a path: it answers what a write would, and leaves nothing behind.
TEST(AtomicFile, CheckReplaceableAnswersWhatAWriteWould) {
  TempDir d;
  std::ofstream(d.path / "old") << "kept";
  const std::pair<fs::path, std::error_code> cases[] = {
      {d.path / "new", {}},
      {d.path / "old", {}},
      {"", std::make_error_code(std::errc::no_such_file_or_directory)},
      {d.path / "missing" / "f", std::make_error_code(std::errc::no_such_file_or_directory)},
      {d.path / std::string(250, 'n'), {}},
      {d.path / std::string(256, 'n'), std::make_error_code(std::errc::filename_too_long)},
      {d.path / "old" / "f", std::make_error_code(std::errc::not_a_directory)},
      {fs::path(d.path.string() + "/"), std::make_error_code(std::errc::is_a_directory)},
  };
  for (const auto& [target, expected] : cases) {
    SCOPED_TRACE(target.string());
    auto r = atomic_file::check_replaceable(target);
    if (expected) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), expected);
    } else {
      EXPECT_TRUE(r) << r.error().message();
    }
  }
  EXPECT_EQ(read(d.path / "old"), "kept");
  EXPECT_EQ(entries(d.path), 1u);
}

// A child that prepares a replacement of `target` and then stops itself, as a writer stopped
// between the two halves of a save. It holds the temporary's lock until it is killed.
pid_t stopped_writer(const fs::path& target) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const std::uint8_t bytes[] = {'s'};
    auto pending = atomic_file::prepare_replace(target, bytes, atomic_file::Mode::Shared);
    if (pending) ::raise(SIGSTOP);
    ::_exit(pending ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, WUNTRACED);
  return WIFSTOPPED(status) ? pid : -1;
}

// A save never waits for a lock it cannot take: a temporary held by a stopped writer, by an
// unfinished replacement of this process or by any other holder makes it fail at once as busy,
// with the old file kept; once the holder is gone the next save goes through.
TEST(AtomicFile, HeldTemporaryFailsTheSaveAtOnce) {
  TempDir d;
  const fs::path f = d.path / "score.obj";
  ASSERT_TRUE(atomic_file::replace(f, std::string_view("old"), atomic_file::Mode::Shared));
  const auto busy = std::make_error_code(std::errc::resource_unavailable_try_again);
  auto expect_busy = [&] {
    auto r = atomic_file::replace(f, std::string_view("new"), atomic_file::Mode::Shared);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), busy);
    EXPECT_EQ(read(f), "old");
  };

  const pid_t stopped = stopped_writer(f);
  ASSERT_GT(stopped, 0);
  expect_busy();
  ::kill(stopped, SIGKILL);
  ::waitpid(stopped, nullptr, 0);

  {
    const std::uint8_t bytes[] = {'p'};
    auto pending = atomic_file::prepare_replace(f, bytes, atomic_file::Mode::Shared);
    ASSERT_TRUE(pending);
    expect_busy();
  }

  // A helper forked by a killed writer keeps the lock of the descriptor it inherited.
  const int fd = ::open(atomic_file::temporary_for(f).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  expect_busy();
  ::close(fd);

  ASSERT_TRUE(atomic_file::replace(f, std::string_view("new"), atomic_file::Mode::Shared));
  EXPECT_EQ(read(f), "new");
  EXPECT_EQ(entries(d.path), 1u);
}

// A published file kept by its writer is seen as held by everyone else, and no longer once the
// holder is gone; a later replacement by the holder keeps the file held throughout.
TEST(AtomicFile, HeldFileIsSeenAsHeldUntilItsHolderGoes) {
  TempDir d;
  const fs::path f = d.path / "score.obj";
  EXPECT_FALSE(atomic_file::is_held(f));
  const std::uint8_t one[] = {'1'};
  auto pending = atomic_file::prepare_replace(f, one, atomic_file::Mode::Shared);
  ASSERT_TRUE(pending);
  auto held = pending->commit_and_hold();
  ASSERT_TRUE(held);
  EXPECT_TRUE(held->names(f));
  EXPECT_TRUE(atomic_file::is_held(f));
  const pid_t child = ::fork();
  if (child == 0) ::_exit(atomic_file::is_held(f) ? 0 : 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process sees it held";

  const std::uint8_t two[] = {'2'};
  auto next = atomic_file::prepare_replace(f, two, atomic_file::Mode::Shared);
  ASSERT_TRUE(next);
  auto held_again = next->commit_and_hold();
  ASSERT_TRUE(held_again);
  EXPECT_FALSE(held->names(f));
  *held = std::move(*held_again);
  EXPECT_TRUE(held->names(f));
  EXPECT_TRUE(atomic_file::is_held(f));
  EXPECT_EQ(read(f), "2");
  held = tl::unexpected(std::error_code{});
  EXPECT_FALSE(atomic_file::is_held(f));
}

TEST(AtomicFile, EnsurePrivateDirCreatesParentsOwnerOnly) {
  TempDir d;
  fs::path deep = d.path / "a" / "b";
  ASSERT_TRUE(atomic_file::ensure_private_dir(deep));
  EXPECT_TRUE(fs::is_directory(deep));
  EXPECT_EQ(mode_of(d.path / "a"), 0700u);
  EXPECT_EQ(mode_of(deep), 0700u);
  ASSERT_TRUE(atomic_file::ensure_private_dir(deep));  // existing: fine
  ASSERT_TRUE(atomic_file::replace(d.path / "file", std::string_view("x"), atomic_file::Mode::Shared));
  EXPECT_FALSE(atomic_file::ensure_private_dir(d.path / "file"));
}

// The write loop against writers that misbehave: each entry lists what successive calls return
// (a negative number n stands for -1 with errno -n).
TEST(AtomicFile, WriteLoopGoesOnOverShortWritesAndStopsOnNoProgress) {
  struct Case {
    const char* name;
    std::vector<ssize_t> answers;
    std::error_code expected;  // none: success
  };
  const std::vector<Case> cases = {
      {"whole at once", {6}, {}},
      {"short writes", {1, 2, 3}, {}},
      {"interrupted, then whole", {-EINTR, 6}, {}},
      {"takes nothing", {2, 0}, std::make_error_code(std::errc::io_error)},
      {"no space", {3, -ENOSPC}, std::make_error_code(std::errc::no_space_on_device)},
  };
  const std::string_view text = "abcdef";
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t call = 0;
    std::string got;
    auto r = atomic_file::detail::write_all(bytes, [&](const std::uint8_t* data, std::size_t size) -> ssize_t {
      if (call >= c.answers.size()) {
        ADD_FAILURE() << "called again after the last answer";
        errno = EIO;
        return -1;
      }
      const ssize_t n = c.answers[call++];
      if (n < 0) {
        errno = static_cast<int>(-n);
        return -1;
      }
      got.append(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, static_cast<std::size_t>(n)));
      return n;
    });
    if (c.expected) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), c.expected);
    } else {
      ASSERT_TRUE(r);
      EXPECT_EQ(got, text);
    }
    EXPECT_EQ(call, c.answers.size());
  }
}

// What killed writes leave behind is cleared by the next write: the one temporary of this
// build, and the numbered ones of earlier builds; similar names that are not temporaries stay.
// The numbered names follow the rule of every sweep: only an unlocked regular file of this user
// goes, so another user's file, one a running process holds locked and a link stay (the link
// is not followed). Another user's file can only be planted by root; other runs leave it out.
TEST(AtomicFile, LeftoverTemporariesAreRemovedByTheNextWrite) {
  TempDir d;
  const fs::path f = d.path / "vozudaz.id";
  std::ofstream(atomic_file::temporary_for(f)) << "seed of a killed write";
  std::ofstream(d.path / ".vozudaz.id.tmp-0123456789abcdef") << "older leftover";
  std::ofstream(d.path / ".vozudaz.id.tmp-notes") << "not a temporary";
  fs::create_symlink("/dev/zero", d.path / ".other.tmp");
  std::set<std::string> stay{"vozudaz.id", ".vozudaz.id.tmp-notes", ".other.tmp"};
  const std::string theirs = ".vozudaz.id.tmp-1111111111111111";
  if (::geteuid() == 0) {
    std::ofstream(d.path / theirs) << "another user's";
    ASSERT_EQ(::chown((d.path / theirs).c_str(), 65534, 65534), 0);
    stay.insert(theirs);
  }
  const std::string locked = ".vozudaz.id.tmp-2222222222222222";
  const int held = ::open((d.path / locked).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  stay.insert(locked);
  const std::string link = ".vozudaz.id.tmp-3333333333333333";
  std::ofstream(d.path / "kept") << "kept";
  fs::create_symlink("kept", d.path / link);
  stay.insert({link, "kept"});
  ASSERT_TRUE(atomic_file::replace(f, std::string_view("new"), atomic_file::Mode::Private));
  ::close(held);
  EXPECT_EQ(read(f), "new");
  std::set<std::string> left;
  for (auto& e : fs::directory_iterator(d.path)) left.insert(e.path().filename().string());
  EXPECT_EQ(left, stay);
  EXPECT_TRUE(fs::is_symlink(d.path / link));
  EXPECT_EQ(read(d.path / "kept"), "kept");
  // A planted link at the temporary's name is not a leftover of ours: never written through, never
  // removed, and the save fails with the old file kept.
  fs::create_symlink(d.path / "victim", atomic_file::temporary_for(f));
  auto planted = atomic_file::replace(f, std::string_view("newer"), atomic_file::Mode::Private);
  ASSERT_FALSE(planted);
  EXPECT_EQ(planted.error(), std::make_error_code(std::errc::file_exists));
  EXPECT_FALSE(fs::exists(d.path / "victim"));
  EXPECT_TRUE(fs::is_symlink(atomic_file::temporary_for(f)));
  EXPECT_EQ(read(f), "new");
}

// Writers of one file killed at random moments: the file is always one whole content, at most
// one temporary is ever left, and the next write leaves none.
TEST(AtomicFile, KilledWritersNeverTearTheFileNorPileUpTemporaries) {
  TempDir d;
  const fs::path f = d.path / "settings.json";
  const std::array<std::string, 3> contents = {std::string(5000, 'a'), std::string(20000, 'b'),
                                               std::string(70000, 'c')};
  ASSERT_TRUE(atomic_file::replace(f, std::string_view(contents[0]), atomic_file::Mode::Private));
  std::mt19937 rng(19);
  for (int round = 0; round < 60; ++round) {
    std::array<pid_t, 3> children{};
    std::array<int, 2> ready{};
    ASSERT_EQ(::pipe(ready.data()), 0);
    for (std::size_t i = 0; i < children.size(); ++i) {
      children[i] = ::fork();
      ASSERT_GE(children[i], 0);
      if (children[i] == 0) {
        ::close(ready[0]);
        for (bool told = false;; told = true) {
          (void)atomic_file::replace(f, std::string_view(contents[i]), atomic_file::Mode::Private);
          if (!told) (void)!::write(ready[1], "x", 1);
        }
      }
    }
    ::close(ready[1]);
    // Every child has written once; then each is killed somewhere in a later write.
    char c;
    for (std::size_t i = 0; i < children.size(); ++i) ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    ::usleep(std::uniform_int_distribution<unsigned>(0, 3000)(rng));
    for (pid_t pid : children) ::kill(pid, SIGKILL);
    for (pid_t pid : children) ::waitpid(pid, nullptr, 0);
    const std::string now = read(f);
    ASSERT_TRUE(now == contents[0] || now == contents[1] || now == contents[2]) << "round " << round;
    ASSERT_LE(entries(d.path), 2u) << "round " << round;
  }
  ASSERT_TRUE(atomic_file::replace(f, std::string_view("last"), atomic_file::Mode::Private));
  EXPECT_EQ(entries(d.path), 1u);
}

// Writers in several processes each add one to a counter, many times, each from what the file
// holds when it writes: no addition is lost, however their writes meet. A writer that finds
// another one writing is told so at once and tries again.
TEST(AtomicFile, ReplaceFromLosesNoConcurrentWritersChange) {
  TempDir d;
  const fs::path f = d.path / "cuenta";
  constexpr int WRITERS = 4;
  constexpr int EACH = 40;
  const atomic_file::Make add_one = [](const tl::expected<std::string, std::error_code>& now)
      -> tl::expected<std::vector<std::uint8_t>, std::error_code> {
    const int n = now ? std::stoi(*now) : 0;
    const std::string next = std::to_string(n + 1);
    return std::vector<std::uint8_t>(next.begin(), next.end());
  };
  std::array<pid_t, WRITERS> children{};
  for (pid_t& child : children) {
    child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0; i < EACH;) {
        auto r = atomic_file::replace_from(f, 64, add_one, atomic_file::Mode::Shared);
        if (r) {
          ++i;
        } else if (r.error() != std::errc::resource_unavailable_try_again) {
          ::_exit(1);
        }
      }
      ::_exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(read(f), std::to_string(WRITERS * EACH));
  EXPECT_EQ(entries(d.path), 1u);

  // What `make` refuses leaves the file as it was, and no temporary.
  const atomic_file::Make refuse = [](const tl::expected<std::string, std::error_code>&)
      -> tl::expected<std::vector<std::uint8_t>, std::error_code> {
    return tl::unexpected(std::make_error_code(std::errc::invalid_argument));
  };
  auto refused = atomic_file::replace_from(f, 64, refuse, atomic_file::Mode::Shared);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), std::make_error_code(std::errc::invalid_argument));
  EXPECT_EQ(read(f), std::to_string(WRITERS * EACH));
  EXPECT_EQ(entries(d.path), 1u);
  // A missing target and one past the cap are handed over as such.
  const auto sees = [&](const fs::path& target, std::size_t cap) {
    std::error_code seen;
    (void)atomic_file::replace_from(
        target, cap,
        [&](const tl::expected<std::string, std::error_code>& now)
            -> tl::expected<std::vector<std::uint8_t>, std::error_code> {
          if (!now) seen = now.error();
          return std::vector<std::uint8_t>{'0'};
        },
        atomic_file::Mode::Shared);
    return seen;
  };
  EXPECT_EQ(sees(d.path / "nueva", 64), std::make_error_code(std::errc::no_such_file_or_directory));
  EXPECT_EQ(sees(f, 1), std::make_error_code(std::errc::file_too_large));
}

// Only what a killed writer left is removed: an unlocked regular file of this user under a
// temporary's name. A live writer's temporary and anything else under such a name stay.
// A sweep tells a temporary from any other name by asking whose it is: the answer is the name
// `temporary_for` was given, and nothing else reads as a temporary.
TEST(AtomicFile, TargetOfTemporaryInvertsTemporaryFor) {
  for (const fs::path& target : {fs::path("s.obj"), fs::path("d/historial.obj"), fs::path("/a/b/.oculto"),
                                fs::path("x.atomic-tmp")}) {
    SCOPED_TRACE(target.string());
    const auto back = atomic_file::target_of_temporary(atomic_file::temporary_for(target));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->filename(), target.filename());
    EXPECT_EQ(fs::weakly_canonical(back->parent_path()), fs::weakly_canonical(atomic_file::temporary_for(target).parent_path()));
  }
  for (const char* other : {"s.obj", ".s.obj", "s.obj.atomic-tmp", "..atomic-tmp", ".atomic-tmp", "...atomic-tmp",
                            ".s.obj.atomic-tmp~", ".s.obj.tmp-0123456789abcdef"}) {
    SCOPED_TRACE(other);
    EXPECT_FALSE(atomic_file::target_of_temporary(other));
  }
}

// Every name a folder may hold can be replaced: a name too long for the plain temporary gets a
// shortened one within the limit, its own (two long names with one start get two), never read as
// the temporary of another name, and a sweep knows it by comparing with `temporary_for`.
TEST(AtomicFile, ANameAtTheLengthLimitIsReplacedThroughAShortenedTemporary) {
  TempDir d;
  const std::string largo(250, 'n');
  const std::string otro = std::string(249, 'n') + "m";
  std::string enie;  // two bytes a character: the cut never splits one
  for (int i = 0; i < 125; ++i) enie += "\xc3\xb1";
  for (const std::string& nombre : {largo, otro, enie, std::string(243, 'x'), std::string(255, 'y')}) {
    SCOPED_TRACE(nombre.size());
    const fs::path f = d.path / nombre;
    const fs::path tmp = atomic_file::temporary_for(f);
    EXPECT_LE(tmp.filename().string().size(), 255u);
    EXPECT_EQ(tmp.parent_path(), f.parent_path());
    ASSERT_TRUE(atomic_file::replace(f, std::string_view("uno"), atomic_file::Mode::Shared));
    ASSERT_TRUE(atomic_file::replace(f, std::string_view("dos"), atomic_file::Mode::Shared));
    EXPECT_EQ(test_support::read_text(f), "dos");
    EXPECT_FALSE(fs::exists(tmp));
    const bool cortado = nombre.size() + 12 > 255;
    EXPECT_EQ(atomic_file::is_cut_temporary(tmp), cortado);
    EXPECT_EQ(atomic_file::target_of_temporary(tmp).has_value(), !cortado);
  }
  EXPECT_NE(atomic_file::temporary_for(d.path / largo), atomic_file::temporary_for(d.path / otro));
  // A killed write's shortened temporary is swept like any other.
  const fs::path resto = atomic_file::temporary_for(d.path / largo);
  std::ofstream(resto) << "a killed write";
  EXPECT_TRUE(atomic_file::remove_leftover(resto));
  EXPECT_FALSE(fs::exists(resto));
  const std::string cortado = atomic_file::temporary_for(d.path / enie).filename().string();
  EXPECT_EQ((cortado.find('-') - 1) % 2, 0u) << cortado;
}

TEST(AtomicFile, RemoveLeftoverRemovesOnlyAKilledWritersTemporary) {
  TempDir d;
  const auto busy = std::make_error_code(std::errc::resource_unavailable_try_again);
  const auto not_ours = std::make_error_code(std::errc::file_exists);
  const fs::path killed = atomic_file::temporary_for(d.path / "muerto.obj");
  {
    // A writer killed between writing its temporary and renaming it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const std::uint8_t bytes[] = {'x'};
      auto pending = atomic_file::prepare_replace(d.path / "muerto.obj", bytes, atomic_file::Mode::Shared);
      if (pending) ::raise(SIGKILL);
      ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(fs::exists(killed));
  }
  const fs::path live = atomic_file::temporary_for(d.path / "vivo.obj");
  const int fd = ::open(live.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  const fs::path link = atomic_file::temporary_for(d.path / "enlace.obj");
  fs::create_symlink(d.path / "victima", link);
  std::ofstream(d.path / "victima") << "v";
  const fs::path folder = atomic_file::temporary_for(d.path / "carpeta.obj");
  fs::create_directory(folder);
  struct Caso {
    fs::path name;
    std::error_code answer;
    bool stays;
  };
  const Caso cases[] = {
      {killed, {}, false},
      {atomic_file::temporary_for(d.path / "nada.obj"), {}, false},
      {live, busy, true},
      {link, not_ours, true},
      {folder, not_ours, true},
  };
  for (const Caso& c : cases) {
    SCOPED_TRACE(c.name.filename().string());
    const auto r = atomic_file::remove_leftover(c.name);
    EXPECT_EQ(r ? std::error_code{} : r.error(), c.answer);
    EXPECT_EQ(fs::exists(fs::symlink_status(c.name)), c.stays);
  }
  EXPECT_EQ(read(d.path / "victima"), "v");
  ::close(fd);
}

// The sweep for a secret's file: ours beside the name and beside the link's end go; what is not
// ours stays without failing the sweep; a file of ours a live writer holds fails it while it has
// content, after everything else has gone.
TEST(AtomicFile, SweepLeftoversTakesOursBesideTheNameAndTheLinksEnd) {
  TempDir d;
  fs::create_directory(d.path / "end");
  std::ofstream(d.path / "end" / "real.json") << "secret";
  const fs::path name = d.path / "secret.json";
  fs::create_symlink("end/real.json", name);
  const fs::path ours[] = {atomic_file::temporary_for(name), d.path / ".secret.json.tmp-0123456789abcdef",
                           atomic_file::temporary_for(d.path / "end" / "real.json"),
                           d.path / "end" / ".real.json.tmp-abcdef0123456789"};
  for (const fs::path& p : ours) std::ofstream(p) << "secret";
  std::ofstream(d.path / "victim") << "v";
  fs::create_symlink("victim", d.path / ".secret.json.tmp-1111111111111111");
  fs::create_directory(d.path / ".secret.json.tmp-2222222222222222");
  std::vector<fs::path> theirs{d.path / ".secret.json.tmp-1111111111111111", d.path / ".secret.json.tmp-2222222222222222"};
  if (::geteuid() == 0) {
    const fs::path other_user = d.path / "end" / ".real.json.tmp-3333333333333333";
    std::ofstream(other_user) << "another user's";
    ASSERT_EQ(::chown(other_user.c_str(), 65534, 65534), 0);
    theirs.push_back(other_user);
  }
  auto swept = atomic_file::sweep_leftovers(name);
  ASSERT_TRUE(swept) << swept.error().message();
  EXPECT_EQ(std::set<fs::path>(swept->begin(), swept->end()), std::set<fs::path>(std::begin(ours), std::end(ours)));
  for (const fs::path& p : ours) EXPECT_FALSE(fs::exists(fs::symlink_status(p))) << p;
  for (const fs::path& p : theirs) EXPECT_TRUE(fs::exists(fs::symlink_status(p))) << p;
  EXPECT_EQ(read(d.path / "victim"), "v");
  EXPECT_EQ(read(name), "secret");

  for (const char* content : {"", "secret"}) {
    SCOPED_TRACE(*content ? "held with content" : "held empty");
    std::ofstream(atomic_file::temporary_for(name)) << content;
    std::ofstream(d.path / ".secret.json.tmp-0123456789abcdef") << "secret";
    const int held = ::open(atomic_file::temporary_for(name).c_str(), O_WRONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    auto again = atomic_file::sweep_leftovers(name);
    ::close(held);
    EXPECT_FALSE(fs::exists(d.path / ".secret.json.tmp-0123456789abcdef"));
    if (*content) {
      ASSERT_FALSE(again);
      EXPECT_EQ(again.error(), std::make_error_code(std::errc::resource_unavailable_try_again));
    } else {
      EXPECT_TRUE(again);
    }
  }
}

TEST(AtomicFile, ReadRegularReadsOnlyRegularFilesUpToTheCap) {
  TempDir d;
  std::ofstream(d.path / "small") << "hello";
  std::ofstream(d.path / "big") << std::string(100, 'x');
  ASSERT_EQ(::mkfifo((d.path / "fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", d.path / "zero");
  fs::create_symlink(d.path / "small", d.path / "link");
  fs::create_directory(d.path / "folder");
  struct Case {
    const char* name;
    std::size_t cap;
    std::string content;      // when read
    std::error_code expected;  // when refused
  };
  const std::vector<Case> cases = {
      {"small", 5, "hello", {}},
      {"link", 100, "hello", {}},
      {"big", 100, std::string(100, 'x'), {}},
      {"big", 99, "", std::make_error_code(std::errc::file_too_large)},
      {"fifo", 100, "", std::make_error_code(std::errc::invalid_argument)},
      {"zero", 100, "", std::make_error_code(std::errc::invalid_argument)},
      {"folder", 100, "", std::make_error_code(std::errc::is_a_directory)},
      {"missing", 100, "", std::make_error_code(std::errc::no_such_file_or_directory)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " cap " << c.cap);
    auto r = atomic_file::read_regular(d.path / c.name, c.cap);
    if (c.expected) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), c.expected);
    } else {
      ASSERT_TRUE(r) << r.error().message();
      EXPECT_EQ(*r, c.content);
    }
    // Into a buffer of exactly the cap: the same answers, and the bytes in the buffer.
    std::vector<std::uint8_t> buffer(c.cap);
    auto into = atomic_file::read_regular_into(d.path / c.name, buffer);
    if (c.expected) {
      ASSERT_FALSE(into);
      EXPECT_EQ(into.error(), c.expected);
    } else {
      ASSERT_TRUE(into);
      EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + *into), c.content);
    }
  }
}

}  // namespace
