#include "PlyraControl/blacklevel/KDTree.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

using BlackLevelBlending::KDTree;
using P3 = Point<double, 3>;

namespace {

double squaredDistance(const P3& a, const P3& b) {
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
}

TEST(BlackLevelKDTree, NearestMatchesAFullScanInThreeDimensions) {
    std::mt19937 random(23);
    std::uniform_real_distribution<double> coordinate(-50.0, 50.0);
    for (int count : {1, 2, 31, 33, 500}) {
        SCOPED_TRACE(count);
        std::vector<P3> points;
        for (int i = 0; i < count; ++i)
            points.push_back({coordinate(random), coordinate(random), coordinate(random)});
        const KDTree<P3> tree(points);
        EXPECT_EQ(tree.size(), std::size_t(count));
        for (int q = 0; q < 200; ++q) {
            const P3 query{coordinate(random) * 1.5, coordinate(random) * 1.5, coordinate(random) * 1.5};
            double best = 1e300;
            for (const P3& p : points)
                best = std::min(best, squaredDistance(p, query));
            ASSERT_DOUBLE_EQ(squaredDistance(tree.nearest(query), query), best);
        }
    }
}

TEST(BlackLevelKDTree, SplitsOnZAtTheThirdLevelAndRecordsItsDepth) {
    // Points that differ only in z: a tree that split on x at every level would miss the
    // nearest one for a query near the last point.
    std::vector<P3> points;
    for (int i = 0; i < 15; ++i)
        points.push_back({double(i % 2), double(i % 3), double(i * 10)});
    const KDTree<P3> tree(points);
    EXPECT_EQ(tree.depth(), 3);  // 15 values: a full tree of four levels
    EXPECT_DOUBLE_EQ(tree.nearest({0, 0, 139}).z, 140.0);
    EXPECT_DOUBLE_EQ(tree.nearest({1, 2, 51}).z, 50.0);
}

TEST(BlackLevelKDTree, ValuesCarryTheirPayloadAndAnEmptyTreeRefuses) {
    struct Sample {
        P3 screenPoint;
        int tag;
    };
    const KDTree<Sample> tree(std::vector<Sample>{{{0, 0, 0}, 1}, {{10, 0, 0}, 2}, {{0, 10, 5}, 3}});
    EXPECT_EQ(tree.nearest({9, 1, 0}).tag, 2);
    EXPECT_EQ(tree.nearest({1, 8, 4}).tag, 3);

    const KDTree<P3> empty(std::vector<P3>{});
    EXPECT_EQ(empty.root(), nullptr);
    try {
        empty.nearest({0, 0, 0});
        FAIL() << "an empty tree answered";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "There are no values in the KDTree");
    }
}

TEST(BlackLevelKDTree, AMovedTreeStillAnswers) {
    KDTree<P3> source(std::vector<P3>{{0, 0, 0}, {5, 5, 5}, {9, 9, 9}});
    KDTree<P3> moved(std::move(source));
    EXPECT_DOUBLE_EQ(moved.nearest({6, 6, 6}).x, 5.0);
    std::vector<KDTree<P3>> trees;
    trees.push_back(std::move(moved));
    trees.emplace_back(std::vector<P3>{{1, 1, 1}});
    EXPECT_DOUBLE_EQ(trees[0].nearest({8, 8, 8}).x, 9.0);
}

// Reads and makes subnormal numbers as 0 (the SSE control flags DAZ and FTZ) while it lives.
class SubnormalsAsZero {
public:
    explicit SubnormalsAsZero(bool on) : m_saved(_mm_getcsr()) {
        if (on)
            _mm_setcsr(m_saved | 0x8040u);
    }
    ~SubnormalsAsZero() { _mm_setcsr(m_saved); }
    SubnormalsAsZero(const SubnormalsAsZero&) = delete;
    SubnormalsAsZero& operator=(const SubnormalsAsZero&) = delete;

private:
    unsigned m_saved;
};

