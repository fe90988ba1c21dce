// The blend files of the main projector family's codec (".K7VB", ".K7VL", ".K7VC"): the bytes
// are a file, decoded into its channels and read for the name its header stores. A decoded file
// has 1, 3 or 9 channels of exactly width × height samples, none above 0x8000. Refusals answer
// E_INVALIDARG or E_NOTIMPL, or raise std::out_of_range (a header cut short, a sample out of
// range) or std::invalid_argument (an unknown block type); anything else that escapes is a
// finding.
#include "FuzzSupport.h"
#include "DeviceManager/Ombrin/codec/BlendCodec.h"
#include "DeviceManager/Ombrin/codec/Vento4Codec.h"
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PlyraFuzz::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Vento4CodecLib::DecodedBlend blend;
    HRESULT result = E_FAIL;
    try {
        result = Vento4CodecLib::decodeBlendBytes(data, size, blend);
    } catch (const std::out_of_range&) {
    } catch (const std::invalid_argument&) {
    }
    if (result == S_OK) {
        const std::size_t samples = std::size_t(blend.width) * std::size_t(blend.height);
        const std::size_t count = blend.channels.size();
        if (count != 1 && count != 3 && count != 9)
            __builtin_trap();
        for (const auto& channel : blend.channels) {
            if (channel.size() != samples)
                __builtin_trap();
            for (const std::uint16_t sample : channel)
                if (sample > 0x8000)
                    __builtin_trap();
        }
    } else if (result != E_FAIL && result != E_INVALIDARG && result != E_NOTIMPL) {
        __builtin_trap();
    }
    std::unique_ptr<Vento4CodecLib::IVento4Codec, Vento4CodecLib::ReleaseCodec> codec(
        Vento4CodecLib::createVento4Codec());
    std::u16string name;
    if (codec->readFileName(data, size, name) == S_OK && result == S_OK && name != blend.name)
        __builtin_trap();  // the decoder and the header reading agree on the name
    return 0;
}
