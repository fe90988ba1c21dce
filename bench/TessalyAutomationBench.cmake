# The output object and its parts are measured through the library the shared one is made of,
# against the tests' fake media server and a plain TCP sink.
target_link_libraries(TessalyAutomationBench PRIVATE TessalyAutomationCore PlyraTestTessalyPeers)
# The codecs beside the libraries they are built on.
target_link_libraries(TessalyAutomationBench PRIVATE squish PkgConfig::snappy PNG::PNG)
# The shared library it links sits in the plug-in folder, where the media-server plug-in opens it.
set_target_properties(TessalyAutomationBench PROPERTIES INSTALL_RPATH "$ORIGIN:$ORIGIN/../lib:$ORIGIN/../lib/plugins")
