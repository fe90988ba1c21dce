/*
 * Packs channels of 16-bit samples line by line into K7V blend files and unpacks them again.
 * LineCompressor quantises a line in growing steps until its blocks fit a budget of words; runs,
 * curves and literals share out the pixels, with marks in m_work showing which are taken.
 * encodeBlendFile compresses the lines in parallel, writes them in order and then patches offsets,
 * lengths and checksums into the joined buffer. decodeBlendBytes checks that framing before it
 * expands a block.
 */
#include "DeviceManager/Ombrin/codec/BlendCodec.h"

#include "Common/HalvaneException.h"
#include "Common/ParallelFor.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <mutex>
#include <stdexcept>

namespace Vento4CodecLib {
namespace {

// Samples end at 0x8000, so a larger value in the working line means the pixel is taken. Pixels
// under kFirstMark carry their value over to the next level; those under kFitMark go back to the
// source samples.
constexpr std::uint16_t kFullScale = 0x8000;
constexpr std::uint16_t kFirstMark = 0x9000;
constexpr std::uint16_t kFitMark = 0xA000;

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
    // From 10, the codes 1, 3, 2, 3 give 11, 13, 12, 10.
    case 3: quantity += 2 * direction; break;
    default: break;
    }
}

void appendWords(BinaryBuilder& builder, const Words& words) {
    std::vector<std::uint8_t> bytes(2 * words.size());
    for (std::size_t i = 0; i < words.size(); ++i)
        putU16(bytes.data() + 2 * i, words[i]);
    builder.append(bytes.data(), bytes.size());
}

void appendU32(BinaryBuilder& builder, std::uint32_t value) {
    std::uint8_t bytes[4];
    putU32(bytes, value);
    builder.append(bytes, 4);
}

}  // namespace

// Splits a run longer than kMaxBlockCount into several blocks that repeat the value, because the
// count shares its 16-bit word with the 4-bit block type.
void _RLEBlock::write(Words& out) const {
    for (std::int32_t done = 0; done < count();) {
        const std::int32_t piece = std::min<std::int32_t>(count() - done, kMaxBlockCount);
        out.push_back(blockHeader(static_cast<std::uint32_t>(piece), kRunBlock));
        out.push_back(m_value);
        done += piece;
    }
}

std::uint16_t _ARBBlock::dataWord(std::int32_t k) const {
    if (k < 0 || k >= count())
        HALVANE_THROW(HalvaneException, L"Encoder failed to get ARB parameter blocks.... ");
    return m_samples[static_cast<std::size_t>(k)];
}

void _ARBBlock::write(Words& out) const {
    for (std::int32_t done = 0; done < count();) {
        const std::int32_t piece = std::min<std::int32_t>(count() - done, kMaxBlockCount);
        out.push_back(blockHeader(static_cast<std::uint32_t>(piece), kLiteralBlock));
        out.insert(out.end(), m_samples.begin() + done, m_samples.begin() + done + piece);
        done += piece;
    }
}

// Answers the k-th word of eight codes. The header and the slope are words too, so the last valid
// k is words() - 3. That word may be partly filled: with 10 codes, k = 1 packs the remaining 2.
std::uint16_t _RCBlock::dataWord(std::int32_t k) const {
    if (k < 0 || k > words() - 3)
        HALVANE_THROW(HalvaneException, L"Encoder failed to get RC parameter blocks.... ");
    Words word;
    const std::size_t first = static_cast<std::size_t>(k) * 8;
    packCodes(m_codes.data() + first, std::min<std::size_t>(8, m_codes.size() - first), word);
    return word.front();
}

void _RCBlock::write(Words& out) const {
    // A later piece starts from the slope reached at its first code.
    std::int32_t slope = m_slope;
    std::int32_t direction = 1;
    for (std::int32_t done = 0; done < count();) {
        const auto piece =
            static_cast<std::int32_t>(codePieceLength(m_codes.data(), m_codes.size(), static_cast<std::size_t>(done)));
        out.push_back(blockHeader(static_cast<std::uint32_t>(piece), kCurveBlock));
        out.push_back(static_cast<std::uint16_t>(slope));
        packCodes(m_codes.data() + done, static_cast<std::size_t>(piece), out);
        // Replaying the codes yields the slope after the piece. The next piece must open with it,
        // since the decoder takes a fresh slope from each curve block: slope 5 with codes 1, 1, 0
        // goes on at 7.
        for (std::int32_t i = done; i < done + piece; ++i)
            applyCode(m_codes[static_cast<std::size_t>(i)], slope, direction);
        done += piece;
    }
}

// Sizes the buffers for lines of this width and sets the budget, a quarter of the width rounded
// up: 1920 samples may take 480 words, 1922 may take 481. The buffers are reused by each call, so
// one object serves one line at a time.
LineCompressor::LineCompressor(std::int32_t width, std::int32_t height, bool keepLargeSamples)
    : m_budget(static_cast<std::int32_t>(std::ceil(static_cast<float>(width) * 0.25f))), m_width(width),
      m_height(height), m_keepLargeSamples(keepLargeSamples), m_work(static_cast<std::size_t>(width)),
      m_source(static_cast<std::size_t>(width)), m_kept(static_cast<std::size_t>(width)),
      m_diff(static_cast<std::size_t>(width)), m_inFit(static_cast<std::size_t>(width)) {
    // Every block covers pixels of its own, so a line has at most one block per pixel.
    const std::size_t most = static_cast<std::size_t>(std::max(width, 0)) + 1;
    m_runs.reserve(most);
    m_literals.reserve(most);
    m_curves.reserve(most);
    m_byFirst.resize(static_cast<std::size_t>(std::max(width, 0)));
    m_fits.push_back(Fit{});  // n = 0: the sums start empty
}

