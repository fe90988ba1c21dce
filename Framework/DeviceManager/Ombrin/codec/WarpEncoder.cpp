#include "DeviceManager/Ombrin/codec/WarpEncoder.h"

#include "DeviceManager/Ombrin/codec/WantedRise.h"

#include "Common/ParallelFor.h"
#include "Common/Solvers.h"
#include "Transforms/VectorField.h"
#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <stdexcept>
#include <thread>
#include <type_traits>
#if defined(__x86_64__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

namespace Vento4CodecLib {
namespace {

using Halvane::DeviceFramework2::Device::Geometry::WarpEncodeSegment;
using Halvane::Transforms::VectorField;
using MappedPoint = Point<float, 2>;
static_assert(sizeof(MappedPoint) == 2 * sizeof(float), "a row's points are read two at a time as floats");

constexpr float kUnset = FLT_MAX;

#if defined(__x86_64__)
bool processorHasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
// Whether the rows' crossings are taken four at a time (crossFourAtATime).
std::atomic<bool> g_fourAtATime{processorHasAvx2()};
#endif
constexpr double kTolerance = 0.001;

// std::lround, without the call: the truncation moved one away from zero when the part cut off
// is a half or more (exact in doubles below 2^52); other values go to the library.
std::int32_t roundHalfAway(double value) {
    if (!(std::fabs(value) < 4503599627370496.0))
        return static_cast<std::int32_t>(std::lround(value));
    // The moves as sums of comparisons: which way a value rounds is anybody's guess, a jump
    // on it mispredicted half the time.
    auto whole = static_cast<std::int64_t>(value);
    const double rest = value - static_cast<double>(whole);
    whole += std::int64_t(rest >= 0.5) - std::int64_t(rest <= -0.5);
    return static_cast<std::int32_t>(whole);
}

// std::ceil of a value below 2^31 in magnitude, without the call.
std::int32_t ceilOf(double value) {
    const auto whole = static_cast<std::int32_t>(value);
    return whole + std::int32_t(value > whole);
}

template <class T>
T clampTo(T value, T lo, T hi) {
    return std::max(lo, std::min(value, hi));
}

// Brent's method as findRoot describes it, taken one tried point at a time, so that many
// searches can ask for their points together: start() with the ends, their values and a value
// that travels with each point (the mapped y of a row's crossing), then, while a point is to be
// tried, its values to next(). The root and the value that travelled with it come back.
template <class Kept>
class BrentSearch {
public:
    /// True when the search ends without trying a point; raises SolverException
    /// "Invalid root search" where findRoot does.
    bool start(double a, double b, double fa, double fb, Kept ka, Kept kb) {
        if (fa == 0)
            return end(a, ka);
        if (fb == 0)
            return end(b, kb);
        if ((fa > 0) == (fb > 0)) {
            if (std::fabs(fa) < kTolerance)
                return end(a, ka);
            if (std::fabs(fb) < kTolerance)
                return end(b, kb);
            throw SolverException("Framework/Common/Solvers", 82, L"Invalid root search");
        }
        // The end nearer the root becomes b (written as selections, which the compiler keeps free
        // of jumps: which end is nearer is anybody's guess).
        const bool swap = std::fabs(fa) < std::fabs(fb);
        m_a = swap ? b : a;
        m_b = swap ? a : b;
        m_fa = swap ? fb : fa;
        m_fb = swap ? fa : fb;
        m_ka = swap ? kb : ka;
        m_kb = swap ? ka : kb;
        m_c = m_a;
        m_fc = m_fa;
        m_d = m_b - m_a;
        m_bisected = true;
        m_iteration = 0;
        return !propose();
    }

    /// The point to try; meaningful while the search has not ended.
    double point() const { return m_s; }

    /// Takes the values at point(); true when the search has ended.
    bool next(double fs, Kept ks) {
        // While the search runs both ends are off by more than the tolerance, so a point within
        // it becomes the end the search answers, and the search is over.
        if (std::fabs(fs) <= kTolerance)
            return end(m_s, ks);
        m_d = m_c;
        m_c = m_b;
        m_fc = m_fb;
        if ((m_fa > 0) != (fs > 0)) {
            m_b = m_s;
            m_fb = fs;
            m_kb = ks;
        } else {
            m_a = m_s;
            m_fa = fs;
            m_ka = ks;
        }
        if (std::fabs(m_fa) < std::fabs(m_fb)) {
            std::swap(m_a, m_b);
            std::swap(m_fa, m_fb);
            std::swap(m_ka, m_kb);
        }
        ++m_iteration;
        return !propose();
    }

    double root() const { return m_b; }
    Kept kept() const { return m_kb; }

private:
    bool end(double at, Kept kept) {
        m_b = at;
        m_kb = kept;
        return true;
    }

    // The next point while fewer than ten were tried and the root is not yet within the tolerance.
    bool propose() {
        if (!(m_iteration < 10 && std::fabs(m_fb) > kTolerance))
            return false;
        const double a = m_a, b = m_b, c = m_c, fa = m_fa, fb = m_fb, fc = m_fc;
        double s = 0;
        if (fa != fc && fb != fc)
            s = a * fb * fc / ((fa - fb) * (fa - fc)) + b * fa * fc / ((fb - fa) * (fb - fc)) +
                c * fa * fb / ((fc - fa) * (fc - fb));
        else
            s = b - fb * (b - a) / (fb - fa);
        const double lo = std::min((3 * a + b) / 4, b), hi = std::max((3 * a + b) / 4, b);
        const bool outside = s < lo || s > hi;
        const bool slow =
            m_bisected ? std::fabs(s - b) >= std::fabs(b - c) / 2 : std::fabs(s - b) >= std::fabs(c - m_d) / 2;
        if (outside || slow) {
            s = (a + b) / 2;
            m_bisected = true;
        } else {
            m_bisected = false;
        }
        m_s = s;
        return true;
    }

    double m_a = 0, m_b = 0, m_c = 0, m_d = 0, m_s = 0;
    double m_fa = 0, m_fb = 0, m_fc = 0;
    Kept m_ka{}, m_kb{};
    bool m_bisected = true;
    int m_iteration = 0;
};

constexpr std::int32_t kStepInverses = 4096;

// 256 / k for the steps below kStepInverses, each the division it stands for.
const double* stepInverses() {
    static const std::vector<double> table = [] {
        std::vector<double> inverses(kStepInverses);
        for (std::int32_t k = 0; k < kStepInverses; ++k)
            inverses[static_cast<std::size_t>(k)] = 256.0 / k;
        return inverses;
    }();
    return table.data();
}

/// Where a deviation of the encoded from the wanted step opens and closes.
struct Deviations {
    std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
    bool open = false;
    void check(double deviation, std::int32_t at) {
        if (std::fabs(deviation) > 256 && !open) {
            ranges.emplace_back(at, 0);
            open = true;
        } else if (std::fabs(deviation) <= 256 && open) {
            ranges.back().second = at;
            open = false;
        }
    }
    /// check() where the deviation is known to be a number: whether it is over 256 or not.
    void check(bool over, std::int32_t at) {
        if (over != open)
            check(over ? 257.0 : 0.0, at);
    }
    void close(std::int32_t end) {
        if (open) {
            ranges.back().second = end;
            open = false;
        }
    }
};

struct HorizontalRowEncoding {
    std::int32_t firstPixel = -1, firstColumn = -1, initialStep = -1, initialPhase = -1;
    std::int32_t step = 0;
    std::int32_t direction = 1;
    Deviations deviations;
};

struct ColumnStart {
    std::int32_t row = 0, step = 0, phase = 0;
};

/// A block of one DMD row's vertical step list.
class Block {
public:
    virtual ~Block() = default;
    virtual void write(Words& out) const = 0;
    virtual std::size_t size() const = 0;
};

class BlockAutoARB : public Block {
public:
    void write(Words& out) const override { writeValueBlocks(values, out); }
    std::size_t size() const override { return values.size(); }
    std::vector<std::uint16_t> values;
};

class BlockRVAL : public Block {
public:
    void write(Words& out) const override {
        if (!codes.empty())
            writeCodeStream(codes, out);
    }
    std::size_t size() const override { return codes.size(); }
    std::vector<std::int32_t> codes;
    std::int32_t direction = 1;
};

struct VerticalRowBlocks {
    std::int32_t row = 0;
    double tangent = 0;
    bool tangentKnown = false;
    std::int32_t step = 0;
    double previousPosition = -1;
    std::vector<std::unique_ptr<Block>> blocks;
    std::unique_ptr<BlockRVAL> codeBlock = std::make_unique<BlockRVAL>();
    BlockAutoARB* lastValues = nullptr;  // the last block of the list when it holds values
    const double* m_inverses = stepInverses();

    void explicitValue(std::int32_t value) {
        if (!codeBlock->codes.empty()) {
            blocks.push_back(std::move(codeBlock));
            codeBlock = std::make_unique<BlockRVAL>();
            lastValues = nullptr;
        }
        if (!lastValues) {
            blocks.push_back(std::make_unique<BlockAutoARB>());
            lastValues = static_cast<BlockAutoARB*>(blocks.back().get());
        }
        lastValues->values.push_back(static_cast<std::uint16_t>(value));
    }

    /// 256 / step, from the table where the step is in it (each entry the same division).
    double inverseOf(std::int32_t chosen) const {
        return chosen >= 0 && chosen < kStepInverses ? m_inverses[chosen] : 256.0 / chosen;
    }

    /// The list's state over a run of columns, kept in locals by the caller: the step, the
    /// direction of the open code block and where its next code goes, in room reserved for the
    /// run. Cells that only append a code to the open block are stepped here (code()); every
    /// other cell (the list's first, a boundary, an explicit value, a tilt limit) closes the run,
    /// goes through chooseStep and opens a new one.
    struct Run {
        std::int32_t step;
        std::int32_t direction;
        std::int32_t* begin;  // the open code block's first code
        std::int32_t* next;   // where its next code goes
        double previousPosition;
        double minimum, maximum;  // the constraints' step limits
        bool coded;               // whether code() may step cells at all

        /// Steps a cell that appends a code to the open block, as chooseStep would, and answers
        /// the chosen step; answers -1 (touching nothing) where chooseStep must take the cell.
        std::int32_t code(double target, double lowerBound) {
            const double lo = std::max<double>(lowerBound, minimum);
            return codeLimited(std::max(lo, std::min(target, maximum)), ceilOf(lo - 1e-9));
        }

