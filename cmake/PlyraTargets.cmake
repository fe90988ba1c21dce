# One function per kind of target, so that every CMakeLists.txt of the tree reads the same:
#   plyra_add_library(Name [STATIC] [QT] [PUBLIC_LINKS ...] [LINKS ...] SOURCES ...)
#   plyra_add_plugin(Name [QT] [PUBLIC_LINKS ...] [LINKS ...] SOURCES ...)
#                                                       (a module of lib/plugins)
#   plyra_add_executable(Name [QT] [LINKS ...] SOURCES ...)
#   plyra_add_test(Name [QT] [EXCLUDE pattern] [LINKS ...] SOURCES ...)
#                                                       (runs with QT_QPA_PLATFORM=offscreen)
#   plyra_add_benchmark(Name [LINKS ...] SOURCES ...)
# LINKS are the implementation's links (PRIVATE); PUBLIC_LINKS only the libraries whose types
# the target's own headers expose. QT turns on moc, uic and rcc for targets with Qt sources.
# Every target of the tree, including the small helper targets of the tests, gets its compiler
# settings from plyra_apply_build_options, so a sanitizer build instruments all of them.

# Everything is placed relative to this tree, so the tree also builds inside another project
# (add_subdirectory or FetchContent).
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# The build tree runs as it stands: binaries in bin/ find the libraries in lib/.
set(CMAKE_BUILD_WITH_INSTALL_RPATH ON)
set(CMAKE_INSTALL_RPATH "$ORIGIN:$ORIGIN/../lib")

if(PLYRA_ASAN AND PLYRA_TSAN)
  message(FATAL_ERROR "PLYRA_ASAN and PLYRA_TSAN exclude each other")
endif()

set(PLYRA_INCLUDE_ROOTS
  ${PROJECT_SOURCE_DIR}/Framework
  ${PROJECT_SOURCE_DIR}/Source
  ${PROJECT_SOURCE_DIR}/Platform)

# The compiler settings of the tree's own code. Outside headers come in as system headers
# (imported targets), so -Werror applies to our code only.
function(plyra_apply_build_options name)
  # oneTBB uses `emit` as a name; Qt's keyword macros would break it.
  target_compile_definitions(${name} PRIVATE QT_NO_KEYWORDS)
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  # Messages (the place after " @ "), logs, assertions and debug information name files
  # relative to the tree, the same on every machine that builds it.
  target_compile_options(${name} PRIVATE -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)
  if(PLYRA_WERROR)
    target_compile_options(${name} PRIVATE -Werror)
  endif()
  if(PLYRA_ASAN)
    # The instrumentation hides initialisations from GCC's flow analysis: std::regex, inlined
    # into our code, then draws -Wmaybe-uninitialized warnings that the plain build does not.
    target_compile_options(${name} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                           -fno-sanitize-recover=undefined
                                           $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
    target_link_options(${name} PRIVATE -fsanitize=address,undefined)
  endif()
  if(PLYRA_TSAN)
    # GCC warns that it cannot see through standalone fences; the tree does not use them, but
    # outside headers that are inlined into our code may.
    target_compile_options(${name} PRIVATE -fsanitize=thread -fno-omit-frame-pointer
                                           $<$<CXX_COMPILER_ID:GNU>:-Wno-tsan>)
    target_link_options(${name} PRIVATE -fsanitize=thread)
  endif()
  if(PLYRA_ASAN OR PLYRA_TSAN OR PLYRA_FUZZ)
    # The sanitizer and fuzz builds only run tests: -O1 halves the compile time of -O2 and is
    # what the sanitizers are made for, and line tables are all their reports need.
    target_compile_options(${name} PRIVATE -O1 -g1)
  endif()
  if(PLYRA_FUZZ)
    # Coverage for libFuzzer and both sanitizers in every library; only the fuzz targets link
    # the fuzzer itself (fuzz/CMakeLists.txt). Clang alone warns of private fields that are
    # written but never read; GCC, which builds the product, has no such warning.
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                                           -fno-sanitize-recover=undefined -Wno-unused-private-field)
    target_link_options(${name} PRIVATE -fsanitize=address,undefined)
  endif()
  set_property(GLOBAL APPEND PROPERTY PLYRA_TARGETS ${name})
endfunction()

function(_plyra_common_setup name)
  cmake_parse_arguments(P "QT" "" "LINKS;PUBLIC_LINKS;SOURCES" ${ARGN})
  target_sources(${name} PRIVATE ${P_SOURCES})
  target_include_directories(${name} PUBLIC ${PLYRA_INCLUDE_ROOTS})
  if(P_PUBLIC_LINKS)
    target_link_libraries(${name} PUBLIC ${P_PUBLIC_LINKS})
  endif()
  if(P_LINKS)
    target_link_libraries(${name} PRIVATE ${P_LINKS})
  endif()
  if(P_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON AUTOUIC ON)
  endif()
  plyra_apply_build_options(${name})
