/*
 * Checks a cache that samples a vector field at nodes a fixed step apart and then answers queries
 * by blending the four nodes of a cell. Queries outside the cells, or in cells with some unmapped
 * corners, go on to the field the cache was filled from, so that field must stay alive as long as
 * the cache is used. A counting wrapper around the field shows who answered: its count is reset
 * after filling and read after each query. Further tests cover refilling, fields too small for a
 * cell, reads from several threads, and agreement between the bulk and the single query.
 */
#include "PlyraControl/warp/CachedVectorField.h"
#include "PlyraControl/PlyraException.h"
#include "Transforms/Testing/Fields.h"
#include "WarpTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

using Halvane::Transforms::ControlPoint;
using Halvane::Transforms::Testing::CountingField;
using Halvane::Transforms::Testing::FunctionField;
using Vento4CodecLib::CachedVectorField;

namespace {

// Curved enough that interpolation between nodes differs from the field itself.
FunctionField curved(int width = 1920, int height = 1200, FunctionField::Predicate unmappable = {}) {
    // The x * y term is itself bilinear, so blending four nodes reproduces it up to rounding. Only
    // the sine in the y component departs from the field inside a cell, which is why tests of that
    // difference look at y.
    return FunctionField(width, height,
                         [](float x, float y) { return Point2F(x + 0.0005f * x * y, y + 10.0f * std::sin(x / 50.0f)); },
                         std::move(unmappable), {ControlPoint(1, 2, 3, 4, L"a")});
}

}  // namespace

TEST(CachedVectorField, SamplesEveryNodeOnceAndAnswersThemExactly) {
    const FunctionField source = curved();
    CountingField counting(source);
    CachedVectorField cache(4);
    cache.fill(counting);
    // Nodes lie on both borders: 1920 / 4 + 1 = 481 columns and 1200 / 4 + 1 = 301 rows.
    EXPECT_EQ(cache.getColumns(), 481);
    EXPECT_EQ(cache.getRows(), 301);
    EXPECT_EQ(cache.getWidth(), 1920);
    EXPECT_EQ(cache.getHeight(), 1200);
    EXPECT_EQ(counting.tryMapCalls(), 481 * 301);
    // The total equals the tryMap count, so filling uses no other mapping call and visits no node
    // twice.
    EXPECT_EQ(counting.totalCalls(), 481 * 301);

    // From here on the count covers queries only. Expected values come from source directly, past
    // the counter, and do not disturb it.
    counting.reset();
    const Point2I nodes[] = {{0, 0}, {1, 0}, {17, 33}, {479, 299}, {250, 150}};
    for (const Point2I& node : nodes) {
        const float x = float(node.x * 4), y = float(node.y * 4);
        EXPECT_EQ(cache.map(x, y), source.map(x, y)) << node.x << ", " << node.y;
    }
    // Inside a cell: the bilinear blend of its four nodes, not the field itself.
    const Point2F expected =
        (source.map(100, 200) + source.map(104, 200) + source.map(100, 204) + source.map(104, 204)) * 0.25f;
    // The point (102, 202) is the centre of the cell from (100, 200) to (104, 204), so each node
    // weighs a quarter.
    const Point2F mid = cache.map(102.0f, 202.0f);
    EXPECT_NEAR(mid.x, expected.x, 1e-3f);
    EXPECT_NEAR(mid.y, expected.y, 1e-3f);
    // Guards the test itself: the sine bends by about 0.007 between nodes here, enough to tell a
    // blended answer from one taken from the field.
    EXPECT_GT(std::fabs(mid.y - source.map(102.0f, 202.0f).y), 1e-3f);
    EXPECT_EQ(counting.totalCalls(), 0);

    EXPECT_EQ(cache.mapX(102.0f, 202.0f), mid.x);
    EXPECT_EQ(cache.mapY(102.0f, 202.0f), mid.y);
    ASSERT_EQ(cache.getControlPoints().size(), 1u);
    EXPECT_EQ(cache.getControlPoints()[0].getUID(), L"a");
}

