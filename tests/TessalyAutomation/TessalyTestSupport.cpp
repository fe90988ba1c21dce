/*
 * Converts between raw bytes and hexadecimal text, and builds AU_Output objects that talk to a
 * fake server. outputFor() combines the server's ports, an analyzer shared by all such outputs and
 * the short waits, so a test only has to connect.
 */
#include "TessalyTestSupport.h"

#include "automation/network/UT_NetworkHardwareAnalyzer.h"
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace TessalyTest {

std::string bytes(const std::string& hexText) {
    std::string result;
    // The first digit of a pair waits here; -1 means none does. For "57", 5 is kept and 5 * 16 + 7
    // gives 87. Spaces are skipped without touching it, even inside a pair.
    int high = -1;
    for (char c : hexText) {
        int value = -1;
        if (c >= '0' && c <= '9')
            value = c - '0';
        else if (c >= 'A' && c <= 'F')
            value = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            value = c - 'a' + 10;
        else if (c == ' ')
            continue;
        else
            throw std::invalid_argument("not hexadecimal: " + hexText);
        if (high < 0) {
            high = value;
        } else {
            result.push_back(static_cast<char>(high * 16 + value));
            high = -1;
        }
    }
    // A digit still waiting has no partner.
    if (high >= 0)
        throw std::invalid_argument("odd number of digits: " + hexText);
    return result;
}

std::string hex(const uint8_t* data, size_t count) {
    std::string result;
    // Room for a space, two digits and the terminator, the longest piece written below.
    char pair[4];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(pair, sizeof pair, i ? " %02X" : "%02X", data[i]);
        result += pair;
    }
    return result;
}

std::string hex(const std::string& raw) {
    return hex(reinterpret_cast<const uint8_t*>(raw.data()), raw.size());
}

AU_Output::Waits shortWaits() {
    AU_Output::Waits waits;
    waits.answer = std::chrono::milliseconds(800);
    waits.flush = std::chrono::milliseconds(800);
    waits.connect = std::chrono::milliseconds(2000);
    waits.handshake = std::chrono::milliseconds(800);
    waits.backgroundRetry = std::chrono::milliseconds(50);
    return waits;
}

namespace {

// Every test output binds to any local address and lists no adapter, whatever this machine has.
UT_NetworkHardwareAnalyzer& anyAddress() {
    // Static because outputs receive only its address, so it has to outlive each of them.
    static UT_NetworkHardwareAnalyzer analyzer(
        "", [] { return std::vector<Halvane::NetworkAdapters::Adapter>(); }, [] { return uint32_t(0); });
    return analyzer;
}

}  // namespace

std::unique_ptr<AU_Output> outputFor(const PlyraTest::FakeMediaServer& server) {
    TessalyPorts ports;
    // The server must already have its ports, since they are copied once, here.
    ports.tcp = static_cast<uint16_t>(server.tcpPort());
    ports.udp = static_cast<uint16_t>(server.udpPort());
    auto output = std::make_unique<AU_Output>(ports, &anyAddress());
    output->SetWaits(shortWaits());
    return output;
}

}  // namespace TessalyTest
