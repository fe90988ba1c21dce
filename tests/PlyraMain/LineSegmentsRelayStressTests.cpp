#include "PlyraMain/canvas/LineSegmentsRelay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// What a warp editor keeps of the lines it is given; each receiver is freed once replaced, so
// a delivery to a replaced one would read freed memory.
struct Receiver {
    std::vector<WarpLineSegment> lines;
    int deliveries = 0;
};

}  // namespace

TEST(LineSegmentsRelayStress, DeliveriesNeverReachAReplacedOrDetachedTarget) {
    auto relay = std::make_shared<LineSegmentsRelay>();
    std::atomic<bool> stop{false};
    std::atomic<int> taken{0};
    std::vector<std::thread> jobs;
    for (int t = 0; t < 4; ++t)
        jobs.emplace_back([&, t] {
            const WarpLineSegmentList lines(8, WarpLineSegment{double(t), 0, 1, 1, 1});
            while (!stop.load())
                if (relay->deliver(lines))
                    taken.fetch_add(1);
        });
    // The UI thread rebuilds the editor again and again, as a layer rebuild does, until the
    // jobs have handed over enough lines (bounded by a round limit).
    int deliveries = 0;
    for (int round = 0; round < 1000000 && (round < 2000 || taken.load() < 200); ++round) {
        auto receiver = std::make_unique<Receiver>();
        Receiver* target = receiver.get();
        relay->setTarget([target](const WarpLineSegmentList& lines) {
            target->lines = lines;
            ++target->deliveries;
        });
        relay->setTarget({});
        // Read after the replacement: no job writes the receiver any more.
        EXPECT_TRUE(receiver->lines.empty() || receiver->lines.size() == 8u);
        deliveries += receiver->deliveries;
    }
    relay->detach();
    EXPECT_FALSE(relay->deliver(WarpLineSegmentList{}));
    stop.store(true);
    for (auto& job : jobs)
        job.join();
    EXPECT_GE(taken.load(), 200);
    EXPECT_EQ(deliveries, taken.load());
}

TEST(LineSegmentsRelay, CallbackKeepsTheRelayAndDropsLinesOnceDetached) {
    auto relay = std::make_shared<LineSegmentsRelay>();
    const auto callback = LineSegmentsRelay::makeCallback(relay);
    std::vector<double> received;
    relay->setTarget([&](const WarpLineSegmentList& lines) { received.push_back(lines.at(0).x1); });
    callback(WarpLineSegmentList{{1, 2, 3, 4, 1}});
    relay->detach();
    relay.reset();  // the callback still holds it
    callback(WarpLineSegmentList{{5, 6, 7, 8, 2}});
    EXPECT_EQ(received, std::vector<double>{1.0});
}
