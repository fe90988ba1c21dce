#include "DeviceManager/Ombrin/codec/WarpEncoder.h"

#include "Common/ParallelFor.h"
#include "Common/Solvers.h"
#include "Common/StructuredGrid.h"
#include "Transforms/VectorField.h"
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

namespace Vento4CodecLib {
namespace {

using Halvane::DeviceFramework2::Device::Geometry::WarpEncodeSegment;
using Halvane::Transforms::VectorField;

constexpr float kUnset = FLT_MAX;
constexpr double kTolerance = 0.001;

std::int32_t roundHalfAway(double value) {
    return static_cast<std::int32_t>(std::lround(value));
}

template <class T>
T clampTo(T value, T lo, T hi) {
    return std::max(lo, std::min(value, hi));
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
    std::vector<std::int32_t> codes;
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

    void explicitValue(std::int32_t value) {
        if (!codeBlock->codes.empty()) {
            blocks.push_back(std::move(codeBlock));
            codeBlock = std::make_unique<BlockRVAL>();
        }
        auto* values = blocks.empty() ? nullptr : dynamic_cast<BlockAutoARB*>(blocks.back().get());
        if (!values) {
            blocks.push_back(std::make_unique<BlockAutoARB>());
            values = static_cast<BlockAutoARB*>(blocks.back().get());
        }
        values->values.push_back(static_cast<std::uint16_t>(value));
    }

    std::int32_t chooseStep(const Constraints& constraints, bool boundary, double target, double lowerBound,
                            double previous) {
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
        const std::int32_t low = static_cast<std::int32_t>(std::ceil(lo - 1e-9));
        std::int32_t chosen = 0;
        if (blocks.empty() && codeBlock->codes.empty() && step == 0) {
            chosen = std::max(roundHalfAway(s), low);
            auto first = std::make_unique<BlockAutoARB>();
            first->values.push_back(static_cast<std::uint16_t>(chosen));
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
        previousPosition = 256.0 / chosen + previous;
        step = chosen;
        return chosen;
    }

    void finish() {
        if (!codeBlock->codes.empty()) {
            blocks.push_back(std::move(codeBlock));
            codeBlock = std::make_unique<BlockRVAL>();
        }
    }
};

void checkBandwidth(std::size_t words, std::int32_t outputWidth) {
    if (16 * words > 4 * static_cast<std::size_t>(std::max(outputWidth, 0)))
        throw std::runtime_error("Maximum bandwidth exceeded");
}

class RowSolver {
public:
    RowSolver(const VectorField& field, bool variant, StructuredGrid<float>& grid)
        : m_field(field), m_variant(variant), m_grid(grid), m_width(field.getInputWidth()),
          m_outputWidth(field.getWidth()) {}

    void solve(std::int32_t y, HorizontalRowEncoding& row) const {
        const float fy = static_cast<float>(y);
        auto X = [&](double x) { return static_cast<double>(m_field.mapX(static_cast<float>(x), fy)); };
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
        row.codes.assign(static_cast<std::size_t>(i), 0);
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
        cross(X, y, l, i);
        double S = 0;
        for (std::int32_t n = i + 1;; ++n) {
            const double G = X(n);
            double t = 0;
            if (m_variant) {
                t = G > v ? 256 / (G - v) : 4095;
            } else {
                const double P = l + static_cast<double>(F) / B;
                t = G > P ? 256 / (G - P) : 4095;
            }
            F += 256;
            std::int32_t k = 0;
            while (F >= B) {
                ++k;
                ++l;
                F -= B;
                if (l < m_outputWidth)
                    cross(X, y, l, n);
            }
            if (l >= m_outputWidth || n >= W)
                break;
            if (m_variant) {
                S += (t - B) * k;
                accumulatingUpdate(row, t, S, B, n);
            } else {
                directUpdate(row, t, F, B, n);
            }
            v = G;
        }
        if (row.codes.size() < static_cast<std::size_t>(std::max(m_outputWidth - 1, 0)))
            row.codes.resize(static_cast<std::size_t>(m_outputWidth - 1), 0);
        row.step = B;
        row.deviations.close(W);
    }

private:
    template <class Map>
    void cross(const Map& X, std::int32_t y, std::int32_t l, std::int32_t current) const {
        const std::int32_t W = m_width;
        std::int32_t j = current;
        while (X(j) >= l && j > -W)
            --j;
        std::int32_t k = current;
        while (X(k) < l && k < 2 * W)
            ++k;
        const double x = findRoot([&](double at) { return X(at) - l; }, j, k);
        if (l >= 0 && l < m_outputWidth)
            m_grid.at(l, y) = m_field.mapY(static_cast<float>(x), static_cast<float>(y));
    }

    static void directUpdate(HorizontalRowEncoding& row, double t, std::int32_t F, std::int32_t& B, std::int32_t n) {
        std::int32_t e = roundHalfAway(clampTo(t, 128.0, 4095.0) - B);
        if (B + e < F)
            e = F - B;
        std::int32_t change = 0;
        if (e >= 2) {
            if (row.direction == 1) {
                row.codes.push_back(3);
                change = 2;
            } else {
                row.direction = 1;
                row.codes.push_back(1);
                change = 1;
            }
        } else if (e < -1) {
            if (row.direction == -1) {
                row.codes.push_back(3);
                change = -2;
            } else {
                row.direction = -1;
                row.codes.push_back(2);
                change = -1;
            }
        } else if (e == -1) {
            row.direction = -1;
            row.codes.push_back(2);
            change = -1;
        } else if (e == 0) {
            row.codes.push_back(0);
        } else {
            row.direction = 1;
            row.codes.push_back(1);
            change = 1;
        }
        B += change;
        row.deviations.check(B - t, n);
    }

    static void accumulatingUpdate(HorizontalRowEncoding& row, double t, double S, std::int32_t& B, std::int32_t n) {
        const std::int32_t T = roundHalfAway(t + S);
        if (B < T) {
            row.codes.push_back(1);
            ++B;
            row.direction = 1;
        } else if (B > T) {
            row.codes.push_back(2);
            --B;
            row.direction = -1;
        } else {
            row.codes.push_back(0);
        }
        row.deviations.check(B - clampTo(t, 128.0, 4095.0), n);
    }

    const VectorField& m_field;
    bool m_variant;
    StructuredGrid<float>& m_grid;
    std::int32_t m_width;
    std::int32_t m_outputWidth;
};

}  // namespace

double findRoot(const std::function<double(double)>& g, double a, double b) {
    double fa = g(a), fb = g(b);
    if (fa == 0)
        return a;
    if (fb == 0)
        return b;
    if ((fa > 0) == (fb > 0)) {
        if (std::fabs(fa) < kTolerance)
            return a;
        if (std::fabs(fb) < kTolerance)
            return b;
        throw SolverException("Framework/Common/Solvers", 82, L"Invalid root search");
    }
    if (std::fabs(fa) < std::fabs(fb)) {
        std::swap(a, b);
        std::swap(fa, fb);
    }
    double c = a, fc = fa, d = b - a;
    bool bisected = true;
    for (int iteration = 0; iteration < 10 && std::fabs(fb) > kTolerance; ++iteration) {
        double s = 0;
        if (fa != fc && fb != fc)
            s = a * fb * fc / ((fa - fb) * (fa - fc)) + b * fa * fc / ((fb - fa) * (fb - fc)) +
                c * fa * fb / ((fc - fa) * (fc - fb));
        else
            s = b - fb * (b - a) / (fb - fa);
        const double lo = std::min((3 * a + b) / 4, b), hi = std::max((3 * a + b) / 4, b);
        const bool outside = s < lo || s > hi;
        const bool slow =
            bisected ? std::fabs(s - b) >= std::fabs(b - c) / 2 : std::fabs(s - b) >= std::fabs(c - d) / 2;
        if (outside || slow) {
            s = (a + b) / 2;
            bisected = true;
        } else {
            bisected = false;
        }
        const double fs = g(s);
        d = c;
        c = b;
        fc = fb;
        if ((fa > 0) != (fs > 0)) {
            b = s;
            fb = fs;
        } else {
            a = s;
            fa = fs;
        }
        if (std::fabs(fa) < std::fabs(fb)) {
            std::swap(a, b);
            std::swap(fa, fb);
        }
    }
    return b;
}

void measureField(const VectorField& field, std::uint32_t& area, std::uint32_t& latency) {
    const std::int32_t W = field.getInputWidth(), H = field.getInputHeight();
    double rise = 0;
    bool any = false;
    double smallest = std::numeric_limits<double>::infinity();
    std::vector<Point<float, 2>> previous(static_cast<std::size_t>(std::max(W, 0)));
    std::vector<Point<float, 2>> current(previous.size());
    for (std::int32_t y = 0; y < H; ++y) {
        for (std::int32_t x = 0; x < W; ++x) {
            const auto p = field.map(static_cast<float>(x), static_cast<float>(y));
            current[static_cast<std::size_t>(x)] = p;
            const double X = p[0], Y = p[1];
            if (X >= -2 && X < W + 2 && Y >= -2 && Y < H + 2) {
                rise = any ? std::max(rise, y - Y) : y - Y;
                any = true;
            }
            if (x >= 1 && y >= 1) {
                const auto& o = previous[static_cast<std::size_t>(x - 1)];
                const auto& right = previous[static_cast<std::size_t>(x)];
                const auto& down = current[static_cast<std::size_t>(x - 1)];
                const double ax = double(right[0]) - o[0], ay = double(right[1]) - o[1];
                const double bx = double(down[0]) - o[0], by = double(down[1]) - o[1];
                smallest = std::min(smallest, std::fabs(ax * by - ay * bx));
            }
        }
        std::swap(previous, current);
    }
    const double lines = (any ? rise : 0) + 4;
    auto fixed = [](double value) {
        const double scaled = std::trunc(value * 65536.0);
        return scaled <= 0 ? 0u : scaled >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(scaled);
    };
    latency = fixed(lines);
    area = std::isfinite(smallest) ? fixed(smallest) : 0u;
}

bool encodeWarpSections(const VectorField& field, bool horizontalVariant, const Constraints& constraints,
                        const std::function<bool()>& cancelled, WarpEncoding& out) {
    const std::int32_t W = field.getInputWidth(), H = field.getInputHeight();
    const std::int32_t Wo = field.getWidth(), R = field.getHeight();
    if (cancelled())
        return false;
    StructuredGrid<float> grid(Wo, R, 1);
    for (std::int32_t r = 0; r < R; ++r)
        for (std::int32_t c = 0; c < Wo; ++c)
            grid.at(c, r) = kUnset;
    std::vector<HorizontalRowEncoding> rows(static_cast<std::size_t>(H));
    RowSolver solver(field, horizontalVariant, grid);
    Common::parallelFor(0, H, [&](int y) {
        if (!cancelled())
            solver.solve(y, rows[static_cast<std::size_t>(y)]);
    });
    if (cancelled())
        return false;
    for (std::int32_t y = 0; y < H; ++y)
        for (const auto& [x0, x1] : rows[static_cast<std::size_t>(y)].deviations.ranges)
            out.segments.push_back(WarpEncodeSegment{x0, y, x1, y});

    // The set span of every grid row.
    std::vector<std::int32_t> first(static_cast<std::size_t>(R), 0), last(static_cast<std::size_t>(R), -1);
    for (std::int32_t r = 0; r < R; ++r) {
        std::int32_t c = 0;
        while (c < Wo && grid.at(c, r) == kUnset)
            ++c;
        if (c == Wo)
            throw std::runtime_error("A row of the warp crosses no column of the DMD.");
        first[r] = c;
        while (c + 1 < Wo && grid.at(c + 1, r) != kUnset)
            ++c;
        last[r] = c;
    }
    auto cell = [&](std::int32_t c, std::int32_t r) { return double(grid.at(clampTo(c, first[r], last[r]), r)); };

    // Rows that end before the DMD's right edge are continued, smoothed towards their neighbours.
    for (;;) {
        double largest = 0;
        auto visit = [&](std::int32_t r) {
            const std::int32_t c = last[r];
            if (c >= Wo - 1)
                return;
            const double d = grid.at(c, r);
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
            grid.at(c + 1, r) = static_cast<float>((20 * d + sum) / (20 + neighbours));
            last[r] = c + 1;
        };
        bool extended = false;
        for (std::int32_t r = 0; r < R; ++r)
            extended |= last[r] < Wo - 1;
        if (!extended)
            break;
        for (std::int32_t r = 0; r < R; ++r)
            visit(r);
        for (std::int32_t r = R - 1; r >= 0; --r)
            visit(r);
        if (largest <= 0.00745098)
            break;
    }

    std::vector<ColumnStart> columns(static_cast<std::size_t>(W));
    std::vector<VerticalRowBlocks> dmdRows(static_cast<std::size_t>(R));
    for (std::int32_t r = 0; r < R; ++r)
        dmdRows[r].row = r;
    std::vector<Deviations> columnDeviations(static_cast<std::size_t>(W));
    const std::int32_t minimum = constraints.minimumVerticalStep, maximum = constraints.maximumVerticalStep;
    for (std::int32_t a = 0; a < W; ++a) {
        if (cancelled())
            return false;
        const double y0 = cell(a, 0);
        const double delta = R >= 2 ? cell(a, 1) - y0 : 0;
        std::int32_t g = delta > 0 ? roundHalfAway(256 / delta) : 4095;
        g = clampTo(g, minimum, maximum);
        const double f = std::floor(y0);
        const std::int32_t p = static_cast<std::int32_t>((y0 - f) * g + 0.5);
        std::int32_t m = static_cast<std::int32_t>(f), o = p;
        if (p == g) {
            m = static_cast<std::int32_t>(f) + 1;
            o = 0;
        }
        columns[a] = ColumnStart{m, g, o};
        if (R < 2)
            continue;
        for (std::int32_t r = 1; r < R; ++r) {
            const double u = cell(a, r) - (m + static_cast<double>(o) / g);
            double v = u;
            if (r < R - 1) {
                const double w = (cell(a, r + 1) - cell(a, r - 1)) * 0.5;
                const double q = (w + u) * 0.5;
                v = q > 1.2 * w ? 1.2 * w : std::max(w / 1.2, q);
            }
            std::int32_t ph = o + 256, n = m;
            while (ph >= g) {
                ph -= g;
                ++n;
            }
            const bool boundary = a == first[r] || a == first[r] + 1 || a == first[r - 1];
            const std::int32_t chosen = dmdRows[r].chooseStep(constraints, boundary, v > 0 ? 256 / v : 4095, ph,
                                                              m + static_cast<double>(o) / g);
            if (std::fabs(256.0 / chosen - u) > 1) {
                if (!columnDeviations[a].open) {
                    columnDeviations[a].ranges.emplace_back(r, 0);
                    columnDeviations[a].open = true;
                }
            } else {
                columnDeviations[a].close(r);
            }
            o = ph;
            m = n;
            g = chosen;
        }
    }
    for (std::int32_t a = 0; a < W; ++a) {
        columnDeviations[a].close(R);
        for (const auto& [y0, y1] : columnDeviations[a].ranges)
            out.segments.push_back(WarpEncodeSegment{a, y0, a, y1});
    }

    Words horizontal;
    for (const HorizontalRowEncoding& row : rows) {
        const std::size_t start = horizontal.size();
        horizontal.push_back(kRowStartBlock);
        for (std::int32_t value : {row.firstPixel, row.firstColumn, row.initialStep, row.initialPhase})
            horizontal.push_back(static_cast<std::uint16_t>(value));
        writeCodeStream(row.codes, horizontal);
        checkBandwidth(horizontal.size() - start, Wo);
    }
    Words vertical;
    vertical.push_back(kColumnTableBlock);
    vertical.push_back(static_cast<std::uint16_t>(W));
    for (const ColumnStart& column : columns)
        for (std::int32_t value : {column.row, column.step, column.phase})
            vertical.push_back(static_cast<std::uint16_t>(value));
    std::vector<Words> lists(static_cast<std::size_t>(R));
    for (std::int32_t r = 1; r < R; ++r) {
        dmdRows[r].finish();
        for (const auto& block : dmdRows[r].blocks)
            block->write(lists[r]);
        checkBandwidth(lists[r].size(), Wo);
        vertical.insert(vertical.end(), lists[r].begin(), lists[r].end());
    }
    if (R >= 2)
        vertical.insert(vertical.end(), lists[R - 1].begin(), lists[R - 1].end());
    out.horizontal = makeSection(horizontal);
    out.vertical = makeSection(vertical);
    return true;
}

}  // namespace Vento4CodecLib
