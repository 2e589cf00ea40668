// The desktop adapter's module (`module/`, built as libaccessibility-atk.so): its entry point,
// where a program looks for it and how it is loaded.
//
// The module and the program that loads it come from one build: the entry point passes C++
// objects (the callbacks, the adapter) across.
#pragma once

#include "accessibility/adapter.hpp"

#include <tl/expected.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

extern "C" {
// Given the program's name and the callbacks (taken over), a new adapter the caller owns, or
// null with the reason in `error`.
using AccessibilityAtkOpen = accessibility::Adapter* (*)(const char* application, accessibility::Callbacks* callbacks,
                                                         accessibility::AdapterError* error);
}

// The entry point's name in the module.
inline constexpr const char* ACCESSIBILITY_ATK_OPEN = "accessibility_atk_open";

namespace accessibility::desktop_module {

// Where the module is looked for, in this order: where an installed program has it, in the
// library folder beside the program's own folder (`program_dir` is the folder of the running
// program), then where the build that made this program put it.
[[nodiscard]] std::vector<std::filesystem::path> candidates(const std::filesystem::path& program_dir);

// The first of `paths` that names an existing file, or none.
[[nodiscard]] std::optional<std::filesystem::path> find(const std::vector<std::filesystem::path>& paths);

// Loads the module at `path` (once loaded, never unloaded: its adapters and its GLib thread
// live in it) and returns its entry point, or the loader's reason why not.
[[nodiscard]] tl::expected<AccessibilityAtkOpen, std::string> load(const std::filesystem::path& path);

// The entry point of the first of `paths` that names a file (`find`, then `load`), or why there
// is none: the loader's reason, or every path looked at when none names a file.
[[nodiscard]] tl::expected<AccessibilityAtkOpen, std::string> entry(const std::vector<std::filesystem::path>& paths);

}  // namespace accessibility::desktop_module