TEST(CachedVectorField, PointsOutsideTheCellsAskTheSource) {
    const FunctionField source = curved();
    CountingField counting(source);
    CachedVectorField cache(4);
    cache.fill(counting);
    // Cells include their left and top borders but not the right and bottom ends of the field, so
    // x = 1920 and y = 1200 already count as outside although nodes lie there. The value 1e30 does
    // not fit an int, so it has to be turned away before a cell index is made from it.
    const Point2F outside[] = {{1920, 600}, {600, 1200}, {-0.5f, 10}, {10, -3}, {5000, 5000}, {1e30f, 1}};
    for (const Point2F& p : outside) {
        counting.reset();
        Point2F out;
        EXPECT_TRUE(cache.tryMap(p.x, p.y, out));
        EXPECT_EQ(out, source.map(p.x, p.y));
        EXPECT_EQ(counting.tryMapCalls(), 1) << p.x << ", " << p.y;
    }
    counting.reset();
    Point2F out;
    // NaN fails every ordered comparison, so it must not slip through a range check into the
    // cells. It goes to the source like other outside points, and the source refuses it.
    EXPECT_FALSE(cache.tryMap(std::nanf(""), 10.0f, out));
    EXPECT_EQ(counting.tryMapCalls(), 1);
}

TEST(CachedVectorField, UnmappedNodesDecideWhoAnswers) {
    // Unmappable in [100, 108] × [100, 108]: nine nodes, and the cell (25, 25) has no mapped corner.
    const FunctionField source =
        curved(1920, 1200, [](float x, float y) { return x >= 100 && x <= 108 && y >= 100 && y <= 108; });
    CountingField counting(source);
    CachedVectorField cache(4);
    cache.fill(counting);

    struct Case {
        const char* name;
        Point2F query;
        bool mapped;
        long long sourceCalls;
    };
    // With step 4 the unmapped nodes lie at 100, 104 and 108. The point (97, 102) is in the cell
    // from x = 96 to 100, whose left nodes are mapped, so the source decides and maps it. The
    // point (108, 101) is in the cell from x = 108 to 112, whose left nodes are unmapped, and
    // there the source refuses. With four unmapped corners the cache refuses without asking.
    const Case cases[] = {
        {"four unmapped corners", {102, 102}, false, 0},
        {"also on an unmapped node", {104, 104}, false, 0},
        {"some unmapped corners, the source maps the point", {97, 102}, true, 1},
        {"some unmapped corners, the source cannot map it", {108, 101}, false, 1},
        {"no unmapped corner", {90, 90}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        counting.reset();
        Point2F out(-7.0f, -7.0f);
        EXPECT_EQ(cache.tryMap(c.query.x, c.query.y, out), c.mapped);
        // Read before the map call below, which may ask the source again and would spoil the
        // count.
        EXPECT_EQ(counting.tryMapCalls() + counting.mapCalls(), c.sourceCalls);
        if (!c.mapped) {
            // A failed tryMap leaves the output as it was, while map, which has no way to report
            // failure, gives (0, 0).
            EXPECT_EQ(out, Point2F(-7.0f, -7.0f));
            EXPECT_EQ(cache.map(c.query.x, c.query.y), Point2F(0.0f, 0.0f));
        }
    }
}

TEST(CachedVectorField, RefillFollowsTheNewSource) {
    const FunctionField first = FunctionField::identity(400, 300);
    const FunctionField second = FunctionField::affine(800, 100, 2, 0, 5, 0, 1, 0);
    CachedVectorField cache(8);
    cache.fill(first);
    EXPECT_EQ(cache.map(40.0f, 40.0f), Point2F(40.0f, 40.0f));
    cache.fill(second);
    // The new field has another size and shape, so nothing of the old grid may remain: 800 / 8 + 1
    // = 101 columns, and 100 / 8 rounds down to 12, plus 1 makes 13 rows.
    EXPECT_EQ(cache.getColumns(), 101);
    EXPECT_EQ(cache.getRows(), 13);
    // The second field maps x to 2x + 5, so 40 gives 85; the first would have given 40.
    EXPECT_EQ(cache.map(40.0f, 40.0f), Point2F(85.0f, 40.0f));
}

TEST(CachedVectorField, SmallAndEmptyFields) {
    CachedVectorField unfilled(4);
    Point2F out;
    // Before any fill there is no source to ask: sizes read -1 and queries fail instead of
    // reaching for a missing field.
    EXPECT_EQ(unfilled.getWidth(), -1);
    EXPECT_EQ(unfilled.getHeight(), -1);
    EXPECT_FALSE(unfilled.tryMap(1.0f, 1.0f, out));
    EXPECT_TRUE(unfilled.getControlPoints().empty());

    // Narrower than one step: a single row of nodes and no cells, so the source answers.
    const FunctionField thin = FunctionField::affine(10, 3, 1, 0, 1, 0, 1, 0);
    CachedVectorField cache(4);
    cache.fill(thin);
    // The height 3 holds no full step of 4, leaving only the row at y = 0, and a cell needs two
    // rows. The width 10 gives 10 / 4 + 1 = 3 columns.
    EXPECT_EQ(cache.getRows(), 1);
    EXPECT_EQ(cache.getColumns(), 3);
    EXPECT_EQ(cache.map(5.0f, 2.0f), Point2F(6.0f, 2.0f));

    // The step divides the field's size, so zero and negative values are refused at construction,
    // before any fill.
    for (int step : {0, -4})
        EXPECT_EQ(WarpTest::plyraErrorOf([&] { CachedVectorField bad(step); }).first, PlyraException::InvalidArgument);
}

TEST(CachedVectorField, FilledCacheAnswersManyThreadsAlike) {
    const FunctionField source = curved(640, 480);
    CachedVectorField cache(4);
    cache.fill(source);
    std::vector<Point2F> expected;
    // The queries run to about 678 in x and 504 in y, past the 640 x 480 field, so the threads
    // exercise both the cached cells and the calls to the shared source.
    for (int i = 0; i < 2000; ++i)
        expected.push_back(cache.map(float(i % 700) * 0.97f, float(i % 500) * 1.01f));
    // One counter per thread, so no two threads write the same element; they are read only after
    // all threads are joined.
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i)
                if (cache.map(float(i % 700) * 0.97f, float(i % 500) * 1.01f) != expected[i])
                    ++mismatches[t];
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

TEST(CachedVectorField, ManyPointsAnswerAsOneByOne) {
    // Unmapped nodes in [100, 108] × [100, 108] and a field edge at 1920 × 1200: runs along rows
    // cross cells with four, some and no mapped corners and leave the cells at both ends.
    const FunctionField source =
        curved(1920, 1200, [](float x, float y) { return x >= 100 && x <= 108 && y >= 100 && y <= 108; });
    CachedVectorField cache(4);
    cache.fill(source);
    struct Run {
        const char* name;
        float x, y, step;
        int count;
    };
    // The row at y = 1197 still lies in the last cells, which end at 1200, and leaves them only at
    // its two ends. The row at y = 1200 lies on nodes but in no cell, so the source answers all of
    // it.
    const Run runs[] = {
        {"a row of pixel centres", 0.5f, 600.5f, 1.0f, 1920},
        {"through the unmapped nodes", 90.0f, 104.0f, 0.25f, 120},
        {"from before the field to after it", -6.0f, 1197.0f, 1.0f, 1940},
        {"on the last node row", 0.0f, 1200.0f, 1.0f, 100},
        {"backwards across cells", 500.0f, 33.3f, -0.7f, 200},
        {"down a column", 17.0f, -2.0f, 0.0f, 1},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        std::vector<Point2F> points;
        for (int i = 0; i < run.count; ++i)
            points.emplace_back(run.x + run.step * float(i), run.y);
        // A step of 0 marks the column run: x stays fixed and y goes from -2 to 1207, entering the
        // cells at the top and leaving them at the bottom.
        if (run.step == 0.0f)
            for (int i = 0; i < 1210; ++i)
                points.emplace_back(run.x, run.y + float(i));
        // Ends every run with a point that cannot be mapped, right after ordinary ones.
        points.emplace_back(std::nanf(""), 10.0f);
        std::vector<Point2F> out(points.size(), Point2F(-7.0f, -7.0f));
        // The flag starts at 2, which is neither answer, so an entry the bulk call skips fails the
        // comparison. Both outputs start at -7, so a point that cannot be mapped must be left
        // untouched by both calls.
        std::vector<std::uint8_t> mapped(points.size(), 2);
        cache.tryMapMany(points.data(), out.data(), mapped.data(), points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            Point2F one(-7.0f, -7.0f);
            const bool oneMapped = cache.tryMap(points[i].x, points[i].y, one);
            ASSERT_EQ(mapped[i], oneMapped ? 1 : 0) << points[i].x << ", " << points[i].y;
            EXPECT_EQ(out[i], one) << points[i].x << ", " << points[i].y;
        }
    }
}
