// The desktop adapter's module: loaded only for a desktop that has an accessibility bus, found
// where an installation or the build put it, and a module that will not load is an error value.
#include "accessibility/adapter.hpp"
#include "desktop_module.hpp"

#include "test_support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

namespace fs = std::filesystem;
namespace module = accessibility::desktop_module;

bool bridge_loaded() {
  void* bridge = ::dlopen("libatk-bridge-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
  if (bridge != nullptr) ::dlclose(bridge);
  return bridge != nullptr;
}

TEST(DesktopAdapter, WhatTheBridgeWouldRefuseIsRefusedWithoutLoadingIt) {
  struct Case {
    const char* name;
    const char* no_bridge;  // NO_AT_BRIDGE, or unset
    const char* session;    // DBUS_SESSION_BUS_ADDRESS, or unset
    accessibility::AdapterError expected;
  };
  const Case cases[] = {
    { "no bus at all", nullptr, nullptr, accessibility::AdapterError::NoAccessibilityBus },
    { "the bridge switched off", "1", "unix:path=/nonexistent/bus", accessibility::AdapterError::BridgeFailed },
  };
  ASSERT_FALSE(bridge_loaded());  // the program itself does not link it
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::unsetenv("AT_SPI_BUS_ADDRESS");
    c.no_bridge ? ::setenv("NO_AT_BRIDGE", c.no_bridge, 1) : ::unsetenv("NO_AT_BRIDGE");
    c.session ? ::setenv("DBUS_SESSION_BUS_ADDRESS", c.session, 1) : ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    auto opened = accessibility::open_desktop_adapter("prueba", {});
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error().kind, c.expected);
    EXPECT_FALSE(bridge_loaded());
  }
}

// An installed program finds the module in the library folder beside its own folder, wherever
// the installation lies; a program of the build tree, which has no such folder, finds the one
// its build made, from whatever folder it was started.
TEST(DesktopModule, AnInstalledModuleComesFirstAndTheBuildsOneServesTheBuildTree) {
  test_support::TempDir prefix;
  const fs::path bin = prefix.path / "bin";
  fs::create_directories(bin);
  const std::vector<fs::path> paths = module::candidates(bin);
  ASSERT_EQ(paths.size(), 2U);
  EXPECT_TRUE(paths[0].is_absolute());
  EXPECT_EQ(std::mismatch(prefix.path.begin(), prefix.path.end(), paths[0].begin()).first, prefix.path.end())
      << paths[0] << " lies outside the installation " << prefix.path;

  auto found = module::find(paths);
  ASSERT_TRUE(found.has_value()) << "the build's own module is missing";
  EXPECT_EQ(*found, paths[1]);

  fs::create_directories(paths[0].parent_path());
  std::ofstream(paths[0]) << "installed";
  EXPECT_EQ(module::find(paths), paths[0]);

  EXPECT_EQ(module::candidates({}), std::vector<fs::path> { paths[1] }) << "the program's folder unknown";
}

TEST(DesktopModule, WhatIsNoModuleIsAnErrorNotACrash) {
  test_support::TempDir dir;
  const fs::path garbage = dir.path / "libaccessibility-atk.so";
  std::ofstream(garbage) << "not a shared object";
  // A real library that lacks the entry point: the C library this test runs on.
  Dl_info libc {};
  ASSERT_NE(::dladdr(reinterpret_cast<void*>(&std::strlen), &libc), 0);
  const fs::path nothing = dir.path / "missing.so";
  struct Case {
    const char* name;
    fs::path path;
  };
  const Case cases[] = {
    { "no file", nothing },
    { "not a shared object", garbage },
    { "no entry point", libc.dli_fname },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto loaded = module::load(c.path);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_FALSE(loaded.error().empty());
  }
  EXPECT_FALSE(module::find({ nothing, dir.path }).has_value()) << "a folder is not a module";
}

// A module that cannot be loaded is named, in the one line a program writes about it, with
// the loader's own reason; one that is nowhere, with every place it was looked for.
TEST(DesktopModule, TheLineAboutAModuleThatWillNotLoadSaysWhy) {
  test_support::TempDir dir;
  const fs::path broken = dir.path / "libaccessibility-atk.so";
  std::ofstream(broken) << "not a shared object";
  ASSERT_EQ(::dlopen(broken.c_str(), RTLD_NOW | RTLD_LOCAL), nullptr);
  const std::string loader_says = ::dlerror();
  Dl_info libc {};
  ASSERT_NE(::dladdr(reinterpret_cast<void*>(&std::strlen), &libc), 0);
  const fs::path nowhere = dir.path / "missing.so";
  const fs::path elsewhere = dir.path / "lib" / "missing.so";
  struct Case {
    const char* name;
    std::vector<fs::path> paths;
    std::vector<std::string> said;
  };
  const Case cases[] = {
    { "a module that is no shared object", { nowhere, broken }, { loader_says } },
    { "a module without the entry point", { libc.dli_fname }, { libc.dli_fname, ACCESSIBILITY_ATK_OPEN } },
    { "no module anywhere", { nowhere, elsewhere }, { nowhere.string(), elsewhere.string() } },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto entry = module::entry(c.paths);
    ASSERT_FALSE(entry.has_value());
    const std::string line = accessibility::describe(
        accessibility::OpenError { .kind = accessibility::AdapterError::ModuleMissing, .reason = entry.error() });
    EXPECT_EQ(line.rfind(accessibility::describe(accessibility::AdapterError::ModuleMissing), 0), 0U) << line;
    for (const std::string& part : c.said) EXPECT_NE(line.find(part), std::string::npos) << line;
  }
}

}  // namespace
