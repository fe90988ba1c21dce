# The benchmark talks to the tests' WebSocket peer; it is there also when the tests are not built.
if(NOT TARGET PlyraWebSocketPeer)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/peers/websocket ${PROJECT_BINARY_DIR}/bench/websocket-peer)
endif()
set_target_properties(DeviceLinkBench PROPERTIES AUTOMOC ON)
target_link_libraries(DeviceLinkBench PRIVATE PlyraWebSocketPeer PkgConfig::jsoncpp Qt5::Core Qt5::Network Qt5::WebSockets TBB::tbb)
