# The round trips go to the tests' PQZ projector.
target_link_libraries(KelvraClientApiBench PRIVATE PlyraTestKelvraPeers Qt5::Core Qt5::Network)
# The status-list reading is measured beside Qt's own DOM parse of the same text.
target_link_libraries(KelvraClientApiBench PRIVATE Qt5::Xml)
