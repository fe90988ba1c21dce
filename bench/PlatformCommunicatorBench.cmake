# The benchmark talks to the tests' JSON-RPC projector and the named-pipe double (there also
# when the tests are not built).
target_link_libraries(PlatformCommunicatorBench PRIVATE PlyraTestProjector PlatformTesting)
