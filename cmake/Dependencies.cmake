# Every outside package of the tree, found once so that each deliverable only links.
# A package is found here when a target links it; scripts/install-deps.sh installs it.
find_package(Threads REQUIRED)
find_package(log4cxx REQUIRED)
find_package(XercesC REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(TBB REQUIRED)
find_package(embree 3 REQUIRED)
find_package(PNG 1.6 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(jsoncpp REQUIRED IMPORTED_TARGET jsoncpp)
# The device-framework services: sockets and the WebSocket client.
find_package(Qt5 5.15 REQUIRED COMPONENTS Core Network WebSockets)
if(PLYRA_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  # Qt's image reader reads back the PNG files of the image library's tests.
  find_package(Qt5 REQUIRED COMPONENTS Core Gui)
endif()
if(PLYRA_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
  # Imath's half is the speed reference of the image library's float-to-half conversion.
  # Found through pkg-config: Debian's CMake files for it name Python bindings it does not install.
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(Imath REQUIRED IMPORTED_TARGET GLOBAL Imath)
  add_library(Imath::Imath ALIAS PkgConfig::Imath)
endif()
