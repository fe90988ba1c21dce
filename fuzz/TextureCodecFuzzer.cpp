// The automation library's readers of outside bytes: DDS textures (both block kinds), TsyBmap
// bitmaps, snapped data and PNGs. The first byte picks the reader and the output's size, the
// rest is the input; every refusal is a result, and the sanitizers watch every write.
#include "automation/exports/AutomationExports.h"
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::uint8_t pick = data[0];
    const std::vector<std::uint8_t> input(data + 1, data + size);  // its own buffer: reads past it are seen
    const int n = static_cast<int>(input.size());
    const bool alpha = (pick & 0x08) != 0;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(1 + ((pick >> 4) << 8)));  // 1 to 3841 bytes
    const int outSize = static_cast<int>(out.size());
    int result = 0;
    switch (pick & 0x07) {
    case 0: result = AutoDdsUncompress(input.data(), n, out.data(), outSize, alpha); break;
    case 1: result = AutoYCoCgUncompress(input.data(), n, out.data(), outSize, alpha); break;
    case 2: {
        int32_t width = 0, height = 0;
        AutoDdsGetUncompressedDataSizeFromTsyBmap(input.data(), n, &width, &height, false);
        const std::int64_t rowBytes = static_cast<std::int64_t>(width) * (alpha ? 4 : 3);
        const int stride = rowBytes > 0 && rowBytes <= 0x7FFFFFFF ? static_cast<int>(rowBytes) : 1;
        result = AutoDdsReadTsyBmap(input.data(), n, out.data(), stride, outSize, alpha, width, height);
        break;
    }
    case 3: {
        std::uint8_t format = 0;
        int32_t first = 0, second = 0, length = 0;
        AutoSnpAnalyzeSnappedData(input.data(), n, &format, &first, &second, &length);
        result = AutoSnpUnsnap(input.data(), n, out.data(), outSize);
        break;
    }
    default: {
        const int width = 1 + (pick >> 4);
        result = AutoPngUncompress(input.data(), n, out.data(), outSize, alpha, width, width);
        break;
    }
    }
    if (result < 0 || result > 6)
        __builtin_trap();  // every answer is one of the documented results
    return 0;
}