endfunction()

function(plyra_add_library name)
  cmake_parse_arguments(P "STATIC" "" "" ${ARGN})
  if(P_STATIC)
    add_library(${name} STATIC)
  else()
    add_library(${name} SHARED)
  endif()
  _plyra_common_setup(${name} ${P_UNPARSED_ARGUMENTS})
endfunction()

# A module of the plug-in folder: the build tree's lib/plugins, an install's <program dir>/plugins.
# It finds the libraries where the programs find theirs, from either folder: lib/ is its parent
# in the build tree; an install keeps them beside the program (its parent) or in ../lib.
function(plyra_add_plugin name)
  add_library(${name} MODULE)
  _plyra_common_setup(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib/plugins
                                           INSTALL_RPATH "$ORIGIN:$ORIGIN/..:$ORIGIN/../../lib")
endfunction()

# The modules that sit in the plug-in folder (test modules placed elsewhere are not among them).
function(plyra_device_plugins out)
  get_property(targets GLOBAL PROPERTY PLYRA_TARGETS)
  set(plugins "")
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    get_target_property(folder ${t} LIBRARY_OUTPUT_DIRECTORY)
    if(type STREQUAL "MODULE_LIBRARY" AND folder STREQUAL "${PROJECT_BINARY_DIR}/lib/plugins")
      list(APPEND plugins ${t})
    endif()
  endforeach()
  set(${out} ${plugins} PARENT_SCOPE)
endfunction()

function(plyra_add_executable name)
  add_executable(${name})
  _plyra_common_setup(${name} ${ARGN})
endfunction()

function(plyra_add_test name)
  cmake_parse_arguments(T "OWN_NETWORK" "EXCLUDE" "" ${ARGN})
  add_executable(${name})
  _plyra_common_setup(${name} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
  # The test programs are most of the build; the code they test keeps its flags.
  if(PLYRA_QUICK_TEST_BUILD)
    target_compile_options(${name} PRIVATE -O1 -g1)
  endif()
  # OWN_NETWORK: every run of the program that ctest starts (each case, and the listing of the
  # cases) is in a network namespace of its own, for programs whose peers sit on ports the
  # protocols fix; two runs at once then never meet. Where no namespace can be made the program
  # runs as it is. The emulator is the one launcher that add_test and gtest_discover_tests both
  # honour in this CMake.
  if(T_OWN_NETWORK)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
      "bash;${PROJECT_SOURCE_DIR}/tests/support/in-network-namespace.sh;--or-as-is")
  endif()
  # EXCLUDE (a gtest pattern) leaves tests to an add_test of their own, e.g. one that runs them
  # in an environment that a fixture makes.
  set(filter "")
  if(T_EXCLUDE)
    set(filter TEST_FILTER "-${T_EXCLUDE}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    ${filter}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()

function(plyra_add_benchmark name)
  add_executable(${name})
  _plyra_common_setup(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE benchmark::benchmark benchmark::benchmark_main)
endfunction()

# Writes what the include check needs to know of every target of the tree: its folder, its
# files, its links and which of them are public. Called once, after every folder is added.
function(plyra_write_target_manifest file)
  get_property(targets GLOBAL PROPERTY PLYRA_TARGETS)
  set(text "")
  foreach(t IN LISTS targets)
    get_target_property(dir ${t} SOURCE_DIR)
    get_target_property(sources ${t} SOURCES)
    get_target_property(links ${t} LINK_LIBRARIES)
    get_target_property(public ${t} INTERFACE_LINK_LIBRARIES)
    get_target_property(includes ${t} INCLUDE_DIRECTORIES)
    foreach(v links public includes)
      if(NOT ${v})
        set(${v} "")
      endif()
    endforeach()
    set(files "")
    foreach(s IN LISTS sources)
      cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE abs)
      list(APPEND files ${abs})
    endforeach()
    string(APPEND text "target\t${t}\n")
    string(APPEND text "dir\t${dir}\n")
    foreach(f IN LISTS files)
      string(APPEND text "file\t${f}\n")
    endforeach()
    foreach(l IN LISTS links)
      string(APPEND text "link\t${l}\n")
    endforeach()
    foreach(l IN LISTS public)
      # A static library's private links reach its users only as link items.
      if(NOT l MATCHES "^\\$<LINK_ONLY:")
        string(APPEND text "public\t${l}\n")
      endif()
    endforeach()
    foreach(i IN LISTS includes)
      string(APPEND text "include\t${i}\n")
    endforeach()
  endforeach()
  file(WRITE ${file} "${text}")
endfunction()
