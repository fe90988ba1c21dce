/*
 * Checks a blender that fills a lattice with values by repeated averaging under fixed constraint
 * points. Each test builds a BlendConstraintMap, hands its address to a RasterBlender3 and, unless
 * construction is meant to fail, calls blend before reading results. The map is declared ahead of
 * the blender, so it outlives it. Results are read back by lattice point, by interpolation or
 * through an image adapter. A counting subclass hooks the averaging step to observe how many
 * passes each grid size gets.
 */
#include "PlyraControl/raster/BlendConstraintMap.h"
#include "PlyraControl/raster/RasterBlender3.h"
#include "Common/HalvaneException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

using Blending::RasterBlender3;

namespace {

// Valid points run from 0 to 64 across and 0 to 40 down. The literals in the tests (rows 10 and
// 30, column 32, the 33 by 21 target) rely on these sizes and must change with them.
constexpr int kWidth = 65;
constexpr int kHeight = 41;

// Two horizontal lines across the lattice: value 0 on row 10, value 1 on row 30.
BlendConstraintMap parallelLines() {
    ConstraintPolylineSet lines;
    lines.insert({{0, 10, 0.0}, {kWidth - 1, 10, 0.0}});
    lines.insert({{0, 30, 1.0}, {kWidth - 1, 30, 1.0}});
    return BlendConstraintMap(kWidth, kHeight, lines, false, 0.0);
}

// Every lattice point constrained to one value.
BlendConstraintMap everyPoint(double value, int width = kWidth, int height = kHeight) {
    std::vector<ConstraintPoint> points;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            points.push_back({double(x), double(y), value});
    return BlendConstraintMap(width, height, points, false, 0.0);
}

// Counts the averaging passes of every grid it runs on; with a script, answers the scripted
// changes instead of averaging.
class CountingBlender : public RasterBlender3 {
public:
    using RasterBlender3::RasterBlender3;
    // Keyed by grid width and height, so each resolution has its own count, starting at 0.
    std::map<std::pair<int, int>, int> passes;
    // Indexed by the pass number within one grid size and repeated when it runs out. Empty means
    // real averaging.
    std::vector<double> script;

protected:
    // The blender takes the returned number as the change made by this pass. A scripted answer
    // leaves the grid untouched, so only the stopping rule is exercised.
    double averageAndCalcDeltasInBuffer() override {
        const Point<int, 2> grid = getSamplingResolution();
        // Post-increment gives the number of the current pass, so the first pass at a resolution
        // reads script entry 0.
        const int pass = passes[{grid.x, grid.y}]++;
        if (!script.empty())
            return script[static_cast<std::size_t>(pass) % script.size()];
        return RasterBlender3::averageAndCalcDeltasInBuffer();
    }
};

}  // namespace

TEST(RasterBlender3, HoldsTheConstraintsAndSmoothsBetweenThem) {
    const BlendConstraintMap lines = parallelLines();
    RasterBlender3 blender(&lines, 15, 0.00001);
    EXPECT_TRUE(blender.blend(0, 0));
    EXPECT_EQ(blender.getSamplingResolution(), (Point<int, 2>{kWidth, kHeight}));
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Starts outside 0 to 1, so a read that reports success without writing fails the
            // checks below.
            double value = -1.0;
            ASSERT_TRUE(blender.getBlendValue(x, y, value));
            if (y == 10)
                EXPECT_EQ(value, 0.0) << x;
            else if (y == 30)
                EXPECT_EQ(value, 1.0) << x;
            else
                EXPECT_TRUE(value >= 0.0 && value <= 1.0) << x << "," << y << ": " << value;
        }
    }
    // Between the lines the values climb from 0 to 1.
    double previous = 0.0;
    // Strictly greater is required: a plateau between the two lines fails as well as a dip.
    for (int y = 11; y < 30; ++y) {
        double value = 0.0;
        blender.getBlendValue(32, y, value);
        EXPECT_GT(value, previous) << y;
        previous = value;
    }
    double middle = 0.0;
    blender.getBlendValue(32, 20, middle);
    // Row 20 is midway between rows 10 and 30, where a straight ramp gives 0.5. The wide margin
    // accepts 0.25 to 0.75, because the averaging need not settle on a straight ramp.
    EXPECT_NEAR(middle, 0.5, 0.25);
}