// Lowers the caller's samples to 0x8000 in place, unless large samples are kept. compressLine
// leaves the line as it is; encodeBlendFile relies on that and lowers the lines itself afterwards.
LineEncodeStats LineCompressor::compress(std::uint16_t* line, bool fastSearch, Words& out) {
    if (!m_keepLargeSamples)
        for (std::int32_t i = 0; i < m_width; ++i)
            line[i] = std::min<std::uint16_t>(line[i], kFullScale);
    return compressLine(line, fastSearch, out);
}

// Tries quantisation levels from 0 upwards and writes the first one tried that fits the budget.
// The fast search looks at 0, 10, 20, … and may settle on a coarser level than the line needs. A
// search that finds none leaves `out` untouched.
LineEncodeStats LineCompressor::compressLine(const std::uint16_t* line, bool fastSearch, Words& out) {
    const std::size_t w = static_cast<std::size_t>(m_width);
    m_threshold = 0;
    m_max = 0;
    for (std::size_t i = 0; i < w; ++i) {
        const std::uint16_t sample = m_keepLargeSamples ? line[i] : std::min<std::uint16_t>(line[i], kFullScale);
        m_source[i] = sample;
        m_max = std::max<std::int32_t>(m_max, sample);
    }
    std::copy(m_source.begin(), m_source.end(), m_work.begin());
    std::copy(m_source.begin(), m_source.end(), m_kept.begin());
    m_momentsReady = false;

    LineEncodeStats stats;
    int level = 0;
    const int step = fastSearch ? 10 : 1;
    std::int32_t size = 0;
    for (;;) {
        ++stats.iterations;
        // Past the line's largest sample, the minimum block lengths rise by 4 and the levels start
        // again from the source samples, without marks. The threshold goes through 0, 4, 8, 12 and
        // 16; when 16 fails too, the line is refused.
        if (level > m_max) {
            if (m_threshold > 12)
                HALVANE_THROW(HalvaneException, L"Encoder failed to compress the file.... ");
            m_threshold += 4;
            level = 0;
            std::copy(m_source.begin(), m_source.end(), m_work.begin());
        }
        size = encodeAtLevel(level);
        if (size <= m_budget)
            break;
        level += step;
    }
    stats.level = level;
    stats.compressedSize = size;
    stats.thresholdIncrement = m_threshold;
    writeLine(out);
    return stats;
}

// Quantises the line at one level, lays blocks over it and answers their words. A result above the
// budget means the level failed and the block list may be incomplete. The marks and m_kept left by
// one level are read by the next, so the calls depend on their order.
std::int32_t LineCompressor::encodeAtLevel(int level) {
    const std::int32_t w = m_width;
    m_runCount = m_literalCount = m_curveCount = 0;
    m_words = 0;
    // Pixels under kFirstMark stay marked for now. The others start again from the source, so
    // their quantisation errors do not pile up from level to level.
    for (std::int32_t i = 0; i < w; ++i)
        if (m_work[i] <= kFullScale || m_work[i] == kFitMark)
            m_work[i] = m_source[i];
    // Fits are tried only below one hundredth of the largest sample: with 32768, up to level 327.
    const bool fitting = static_cast<double>(level) < m_max / 100.0;
    m_fitted.clear();
    if (fitting)
        fitPass(level);
    // Fitted samples already hold their rebuilt values, and quantising them would spoil the smooth
    // steps that curvePass looks for. The flags keep them out of the loop below.
    if (!m_fitted.empty()) {
        std::fill(m_inFit.begin(), m_inFit.end(), 0);
        for (const auto& [start, length] : m_fitted)
            std::fill(m_inFit.begin() + start, m_inFit.begin() + start + length, 1);
    }
    // ⌊s / q + 0.5⌋ of a sample s ≥ 0 is its truncation, and that times q is a whole number: the
    // sample becomes min(⌊s / q + 0.5⌋ · q, 0x8000), as it does in doubles throughout.
    const double q = level + 1;
    const std::int32_t step = level + 1;
    const bool anyFitted = !m_fitted.empty();
    for (std::int32_t i = 0; i < w; ++i)
        if (m_work[i] <= kFullScale && !(anyFitted && m_inFit[static_cast<std::size_t>(i)])) {
            // With level 9, 1234 becomes 1230 and 1235 becomes 1240. 32768 would become 32770,
            // which reads as a taken pixel, so the result is capped.
            const auto n = static_cast<std::int32_t>(m_work[i] / q + 0.5);
            m_work[i] = static_cast<std::uint16_t>(std::min<std::int32_t>(n * step, kFullScale));
        }
    m_fitted.clear();
    // The marked pixels get their values of the previous level back only now; any earlier and they
    // would be quantised again at the coarser step.
    for (std::int32_t i = 0; i < w; ++i)
        if (m_work[i] == kFirstMark)
            m_work[i] = m_kept[i];
    std::copy(m_work.begin(), m_work.end(), m_kept.begin());

    if (w > 0)
        m_diff[0] = 0;
    for (std::int32_t i = 1; i < w; ++i)
        m_diff[i] = std::int32_t(m_work[i]) - std::int32_t(m_work[i - 1]);
    // The first passes leave the marks the next level starts from: they run whole. What follows
    // only adds words, so a level past its budget stops there.
    runPass(m_threshold + 12, kFirstMark);
    // Curves come after the runs: a flat stretch would pass as a curve too, but a run is counted
    // as 2 words whatever its length, a curve as 2 plus one for every eight codes.
    curvePass(m_threshold + 16, kFirstMark);
    if (m_words > m_budget)
        return m_words;
    // Fitted samples tend to form curves, and shorter ones are accepted here. kFitMark lets the
    // next level, with fits of its own, take these pixels afresh.
    if (fitting)
        curvePass(m_threshold + 8, kFitMark);
    if (m_words > m_budget)
        return m_words;
    runPass(2, kFitMark);
    if (m_words > m_budget)
        return m_words;
    literalPass();
    return m_words;
}