        /// code() from the target limited to the steps allowed, s, and the lowest whole step, low.
        std::int32_t codeLimited(double s, std::int32_t low) {
            const double x = s - step;
            constexpr std::int32_t kNear = 1 << 29;
            if (!coded || !(std::fabs(x) < kNear) || step <= -kNear || step >= kNear || low <= -kNear || low >= kNear)
                return -1;
            // roundHalfAway(x) within [-2, 2] by comparisons (x is within 2^29, so the rounding's
            // halves are the comparisons' bounds); raised to low - step, clamped alike; a change
            // of two keeps the block's direction, else it turns and changes by one.
            const std::int32_t rounded =
                -2 + std::int32_t(x > -1.5) + std::int32_t(x > -0.5) + std::int32_t(x >= 0.5) + std::int32_t(x >= 1.5);
            const std::int32_t floor = low - step;
            std::int32_t e = std::max(rounded, clampTo(floor, -2, 2));
            e = e == 2 ? (direction == 1 ? 2 : 1) : e == -2 ? (direction == -1 ? -2 : -1) : e;
            if (e < floor || (e == 0 && next == begin))
                return -1;
            *next++ = e == 0 ? 0 : e == 1 ? 1 : e == -1 ? 2 : 3;
            direction = e > 0 ? 1 : e < 0 ? -1 : direction;
            step += e;
            return step;
        }
    };

    /// A run of at most `columns` cells from the list's state.
    Run open(const Constraints& constraints, std::size_t columns) {
        std::vector<std::int32_t>& codes = codeBlock->codes;
        const std::size_t size = codes.size();
        codes.resize(size + columns);
        const bool first = blocks.empty() && size == 0 && step == 0;
        return Run{step,
                   codeBlock->direction,
                   codes.data(),
                   codes.data() + size,
                   previousPosition,
                   double(constraints.minimumVerticalStep),
                   double(constraints.maximumVerticalStep),
                   !first && !(constraints.maximumTiltDegrees > 0)};
    }

    /// Keeps the run's state in the list.
    void close(const Run& run) {
        codeBlock->codes.resize(static_cast<std::size_t>(run.next - run.begin));
        codeBlock->direction = run.direction;
        step = run.step;
        previousPosition = run.previousPosition;
    }

    // The step of this row at the next column; `inverse` gets 256 / step.
    std::int32_t chooseStep(const Constraints& constraints, bool boundary, double target, double lowerBound,
                            double previous, double& inverse) {
        double lo = std::max<double>(lowerBound, constraints.minimumVerticalStep);
        double hi = constraints.maximumVerticalStep;
        if (constraints.maximumTiltDegrees > 0) {
            if (!tangentKnown) {
                tangent = std::tan(constraints.maximumTiltDegrees * M_PI / 180.0);
                tangentKnown = true;
            }
            if (step > 0) {
                const double h = previousPosition - tangent - previous;
                if (h > 0)
                    hi = std::min(hi, std::trunc(256 / h));
                const double l = previousPosition + tangent - previous;
                if (l > 0)
                    lo = std::max(lo, std::trunc(256 / l));
            }
        }
        const double s = std::max(lo, std::min(target, hi));
        const std::int32_t low = ceilOf(lo - 1e-9);
        std::int32_t chosen = 0;
        if (blocks.empty() && codeBlock->codes.empty() && step == 0) {
            chosen = std::max(roundHalfAway(s), low);
            auto first = std::make_unique<BlockAutoARB>();
            first->values.push_back(static_cast<std::uint16_t>(chosen));
            lastValues = first.get();
            blocks.push_back(std::move(first));
            codeBlock = std::make_unique<BlockRVAL>();
        } else if (boundary) {
            chosen = std::max(low, roundHalfAway(s));
            explicitValue(chosen);
        } else {
            const std::int32_t current = step;
            std::int32_t& d = codeBlock->direction;
            std::int32_t e = roundHalfAway(s - current);
            if (current + e < low)
                e = low - current;
            if (e >= 2)
                e = d == 1 ? 2 : 1;
            else if (e < -1)
                e = d == -1 ? -2 : -1;
            if (current + e < low) {
                explicitValue(low);
                chosen = low;
            } else {
                switch (e) {
                case 0:
                    if (!codeBlock->codes.empty())
                        codeBlock->codes.push_back(0);
                    else
                        explicitValue(current);
                    break;
                case 1:
                    codeBlock->codes.push_back(1);
                    d = 1;
                    break;
                case -1:
                    codeBlock->codes.push_back(2);
                    d = -1;
                    break;
                default: codeBlock->codes.push_back(3); break;
                }
                chosen = current + e;
            }
        }
        inverse = inverseOf(chosen);
        previousPosition = inverse + previous;
        step = chosen;
        return chosen;
    }

    void finish() {
        if (!codeBlock->codes.empty()) {
            blocks.push_back(std::move(codeBlock));
            codeBlock = std::make_unique<BlockRVAL>();
            lastValues = nullptr;
        }
    }
};

void checkBandwidth(std::size_t words, std::int32_t outputWidth) {
    if (16 * words > 4 * static_cast<std::size_t>(std::max(outputWidth, 0)))
        throw std::runtime_error("Maximum bandwidth exceeded");
}

/// The mapped points of one input row at whole x from −W to 2W, each asked of the field once.
/// The field gives both coordinates of a point in one call (its mapX and mapY are the
/// components of its map), so the row's crossings and the warp's measure read them from here.
class RowPoints {
public:
    explicit RowPoints(const VectorField& field)
        : m_field(field), m_width(field.getInputWidth()), m_points(3 * static_cast<std::size_t>(m_width) + 1),
          m_row(m_points.size(), -1) {}

    /// Starts row y: asks the field for the points of x from −1 to W − 1 (every row needs them),
    /// one after the other; the others when first needed.
    void startRow(std::int32_t y) {
        m_y = y;
        m_fy = static_cast<float>(y);
        const std::size_t begin = static_cast<std::size_t>(m_width - 1), end = 2 * static_cast<std::size_t>(m_width);
        for (std::size_t i = begin; i < end; ++i)
            m_points[i] = m_field.map(static_cast<float>(static_cast<std::int32_t>(i) - m_width), m_fy);
    }
    /// The points of x from 0 to W − 1 of the row started last.
    const MappedPoint* row() const { return m_points.data() + m_width; }
    float fy() const { return m_fy; }
    const VectorField& field() const { return m_field; }

    /// The point of whole x in −W … 2W.
    const MappedPoint& at(std::int32_t x) {
        const std::size_t i = static_cast<std::size_t>(x + m_width);
        // The row's own points (x from −1 to W − 1) were asked for when it started; the others
        // are marked with the row they were asked for.
        if (static_cast<std::uint32_t>(x + 1) > static_cast<std::uint32_t>(m_width) && m_row[i] != m_y) {
            m_points[i] = m_field.map(static_cast<float>(x), m_fy);
            m_row[i] = m_y;
        }
        return m_points[i];
    }

private:
    const VectorField& m_field;
    std::int32_t m_width;
    std::vector<MappedPoint> m_points;
    std::vector<std::int32_t> m_row;  // the row each point outside the row's own was asked for
    std::int32_t m_y = -1;
    float m_fy = 0;

public:
    /// The row's crossings to search for: the column and the pixel the row reached it at; the
    /// first `crossingCount` of them are the row's (the list keeps its room from row to row).
    std::vector<std::pair<std::int32_t, std::int32_t>> crossings;
    std::size_t crossingCount = 0;
};

class RowSolver {
public:
    RowSolver(bool variant, std::int32_t width, std::int32_t outputWidth, float* grid)
        : m_variant(variant), m_grid(grid), m_width(width), m_outputWidth(outputWidth) {}

    /// Solves row y: its start and deviations in `row`, its codes (each 0 … 3) in `codes`.
    void solve(std::int32_t y, HorizontalRowEncoding& row, RowPoints& points, std::vector<std::uint8_t>& codes) const {
        points.startRow(y);
        // The mapped x of a whole x comes from the row's points, of another x from the field.
        auto X = [&](std::int32_t x) { return static_cast<double>(points.at(x).x); };
        const std::int32_t W = m_width;
        double u = X(-1), v = X(0);
        std::int32_t i = 0;
        while (v < 0 && i < W) {
            ++i;
            u = v;
            v = X(i);
        }
        if (i == W)
            throw std::runtime_error("An entire row is shifted off the left side of the DMD.");
        if (v >= m_outputWidth)
            throw std::runtime_error("An entire row is shifted off the right side of the DMD.");
        if (v > 0 && i > 0 && u >= -2) {
            --i;
            u = X(i - 1);
            v = X(i);
        }
        row.firstPixel = i;
        std::int32_t B = v - u > 0 ? clampTo(roundHalfAway(256 / (v - u)), 128, 4095) : 4095;
        // A row has a code for each pixel after its first up to the last (W − 1 at most), padded
        // with zeros to the DMD's width less one: the codes are written into that room.
        const std::size_t padded = static_cast<std::size_t>(std::max(m_outputWidth - 1, 0));
        codes.assign(std::max(padded, static_cast<std::size_t>(W - 1)), 0);
        std::uint8_t* code = codes.data() + i;
        double C = std::floor(v);
        std::int32_t E = roundHalfAway((v - C) * B);
        if (E == B) {
            E = 0;
            C += 1;
        }
        std::int32_t l = static_cast<std::int32_t>(C);
        std::int32_t F = E;
        row.firstColumn = l;
        row.initialStep = B;
        row.initialPhase = F;
        // The columns from the first (at least −2, from a first point at −2 or more) to the DMD's
        // width less one, each crossed once: room for the width and two.
        if (points.crossings.size() < static_cast<std::size_t>(m_outputWidth) + 2)
            points.crossings.resize(static_cast<std::size_t>(m_outputWidth) + 2);
        std::pair<std::int32_t, std::int32_t>* crossing = points.crossings.data();
        std::size_t crossed = 0;
        crossing[crossed++] = {l, i};
        if (m_variant) {
            double S = 0;
            for (std::int32_t n = i + 1;; ++n) {
                const double G = X(n);
                const double t = G > v ? 256 / (G - v) : 4095;
                F += 256;
                std::int32_t k = 0;
                while (F >= B) {
                    ++k;
                    ++l;
                    F -= B;
                    if (l < m_outputWidth)
                        crossing[crossed++] = {l, n};
                }
                if (l >= m_outputWidth || n >= W)
                    break;
                S += (t - B) * k;
                *code++ = static_cast<std::uint8_t>(accumulatingUpdate(row, t, S, B, n));
                v = G;
            }
        } else {
            code = directSteps(row, points, i, l, F, B, code, crossing, crossed);
        }
        points.crossingCount = crossed;
        codes.resize(std::max(padded, static_cast<std::size_t>(code - codes.data())));
        row.step = B;
        row.deviations.close(W);
        crossAll(points, y);
    }

private:
    // What BrentSearch::start does for ends a < b with f(a) < 0 ≤ f(b): true with the end the
    // search answers (the nearer one, when within the tolerance), else false with its first
    // point to try. The same arithmetic in the same order, so the same doubles.
    static bool firstTry(std::int32_t a, std::int32_t b, double fa, double fb, float ka, float kb, double& at,
                         float& kept) {
        const bool swap = std::fabs(fa) < std::fabs(fb);
        const double sa = swap ? b : a, sb = swap ? a : b;
        const double sfa = swap ? fb : fa, sfb = swap ? fa : fb;
        if (!(std::fabs(sfb) > kTolerance)) {
            kept = swap ? ka : kb;
            return true;
        }
        // The first point: the secant (the third point is the first end, whose value it shares),
        // or the middle where the secant falls outside its quarter or moves too little.
        double s = sb - sfb * (sb - sa) / (sfb - sfa);
        const double lo = std::min((3 * sa + sb) / 4, sb), hi = std::max((3 * sa + sb) / 4, sb);
        const bool outside = s < lo || s > hi;
        const bool slow = std::fabs(s - sb) >= std::fabs(sb - sa) / 2;
        if (outside || slow)
            s = (sa + sb) / 2;
        at = s;
        return false;
    }

