#pragma once

#include "DeviceManager/Ombrin/codec/CodecFormat.h"
#include "DeviceManager/Ombrin/codec/Vento4Codec.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Blend channels into line blocks and blend files, and blend files back into samples.
namespace Vento4CodecLib {

/// One parameter block of a blend line, covering pixels first … last.
class _ParameterBlock {
public:
    _ParameterBlock(std::int32_t first, std::int32_t count, std::uint16_t type)
        : m_first(first), m_count(count), m_type(type) {}
    virtual ~_ParameterBlock() = default;
    std::int32_t count() const { return m_count; }
    std::int32_t firstPixel() const { return m_first; }
    std::int32_t lastPixel() const { return m_first + m_count - 1; }
    /// Words of the block, header included.
    virtual std::int32_t words() const = 0;
    std::uint16_t type() const { return m_type; }
    /// Writes the block as pieces of at most 4095 samples.
    virtual void write(Words& out) const = 0;

private:
    std::int32_t m_first;
    std::int32_t m_count;
    std::uint16_t m_type;
};

/// A run: the value repeated count times.
class _RLEBlock : public _ParameterBlock {
public:
    _RLEBlock(std::int32_t first, std::int32_t count, std::uint16_t value)
        : _ParameterBlock(first, count, kRunBlock), m_value(value) {}
    std::int32_t words() const override { return 2; }
    std::uint16_t value() const { return m_value; }
    void write(Words& out) const override;

private:
    std::uint16_t m_value;
};

/// Literal samples.
class _ARBBlock : public _ParameterBlock {
public:
    _ARBBlock(std::int32_t first, std::vector<std::uint16_t> samples)
        : _ParameterBlock(first, static_cast<std::int32_t>(samples.size()), kLiteralBlock),
          m_samples(std::move(samples)) {}
    std::int32_t words() const override { return count() + 1; }
    /// The k-th literal; raises HalvaneException "Encoder failed to get ARB parameter
    /// blocks.... " past the end.
    std::uint16_t dataWord(std::int32_t k) const;
    void write(Words& out) const override;

private:
    std::vector<std::uint16_t> m_samples;
};

/// A curve: a start slope and one 2-bit slope change per sample.
class _RCBlock : public _ParameterBlock {
public:
    _RCBlock(std::int32_t first, std::int32_t slope, std::vector<std::int32_t> codes)
        : _ParameterBlock(first, static_cast<std::int32_t>(codes.size()), kCurveBlock), m_slope(slope),
          m_codes(std::move(codes)) {}
    std::int32_t words() const override { return (count() + 7) / 8 + 2; }
    std::int32_t startSlope() const { return m_slope; }
    /// The k-th code word; raises HalvaneException "Encoder failed to get RC parameter
    /// blocks.... " past the last.
    std::uint16_t dataWord(std::int32_t k) const;
    void write(Words& out) const override;

private:
    std::int32_t m_slope;
    std::vector<std::int32_t> m_codes;
};

/// Compresses the lines of one channel so that each fits ceil(width × 0.25) words: runs,
/// curves and literals, the samples coarsened level by level until the line fits.
class LineCompressor {
public:
    LineCompressor(std::int32_t width, std::int32_t height, bool keepLargeSamples);
    /// Encodes one line (lowering samples above 0x8000 in place unless they are kept) and
    /// appends its blocks to `out`. Raises HalvaneException "Encoder failed to compress the
    /// file.... " or "Encoder failed to make parameter blocks.... ".
    LineEncodeStats compress(std::uint16_t* line, bool fastSearch, Words& out);
    std::int32_t budget() const { return m_budget; }

private:
    struct Fit {
        std::array<double, 6> adjugate;
    };
    std::int32_t encodeAtLevel(int level);
    void fitPass(int level);
    bool fitTest(std::int32_t start, std::int32_t n, int level, double& a, double& b, double& c);
    const Fit& fitWeights(std::int32_t n);
    void runPass(std::int32_t threshold, std::uint16_t marker, bool firstPass);
    void runBlock(std::int32_t end, std::int32_t n, std::uint16_t marker);
    void curvePass(std::int32_t threshold, std::uint16_t marker);
    void curveBlock(std::int32_t n, std::int32_t s, std::vector<std::int32_t>& codes, std::int32_t threshold,
                    std::uint16_t marker);
    void literalPass();
    void mark(std::int32_t first, std::int32_t last, std::uint16_t marker);
    void writeLine(Words& out) const;

    std::int32_t m_budget;
    std::int32_t m_width;
    std::int32_t m_height;
    bool m_keepLargeSamples;
    std::int32_t m_max = 0;
    std::int32_t m_threshold = 0;
    std::vector<std::unique_ptr<_ParameterBlock>> m_blocks;
    std::vector<std::uint16_t> m_work, m_source, m_kept;
    std::vector<std::int32_t> m_diff;
    std::vector<std::pair<std::int32_t, std::int32_t>> m_fitted;
    std::map<std::int32_t, Fit> m_fitCache;
    // Prefix sums of v, i·v, i²·v and of the plain quantisation error of the current line.
    std::vector<double> m_moment0, m_moment1, m_moment2, m_plainError;
};

/// One blend file into the builder (the codec's encodeBlend).
void encodeBlendFile(BinaryBuilder& builder, std::vector<BlendChannel>& channels, const std::u16string& name,
                     BlendType kind, BlendStatistics& statistics, bool fastSearch);
/// A blend file's bytes back into samples (the codec's decodeBlendFile). A file that is not whole
/// as the encoder writes it (magic "K7V" and its letter again at the end, framed sections with
/// their checksums, the length block, the file checksum) is refused with E_INVALIDARG before any
/// block is read.
HRESULT decodeBlendBytes(const std::uint8_t* bytes, std::size_t size, DecodedBlend& out);

}  // namespace Vento4CodecLib
