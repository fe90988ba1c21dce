// The PFM header of the image library: the bytes are the start of a file. A refused header
// comes back all zero; an accepted one (an empty image included) must describe samples that
// lie inside the bytes.
#include "FuzzSupport.h"
#include "DeviceManager/Ombrin/image/PfmHeader.h"
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PlyraFuzz::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const PfmHeaderInfo header = parsePfmHeader(data, size);
    if (header.dataEnd == 0) {
        if (header.width != 0 || header.height != 0 || header.channels != 0 || header.dataOffset != 0)
            __builtin_trap();  // a refusal leaves every field zero
        return 0;
    }
    if (header.channels != 1 && header.channels != 3)
        __builtin_trap();
    if (header.width < 0 || header.height < 0 || header.dataEnd > size || header.dataOffset > header.dataEnd)
        __builtin_trap();
    const std::uint64_t samples = std::uint64_t(header.width) * std::uint64_t(header.height) * header.channels;
    if (header.dataEnd - header.dataOffset != samples * 4)
        __builtin_trap();
    float sum = 0.0f;
    for (std::uint64_t at = header.dataOffset; at + 4 <= header.dataEnd && at < header.dataOffset + 4096; at += 4)
        sum += static_cast<float>(data[at]);  // the samples are readable
    (void)sum;
    return 0;
}