    // The searches of a group of crossings that go on past their ends: each one's first point to
    // try, as the float the field is asked at, its column and its ends' whole pixels.
    static constexpr std::size_t kGroup = 256;
    struct FirstTries {
        alignas(16) float at[kGroup + 3];  // room for a whole last set of four
        alignas(16) std::int32_t l[kGroup];
        std::int32_t j[kGroup], k[kGroup];
        std::size_t open = 0;
        void add(double point, std::int32_t column, std::int32_t from, std::int32_t to) {
            at[open] = static_cast<float>(point);
            l[open] = column;
            j[open] = from;
            k[open] = to;
            ++open;
        }
    };

#if defined(__x86_64__)
    // firstTry for two crossings side by side, each in an SSE2 lane that does the scalar
    // arithmetic of its own crossing (so the same doubles; the ends' choices and the middle's
    // are selections, std::min and std::max the operands of minpd and maxpd that give their
    // answer on ties and NaN; the points to try rounded to floats as a conversion of each lane).
    // The searches that go on get their first points in `tries` and the ended ones their mapped
    // y through `found`, first crossing first. Takes only usual crossings (reached at a pixel in
    // 0 … W − 2, the column between that pixel's own point and a neighbour's); false, touching
    // nothing, when either is another, for the caller to take them one at a time.
    template <class Found>
    static bool firstTries(const std::pair<std::int32_t, std::int32_t>* two, const MappedPoint* own, std::int32_t W,
                           FirstTries& tries, Found& found) {
        const std::int32_t l0 = two[0].first, p0 = two[0].second, l1 = two[1].first, p1 = two[1].second;
        if (!(p0 >= 0 && p0 <= W - 2 && p1 >= 0 && p1 <= W - 2))
            return false;
        const __m128d L = _mm_cvtepi32_pd(_mm_unpacklo_epi32(_mm_cvtsi32_si128(l0), _mm_cvtsi32_si128(l1)));
        const __m128d reached = _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(&own[p0].x), _mm_load_ss(&own[p1].x)));
        const int past = _mm_movemask_pd(_mm_cmpge_pd(reached, L));
        const std::int32_t j0 = p0 - (past & 1), j1 = p1 - (past >> 1);
        // Each lane's two points, a = own[j] and b = own[j + 1], as x, y, x, y.
        const __m128 q0 = _mm_loadu_ps(&own[j0].x), q1 = _mm_loadu_ps(&own[j1].x);
        const __m128d fa = _mm_sub_pd(_mm_cvtps_pd(_mm_unpacklo_ps(q0, q1)), L);
        const __m128d fb = _mm_sub_pd(_mm_cvtps_pd(_mm_unpackhi_ps(q0, q1)), L);
        const __m128d zero = _mm_setzero_pd();
        if (_mm_movemask_pd(_mm_and_pd(_mm_cmplt_pd(fa, zero), _mm_cmpge_pd(fb, zero))) != 3)
            return false;
        const __m128d sign = _mm_set1_pd(-0.0);
        const __m128d swap = _mm_cmplt_pd(_mm_andnot_pd(sign, fa), _mm_andnot_pd(sign, fb));
        const auto pick = [](__m128d mask, __m128d yes, __m128d no) {
            return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no));
        };
        // The whole pixels j and j + 1 (each exact as a double).
        const __m128i j = _mm_unpacklo_epi32(_mm_cvtsi32_si128(j0), _mm_cvtsi32_si128(j1));
        const __m128d a = _mm_cvtepi32_pd(j), b = _mm_add_pd(a, _mm_set1_pd(1));
        const __m128d sa = pick(swap, b, a), sb = pick(swap, a, b);
        const __m128d sfa = pick(swap, fb, fa), sfb = pick(swap, fa, fb);
        const int ended = _mm_movemask_pd(_mm_cmpgt_pd(_mm_andnot_pd(sign, sfb), _mm_set1_pd(kTolerance))) ^ 3;
        __m128d s = _mm_sub_pd(sb, _mm_div_pd(_mm_mul_pd(sfb, _mm_sub_pd(sb, sa)), _mm_sub_pd(sfb, sfa)));
        // x / 4 and x * 0.25 are the same double (and so for halves).
        const __m128d quarter = _mm_mul_pd(_mm_add_pd(_mm_mul_pd(_mm_set1_pd(3), sa), sb), _mm_set1_pd(0.25));
        const __m128d lo = _mm_min_pd(sb, quarter), hi = _mm_max_pd(sb, quarter);
        const __m128d outside = _mm_or_pd(_mm_cmplt_pd(s, lo), _mm_cmpgt_pd(s, hi));
        const __m128d slow = _mm_cmpge_pd(_mm_andnot_pd(sign, _mm_sub_pd(s, sb)),
                                          _mm_mul_pd(_mm_andnot_pd(sign, _mm_sub_pd(sb, sa)), _mm_set1_pd(0.5)));
        const __m128d middle = _mm_mul_pd(_mm_add_pd(sa, sb), _mm_set1_pd(0.5));
        s = pick(_mm_or_pd(outside, slow), middle, s);
        const std::size_t open = tries.open;
        if (ended == 0) {
            // Both go on (nearly always): their points, columns and ends side by side.
            _mm_storel_pi(reinterpret_cast<__m64*>(tries.at + open), _mm_cvtpd_ps(s));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(tries.l + open),
                             _mm_unpacklo_epi32(_mm_cvtsi32_si128(l0), _mm_cvtsi32_si128(l1)));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(tries.j + open), j);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(tries.k + open), _mm_add_epi32(j, _mm_set1_epi32(1)));
            tries.open = open + 2;
            return true;
        }
        double at[2];
        _mm_storeu_pd(at, s);
        const int swapped = _mm_movemask_pd(swap);
        if (ended & 1)
            found(l0, (swapped & 1) ? own[j0].y : own[j0 + 1].y);
        else
            tries.add(at[0], l0, j0, j0 + 1);
        if (ended & 2)
            found(l1, (swapped & 2) ? own[j1].y : own[j1 + 1].y);
        else
            tries.add(at[1], l1, j1, j1 + 1);
        return true;
    }

    // firstTries for four crossings side by side in AVX lanes (the processor's AVX2 chosen at
    // run time), each lane the same arithmetic as there, so the same doubles: the selections as
    // blends of whole-lane masks, min and max the same operands of vminpd and vmaxpd, the points
    // rounded to floats as each lane's conversion, no fused multiply-add. False, touching
    // nothing, when any of the four is not a usual crossing.
    template <class Found>
    __attribute__((target("avx2"))) static bool fourFirstTries(const std::pair<std::int32_t, std::int32_t>* four,
                                                               const MappedPoint* own, std::int32_t W,
                                                               FirstTries& tries, Found& found) {
        const __m128i c01 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(four));
        const __m128i c23 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(four + 2));
        const __m128i l =
            _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(c01), _mm_castsi128_ps(c23), _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i p =
            _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(c01), _mm_castsi128_ps(c23), _MM_SHUFFLE(3, 1, 3, 1)));
        const __m128i usual =
            _mm_and_si128(_mm_cmpgt_epi32(p, _mm_set1_epi32(-1)), _mm_cmpgt_epi32(_mm_set1_epi32(W - 1), p));
        if (_mm_movemask_ps(_mm_castsi128_ps(usual)) != 15)
            return false;
        const std::int32_t p0 = four[0].second, p1 = four[1].second, p2 = four[2].second, p3 = four[3].second;
        const __m256d L = _mm256_cvtepi32_pd(l);
        const __m256d reached = _mm256_cvtps_pd(_mm_setr_ps(own[p0].x, own[p1].x, own[p2].x, own[p3].x));
        const int past = _mm256_movemask_pd(_mm256_cmp_pd(reached, L, _CMP_GE_OS));
        const std::int32_t j0 = p0 - (past & 1), j1 = p1 - ((past >> 1) & 1), j2 = p2 - ((past >> 2) & 1),
                           j3 = p3 - (past >> 3);
        // Each lane's two points, a = own[j] and b = own[j + 1], as x, y, x, y.
        const __m128 q0 = _mm_loadu_ps(&own[j0].x), q1 = _mm_loadu_ps(&own[j1].x);
        const __m128 q2 = _mm_loadu_ps(&own[j2].x), q3 = _mm_loadu_ps(&own[j3].x);
        const __m128 a01 = _mm_unpacklo_ps(q0, q1), a23 = _mm_unpacklo_ps(q2, q3);
        const __m128 b01 = _mm_unpackhi_ps(q0, q1), b23 = _mm_unpackhi_ps(q2, q3);
        const __m256d fa = _mm256_sub_pd(_mm256_cvtps_pd(_mm_movelh_ps(a01, a23)), L);
        const __m256d fb = _mm256_sub_pd(_mm256_cvtps_pd(_mm_movelh_ps(b01, b23)), L);
        const __m256d zero = _mm256_setzero_pd();
        if (_mm256_movemask_pd(
                _mm256_and_pd(_mm256_cmp_pd(fa, zero, _CMP_LT_OS), _mm256_cmp_pd(fb, zero, _CMP_GE_OS))) != 15)
            return false;
        const __m256d sign = _mm256_set1_pd(-0.0);
        const __m256d swap = _mm256_cmp_pd(_mm256_andnot_pd(sign, fa), _mm256_andnot_pd(sign, fb), _CMP_LT_OS);
        const __m128i j = _mm_setr_epi32(j0, j1, j2, j3);
        const __m256d a = _mm256_cvtepi32_pd(j), b = _mm256_add_pd(a, _mm256_set1_pd(1));
        const __m256d sa = _mm256_blendv_pd(a, b, swap), sb = _mm256_blendv_pd(b, a, swap);
        const __m256d sfa = _mm256_blendv_pd(fa, fb, swap), sfb = _mm256_blendv_pd(fb, fa, swap);
        const int ended =
            _mm256_movemask_pd(_mm256_cmp_pd(_mm256_andnot_pd(sign, sfb), _mm256_set1_pd(kTolerance), _CMP_GT_OS)) ^ 15;
        __m256d s =
            _mm256_sub_pd(sb, _mm256_div_pd(_mm256_mul_pd(sfb, _mm256_sub_pd(sb, sa)), _mm256_sub_pd(sfb, sfa)));
        const __m256d quarter =
            _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(3), sa), sb), _mm256_set1_pd(0.25));
        const __m256d lo = _mm256_min_pd(sb, quarter), hi = _mm256_max_pd(sb, quarter);
        const __m256d outside = _mm256_or_pd(_mm256_cmp_pd(s, lo, _CMP_LT_OS), _mm256_cmp_pd(s, hi, _CMP_GT_OS));
        const __m256d slow = _mm256_cmp_pd(
            _mm256_andnot_pd(sign, _mm256_sub_pd(s, sb)),
            _mm256_mul_pd(_mm256_andnot_pd(sign, _mm256_sub_pd(sb, sa)), _mm256_set1_pd(0.5)), _CMP_GE_OS);
        const __m256d middle = _mm256_mul_pd(_mm256_add_pd(sa, sb), _mm256_set1_pd(0.5));
        s = _mm256_blendv_pd(s, middle, _mm256_or_pd(outside, slow));
        const std::size_t open = tries.open;
        if (ended == 0) {
            _mm_storeu_ps(tries.at + open, _mm256_cvtpd_ps(s));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(tries.l + open), l);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(tries.j + open), j);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(tries.k + open), _mm_add_epi32(j, _mm_set1_epi32(1)));
            tries.open = open + 4;
            return true;
        }
        double at[4];
        _mm256_storeu_pd(at, s);
        const int swapped = _mm256_movemask_pd(swap);
        const std::int32_t js[4] = {j0, j1, j2, j3};
        for (int lane = 0; lane < 4; ++lane) {
            const std::int32_t column = four[lane].first, from = js[lane];
            if (ended & (1 << lane))
                found(column, (swapped & (1 << lane)) ? own[from].y : own[from + 1].y);
            else
                tries.add(at[lane], column, from, from + 1);
        }
        return true;
    }

    // Whether any of the first `count` points is a whole x in −W … 2W (as `tried` tells one
    // point), four at a time; the points past `count` up to a whole four are set to a half.
    static bool anyWhole(FirstTries& tries, std::size_t count, std::int32_t W) {
        for (std::size_t q = count; q % 4 != 0; ++q)
            tries.at[q] = 0.5f;
        const __m128 lo = _mm_set1_ps(float(-W)), hi = _mm_set1_ps(float(2 * W));
        __m128 any = _mm_setzero_ps();
        for (std::size_t q = 0; q < count; q += 4) {
            const __m128 x = _mm_load_ps(tries.at + q);
            const __m128 whole = _mm_cmpeq_ps(_mm_cvtepi32_ps(_mm_cvttps_epi32(x)), x);
            any = _mm_or_ps(any, _mm_and_ps(whole, _mm_and_ps(_mm_cmpge_ps(x, lo), _mm_cmple_ps(x, hi))));
        }
        return _mm_movemask_ps(any) != 0;
    }