// Block objects are reused from level to level: only the count restarts, and the pool grows when a
// level needs more than it holds.
void LineCompressor::addRun(std::int32_t first, std::int32_t count, std::uint16_t value) {
    if (m_runCount == m_runs.size())
        m_runs.emplace_back(0, 0, 0);
    m_runs[m_runCount++].set(first, count, value);
}

void LineCompressor::addLiteral(std::int32_t first, const std::uint16_t* samples, std::int32_t count) {
    if (m_literalCount == m_literals.size())
        m_literals.emplace_back(0, std::vector<std::uint16_t>());
    m_literals[m_literalCount++].set(first, samples, count);
}

// Takes the codes from m_codes, so it must run before the next curve clears them. leadingZero asks
// for a code 0 in front of them.
void LineCompressor::addCurve(std::int32_t first, std::int32_t slope, bool leadingZero) {
    if (m_curveCount == m_curves.size())
        m_curves.emplace_back(0, 0, std::vector<std::int32_t>());
    m_curves[m_curveCount++].set(first, slope, leadingZero, m_codes.data(), static_cast<std::int32_t>(m_codes.size()));
}

void LineCompressor::mark(std::int32_t first, std::int32_t last, std::uint16_t marker) {
    for (std::int32_t i = first; i <= last; ++i)
        m_work[i] = marker;
}

// Finds stretches of equal free samples and hands over those longer than the threshold: 12 needs
// at least 13 samples. The loop goes one step past the last pixel, so that a run reaching the
// line's end is closed too.
void LineCompressor::runPass(std::int32_t threshold, std::uint16_t marker) {
    const std::int32_t w = m_width;
    std::int32_t start = -1;
    for (std::int32_t i = 0; i <= w; ++i) {
        const bool open = i < w && m_work[i] <= kFullScale;
        const bool continues = open && start >= 0 && m_diff[i] == 0;
        if (continues)
            continue;
        if (start >= 0 && i - start > threshold)
            runBlock(i, i - start, marker);
        start = open ? i : -1;
    }
}

// Stores the rounded mean of the source samples, not of the quantised ones. The pixels are marked
// even when addWords refuses the words, because the next level starts from the marks.
void LineCompressor::runBlock(std::int32_t end, std::int32_t n, std::uint16_t marker) {
    double sum = 0;
    for (std::int32_t i = end - n; i < end; ++i)
        sum += m_source[i];
    // ⌊mean + 0.5⌋ of a mean ≥ 0 is its truncation.
    const auto value = static_cast<std::uint16_t>(static_cast<std::int64_t>(sum / n + 0.5));
    if (addWords(2))
        addRun(end - n, n, value);
    // The decoder goes on from the stored mean, so the step into the next pixel is measured from
    // there. Equal numbers of 1003 and 1004, quantised to 1000 at level 9, store 1004; a next
    // sample of 1010 is then a step of 6, not 10.
    if (end < m_width && m_work[end] <= kFullScale)
        m_diff[end] = std::int32_t(m_work[end]) - value;
    mark(end - n, end - 1, marker);
}

// Collects stretches where the step between samples changes by at most 2 and notes each change as
// a 2-bit code. It starts at pixel 2, the first with two steps to compare. A change of 2 has one
// code for both directions, so it joins only in the direction of the last change, and upwards at
// the start, as applyCode reads it.
void LineCompressor::curvePass(std::int32_t threshold, std::uint16_t marker) {
    const std::int32_t w = m_width;
    std::int32_t start = -1;
    std::int32_t sign = 1;
    for (std::int32_t j = 2; j < w; ++j) {
        const std::int32_t current = start >= 0 ? sign : 1;
        const std::int32_t e = m_diff[j] - m_diff[j - 1];
        const bool joins = m_work[j] <= kFullScale &&
                           (e == 0 || e == 1 || e == -1 || (e == 2 && current > 0) || (e == -2 && current < 0));
        if (joins) {
            if (start < 0) {
                start = j;
                sign = 1;
                m_codes.clear();
            }
            if (e != 0)
                sign = e;
            m_codes.push_back(e == 0 ? 0 : e == 1 ? 1 : e == -1 ? 2 : 3);
        } else if (start >= 0) {
            curveBlock(j - start, start, threshold, marker);
            start = -1;
        }
    }
    if (start >= 0)
        curveBlock(w - start, start, threshold, marker);
}

