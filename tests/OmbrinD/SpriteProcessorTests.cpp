/*
 * Checks the sprite processor against a fake JSON-RPC engine on loopback. Making a processor sends
 * the engine one version request, and the answer settles its version, its capabilities and its one
 * log line, so the fake's reply has to be set before the processor is made. After that the
 * settings are local: they are kept, read back and copied without another request. The pixmap
 * encoding needs no engine, as a static call reads it from the test settings.
 */
#include "DeviceFixtures.h"
#include "TestSettings.h"

#include "DeviceManager/Ombrin/patterns/OmbrinSpriteProcessor.h"
#include "Common/HalvaneException.h"
#include "Communicator/EthernetCommunicator.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include "FakeJsonRpcProjector.h"
#include "LogCapture.h"
#include <gtest/gtest.h>
#include <memory>

using namespace OmbrinTest;

namespace {

// A sprite engine on 127.0.0.1 and an interpreter over a link to it.
struct SpriteEngine {
    // The order of the members matters: the link needs the fake's port and the interpreter gets
    // the link's address. They go in reverse order, and nothing may use the interpreter once this
    // struct is gone, even through a shared pointer of its own.
    PlyraTest::FakeJsonRpcProjector fake;
    EthernetCommunicator link{L"127.0.0.1", fake.port(), 2000};
    std::shared_ptr<Jaydev::JsonInterpreter> interpreter = std::make_shared<Jaydev::JsonInterpreter>(&link);
};

// What one answer to the version request must lead to. Move and sync share a column, as both come
// with version 2; subliminal and vertical repeat need version 3. An error reply counts as version
// 0, with no capability at all.
struct VersionCase {
    const char* name;
    const char* answer;  // null: an error reply
    int version;
    bool moveAndSync, subliminal, verticalRepeat;
    const char* logLevel;
    const char* logged;
};

TEST(OmbrinSpriteProcessor, LearnsTheEngineVersionAndItsCapabilities) {
    const VersionCase cases[] = {
        {"version 3", R"({"version":3})", 3, true, true, true, "INFO", "Sprite processor running with version: 3"},
        {"version 2", R"({"version":2})", 2, true, false, false, "INFO", "Sprite processor running with version: 2"},
        {"version 1", R"({"version":1})", 1, false, false, false, "INFO", "Sprite processor running with version: 1"},
        {"error", nullptr, 0, false, false, false, "ERROR", "Request for Sprite Version failed"},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.name);
        SpriteEngine engine;
        if (c.answer)
            engine.fake.setResult("sprites:version", json(c.answer));
        else
            engine.fake.setError("sprites:version", 4, "no sprites");
        // Has to exist before the processor, which logs while it is being made.
        PlyraTest::LogCapture log("DeviceManager.Ombrin.OmbrinSpriteProcessor");
        OmbrinSpriteProcessor sprites(engine.interpreter);
        EXPECT_EQ(sprites.getVersion(), c.version);
        EXPECT_EQ(sprites.getSupportsMove(), c.moveAndSync);
        EXPECT_EQ(sprites.getSupportsSync(), c.moveAndSync);
        EXPECT_EQ(sprites.getSupportsSubliminal(), c.subliminal);
        EXPECT_EQ(sprites.getSupportsVRepeat(), c.verticalRepeat);
        // The call answers whether the setting took hold. For version 2 it answers false and the
        // flag stays off, so asking for an unsupported feature is harmless and raises nothing.
        EXPECT_EQ(sprites.setSubliminalEnabled(true), c.subliminal);
        EXPECT_EQ(sprites.isSubliminalEnabled(), c.subliminal);
        ASSERT_EQ(log.entries().size(), 1u);
        EXPECT_EQ(log.entries()[0].level, c.logLevel);
        EXPECT_EQ(log.entries()[0].message, c.logged);
        const auto requests = engine.fake.requests();
        // Still one request after all the getters: they answer from what the constructor learned.
        ASSERT_EQ(requests.size(), 1u);
        // The id is the interpreter's choice, so it is read back from the request; the rest of the
        // line is compared byte by byte, with its key order, the null params and the closing
        // newline.
        const int id = json(requests[0].text)["id"].asInt();
        EXPECT_EQ(requests[0].text, "{\"id\":" + std::to_string(id) +
                                        ",\"jsonrpc\":\"2.0\",\"method\":\"sprites:version\",\"params\":null}\n");
    }
}

// The null is refused in the constructor, so no processor without an interpreter comes to exist.
TEST(OmbrinSpriteProcessor, RefusesANullInterpreter) {
    try {
        OmbrinSpriteProcessor sprites(nullptr);
        ADD_FAILURE() << "made without an interpreter";
    } catch (const HalvaneException& e) {
        EXPECT_EQ(e.getMessage(), L"jsonInterpreter cannot be null!");
    }
}

