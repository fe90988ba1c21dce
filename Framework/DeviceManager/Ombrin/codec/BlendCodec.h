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

/// One parameter block of a blend line, covering pixels first … last. The compressor keeps
/// its blocks in pools of its own and sets them again for every level it tries.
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

protected:
    void place(std::int32_t first, std::int32_t count) {
        m_first = first;
        m_count = count;
    }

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
    void set(std::int32_t first, std::int32_t count, std::uint16_t value) {
        place(first, count);
        m_value = value;
    }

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
    /// The samples first … first + count − 1 taken from `samples`, in the storage kept.
    void set(std::int32_t first, const std::uint16_t* samples, std::int32_t count) {
        place(first, count);
        m_samples.assign(samples, samples + count);
    }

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
    /// The curve from `first` of the codes given, after a code 0 when `leadingZero`, in the
    /// storage kept.
    void set(std::int32_t first, std::int32_t slope, bool leadingZero, const std::int32_t* codes, std::int32_t count) {
        place(first, count + (leadingZero ? 1 : 0));
        m_slope = slope;
        m_codes.clear();
        if (leadingZero)
            m_codes.push_back(0);
        m_codes.insert(m_codes.end(), codes, codes + count);
    }

private:
    std::int32_t m_slope;
    std::vector<std::int32_t> m_codes;
};

/// Compresses the lines of one channel so that each fits ceil(width × 0.25) words: runs,
/// curves and literals, the samples coarsened level by level until the line fits. A level
/// that cannot fit is given up as soon as its words pass the budget, once the passes whose marks
/// the next level starts from are done; only a level that fits keeps its blocks. One
/// compressor serves one thread; compressors share nothing, so the lines of a channel can be
/// compressed on as many threads as there are compressors.
class LineCompressor {
public:
    LineCompressor(std::int32_t width, std::int32_t height, bool keepLargeSamples);
    /// Encodes one line (lowering samples above 0x8000 in place unless they are kept) and
    /// appends its blocks to `out`. Raises HalvaneException "Encoder failed to compress the
    /// file.... " or "Encoder failed to make parameter blocks.... ".
    LineEncodeStats compress(std::uint16_t* line, bool fastSearch, Words& out);
    /// compress without touching the caller's samples: those above 0x8000 are lowered in the
    /// compressor's own copy unless kept.
    LineEncodeStats compressLine(const std::uint16_t* line, bool fastSearch, Words& out);
    std::int32_t budget() const { return m_budget; }

private:
    struct Fit {
        std::array<double, 6> adjugate;
    };
    std::int32_t encodeAtLevel(int level);
    void fitPass(int level);
    bool fitTest(std::int32_t start, std::int32_t n, double& a, double& b, double& c);
    bool fitErrorWithinPlain(std::int32_t start, std::int32_t n, double a, double b, double c, double plainError);
    const Fit& fitWeights(std::int32_t n);
    void runPass(std::int32_t threshold, std::uint16_t marker);
    void runBlock(std::int32_t end, std::int32_t n, std::uint16_t marker);
    void curvePass(std::int32_t threshold, std::uint16_t marker);
    void curveBlock(std::int32_t n, std::int32_t s, std::int32_t threshold, std::uint16_t marker);
    void literalPass();
    void mark(std::int32_t first, std::int32_t last, std::uint16_t marker);
    void addRun(std::int32_t first, std::int32_t count, std::uint16_t value);
    void addLiteral(std::int32_t first, const std::uint16_t* samples, std::int32_t count);
    void addCurve(std::int32_t first, std::int32_t slope, bool leadingZero);  // of m_codes
    // Counts a block's words; true when the level still fits, so that the block is worth making.
    bool addWords(std::int32_t words) {
        m_words += words;
        return m_words <= m_budget;
    }
    void writeLine(Words& out);

    std::int32_t m_budget;
    std::int32_t m_width;
    std::int32_t m_height;
    bool m_keepLargeSamples;
    std::int32_t m_max = 0;
    std::int32_t m_threshold = 0;
    std::int32_t m_words = 0;  // of the level being tried
    // The blocks of the level being tried, in the order made, each in the pool of its kind
    // (reserved for a block per pixel, the most a line can have, so the pools never move).
    std::vector<_RLEBlock> m_runs;
    std::vector<_ARBBlock> m_literals;
    std::vector<_RCBlock> m_curves;
    std::size_t m_runCount = 0, m_literalCount = 0, m_curveCount = 0;
    std::vector<const _ParameterBlock*> m_byFirst;
    std::vector<std::uint16_t> m_work, m_source, m_kept;
    std::vector<std::int32_t> m_diff;
    std::vector<std::int32_t> m_codes;       // of the curve being scanned
    std::vector<std::int32_t> m_candidates;  // of the fit pass
    std::vector<std::pair<std::int32_t, std::int32_t>> m_fitted;
    std::vector<char> m_inFit;
    // The fit weights by run length, and the sums of x, x², x³, x⁴ they were made from so far.
    std::vector<Fit> m_fits;
    std::array<double, 4> m_fitSums{};
    // Prefix sums of v, i·v, i²·v of the current line (made once a line), and of the plain
    // quantisation error at the level being tried.
    bool m_momentsReady = false;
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
