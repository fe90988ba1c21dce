/*
 * Runs three drawing threads against a fourth that keeps changing the location, the flag and the
 * constraints of the same processor. Once the threads have ended, the requests recorded by the
 * fake projector show whether each drawing went out with usable values.
 */
#include "SpriteEngine.h"

#include <gtest/gtest.h>
#include <atomic>
#include <thread>

using namespace OmbrinTest;

namespace {

// Patterns draw from their threads while the drawing command switches the default location and
// the subliminal flag: each drawing reads them once, whole.
TEST(OmbrinSpriteProcessorStress, DrawingWhileTheLocationAndFlagSwitch) {
    SpriteEngine engine;
    const Ombrin::BoxMap boxes{{Ombrin::BoxToDraw(8, 8, "", Ombrin::PixelColour(0, 255, 0, 1)), {{0, 0}, {40, 8}}}};
    std::atomic<int> drawn{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i) {
                // The location is copied into a local string, so one drawing uses one value even
                // if the other thread switches it meanwhile.
                const std::string location = engine.sprites->defaultWarpLocation();
                if (engine.sprites->prepareDrawBoxesRequest(boxes, location, i % 2 == 0))
                    ++drawn;
            }
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; i < 100; ++i) {
            engine.sprites->setDefaultWarpLocation(i % 2 ? "pre" : "post");
            engine.sprites->setSubliminalEnabled(i % 3 == 0);
            SpriteProcessorConstraints constraints;
            constraints.maxBoxSizeRepeat = [](int n, bool repeat) {
                return OmbrinSpriteProcessor::getMaxBoxSizeRepeat(n, repeat);
            };
            engine.sprites->setSpriteConstraints(constraints);
        }
    });
    // Joining comes before the counts are read, and a std::thread destroyed while still joinable
    // would end the program.
    for (std::thread& thread : threads)
        thread.join();
    // Three threads of 100 drawings each make 300, with one draw request per drawing.
    EXPECT_EQ(drawn.load(), 300);
    const auto draws = engine.paramsOf("sprites:drawSprites");
    ASSERT_EQ(draws.size(), 300u);
    for (const Json::Value& draw : draws) {
        EXPECT_TRUE(draw["subliminal"].isBool());
        EXPECT_TRUE(draw["location"] == "pre" || draw["location"] == "post");
    }
}

}  // namespace