// Turns the n codes from pixel s on into blocks. A curve needs a known value before its first
// pixel and the step into pixel s - 1 as its slope; the cases differ in how far back that value
// lies.
void LineCompressor::curveBlock(std::int32_t n, std::int32_t s, std::int32_t threshold, std::uint16_t marker) {
    const std::int32_t slope = m_diff[s - 1];
    const std::int32_t codeCount = static_cast<std::int32_t>(m_codes.size());
    auto curveWords = [](std::int32_t codes) { return (codes + 7) / 8 + 2; };
    // Pixel s - 1 belongs to a block, so the decoder already stands on its value and the curve
    // starts at s.
    if (m_work[s - 1] > kFullScale) {
        if (n > threshold) {
            if (addWords(curveWords(codeCount)))
                addCurve(s, slope, false);
            mark(s, s + n - 1, marker);
        }
    } else if (m_work[s - 2] > kFullScale) {
        // Pixel s - 1 is free but s - 2 is taken: the curve starts one pixel earlier, and an extra
        // code 0 reaches s - 1 by the slope alone.
        if (n > threshold) {
            if (addWords(curveWords(codeCount + 1)))
                addCurve(s - 1, slope, true);
            mark(s - 1, s + n - 1, marker);
        }
    } else if (n > (marker == kFirstMark ? threshold + 16 : threshold)) {
        // With both pixels free, s - 2 becomes a literal. Samples 100, 103, 107, 112 have the
        // steps 3, 4, 5: literal 100, slope 3, codes 0, 1, 1.
        if (addWords(curveWords(codeCount + 1)))
            addCurve(s - 1, slope, true);
        // The literal takes the working sample, not the source one, because the slopes count from
        // it, and takes it before mark overwrites that pixel.
        if (addWords(2))
            addLiteral(s - 2, &m_work[static_cast<std::size_t>(s - 2)], 1);
        mark(s - 2, s + n - 1, marker);
    }
}

// Stores what is still free from m_source, so these samples escape the quantisation. A stretch of
// n costs n + 1 words.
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
        if (!addWords(end - i + 1))
            return;  // the level does not fit: the rest of its words are not needed
        addLiteral(i, &m_source[static_cast<std::size_t>(i)], end - i);
        i = end;
    }
}

// Answers the weights of a least-squares parabola over x = 1 … n, cached by n. For n = 3 the sums
// are 6, 14, 36 and 98 and the determinant is 4. For 1 and 2 it is 0, so those entries hold no
// usable numbers; fitTest turns such lengths away. Use the reference before the next call, which
// may grow m_fits.
const LineCompressor::Fit& LineCompressor::fitWeights(std::int32_t n) {
    // The sums over x = 1 … n grow from those of n − 1, in the order a loop from 1 adds them.
    while (static_cast<std::int32_t>(m_fits.size()) <= n) {
        const std::int32_t length = static_cast<std::int32_t>(m_fits.size());
        const double x = length, x2 = double(length) * length;
        double& s1 = m_fitSums[0];
        double& s2 = m_fitSums[1];
        double& s3 = m_fitSums[2];
        double& s4 = m_fitSums[3];
        s1 += x;
        s2 += x2;
        s3 += x2 * x;
        s4 += x2 * x2;
        const double det = length * s2 * s4 + 2 * s1 * s2 * s3 - s2 * s2 * s2 - s1 * s1 * s4 - length * s3 * s3;
        // The symmetric adjugate (00, 01, 02, 11, 12, 22) over the determinant.
        Fit fit;
        fit.adjugate = {(s2 * s4 - s3 * s3) / det,     (s2 * s3 - s1 * s4) / det,     (s1 * s3 - s2 * s2) / det,
                        (length * s4 - s2 * s2) / det, (s1 * s2 - length * s3) / det, (length * s2 - s1 * s1) / det};
        m_fits.push_back(fit);
    }
    return m_fits[static_cast<std::size_t>(n)];
}

// Fits a·x² + b·x + c to n source samples and answers whether the rebuilt samples are no worse
// than plain quantisation at this level. fitPass must have prepared the moments and m_plainError.
// From n = 3 on, a, b and c are overwritten even when the answer is false, so the caller has to
// save those of the last success.
bool LineCompressor::fitTest(std::int32_t start, std::int32_t n, double& a, double& b, double& c) {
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
    // The parabola's slope changes by 2a per sample, and no curve code changes a slope by more
    // than 2.
    if (std::fabs(a) > 1)
        return false;
    return fitErrorWithinPlain(start, n, a, b, c, m_plainError[last] - m_plainError[first]);
}

// Rebuilds the fitted samples and answers whether they stay within 0 … M and their squared
// error, summed in single precision sample by sample, stays within the plain quantisation's.
// While every square and every partial sum is a whole number up to 2^24, the single-precision
// sum is exact, so it is kept in integers and compared with ⌊plainError⌋; from the first sample
// where that no longer holds on, the sum goes on in single precision from its exact value.
bool LineCompressor::fitErrorWithinPlain(std::int32_t start, std::int32_t n, double a, double b, double c,
                                         double plainError) {
    constexpr std::int64_t kExact = std::int64_t(1) << 24;
    const std::uint16_t* v = m_source.data() + start;
    const auto top = static_cast<std::uint64_t>(m_max);
    const std::int64_t limit = plainError >= double(kExact) ? kExact : static_cast<std::int64_t>(plainError);
    const double slope = 2 * a;
    // y starts at the rounded c, where x is 0, and takes a step before each sample, since the
    // first sample has x = 1. With a = 0, b = 2, c = 10 the samples are 12, 14, 16.
    std::int64_t y = static_cast<std::int64_t>(c + 0.5);
    std::int64_t sum = 0;
    std::int32_t k = 0;
    for (; k < n; ++k) {
        y += static_cast<std::int64_t>(slope * k + b + 0.5);
        // A negative y turns into a huge unsigned number, so one comparison covers both ends of
        // the range.
        if (static_cast<std::uint64_t>(y) > top)
            return false;
        const std::int64_t d = y - v[k];
        const std::int64_t next = sum + d * d;
        // A sum past the limit that is still exact settles the answer. A larger one is left to the
        // float loop, which takes this sample again with the sum before it.
        if (next > limit) {
            if (d * d <= kExact && next <= kExact)
                return false;  // exact, and past the plain error
            break;
        }
        sum = next;
    }
    if (k == n)
        return true;
    float fitError = static_cast<float>(sum);
    // y already contains the step into the first of these samples, since the loop above broke off
    // after taking it.
    for (bool first = true; k < n; ++k, first = false) {
        if (!first) {
            y += static_cast<std::int64_t>(slope * k + b + 0.5);
            if (y < 0 || y > m_max)
                return false;
        }
        const float d = float(y) - float(v[k]);
        fitError += d * d;
        if (fitError > plainError)
            return false;
    }
    return true;
}

