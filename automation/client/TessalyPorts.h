#pragma once

#include <cstdint>

/// The media server's ports: TCP 6211 and UDP 6212, unless $HALVANE_TESSALY_TCP_PORT and
/// $HALVANE_TESSALY_UDP_PORT name others (a number from 1 to 65535; anything else is ignored).
struct TessalyPorts {
    static constexpr uint16_t kDefaultTcpPort = 6211;
    static constexpr uint16_t kDefaultUdpPort = 6212;

    uint16_t tcp = kDefaultTcpPort;
    uint16_t udp = kDefaultUdpPort;

    /// The ports as the environment sets them now.
    static TessalyPorts fromEnvironment();
};
