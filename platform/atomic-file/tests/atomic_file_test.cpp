#include "atomic_file/atomic_file.hpp"

#include <gtest/gtest.h>
#include <test_support/temp_dir.hpp>

#include <array>
#include <csignal>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
  // A name that fits the file system but leaves no room for the temporary's longer name makes
  // the write fail for any user, root included.
  fs::path f = d.path / std::string(252, 's');
  std::ofstream(f) << "old";
  auto r = atomic_file::replace(f, std::string_view("new"), atomic_file::Mode::Shared);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), std::make_error_code(std::errc::filename_too_long));
  EXPECT_EQ(read(f), "old");
  EXPECT_EQ(entries(d.path), 1u);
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

TEST(AtomicFile, ReplaceDoesNotWriteThroughALink) {
  TempDir d;
  fs::path victim = d.path / "victim";
  ASSERT_TRUE(atomic_file::replace(victim, std::string_view("keep"), atomic_file::Mode::Shared));
  fs::path link = d.path / "target";
  fs::create_symlink(victim, link);
  ASSERT_TRUE(atomic_file::replace(link, std::string_view("new"), atomic_file::Mode::Shared));
  EXPECT_EQ(read(victim), "keep");
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_EQ(read(link), "new");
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
TEST(AtomicFile, LeftoverTemporariesAreRemovedByTheNextWrite) {
  TempDir d;
  const fs::path f = d.path / "vozudaz.id";
  std::ofstream(atomic_file::temporary_for(f)) << "seed of a killed write";
  std::ofstream(d.path / ".vozudaz.id.tmp-0123456789abcdef") << "older leftover";
  std::ofstream(d.path / ".vozudaz.id.tmp-notes") << "not a temporary";
  fs::create_symlink("/dev/zero", d.path / ".other.tmp");
  ASSERT_TRUE(atomic_file::replace(f, std::string_view("new"), atomic_file::Mode::Private));
  EXPECT_EQ(read(f), "new");
  std::set<std::string> left;
  for (auto& e : fs::directory_iterator(d.path)) left.insert(e.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"vozudaz.id", ".vozudaz.id.tmp-notes", ".other.tmp"}));
  // A planted link at the temporary's name is removed, never written through.
  fs::create_symlink(d.path / "victim", atomic_file::temporary_for(f));
  ASSERT_TRUE(atomic_file::replace(f, std::string_view("newer"), atomic_file::Mode::Private));
  EXPECT_FALSE(fs::exists(d.path / "victim"));
  EXPECT_EQ(read(f), "newer");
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
