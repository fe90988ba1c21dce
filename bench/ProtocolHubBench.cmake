target_link_libraries(ProtocolHubBench PRIVATE PkgConfig::jsoncpp TBB::tbb)