// Finds stretches that a parabola follows no worse than the level's quantisation and writes the
// rebuilt samples into m_work. m_fitted lists them by start and length, ascending and without
// overlap. At level 0 the quantising step is 1 and loses nothing, so no fit could do better.
void LineCompressor::fitPass(int level) {
    if (level <= 0)
        return;
    const std::int32_t w = m_width;
    const std::int32_t k = m_threshold + 12;
    const std::size_t size = static_cast<std::size_t>(w);
    // The moments depend on the source alone and serve all levels of a line; compressLine clears
    // the flag. Element i + 1 covers pixels 0 to i, so a stretch is the difference of two
    // elements.
    if (!m_momentsReady) {
        m_moment0.resize(size + 1);
        m_moment1.resize(size + 1);
        m_moment2.resize(size + 1);
        m_moment0[0] = m_moment1[0] = m_moment2[0] = 0;
        for (std::size_t i = 0; i < size; ++i) {
            const double v = m_source[i];
            m_moment0[i + 1] = m_moment0[i] + v;
            m_moment1[i + 1] = m_moment1[i] + double(i) * v;
            m_moment2[i + 1] = m_moment2[i] + double(i) * double(i) * v;
        }
        m_momentsReady = true;
    }
    // The plain quantisation error v − ⌊v / q + 0.5⌋ · q of every sample, a whole number.
    m_plainError.resize(size + 1);
    m_plainError[0] = 0;
    const double q = level + 1;
    for (std::size_t i = 0; i < size; ++i) {
        const double v = m_source[i];
        const double plain = v - static_cast<double>(static_cast<std::int64_t>(v / q + 0.5)) * q;
        // 1234 at a step of 10 becomes 1230 and adds 16. The step changes with the level, so these
        // sums are rebuilt on each call.
        m_plainError[i + 1] = m_plainError[i] + plain * plain;
    }
    // Every window of k samples not taken, in the order of the line, before any run is fitted.
    m_candidates.clear();
    for (std::int32_t i = 0; i < w;) {
        if (m_work[i] >= 0x8001) {
            ++i;
            continue;
        }
        std::int32_t end = i;
        while (end < w && m_work[end] < 0x8001)
            ++end;
        // A first window also keeps clear of the line's last k pixels: 100 pixels with k = 12
        // allow starts up to 76.
        for (std::int32_t p = i; p + k <= end && p + k - 1 < w - m_threshold - 12; ++p)
            m_candidates.push_back(p);
        i = end;
    }
    std::int32_t acceptedEnd = 0;
    double a = 0, b = 0, c = 0;
    for (std::int32_t p : m_candidates) {
        if (p < acceptedEnd)
            continue;
        // Grow while the longer run fits. The last length that fitted needs no second test, and
        // its coefficients are kept; a run that never grew is tested at its first length.
        std::int32_t j = 1;
        double fa = 0, fb = 0, fc = 0;
        while (p + k + j < w && m_work[p + k + j] <= kFullScale && fitTest(p, k + j, a, b, c)) {
            fa = a, fb = b, fc = c;
            ++j;
        }
        // With k = 12, when lengths 13 and 14 fit and 15 does not, j is 3 and n is 14.
        const std::int32_t n = k + j - 1;
        if (j == 1) {
            if (!fitTest(p, n, a, b, c))
                continue;
            fa = a, fb = b, fc = c;
        }
        m_fitted.emplace_back(p, n);
        // This must stay the same arithmetic as in fitErrorWithinPlain, so that the samples
        // written are those that passed the test.
        std::int64_t y = static_cast<std::int64_t>(fc + 0.5);
        for (std::int32_t x = 0; x < n; ++x) {
            y += static_cast<std::int64_t>(2 * fa * x + fb + 0.5);
            m_work[p + x] = m_kept[p + x] = static_cast<std::uint16_t>(y);
        }
        acceptedEnd = p + n;
    }
}

// Emits the blocks in pixel order, which the decoder needs because a block does not name its
// position. The blocks are indexed by first pixel and followed from the end of one to the start of
// the next; a gap raises. The pointers are set anew for each line, since the pools may have grown
// in between.
void LineCompressor::writeLine(Words& out) {
    std::fill(m_byFirst.begin(), m_byFirst.end(), nullptr);
    for (std::size_t i = 0; i < m_runCount; ++i)
        m_byFirst[static_cast<std::size_t>(m_runs[i].firstPixel())] = &m_runs[i];
    for (std::size_t i = 0; i < m_literalCount; ++i)
        m_byFirst[static_cast<std::size_t>(m_literals[i].firstPixel())] = &m_literals[i];
    for (std::size_t i = 0; i < m_curveCount; ++i)
        m_byFirst[static_cast<std::size_t>(m_curves[i].firstPixel())] = &m_curves[i];
    for (std::int32_t pixel = 0; pixel < m_width;) {
        const _ParameterBlock* block = m_byFirst[static_cast<std::size_t>(pixel)];
        if (!block)
            HALVANE_THROW(HalvaneException, L"Encoder failed to make parameter blocks.... ");
        block->write(out);
        pixel = block->lastPixel() + 1;
    }
}

