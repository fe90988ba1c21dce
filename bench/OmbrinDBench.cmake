# The address check and the devices talk to the tests' JSON-RPC projector (there also when the
# tests are not built); the plug-in's headers come with its core library.
target_link_libraries(OmbrinDBench PRIVATE PlyraTestProjector PlatformDeviceHub PlatformCommunicator Jaydev
                                           PkgConfig::jsoncpp)
# The upload rows measure a bare libcurl transfer beside the plug-in's; the conversion logs
# through log4cxx.
target_link_libraries(OmbrinDBench PRIVATE CURL::libcurl log4cxx)
# The sprite rows compare the pixmap encoding with the framework's base64.
target_link_libraries(OmbrinDBench PRIVATE FrameworkCommon)
# The warp rows build JSON mesh texts of the warp mathematics' control points.
target_link_libraries(OmbrinDBench PRIVATE Transforms)
# The signature rows compare the mesh signature with OpenSSL's HMAC over the same bytes.
target_link_libraries(OmbrinDBench PRIVATE OpenSSL::Crypto)
# The geometry rows encode and send the benchmarks' shared mesh warp.
target_sources(OmbrinDBench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/BenchMesh.h)
# The sprite and blend rows make their images with the plug-in's image library.
target_link_libraries(OmbrinDBench PRIVATE OmbrinImage)
# The web-service projector's encoders write their hardware artifacts into a diagnostics
# folder of the bench's own.
target_link_libraries(OmbrinDBench PRIVATE PlatformTesting PlatformDevices DevFlags)
# The camera rows capture from the OEM projectors' simulated camera and decode its frame with
# libjpeg-turbo beside the plug-in.
target_link_libraries(OmbrinDBench PRIVATE PlyraTestCamera JPEG::JPEG)
