/*
 * Checks how blend, black-level, mesh and control-curve proxies pass through the process-wide
 * MarshalJson registry, and which adapters fill that registry. The JsonGeometryProxies tests go
 * through registry(), which registers the warp types first, and compare whole JSON texts or
 * exception messages. Converters trade untyped pointers, so the tests cast to the proxy base class
 * on the way in and out. The FreshRegistry tests need a registry that nothing has touched, so they
 * run their bodies in child processes and report through the exit code.
 */
#include "DeviceManager/Jaydev/JsonBlackLevel.h"
#include "DeviceManager/Jaydev/JsonBlending.h"
#include "DeviceManager/Jaydev/JsonMasking.h"
#include "DeviceManager/Jaydev/JsonWarp.h"
#include "DeviceManager/Jaydev/MarshalJson.h"

#include "GeometryFakes.h"
#include "ScriptedLink.h"
#include "TestJson.h"

#include "Common/HalvaneException.h"
#include "Transforms/ControlCurve.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

using namespace Jaydev;
using Halvane::Transforms::CubicControlCurve;
using JaydevTest::json;
using JaydevTest::messageOf;
using JaydevTest::text;

namespace {

// Registering on each call lets any test run alone or in any order; keys that are already held
// keep their converters, so the repetition changes nothing.
MarshalJson& registry() {
    JsonWarp::registerWarpTypes();
    return MarshalJson::instance();
}

/// The message of the HalvaneParseException that `call` raises (empty when none).
std::string parseFailure(const std::function<void()>& call) {
    // Only HalvaneParseException is caught here. Any other exception passes through and fails the
    // calling test.
    try {
        call();
    } catch (const HalvaneParseException& e) {
        return messageOf(e);
    }
    // A call that returns normally yields this text, which matches none of the expected refusals,
    // so a missing exception shows up as a plain mismatch.
    return "(nothing raised)";
}

// Reads a form and takes ownership of the result. Proxy must be the base class registered under
// the key, because fromJson returns a void pointer and the cast is unchecked. A null result gives
// an empty pointer.
template <class Proxy>
std::unique_ptr<Proxy> read(const std::string& key, const std::string& jsonText) {
    return std::unique_ptr<Proxy>(static_cast<Proxy*>(registry().fromJson(json(jsonText), key)));
}

TEST(JsonGeometryProxies, BlendAndBlackLevelFormsGoBothWays) {
    const SimpleBlendProxy blend(L"b", L"x", JaydevTest::unitImage());
    // The cast to the base class comes before the conversion to a void pointer, since the
    // converter can only recover the type it expects. Members appear in alphabetical order because
    // Json::Value keeps object keys sorted.
    EXPECT_EQ(text(registry().toJson("BlendProxy", static_cast<const BlendProxy*>(&blend), {})),
              R"({"image":{"compression":"RLE","h":1,"raster":"gA","v":1},"name":"b","xml":"x"})");
    const SimpleBlackLevelProxy blackLevel(L"n", L"x", nullptr);
    EXPECT_EQ(text(registry().toJson("BlackLevelProxy", static_cast<const BlackLevelProxy*>(&blackLevel), {})),
              R"({"image":null,"name":"n","xml":"x"})");
    EXPECT_TRUE(registry().toJson("BlendProxy", nullptr, {}).isNull());
    EXPECT_TRUE(registry().toJson("BlackLevelProxy", nullptr, {}).isNull());
    EXPECT_TRUE(registry().toJson("MeshProxy", nullptr, {}).isNull());
    // A mesh is written as nothing but its XML string, so a null forward map does no harm here.
    // The quotes come out escaped, and the accented letter becomes the two UTF-8 bytes C3 A9.
    const JaydevTest::TestMesh mesh(nullptr, 1, 1, L"<mesh a=\"\u00e9\"/>");
    EXPECT_EQ(text(registry().toJson("MeshProxy", static_cast<const MeshProxy*>(&mesh), {})),
              "\"<mesh a=\\\"\xc3\xa9\\\"/>\"");
    EXPECT_EQ(registry().fromJson(json(R"("<mesh/>")"), "MeshProxy"), nullptr) << "a mesh is never read back";

    for (const std::string key : {"BlendProxy", "BlackLevelProxy"}) {
        SCOPED_TRACE(key);
        const std::string refusal = "JSON value is not a " + key;
        struct Parts {
            GrayscaleImage* image;
            std::wstring name, xml;
        };
        // Reads a form and copies out all that the checks need before the proxy is destroyed
        // through the registry. The image pointer must not outlive that call, so only its presence
        // and first pixel are returned, with -1 standing for no image.
        const auto parts = [&](const std::string& jsonText) {
            void* value = registry().fromJson(json(jsonText), key);
            Parts p{nullptr, L"", L""};
            if (key == "BlendProxy") {
                auto* proxy = static_cast<BlendProxy*>(value);
                p = {proxy->getImage(), proxy->getName(), proxy->getXml()};
            } else {
                auto* proxy = static_cast<BlackLevelProxy*>(value);
                p = {proxy->getImage(), proxy->getName(), proxy->getXml()};
            }
            const bool hasImage = p.image != nullptr;
            const float pixel = hasImage ? p.image->getCenterValue(0, 0) : -1.0f;
            registry().destroy(key, value);
            p.image = nullptr;
            return std::make_tuple(hasImage, pixel, p.name, p.xml);
        };
        EXPECT_EQ(parts(R"({"image":null,"name":"n","xml":"x"})"), std::make_tuple(false, -1.0f, L"n", L"x"));
        EXPECT_EQ(parts(R"({"image":{"compression":"RLE","h":1,"raster":"gA","v":1},"name":"","xml":"\u00e9"})"),
                  std::make_tuple(true, 1.0f, L"", L"\u00e9"));
        EXPECT_EQ(registry().fromJson(json("null"), key), nullptr);
        // An image may be null but not absent: the first form differs from an accepted one only in
        // lacking that member. The others give a member the wrong type or are not objects at all.
        for (const char* bad : {R"({"name":"n","xml":"x"})", R"({"image":3,"name":"n","xml":"x"})",
                                R"({"image":null,"name":1,"xml":"x"})", R"([])", R"("b")"}) {
            SCOPED_TRACE(bad);
            EXPECT_EQ(parseFailure([&] { registry().fromJson(json(bad), key); }), refusal);
        }
    }
}

TEST(JsonGeometryProxies, TheRegistryCreatesNoProxy) {
    // The wording differs by key: two messages speak of an empty proxy and two do not, so each
    // text is compared in full.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"BlackLevelProxy", "You cannot create an empty BlackLevelProxy"},
        {"BlendProxy", "You cannot create an empty BlendProxy"},
        {"MeshProxy", "You cannot create a MeshProxy"},
        {"ControlCurveProxy", "You cannot create a ControlCurveProxy"},
    };
    for (const auto& [key, message] : cases) {
        SCOPED_TRACE(key);
        try {
            registry().create(key);
            // Unlike an ASSERT, this records the failure and lets the loop go on to the remaining
            // keys.
            ADD_FAILURE() << "created";
        } catch (const HalvaneException& e) {
            EXPECT_EQ(messageOf(e), message);
        }
    }
}

