// What the main projector family's locator reads from the network. The first byte chooses:
//  - a DNS-SD announcement: a host name (its length in the next byte) and a TXT record (its
//    length in the next two), read for the family and the details as a search reads them;
//  - the family probe: the bytes are the projector's answers to "system:getFamily".
// Either way the rest of the bytes then answer the template's own questions for its details
// (id, MAC address, model, power), in reads of a size the next byte chooses. The TXT record
// is read by the system's DNS-SD library, as in a search. Nothing may escape but the
// communicator's DeviceException.
#include "FuzzSupport.h"
#include "MemoryLink.h"
#include "DeviceManager/Ombrin/locator/OmbrinDeviceFinder.h"
#include "Communicator/DeviceException.h"
#include "DeviceHub/DeviceTemplate.h"
#include "System/DnsSd.h"
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

void readDetails(const DeviceTemplate& found, PlyraFuzz::MemoryLink& link) {
    try {
        const DeviceTemplateDetails details = found.getDetails(&link);
        (void)details.getId();
        (void)details.getDescription();
        (void)found.clone()->getDetails(&link);
    } catch (const DeviceException&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PlyraFuzz::quietLogs();
    // Without the system's library every TXT record would read as empty.
    const Halvane::DnsSd::FunctionTable table = Halvane::DnsSd::loadFunctionTable();
    if (!table.txtRecordGetValuePtr || !table.txtRecordContainsKey) {
        std::fprintf(stderr, "OmbrinLocatorFuzzer: the DNS-SD library (libdns_sd.so.1) cannot be loaded\n");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PlyraFuzz::Cursor cursor(data, size);
    const std::uint8_t mode = cursor.byte();
    const int chunk = mode & 0x40 ? 1 + cursor.byte() : 1 << 16;
    if (mode & 1) {
        PlyraFuzz::MemoryLink link(cursor.rest(), chunk);
        std::unique_ptr<DeviceTemplate> found;
        try {
            found = OmbrinDeviceFinder::validateProjectorTypeInternal(&link);
        } catch (const DeviceException&) {
        }
        if (found)
            readDetails(*found, link);
        return 0;
    }
    std::string host;
    for (std::uint8_t length = cursor.byte(); length > 0; --length)
        host += static_cast<char>(cursor.byte());
    std::string txt;
    for (std::uint16_t length = cursor.word(); length > 0; --length)
        txt += static_cast<char>(cursor.byte());
    const auto* record = reinterpret_cast<const unsigned char*>(txt.data());
    const auto txtLength = static_cast<std::uint16_t>(txt.size());
    const int family = OmbrinDeviceFinder::getFamilyFromTxtRecord(txtLength, record);
    PlyraFuzz::MemoryLink link(cursor.rest(), chunk);
    // The announced family, and one of the table's, so that the details are read whatever it says.
    for (const int asked : {family, 64}) {
        const std::unique_ptr<DeviceTemplate> found =
            OmbrinDeviceFinder::createDeviceTemplate(asked, &link, false, txtLength, record, host);
        if (found) {
            if (found->modelId != asked)
                __builtin_trap();
            readDetails(*found, link);
        }
    }
    return 0;
}