#endif

    // Where row y crosses each column of its crossings: the bracket of whole pixels around the
    // pixel the row reached the column at, then the root between them. The root is one of the
    // points the search asked for, so its mapped y is known: the field's mapY is the y of its
    // map. The searches go in groups, each group's tried points asked of the field together.
    void crossAll(RowPoints& points, std::int32_t y) const {
        const std::int32_t W = m_width;
        const float fy = points.fy();
        const VectorField& field = points.field();
        float* gridRow = m_grid + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_outputWidth);
        const std::uint32_t outputWidth = static_cast<std::uint32_t>(std::max(m_outputWidth, 0));
#if defined(__x86_64__)
        const bool fourAtATime = g_fourAtATime.load(std::memory_order_relaxed);
#endif
        auto found = [&](std::int32_t l, float mappedY) {
            if (static_cast<std::uint32_t>(l) < outputWidth)
                gridRow[l] = mappedY;
        };
        // A search starts between the whole pixels around the pixel the row reached the column at.
        auto begin = [&](BrentSearch<float>& search, std::int32_t l, std::int32_t j, std::int32_t k) {
            const MappedPoint& a = points.at(j);
            const MappedPoint& b = points.at(k);
            return search.start(j, k, static_cast<double>(a.x) - l, static_cast<double>(b.x) - l, a.y, b.y);
        };
        // The points tried between the ends are asked of the field, unless one happens to be whole.
        auto tried = [&](float x) {
            const bool whole = x >= float(-W) && x <= float(2 * W) && float(static_cast<std::int32_t>(x)) == x;
            return whole ? points.at(static_cast<std::int32_t>(x)) : field.map(x, fy);
        };
        // Nearly every search ends at its first tried point; the group's first points are asked
        // together (a group of 256 asks them in a long run of calls, measurably faster than 32),
        // and the searches that go on start again from their ends (the same steps) and finish one
        // by one.
        FirstTries tries;
        alignas(16) MappedPoint firstPoints[kGroup];
        const auto* crossings = points.crossings.data();
        const std::size_t crossingCount = points.crossingCount;
        const MappedPoint* own = points.row();
        // One crossing's search started; its first point to try goes in `tries`.
        auto single = [&](std::size_t q) {
            const auto [l, current] = crossings[q];
            if (current >= 0 && current <= W - 2) {
                // The usual crossing: between the row's own points at the pixel it was reached at
                // and one of its neighbours, both already asked for.
                const double L = l;
                const std::int32_t j = current - std::int32_t(double(own[current].x) >= L);
                const MappedPoint& a = own[j];
                const MappedPoint& b = own[j + 1];
                const double fa = static_cast<double>(a.x) - L, fb = static_cast<double>(b.x) - L;
                if (fa < 0 && fb >= 0) {
                    double at = 0;
                    float kept = 0;
                    if (firstTry(j, j + 1, fa, fb, a.y, b.y, at, kept))
                        found(l, kept);
                    else
                        tries.add(at, l, j, j + 1);
                    return;
                }
            }
            std::int32_t j = current;
            while (double(points.at(j).x) >= l && j > -W)
                --j;
            std::int32_t k = current;
            while (double(points.at(k).x) < l && k < 2 * W)
                ++k;
            BrentSearch<float> search;
            if (begin(search, l, j, k))
                found(l, search.kept());
            else
                tries.add(search.point(), l, j, k);
        };
        // A search whose first point is off by more than the tolerance, finished.
        auto settle = [&](std::size_t q) {
            const std::int32_t l = tries.l[q];
            const MappedPoint p = firstPoints[q];
            const double value = static_cast<double>(p.x) - l;
            if (std::fabs(value) <= kTolerance) {
                found(l, p.y);
                return;
            }
            BrentSearch<float> search;
            begin(search, l, tries.j[q], tries.k[q]);
            bool ended = search.next(value, p.y);
            while (!ended) {
                const MappedPoint next = tried(static_cast<float>(search.point()));
                ended = search.next(static_cast<double>(next.x) - l, next.y);
            }
            found(l, search.kept());
        };
        for (std::size_t from = 0; from < crossingCount; from += kGroup) {
            const std::size_t to = std::min(crossingCount, from + kGroup);
            tries.open = 0;
            std::size_t q = from;
#if defined(__x86_64__)
            // Four crossings at a time where the processor can and all four are usual ones, else
            // two at a time where both are.
            if (fourAtATime) {
                for (; q + 3 < to; q += 4) {
                    if (!fourFirstTries(crossings + q, own, W, tries, found)) {
                        for (std::size_t r = q; r < q + 4; r += 2) {
                            if (!firstTries(crossings + r, own, W, tries, found)) {
                                single(r);
                                single(r + 1);
                            }
                        }
                    }
                }
            }
            for (; q + 1 < to; q += 2) {
                if (!firstTries(crossings + q, own, W, tries, found)) {
                    single(q);
                    single(q + 1);
                }
            }
#endif
            for (; q < to; ++q)
                single(q);
            const std::size_t open = tries.open;
            // The group's first points asked in a loop of calls alone, then looked at; a group
            // without a whole point among them (nearly every one) asks the field straight.
#if defined(__x86_64__)
            if (!anyWhole(tries, open, W)) {
                for (std::size_t i = 0; i < open; ++i)
                    firstPoints[i] = field.map(tries.at[i], fy);
            } else
#endif
            {
                for (std::size_t i = 0; i < open; ++i)
                    firstPoints[i] = tried(tries.at[i]);
            }
            q = 0;
#if defined(__x86_64__)
            // Two first points at a time: where both are within the tolerance (nearly always),
            // their mapped y are the roots' (each lane the scalar difference and its magnitude).
            const __m128d sign = _mm_set1_pd(-0.0), tolerance = _mm_set1_pd(kTolerance);
            for (; q + 1 < open; q += 2) {
                const __m128 both = _mm_load_ps(&firstPoints[q].x);
                const __m128d X = _mm_cvtps_pd(_mm_shuffle_ps(both, both, _MM_SHUFFLE(3, 1, 2, 0)));
                const __m128d L = _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(tries.l + q)));
                const __m128d off = _mm_andnot_pd(sign, _mm_sub_pd(X, L));
                if (_mm_movemask_pd(_mm_cmple_pd(off, tolerance)) == 3) {
                    found(tries.l[q], firstPoints[q].y);
                    found(tries.l[q + 1], firstPoints[q + 1].y);
                } else {
                    settle(q);
                    settle(q + 1);
                }
            }
