// A geometry file downloaded from a projector of the main family, read back into the warp's
// XML as the plug-in reads it: a JSON mesh becomes a radial-basis warp's XML, a codec warp
// file (".K7VW") gives the XML its header stores. The name a codec file's header gives must
// come back the same from a warp file written with it, unless it holds zero units. Nothing may escape.
#include "FuzzSupport.h"
#include "DeviceManager/Ombrin/codec/CodecFormat.h"
#include "DeviceManager/Ombrin/codec/Vento4Codec.h"
#include "DeviceManager/Ombrin/geometry/OmbrinWarpImpl.h"
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PlyraFuzz::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    OmbrinWarpImpl warp(nullptr);
    (void)warp.decodeWarpXmlPayload(bytes);
    (void)warp.decodeBlendXmlPayload(bytes);

    std::unique_ptr<Vento4CodecLib::IVento4Codec, Vento4CodecLib::ReleaseCodec> codec(
        Vento4CodecLib::createVento4Codec());
    std::u16string name;
    if (codec->readFileName(bytes.data(), bytes.size(), name) != S_OK || name.find(u'\0') != std::u16string::npos)
        return 0;
    // Written into a warp file of its own, a name without zero units reads back unchanged (the
    // zeros that align the first section are not part of the name).
    const Vento4CodecLib::Words section = Vento4CodecLib::makeSection({});
    Vento4CodecLib::WarpFileContent content;
    content.name = name;
    content.inputWidth = 1;
    content.inputHeight = 1;
    content.horizontal = &section;
    content.vertical = &section;
    const std::vector<std::uint8_t> file = Vento4CodecLib::makeWarpFile(content);
    std::u16string back;
    if (codec->readFileName(file.data(), file.size(), back) != S_OK || back != name)
        __builtin_trap();
    return 0;
}