TEST(OmbrinSpriteProcessor, KeepsItsSettings) {
    SpriteEngine engine;
    engine.fake.setResult("sprites:version", json(R"({"version":3})"));
    OmbrinSpriteProcessor sprites(engine.interpreter);
    EXPECT_EQ(OmbrinSpriteProcessor::warpLocationPre(), "pre");
    EXPECT_EQ(OmbrinSpriteProcessor::warpLocationPost(), "post");
    // Equal addresses show that a reference to one lasting string is returned, not a new string
    // for each call.
    EXPECT_EQ(&OmbrinSpriteProcessor::warpLocationPre(), &OmbrinSpriteProcessor::warpLocationPre());
    EXPECT_EQ(sprites.defaultWarpLocation(), "pre");
    // Only the exact text "pre" selects "pre"; anything else, "PRE" and the empty text too, falls
    // to "post". The last row leaves "post" in place, which the copy below is checked for.
    const std::pair<const char*, const char*> locations[] = {
        {"post", "post"}, {"pre", "pre"}, {"PRE", "post"}, {"", "post"}};
    for (const auto& location : locations) {
        sprites.setDefaultWarpLocation(location.first);
        EXPECT_EQ(sprites.defaultWarpLocation(), location.second) << location.first;
    }
    // Off at first even though version 3 supports it.
    EXPECT_FALSE(sprites.isSubliminalEnabled());
    EXPECT_TRUE(sprites.setSubliminalEnabled(true));
    EXPECT_TRUE(sprites.isSubliminalEnabled());

    // The defaults are the engine limits of the processor itself.
    EXPECT_EQ(sprites.spriteConstraints().maxBoxSizeRepeat(1, false), 29);
    EXPECT_EQ(sprites.spriteConstraints().maxBoxSize(2), 20);
    SpriteProcessorConstraints constraints;
    constraints.maxBoxSizeRepeat = [](int definitions, bool repeat) { return repeat ? 201 : definitions; };
    constraints.maxBoxSize = [](int) { return 201; };
    // Replaces the whole set. `scaleRatio` was left empty and reads back empty, not filled from
    // the defaults, so a caller has to test a function before calling it.
    sprites.setSpriteConstraints(constraints);
    const SpriteProcessorConstraints read = sprites.spriteConstraints();
    ASSERT_TRUE(read.maxBoxSizeRepeat && read.maxBoxSize);
    const bool hasScaleRatio = static_cast<bool>(read.scaleRatio);
    EXPECT_FALSE(hasScaleRatio);
    EXPECT_EQ(read.maxBoxSizeRepeat(7, true), 201);
    EXPECT_EQ(read.maxBoxSizeRepeat(7, false), 7);
    EXPECT_EQ(read.maxBoxSize(3), 201);

    // A copy keeps everything, the constraints included.
    OmbrinSpriteProcessor copy(sprites);
    EXPECT_EQ(copy.getVersion(), 3);
    EXPECT_TRUE(copy.isSubliminalEnabled());
    EXPECT_EQ(copy.defaultWarpLocation(), "post");
    ASSERT_TRUE(copy.spriteConstraints().maxBoxSize);
    EXPECT_EQ(copy.spriteConstraints().maxBoxSize(1), 201);
    EXPECT_EQ(engine.fake.requests().size(), 1u) << "a copy asks nothing";

    EXPECT_EQ(OmbrinSpriteProcessor::getMaxNumberOfSprites(), 4096);
    EXPECT_EQ(OmbrinSpriteProcessor::getMaxNumberOfPixels(), 1024);
    EXPECT_EQ(OmbrinSpriteProcessor::getMaxSpriteWidth(), 63);
    EXPECT_EQ(OmbrinSpriteProcessor::ALIGNMENT_MULTIPLE, 4);
    EXPECT_STREQ(OmbrinSpriteProcessor::DEFAULT_DRAW_COLOUR, "FFFFFF");
}

struct EncodingCase {
    int device;   // -1: not set
    int variant;  // -1: not set
    const char* encoding;
};

TEST(OmbrinSpriteProcessor, ChoosesThePixmapEncodingFromTheSettings) {
    EXPECT_EQ(OmbrinSpriteProcessor::defaultDataEncoding(), "base64");
    // The second setting wins whenever it is set: {1, 0} gives base64 although the first asks for
    // hex, and {0, 1} gives hex. The first counts only while the second is unset, as in {1, -1}.
    const EncodingCase cases[] = {
        {-1, -1, "base64"}, {1, -1, "hex"}, {0, 1, "hex"}, {1, 0, "base64"}, {0, -1, "base64"},
    };
    for (const EncodingCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.device) + " " + std::to_string(c.variant));
        TestSettings settings;
        // Unset and 0 are different states, so a -1 must not be written as a value.
        if (c.device >= 0)
            settings.set("device_spritesUseHexEncoding", c.device);
        if (c.variant >= 0)
            settings.set("daventa_spritesUseHexEncoding", c.variant);
        EXPECT_EQ(OmbrinSpriteProcessor::defaultDataEncoding(), c.encoding);
    }
}

}  // namespace