// Appends one file of 1, 3 or 9 channels to the builder, which may already hold other data, so
// offsets in the file count from fileStart. The header's size comes from the first channel, while
// each channel's lines use its own. Zeros hold the places of offsets, lengths and checksums until
// the bytes are joined. When a line fails, the builder keeps the unfinished file.
void encodeBlendFile(BinaryBuilder& builder, std::vector<BlendChannel>& channels, const std::u16string& name,
                     BlendType kind, BlendStatistics& statistics, bool fastSearch) {
    const std::size_t count = channels.size();
    if (count != 1 && count != 3 && count != 9)
        throw std::runtime_error("Block numbers are not one of 1, 3, 9");
    const std::uint32_t layout = count == 1 ? 0 : count == 3 ? 1 : 2;
    char letter = 'B';
    if (kind == WhiteLevelBlend_CanvasUniformity || count == 9)
        letter = 'C';
    else if (kind >= BlackLevelBlend_Vento4_FixedOffset && kind <= BlackLevelBlend_Vento5_HalfFloat0To32768)
        letter = 'L';
    const char magic[4] = {'K', '7', 'V', letter};
    const std::uint16_t sampleEncoding = kind == BlackLevelBlend_Vento5_HalfFloat0To1       ? 1
                                         : kind == BlackLevelBlend_Vento5_HalfFloat0To32768 ? 2
                                                                                            : 0;

    const std::uint64_t fileStart = builder.currentOffset();
    std::uint8_t header[64] = {};
    std::memcpy(header, magic, 4);
    putU32(header + 4, layout);
    putU32(header + 8, static_cast<std::uint32_t>(channels[0].width));
    putU32(header + 12, static_cast<std::uint32_t>(channels[0].height));
    // Bytes 16 to 51 are left for up to nine section offsets.
    putU16(header + 56, sampleEncoding);
    builder.append(header, sizeof header);
    std::vector<std::uint8_t> nameBytes(2 * name.size());
    for (std::size_t i = 0; i < name.size(); ++i)
        putU16(nameBytes.data() + 2 * i, name[i]);
    // The name's length is not stored; the decoder reads up to the first section. Three characters
    // end at byte 70, two zero bytes align the section to 72, and the decoder drops the zero
    // character it finds there.
    builder.append(nameBytes.data(), nameBytes.size());

    statistics.assign(count, {});
    std::vector<std::uint64_t> starts(count), lengths(count);
    for (std::size_t c = 0; c < count; ++c) {
        BlendChannel& channel = channels[c];
        builder.appendZeros((4 - (builder.currentOffset() - fileStart) % 4) % 4);
        starts[c] = builder.currentOffset();
        // After the start word come a checksum and a 32-bit length, both filled in at the end.
        appendWords(builder, Words{kSectionStart, 0, 0, 0});
        const std::int32_t width = std::max(channel.width, 0);
        const std::int32_t height = std::max(channel.height, 0);
        const std::size_t stride =
            channel.pitch >= 2 * width ? static_cast<std::size_t>(channel.pitch / 2) : static_cast<std::size_t>(width);
        const bool keep = channel.sampleRange != 0;
        auto lineAt = [&](std::int32_t y) { return channel.samples + static_cast<std::size_t>(y) * stride; };
        // The lines on the pool, a compressor per range of them; the file takes them in order.
        // What a line raises ends the channel where it stands, as it would line by line: the
        // lines before it are written, it and they have their samples lowered, the ones after
        // are not touched, and the first failure in line order reaches the caller.
        std::vector<Words> lineWords(static_cast<std::size_t>(height));
        std::vector<LineEncodeStats> lineStats(static_cast<std::size_t>(height));
        std::atomic<std::int32_t> firstFailure{height};
        std::mutex failureMutex;
        std::exception_ptr failure;  // of line firstFailure; guarded by failureMutex
        // Each range has a compressor of its own, since its buffers change with every line. The
        // result vectors are sized beforehand, and a line writes only its own elements.
        Common::parallelForRanges(0, height, 1, [&](const Common::IndexRange& range) {
            LineCompressor compressor(width, height, keep);
            for (std::int32_t y = range.begin(); y < range.end(); ++y) {
                // firstFailure only ever falls, so a stale value costs needless work but cannot
                // skip a line that has to be written.
                if (y > firstFailure.load(std::memory_order_relaxed))
                    return;  // after a line that failed: never written
                try {
                    lineStats[static_cast<std::size_t>(y)] =
                        compressor.compressLine(lineAt(y), fastSearch, lineWords[static_cast<std::size_t>(y)]);
                } catch (...) {
                    const std::lock_guard<std::mutex> lock(failureMutex);
                    if (y < firstFailure.load(std::memory_order_relaxed)) {
                        firstFailure.store(y, std::memory_order_relaxed);
                        failure = std::current_exception();
                    }
                    return;
                }
            }
        });
        const std::int32_t written = firstFailure.load();
        if (!keep)
            Common::parallelFor(0, std::min(written + 1, height), [&](int y) {
                std::uint16_t* line = lineAt(y);
                for (std::int32_t x = 0; x < width; ++x)
                    line[x] = std::min<std::uint16_t>(line[x], kFullScale);
            });
        statistics[c].reserve(static_cast<std::size_t>(height));
        for (std::int32_t y = 0; y < written; ++y) {
            statistics[c].push_back(lineStats[static_cast<std::size_t>(y)]);
            appendWords(builder, lineWords[static_cast<std::size_t>(y)]);
        }
        if (failure)
            std::rethrow_exception(failure);
        appendWords(builder, Words{kSectionEnd});
        lengths[c] = builder.currentOffset() - starts[c];
    }

    std::uint32_t lengthBlock[14] = {};
    auto length = [&](std::size_t c) { return c < count ? static_cast<std::uint32_t>(lengths[c]) : 0u; };
    // The section lengths stand in pairs aligned to the block's end: …, L4, L5, L2, L3, L0, L1.
    const std::size_t pairs = count == 1 ? 1 : count == 3 ? 3 : 5;
    // Three channels put L2 in slot 10, L0 in 12 and L1 in 13; the other slots stay 0.
    for (std::size_t pair = 0; pair < pairs; ++pair) {
        lengthBlock[12 - 2 * pair] = length(2 * pair);
        lengthBlock[13 - 2 * pair] = length(2 * pair + 1);
    }
    for (std::uint32_t value : lengthBlock)
        appendU32(builder, value);
    const std::uint8_t zeros[2] = {0, 0};
    builder.append(zeros, 2);
    const std::uint64_t checksumAt = builder.currentOffset();
    builder.append(zeros, 2);
    builder.append(magic, 4);

    std::uint64_t total = 0;
    std::uint8_t* bytes = builder.concatenate(total);
    for (std::size_t c = 0; c < count; ++c) {
        putU32(bytes + fileStart + 16 + 4 * c, static_cast<std::uint32_t>(starts[c] - fileStart));
        putU32(bytes + starts[c] + 4, static_cast<std::uint32_t>(lengths[c]));
    }
    // A section's checksum covers everything from its length field on, so the lengths have to be
    // in place first.
    for (std::size_t c = 0; c < count; ++c)
        putU16(bytes + starts[c] + 2, checksum16(bytes + starts[c] + 4, lengths[c] - 4));
    // Comes last because it covers the header and the section checksums; the closing magic lies
    // outside it.
    putU16(bytes + checksumAt, checksum16(bytes + fileStart, checksumAt - fileStart));
}

