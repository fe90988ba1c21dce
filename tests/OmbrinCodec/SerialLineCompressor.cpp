/*
 * Turns one line of 16-bit samples into run, curve and literal blocks that fit a budget of a
 * quarter of the line width in words. The compressor repeats an encoding attempt with coarser
 * quantisation, then with longer minimum block lengths, until the size fits, and then emits the
 * blocks from left to right. Within an attempt the passes share a work line in which a claimed
 * pixel is overwritten by a mark above 0x8000, so a later pass sees just what is left. Runs come
 * before curves because they correct the differences curves are built from, and literals come last
 * to take the remainder. Pixels claimed by the first passes carry their values into the next
 * level, so an attempt depends on the one before it.
 */
#include "SerialLineCompressor.h"

#include "Common/HalvaneException.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>

namespace CodecTesting {
namespace {

using namespace Vento4CodecLib;

// A work sample at or below this value is still open; a larger one counts as taken. The marks
// below must therefore stay above it.
constexpr std::uint16_t kFullScale = 0x8000;
// Set by the passes with the longer minimum lengths. A pixel with this mark keeps its quantised
// value for the next level instead of going back to the source.
constexpr std::uint16_t kFirstMark = 0x9000;
// Set by the later, more lenient passes. A pixel with this mark starts again from the source at
// the next level.
constexpr std::uint16_t kFitMark = 0xA000;

/// One parameter block of a blend line, covering pixels first … last.
class _ParameterBlock {
public:
    _ParameterBlock(std::int32_t first, std::int32_t count, std::uint16_t type)
        : m_first(first), m_count(count), m_type(type) {}
    // Blocks are owned and destroyed through pointers to this base class, so the destructor has to
    // be virtual.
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
    // One header word, then one word per sample, which makes literals the costliest form for long
    // stretches.
    std::int32_t words() const override { return count() + 1; }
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
    // Eight 2-bit codes share a word, and the header and the start slope add two more: 20 codes
    // take 3 + 2 = 5 words.
    std::int32_t words() const override { return (count() + 7) / 8 + 2; }
    std::int32_t startSlope() const { return m_slope; }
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
        // Upper triangle of the inverted 3×3 normal matrix, already divided by the determinant. It
        // depends on the window length alone, not on the samples.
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
    // Largest sample of the current line. It ends the level search, decides how long fitting is
    // tried and bounds the fitted values.
    std::int32_t m_max = 0;
    // Added to the minimum lengths of the first passes, the fit window and the fit-mark curves; it
    // grows by 4 each time the levels run out.
    std::int32_t m_threshold = 0;
    // Blocks of the current attempt in the order the passes found them, not in pixel order.
    std::vector<std::unique_ptr<_ParameterBlock>> m_blocks;
    // m_work holds quantised samples or marks, m_source the samples after any lowering to full
    // scale, and m_kept the work line as it stood before the passes began to mark it.
    std::vector<std::uint16_t> m_work, m_source, m_kept;
    // Difference of each pixel to its left neighbour. The entry after a run is rewritten to be
    // relative to the run's stored value.
    std::vector<std::int32_t> m_diff;
    std::vector<std::pair<std::int32_t, std::int32_t>> m_fitted;
    std::map<std::int32_t, Fit> m_fitCache;
    // Prefix sums of v, i·v, i²·v and of the plain quantisation error of the current line.
    std::vector<double> m_moment0, m_moment1, m_moment2, m_plainError;
};

// Applies one 2-bit code to a running quantity: 1 adds one, 2 subtracts one, 3 adds two in
// the direction of the last 1 or 2 (upwards before any).
inline void applyCode(std::int32_t code, std::int32_t& quantity, std::int32_t& direction) {
    switch (code & 3) {
    case 1:
        ++quantity;
        direction = 1;
        break;
    case 2:
        --quantity;
        direction = -1;
        break;
    // The direction stays as it was, so 3 depends on earlier codes: a slope of 5 followed by codes
    // 2 and 3 goes to 4 and then to 2.
    case 3: quantity += 2 * direction; break;
    default: break;
    }
}

void _RLEBlock::write(Words& out) const {
    for (std::int32_t done = 0; done < count();) {
        // A run longer than one header can count is split, and each piece repeats the value: 5000
        // samples become pieces of 4095 and 905.
        const std::int32_t piece = std::min<std::int32_t>(count() - done, kMaxBlockCount);
        out.push_back(blockHeader(static_cast<std::uint32_t>(piece), kRunBlock));
        out.push_back(m_value);
        done += piece;
    }
}

void _ARBBlock::write(Words& out) const {
    for (std::int32_t done = 0; done < count();) {
        const std::int32_t piece = std::min<std::int32_t>(count() - done, kMaxBlockCount);
        out.push_back(blockHeader(static_cast<std::uint32_t>(piece), kLiteralBlock));
        out.insert(out.end(), m_samples.begin() + done, m_samples.begin() + done + piece);
        done += piece;
    }
}

void _RCBlock::write(Words& out) const {
    // A later piece starts from the slope reached at its first code.
    std::int32_t slope = m_slope;
    // Kept across pieces, because a 3 early in a later piece takes its direction from a 1 or 2
    // that may lie in an earlier one.
    std::int32_t direction = 1;
    for (std::int32_t done = 0; done < count();) {
        const auto piece =
            static_cast<std::int32_t>(codePieceLength(m_codes.data(), m_codes.size(), static_cast<std::size_t>(done)));
        out.push_back(blockHeader(static_cast<std::uint32_t>(piece), kCurveBlock));
        out.push_back(static_cast<std::uint16_t>(slope));
        packCodes(m_codes.data() + done, static_cast<std::size_t>(piece), out);
        // Replays the codes just written, so that slope holds the start slope for the next piece's
        // header.
        for (std::int32_t i = done; i < done + piece; ++i)
            applyCode(m_codes[static_cast<std::size_t>(i)], slope, direction);
        done += piece;
    }
}

// The budget rounds up, so a width of 10 gives 3 words. The buffers are sized once here, and
// compress therefore expects exactly width samples per line.
LineCompressor::LineCompressor(std::int32_t width, std::int32_t height, bool keepLargeSamples)
    : m_budget(static_cast<std::int32_t>(std::ceil(static_cast<float>(width) * 0.25f))), m_width(width),
      m_height(height), m_keepLargeSamples(keepLargeSamples), m_work(static_cast<std::size_t>(width)),
      m_source(static_cast<std::size_t>(width)), m_kept(static_cast<std::size_t>(width)),
      m_diff(static_cast<std::size_t>(width)) {}

LineEncodeStats LineCompressor::compress(std::uint16_t* line, bool fastSearch, Words& out) {
    const std::size_t w = static_cast<std::size_t>(m_width);
    m_threshold = 0;
    if (!m_keepLargeSamples)
        for (std::size_t i = 0; i < w; ++i)
            line[i] = std::min<std::uint16_t>(line[i], kFullScale);
    m_max = 0;
    for (std::size_t i = 0; i < w; ++i)
        m_max = std::max<std::int32_t>(m_max, line[i]);
    std::copy(line, line + w, m_work.begin());
    std::copy(line, line + w, m_source.begin());
    std::copy(line, line + w, m_kept.begin());

    LineEncodeStats stats;
    int level = 0;
    // The fast search tries levels 0, 10, 20 and so on, which takes fewer attempts but can step
    // over a lower level that would have fitted.
    const int step = fastSearch ? 10 : 1;
    std::int32_t size = 0;
    for (;;) {
        ++stats.iterations;
        // With the levels used up, the search restarts at level 0 with longer minimum lengths. The
        // increments tried are 0, 4, 8, 12 and 16; running out of levels at 16 raises the
        // exception.
        if (level > m_max) {
            if (m_threshold > 12)
                HALVANE_THROW(HalvaneException, L"Encoder failed to compress the file.... ");
            m_threshold += 4;
            level = 0;
            // Copying the line again drops the marks of the previous round, so no pixel is carried
            // over into level 0.
            std::copy(line, line + w, m_work.begin());
        }
        size = encodeAtLevel(level);
        if (size <= m_budget)
            break;
        level += step;
    }
    stats.level = level;
    stats.compressedSize = size;
    stats.thresholdIncrement = m_threshold;
    // Must come before the blocks are cleared, since writing reads them through borrowed pointers.
    writeLine(out);
    m_blocks.clear();
    return stats;
}

// Builds the blocks for one level and returns their size in words. It relies on the marks that the
// previous level left in m_work, so it isn't independent of the call before it.
std::int32_t LineCompressor::encodeAtLevel(int level) {
    const std::int32_t w = m_width;
    m_blocks.clear();
    for (std::int32_t i = 0; i < w; ++i)
        if (m_work[i] <= kFullScale || m_work[i] == kFitMark)
            m_work[i] = m_source[i];
    // Fitting is limited to fine levels: with a maximum of 1000 it applies to levels 0 to 9.
    const bool fitting = static_cast<double>(level) < m_max / 100.0;
    m_fitted.clear();
    if (fitting)
        fitPass(level);
    // Fitted samples are left out of the quantisation below, which would otherwise break up the
    // smooth slopes the curve passes look for.
    std::vector<char> fitted(static_cast<std::size_t>(w), 0);
    for (const auto& [start, length] : m_fitted)
        std::fill(fitted.begin() + start, fitted.begin() + start + length, 1);
    const double q = level + 1;
    for (std::int32_t i = 0; i < w; ++i)
        if (m_work[i] <= kFullScale && !fitted[static_cast<std::size_t>(i)]) {
            // Rounds to the nearest multiple of level + 1: at level 9 a sample of 37 becomes 40.
            // The cap matters because 32768 would round up to 32770 and then be taken for a mark.
            const double s = std::floor(m_work[i] / q + 0.5) * q + 0.5;
            m_work[i] = static_cast<std::uint16_t>(std::min<double>(std::trunc(s), kFullScale));
        }
    m_fitted.clear();
    // Pixels claimed by a first pass at the previous level are reopened with the value they had
    // then, so a long run or curve can be found again.
    for (std::int32_t i = 0; i < w; ++i)
        if (m_work[i] == kFirstMark)
            m_work[i] = m_kept[i];
    m_kept = m_work;

    if (w > 0)
        m_diff[0] = 0;
    for (std::int32_t i = 1; i < w; ++i)
        m_diff[i] = std::int32_t(m_work[i]) - std::int32_t(m_work[i - 1]);
    // Needs more than 12 equal samples at first, so short runs don't cut up a stretch that a curve
    // could cover.
    runPass(m_threshold + 12, kFirstMark, true);
    curvePass(m_threshold + 16, kFirstMark);
    if (fitting)
        curvePass(m_threshold + 8, kFitMark);
    // Three equal samples are enough here, since a run costs 2 words and the same samples as
    // literals cost at least 3.
    runPass(2, kFitMark, false);
    literalPass();
    std::int32_t words = 0;
    for (const auto& block : m_blocks)
        words += block->words();
    return words;
}

void LineCompressor::mark(std::int32_t first, std::int32_t last, std::uint16_t marker) {
    for (std::int32_t i = first; i <= last; ++i)
        m_work[i] = marker;
}

void LineCompressor::runPass(std::int32_t threshold, std::uint16_t marker, bool) {
    const std::int32_t w = m_width;
    std::int32_t start = -1;
    // Goes one step past the last pixel, where nothing is open, so that a run reaching the end of
    // the line is closed too.
    for (std::int32_t i = 0; i <= w; ++i) {
        const bool open = i < w && m_work[i] <= kFullScale;
        const bool continues = open && start >= 0 && m_diff[i] == 0;
        if (continues)
            continue;
        // The comparison is strict: a threshold of 12 accepts runs from 13 samples on.
        if (start >= 0 && i - start > threshold)
            runBlock(i, i - start, marker);
        start = open ? i : -1;
    }
}

// Stores the rounded mean of the source samples, not the quantised value they share, which lowers
// the error of the run.
void LineCompressor::runBlock(std::int32_t end, std::int32_t n, std::uint16_t marker) {
    double sum = 0;
    for (std::int32_t i = end - n; i < end; ++i)
        sum += m_source[i];
    const auto value = static_cast<std::uint16_t>(std::floor(sum / n + 0.5));
    m_blocks.push_back(std::make_unique<_RLEBlock>(end - n, n, value));
    // The pixel after the run now follows the mean, so its difference is recomputed; a curve
    // starting there would otherwise be off by the gap between the mean and the quantised value.
    if (end < m_width && m_work[end] <= kFullScale)
        m_diff[end] = std::int32_t(m_work[end]) - value;
    mark(end - n, end - 1, marker);
}

void LineCompressor::curvePass(std::int32_t threshold, std::uint16_t marker) {
    const std::int32_t w = m_width;
    std::vector<std::int32_t> codes;
    std::int32_t start = -1;
    std::int32_t sign = 1;
    // Starts at 2 because a slope change needs two differences, and because a block may reach back
    // to two pixels before the curve's start.
    for (std::int32_t j = 2; j < w; ++j) {
        const std::int32_t current = start >= 0 ? sign : 1;
        const std::int32_t e = m_diff[j] - m_diff[j - 1];
        // A change of 2 fits only in the direction of the last change, as code 3 has no sign of
        // its own. A new curve counts as going up, which matches the starting direction used when
        // codes are applied.
        const bool joins = m_work[j] <= kFullScale &&
                           (e == 0 || e == 1 || e == -1 || (e == 2 && current > 0) || (e == -2 && current < 0));
        if (joins) {
            if (start < 0) {
                start = j;
                sign = 1;
                codes.clear();
            }
            if (e != 0)
                sign = e;
            // Differences 5, 6, 6, 8 give the codes 1, 0, 3 with a start slope of 5.
            codes.push_back(e == 0 ? 0 : e == 1 ? 1 : e == -1 ? 2 : 3);
        } else if (start >= 0) {
            curveBlock(j - start, start, codes, threshold, marker);
            start = -1;
        }
    }
    if (start >= 0)
        curveBlock(w - start, start, codes, threshold, marker);
}

// A curve block stores a slope but no sample value, so it has to follow a pixel that another block
// already covers. The three cases depend on how many of the two pixels before s are still open.
// The codes are changed in place, and curvePass clears them before it starts the next curve.
void LineCompressor::curveBlock(std::int32_t n, std::int32_t s, std::vector<std::int32_t>& codes,
                                std::int32_t threshold, std::uint16_t marker) {
    const std::int32_t slope = m_diff[s - 1];
    if (m_work[s - 1] > kFullScale) {
        if (n > threshold) {
            m_blocks.push_back(std::make_unique<_RCBlock>(s, slope, codes));
            mark(s, s + n - 1, marker);
        }
    } else if (m_work[s - 2] > kFullScale) {
        if (n > threshold) {
            // The leading 0 keeps the slope unchanged and lets the block cover the open pixel s −
            // 1 as well, continuing from the covered pixel s − 2.
            codes.insert(codes.begin(), 0);
            m_blocks.push_back(std::make_unique<_RCBlock>(s - 1, slope, codes));
            mark(s - 1, s + n - 1, marker);
        }
    } else if (n > (marker == kFirstMark ? threshold + 16 : threshold)) {
        codes.insert(codes.begin(), 0);
        m_blocks.push_back(std::make_unique<_RCBlock>(s - 1, slope, codes));
        // Uses the work value, not the source, because the slopes that follow were measured from
        // it.
        m_blocks.push_back(std::make_unique<_ARBBlock>(s - 2, std::vector<std::uint16_t>{m_work[s - 2]}));
        mark(s - 2, s + n - 1, marker);
    }
}

// Covers each stretch that is still open with exact source samples, so quantisation does not
// affect pixels that end up as literals. It sets no marks, which is why it has to be the last
// pass.
void LineCompressor::literalPass() {
    const std::int32_t w = m_width;
    for (std::int32_t i = 0; i < w;) {
        if (m_work[i] > kFullScale) {
            ++i;
            continue;
        }
        std::int32_t end = i;
        while (end < w && m_work[end] <= kFullScale)
            ++end;
        m_blocks.push_back(
            std::make_unique<_ARBBlock>(i, std::vector<std::uint16_t>(m_source.begin() + i, m_source.begin() + end)));
        i = end;
    }
}

// Caches the weights by window length, since the same lengths come up at many positions.
// References into a std::map stay valid when more entries are added.
const LineCompressor::Fit& LineCompressor::fitWeights(std::int32_t n) {
    auto found = m_fitCache.find(n);
    if (found != m_fitCache.end())
        return found->second;
    double s1 = 0, s2 = 0, s3 = 0, s4 = 0;
    // Positions count from 1, as in fitTest. For n = 3 the sums are 6, 14, 36 and 98 and the
    // determinant below is 4; it would be 0 for fewer than three positions.
    for (std::int32_t x = 1; x <= n; ++x) {
        const double x2 = double(x) * x;
        s1 += x;
        s2 += x2;
        s3 += x2 * x;
        s4 += x2 * x2;
    }
    const double det = n * s2 * s4 + 2 * s1 * s2 * s3 - s2 * s2 * s2 - s1 * s1 * s4 - n * s3 * s3;
    // The symmetric adjugate (00, 01, 02, 11, 12, 22) over the determinant.
    Fit fit;
    fit.adjugate = {(s2 * s4 - s3 * s3) / det, (s2 * s3 - s1 * s4) / det, (s1 * s3 - s2 * s2) / det,
                    (n * s4 - s2 * s2) / det,  (s1 * s2 - n * s3) / det,  (n * s2 - s1 * s1) / det};
    return m_fitCache.emplace(n, std::move(fit)).first->second;
}

// Fits v ≈ a·x² + b·x + c by least squares and accepts it if the integer curve it yields is no
// worse than plain quantisation. The coefficients may be overwritten even when it returns false,
// so they are usable only after true.
bool LineCompressor::fitTest(std::int32_t start, std::int32_t n, int level, double& a, double& b, double& c) {
    if (n < 3)
        return false;
    // The normal equations' right side from the line's prefix moments: with x = i − start + 1,
    // Σ x·v = Σ i·v − (start − 1)·Σ v and Σ x²·v likewise; exact in double for these sizes.
    const std::size_t first = static_cast<std::size_t>(start), last = first + static_cast<std::size_t>(n);
    const double m0 = m_moment0[last] - m_moment0[first];
    const double m1i = m_moment1[last] - m_moment1[first];
    const double m2i = m_moment2[last] - m_moment2[first];
    const double shift = start - 1.0;
    const double m1 = m1i - shift * m0;
    const double m2 = m2i - 2 * shift * m1i + shift * shift * m0;
    const Fit& fit = fitWeights(n);
    c = fit.adjugate[0] * m0 + fit.adjugate[1] * m1 + fit.adjugate[2] * m2;
    b = fit.adjugate[1] * m0 + fit.adjugate[3] * m1 + fit.adjugate[4] * m2;
    a = fit.adjugate[2] * m0 + fit.adjugate[4] * m1 + fit.adjugate[5] * m2;
    // The slope moves by 2a per sample, and one curve code can change it by at most 2.
    if (std::fabs(a) > 1)
        return false;
    const double plainError = m_plainError[last] - m_plainError[first];
    float fitError = 0;
    std::int64_t y = static_cast<std::int64_t>(c + 0.5);
    for (std::int32_t k = 0; k < n; ++k) {
        // Adds the rounded slope to the last integer value, as a decoded curve grows: a = 0, b =
        // 2, c = 10 gives 12, 14, 16. A value outside 0 to m_max rejects the fit.
        y += static_cast<std::int64_t>(2 * a * k + b + 0.5);
        if (y < 0 || y > m_max)
            return false;
        const float d = float(y) - float(m_source[first + static_cast<std::size_t>(k)]);
        fitError += d * d;
        // The error can only grow, so the test stops as soon as it exceeds that of plain
        // quantisation. An equal error still passes.
        if (fitError > plainError)
            return false;
    }
    (void)level;
    return true;
}

void LineCompressor::fitPass(int level) {
    // At level 0 the quantisation step is 1, so plain quantisation has no error for a fit to
    // improve on.
    if (level <= 0)
        return;
    const std::int32_t w = m_width;
    const std::int32_t k = m_threshold + 12;
    const std::size_t size = static_cast<std::size_t>(w);
    m_moment0.assign(size + 1, 0);
    m_moment1.assign(size + 1, 0);
    m_moment2.assign(size + 1, 0);
    m_plainError.assign(size + 1, 0);
    const double q = level + 1;
    for (std::size_t i = 0; i < size; ++i) {
        const double v = m_source[i];
        // Error that plain quantisation would leave at this pixel; the prefix sums give the total
        // of a window by one subtraction.
        const double plain = v - std::floor(v / q + 0.5) * q;
        m_moment0[i + 1] = m_moment0[i] + v;
        m_moment1[i + 1] = m_moment1[i] + double(i) * v;
        m_moment2[i + 1] = m_moment2[i] + double(i) * double(i) * v;
        m_plainError[i + 1] = m_plainError[i] + plain * plain;
    }
    std::vector<std::int32_t> candidates;
    for (std::int32_t i = 0; i < w;) {
        // Pixels still marked from the previous level's first passes are not offered as window
        // starts.
        if (m_work[i] >= 0x8001) {
            ++i;
            continue;
        }
        std::int32_t end = i;
        while (end < w && m_work[end] < 0x8001)
            ++end;
        // A window needs k open pixels and has to end at least k pixels before the line does: with
        // a width of 100 and k = 12 the last start is 76.
        for (std::int32_t p = i; p + k <= end && p + k - 1 < w - m_threshold - 12; ++p)
            candidates.push_back(p);
        i = end;
    }
    std::int32_t acceptedEnd = 0;
    double a = 0, b = 0, c = 0;
    for (std::int32_t p : candidates) {
        // Starts inside a fit already accepted are skipped, so fits do not overlap.
        if (p < acceptedEnd)
            continue;
        std::int32_t j = 1;
        // Lengthens the window one sample at a time until a test fails. If 13, 14 and 15 samples
        // pass and 16 fail, j stops at 4 and n becomes 15.
        while (p + k + j < w && m_work[p + k + j] <= kFullScale && fitTest(p, k + j, level, a, b, c))
            ++j;
        const std::int32_t n = k + j - 1;
        // Repeated because the failed attempt has overwritten the coefficients. It is also the
        // first test of the minimum length when no longer window passed.
        if (!fitTest(p, n, level, a, b, c))
            continue;
        m_fitted.emplace_back(p, n);
        std::int64_t y = static_cast<std::int64_t>(c + 0.5);
        for (std::int32_t i = 0; i < n; ++i) {
            // Has to use the same arithmetic as fitTest, so that the stored values are the ones
            // whose error was accepted.
            y += static_cast<std::int64_t>(2 * a * i + b + 0.5);
            m_work[p + i] = m_kept[p + i] = static_cast<std::uint16_t>(y);
        }
        acceptedEnd = p + n;
    }
}

// Indexes the blocks by first pixel to restore line order, then steps from each block to the pixel
// after its end. A pixel where no block starts raises the exception, and blocks already appended
// to out stay there.
void LineCompressor::writeLine(Words& out) const {
    std::vector<const _ParameterBlock*> byFirst(static_cast<std::size_t>(m_width), nullptr);
    for (const auto& block : m_blocks)
        byFirst[static_cast<std::size_t>(block->firstPixel())] = block.get();
    for (std::int32_t pixel = 0; pixel < m_width;) {
        const _ParameterBlock* block = byFirst[static_cast<std::size_t>(pixel)];
        if (!block)
            HALVANE_THROW(HalvaneException, L"Encoder failed to make parameter blocks.... ");
        block->write(out);
        pixel = block->lastPixel() + 1;
    }
}

}  // namespace

LineEncodeStats serialCompressLine(const std::uint16_t* line, std::int32_t width, bool keepLargeSamples,
                                   bool fastSearch, Words& out) {
    // Works on a copy because compress may lower samples in place and the caller's line is const.
    std::vector<std::uint16_t> copy(line, line + width);
    LineCompressor compressor(width, 1, keepLargeSamples);
    return compressor.compress(copy.data(), fastSearch, out);
}

}  // namespace CodecTesting
