// What the media-server plug-in reads from the network and the developer configuration: the
// first byte chooses a health datagram, a presence datagram or an address text, the rest is it.
// Refusals are the standard length-error and invalid-argument exceptions (the datagram listener
// logs them and goes on), and for an address the conversion's out-of-range error; a packet taken
// must have the length its size field claims. Anything else that escapes is a finding.
#include "FuzzSupport.h"
#include "DeviceManager/Tessaly/discovery/TessalyPackets.h"
#include "Common/Network/IPv4Address.h"
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PlyraFuzz::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PlyraFuzz::Cursor cursor(data, size);
    const std::uint8_t mode = cursor.byte();
    const std::vector<std::uint8_t> datagram(data + (size ? 1 : 0), data + size);
    switch (mode % 3) {
    case 0:
        try {
            const TessalyHealthPacket packet(datagram);
            if (datagram.size() < 20 || ((datagram[14] << 8) | datagram[15]) != static_cast<int>(datagram.size()) ||
                packet.address.octets.size() != 4)
                __builtin_trap();
        } catch (const std::length_error&) {
        } catch (const std::invalid_argument&) {
        }
        break;
    case 1:
        try {
            const TessalyMultiUserPresencePacket packet(datagram);
            if (datagram.size() < 29 || datagram[4] != 11 || packet.address.octets.size() != 4)
                __builtin_trap();
        } catch (const std::length_error&) {
        } catch (const std::invalid_argument&) {
        }
        break;
    default:
        try {
            const auto address = Halvane::IPv4Address::parse(PlyraFuzz::text(datagram.data(), datagram.size()));
            if (address && address->octets.size() != 4)
                __builtin_trap();
        } catch (const std::invalid_argument&) {
        } catch (const std::out_of_range&) {
        }
        break;
    }
    return 0;
}
