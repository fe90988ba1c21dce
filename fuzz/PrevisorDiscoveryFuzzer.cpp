// What the Previsor locator reads from Prelumen servers. The first byte chooses the reply and
// the size of the reads (1 to 64 bytes, or whole):
//  - the local server's list of endpoint pipes;
//  - a server's answer to the multicast probe (its length in the next byte; read up to its
//    first zero byte, as the prober does), then the server's list of endpoint ports;
//  - an endpoint's answers to the template's questions for its details.
// The replies come over a link of the input's bytes, on a virtual clock, so that silence costs
// no time. Refusals raise the exception family (the locator skips that server); anything else
// that escapes is a finding.
#include "FuzzSupport.h"
#include "MemoryLink.h"
#include "DeviceManager/Previsor/device/PrevisorType.h"
#include "DeviceManager/Previsor/locator/PrevisorLocator.h"
#include "DeviceManager/Previsor/locator/PrevisorTemplate.h"
#include "DeviceManager/Jaydev/ProcessClock.h"
#include "Common/HalvaneException.h"
#include "Communicator/CommunicatorTemplate.h"
#include "DeviceHub/DeviceTemplate.h"
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr std::chrono::milliseconds kCallTimeout{500};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PlyraFuzz::quietLogs();
    getPrevisorType();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PlyraFuzz::Cursor cursor(data, size);
    const std::uint8_t mode = cursor.byte();
    const int chunk = mode & 0x40 ? 1 + (mode & 0x3F) : 1 << 16;
    switch (mode % 3) {
    case 0: {
        PlyraFuzz::MemoryLink link(cursor.rest(), chunk);
        Jaydev::ProcessClock::Scope clock([&link] { return link.nowMs(); });
        try {
            for (const auto& endpoint : PrevisorLocator::askLocalEndpoints(&link, kCallTimeout))
                if (!endpoint || endpoint->getType().empty())
                    __builtin_trap();
        } catch (const HalvaneExceptionBase&) {
        }
        break;
    }
    case 1: {
        std::string datagram;
        for (std::uint8_t length = cursor.byte(); length > 0; --length)
            datagram += static_cast<char>(cursor.byte());
        (void)PrevisorLocator::announcedPort(std::string(datagram.c_str(), std::strlen(datagram.c_str())));
        PlyraFuzz::MemoryLink link(cursor.rest(), chunk);
        Jaydev::ProcessClock::Scope clock([&link] { return link.nowMs(); });
        try {
            (void)PrevisorLocator::askEndpointPorts(&link, kCallTimeout);
        } catch (const HalvaneExceptionBase&) {
        }
        break;
    }
    default: {
        PlyraFuzz::MemoryLink link(cursor.rest(), chunk);
        Jaydev::ProcessClock::Scope clock([&link] { return link.nowMs(); });
        const PrevisorTemplate found(CommunicatorTemplate(&link), kCallTimeout);
        const DeviceTemplateDetails details = found.getDetails(&link);
        if (!details.isValid() && (!details.getId().empty() || !details.getMac().empty()))
            __builtin_trap();  // a refused endpoint has no details
        break;
    }
    }
    return 0;
}
