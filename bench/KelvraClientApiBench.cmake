# The round trips go to the tests' PQZ projector.
target_link_libraries(KelvraClientApiBench PRIVATE PlyraTestKelvraPeers Qt5::Core Qt5::Network)
