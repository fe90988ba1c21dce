/*
 * Converts runs of pixels between sample layouts and depths through a table of 256 template
 * instances, one for each ordered pair of the sixteen format codes. The public entry turns its two
 * run-time codes into a function pointer by two nested lookups, source first and then target, and
 * calls that routine once for the whole run. Inside a routine the layouts and depths are
 * compile-time constants, so no format is tested per pixel. Each pixel is loaded into a small
 * array, its samples are mapped to the target channels and converted in depth, and the result is
 * stored. No state is kept between calls.
 */
#include "DeviceManager/Ombrin/image/PixelConversion.h"

#include "DeviceManager/Ombrin/image/PixelAccessor.h"
#include "DeviceManager/Ombrin/image/image_t.h"

#include <cstring>
#include <utility>

namespace {

template <std::int32_t Depth>
using SampleType = typename ImagePixel::SampleOf<Depth>::type;

// Copying through memcpy lets the address be unaligned for T, where reading through a cast pointer
// would not. The bytes are taken in native order, which PixelAccessor.h requires to be
// little-endian.
template <typename T>
T load(const std::uint8_t* bytes) {
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

template <typename T>
void store(std::uint8_t* bytes, T value) {
    std::memcpy(bytes, &value, sizeof value);
}

// The opaque alpha of a depth. It differs from a widened 8-bit maximum: RGB_8 to RGBA_16 gets
// alpha 0xFFFF, while an RGBA_8 alpha of 255 arrives as 0xFF00.
template <std::int32_t Depth>
constexpr SampleType<Depth> fullScale() {
    if constexpr (Depth == 0x00)
        return 0xFF;
    else if constexpr (Depth == 0x10)
        return 0xFFFF;
    else if constexpr (Depth == 0x20)
        return 0xFFFFFFFFu;
    else
        return 1.0f;
}

// A float sample clamped to [0, 1]; NaN and everything not above 0 become 0.
inline float clampUnit(float v) {
    if (!(v > 0.0f))
        return 0.0f;
    if (!(v < 1.0f))
        return 1.0f;
    return v;
}

template <std::int32_t From, std::int32_t To>
SampleType<To> convertSample(SampleType<From> v) {
    // Equal depths pass the sample through unclamped, so RGBA_FLOAT to RGB_FLOAT keeps a value
    // such as 2.5.
    if constexpr (From == To) {
        return v;
    } else if constexpr (From == 0x40) {
        if constexpr (To == 0x00) {
            // The cast truncates: 0.5 gives 127.5 and is stored as 127.
            return static_cast<std::uint8_t>(clampUnit(v) * 255.0f);
        } else if constexpr (To == 0x10) {
            return static_cast<std::uint16_t>(clampUnit(v) * 65535.0f);
        } else {
            // 1.0 times 2^32 does not fit 32 bits, and casting it would be undefined, so it is
            // answered first. The largest float below 1 gives 4294967040, which fits. NaN fails
            // this test and the next one, and ends as 0.
            if (v >= 1.0f)
                return 0xFFFFFFFFu;
            const float raised = v > 0.0f ? v : 0.0f;
            return static_cast<std::uint32_t>(double(raised) * 4294967296.0);
        }
    } else if constexpr (To == 0x40) {
        if constexpr (From == 0x00)
            return float(v) / 255.0f;
        else if constexpr (From == 0x10)
            return float(v) / 65535.0f;
        else
            return float(v) * 0x1p-32f;
    } else {
        // Integer to integer: shift by the difference of the sample widths.
        constexpr int fromBits = 8 * int(sizeof(SampleType<From>));
        constexpr int toBits = 8 * int(sizeof(SampleType<To>));
        // The sample is cast to the wider type before the shift, so no high bit is lost: 0x12
        // becomes 0x12000000 at 32 bits, and narrowing it by 24 returns 0x12.
        if constexpr (toBits > fromBits)
            return static_cast<SampleType<To>>(SampleType<To>(v) << (toBits - fromBits));
        else
            return static_cast<SampleType<To>>(v >> (fromBits - toBits));
    }
}

template <typename T>
T largest(T a, T b, T c) {
    T m = a > b ? a : b;
    return c > m ? c : m;
}

// One pair of codes: the channel table applied to every pixel of the run.
template <std::int32_t Source, std::int32_t Target>
void convertRun(std::int64_t count, const std::uint8_t* source, std::uint8_t* target) {
    if constexpr (Source == Target) {
        // Identical codes need no per-sample work. The size cast relies on convertPixels letting
        // only positive counts through.
        std::memcpy(target, source, std::size_t(count) * std::size_t(bytesPerPixel(Source)));
    } else {
        constexpr std::int32_t sourceDepth = imageDepthCode(Source);
        constexpr std::int32_t targetDepth = imageDepthCode(Target);
        using In = SampleType<sourceDepth>;
        using Out = SampleType<targetDepth>;
        constexpr int sourceLayout = imageLayoutCode(Source);
        constexpr int targetLayout = imageLayoutCode(Target);
        constexpr int inChannels = imageChannelCount(Source);
        constexpr int outChannels = imageChannelCount(Target);
        constexpr Out full = fullScale<targetDepth>();
        constexpr Out zero = 0;
        const auto conv = convertSample<sourceDepth, targetDepth>;
        // The alpha of an RGB or RGBA source: its own, or full scale when it has none.
        const auto alphaOf = [&](const In* in) -> Out {
            if constexpr (sourceLayout == 2)
                return conv(in[3]);
            else
                return full;
        };

        for (std::int64_t i = 0; i < count; ++i) {
            In in[4];
            // Only the first inChannels entries are filled, so the branches below may read no
            // others. Likewise each branch must set the first outChannels entries of out.
            for (int c = 0; c < inChannels; ++c)
                in[c] = load<In>(source + c * sizeof(In));
            Out out[4];
            if constexpr (sourceLayout == 1 || sourceLayout == 2) {
                // RGB or RGBA (r, g, b[, a])
                if constexpr (targetLayout == 1 || targetLayout == 2) {
                    out[0] = conv(in[0]);
                    out[1] = conv(in[1]);
                    out[2] = conv(in[2]);
                    if constexpr (targetLayout == 2)
                        out[3] = alphaOf(in);
                } else {
                    // The largest sample is picked at source depth, so only one conversion is
                    // needed.
                    out[0] = conv(largest(in[0], in[1], in[2]));
                    if constexpr (targetLayout == 4)
                        out[1] = alphaOf(in);
                }
            } else if constexpr (sourceLayout == 3) {
                // GREY (v)
                const Out v = conv(in[0]);
                out[0] = v;
                if constexpr (targetLayout == 1 || targetLayout == 2) {
                    out[1] = v;
                    out[2] = v;
                    if constexpr (targetLayout == 2)
                        out[3] = full;
                } else if constexpr (targetLayout == 4) {
                    out[1] = zero;
                }
            } else {
                // GREY_ALPHA (v, a)
                const Out v = conv(in[0]);
                const Out a = conv(in[1]);
                out[0] = v;
                if constexpr (targetLayout == 1) {
                    out[1] = a;
                    out[2] = zero;
                } else if constexpr (targetLayout == 2) {
                    out[1] = v;
                    out[2] = v;
                    out[3] = a;
                } else if constexpr (targetLayout == 4) {
                    out[1] = a;
                }
            }
            for (int c = 0; c < outChannels; ++c)
                store<Out>(target + c * sizeof(Out), out[c]);
            // Both pointers advance by whole pixels, for example 6 and 4 bytes for RGB_16 to
            // RGBA_8. Pixels must therefore lie back to back, without row padding inside a run.
            source += inChannels * sizeof(In);
            target += outChannels * sizeof(Out);
        }
    }
}

using Routine = void (*)(std::int64_t, const std::uint8_t*, std::uint8_t*);

// The order is free, but the length must match the index sequence made in convertPixels: a code
// outside that sequence would never be found.
constexpr std::int32_t kCodes[16] = {RGB_8,     RGBA_8,        GREY_8,     GREY_ALPHA_8,    RGB_16,  RGBA_16,
                                     GREY_16,   GREY_ALPHA_16, RGB_32,     RGBA_32,         GREY_32, GREY_ALPHA_32,
                                     RGB_FLOAT, RGBA_FLOAT,    GREY_FLOAT, GREY_ALPHA_FLOAT};

// The fold compares the target with each table entry. The codes are distinct, so at most one
// assignment happens, and an unknown target leaves the pointer null.
template <std::int32_t Source, std::size_t... I>
Routine routineFrom(std::int32_t target, std::index_sequence<I...>) {
    Routine routine = nullptr;
    ((target == kCodes[I] ? (routine = &convertRun<Source, kCodes[I]>, 0) : 0), ...);
    return routine;
}

template <std::size_t... I>
Routine routineFor(std::int32_t source, std::int32_t target, std::index_sequence<I...> codes) {
    Routine routine = nullptr;
    ((source == kCodes[I] ? (routine = routineFrom<kCodes[I]>(target, codes), 0) : 0), ...);
    return routine;
}

}  // namespace

void convertPixels(std::int32_t sourceFormat, std::int32_t targetFormat, std::int64_t count, const std::uint8_t* source,
                   std::uint8_t* target) {
    const Routine routine = routineFor(sourceFormat, targetFormat, std::make_index_sequence<16>());
    // A null routine means that one of the codes is not in the table.
    if (routine && count > 0)
        routine(count, source, target);
}
