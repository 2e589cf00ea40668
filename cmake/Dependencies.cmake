# Third-party libraries, found once for the whole tree. Each becomes an imported target under
# the dep:: names so that library CMakeLists only say which ones they link.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(tl-expected REQUIRED)
find_package(GTest REQUIRED)
if(BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()

pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(VULKAN REQUIRED IMPORTED_TARGET vulkan)
pkg_check_modules(XXHASH REQUIRED IMPORTED_TARGET libxxhash)
pkg_check_modules(TREE_SITTER REQUIRED IMPORTED_TARGET tree-sitter)
pkg_check_modules(ATK REQUIRED IMPORTED_TARGET atk atk-bridge-2.0)

find_program(GLSLC glslc REQUIRED)

add_library(dep::sodium ALIAS PkgConfig::SODIUM)
add_library(dep::cairo ALIAS PkgConfig::CAIRO)
add_library(dep::harfbuzz ALIAS PkgConfig::HARFBUZZ)
add_library(dep::freetype ALIAS PkgConfig::FREETYPE)
add_library(dep::fontconfig ALIAS PkgConfig::FONTCONFIG)
add_library(dep::icu ALIAS PkgConfig::ICU)
add_library(dep::sdl2 ALIAS PkgConfig::SDL2)
add_library(dep::vulkan ALIAS PkgConfig::VULKAN)
# xxHash and tree-sitter are linked from their static archives: neither needs anything of its
# own at run time, and a shared library more is one more object that the dynamic loader maps,
# relocates and searches for every symbol of every library loaded after it (the Vulkan driver's
# among them) before a program's first frame, also where, as tree-sitter in the game, nothing
# calls it.
# _static_dependency(<target> <pkg-config prefix> <library name>)
function(_static_dependency target prefix library)
  find_library(_archive NAMES lib${library}.a HINTS ${${prefix}_LIBRARY_DIRS} NO_CACHE REQUIRED)
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION ${_archive}
    INTERFACE_INCLUDE_DIRECTORIES "${${prefix}_INCLUDE_DIRS}")
endfunction()
_static_dependency(dep::xxhash XXHASH xxhash)
_static_dependency(dep::tree_sitter TREE_SITTER tree-sitter)
add_library(dep::atk ALIAS PkgConfig::ATK)
