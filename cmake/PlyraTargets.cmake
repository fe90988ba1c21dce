# One function per kind of target, so that every CMakeLists.txt of the tree reads the same:
#   plyra_add_library(Name [STATIC] LINKS ... SOURCES ...)
#   plyra_add_plugin(Name LINKS ... SOURCES ...)
#   plyra_add_executable(Name LINKS ... SOURCES ...)
#   plyra_add_test(Name LINKS ... SOURCES ...)   (runs with QT_QPA_PLATFORM=offscreen)
#   plyra_add_benchmark(Name LINKS ... SOURCES ...)

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# The build tree runs as it stands: binaries in bin/ find the libraries in lib/.
set(CMAKE_BUILD_WITH_INSTALL_RPATH ON)
set(CMAKE_INSTALL_RPATH "$ORIGIN:$ORIGIN/../lib")

# oneTBB uses `emit` as a name; Qt's keyword macros would break it.
add_compile_definitions(QT_NO_KEYWORDS)
add_compile_options(-Wall -Wextra)

if(PLYRA_ASAN AND PLYRA_TSAN)
  message(FATAL_ERROR "PLYRA_ASAN and PLYRA_TSAN exclude each other")
endif()
if(PLYRA_ASAN)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(PLYRA_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

set(PLYRA_INCLUDE_ROOTS
  ${CMAKE_SOURCE_DIR}/Framework
  ${CMAKE_SOURCE_DIR}/Source
  ${CMAKE_SOURCE_DIR}/Platform)

function(_plyra_common_setup name)
  cmake_parse_arguments(P "" "" "LINKS;SOURCES" ${ARGN})
  target_sources(${name} PRIVATE ${P_SOURCES})
  target_include_directories(${name} PUBLIC ${PLYRA_INCLUDE_ROOTS})
  if(P_LINKS)
    target_link_libraries(${name} PUBLIC ${P_LINKS})
  endif()
  set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON AUTOUIC ON)
endfunction()

function(plyra_add_library name)
  cmake_parse_arguments(P "STATIC" "" "LINKS;SOURCES" ${ARGN})
  if(P_STATIC)
    add_library(${name} STATIC)
  else()
    add_library(${name} SHARED)
  endif()
  _plyra_common_setup(${name} LINKS ${P_LINKS} SOURCES ${P_SOURCES})
endfunction()

function(plyra_add_plugin name)
  cmake_parse_arguments(P "" "" "LINKS;SOURCES" ${ARGN})
  add_library(${name} MODULE)
  _plyra_common_setup(${name} LINKS ${P_LINKS} SOURCES ${P_SOURCES})
  set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/plugins)
endfunction()

function(plyra_add_executable name)
  cmake_parse_arguments(P "" "" "LINKS;SOURCES" ${ARGN})
  add_executable(${name})
  _plyra_common_setup(${name} LINKS ${P_LINKS} SOURCES ${P_SOURCES})
endfunction()

function(plyra_add_test name)
  cmake_parse_arguments(P "" "" "LINKS;SOURCES" ${ARGN})
  add_executable(${name})
  _plyra_common_setup(${name} LINKS ${P_LINKS} GTest::gtest GTest::gmock GTest::gtest_main SOURCES ${P_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()

function(plyra_add_benchmark name)
  cmake_parse_arguments(P "" "" "LINKS;SOURCES" ${ARGN})
  add_executable(${name})
  _plyra_common_setup(${name} LINKS ${P_LINKS} benchmark::benchmark benchmark::benchmark_main SOURCES ${P_SOURCES})
endfunction()
