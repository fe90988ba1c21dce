set_target_properties(DeviceLinkBench PROPERTIES AUTOMOC ON)
target_link_libraries(DeviceLinkBench PRIVATE PlyraWebSocketPeer PkgConfig::jsoncpp Qt5::Core Qt5::Network Qt5::WebSockets TBB::tbb)
