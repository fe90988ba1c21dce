#pragma once

#include "DeviceManager/Ombrin/codec/BinaryBuilder.h"
#include "Device/Commands/Geometry.h"
#include "System/ComBase.h"
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace Halvane::Transforms {
class VectorField;
}

// The family's geometry codec: warp fields into ".K7VW" files, grey channels into ".K7VB",
// ".K7VL" and ".K7VC" blend files and back. Names are UTF-16 code units.
namespace Vento4CodecLib {

/// The blend kind the caller chooses; it picks the file's kind letter and sample encoding.
enum BlendType : std::int32_t {
    WhiteLevelBlend = 0,
    WhiteLevelBlend_CanvasUniformity = 1,
    BlackLevelBlend_Vento4_FixedOffset = 2,
    BlackLevelBlend_Vento5_HalfFloat0To1 = 3,
    BlackLevelBlend_Vento5_HalfFloat0To32768 = 4,
};

/// One channel of 16-bit samples, rows without gaps. With `sampleRange` 0 the codec lowers
/// every sample above 0x8000 to 0x8000 in this buffer before encoding; other values keep them.
struct BlendChannel {
    std::uint16_t* samples = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t pitch = 0;
    std::int32_t sampleRange = 0;
};

/// How one line was encoded: the quantisation level, the encodes tried, the words written and
/// the threshold increment reached.
struct LineEncodeStats {
    std::int32_t level = 0;
    std::int32_t iterations = 0;
    std::int32_t compressedSize = 0;
    std::int32_t thresholdIncrement = 0;
};
/// Per channel, per line.
using BlendStatistics = std::vector<std::vector<LineEncodeStats>>;

/// A blend file read back: kind 0 for "B", 1 for "C", 2 + the sample encoding for "L".
struct DecodedBlend {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t kind = 0;
    std::u16string name;
    std::vector<std::vector<std::uint16_t>> channels;
};

/// The caller's limits on a warp encode. A latency limit of 0 or less and a tilt of 0 or
/// less mean none.
struct Constraints {
    std::int32_t minimumVerticalStep = 128;
    std::int32_t maximumVerticalStep = 4095;
    std::int32_t latencyLimit = 0;
    float maximumTiltDegrees = 0.0f;
};

/// A warp beyond what the projector can take; the encoder raises the latency kind (2).
class WarpLimitationException : public std::exception {
public:
    WarpLimitationException(int kind, double threshold, double actual);
    const char* what() const noexcept override { return m_message.c_str(); }
    int kind() const { return m_kind; }
    double threshold() const { return m_threshold; }
    double actual() const { return m_actual; }

private:
    int m_kind;
    double m_threshold;
    double m_actual;
    std::string m_message;
};

/// {800F5B03-F9A1-4EDB-AE41-3A62D2AAA293}
inline constexpr IID IID_IVento4Codec = {0x800F5B03, 0xF9A1, 0x4EDB, {0xAE, 0x41, 0x3A, 0x62, 0xD2, 0xAA, 0xA2, 0x93}};

/// The codec object: reference counted; one thread at a time (the warp encode's row solve
/// runs its own parallel loop). The cancellation integer is read without a lock.
class IVento4Codec : public IUnknown {
public:
    /// A white-level blend file written to `path`: 0, or E_FAIL when the file cannot be written.
    virtual HRESULT encodeWhiteBlendToFile(std::vector<BlendChannel>& channels, const std::string& path,
                                           const std::u16string& name) = 0;
    /// 0, E_INVALIDARG for a file that cannot be read or does not hold what it claims,
    /// E_NOTIMPL for an unknown kind letter.
    virtual HRESULT decodeBlendFile(const std::string& path, DecodedBlend& out) = 0;
    /// Frees a buffer made with new[] and clears the pointer.
    virtual HRESULT freeBuffer(std::uint8_t** buffer) = 0;
    /// Appends one blend file of 1, 3 or 9 channels to the builder; 0. Raises
    /// std::runtime_error "Block numbers are not one of 1, 3, 9" and the line encoder's errors.
    virtual HRESULT encodeBlend(BinaryBuilder& builder, std::vector<BlendChannel>& channels, const std::u16string& name,
                                BlendType kind, BlendStatistics& statistics, bool fastSearch) = 0;
    /// Appends one warp file; 0, E_ABORT when cancelled, E_INVALIDARG for a field whose input
    /// and output sizes differ or are empty.
    virtual HRESULT encodeWarp(BinaryBuilder& builder, const Halvane::Transforms::VectorField& field, bool area,
                               bool horizontalVariant, const std::u16string& name, const Constraints& constraints) = 0;
    /// The name stored in a codec file's header; 1 when the bytes cannot hold one.
    virtual HRESULT readFileName(const std::uint8_t* bytes, std::size_t count, std::u16string& name) = 0;
    /// The smallest pixel area and the latency of a field, both 16.16.
    virtual HRESULT measureWarp(const Halvane::Transforms::VectorField& field, std::uint32_t& area,
                                std::uint32_t& latency) = 0;
    /// Cancelled while `watched` is set and differs from `expected`.
    virtual HRESULT setCancellation(int expected, const std::atomic<int>* watched) = 0;
    /// The segments where the last encoded warp departs from the wanted one; 1 before an
    /// encode has succeeded, E_POINTER for null.
    virtual HRESULT getWarpSegments(
        std::vector<Halvane::DeviceFramework2::Device::Geometry::WarpEncodeSegment>* out) = 0;

protected:
    virtual ~IVento4Codec() = default;
};

/// A new codec with one reference.
IVento4Codec* createVento4Codec();

/// Deleter for owners of a codec: gives the reference back.
struct ReleaseCodec {
    void operator()(IVento4Codec* codec) const {
        if (codec)
            codec->Release();
    }
};

/// Base64 of bytes (standard alphabet, "=" padding) and back; decoding stops at "=" or at
/// the first character outside the alphabet.
std::string base64Encode(const void* bytes, std::size_t length);
std::string base64Decode(const std::string& text);

}  // namespace Vento4CodecLib
