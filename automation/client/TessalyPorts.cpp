/*
 * Reads the two server ports from the environment, each with its own fallback, so a bad value for
 * one leaves the other alone.
 */
#include "automation/client/TessalyPorts.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace {

uint16_t portOf(const char* variable, uint16_t fallback) {
    const char* text = std::getenv(variable);
    if (!text || !*text)
        return fallback;
    unsigned value = 0;
    const char* end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, value);
    // The whole text must be a number: "6211x" falls back. 65536 does too, as the cast would turn
    // it into 0.
    if (error != std::errc() || stop != end || value == 0 || value > 65535)
        return fallback;
    return static_cast<uint16_t>(value);
}

}  // namespace

TessalyPorts TessalyPorts::fromEnvironment() {
    TessalyPorts ports;
    ports.tcp = portOf("HALVANE_TESSALY_TCP_PORT", kDefaultTcpPort);
    ports.udp = portOf("HALVANE_TESSALY_UDP_PORT", kDefaultUdpPort);
    return ports;
}
