target_link_libraries(PlyraControlBench PRIVATE FrameworkCommon Transforms TBB::tbb PlyraScreen PlatformDeviceHub PlatformDevices OmbrinImage PkgConfig::lua51)
target_compile_definitions(PlyraControlBench PRIVATE PLYRA_EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples")
