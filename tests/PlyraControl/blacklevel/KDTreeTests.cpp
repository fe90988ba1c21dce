#include "PlyraControl/blacklevel/KDTree.h"

#include <gtest/gtest.h>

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
            for (int round = 0; round < 5; ++round)
                for (std::size_t i = 0; i < queries.size(); ++i) {
                    const P3& found = tree.nearest(queries[i]);
                    if (found.x != expected[i].x || found.y != expected[i].y || found.z != expected[i].z)
                        ++mismatches[std::size_t(t)];
                }
        });
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

}  // namespace
