/*
 * Checks that the two discovery packet types decode a valid datagram and refuse a damaged one with
 * an exact message. The two constant datagrams are the starting point for the cases, which copy
 * them and then lengthen, shorten or alter the copy. Decoding happens in the packet's constructor,
 * so the refusal tests run it through one template helper that turns the exception into its text
 * and a flag for its type. Text and type are then compared with the expected ones.
 */
#include "DeviceManager/Tessaly/discovery/TessalyPackets.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The packets as a media server at 10.0.0.5 sends them, written out byte by byte.
const Bytes health = {0x51, 0x5A, 0x5F, 0x45, 0x4E, 0x5F, 0x48, 0x45, 0x41, 0x4C,
                      0x54, 0x48, 0x00, 0x01, 0x00, 0x14, 0x05, 0x00, 0x00, 0x0A};
// Bytes 0 to 3 hold the total size with the high byte first (0x1D = 29), byte 4 the name length
// (11), bytes 5 to 15 the name, and byte 16 the protocol (3). Two words follow, high byte first,
// at 17 (7) and 21 (the domain, 3), and then the address with its last octet first. The offsets
// changed in the tests below rely on this layout.
const Bytes presence = {0x00, 0x00, 0x00, 0x1D, 0x0B, 0x4D, 0x55, 0x5F, 0x50, 0x72, 0x65, 0x73, 0x65, 0x6E, 0x63,
                        0x65, 0x03, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x03, 0x05, 0x00, 0x00, 0x0A};

// Takes the bytes by value, so the shared constants stay intact and calls can be nested to change
// several bytes.
Bytes changed(Bytes bytes, std::size_t at, std::uint8_t value) {
    bytes[at] = value;
    return bytes;
}

// Builds the packet only for its exception. The flag is written only when one of the two expected
// types is caught; an exception of another type leaves the function and fails the test.
template <typename Packet>
std::string refusal(const Bytes& bytes, bool& lengthError) {
    try {
        Packet packet(bytes);
    } catch (const std::length_error& e) {
        lengthError = true;
        return e.what();
    } catch (const std::invalid_argument& e) {
        lengthError = false;
        return e.what();
    }
    return "(accepted)";
}

struct Refusal {
    const char* what;
    Bytes bytes;
    bool lengthError;
    std::string text;
};

}  // namespace

TEST(TessalyPackets, AHealthPacketCarriesItsAddressLastOctetFirst) {
    const TessalyHealthPacket packet(health);
    EXPECT_EQ(packet.address, Halvane::IPv4Address(10, 0, 0, 5));
    Bytes longer = health;
    longer.insert(longer.end(), {0xAA, 0xBB, 0xCC});
    // Byte 15 is the low byte of the claimed size, raised with the three added bytes: 20 + 3 = 23.
    longer[15] = 23;
    EXPECT_EQ(TessalyHealthPacket(longer).address, Halvane::IPv4Address(10, 0, 0, 5)) << "later bytes ignored";
    const TessalyHealthPacket copy = packet;
    EXPECT_EQ(copy.address, packet.address);
}

TEST(TessalyPackets, APresencePacketCarriesDomainAndAddress) {
    const TessalyMultiUserPresencePacket packet(presence);
    EXPECT_EQ(packet.firstWord, 7u);
    EXPECT_EQ(packet.domain, 3u);
    EXPECT_EQ(packet.address, Halvane::IPv4Address(10, 0, 0, 5));
    Bytes longer = presence;
    longer.insert(longer.end(), {1, 2, 3, 4});
    // The claimed size has to follow the real one here too: 29 + 4 = 33.
    longer[3] = 33;
    EXPECT_EQ(TessalyMultiUserPresencePacket(longer).domain, 3u) << "later bytes ignored";
    // Bytes 21 and 24 are the highest and lowest of the domain, so 0xFF0000FE shows both the byte
    // order and that the top bit does not make it negative.
    const Bytes bigDomain = changed(changed(presence, 21, 0xFF), 24, 0xFE);
    EXPECT_EQ(TessalyMultiUserPresencePacket(bigDomain).domain, 0xFF0000FEu);
}

TEST(TessalyPackets, HealthRefusalsSayWhy) {
    // The high byte cases prove that both bytes count: protocol 0x0101 reads as 257 and size
    // 0x0114 as 276.
    const Refusal cases[] = {
        {"short", Bytes(health.begin(), health.end() - 1), true,
         "TessalyHealthPacket must be at least 20 bytes in length, not : 19"},
        {"empty", {}, true, "TessalyHealthPacket must be at least 20 bytes in length, not : 0"},
        {"name", changed(health, 0, 'q'), false, "TessalyHealthPacket name mismatch: qZ_EN_HEALTH"},
        {"protocol", changed(health, 13, 2), false, "TessalyHealthPacket only supports protocol 1 and not 2"},
        {"protocol high byte", changed(health, 12, 1), false,
         "TessalyHealthPacket only supports protocol 1 and not 257"},
        {"size", changed(health, 15, 21), true,
         "TessalyHealthPacket size mismatch: received a 20 byte packet that claims to span 21 bytes."},
        {"size high byte", changed(health, 14, 1), true,
         "TessalyHealthPacket size mismatch: received a 20 byte packet that claims to span 276 bytes."},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        bool lengthError = false;
        EXPECT_EQ(refusal<TessalyHealthPacket>(c.bytes, lengthError), c.text);
        EXPECT_EQ(lengthError, c.lengthError);
    }
}

TEST(TessalyPackets, PresenceRefusalsSayWhy) {
    // A length of 12 makes the name swallow the protocol byte that follows it, which is why the
    // expected text ends in \x03.
    Bytes longName = changed(presence, 4, 12);
    Bytes pastTheEnd = changed(presence, 4, 200);
    // Setting byte 0 to 1 claims 0x0100001D bytes, which is 16777216 + 29 = 16777245.
    const Refusal cases[] = {
        {"short", Bytes(presence.begin(), presence.end() - 1), true,
         "TessalyMultiUserPresencePacket must be at least 29 bytes in length, not : 28"},
        {"size", changed(presence, 3, 30), true,
         "TessalyMultiUserPresencePacket size mismatch: received a 29 byte packet that claims to span 30 bytes."},
        {"size high byte", changed(presence, 0, 1), true,
         "TessalyMultiUserPresencePacket size mismatch: received a 29 byte packet that claims to span 16777245 "
         "bytes."},
        {"name length 12", longName, false,
         std::string("TessalyMultiUserPresencePacket name mismatch: MU_Presence\x03")},
        // The name is read up to the datagram's end; the exception's text ends at its first zero byte.
        {"name length past the end", pastTheEnd, false,
         std::string("TessalyMultiUserPresencePacket name mismatch: MU_Presence\x03")},
        {"name length 0", changed(presence, 4, 0), false, "TessalyMultiUserPresencePacket name mismatch: "},
        {"name", changed(presence, 5, 'm'), false, "TessalyMultiUserPresencePacket name mismatch: mU_Presence"},
        {"protocol", changed(presence, 16, 2), false,
         "TessalyMultiUserPresencePacket only supports protocol 3 and not 2"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        bool lengthError = false;
        EXPECT_EQ(refusal<TessalyMultiUserPresencePacket>(c.bytes, lengthError), c.text);
        EXPECT_EQ(lengthError, c.lengthError);
    }
}