TEST(RasterBlender3, StaysWithinTheConstraintValues) {
    ConstraintPolylineSet shapes;
    shapes.insert({{20, 20, 0.6}});                             // a ring
    shapes.insert({{2, 2, 0.6}, {60, 5, 0.6}, {40, 38, 0.6}});  // a polyline
    const BlendConstraintMap map(kWidth, kHeight, shapes, true, 6.0);
    RasterBlender3 blender(&map, 15, 0.00001);
    blender.blend(0, 0);
    auto image = blender.getImageAdapter();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // The half offset samples inside a cell, away from whole coordinates; the adapter
            // drops the fraction.
            const float v = image->getLatticeValue(x + 0.5f, y + 0.5f);
            ASSERT_GE(v, 0.0f);
            ASSERT_LE(v, 0.6f);
        }
}

TEST(RasterBlender3, EndsAtTheNativeGridForZeroOrOversizedTargets) {
    const BlendConstraintMap lines = parallelLines();
    // A zero in either direction, a width of 70 against 65, and the exact size must all end at 65
    // by 41.
    const std::pair<std::uint64_t, std::uint64_t> targets[] = {{0, 0}, {kWidth + 5, 0}, {kWidth, kHeight}};
    for (const auto& target : targets) {
        SCOPED_TRACE(target.first);
        RasterBlender3 blender(&lines, 15, 0.00001);
        blender.blend(target.first, target.second);
        EXPECT_EQ(blender.getSamplingResolution(), (Point<int, 2>{kWidth, kHeight}));
    }
    // A smaller target stops there.
    RasterBlender3 smaller(&lines, 15, 0.00001);
    // This is the lattice with every second point kept: (65 - 1) / 2 + 1 = 33 and (41 - 1) / 2 + 1
    // = 21.
    smaller.blend(33, 21);
    EXPECT_EQ(smaller.getSamplingResolution(), (Point<int, 2>{33, 21}));
}

TEST(RasterBlender3, LimitsThePassesOfEveryLevel) {
    const BlendConstraintMap lines = parallelLines();
    struct Case {
        std::uint32_t maxIterations;
        int most;
    };
    // A level may run one pass more than maxIterations: 15 allows 16 and 2 allows 3.
    for (const Case c : {Case{15, 16}, Case{2, 3}}) {
        SCOPED_TRACE(c.maxIterations);
        // A tolerance this small never stops a level early while the passes still improve.
        CountingBlender blender(&lines, c.maxIterations, 1e-300);
        blender.blend(0, 0);
        ASSERT_FALSE(blender.passes.empty());
        int most = 0;
        for (const auto& level : blender.passes) {
            EXPECT_GE(level.second, 1);
            EXPECT_LE(level.second, c.most) << level.first.first << " x " << level.first.second;
            most = std::max(most, level.second);
        }
        // At least one level must use its full allowance, which shows that the limit itself ended
        // it.
        EXPECT_EQ(most, c.most);
    }
}

TEST(RasterBlender3, StopsALevelWhoseSecondPassIsWorse) {
    const BlendConstraintMap lines = parallelLines();
    CountingBlender blender(&lines, 15, 1e-9);
    // Pass 0 reports a change of 1.0 and pass 1 a larger one, 2.0, so each level must end after
    // two passes, far below the limit of 16.
    blender.script = {1.0, 2.0};
    blender.blend(0, 0);
    // At least two levels are needed to show that the rule starts afresh at each resolution.
    ASSERT_GE(blender.passes.size(), 2u);
    for (const auto& level : blender.passes)
        EXPECT_EQ(level.second, 2) << level.first.first;
}

TEST(RasterBlender3, ReadsGridPointsAndInterpolatesBetweenThem) {
    const BlendConstraintMap lines = parallelLines();
    RasterBlender3 blender(&lines, 15, 0.00001);
    blender.blend(0, 0);
    double a = 0.0;
    double value = 42.0;
    ASSERT_TRUE(blender.getBlendValue(0, 0, a));
    // A coordinate of -0.5 is cut towards zero and reads column 0, whereas -1 is outside. Rounding
    // down instead would make this read fail.
    EXPECT_TRUE(blender.getBlendValue(-0.5, 0, value));
    EXPECT_EQ(value, a);
    value = 42.0;
    EXPECT_FALSE(blender.getBlendValue(-1, 0, value));
    EXPECT_FALSE(blender.getBlendValue(kWidth, 0, value));
    // NaN compares false with everything, so a range test that only looks for too small or too
    // large would let it through.
    EXPECT_FALSE(blender.getBlendValue(std::nan(""), 0, value));
    // Failed reads must leave the caller's variable as it was.
    EXPECT_EQ(value, 42.0);

    // The last column is used twice and succeeds; one beyond fails.
    double last = 0.0;
    blender.getBlendValue(kWidth - 1, 20, last);
    EXPECT_TRUE(blender.getInterpolatedBlendValue(kWidth - 1, 20, value));
    EXPECT_EQ(value, last);
    EXPECT_FALSE(blender.getInterpolatedBlendValue(kWidth, 20, value));
    // Half-way between rows 10 (0) and 11.
    double row11 = 0.0;
    blender.getBlendValue(7, 11, row11);
    ASSERT_TRUE(blender.getInterpolatedBlendValue(7, 10.5, value));
    // Both rows weigh one half: 0.5 * 0 + 0.5 * row11.
    EXPECT_DOUBLE_EQ(value, row11 / 2);
}

