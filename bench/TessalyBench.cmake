# The canvases flush to the tests' fake media server through the built automation library, beside
# a plain TCP sink; the warp maps beside bare tryMap calls of the same fields; the compositing is set beside pixman's OVER, which only this benchmark links.
target_link_libraries(TessalyBench PRIVATE PlyraTestTessalyPeers PkgConfig::pixman Transforms PlatformDevices)
target_compile_definitions(TessalyBench PRIVATE TESSALY_AUTOMATION_LIBRARY="$<TARGET_FILE:TessalyAutomation>")
add_dependencies(TessalyBench TessalyAutomation)
