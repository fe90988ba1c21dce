# The images come from the device stand-ins; zlib's compress() is the reference of the coding.
target_link_libraries(JaydevBench PRIVATE PlatformDevices FrameworkCommon PkgConfig::jsoncpp ZLIB::ZLIB)
