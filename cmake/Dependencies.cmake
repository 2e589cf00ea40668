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
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng16)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(VULKAN REQUIRED IMPORTED_TARGET vulkan)
pkg_check_modules(XXHASH REQUIRED IMPORTED_TARGET libxxhash)
pkg_check_modules(ATK REQUIRED IMPORTED_TARGET atk atk-bridge-2.0)

find_program(GLSLC glslc REQUIRED)

add_library(dep::harfbuzz ALIAS PkgConfig::HARFBUZZ)
add_library(dep::sdl2 ALIAS PkgConfig::SDL2)
add_library(dep::vulkan ALIAS PkgConfig::VULKAN)
add_library(dep::atk ALIAS PkgConfig::ATK)
# HarfBuzz comes only as a shared library and loads FreeType, which loads libpng, zlib and
# Brotli; SDL2 loads expat (through libgbm); the software Vulkan driver's LLVM loads ICU (through
# libxml2). Those stay shared: a copy linked in beside the one those libraries load would be a
# second copy of it in the process, ICU's 30 MB of data among them.
add_library(dep::freetype ALIAS PkgConfig::FREETYPE)
add_library(dep::icu ALIAS PkgConfig::ICU)

# The rest is linked from static archives: every shared library a program names is one more
# object that the dynamic loader maps and relocates, and searches for every symbol of every
# library loaded after it (the Vulkan driver's tens of thousands among them) before the
# program's first frame, also where, as tree-sitter in the game, nothing calls it. A library
# taken in whole is searched by no one, and brings only the objects its callers use: cairo's
# image surfaces without its X backends.
# _static_dependency(<target> <pkg-config prefix> <library name> [LINK <what it needs>...])
function(_static_dependency target prefix library)
  cmake_parse_arguments(PARSE_ARGV 3 _arg "" "" "LINK")
  find_library(_archive NAMES lib${library}.a HINTS ${${prefix}_LIBRARY_DIRS} NO_CACHE REQUIRED)
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION ${_archive}
    INTERFACE_INCLUDE_DIRECTORIES "${${prefix}_INCLUDE_DIRS}"
    INTERFACE_LINK_LIBRARIES "${_arg_LINK}")
endfunction()
_static_dependency(dep::xxhash XXHASH xxhash)
_static_dependency(dep::sodium SODIUM sodium LINK Threads::Threads)
_static_dependency(dep::fontconfig FONTCONFIG fontconfig LINK dep::freetype PkgConfig::EXPAT)
_static_dependency(dep::pixman PIXMAN pixman-1 LINK Threads::Threads)
_static_dependency(dep::cairo CAIRO cairo
  LINK dep::pixman dep::fontconfig dep::freetype PkgConfig::PNG PkgConfig::ZLIB Threads::Threads)
# The incremental parsing library, from the sources scripts/setup fetches into third_party: one
# translation unit, compiled as it comes, warnings off (it is not ours).
set(_tree_sitter ${PROJECT_SOURCE_DIR}/third_party/tree-sitter/vendor/tree-sitter/lib)
if(NOT EXISTS ${_tree_sitter}/src/lib.c)
  message(FATAL_ERROR "tree-sitter sources missing under ${_tree_sitter}: run scripts/setup")
endif()
add_library(tree-sitter STATIC ${_tree_sitter}/src/lib.c)
set_target_properties(tree-sitter PROPERTIES C_STANDARD 11 C_EXTENSIONS OFF POSITION_INDEPENDENT_CODE ON)
target_compile_definitions(tree-sitter PRIVATE _POSIX_C_SOURCE=200112L _DEFAULT_SOURCE)
target_include_directories(tree-sitter PRIVATE ${_tree_sitter}/src)
target_include_directories(tree-sitter SYSTEM PUBLIC ${_tree_sitter}/include)
target_compile_options(tree-sitter PRIVATE -w)
add_library(dep::tree_sitter ALIAS tree-sitter)
# fmt's functions are compiled into the code that calls them.
add_library(dep::fmt ALIAS fmt::fmt-header-only)
