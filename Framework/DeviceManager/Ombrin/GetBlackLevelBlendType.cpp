#include "DeviceManager/Ombrin/GetBlackLevelBlendType.h"

#include "DeviceManager/Ombrin/BlendEncodingStats.h"
#include "DeviceManager/Ombrin/device/OmbrinSettings.h"
#include "DeviceManager/Ombrin/image/BlendImageKernels.h"
#include "DeviceManager/Ombrin/image/image_t.h"
#include "DeviceManager/Jaydev/DeviceMessage.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include "Devices/BlendTools.h"
#include "Common/Utf.h"
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Halvane {
namespace {

using Conversion = std::function<BlendSamples(const image_t&)>;
using OwnCodec = std::unique_ptr<Vento4CodecLib::IVento4Codec, Vento4CodecLib::ReleaseCodec>;

OwnCodec makeCodec() {
    return OwnCodec(Vento4CodecLib::createVento4Codec());
}

BlendEncodeResult encodeColorBlendWithCodec(const ColorBlendParams& params, Vento4CodecLib::IVento4Codec& codec,
                                            Vento4CodecLib::BlendType kind, std::int32_t sampleRange,
                                            const Conversion& conversion) {
    BlendEncodeResult result;
    result.name = params.name;
    result.xml = params.xml;
    const std::size_t count = params.images.size();
    // BlendTools::createImage answers null for a blend without any member: refuse it before any work.
    for (std::size_t i = 0; i < count; ++i)
        if (!params.images[i])
            throw std::logic_error("No image for blend channel " + std::to_string(i));

    std::vector<Vento4CodecLib::BlendChannel> channels(count);
    std::vector<BlendSamples> samples(count);
    const bool dump = OmbrinSettings::dumpBlendImages.value();
    for (std::size_t i = 0; i < count; ++i) {
        const image_t& image = *params.images[i];
        samples[i] = conversion(image);
        channels[i] = Vento4CodecLib::BlendChannel{samples[i].data(), image.width(), image.height(), 2 * image.width(),
                                                   sampleRange};
        if (dump) {
            const image_t borrowed(GREY_16, image.width(), image.height(),
                                   reinterpret_cast<std::uint8_t*>(samples[i].data()), ImageBufferMode::Borrow);
            BlendTools::saveToDiagnostics(borrowed, std::to_string(i), blendTypeName(kind), false);
        }
    }
    Vento4CodecLib::BlendStatistics statistics;
    Vento4CodecLib::BinaryBuilder builder(32768);
    const bool fastSearch = OmbrinSettings::optimizeFindBestBlendEncoding.value();
    const std::u16string xml = params.xml.empty() ? std::u16string() : Common::utf8ToUtf16(params.xml);
    codec.encodeBlend(builder, channels, xml, kind, statistics, fastSearch);
    std::uint64_t length = 0;
    const std::uint8_t* bytes = builder.concatenate(length);
    result.bytes.assign(bytes, bytes + length);
    if (OmbrinSettings::logBlendEncodingStats.value())
        result.statistics = formatBlendEncodingStats(statistics);
    return result;
}

}  // namespace

const char* blendTypeName(std::int32_t kind) {
    switch (kind) {
    case 0: return "WhiteLevelBlend";
    case 1: return "WhiteLevelBlend_CanvasUniformity";
    case 2: return "BlackLevelBlend_Vento4_FixedOffset";
    case 3: return "BlackLevelBlend_Vento5_HalfFloat0To1";
    case 4: return "BlackLevelBlend_Vento5_HalfFloat0To32768";
    default: return "BlendType_unknown";
    }
}

BlendEncodeResult Vento4CodecBlendEncode(const ColorBlendParams& params, Vento4CodecLib::IVento4Codec& codec) {
    if (params.images.size() <= 3)
        return encodeColorBlendWithCodec(params, codec, Vento4CodecLib::WhiteLevelBlend, 0, toWhiteBlendSamples);
    return encodeColorBlendWithCodec(params, codec, Vento4CodecLib::WhiteLevelBlend, 2,
                                     toWhiteBlendSamplesForManyChannels);
}

BlendEncodeResult Vento4CodecBlendEncode(const ColorBlendParams& params) {
    OwnCodec codec = makeCodec();
    return Vento4CodecBlendEncode(params, *codec);
}

BlendEncodeResult Vento4CodecBlackLevelBlendFixedPointEncode(const ColorBlendParams& params,
                                                             Vento4CodecLib::IVento4Codec& codec) {
    return encodeColorBlendWithCodec(params, codec, Vento4CodecLib::BlackLevelBlend_Vento4_FixedOffset, 0,
                                     toBlackLevelFixedPointSamples);
}

BlendEncodeResult Vento4CodecBlackLevelBlendFixedPointEncode(const ColorBlendParams& params) {
    OwnCodec codec = makeCodec();
    return Vento4CodecBlackLevelBlendFixedPointEncode(params, *codec);
}

BlendEncodeResult Vento4CodecBlackLevelBlendHalfFloat0To1Encode(const ColorBlendParams& params,
                                                                Vento4CodecLib::IVento4Codec& codec) {
    return encodeColorBlendWithCodec(params, codec, Vento4CodecLib::BlackLevelBlend_Vento5_HalfFloat0To1, 0,
                                     toHalfFloat0To1Samples);
}

BlendEncodeResult Vento4CodecBlackLevelBlendHalfFloat0To1Encode(const ColorBlendParams& params) {
    OwnCodec codec = makeCodec();
    return Vento4CodecBlackLevelBlendHalfFloat0To1Encode(params, *codec);
}

}  // namespace Halvane

Vento4CodecLib::BlendType getBlackLevelBlendType(Jaydev::JsonInterpreter& interpreter, std::int32_t geometryVersion,
                                                 log4cxx::LoggerPtr logger) {
    const Jaydev::DeviceMessage reply = interpreter.sendMethodMsg("geometry:getBlackLevelBlendEncodeFormat");
    const Json::Value value = reply.isResultNullOrError() ? Json::Value() : reply.getValue();
    // Only the JSON signed-integer type counts: 1.0 or "1" is a projector that does not know the method.
    if (reply.isResultNullOrError() || value.type() != Json::intValue) {
        if (logger && logger->isWarnEnabled())
            LOG4CXX_WARN(logger,
                         "projector firmware doesn't recognize geometry:getBlackLevelBlendEncodeFormat "
                         "method; selecting blb type from geometry version: "
                             << geometryVersion);
        return geometryVersion >= 5 ? Vento4CodecLib::BlackLevelBlend_Vento5_HalfFloat0To1
                                    : Vento4CodecLib::BlackLevelBlend_Vento4_FixedOffset;
    }
    const std::int32_t answer = value.asInt();
    switch (answer) {
    case 0: return Vento4CodecLib::BlackLevelBlend_Vento4_FixedOffset;
    case 1: return Vento4CodecLib::BlackLevelBlend_Vento5_HalfFloat0To1;
    case 2: return Vento4CodecLib::BlackLevelBlend_Vento5_HalfFloat0To32768;
    default:
        if (logger && logger->isErrorEnabled())
            LOG4CXX_ERROR(logger, "unrecognized black level blend type value returned: " << answer);
        return Vento4CodecLib::BlackLevelBlend_Vento4_FixedOffset;
    }
}