#endif
            for (; q < open; ++q)
                settle(q);
        }
    }

    // The step's wanted change, e = roundHalfAway(d) for d = clamp(t, 128, 4095) − B, raised to
    // F − B (so the next pixel starts within the step), as a move of −2 … 2: e is at least 2
    // exactly when d >= 1.5, at least 1 when d >= 0.5, at most −1 when d <= −0.5, at most −2 when
    // d <= −1.5 (its rounding's half-way points); F − B is −1 or less, so raising e to it leaves
    // e >= −1 alone and takes e <= −2 to −1 only when F − B is −1.
    static std::int32_t wantedMove(double t, std::int32_t F, std::int32_t B) {
        const double d = clampTo(t, 128.0, 4095.0) - B;
        return std::int32_t(d >= 0.5) + std::int32_t(d >= 1.5) - std::int32_t(d <= -0.5) -
               std::int32_t(d <= -1.5 && F <= B - 2);
    }

    // The direct update's steps from pixel i + 1 to the row's end: for each pixel the wanted
    // step t, the columns the phase F passes, and the step's move towards t. The step moves by
    // the wanted move, a double move only in the direction the step already goes (else a single
    // one, turning it); the code says which. Returns the end of the codes. Not inlined: in the
    // row's solve the loop's state would live on the stack.
    __attribute__((noinline)) std::uint8_t* directSteps(HorizontalRowEncoding& row, RowPoints& points, std::int32_t i,
                                                        std::int32_t& lRow, std::int32_t& FRow, std::int32_t& BRow,
                                                        std::uint8_t* code,
                                                        std::pair<std::int32_t, std::int32_t>* crossing,
                                                        std::size_t& crossedRow) const {
        const std::int32_t W = m_width, Wo = m_outputWidth;
        std::int32_t l = lRow, F = FRow, B = BRow;
        std::size_t crossed = crossedRow;
        const MappedPoint* own = points.row();
        Deviations& deviations = row.deviations;
        std::int32_t up = row.direction == 1;
        // The phase passes the columns of pixel n.
        const auto pass = [&](std::int32_t n) {
            F += 256;
            while (F >= B) {
                ++l;
                F -= B;
                if (l < Wo)
                    crossing[crossed++] = {l, n};
            }
        };
        // The pixels before the last read the row's own points, so the loop calls nothing.
        std::int32_t n = i + 1;
        for (; n < W; ++n) {
            const double G = static_cast<double>(own[n].x);
            const double P = l + static_cast<double>(F) / B;
            const double t = G > P ? 256 / (G - P) : 4095;
            pass(n);
            if (l >= Wo)
                break;
            // Jumps on the move, not a selection: a predicted move lets the next pixel start before
            // this one's move is known.
            switch (wantedMove(t, F, B)) {
            case 2:
                *code++ = up ? 3 : 1;
                B += up ? 2 : 1;
                up = 1;
                break;
            case 1:
                *code++ = 1;
                B += 1;
                up = 1;
                break;
            case 0: *code++ = 0; break;
            case -1:
                *code++ = 2;
                B -= 1;
                up = 0;
                break;
            default:
                *code++ = up ? 2 : 3;
                B -= up ? 1 : 2;
                up = 0;
                break;
            }
            // t is never NaN (256 over a distance above 0, or 4095), nor then B − t.
            deviations.check(std::fabs(B - t) > 256, n);
        }
        // Pixel W, past the row, passes its columns and takes no step; its point is asked for as
        // before (it may serve a crossing).
        if (n >= W) {
            points.at(n);
            pass(n);
        }
        row.direction = up ? 1 : -1;
        lRow = l;
        FRow = F;
        BRow = B;
        crossedRow = crossed;
        return code;
    }

    static std::int32_t accumulatingUpdate(HorizontalRowEncoding& row, double t, double S, std::int32_t& B,
                                           std::int32_t n) {
        const std::int32_t T = roundHalfAway(t + S);
        std::int32_t code = 0;
        if (B < T) {
            code = 1;
            ++B;
            row.direction = 1;
        } else if (B > T) {
            code = 2;
            --B;
            row.direction = -1;
        }
        row.deviations.check(B - clampTo(t, 128.0, 4095.0), n);
        return code;
    }

    bool m_variant;
    float* m_grid;
    std::int32_t m_width;
    std::int32_t m_outputWidth;
};

/// The measure of the warp, row by row: the largest rise of a point on the raster and the
/// smallest area of a pixel, kept as measureField keeps them; min and max take the values in
/// any order to the same end, so rows may come in any order.
struct Measure {
    bool any = false;
    double rise = 0;
    double smallest = std::numeric_limits<double>::infinity();

#if defined(__x86_64__)
    // The x and the y of two adjacent points, each as a pair of doubles.
    static void twoPoints(const MappedPoint* points, __m128d& X, __m128d& Y) {
        const __m128 both = _mm_loadu_ps(&points->x);
        const __m128 split = _mm_shuffle_ps(both, both, _MM_SHUFFLE(3, 1, 2, 0));
        X = _mm_cvtps_pd(split);
        Y = _mm_cvtps_pd(_mm_movehl_ps(split, split));
    }
#endif

    // The largest rise of the row's points on the raster, y − Y for a point's Y: rounding keeps
    // order, so it is y − Y for the least Y of the points on the raster, the same whichever order
    // they come in. Kept without a jump per point.
    void addRow(const MappedPoint* points, std::int32_t y, std::int32_t W, std::int32_t H) {
        double largest = -std::numeric_limits<double>::infinity();
        bool inside = false;
        std::int32_t x = 0;
#if defined(__x86_64__)
        // Four points a step as floats, where the raster's bounds are floats too (whole and below
        // 2^24): each comparison that of the doubles, and the least Y of the points on the raster.
        if (W + 2 < (1 << 24) && H + 2 < (1 << 24)) {
            const __m128 left = _mm_set1_ps(-2), right = _mm_set1_ps(float(W + 2)), bottom = _mm_set1_ps(float(H + 2));
            const __m128 none = _mm_set1_ps(std::numeric_limits<float>::infinity());
            __m128 least = none, anyOn = _mm_setzero_ps();
            for (; x + 3 < W; x += 4) {
                const __m128 a = _mm_loadu_ps(&points[x].x), b = _mm_loadu_ps(&points[x + 2].x);
                const __m128 X = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
                const __m128 Y = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
                const __m128 on = _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(X, left), _mm_cmplt_ps(X, right)),
                                             _mm_and_ps(_mm_cmpge_ps(Y, left), _mm_cmplt_ps(Y, bottom)));
                least = _mm_min_ps(least, _mm_or_ps(_mm_and_ps(on, Y), _mm_andnot_ps(on, none)));
                anyOn = _mm_or_ps(anyOn, on);
            }
            alignas(16) float lanes[4];
            _mm_store_ps(lanes, least);
            const float leastY = std::min(std::min(lanes[0], lanes[1]), std::min(lanes[2], lanes[3]));
            inside = _mm_movemask_ps(anyOn) != 0;
            if (inside)
                largest = y - static_cast<double>(leastY);
        }
#endif
        for (; x < W; ++x) {
            const double X = points[x].x, Y = points[x].y;
            const bool on = X >= -2 && X < W + 2 && Y >= -2 && Y < H + 2;
            const double value = y - Y;
            largest = on && value > largest ? value : largest;
            inside |= on;
        }
        if (inside) {
            rise = any ? std::max(rise, largest) : largest;
            any = true;
        }
    }
    // The smallest area in running minima, which skip NaN as one does (an area that is NaN is
    // never smaller): the same smallest in any order.
    void addPair(const MappedPoint* previous, const MappedPoint* current, std::int32_t W) {
        auto area = [&](std::int32_t x) {
            const MappedPoint& o = previous[x - 1];
            const MappedPoint& right = previous[x];
            const MappedPoint& down = current[x - 1];
            const double ax = double(right.x) - o.x, ay = double(right.y) - o.y;
            const double bx = double(down.x) - o.x, by = double(down.y) - o.y;
            return std::fabs(ax * by - ay * bx);
        };
        std::int32_t x = 1;
        double least = smallest;
#if defined(__x86_64__)
        // Four areas a step in two pairs of lanes, each lane the scalar arithmetic of its area;
        // min(area, least) takes least where the area is NaN, as std::min(least, area) does.
        const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
        auto areas = [&](std::int32_t at) {
            __m128d OX, OY, RX, RY, DX, DY;
            twoPoints(previous + at - 1, OX, OY);
            twoPoints(previous + at, RX, RY);
            twoPoints(current + at - 1, DX, DY);
            const __m128d ax = _mm_sub_pd(RX, OX), ay = _mm_sub_pd(RY, OY);
            const __m128d bx = _mm_sub_pd(DX, OX), by = _mm_sub_pd(DY, OY);
            return _mm_and_pd(_mm_sub_pd(_mm_mul_pd(ax, by), _mm_mul_pd(ay, bx)), magnitude);
        };
        __m128d m0 = _mm_set1_pd(least), m1 = m0;
        for (; x + 3 < W; x += 4) {
            m0 = _mm_min_pd(areas(x), m0);
            m1 = _mm_min_pd(areas(x + 2), m1);
        }
        alignas(16) double lanes[2];
        _mm_store_pd(lanes, _mm_min_pd(m0, m1));
        least = std::min(lanes[0], lanes[1]);
#endif
        for (; x < W; ++x)
            least = std::min(least, area(x));
        smallest = least;
    }
    void add(const Measure& other) {
        if (other.any) {
            rise = any ? std::max(rise, other.rise) : other.rise;
            any = true;
        }
        smallest = std::min(smallest, other.smallest);
    }
    void result(std::uint32_t& area, std::uint32_t& latency) const {
        const double lines = (any ? rise : 0) + 4;
        auto fixed = [](double value) {
            const double scaled = std::trunc(value * 65536.0);
            return scaled <= 0 ? 0u : scaled >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(scaled);
        };
        latency = fixed(lines);
        area = std::isfinite(smallest) ? fixed(smallest) : 0u;
    }
};

/// The rows a DMD row's interior cells read: the grid rows above, at and below it (their cells
/// read without clamping) and each column's state after the row above.
struct ColumnRows {
    const float *up, *here, *down;
    const std::int32_t *rows, *phases, *steps;
    double minimum, maximum;  // the constraints' step limits
    bool inside;              // whether the DMD row has a row below it
};

/// What each cell of a block of columns needs of its own column: the column's position, its
/// offset from the grid's row, the wanted step, that step limited to the steps allowed, the
/// column's phase and row at the cell, and the lowest whole step.
struct PreparedColumns {
    static constexpr std::int32_t kSize = 64;
    alignas(32) double position[kSize], offset[kSize], target[kSize], limited[kSize];
    alignas(16) std::int32_t phase[kSize], row[kSize], low[kSize];
};

std::atomic<int> g_columnLanes{0};  // 0 until asked: the widest then

int widestLanes() {
#if defined(__x86_64__)
    static const int widest = processorHasAvx2() ? 4 : 2;
    return widest;
#else
    return 1;
#endif
}

int columnLanes() {
    const int lanes = g_columnLanes.load(std::memory_order_relaxed);
    return lanes > 0 ? lanes : widestLanes();
}

// Column a's cell as the scalar loop of stepRow works it, into entry k.
void prepareColumn(const ColumnRows& in, std::int32_t a, PreparedColumns& out, std::int32_t k) {
    std::int32_t ph = in.phases[a] + 256, n = in.rows[a];
    while (ph >= in.steps[a]) {
        ph -= in.steps[a];
        ++n;
    }
    out.phase[k] = ph;
    out.row[k] = n;
    const double position = in.rows[a] + static_cast<double>(in.phases[a]) / in.steps[a];
    const double u = double(in.here[a]) - position;
    double v = u;
    if (in.inside) {
        const double w = (double(in.down[a]) - double(in.up[a])) * 0.5;
        v = wantedRise(w, (w + u) * 0.5);
    }
    const double target = v > 0 ? 256 / v : 4095;
    const double lo = std::max<double>(ph, in.minimum);
    out.position[k] = position;
    out.offset[k] = u;
    out.target[k] = target;
    out.limited[k] = std::max(lo, std::min(target, in.maximum));
    out.low[k] = ceilOf(lo - 1e-9);
}