// Each line between the tags is one control point: x, y and original x come first, and the UID
// comes last. The spelling matters, because a later check expects this very text back after a
// round trip.
const std::string kCurve =
    "<CubicControlCurve count=\"3\">\n"
    "0 0 0 0 a\n"
    "50.5 -3 50 0 b\n"
    "100 0 100 0 c\n"
    "</CubicControlCurve>";

TEST(JsonGeometryProxies, ControlCurvesTravelAsTheirXmlTexts) {
    const auto none = read<ControlCurveProxy>(
        "ControlCurveProxy", R"({"top":null,"bottom":null,"left":null,"right":null,"name":"m","xml":"<x/>"})");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->getTopCurve(), nullptr);
    EXPECT_EQ(none->getBottomCurve(), nullptr);
    EXPECT_EQ(none->getLeftCurve(), nullptr);
    EXPECT_EQ(none->getRightCurve(), nullptr);
    EXPECT_EQ(none->getName(), L"m");
    EXPECT_EQ(none->getXml(), L"<x/>");

    // The curve is assigned to the parsed object instead of being pasted into the literal, so
    // Json::Value escapes its quotes and line breaks.
    Json::Value form = json(R"({"bottom":null,"left":null,"right":null,"name":"","xml":""})");
    form["top"] = kCurve;
    const auto topOnly = read<ControlCurveProxy>("ControlCurveProxy", text(form));
    const CubicControlCurve* top = topOnly->getTopCurve();
    ASSERT_NE(top, nullptr);
    // This must stop the test on failure, because the checks below use the point at index 1.
    ASSERT_EQ(top->getNumberOfPoints(), 3);
    EXPECT_EQ(top->getControlPoint(1)->getX(), 50.5f);
    EXPECT_EQ(top->getControlPoint(1)->getY(), -3.0f);
    EXPECT_EQ(top->getControlPoint(1)->getOriginalX(), 50.0f);
    EXPECT_EQ(top->getControlPoint(1)->getUID(), L"b");
    EXPECT_EQ(topOnly->getBottomCurve(), nullptr);
    const Json::Value back =
        registry().toJson("ControlCurveProxy", static_cast<const ControlCurveProxy*>(topOnly.get()), {});
    // Comparing the whole objects shows that the curve is written with the same layout and number
    // spelling, such as 50.5 and -3, and that the unset sides return as null members.
    EXPECT_EQ(back, form) << text(back);
    EXPECT_TRUE(back["top"].isString());
    EXPECT_TRUE(back["left"].isNull());
    EXPECT_TRUE(registry().toJson("ControlCurveProxy", nullptr, {}).isNull());
    EXPECT_EQ(registry().fromJson(json("null"), "ControlCurveProxy"), nullptr);
}

