#include "DeviceManager/Ombrin/device/OmbrinHelpers.h"
#include "DeviceManager/Ombrin/device/OmbrinSettings.h"

#include "Common/HalvaneException.h"
#include "Common/RunCatch.h"
#include "LogCapture.h"
#include "TestSettings.h"
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

struct ReportCase {
    const char* name;
    void (*raise)();
    const char* logged;
};

TEST(OmbrinHelpers, ReportsCaughtExceptionsThroughRunCatch) {
    const ReportCase cases[] = {
        {"with line", [] { throw HalvaneException("a", 7, L"Bad"); }, "Caught exception: Bad @ a:7"},
        {"without line", [] { throw HalvaneException(L"Bad"); }, "Caught exception: Bad"},
        {"standard", [] { throw std::runtime_error("x"); }, "Caught exception: x"},
        {"anything", [] { throw 5; }, "Caught exception: (...) No details"},
    };
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.name);
        PlyraTest::LogCapture log("Common.RunCatch");
        bool ran = RunCatch::run(c.raise);
        EXPECT_FALSE(ran);
        ASSERT_EQ(log.entries().size(), 1u);
        EXPECT_EQ(log.entries()[0].level, "ERROR");
        EXPECT_EQ(log.entries()[0].message, c.logged);
    }
}

TEST(OmbrinHelpers, MakesRandomHexStrings) {
    EXPECT_EQ(Ombrin::makeRandomHexString(0), "");
    const std::string first = Ombrin::makeRandomHexString(8);
    ASSERT_EQ(first.size(), 16u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos) << first;
    EXPECT_EQ(Ombrin::makeRandomHexString(255).size(), 510u);
    // 64 random bits agree by chance once in 2^64 draws.
    EXPECT_NE(Ombrin::makeRandomHexString(8), first);
}

TEST(OmbrinHelpers, MakesEveryDigitWithItsLeadingZero) {
    // 2000 random bytes: every one of the 16 digits in both places of a byte appears.
    const std::string text = Ombrin::makeRandomHexString(250) + Ombrin::makeRandomHexString(250) +
                             Ombrin::makeRandomHexString(250) + Ombrin::makeRandomHexString(250);
    for (char digit : std::string("0123456789abcdef")) {
        bool high = false, low = false;
        for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
            high = high || text[i] == digit;
            low = low || text[i + 1] == digit;
        }
        EXPECT_TRUE(high && low) << digit;
    }
}

struct SplitCase {
    const wchar_t* text;
    const wchar_t* delimiters;
    std::vector<std::wstring> parts;
};

TEST(OmbrinHelpers, SplitsWideStrings) {
    const SplitCase cases[] = {
        {L"/a//b/", L"/", {L"a", L"b"}},
        {L"", L"/", {}},
        {L"abc", L"", {L"abc"}},
        {L"///", L"/", {}},
        {L"host:80/path", L":/", {L"host", L"80", L"path"}},
        {L"\u00e9t\u00e9/x", L"/", {L"\u00e9t\u00e9", L"x"}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(Ombrin::splitWString(c.text, c.delimiters), c.parts);
    }
}

TEST(OmbrinHelpers, ConvertsTextAndBase64) {
    EXPECT_EQ(Ombrin::toWString("caf\xc3\xa9"), L"caf\u00e9");
    EXPECT_EQ(Ombrin::encodeBase64("Man", 3), "TWFu");
    EXPECT_EQ(Ombrin::encodeBase64("M", 1), "TQ==");
    EXPECT_EQ(Ombrin::decodeBase64("TWFu"), "Man");
    EXPECT_EQ(Ombrin::decodeBase64("TQ=="), "M");
}

TEST(OmbrinSettings, ReadTheirDefaultsWithoutAProvider) {
    ASSERT_EQ(DeveloperSettings::Provider::instance(), nullptr);
    EXPECT_FALSE(OmbrinSettings::ombrinCanvasUniformityBlends());
    EXPECT_FALSE(OmbrinSettings::ombrinAcceptAnyFamilyId());
    EXPECT_EQ(OmbrinSettings::ombrinGeometryShowSaveTimeoutInMs(), 60000);
    EXPECT_FALSE(OmbrinSettings::ombrinInstrumentation());
    EXPECT_FALSE(OmbrinSettings::writeK7Qscript());
    EXPECT_FALSE(OmbrinSettings::dumpBlendImages());
    EXPECT_FALSE(OmbrinSettings::logBlendEncodingStats());
    EXPECT_TRUE(OmbrinSettings::optimizeFindBestBlendEncoding());
    EXPECT_FALSE(OmbrinSettings::useUpdatedWarpHorizontalEncoding());
    EXPECT_FALSE(OmbrinSettings::dumpDownloadedFiles());
    EXPECT_FALSE(OmbrinSettings::qxrSavesHardwareArtifacts());
    EXPECT_FALSE(OmbrinSettings::daventaIgnoreFirmwareVersion());
    EXPECT_EQ(
        DeveloperSettings::Integer(OmbrinSettings::kDrawSyncDelayMsKey, OmbrinSettings::kDrawSyncDelayMsDefault)(), 34);
}

TEST(OmbrinSettings, FollowTheProviderAtEveryRead) {
    OmbrinTest::TestSettings settings;
    settings.set("ombrinCanvasUniformityBlends", 1);
    settings.set("optimizeFindBestBlendEncoding", 0);
    EXPECT_TRUE(OmbrinSettings::ombrinCanvasUniformityBlends());
    EXPECT_FALSE(OmbrinSettings::optimizeFindBestBlendEncoding());
    settings.set("ombrinCanvasUniformityBlends", 0);
    EXPECT_FALSE(OmbrinSettings::ombrinCanvasUniformityBlends());
}

}  // namespace