#if defined(__x86_64__)
// The phase passes the rows of one step of 256: one where the steps are 256 or more (the usual
// case, in the lanes), more for smaller ones, one lane at a time.
template <int kLanes>
void passRows(__m128i& ph, __m128i& n, __m128i g) {
    if ((_mm_movemask_epi8(_mm_cmpgt_epi32(g, ph)) & ((1 << (4 * kLanes)) - 1)) == (1 << (4 * kLanes)) - 1)
        return;
    alignas(16) std::int32_t phase[4], row[4], step[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(phase), ph);
    _mm_store_si128(reinterpret_cast<__m128i*>(row), n);
    _mm_store_si128(reinterpret_cast<__m128i*>(step), g);
    for (int lane = 0; lane < kLanes; ++lane) {
        while (phase[lane] >= step[lane]) {
            phase[lane] -= step[lane];
            ++row[lane];
        }
    }
    ph = _mm_load_si128(reinterpret_cast<const __m128i*>(phase));
    n = _mm_load_si128(reinterpret_cast<const __m128i*>(row));
}

// Columns a and a + 1 into entries k and k + 1, in SSE2 lanes, each lane the scalar arithmetic
// of prepareColumn on its own column (so the same doubles; std::min and std::max as the
// selections they are).
void prepareTwoColumns(const ColumnRows& in, std::int32_t a, PreparedColumns& out, std::int32_t k) {
    const auto pick = [](__m128d mask, __m128d yes, __m128d no) {
        return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no));
    };
    const auto two = [](const float* at) {
        return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at))));
    };
    const auto load = [](const std::int32_t* at) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)); };
    const auto keep = [](std::int32_t* at, __m128i lanes) { _mm_storel_epi64(reinterpret_cast<__m128i*>(at), lanes); };
    const __m128d half = _mm_set1_pd(0.5);
    const __m128d lowest = _mm_set1_pd(in.minimum), highest = _mm_set1_pd(in.maximum);
    const __m128i m = load(in.rows + a), o = load(in.phases + a), g = load(in.steps + a);
    __m128i ph = _mm_add_epi32(o, _mm_set1_epi32(256));
    const __m128i passes = _mm_xor_si128(_mm_cmpgt_epi32(g, ph), _mm_set1_epi32(-1));
    ph = _mm_sub_epi32(ph, _mm_and_si128(passes, g));
    __m128i n = _mm_sub_epi32(m, passes);
    passRows<2>(ph, n, g);
    keep(out.phase + k, ph);
    keep(out.row + k, n);
    const __m128d position = _mm_add_pd(_mm_cvtepi32_pd(m), _mm_div_pd(_mm_cvtepi32_pd(o), _mm_cvtepi32_pd(g)));
    const __m128d u = _mm_sub_pd(two(in.here + a), position);
    __m128d v = u;
    if (in.inside) {
        const __m128d w = _mm_mul_pd(_mm_sub_pd(two(in.down + a), two(in.up + a)), half);
        v = wantedRise(w, _mm_mul_pd(_mm_add_pd(w, u), half));
    }
    const __m128d target = pick(_mm_cmpgt_pd(v, _mm_setzero_pd()), _mm_div_pd(_mm_set1_pd(256), v), _mm_set1_pd(4095));
    const __m128d phd = _mm_cvtepi32_pd(ph);
    const __m128d lo = pick(_mm_cmplt_pd(phd, lowest), lowest, phd);
    const __m128d capped = pick(_mm_cmplt_pd(highest, target), highest, target);
    // ceilOf(lo − 1e-9): the truncation, one more where it is below the value.
    const __m128d below = _mm_sub_pd(lo, _mm_set1_pd(1e-9));
    const __m128i whole = _mm_cvttpd_epi32(below);
    const __m128i more =
        _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmpgt_pd(below, _mm_cvtepi32_pd(whole))), _MM_SHUFFLE(3, 3, 2, 0));
    keep(out.low + k, _mm_sub_epi32(whole, more));
    _mm_storeu_pd(out.position + k, position);
    _mm_storeu_pd(out.offset + k, u);
    _mm_storeu_pd(out.target + k, target);
    _mm_storeu_pd(out.limited + k, pick(_mm_cmplt_pd(lo, capped), capped, lo));
}

// The first whole fours of `count` columns from c0 in AVX2 lanes, as prepareTwoColumns works
// two (the same operations, none contracted); answers how many were prepared.
__attribute__((target("avx2"))) std::int32_t prepareFourColumns(const ColumnRows& in, std::int32_t c0,
                                                                std::int32_t count, PreparedColumns& out) {
    const auto load = [](const std::int32_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d lowest = _mm256_set1_pd(in.minimum), highest = _mm256_set1_pd(in.maximum);
    std::int32_t k = 0;
    for (; k + 3 < count; k += 4) {
        const std::int32_t a = c0 + k;
        const __m128i m = load(in.rows + a), o = load(in.phases + a), g = load(in.steps + a);
        __m128i ph = _mm_add_epi32(o, _mm_set1_epi32(256));
        const __m128i passes = _mm_xor_si128(_mm_cmpgt_epi32(g, ph), _mm_set1_epi32(-1));
        ph = _mm_sub_epi32(ph, _mm_and_si128(passes, g));
        __m128i n = _mm_sub_epi32(m, passes);
        passRows<4>(ph, n, g);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out.phase + k), ph);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out.row + k), n);
        const __m256d position =
            _mm256_add_pd(_mm256_cvtepi32_pd(m), _mm256_div_pd(_mm256_cvtepi32_pd(o), _mm256_cvtepi32_pd(g)));
        const __m256d u = _mm256_sub_pd(_mm256_cvtps_pd(_mm_loadu_ps(in.here + a)), position);
        __m256d v = u;
        if (in.inside) {
            const __m256d w = _mm256_mul_pd(
                _mm256_sub_pd(_mm256_cvtps_pd(_mm_loadu_ps(in.down + a)), _mm256_cvtps_pd(_mm_loadu_ps(in.up + a))),
                half);
            v = wantedRise(w, _mm256_mul_pd(_mm256_add_pd(w, u), half));
        }
        const __m256d target = _mm256_blendv_pd(_mm256_set1_pd(4095), _mm256_div_pd(_mm256_set1_pd(256), v),
                                                _mm256_cmp_pd(v, _mm256_setzero_pd(), _CMP_GT_OQ));
        const __m256d phd = _mm256_cvtepi32_pd(ph);
        const __m256d lo = _mm256_blendv_pd(phd, lowest, _mm256_cmp_pd(phd, lowest, _CMP_LT_OQ));
        const __m256d capped = _mm256_blendv_pd(target, highest, _mm256_cmp_pd(highest, target, _CMP_LT_OQ));
        const __m256d below = _mm256_sub_pd(lo, _mm256_set1_pd(1e-9));
        const __m128i whole = _mm256_cvttpd_epi32(below);
        const __m256i more = _mm256_castpd_si256(_mm256_cmp_pd(below, _mm256_cvtepi32_pd(whole), _CMP_GT_OQ));
        // The four 64-bit masks as 32-bit ones.
        const __m128i more32 = _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(_mm256_castsi256_si128(more)),
                                                               _mm_castsi128_ps(_mm256_extractf128_si256(more, 1)),
                                                               _MM_SHUFFLE(2, 0, 2, 0)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out.low + k), _mm_sub_epi32(whole, more32));
        _mm256_storeu_pd(out.position + k, position);
        _mm256_storeu_pd(out.offset + k, u);
        _mm256_storeu_pd(out.target + k, target);
        _mm256_storeu_pd(out.limited + k, _mm256_blendv_pd(lo, capped, _mm256_cmp_pd(lo, capped, _CMP_LT_OQ)));
    }
    return k;
}
#endif

// The `count` columns from c0 (interior ones: no clamping) into `out`, in `lanes` lanes.
void prepareColumns(const ColumnRows& in, std::int32_t c0, std::int32_t count, int lanes, PreparedColumns& out) {
    std::int32_t k = 0;
#if defined(__x86_64__)
    if (lanes >= 4)
        k = prepareFourColumns(in, c0, count, out);
    if (lanes >= 2)
        for (; k + 1 < count; k += 2)
            prepareTwoColumns(in, c0 + k, out, k);
#else
    (void)lanes;
#endif
    for (; k < count; ++k)
        prepareColumn(in, c0 + k, out, k);
}

/// The vertical encoding, one (column, DMD row) cell after the other: a cell needs the cell of
/// its column one row up (the column's position, phase and step) and the cell of its row one
/// column left (the row's step list). Bands of rows therefore run as a pipeline, each band a
/// chunk of columns behind the band above (run()).
class ColumnEncoder {
public:
    ColumnEncoder(const float* grid, std::int32_t W, std::int32_t Wo, std::int32_t R,
                  const std::vector<std::int32_t>& first, const std::vector<std::int32_t>& last,
                  const Constraints& constraints)
        : m_grid(grid), m_W(W), m_Wo(Wo), m_R(R), m_first(first), m_last(last), m_constraints(constraints),
          columns(static_cast<std::size_t>(W)), dmdRows(static_cast<std::size_t>(R)),
          deviations(static_cast<std::size_t>(W)), words(static_cast<std::size_t>(R)),
          m_rows(static_cast<std::size_t>(W)), m_phases(static_cast<std::size_t>(W)),
          m_steps(static_cast<std::size_t>(W)) {
        for (std::int32_t r = 0; r < R; ++r)
            dmdRows[static_cast<std::size_t>(r)].row = r;
    }

