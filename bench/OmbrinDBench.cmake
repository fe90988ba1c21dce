# The address check and the devices talk to the tests' JSON-RPC projector (there also when the
# tests are not built); the plug-in's headers come with its core library.
target_link_libraries(OmbrinDBench PRIVATE PlyraTestProjector PlatformDeviceHub PlatformCommunicator Jaydev
                                           PkgConfig::jsoncpp)