TEST(JsonGeometryProxies, ControlCurveFormsThatAreRefused) {
    const std::string refusal = "JSON value is not a ControlCurveProxy";
    // In turn: no xml, a name that is a number, a side that is a number, a side left out, and an
    // array. A side without a curve must therefore be given as an explicit null.
    for (const char* bad : {R"({"top":null,"bottom":null,"left":null,"right":null,"name":"m"})",
                            R"({"top":null,"bottom":null,"left":null,"right":null,"name":1,"xml":""})",
                            R"({"top":1,"bottom":null,"left":null,"right":null,"name":"","xml":""})",
                            R"({"bottom":null,"left":null,"right":null,"name":"","xml":""})", R"([])"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(parseFailure([&] { registry().fromJson(json(bad), "ControlCurveProxy"); }), refusal);
    }

    // A side naming an external entity is refused before anything is read or fetched; the
    // sides read before it are freed (the sanitizer build sees a leak otherwise).
    const auto withRight = [](const std::string& right) {
        Json::Value form = json(R"({"bottom":null,"left":null,"name":"","xml":""})");
        form["top"] = kCurve;
        form["right"] = right;
        return form;
    };
    const std::string entity =
        "<!DOCTYPE CubicControlCurve [<!ENTITY e SYSTEM \"file:///etc/hostname\">]>"
        "<CubicControlCurve count=\"1\">&e;</CubicControlCurve>";
    // Three stages of failure keep their own messages instead of the general refusal: a document
    // type declaration, well-formed XML with the wrong root element, and XML that does not parse.
    EXPECT_EQ(parseFailure([&] { registry().fromJson(withRight(entity), "ControlCurveProxy"); }),
              "XML with a document type declaration is not accepted");
    EXPECT_EQ(parseFailure([&] { registry().fromJson(withRight("<mask/>"), "ControlCurveProxy"); }),
              "Failed to parse xml into CubicControlCurve");
    // Only the start of the message is compared, since rfind with position 0 finds a match at the
    // very beginning or nowhere. The rest of the text is left open.
    EXPECT_EQ(parseFailure([&] {
                  registry().fromJson(withRight("<CubicControlCurve"), "ControlCurveProxy");
              }).rfind("XML error", 0),
              0u);
}

// Each case runs in a fresh process: the registry is process-wide and other tests fill it.
class FreshRegistry : public ::testing::Test {
protected:
    // The threadsafe style starts the test program anew for each child instead of only forking, so
    // the child does not inherit converters that earlier tests registered in the parent.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Asks the instance directly and not through registry(), which would itself register the keys
// being looked for.
bool allProxyKeys() {
    const MarshalJson& r = MarshalJson::instance();
    return r.isRegistered("BlendProxy") && r.isRegistered("MeshProxy") && r.isRegistered("ControlCurveProxy") &&
           r.isRegistered("BlackLevelProxy");
}

// The answer "2" serves both as the gain 2.0 and as location 2, and these getters work with no
// proxy type registered. Results are gathered in one flag because a failed expectation inside the
// child would not reach the parent; only the exit code does.
TEST_F(FreshRegistry, TheBlackLevelAdapterAloneRegistersNothing) {
    EXPECT_EXIT(
        {
            JaydevTest::ScriptedLink link;
            JsonBlackLevel adapter(&link.communicator);
            bool ok = !MarshalJson::instance().isRegistered("BlackLevelProxy");
            JaydevTest::answerWith(link.communicator, "2");
            ok = ok && adapter.getMaxBlackLevelGainValue() == 2.0f && adapter.getBlackLevelLocation() == 2;
            JaydevTest::answerWith(link.communicator, R"([{"first":1,"second":"a"}])");
            ok = ok && adapter.getBlackLevelBlendNamesAndLocations().size() == 1;
            JaydevTest::answerWith(link.communicator, R"("<b/>")");
            ok = ok && adapter.getBlackLevelXmlFromProjector(1) == L"<b/>";
            link.communicator.clearWrites();
            int refused = 0;
            try {
                // With no converter registered, both calls must end in std::bad_function_call, the
                // exception raised by calling an empty std::function. The writes were cleared just
                // before, so the later check shows that neither call sent anything.
                adapter.previewBlacklevel(1, nullptr);
            } catch (const std::bad_function_call&) {
                ++refused;
            }
            try {
                adapter.saveBlacklevel(1, nullptr);
            } catch (const std::bad_function_call&) {
                ++refused;
            }
            ok = ok && refused == 2 && link.communicator.written().empty();
            JsonBlackLevel::registerBlackLevelTypes();
            adapter.previewBlacklevel(1, nullptr);
            ok = ok && link.communicator.writes().size() == 1 && !MarshalJson::instance().isRegistered("BlendProxy");
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The adapters are local to their lambdas and are gone before the keys are checked, so a
// registration has to outlast the object that made it.
TEST_F(FreshRegistry, EveryGeometryAdapterRegistersAllFourKeys) {
    const std::vector<std::pair<const char*, std::function<void(Communicator*)>>> makers = {
        {"JsonBlending", [](Communicator* c) { JsonBlending a(c); }},
        {"JsonBlendingV1", [](Communicator* c) { JsonBlendingV1 a(c); }},
        {"JsonMasking", [](Communicator* c) { JsonMasking a(c); }},
        {"JsonWarp", [](Communicator* c) { JsonWarp a(c); }},
        {"JsonWarpV1", [](Communicator* c) { JsonWarpV1 a(c); }},
        {"registerBlendingTypes", [](Communicator*) { JsonBlending::registerBlendingTypes(); }},
        {"registerMaskingTypes", [](Communicator*) { JsonMasking::registerMaskingTypes(); }},
    };
    // Each maker gets its own child process, so one maker's registrations cannot satisfy the check
    // for the next. The child also confirms that BlendProxy was absent beforehand.
    for (const auto& [name, make] : makers) {
        SCOPED_TRACE(name);
        EXPECT_EXIT(
            {
                ScriptedCommunicator communicator;
                const bool before = MarshalJson::instance().isRegistered("BlendProxy");
                make(&communicator);
                std::exit(!before && allProxyKeys() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

/// Writes a marker for any value: shows which converter a key holds.
struct MarkerConverter : JType {
    // The value is ignored, so even a null pointer gives "marker", whereas the regular BlendProxy
    // converter gives JSON null for it. That difference tells the two apart.
    Json::Value toJson(const void*, const JTypeOptions&) const override { return Json::Value("marker"); }
    void* fromJson(const Json::Value&) const override { return nullptr; }
};

// The marker takes the BlendProxy key first, and two adapters and a direct registration follow.
// The first holder must stay while the other three keys are still filled in. The marker is static
// because the registry is handed its address.
TEST_F(FreshRegistry, ALaterRegistrationChangesNothing) {
    EXPECT_EXIT(
        {
            static MarkerConverter marker;
            MarshalJson::instance().registerType(
                &marker, "BlendProxy", [] { return nullptr; }, [](void*) {});
            ScriptedCommunicator communicator;
            JsonWarp first(&communicator);
            JsonBlending second(&communicator);
            JsonBlending::registerBlendingTypes();
            const bool kept = MarshalJson::instance().toJson("BlendProxy", nullptr, {}) == Json::Value("marker");
            std::exit(kept && allProxyKeys() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