namespace {

constexpr std::size_t kHeaderSize = 64;
// The length block, two zero bytes, the file checksum and the magic again.
constexpr std::size_t kTailSize = 56 + 2 + 2 + 4;

/// Where channel `c`'s section begins, as its slot in the header gives it.
std::size_t sectionStart(const std::uint8_t* bytes, std::size_t c) {
    // The encoder aligns sections to 4 bytes, and the mask drops the lower bits of a stored
    // offset. The caller must know that the slot lies inside the file.
    return getU32(bytes + 16 + 4 * c) & ~std::uint32_t(3);
}

/// Whether the file is whole as the encoder writes it: every channel's section framed, inside
/// the file and checksummed, the sections in order up to the length block, which holds their
/// lengths, then two zero bytes, the checksum of everything before them and the magic of the
/// header again. `count` channels; the header is there.
bool isWholeBlendFile(const std::uint8_t* bytes, std::size_t size, std::size_t count) {
    // The size is tested first: the reads from the file's end and of up to nine offset slots count
    // on it.
    if (size < kHeaderSize + kTailSize || std::memcmp(bytes, bytes + size - 4, 4) != 0 || bytes[size - 8] != 0 ||
        bytes[size - 7] != 0 || getU16(bytes + size - 6) != checksum16(bytes, size - 6))
        return false;
    const std::size_t lengthBlock = size - kTailSize;
    std::uint32_t lengths[9] = {};
    std::size_t previousEnd = kHeaderSize;
    for (std::size_t c = 0; c < count; ++c) {
        const std::size_t at = sectionStart(bytes, c);
        if (at < previousEnd || at + 10 > lengthBlock || getU16(bytes + at) != kSectionStart)
            return false;
        const std::uint32_t length = getU32(bytes + at + 4);
        // `at` is known to lie before the length block, so the subtraction cannot wrap, and the
        // checksum runs only over a length already found to be inside. The least length, 10, is
        // start word, checksum, length and end word.
        if (length < 10 || length > lengthBlock - at || getU16(bytes + at + length - 2) != kSectionEnd ||
            getU16(bytes + at + 2) != checksum16(bytes + at + 4, length - 4))
            return false;
        lengths[c] = length;
        previousEnd = at + length;
    }
    if (previousEnd != lengthBlock)
        return false;
    // The lengths stand in pairs aligned to the block's end: …, L4, L5, L2, L3, L0, L1.
    std::uint32_t expected[14] = {};
    const std::size_t pairs = count == 1 ? 1 : count == 3 ? 3 : 5;
    for (std::size_t pair = 0; pair < pairs; ++pair) {
        expected[12 - 2 * pair] = 2 * pair < count ? lengths[2 * pair] : 0;
        expected[13 - 2 * pair] = 2 * pair + 1 < count ? lengths[2 * pair + 1] : 0;
    }
    for (std::size_t slot = 0; slot < 14; ++slot)
        if (getU32(bytes + lengthBlock + 4 * slot) != expected[slot])
            return false;
    return true;
}

}  // namespace

