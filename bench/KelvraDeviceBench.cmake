# The round trips go to the tests' PQZ projector; the codec warp runs over the tests' vector
# fields, the signature reference calls OpenSSL itself.
target_link_libraries(KelvraDeviceBench PRIVATE PlyraTestKelvraPeers KelvraClientApi Transforms TransformsTesting
                                                OmbrinCodec OpenSSL::Crypto Qt5::Core Qt5::Network)
