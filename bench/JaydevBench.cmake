# The images come from the device stand-ins, the warps from the warp mathematics; zlib's compress() is the reference of the coding.
# The test-pattern upload writes PNG files with the image library.
target_link_libraries(JaydevBench PRIVATE PlatformDevices Transforms FrameworkCommon OmbrinImage PkgConfig::jsoncpp ZLIB::ZLIB)
# The JSON-RPC exchanges run on the scripted communicator and against the JSON-RPC peer, which
# exist where the tests are built.
if(TARGET PlatformTesting AND TARGET PlyraTestPeers)
  target_link_libraries(JaydevBench PRIVATE PlatformTesting PlatformCommunicator PlyraTestPeers log4cxx)
  target_compile_definitions(JaydevBench PRIVATE JAYDEV_BENCH_WITH_PEERS)
endif()
