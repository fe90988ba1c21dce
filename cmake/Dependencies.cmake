# Every outside package of the tree, found once so that each deliverable only links.
# A package is found here when a target links it; scripts/install-deps.sh installs it.
find_package(Threads REQUIRED)
find_package(log4cxx REQUIRED)
find_package(XercesC REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(TBB REQUIRED)
find_package(embree 3 REQUIRED)
find_package(PNG 1.6 REQUIRED)
find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets Network WebSockets Svg Concurrent Xml)
find_package(PkgConfig REQUIRED)
# libsquish (DXT blocks) is linked by name, `squish`: its pkg-config file names an include
# folder that does not exist. snappy packs the automation library's snapped data.
pkg_check_modules(snappy REQUIRED IMPORTED_TARGET GLOBAL snappy)
pkg_check_modules(minizip REQUIRED IMPORTED_TARGET minizip)
find_package(ZLIB REQUIRED)
# libcurl carries the projector plug-in's HTTP uploads.
find_package(CURL REQUIRED)
pkg_check_modules(jsoncpp REQUIRED IMPORTED_TARGET jsoncpp)
# stb_image decodes the frames of the OEM projectors' camera. Its decoder is compiled into the
# image library from the header, so only the include folder is taken, not Debian's library.
pkg_check_modules(stb REQUIRED IMPORTED_TARGET GLOBAL stb)
set_target_properties(PkgConfig::stb PROPERTIES INTERFACE_LINK_LIBRARIES "" INTERFACE_LINK_OPTIONS "")
# libxcb opens the X display of a window run before Qt tries (Qt aborts when it cannot).
pkg_check_modules(xcb REQUIRED IMPORTED_TARGET xcb)
# Lua 5.1 runs the scripts of the scripted projection model.
pkg_check_modules(lua51 REQUIRED IMPORTED_TARGET GLOBAL lua5.1)
# GoogleTest for the tests and for the warp fixtures that the benchmarks share with them.
if(PLYRA_BUILD_TESTS OR PLYRA_BUILD_BENCHMARKS)
  find_package(GTest REQUIRED)
  # libjpeg-turbo writes the simulated camera's grey frames and is the speed reference of the
  # frames' decoding.
  find_package(JPEG REQUIRED)
endif()
if(PLYRA_BUILD_TESTS)
  find_package(Qt5 5.15 REQUIRED COMPONENTS Test)
  include(GoogleTest)
endif()
if(PLYRA_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
  # Imath's half is the speed reference of the image library's float-to-half conversion.
  # Found through pkg-config: Debian's CMake files for it name Python bindings it does not install.
  pkg_check_modules(Imath REQUIRED IMPORTED_TARGET GLOBAL Imath)
  add_library(Imath::Imath ALIAS PkgConfig::Imath)
  # OpenBLAS's LU (through LAPACKE) is the speed reference of the spline's dense solver.
  pkg_check_modules(openblas REQUIRED IMPORTED_TARGET GLOBAL openblas)
  pkg_check_modules(lapacke REQUIRED IMPORTED_TARGET GLOBAL lapacke)
  # pixman's OVER is the speed reference of the media-server plug-in's compositing.
  pkg_check_modules(pixman REQUIRED IMPORTED_TARGET GLOBAL pixman-1)
  # tinyobjloader is the speed reference of the OBJ screen loading benchmark; only that benchmark links it.
  find_package(tinyobjloader CONFIG REQUIRED)
endif()
