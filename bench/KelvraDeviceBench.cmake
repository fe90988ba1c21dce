# The round trips go to the tests' PQZ projector.
target_link_libraries(KelvraDeviceBench PRIVATE PlyraTestKelvraPeers KelvraClientApi Qt5::Core Qt5::Network)