TEST(BlackLevelKDTree, AHintedSearchAnswersTheSameValueAsOneWithout) {
    // Payloads tell apart values at one position, so that a tie broken otherwise shows.
    struct Sample {
        P3 screenPoint;
        int tag;
    };
    std::mt19937 random(41);
    std::uniform_real_distribution<double> coordinate(-20.0, 20.0);
    std::vector<Sample> scattered, grid, outline, repeated;
    for (int i = 0; i < 300; ++i)
        scattered.push_back({{coordinate(random), coordinate(random), coordinate(random)}, i});
    // Whole numbers queried at halves: many values at exactly the least distance.
    for (int x = -4; x <= 4; ++x)
        for (int y = -4; y <= 4; ++y)
            for (int z = -1; z <= 1; ++z)
                grid.push_back({{double(x), double(y), double(z)}, int(grid.size())});
    // A flat rectangle's outline, as the edges of a DMD on a wall.
    for (int x = 0; x <= 64; ++x) {
        outline.push_back({{double(x), 0.0, 0.0}, int(outline.size())});
        outline.push_back({{double(x), 36.0, 0.0}, int(outline.size())});
    }
    for (int y = 1; y < 36; ++y) {
        outline.push_back({{0.0, double(y), 0.0}, int(outline.size())});
        outline.push_back({{64.0, double(y), 0.0}, int(outline.size())});
    }
    for (int i = 0; i < 40; ++i)
        repeated.push_back({{double(i % 3), double(i % 2), 0.0}, i});
    const struct {
        const char* name;
        const std::vector<Sample>& values;
        double spread;  // queries within this of the origin, in halves
    } cases[] = {
        {"scattered", scattered, 30.0}, {"grid", grid, 6.0}, {"outline", outline, 70.0}, {"repeated", repeated, 3.0}};
    for (const bool subnormalsAsZero : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(subnormalsAsZero ? "subnormals read as zero" : "subnormals kept");
            // Some libraries set the processor to read and make subnormal numbers as 0 on the
            // threads they run on; a search must answer the same there.
            const SubnormalsAsZero mode(subnormalsAsZero);
            const KDTree<Sample> tree(c.values);
            std::uniform_int_distribution<int> half(-int(2.0 * c.spread), int(2.0 * c.spread));
            std::uniform_int_distribution<std::size_t> index(0, tree.size() - 1);
            std::size_t carried = std::size_t(-1);  // the last answer's, as a caller carries it along
            for (int q = 0; q < 400; ++q) {
                const P3 query{0.5 * half(random), 0.5 * half(random), 0.5 * (half(random) % 5)};
                const Sample& expected = tree.nearest(query);
                for (std::size_t start :
                     {std::size_t(-1), std::size_t(0), tree.size() - 1, tree.size(), index(random)}) {
                    std::size_t hint = start;
                    const Sample& found = tree.nearest(query, hint);
                    ASSERT_EQ(found.tag, expected.tag) << "hint " << start << ", query " << q;
                    ASSERT_LT(hint, tree.size());
                    std::size_t again = hint;
                    EXPECT_EQ(tree.nearest(query, again).tag, expected.tag);  // the answer's own index as the hint
                    EXPECT_EQ(again, hint);
                }
                ASSERT_EQ(tree.nearest(query, carried).tag, expected.tag) << "query " << q;
            }
        }
}

TEST(BlackLevelKDTree, TiesAnswerTheValuesTheyAlwaysAnswered) {
    // Which of equally near values a search answers decides the black-level images, so the
    // answers to a sweep of queries are pinned, as a checksum of the answers' tags in order.
    struct Sample {
        P3 screenPoint;
        int tag;
    };
    std::vector<Sample> grid, outline, stacked;
    // Two values at every whole position, queried at quarters: up to 16 values equally near.
    for (int x = -6; x <= 6; ++x)
        for (int y = -6; y <= 6; ++y)
            for (int z = -1; z <= 1; ++z)
                for (int copy = 0; copy < 2; ++copy)
                    grid.push_back({{double(x), double(y), double(z)}, int(grid.size())});
    for (int x = 0; x <= 96; ++x) {
        outline.push_back({{double(x), 0.0, 0.0}, int(outline.size())});
        outline.push_back({{double(x), 54.0, 0.0}, int(outline.size())});
    }
    for (int y = 1; y < 54; ++y) {
        outline.push_back({{0.0, double(y), 0.0}, int(outline.size())});
        outline.push_back({{96.0, double(y), 0.0}, int(outline.size())});
    }
    // Fifty values at each of two positions: more equally near values than a search lists.
    for (int i = 0; i < 100; ++i)
        stacked.push_back({{double(i % 2), 0.0, 0.0}, i});
    const struct {
        const char* name;
        const std::vector<Sample>& values;
        std::uint64_t checksum;
    } cases[] = {{"grid", grid, 0xd1e91f5c1f2bd85full},
                 {"outline", outline, 0x253dca131de0682dull},
                 {"stacked", stacked, 0xf92854ed4b3c925aull}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const KDTree<Sample> tree(c.values);
        std::uint64_t checksum = 1469598103934665603ull;  // FNV-1a over the tags
        std::size_t hint = std::size_t(-1);
        for (int y = -20; y <= 240; ++y)
            for (int x = -20; x <= 400; x += 3) {
                const P3 query{0.25 * x, 0.25 * y, 0.5 * ((x + y) % 3)};
                checksum = (checksum ^ std::uint64_t(tree.nearest(query, hint).tag)) * 1099511628211ull;
            }
        EXPECT_EQ(checksum, c.checksum);
    }
}

TEST(BlackLevelKDTree, QueriesFromSeveralThreadsAtOnceAgreeWithOneThread) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(0.0, 100.0);
    std::vector<P3> points, queries;
    for (int i = 0; i < 2000; ++i)
        points.push_back({coordinate(random), coordinate(random), coordinate(random)});
    for (int i = 0; i < 400; ++i)
        queries.push_back({coordinate(random), coordinate(random), coordinate(random)});
    const KDTree<P3> tree(points);
    std::vector<P3> expected;
    for (const P3& q : queries)
        expected.push_back(tree.nearest(q));

    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&, t] {
            std::size_t hint = std::size_t(-1);  // each thread's own, carried from search to search
            for (int round = 0; round < 5; ++round)
                for (std::size_t i = 0; i < queries.size(); ++i) {
                    const P3& found = tree.nearest(queries[i]);
                    if (found.x != expected[i].x || found.y != expected[i].y || found.z != expected[i].z)
                        ++mismatches[std::size_t(t)];
                    if (&tree.nearest(queries[i], hint) != &found)
                        ++mismatches[std::size_t(t)];
                }
        });
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

}  // namespace
