/*
 * Checks the module table that is built from a device reply. JSON text is parsed, set as the
 * params of a message and handed to the SupportedModules constructor together with a host, and the
 * tests then query the table by module name. One shared payload, with a numeric version and a
 * string version, is the baseline for the lookups, the log text and the copies. Tests that assert
 * on logging create their capture before the call that writes, because they read back what was
 * logged during it.
 */
#include "DeviceManager/Ombrin/device/SupportedModules.h"

#include "Common/HalvaneException.h"
#include "LogCapture.h"
#include <gtest/gtest.h>
#include <json/json.h>
#include <sstream>
#include <stdexcept>

namespace {

// Malformed text is a non-fatal failure that carries the parser's message, so the caller still
// gets a value and the test runs on.
Json::Value parse(const std::string& text) {
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(text);
    EXPECT_TRUE(Json::parseFromStream(builder, in, &value, &errors)) << errors;
    return value;
}

SupportedModules tableOf(const std::string& payload) {
    Jaydev::DeviceMessage reply;
    reply.setParams(parse(payload));
    return SupportedModules(reply, "10.0.0.9");
}

const char* kPublished = R"([{"module":"geometry","version":4},{"module":"sprites","version":"2"}])";

TEST(SupportedModules, ReadsNumberAndStringVersionsAlike) {
    const SupportedModules modules = tableOf(kPublished);
    EXPECT_EQ(modules.count(), 2);
    EXPECT_EQ(modules.getVersionString("geometry"), "4");
    EXPECT_EQ(modules.getVersionString("sprites"), "2");
    EXPECT_EQ(modules.getVersionInt("sprites"), 2);
    // A name that was not published gives "" and 0 instead of throwing.
    EXPECT_EQ(modules.getVersionString("checks"), "");
    EXPECT_EQ(modules.getVersionInt("checks"), 0);
}

TEST(SupportedModules, LogsThePublishedModulesAtInfo) {
    PlyraTest::LogCapture log("DeviceManager.Ombrin.SupportedModules");
    // The table is dropped at once because building it is what must write the line. The payload
    // appears there as compact JSON, with 4 still a number and "2" still quoted.
    tableOf(kPublished);
    EXPECT_TRUE(log.contains(
        R"(Device 10.0.0.9 supports modules: [{"module":"geometry","version":4},{"module":"sprites","version":"2"}])"));
}

TEST(SupportedModules, ALaterEntryOfTheSameNameWins) {
    const SupportedModules modules = tableOf(R"([{"module":"ssl","version":1},{"module":"ssl","version":"3"}])");
    EXPECT_EQ(modules.count(), 1);
    EXPECT_EQ(modules.getVersionInt("ssl"), 3);
}

TEST(SupportedModules, AnEntryWithoutANameIsFiledUnderTheEmptyName) {
    const SupportedModules modules = tableOf(R"([{"version":7}])");
    EXPECT_EQ(modules.getVersionString(""), "7");
}

struct MinimumCase {
    const char* module;
    int minimum;
    bool supported;
    const char* logged;  // "" when nothing is logged
};

TEST(SupportedModules, ChecksMinimumVersions) {
    // A minimum of -1 asks only whether the module is there: geometry passes and cinema, which is
    // not published, fails. Only a module that is present but too old is logged, so 4 against 5
    // writes a line while the absent cinema writes none.
    const MinimumCase cases[] = {
        {"geometry", 5, false,
         "Device 10.0.0.9 failed minimum supported version check for module [geometry]: version 4 found, minimum "
         "required is 5"},
        {"geometry", 4, true, ""},
        {"geometry", 3, true, ""},
        {"geometry", -1, true, ""},
        {"sprites", 2, true, ""},
        {"cinema", -1, false, ""},
        {"cinema", 1, false, ""},
    };
    const SupportedModules modules = tableOf(kPublished);
    for (const MinimumCase& c : cases) {
        SCOPED_TRACE(std::string(c.module) + " " + std::to_string(c.minimum));
        PlyraTest::LogCapture log("DeviceManager.Ombrin.SupportedModules");
        EXPECT_EQ(modules.isSupported(c.module, c.minimum), c.supported);
        if (*c.logged) {
            ASSERT_EQ(log.entries().size(), 1u);
            EXPECT_EQ(log.entries()[0].level, "INFO");
            EXPECT_EQ(log.entries()[0].message, c.logged);
        } else {
            EXPECT_TRUE(log.entries().empty());
        }
    }
}

TEST(SupportedModules, ConvertsOnlyDecimalDigits) {
    // Leading zeros are accepted ("007" is 7) and an empty version converts to 0, but a dot or a
    // sign makes the conversion throw.
    const SupportedModules modules =
        tableOf(R"([{"module":"a","version":"007"},{"module":"b","version":"1.2"},{"module":"c","version":"-3"},)"
                R"({"module":"d","version":"99999999999"},{"module":"e","version":""}])");
    EXPECT_EQ(modules.getVersionInt("a"), 7);
    EXPECT_EQ(modules.getVersionInt("e"), 0);
    try {
        modules.getVersionInt("b");
        ADD_FAILURE() << "1.2 was converted";
    } catch (const HalvaneParseException& e) {
        EXPECT_EQ(e.getMessage(), L"Module version 1.2 cannot be converted to a number");
        EXPECT_GT(e.getLine(), 0);
    }
    EXPECT_THROW(modules.getVersionInt("c"), HalvaneParseException);
    EXPECT_THROW(modules.isSupported("b", 1), HalvaneParseException);
    // The same version "1.2" throws for a minimum of 1, so a minimum of -1 has to be answered
    // without converting it.
    EXPECT_EQ(modules.isSupported("b", -1), true);
    // 99999999999 is all digits but too large for an int, so it raises a different exception type
    // from text that is no number.
    EXPECT_THROW(modules.getVersionInt("d"), std::out_of_range);
    // An empty version counts as not supported even when no minimum is asked for.
    EXPECT_FALSE(modules.isSupported("e", -1));
}

TEST(SupportedModules, AnEmptyPayloadSupportsNothing) {
    const SupportedModules modules = tableOf("[]");
    EXPECT_EQ(modules.count(), 0);
    // The list holds pointers because an initializer list cannot hold references.
    for (const std::string* name : {&SupportedModules::geometryModuleName(), &SupportedModules::spritesModuleName(),
                                    &SupportedModules::testpatternModuleName(), &SupportedModules::checksModuleName(),
                                    &SupportedModules::cinemaModuleName(), &SupportedModules::sslModuleName(),
                                    &SupportedModules::globalFirmwareModuleName()})
        EXPECT_FALSE(modules.isSupported(*name, -1)) << *name;
}

TEST(SupportedModules, NamesTheModulesAsTheProjectorDoes) {
    EXPECT_EQ(SupportedModules::geometryModuleName(), "geometry");
    EXPECT_EQ(SupportedModules::spritesModuleName(), "sprites");
    EXPECT_EQ(SupportedModules::testpatternModuleName(), "testPattern");
    EXPECT_EQ(SupportedModules::checksModuleName(), "checks");
    EXPECT_EQ(SupportedModules::cinemaModuleName(), "cinema");
    EXPECT_EQ(SupportedModules::sslModuleName(), "ssl");
    EXPECT_EQ(SupportedModules::globalFirmwareModuleName(), "FW");
}

TEST(SupportedModules, CopiesAndMovesKeepTheTable) {
    SupportedModules original = tableOf(kPublished);
    // The copy is taken before the move, as the original's content cannot be relied on afterwards.
    // Only objects that were not moved from are queried below.
    SupportedModules copy(original);
    SupportedModules moved(std::move(original));
    SupportedModules assigned;
    assigned = std::move(moved);
    EXPECT_EQ(copy.getVersionInt("geometry"), 4);
    EXPECT_EQ(assigned.getVersionInt("geometry"), 4);
    EXPECT_EQ(assigned.count(), 2);
}

}  // namespace
