#include "MeshFixtures.h"

#include "PlyraScreen/OBJScreen.h"
#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <sstream>
#include <thread>

using namespace PlyraScreen;

// A built mesh is queried from many threads at once: ray casting, both mappings (whose cache
// is per thread), the grid (its own lock) and normals.
TEST(MeshConcurrency, QueriesFromManyThreadsAgreeWithOneThread) {
    OBJScreen screen;
    std::istringstream text(MeshTest::objGrid(16, 16));
    screen.deserialize(text);
    ASSERT_EQ(screen.getStatus(), OBJScreen::Status::ValidParameterization);

    constexpr int kThreads = 8;
    constexpr int kRounds = 300;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                // A few UVs shared by all threads (cache hits and replacements), some of their own;
                // inside the mesh (a ray exactly along its outer edge may pass it by).
                const double u = ((i * 7 + t) % 39 + 1) / 40.0;
                const double v = ((i % 5) == 0 ? t + 1 : i % 21 + 1) / 22.0;
                const Point3D onMesh(u * 16, v * 16, 0);
                const IntersectionSet hits = screen.intersect(onMesh + Point3D(0, 0, 1), onMesh);
                if (hits.empty() || std::abs(hits.first().uv.x - u) > 1e-5)
                    ++failures;
                Point3D mapped;
                if (!screen.mapInto3D({u, v}, mapped, false) || std::abs(mapped.x - u * 16) > 1e-9)
                    ++failures;
                Point3D beyond;
                if (!screen.mapInto3D({1.0 + u, 0.5}, beyond, true) || std::abs(beyond.x - (1.0 + u) * 16) > 1e-6)
                    ++failures;
                if (screen.getScreenNormal(onMesh) == Point3D(0, 0, 0))
                    ++failures;
                if (i % 50 == 0) {
                    std::vector<ScreenPolyline> grid;
                    screen.sampleGrid(grid, 3 + (i / 50) % 2);
                    if (grid.empty())
                        ++failures;
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(MeshConcurrency, MeshScreensComeAndGoOnManyThreads) {
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    const int before = MeshScreen::sceneUsers();
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                const MeshTest::TriangleMesh mesh(MeshTest::planeGrid(2, 2));
                if (mesh.intersect({0.1, -1, 0.2}, {0.1, 0, 0.2}).empty())
                    ++failures;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(MeshScreen::sceneUsers(), before);
}

// Eight threads map the same UVs (on the mesh, beyond it with and without extrapolation,
// repeated so that each thread's cache answers most of them) and get exactly what one thread
// got; the caches are the threads' own, and a rebuild of the mesh empties all of them.
TEST(MeshConcurrency, MappingFromEightThreadsAnswersLikeOneThread) {
    MeshTest::TriangleMesh mesh(MeshTest::planeGrid(12, 12));
    struct Answer {
        bool found = false;
        Point3D point;
    };
    std::vector<std::pair<Point2D, bool>> queries;
    for (int i = 0; i < 60; ++i)
        queries.push_back({{(i % 15) / 10.0 - 0.2, (i / 15 + 0.5) / 4.0}, i % 3 != 0});
    std::vector<Answer> serial;
    for (const auto& [uv, extrapolate] : queries) {
        Answer a;
        a.point = Point3D(7, 7, 7);
        a.found = mesh.mapInto3D(uv, a.point, extrapolate);
        serial.push_back(a);
    }
    ASSERT_TRUE(mesh.checkMapInto3DCache(queries.back().first).has_value());

    std::atomic<int> wrong{0};
    std::atomic<int> sharedEntries{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            if (mesh.checkMapInto3DCache(queries.back().first))
                ++sharedEntries;
            for (int round = 0; round < 50; ++round)
                for (std::size_t k = 0; k < queries.size(); ++k) {
                    // Each thread walks the queries from its own start, twice per query.
                    const std::size_t i = (k + static_cast<std::size_t>(t) * 7) % queries.size();
                    for (int repeat = 0; repeat < 2; ++repeat) {
                        Point3D point(7, 7, 7);
                        const bool found = mesh.mapInto3D(queries[i].first, point, queries[i].second);
                        // Beyond the mesh without extrapolation the point is whatever the
                        // thread's cache or the caller had; only the answer is compared.
                        if (found != serial[i].found || (found && point != serial[i].point))
                            ++wrong;
                    }
                }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(sharedEntries.load(), 0);

    mesh.rebuildScene();
    EXPECT_FALSE(mesh.checkMapInto3DCache(queries.back().first).has_value());
    Point3D point;
    EXPECT_EQ(mesh.mapInto3D(queries[1].first, point, queries[1].second), serial[1].found);
}
