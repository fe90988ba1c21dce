# The benchmark talks to the tests' JSON-RPC projector and the named-pipe double; they are
# there also when the tests are not built.
if(NOT TARGET PlyraTestProjector)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/peers ${PROJECT_BINARY_DIR}/bench/peers)
endif()
target_link_libraries(PlatformCommunicatorBench PRIVATE PlyraTestProjector PlatformTesting)
