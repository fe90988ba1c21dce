# The images come from the device stand-ins, the warps from the warp mathematics; zlib's compress() is the reference of the coding.
# The test-pattern upload writes PNG files with the image library.
target_link_libraries(JaydevBench PRIVATE PlatformDevices Transforms FrameworkCommon OmbrinImage PkgConfig::jsoncpp ZLIB::ZLIB)
# The JSON-RPC exchanges run on the scripted communicator and against the JSON-RPC peer (both
# there whenever benchmarks are built).
target_link_libraries(JaydevBench PRIVATE PlatformTesting PlatformCommunicator PlyraTestPeers log4cxx)
# The warp rows evaluate the benchmarks' shared mesh warp.
target_sources(JaydevBench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/BenchMesh.h)
