#include "atomic_file/atomic_file.hpp"

#include <gtest/gtest.h>
#include <test_support/temp_dir.hpp>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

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
  fs::path f = d.path / std::string(240, 's');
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

}  // namespace
