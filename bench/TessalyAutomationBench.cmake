# The output object and its parts are measured through the library the shared one is made of,
# against the tests' fake media server and a plain TCP sink.
target_link_libraries(TessalyAutomationBench PRIVATE TessalyAutomationCore PlyraTestTessalyPeers)
# The codecs beside the libraries they are built on.
target_link_libraries(TessalyAutomationBench PRIVATE squish PkgConfig::snappy PNG::PNG)