TEST(RasterBlender3, ImageAdapterOutlivesItsBlender) {
    const BlendConstraintMap lines = parallelLines();
    std::unique_ptr<GrayscaleImage> image;
    double expected = 0.0;
    {
        // Only the blender dies at the end of this scope, so the adapter must keep the values
        // alive by itself.
        RasterBlender3 blender(&lines, 15, 0.00001);
        blender.blend(0, 0);
        blender.getBlendValue(12, 25, expected);
        image = blender.getImageAdapter();
    }
    EXPECT_EQ(image->getHSize(), kWidth);
    EXPECT_EQ(image->getVSize(), kHeight);
    // Fractions are cut, not rounded: 12.9 reads column 12, where rounding would read 13.
    EXPECT_EQ(image->getLatticeValue(12.9f, 25.2f), static_cast<float>(expected));
    EXPECT_EQ(image->getLatticeValue(1, 30), 1.0f);
    EXPECT_EQ(image->getLatticeValue(kWidth, 3), 0.0f);
    // Row 30 holds 1 along its whole length, so 0 here proves that outside points are not clamped
    // to the nearest edge.
    EXPECT_EQ(image->getLatticeValue(-1, 30), 0.0f);
}

TEST(RasterBlender3, AppliesTheEaseInOutCurve) {
    // The pairs fit a quadratic curve: 2 * 0.25 * 0.25 = 0.125 and 1 - 2 * 0.25 * 0.25 = 0.875.
    // The cubic 3v² - 2v³ would give 0.15625 for 0.25.
    for (const auto& c : {std::pair<double, double>{0.25, 0.125}, {0.75, 0.875}, {1.0, 1.0}, {0.5, 0.5}}) {
        SCOPED_TRACE(c.first);
        // With every point constrained, blending leaves the input value in place and the curve
        // alone decides the result.
        const BlendConstraintMap all = everyPoint(c.first, 9, 5);
        RasterBlender3 blender(&all, 15, 0.00001);
        blender.blend(0, 0);
        EXPECT_TRUE(blender.applySmoothing());
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 9; ++x) {
                double value = 0.0;
                ASSERT_TRUE(blender.getBlendValue(x, y, value));
                EXPECT_DOUBLE_EQ(value, c.second);
            }
    }
}

TEST(RasterBlender3, RefusesLatticesItCannotWorkOn) {
    struct Case {
        std::uint32_t width, height;
        const wchar_t* message;
    };
    const Case cases[] = {
        {0, 5, L"Cannot create a lattice of zero size "},
        {5, 0, L"Cannot create a lattice of zero size "},
        {1, 5, L"Cannot blend a lattice narrower or lower than 2 points "},
        {5, 1, L"Cannot blend a lattice narrower or lower than 2 points "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width * 10 + c.height);
        // Built outside the try block, so the map must accept these sizes and the expected
        // exception has to come from the blender's constructor.
        const BlendConstraintMap map(c.width, c.height, ConstraintPolylineSet{}, false, 0.0);
        try {
            RasterBlender3 blender(&map, 15, 0.00001);
            ADD_FAILURE() << "no exception";
        } catch (const HalvaneException& e) {
            EXPECT_EQ(e.getMessage(), c.message);
        }
    }
    // The smallest usable lattice blends.
    const BlendConstraintMap tiny = everyPoint(0.3, 2, 2);
    RasterBlender3 blender(&tiny, 15, 0.00001);
    EXPECT_TRUE(blender.blend(0, 0));
    double value = 0.0;
    EXPECT_TRUE(blender.getBlendValue(1, 1, value));
    EXPECT_DOUBLE_EQ(value, 0.3);
}