    /// False when `cancelled` turned true.
    ///
    /// The DMD rows go in bands, each band over its columns in chunks, and a band runs a chunk
    /// once the band above has finished it: each band counts its finished chunks, released after
    /// each chunk and acquired by the band below before it starts the next. A fixed set of
    /// workers (one loop index each) take the bands from one counter, in order, each the next
    /// band only once it is done with its own. This cannot deadlock, however oneTBB runs the
    /// workers: a band waits only for the band above it, which was taken before it by a worker
    /// that is running it (a worker takes a band only while it runs, keeps it until it is done
    /// and calls nothing of oneTBB meanwhile, so its thread is never lent to other tasks while it
    /// waits). So the lowest unfinished band waits for nothing and goes on, and with it every
    /// band below. A worker that oneTBB starts late, or never, takes only what is left, or
    /// nothing. A band that fails or sees the encode cancelled stops every waiting band.
    template <class Cancelled>
    bool run(const Cancelled& cancelled) {
        constexpr std::int32_t kBandRows = 8, kChunkColumns = 128;
        const std::int32_t bands = std::max<std::int32_t>(1, (m_R + kBandRows - 1) / kBandRows);
        const std::int32_t chunks = std::max<std::int32_t>(1, (m_W + kChunkColumns - 1) / kChunkColumns);
        struct alignas(64) Progress {
            std::atomic<std::int32_t> chunks{0};  // the band's chunks finished
        };
        const std::unique_ptr<Progress[]> progress(new Progress[static_cast<std::size_t>(bands)]);
        std::atomic<std::int32_t> nextBand{0};
        std::atomic<bool> stopped{false};
        // Whether the band above has finished `chunk`; false once the encode stops.
        auto above = [&](std::int32_t band, std::int32_t chunk) {
            if (band == 0)
                return !stopped.load(std::memory_order_relaxed);
            const std::atomic<std::int32_t>& done = progress[static_cast<std::size_t>(band - 1)].chunks;
            for (int spins = 0; done.load(std::memory_order_acquire) <= chunk; ++spins) {
                if (stopped.load(std::memory_order_relaxed))
                    return false;
                if (spins < 64) {
#if defined(__x86_64__) || defined(__i386__)
                    __builtin_ia32_pause();
#endif
                } else {
                    std::this_thread::yield();
                }
            }
            return !stopped.load(std::memory_order_relaxed);
        };
        auto worker = [&](int) {
            try {
                for (std::int32_t band; (band = nextBand.fetch_add(1, std::memory_order_relaxed)) < bands;) {
                    const std::int32_t r0 = band * kBandRows, r1 = std::min(m_R, r0 + kBandRows);
                    for (std::int32_t chunk = 0; chunk < chunks; ++chunk) {
                        if (!above(band, chunk))
                            return;
                        if (cancelled()) {
                            stopped.store(true, std::memory_order_relaxed);
                            return;
                        }
                        const std::int32_t a0 = chunk * kChunkColumns, a1 = std::min(m_W, a0 + kChunkColumns);
                        for (std::int32_t r = r0; r < r1; ++r) {
                            if (r == 0) {
                                for (std::int32_t a = a0; a < a1; ++a)
                                    start(a);
                            } else {
                                stepRow(r, a0, a1);
                            }
                        }
                        progress[static_cast<std::size_t>(band)].chunks.store(chunk + 1, std::memory_order_release);
                    }
                    // The band's rows are done (the band below reads only their cells' states):
                    // their lists become words here, beside the bands still running.
                    for (std::int32_t r = std::max(r0, 1); r < r1; ++r)
                        writeList(r);
                }
            } catch (...) {
                stopped.store(true, std::memory_order_relaxed);
                throw;
            }
        };
        const int workers = std::min<int>(Common::parallelism(), bands);
        if (workers <= 1)
            worker(0);
        else
            Common::parallelFor(0, workers, worker);
        return !stopped.load();
    }

private:
    // Row r's finished list as words, in `words`; its blocks are let go here, on the band's
    // thread, not one by one after the encode.
    void writeList(std::int32_t r) {
        VerticalRowBlocks& list = dmdRows[static_cast<std::size_t>(r)];
        list.finish();
        Words& out = words[static_cast<std::size_t>(r)];
        for (const auto& block : list.blocks)
            block->write(out);
        list.blocks.clear();
        list.lastValues = nullptr;
    }

    // The grid at column c of row r, c clamped to the row's set cells.
    double cell(std::int32_t c, std::int32_t r) const {
        const std::size_t row = static_cast<std::size_t>(r);
        return double(m_grid[row * static_cast<std::size_t>(m_Wo) +
                             static_cast<std::size_t>(clampTo(c, m_first[row], m_last[row]))]);
    }

    void start(std::int32_t a) {
        const double y0 = cell(a, 0);
        const double delta = m_R >= 2 ? cell(a, 1) - y0 : 0;
        std::int32_t g = delta > 0 ? roundHalfAway(256 / delta) : 4095;
        g = clampTo(g, m_constraints.minimumVerticalStep, m_constraints.maximumVerticalStep);
        const double f = std::floor(y0);
        const std::int32_t p = static_cast<std::int32_t>((y0 - f) * g + 0.5);
        std::int32_t m = static_cast<std::int32_t>(f), o = p;
        if (p == g) {
            m = static_cast<std::int32_t>(f) + 1;
            o = 0;
        }
        columns[static_cast<std::size_t>(a)] = ColumnStart{m, g, o};
        m_rows[static_cast<std::size_t>(a)] = m;
        m_phases[static_cast<std::size_t>(a)] = o;
        m_steps[static_cast<std::size_t>(a)] = g;
    }

    // The cells of columns [a0, a1) in DMD row r ≥ 1.
    void stepRow(std::int32_t r, std::int32_t a0, std::int32_t a1) {
        const std::size_t row = static_cast<std::size_t>(r);
        // Row r's cells and those of its neighbours, each with the span its columns are clamped to.
        struct Cells {
            const float* values;
            std::int32_t first, last;
            double at(std::int32_t c) const { return double(values[clampTo(c, first, last)]); }
        };
        auto cellsOf = [&](std::size_t of) {
            return Cells{m_grid + of * static_cast<std::size_t>(m_Wo), m_first[of], m_last[of]};
        };
        const Cells up = cellsOf(row - 1), here = cellsOf(row);
        // Whether the encoded step is off the wanted one by more than a row opens or closes the
        // column's deviation.
        auto deviate = [&](std::int32_t a, double inverse, double u) {
            Deviations& column = deviations[static_cast<std::size_t>(a)];
            if (std::fabs(inverse - u) > 1) {
                if (!column.open) {
                    column.ranges.emplace_back(r, 0);
                    column.open = true;
                }
            } else {
                column.close(r);
            }
        };
        const bool inside = r < m_R - 1;
        const Cells down = inside ? cellsOf(row + 1) : here;
        const std::int32_t firstHere = m_first[row], firstUp = m_first[row - 1];
        VerticalRowBlocks& list = dmdRows[row];
        VerticalRowBlocks::Run run = list.open(m_constraints, static_cast<std::size_t>(a1 - a0));
        // The columns inside every span of the three rows, past the row's boundaries, need no
        // clamping and are no boundary: they go through a loop of their own.
        std::int32_t interior0 = std::max({firstUp + 1, firstHere + 2, down.first});
        std::int32_t interior1 = std::min({up.last, here.last, down.last}) + 1;
        interior0 = clampTo(interior0, a0, a1);
        interior1 = clampTo(interior1, interior0, a1);
        auto cells = [&](auto interior, std::int32_t b0, std::int32_t b1) {
            constexpr bool kInterior = decltype(interior)::value;
            auto at = [](const Cells& of, std::int32_t c) { return kInterior ? double(of.values[c]) : of.at(c); };
            for (std::int32_t a = b0; a < b1; ++a) {
                const std::size_t column = static_cast<std::size_t>(a);
                const std::int32_t m = m_rows[column], o = m_phases[column], g = m_steps[column];
                const double position = m + static_cast<double>(o) / g;
                const double u = at(here, a) - position;
                double v = u;
                if (inside) {
                    const double w = (at(down, a) - at(up, a)) * 0.5;
                    v = wantedRise(w, (w + u) * 0.5);
                }
                // One step of 256 passes at most one row where the steps are 256 or more (the usual
                // case, taken without a jump); smaller ones go round the loop.
                std::int32_t ph = o + 256, n = m;
                const bool passes = ph >= g;
                ph = passes ? ph - g : ph;
                n = passes ? n + 1 : n;
                while (ph >= g) {
                    ph -= g;
                    ++n;
                }
                const bool boundary = !kInterior && (a == firstHere || a == firstHere + 1 || a == firstUp);
                const double target = v > 0 ? 256 / v : 4095;
                std::int32_t chosen = boundary ? -1 : run.code(target, ph);
                double inverse = 0;
                if (chosen >= 0) {
                    inverse = list.inverseOf(chosen);
                    run.previousPosition = inverse + position;
                } else {
                    list.close(run);
                    chosen = list.chooseStep(m_constraints, boundary, target, ph, position, inverse);
                    run = list.open(m_constraints, static_cast<std::size_t>(a1 - a - 1));
                }
                deviate(a, inverse, u);
                m_rows[column] = n;
                m_phases[column] = ph;
                m_steps[column] = chosen;
            }
        };
#if defined(__x86_64__)
        // The interior in blocks of columns: first what each cell needs of its own column, in
        // lanes (prepareColumns), then the row's list stepped cell by cell.
        auto interiorCells = [&](std::int32_t b0, std::int32_t b1) {
            PreparedColumns prepared;
            const ColumnRows rows{up.values,
                                  here.values,
                                  down.values,
                                  m_rows.data(),
                                  m_phases.data(),
                                  m_steps.data(),
                                  double(m_constraints.minimumVerticalStep),
                                  double(m_constraints.maximumVerticalStep),
                                  inside};
            const int lanes = columnLanes();
            std::int32_t* const rowOf = m_rows.data();
            std::int32_t* const phaseOf = m_phases.data();
            std::int32_t* const stepOf = m_steps.data();
            for (std::int32_t c0 = b0; c0 < b1; c0 += PreparedColumns::kSize) {
                const std::int32_t count = std::min(PreparedColumns::kSize, b1 - c0);
                prepareColumns(rows, c0, count, lanes, prepared);
                // The run in locals of this loop alone, so that it stays in registers.
                VerticalRowBlocks::Run local = run;
                for (std::int32_t k = 0; k < count; ++k) {
                    const std::int32_t a = c0 + k;
                    std::int32_t chosen = local.codeLimited(prepared.limited[k], prepared.low[k]);
                    double inverse = 0;
                    if (chosen >= 0) {
                        inverse = list.inverseOf(chosen);
                        local.previousPosition = inverse + prepared.position[k];
                    } else {
                        list.close(local);
                        double chosenInverse = 0;
                        chosen = list.chooseStep(m_constraints, false, prepared.target[k], prepared.phase[k],
                                                 prepared.position[k], chosenInverse);
                        inverse = chosenInverse;
                        run = list.open(m_constraints, static_cast<std::size_t>(a1 - a - 1));
                        local = run;
                    }
                    deviate(a, inverse, prepared.offset[k]);
                    rowOf[a] = prepared.row[k];
                    phaseOf[a] = prepared.phase[k];
                    stepOf[a] = chosen;
                }
                run = local;
            }
        };
#endif
        cells(std::false_type(), a0, interior0);
#if defined(__x86_64__)
        interiorCells(interior0, interior1);
#else
        cells(std::true_type(), interior0, interior1);
#endif
        cells(std::false_type(), interior1, a1);
        list.close(run);
    }

    const float* m_grid;
    std::int32_t m_W, m_Wo, m_R;
    const std::vector<std::int32_t>& m_first;
    const std::vector<std::int32_t>& m_last;
    const Constraints& m_constraints;

public:
    std::vector<ColumnStart> columns;
    std::vector<VerticalRowBlocks> dmdRows;
    std::vector<Deviations> deviations;
    std::vector<Words> words;  // each DMD row's list from row 1 on, written when its band ends

private:
    // Each column's state after the last row it stepped: its row, its phase and its step.
    std::vector<std::int32_t> m_rows, m_phases, m_steps;
};

}  // namespace

