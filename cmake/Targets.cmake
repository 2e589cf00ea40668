# Helpers that give every library the same shape:
#   <dir>/include/<namespace>/...  public headers
#   <dir>/src/...                  sources (any depth)
#   <dir>/tests/*.cpp              one GoogleTest executable, <name>-tests
#   <dir>/bench/*.cpp              one Google Benchmark executable, <name>-bench (not run by ctest)
#   <dir>/fuzz/                    libFuzzer programs and their seeds (project_fuzzer)

set(PROJECT_WARNINGS -Wall -Wextra)

# project_library(<name> [LINK_PUBLIC ...] [LINK_PRIVATE ...])
function(project_library name)
  cmake_parse_arguments(ARG "" "" "LINK_PUBLIC;LINK_PRIVATE" ${ARGN})
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/*.c)
  if(_srcs)
    add_library(${name} STATIC ${_srcs})
    target_include_directories(${name}
      PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
      PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${PROJECT_WARNINGS}>)
    target_link_libraries(${name} PUBLIC ${ARG_LINK_PUBLIC} PRIVATE ${ARG_LINK_PRIVATE})
  else()
    # Header-only library.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${name} INTERFACE ${ARG_LINK_PUBLIC} ${ARG_LINK_PRIVATE})
  endif()
endfunction()

# project_tests(<name> [LINK ...] [LABELS ...] [ENVIRONMENT ...] [RESOURCE_LOCK ...])
# Builds tests/*.cpp against <name> and registers each test case with ctest. Tests that share a
# RESOURCE_LOCK name (for example one system-wide clipboard) never run at the same time.
function(project_tests name)
  cmake_parse_arguments(ARG "" "" "LINK;LABELS;ENVIRONMENT;RESOURCE_LOCK" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  set(_exe ${name}-tests)
  add_executable(${_exe} ${_srcs})
  target_compile_options(${_exe} PRIVATE ${PROJECT_WARNINGS})
  target_include_directories(${_exe} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_compile_definitions(${_exe} PRIVATE
    TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  target_link_libraries(${_exe} PRIVATE ${name} ${ARG_LINK} GTest::gtest GTest::gmock GTest::gtest_main)
  set(_props "")
  if(ARG_LABELS)
    list(APPEND _props LABELS "${ARG_LABELS}")
  endif()
  if(ARG_ENVIRONMENT)
    list(APPEND _props ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  if(ARG_RESOURCE_LOCK)
    list(APPEND _props RESOURCE_LOCK "${ARG_RESOURCE_LOCK}")
  endif()
  gtest_discover_tests(${_exe}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${_props})
endfunction()

# project_display_tests(<executable> [LABELS ...] [ENVIRONMENT ...] [PROPERTIES <name> <value> ...])
# Registers every test case of a GoogleTest <executable> that opens real windows. They carry the
# labels (default "display;gpu") and run alone: windows of parallel tests would overlap on the one
# display and spoil read-backs, and keys go to whichever window has the focus. The properties are
# set by a script that runs after discovery, because a label list passed through
# gtest_discover_tests is split into separate words and RUN_SERIAL is lost.
function(project_display_tests exe)
  cmake_parse_arguments(ARG "" "" "LABELS;ENVIRONMENT;PROPERTIES" ${ARGN})
  if(NOT ARG_LABELS)
    set(ARG_LABELS display gpu)
  endif()
  string(MAKE_C_IDENTIFIER "${exe}_tests" _list)
  gtest_discover_tests(${exe}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    TEST_LIST ${_list})
  # Each value goes into the script as a bracket argument, so lists and quotes survive whole.
  set(_props "LABELS [==[${ARG_LABELS}]==] RUN_SERIAL TRUE")
  if(ARG_ENVIRONMENT)
    string(APPEND _props " ENVIRONMENT [==[${ARG_ENVIRONMENT}]==]")
  endif()
  list(LENGTH ARG_PROPERTIES _n)
  math(EXPR _odd "${_n} % 2")
  if(_odd)
    message(FATAL_ERROR "project_display_tests(${exe}): PROPERTIES takes name and value pairs")
  endif()
  while(ARG_PROPERTIES)
    list(POP_FRONT ARG_PROPERTIES _name _value)
    string(APPEND _props " ${_name} [==[${_value}]==]")
  endwhile()
  set(_script ${CMAKE_CURRENT_BINARY_DIR}/${exe}-properties.cmake)
  file(WRITE ${_script}
    "if(${_list})\n  set_tests_properties(\${${_list}} PROPERTIES ${_props})\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_script})
endfunction()

# project_bench(<name> [LINK ...]): bench/*.cpp as <name>-bench.
function(project_bench name)
  if(NOT BUILD_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name}-bench ${_srcs})
  target_compile_options(${name}-bench PRIVATE ${PROJECT_WARNINGS})
  target_include_directories(${name}-bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name}-bench PRIVATE ${name} ${ARG_LINK} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# _fuzz_program(<exe> <group> <sources> <links>): a program of the fuzz build over <sources>,
# seeing the library's include/, src/ and fuzz/ folders, linked with <links> and the shared fuzz
# support, and built by the target <group>.
function(_fuzz_program exe group sources links)
  add_executable(${exe} ${sources})
  target_compile_options(${exe} PRIVATE ${PROJECT_WARNINGS})
  target_include_directories(${exe} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/include ${CMAKE_CURRENT_SOURCE_DIR}/src
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  target_link_libraries(${exe} PRIVATE ${links} format-fuzz-support)
  add_dependencies(${group} ${exe})
endfunction()

# project_fuzzer(<name> SOURCE <file>... [MAX_LEN <bytes>] [LINK ...] [DEFINE ...])
# Only in a build with BUILD_FUZZERS: the libFuzzer program <name>-fuzzer over the files (part of
# the target `fuzzers`), and the ctest test fuzz.<name> (label `fuzz`), which runs every seed of
# fuzz/corpus/<name>/ and then fuzzes for FUZZ_SECONDS with inputs of at most MAX_LEN bytes: the
# largest real input of its format, so that fuzzing reaches what large inputs reach (libFuzzer's
# own 4096 when not given, for formats whose real inputs are smaller). Inputs it finds and
# anything that fails stay in the build folder (fuzz/<name>/), never among the seeds.
function(project_fuzzer name)
  if(NOT BUILD_FUZZERS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "MAX_LEN" "SOURCE;LINK;DEFINE" ${ARGN})
  if(NOT ARG_MAX_LEN)
    set(ARG_MAX_LEN 4096)
  endif()
  set(_exe ${name}-fuzzer)
  _fuzz_program(${_exe} fuzzers "${ARG_SOURCE}" "${ARG_LINK}")
  target_compile_definitions(${_exe} PRIVATE ${ARG_DEFINE})
  target_link_options(${_exe} PRIVATE -fsanitize=fuzzer)
  set(_work ${CMAKE_BINARY_DIR}/fuzz/${name})
  file(MAKE_DIRECTORY ${_work}/corpus)
  set(_seeds ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${name})
  if(NOT IS_DIRECTORY ${_seeds})
    message(WARNING "fuzzer ${name} has no seeds in ${_seeds}: write them with its library's -fuzz-seeds program")
    set(_seeds)
  endif()
  math(EXPR _timeout "${FUZZ_SECONDS} + 240")
  add_test(NAME fuzz.${name}
    COMMAND ${_exe} -max_total_time=${FUZZ_SECONDS} -max_len=${ARG_MAX_LEN} -timeout=30 -rss_limit_mb=2048 -print_final_stats=1
            -artifact_prefix=${_work}/ ${_work}/corpus ${_seeds})
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT ${_timeout})
endfunction()

# project_fuzz_seeds(<name> SOURCE <file> [LINK ...])
# Only in a build with BUILD_FUZZERS: <name>-fuzz-seeds (part of the target `fuzz-seeds`), the
# program that writes the library's seed corpora from its own writers; run by hand with the
# library's fuzz/corpus folder, never by ctest.
function(project_fuzz_seeds name)
  if(NOT BUILD_FUZZERS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "SOURCE" "LINK" ${ARGN})
  _fuzz_program(${name}-fuzz-seeds fuzz-seeds "${ARG_SOURCE}" "${ARG_LINK}")
endfunction()

# project_embed(<target> <symbol> <file>)
# Links the bytes of <file> into <target> as
#   extern "C" const unsigned char <symbol>[]; extern "C" const unsigned long <symbol>_size;
# through the assembler's .incbin, so large files (fonts) cost no generated C++.
function(project_embed target symbol file)
  set(_asm ${CMAKE_CURRENT_BINARY_DIR}/embed_${symbol}.S)
  file(WRITE ${_asm}.in
"    .section .rodata
    .global ${symbol}
    .global ${symbol}_size
    .balign 16
${symbol}:
    .incbin \"${file}\"
${symbol}_end:
    .byte 0
    .balign 8
${symbol}_size:
    .quad ${symbol}_end - ${symbol}
    .section .note.GNU-stack,\"\",@progbits
")
  configure_file(${_asm}.in ${_asm} COPYONLY)
  set_source_files_properties(${_asm} PROPERTIES OBJECT_DEPENDS ${file})
  target_sources(${target} PRIVATE ${_asm})
endfunction()

# project_shaders(<target> <symbol-prefix> <glsl files...>)
# Compiles each GLSL file to SPIR-V with glslc at build time and embeds it as
# <prefix>_<stem>_<stage> (for example gpu_blit_frag).
function(project_shaders target prefix)
  foreach(_src IN LISTS ARGN)
    get_filename_component(_name ${_src} NAME)
    string(REPLACE "." "_" _sym ${_name})
    set(_spv ${CMAKE_CURRENT_BINARY_DIR}/shaders/${_name}.spv)
    add_custom_command(OUTPUT ${_spv}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/shaders
      COMMAND ${GLSLC} -O --target-env=vulkan1.1 -o ${_spv} ${_src}
      DEPENDS ${_src}
      VERBATIM)
    add_custom_target(${target}_${_sym}_spv DEPENDS ${_spv})
    add_dependencies(${target} ${target}_${_sym}_spv)
    project_embed(${target} ${prefix}_${_sym} ${_spv})
  endforeach()
endfunction()