// Bad structure answers E_INVALIDARG and an unknown letter E_NOTIMPL, while a file too short for
// its header fields, a sample outside 0 to 0x8000 and an unknown block type raise. `out` is
// assigned only at the end, so it keeps its old content on failure.
HRESULT decodeBlendBytes(const std::uint8_t* bytes, std::size_t size, DecodedBlend& out) {
    if (size < 16)
        throw std::out_of_range("The blend file is shorter than its header");
    if (size < 20 || std::memcmp(bytes, "K7V", 3) != 0)
        return E_INVALIDARG;
    const std::uint32_t nameEnd = getU32(bytes + 16);
    if (nameEnd < 64 || nameEnd > size)
        return E_INVALIDARG;
    DecodedBlend result;
    for (std::size_t at = 64; at + 1 < nameEnd; at += 2)
        result.name.push_back(static_cast<char16_t>(getU16(bytes + at)));
    // The zeros that align the first section are not part of the name.
    if (!result.name.empty() && result.name.back() == 0)
        result.name.pop_back();
    switch (bytes[3]) {
    case 'B': result.kind = 0; break;
    case 'C': result.kind = 1; break;
    case 'L':
        if (size < 60)
            throw std::out_of_range("The blend file is shorter than its header");
        result.kind = 2 + getU16(bytes + 56);
        break;
    default: return E_NOTIMPL;
    }
    const std::uint32_t layout = getU32(bytes + 4);
    if (layout > 2)
        return E_INVALIDARG;
    const std::size_t count = layout == 0 ? 1 : layout == 1 ? 3 : 9;
    if (!isWholeBlendFile(bytes, size, count))
        return E_INVALIDARG;
    const auto width = static_cast<std::int32_t>(getU32(bytes + 8));
    const auto height = static_cast<std::int32_t>(getU32(bytes + 12));
    // Allows at most 2^26 samples per channel, as in 8192 by 8192; the product is taken in 64 bits
    // so that it cannot overflow.
    if (width < 0 || height < 0 || std::int64_t(width) * height > (std::int64_t(1) << 26))
        return E_INVALIDARG;
    result.width = width;
    result.height = height;
    const std::size_t samples = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (16 + 4 * count > size)
        return E_INVALIDARG;

    for (std::size_t c = 0; c < count; ++c) {
        std::size_t at = sectionStart(bytes, c);
        // The blocks lie between the section's start and its end word.
        const std::size_t end = at + getU32(bytes + at + 4) - 2;
        std::vector<std::uint16_t> channel;
        channel.reserve(samples);
        auto word = [&](std::uint16_t& value) {
            if (at + 2 > end)
                return false;
            value = getU16(bytes + at);
            at += 2;
            return true;
        };
        // Sums of slopes can leave the range even when the framing is right, so each sample is
        // checked as it is made.
        auto produce = [&](std::int32_t value) {
            if (value < 0 || value > 0x8000)
                throw std::out_of_range("Pixel value overshooted");
            channel.push_back(static_cast<std::uint16_t>(value));
        };
        std::int32_t running = 0;
        while (channel.size() < samples) {
            // A line starts from 0, matching the encoder, which compresses each line on its own.
            if (width > 0 && channel.size() % static_cast<std::size_t>(width) == 0)
                running = 0;
            std::uint16_t header = 0;
            if (!word(header))
                return E_INVALIDARG;
            const std::uint16_t type = header & 0xF;
            const std::uint32_t n = header >> 4;
            // Blocks are measured against this room before they produce samples, so a finished
            // channel holds exactly width times height.
            const std::size_t room = samples - channel.size();
            std::uint16_t value = 0;
            switch (type) {
            case kSectionStart:
                for (int i = 0; i < 3; ++i)
                    if (!word(value))
                        return E_INVALIDARG;
                break;
            case kLiteralBlock:
                if (n > room)
                    return E_INVALIDARG;
                for (std::uint32_t i = 0; i < n; ++i) {
                    if (!word(value))
                        return E_INVALIDARG;
                    running = value;
                    produce(running);
                }
                break;
            case kRunBlock:
                if (n > room || !word(value))
                    return E_INVALIDARG;
                running = value;
                for (std::uint32_t i = 0; i < n; ++i)
                    produce(running);
                break;
            // In a code block the codes move the sample itself; in a curve block they move the
            // slope, which is then added to the sample. encodeBlendFile writes only run, literal
            // and curve blocks.
            case kCodeBlock:
            case kCurveBlock: {
                if (n > room)
                    return E_INVALIDARG;
                std::int32_t slope = 0;
                if (type == kCurveBlock) {
                    if (!word(value))
                        return E_INVALIDARG;
                    // The slope is signed: 0xFFFF reads as -1.
                    slope = static_cast<std::int16_t>(value);
                }
                std::int32_t direction = 1;
                for (std::uint32_t i = 0; i < n; ++i) {
                    if (i % 8 == 0 && !word(value))
                        return E_INVALIDARG;
                    // The first code sits in the top two bits. From sample 100 with slope 3, three
                    // codes in the word 0x1400 are 0, 1, 1 and give 103, 107, 112.
                    const std::int32_t code = (value >> (14 - 2 * (i % 8))) & 3;
                    if (type == kCodeBlock) {
                        applyCode(code, running, direction);
                    } else {
                        applyCode(code, slope, direction);
                        running += slope;
                    }
                    produce(running);
                }
                break;
            }
            case kRowStartBlock:
                if (room < 4)
                    return E_INVALIDARG;
                for (int i = 0; i < 4; ++i) {
                    if (!word(value))
                        return E_INVALIDARG;
                    if (i == 2)
                        running = value;
                    produce(value);
                }
                break;
            // The count m is itself a sample, followed by 3 · m more: m = 2 fills 7.
            case kColumnTableBlock: {
                std::uint16_t m = 0;
                if (!word(m) || std::size_t(1) + 3 * std::size_t(m) > room)
                    return E_INVALIDARG;
                produce(m);
                for (std::uint32_t i = 0; i < 3u * m; ++i) {
                    if (!word(value))
                        return E_INVALIDARG;
                    produce(value);
                }
                break;
            }
            default: throw std::invalid_argument("K7V encoder encountered an unexpected parameter type");
            }
        }
        result.channels.push_back(std::move(channel));
    }
    out = std::move(result);
    return S_OK;
}

}  // namespace Vento4CodecLib