bool crossFourAtATime(bool wanted) {
#if defined(__x86_64__)
    const bool four = wanted && processorHasAvx2();
    g_fourAtATime.store(four, std::memory_order_relaxed);
    return four;
#else
    (void)wanted;
    return false;
#endif
}

int widestColumnLanes() {
    return widestLanes();
}

void useColumnLanes(int lanes) {
    g_columnLanes.store(lanes <= 0 ? 0 : std::min(lanes, widestLanes()), std::memory_order_relaxed);
}

double findRoot(const std::function<double(double)>& g, double a, double b) {
    struct Nothing {};
    BrentSearch<Nothing> search;
    const double fa = g(a), fb = g(b);
    if (!search.start(a, b, fa, fb, Nothing(), Nothing())) {
        while (!search.next(g(search.point()), Nothing())) {
        }
    }
    return search.root();
}

void measureField(const VectorField& field, std::uint32_t& area, std::uint32_t& latency) {
    const std::int32_t W = field.getInputWidth(), H = field.getInputHeight();
    Measure measure;
    std::vector<MappedPoint> previous(static_cast<std::size_t>(std::max(W, 0)));
    std::vector<MappedPoint> current(previous.size());
    for (std::int32_t y = 0; y < H; ++y) {
        for (std::int32_t x = 0; x < W; ++x)
            current[static_cast<std::size_t>(x)] = field.map(static_cast<float>(x), static_cast<float>(y));
        measure.addRow(current.data(), y, W, H);
        if (y >= 1)
            measure.addPair(previous.data(), current.data(), W);
        std::swap(previous, current);
    }
    measure.result(area, latency);
}

bool encodeWarpSections(const VectorField& field, bool horizontalVariant, const Constraints& constraints,
                        const std::function<bool()>& cancelled, WarpEncoding& out) {
    const std::int32_t W = field.getInputWidth(), H = field.getInputHeight();
    const std::int32_t Wo = field.getWidth(), R = field.getHeight();
    if (cancelled())
        return false;
    if (W != Wo || H != R)
        throw std::invalid_argument("The warp's input and output sizes differ");
    // The grid's rows are the input rows: each row task fills its own row, unset at first.
    const std::size_t gridWidth = static_cast<std::size_t>(std::max(Wo, 0));
    std::unique_ptr<float[]> grid(new float[gridWidth * static_cast<std::size_t>(std::max(R, 0))]);
    std::vector<HorizontalRowEncoding> rows(static_cast<std::size_t>(H));
    std::vector<std::int32_t> first(static_cast<std::size_t>(R), 0), last(static_cast<std::size_t>(R), -1);
    // The measure of each row and of each row with the one above; the rows at the start of a
    // range keep their points for the range before them, its last row for the one after.
    std::vector<Measure> rowMeasures(static_cast<std::size_t>(H));
    std::vector<std::vector<MappedPoint>> firstRows(static_cast<std::size_t>(H)), lastRows(firstRows.size());
    // Each input row's words, written by its row task once the row is solved.
    std::vector<Words> rowWords(static_cast<std::size_t>(H));
    const RowSolver solver(horizontalVariant, W, Wo, grid.get());
    // Ranges of some rows each: a range's first row is measured with the row above it after the
    // loop, on one thread, so ranges of a row each would leave every pair to that thread.
    const int rowGrain = std::max(1, H / (8 * Common::parallelism()));
    Common::parallelForRanges(0, H, rowGrain, [&](const Common::IndexRange& range) {
        RowPoints points(field);
        std::vector<MappedPoint> previous(static_cast<std::size_t>(W));
        std::vector<std::uint8_t> codes;  // the row's, their room kept from row to row
        for (std::int32_t y = range.begin(); y < range.end(); ++y) {
            if (cancelled())
                return;
            float* gridRow = grid.get() + static_cast<std::size_t>(y) * gridWidth;
            std::fill(gridRow, gridRow + gridWidth, kUnset);
            HorizontalRowEncoding& row = rows[static_cast<std::size_t>(y)];
            solver.solve(y, row, points, codes);
            Words& words = rowWords[static_cast<std::size_t>(y)];
            words.push_back(kRowStartBlock);
            for (std::int32_t value : {row.firstPixel, row.firstColumn, row.initialStep, row.initialPhase})
                words.push_back(static_cast<std::uint16_t>(value));
            writeCodeStream(codes, words);
            // The set span of the row: from its first set cell to the cell before the next unset one.
            std::int32_t c = 0;
            while (c < Wo && gridRow[c] == kUnset)
                ++c;
            first[static_cast<std::size_t>(y)] = c;
#if defined(__x86_64__)
            // Four cells a step while all four are set (compared as floats, as one at a time).
            const __m128 unset = _mm_set1_ps(kUnset);
            while (c + 4 < Wo && _mm_movemask_ps(_mm_cmpeq_ps(_mm_loadu_ps(gridRow + c + 1), unset)) == 0)
                c += 4;
#endif
            while (c + 1 < Wo && gridRow[c + 1] != kUnset)
                ++c;
            last[static_cast<std::size_t>(y)] = c;
            const MappedPoint* current = points.row();
            Measure& measure = rowMeasures[static_cast<std::size_t>(y)];
            measure.addRow(current, y, W, H);
            if (y > range.begin())
                measure.addPair(previous.data(), current, W);
            if (y == range.begin())
                firstRows[static_cast<std::size_t>(y)].assign(current, current + W);
            if (y == range.end() - 1)
                lastRows[static_cast<std::size_t>(y)].assign(current, current + W);
            std::copy(current, current + W, previous.begin());
        }
    });
    if (cancelled())
        return false;
    for (std::int32_t r = 0; r < R; ++r)
        if (first[static_cast<std::size_t>(r)] == Wo)
            throw std::runtime_error("A row of the warp crosses no column of the DMD.");

    // What needs only the rows (the measure, the rows' segments and the horizontal section) is
    // made by one task beside the rows' continuation and the column pipeline, which read none of
    // it; a failure there is raised after the columns, where the encode raised it before.
    std::uint32_t area = 0, latency = 0;
    std::vector<WarpEncodeSegment> rowSegments;
    Words horizontalSection;
    std::exception_ptr rowsFailure;
    auto rowsPart = [&] {
        try {
            Measure measure;
            for (std::int32_t y = 0; y < H; ++y) {
                if (y > 0 && !firstRows[static_cast<std::size_t>(y)].empty())
                    rowMeasures[static_cast<std::size_t>(y)].addPair(lastRows[static_cast<std::size_t>(y - 1)].data(),
                                                                     firstRows[static_cast<std::size_t>(y)].data(), W);
                measure.add(rowMeasures[static_cast<std::size_t>(y)]);
            }
            measure.result(area, latency);
            firstRows.clear();
            lastRows.clear();
            for (std::int32_t y = 0; y < H; ++y)
                for (const auto& [x0, x1] : rows[static_cast<std::size_t>(y)].deviations.ranges)
                    rowSegments.push_back(WarpEncodeSegment{x0, y, x1, y});
            Words horizontal;
            for (const Words& words : rowWords) {
                checkBandwidth(words.size(), Wo);
                horizontal.insert(horizontal.end(), words.begin(), words.end());
            }
            horizontalSection = makeSection(horizontal);
        } catch (...) {
            rowsFailure = std::current_exception();
        }
    };
    Common::TaskGroup beside;
    beside.run(rowsPart);

    // Rows that end before the DMD's right edge are continued, smoothed towards their neighbours.
    auto at = [&](std::int32_t c, std::int32_t r) -> float& {
        return grid[static_cast<std::size_t>(r) * gridWidth + static_cast<std::size_t>(c)];
    };
    auto cell = [&](std::int32_t c, std::int32_t r) {
        return double(at(clampTo(c, first[static_cast<std::size_t>(r)], last[static_cast<std::size_t>(r)]), r));
    };
    for (;;) {
        double largest = 0;
        auto visit = [&](std::int32_t r) {
            const std::int32_t c = last[static_cast<std::size_t>(r)];
            if (c >= Wo - 1)
                return;
            const double d = at(c, r);
            double sum = 0;
            int neighbours = 0;
            for (std::int32_t nb : {r - 1, r + 1}) {
                if (nb < 0 || nb >= R)
                    continue;
                const double value = cell(c, nb);
                sum += value;
                ++neighbours;
                largest = std::max(largest, std::fabs(d - value));
            }
            at(c + 1, r) = static_cast<float>((20 * d + sum) / (20 + neighbours));
            last[static_cast<std::size_t>(r)] = c + 1;
        };
        bool extended = false;
        for (std::int32_t r = 0; r < R; ++r)
            extended |= last[static_cast<std::size_t>(r)] < Wo - 1;
        if (!extended)
            break;
        for (std::int32_t r = 0; r < R; ++r)
            visit(r);
        for (std::int32_t r = R - 1; r >= 0; --r)
            visit(r);
        if (largest <= 0.00745098)
            break;
    }

    ColumnEncoder columns(grid.get(), W, Wo, R, first, last, constraints);
    const bool encoded = columns.run(cancelled);
    beside.wait();
    out.area = area;
    out.latency = latency;
    out.segments.insert(out.segments.end(), rowSegments.begin(), rowSegments.end());
    if (!encoded)
        return false;
    if (rowsFailure)
        std::rethrow_exception(rowsFailure);
    for (std::int32_t a = 0; a < W; ++a) {
        Deviations& deviations = columns.deviations[static_cast<std::size_t>(a)];
        deviations.close(R);
        for (const auto& [y0, y1] : deviations.ranges)
            out.segments.push_back(WarpEncodeSegment{a, y0, a, y1});
    }

    // The DMD rows' lists, written by the column pipeline, joined in order.
    const std::vector<Words>& lists = columns.words;
    Words vertical;
    vertical.push_back(kColumnTableBlock);
    vertical.push_back(static_cast<std::uint16_t>(W));
    for (const ColumnStart& column : columns.columns)
        for (std::int32_t value : {column.row, column.step, column.phase})
            vertical.push_back(static_cast<std::uint16_t>(value));
    for (std::int32_t r = 1; r < R; ++r) {
        checkBandwidth(lists[static_cast<std::size_t>(r)].size(), Wo);
        vertical.insert(vertical.end(), lists[static_cast<std::size_t>(r)].begin(),
                        lists[static_cast<std::size_t>(r)].end());
    }
    if (R >= 2)
        vertical.insert(vertical.end(), lists[static_cast<std::size_t>(R - 1)].begin(),
                        lists[static_cast<std::size_t>(R - 1)].end());
    out.horizontal = std::move(horizontalSection);
    out.vertical = makeSection(vertical);
    return true;
}

}  // namespace Vento4CodecLib
