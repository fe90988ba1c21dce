/*
 * Checks how the binding finds and loads the automation library, and how each wrapper calls its
 * export, turns the outcome into a return value and writes one log line. A test binds either the
 * built library or a stub folder through BoundLibrary, captures the logger, calls wrappers and
 * then compares stub call counters and log lines. The lines share one layout: export name, res,
 * lastErr and the arguments. Delays go through RecordedSleeps, so retries and waits are checked by
 * the recorded durations and not by the clock.
 */
#include "DeviceManager/Tessaly/binding/TsyBinding.h"

#include "binding/StubLibrary.h"
#include "DecimalCommaLocale.h"
#include "LogCapture.h"
#include "System/ModulePath.h"
#include "TestSettings.h"
#include <gtest/gtest.h>
#include <log4cxx/logger.h>
#include <atomic>
#include <cmath>
#include <mutex>
#include <filesystem>
#include <limits>
#include <locale>
#include <stdexcept>
#include <cstring>
#include <functional>
#include <sstream>
#include <thread>
#include <string>
#include <unistd.h>

namespace {

using TessalyTest::BoundLibrary;
using TessalyTest::RecordedSleeps;

const char* const kLogger = "DeviceManager.Tessaly.TessalyAutomation";

// A capture whose logger passes warnings only, as with debug logging off.
void warningsOnly() {
    // log4cxx hands out one logger per name, so the level set here also governs the lines the
    // binding writes.
    log4cxx::Logger::getLogger(kLogger)->setLevel(log4cxx::Level::getWarn());
}

TEST(TsyBinding, OpensTheLibraryFromTheFolderOfItsOwnModule) {
    // An empty folder removes an override that an earlier test may have left, so the path is
    // worked out from the module again.
    TSY::setLibraryFolderForTesting({});
    // The binding is linked into this program, so its folder is the program's.
    EXPECT_EQ(TSY::libraryPath(), Halvane::programDirectory() + "/libTessalyAutomation64.so");
}

TEST(TsyBinding, AMissingLibraryWarnsAndEveryWrapperFails) {
    // The process id in the name keeps test programs that run at the same time from sharing, and
    // deleting, one folder.
    const std::filesystem::path empty =
        std::filesystem::temp_directory_path() / ("tessaly-binding-no-library-" + std::to_string(::getpid()));
    std::filesystem::create_directories(empty);
    // The capture starts before the library is bound, because the load failure is logged during
    // binding.
    PlyraTest::LogCapture log(kLogger);
    BoundLibrary library(empty.string());
    EXPECT_FALSE(library.loaded());
    EXPECT_FALSE(TSY::isLoaded());
    const auto entries = log.entries();
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[0].level, "WARN");
    // Only the beginning is compared; the rest is the loader's own wording, which differs between
    // systems.
    EXPECT_EQ(entries[0].message.rfind("Failed to load libTessalyAutomation64.so error: ", 0), 0u)
        << entries[0].message;
    EXPECT_EQ(entries[1].level, "DEBUG");
    EXPECT_NE(entries[1].message.find("libTessalyAutomation64.so"), std::string::npos) << entries[1].message;

    log.clear();
    // Each wrapper has its own failure value: false, 0.0, -1.0, -1 and 0 in this row. Callers must
    // know which one applies, since 0.0 from GetParam could also be a real value.
    EXPECT_FALSE(TSY::SetDeviceName(1, 2, "Left"));
    EXPECT_EQ(TSY::GetParam(1, 2, "X"), 0.0);
    EXPECT_EQ(TSY::GetPixelsPerUnit(), -1.0);
    EXPECT_EQ(TSY::GetDomainOfConnection(), -1);
    EXPECT_EQ(TSY::AddGraphicLayer(1), 0);
    const auto lines = log.entries();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].level, "WARN");
    // With no library there is nobody to ask for the last error, so -1 stands in its place. The
    // failure value itself is printed as res.
    EXPECT_EQ(lines[0].message, "AutoSetDeviceName res=0 (lastErr=-1) | args= 1 2 Left");
    EXPECT_EQ(lines[1].message, "AutoGetParam res=0 (lastErr=-1) | args= 1 2 X");
    EXPECT_EQ(lines[2].message, "AutoGetPixelsPerUnit res=-1 (lastErr=-1) | args=");
    EXPECT_EQ(lines[4].level, "WARN");
    std::filesystem::remove_all(empty);
}

TEST(TsyBinding, AFailingCallWritesOneWarningWithTheLastErrorAndTheArguments) {
    BoundLibrary library(TessalyTest::automationFolder());
    ASSERT_TRUE(library.loaded());
    PlyraTest::LogCapture log(kLogger);
    // Not connected (whatever a test before this one left): the library refuses with error 1.
    {
        // The mutex is recursive, so holding it here does not block a wrapper that locks it again
        // on the same thread.
        std::lock_guard<std::recursive_mutex> lock(TSY::automationMutex());
        TSY::UnInitialize();
    }
    log.clear();
    // With debug lines off, an entry that still appears must be a warning, and exactly one is
    // expected per failing call.
    warningsOnly();
    EXPECT_FALSE(TSY::SetDeviceName(1, 2, "Left"));
    const auto entries = log.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].logger, kLogger);
    EXPECT_EQ(entries[0].level, "WARN");
    EXPECT_EQ(entries[0].message, "AutoSetDeviceName res=0 (lastErr=1) | args= 1 2 Left");

    // A layer id of 0 is a failure too.
    log.clear();
    EXPECT_EQ(TSY::AddGraphicLayer(4), 0);
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].message, "AutoAddGraphicLayer res=0 (lastErr=1) | args= 4");
}

TEST(TsyBinding, ASucceedingCallWithDebugOffWritesNothingAndDoesNotAskTheLastError) {
    BoundLibrary library(TessalyTest::stubFolder("full"));
    ASSERT_TRUE(library.loaded());
    PlyraTest::LogCapture log(kLogger);
    warningsOnly();
    EXPECT_TRUE(TSY::SetDeviceName(1, 2, "Left"));
    EXPECT_EQ(library.calls("AutoSetDeviceName"), 1);
    // The last error is only needed for the log line, so a success that logs nothing must not cost
    // a second call into the library. The next test shows the other side: four logged calls, four
    // queries.
    EXPECT_EQ(library.calls("AutoGetLastError"), 0);
    EXPECT_TRUE(log.entries().empty());
}

TEST(TsyBinding, DebugLinesPrintBooleansNumbersTextsAndPointers) {
    BoundLibrary library(TessalyTest::stubFolder("full"));
    ASSERT_TRUE(library.loaded());
    PlyraTest::LogCapture log(kLogger);
    EXPECT_EQ(TSY::AddGraphicLayer(3), 5);
    EXPECT_TRUE(TSY::SetParamDouble(1, 2, "Z Angle", 1.5));
    // Booleans are printed as 1 or 0, not as words, so true ends the expected line as 1.
    EXPECT_TRUE(TSY::SetRenderLayerInPass(1, 2, 3, true));
    const unsigned char bytes[2] = {1, 2};
    EXPECT_TRUE(TSY::ExecuteCanvasBinaryCmdByDmxId(1001, 203, bytes, 2, true));
    const auto entries = log.entries();
    ASSERT_EQ(entries.size(), 4u);
    for (const auto& entry : entries)
        EXPECT_EQ(entry.level, "DEBUG") << entry.message;
    EXPECT_EQ(entries[0].message, "AutoAddGraphicLayer res=5 (lastErr=1) | args= 3");
    EXPECT_EQ(entries[1].message, "AutoSetParamDouble res=1 (lastErr=1) | args= 1 2 Z Angle 1.5");
    EXPECT_EQ(entries[2].message, "AutoSetRenderLayerInPass res=1 (lastErr=1) | args= 1 2 3 1");
    // The address differs from run to run, so the expected text is made here. The cast to void
    // pointer matters: a stream would print an unsigned char pointer as a string and read past the
    // two bytes.
    std::ostringstream pointer;
    pointer << static_cast<const void*>(bytes);
    EXPECT_EQ(entries[3].message,
              "AutoExecuteCanvasBinaryCmdByDmxId res=1 (lastErr=1) | args= 1001 203 " + pointer.str() + " 2 1");
    EXPECT_EQ(library.calls("AutoGetLastError"), 4);
}

TEST(TsyBinding, NumbersInTheLinesIgnoreTheProgramsLocale) {
    // Two settings can bring in a decimal comma: the C locale, changed by this object, and the
    // global C++ locale, which new streams take over. The test changes both.
    PlyraTest::DecimalCommaLocale cLocale;
    ASSERT_TRUE(cLocale.active());
    std::locale comma;
    try {
        // Constructing a locale by name throws when the system does not have it; the test is then
        // skipped, not failed.
        comma = std::locale("de_DE.UTF-8");
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "no de_DE.UTF-8 for the C++ library";
    }
    const std::locale previous = std::locale::global(comma);
    BoundLibrary library(TessalyTest::stubFolder("full"));
    ASSERT_TRUE(library.loaded());
    PlyraTest::LogCapture log(kLogger);
    // 1234.5 would betray a German format by its comma, as in 1234,5, and possibly by a grouping
    // mark as well.
    EXPECT_TRUE(TSY::SetParamDouble(1, 2, "X Pos", 1234.5));
    std::locale::global(previous);
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].message, "AutoSetParamDouble res=1 (lastErr=1) | args= 1 2 X Pos 1234.5");
}

// One row of the wrapper table: the export that must be hit, the call that should hit it and the
// argument part of its log line.
struct WrapperCase {
    // Serves twice, as the key of the stub's call counter and as the start of the log line.
    const char* exportName;
    std::function<void()> call;
    // Every argument is preceded by a space, so an empty text shows up as two spaces in a row, or
    // as a single one when it is the sole argument. Entries with a pointer end in 0x, because the
    // address is not known in advance.
    const char* arguments;  // as the line prints them
};

TEST(TsyBinding, EachWrapperCallsItsOwnExportAndNamesItWithItsArguments) {
    BoundLibrary library(TessalyTest::stubFolder("full"));
    ASSERT_TRUE(library.loaded());
    // These two only provide addresses to pass on; their contents are not checked.
    BSTR text = nullptr;
    TSY::ParamResStruct1 record{};
    const WrapperCase cases[] = {
        {"AutoGetIsAutoSpreadEnabled", [] { TSY::GetIsAutoSpreadEnabled(); }, ""},
        {"AutoGetSiteType", [&] { TSY::GetSiteType(3, &text); }, " 3 0x"},
        {"AutoGetDeviceType", [&] { TSY::GetDeviceType(3, 4, &text); }, " 3 4 0x"},
        {"AutoGetDeviceName", [&] { TSY::GetDeviceName(3, 4, &text); }, " 3 4 0x"},
        {"AutoGetParam", [] { TSY::GetParam(3, 4, "Z Roll"); }, " 3 4 Z Roll"},
        {"AutoGetParamMedia1", [&] { TSY::GetParamMedia1(3, 4, "Camera", &record); }, " 3 4 Camera 0x"},
        {"AutoGetPixelsPerUnit", [] { TSY::GetPixelsPerUnit(); }, ""},
        {"AutoGetFolderExists", [] { TSY::GetFolderExists("f"); }, " f"},
        {"AutoGetResourceIsConsistentById", [] { TSY::GetResourceIsConsistentById(1001, 203); }, " 1001 203"},
        {"AutoResetParam", [] { TSY::ResetParam(3, 4, "PW Map"); }, " 3 4 PW Map"},
        {"AutoClearActiveParam", [] { TSY::ClearActiveParam(3, 4, "SE Media"); }, " 3 4 SE Media"},
        {"AutoAssignMediaToParam", [] { TSY::AssignMediaToParam(3, 4, 1003, 402, "Camera"); }, " 3 4 1003 402 Camera"},
        {"AutoEnablePixelOrientedValues", [] { TSY::EnablePixelOrientedValues(true); }, " 1"},
        {"AutoRemoveGraphicLayer", [] { TSY::RemoveGraphicLayer(3, 7); }, " 3 7"},
        {"AutoClearRenderLayerInPass", [] { TSY::ClearRenderLayerInPass(3, 7); }, " 3 7"},
        {"AutoRemoveMediaById", [] { TSY::RemoveMediaById(1003, 402); }, " 1003 402"},
        {"AutoAddFolderToProject", [] { TSY::AddFolderToProject("a"); }, " a"},
        {"AutoAddFolderToProjectPath", [] { TSY::AddFolderToProjectPath("a", "b"); }, " a b"},
        {"AutoMoveContentToFolder", [] { TSY::MoveContentToFolder("c", "d"); }, " c d"},
        {"AutoCreateCanvasWithName", [] { TSY::CreateCanvasWithName(true, 1003, 402, "n"); }, " 1 1003 402 n"},
        {"AutoCreateCanvasByPathFromTemplate",
         [] { TSY::CreateCanvasByPathFromTemplate("p", "n", "", true, 4, 2, false, 1003, 402); },
         " p n  1 4 2 0 1003 402"},
        {"AutoSetCanvasResolutionByDmxId", [] { TSY::SetCanvasResolutionByDmxId(1003, 402, 4, 2); }, " 1003 402 4 2"},
        {"AutoSetCanvasTextureFormatByDmxId", [] { TSY::SetCanvasTextureFormatByDmxId(1003, 402, 1); }, " 1003 402 1"},
        {"AutoSetCanvasUpdateForSingleSite", [] { TSY::SetCanvasUpdateForSingleSite(1003, 402, 3); }, " 1003 402 3"},
        {"AutoSetMediaAnisotropicFilteringById", [] { TSY::SetMediaAnisotropicFilteringById(1003, 402, false); },
         " 1003 402 0"},
        {"AutoSetResourceMutantStateByDmxId", [] { TSY::SetResourceMutantStateByDmxId(1003, 402, true); },
         " 1003 402 1"},
        {"AutoSpreadToSiteById", [] { TSY::SpreadToSiteById(1003, 402, 3); }, " 1003 402 3"},
        {"AutoInitializeTCP", [] { TSY::InitializeTCP("127.0.0.1", 2, false); }, " 127.0.0.1 2 0"},
        {"AutoUnInitialize", [] { TSY::UnInitialize(); }, ""},
        {"AutoSetPreferredAdapterName", [] { TSY::SetPreferredAdapterName(""); }, " "},
        {"AutoGetIsConnected", [] { TSY::GetIsConnected(); }, ""},
        {"AutoGetDomainOfConnection", [] { TSY::GetDomainOfConnection(); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exportName);
        // A capture per row keeps the lines of earlier rows out, so the one entry belongs to this
        // call.
        PlyraTest::LogCapture log(kLogger);
        c.call();
        // The counters run on over the whole table, so exactly 1 also shows that no other row's
        // wrapper reached this export before. An export may therefore appear in one row only.
        EXPECT_EQ(library.calls(c.exportName), 1);
        ASSERT_EQ(log.entries().size(), 1u);
        const std::string line = log.entries()[0].message;
        EXPECT_EQ(line.rfind(std::string(c.exportName) + " res=", 0), 0u) << line;
        // The separator is 9 characters long; skipping it leaves the arguments with their leading
        // space, such as " 3 7".
        const std::string arguments = line.substr(line.find(") | args=") + 9);
        EXPECT_EQ(arguments.rfind(c.arguments, 0), 0u) << line;
        // The prefix check above is all that is possible with an address. Without one the text
        // must match completely, which also catches surplus arguments and gives meaning to rows
        // whose expected text is empty.
        if (std::string(c.arguments).find("0x") == std::string::npos) {
            EXPECT_EQ(arguments, c.arguments);
        }
    }
}

TEST(TsyBinding, SetParamDoubleRefusesValuesThatAreNotFinite) {
    BoundLibrary library(TessalyTest::stubFolder("full"));
    ASSERT_TRUE(library.loaded());
    PlyraTest::LogCapture log(kLogger);
    // Infinities and NaN are turned away before the library is called, so the stub counts nothing
    // and, unlike other failures, no line is written.
    for (double value : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()})
        EXPECT_FALSE(TSY::SetParamDouble(1, 2, "X Pos", value));
    EXPECT_EQ(library.calls("AutoSetParamDouble"), 0);
    EXPECT_TRUE(log.entries().empty());
    // Zero, the smallest positive double and a negative number are finite, so all three must get
    // through; the check is not a range limit.
    for (double value : {0.0, std::numeric_limits<double>::denorm_min(), -3.0})
        EXPECT_TRUE(TSY::SetParamDouble(1, 2, "X Pos", value));
    EXPECT_EQ(library.calls("AutoSetParamDouble"), 3);
}

TEST(TsyBinding, ZeroSitesAreAskedElevenTimesTwoHundredMillisecondsApart) {
    BoundLibrary library(TessalyTest::stubFolder("full"));
    ASSERT_TRUE(library.loaded());
    RecordedSleeps sleeps;
    PlyraTest::LogCapture log(kLogger);
    VARIANT ids;
    VariantInit(&ids);
    // Starting at -1 shows that the 0 checked below was written by the call. An answer of zero
    // sites still counts as success.
    std::int32_t count = -1;
    EXPECT_TRUE(TSY::GetSiteIds(&ids, &count));
    EXPECT_EQ(count, 0);
    // The first question and 10 repeats make 11 calls. Waiting happens only between them, hence 10
    // sleeps of 200 ms, 2 seconds in total.
    EXPECT_EQ(library.calls("AutoGetSiteIdsEffective"), 11);
    EXPECT_EQ(library.calls("AutoGetSiteIds"), 0);
    EXPECT_EQ(sleeps.sleeps(), std::vector<long long>(10, 200));
    int repeated = 0;
    // The warning is written once after the retries, not once per attempt.
    for (const auto& entry : log.entries())
        if (entry.message == "repeated failures getting SiteIds") {
            EXPECT_EQ(entry.level, "WARN");
            ++repeated;
        }
    EXPECT_EQ(repeated, 1);
    // Releases whatever the call stored in the variant, which VariantInit above had made valid to
    // clear.
    VariantClear(&ids);
}

TEST(TsyBinding, ALibraryWithoutTheBlockedCreationStillBinds) {
    BoundLibrary library(TessalyTest::stubFolder("without-blocked"));
    ASSERT_TRUE(library.loaded());
    // The function table is shared state, so it is read under the automation mutex.
    std::lock_guard<std::recursive_mutex> lock(TSY::automationMutex());
    // This export is optional: its slot stays null and loading still succeeds. Code that uses the
    // table directly has to check it before calling.
    EXPECT_EQ(TSY::functions().AutoCreateCanvasWithNameBlocked, nullptr);
    EXPECT_NE(TSY::functions().AutoCreateCanvasWithName, nullptr);
    PlyraTest::LogCapture log(kLogger);
    EXPECT_FALSE(TSY::CreateCanvasWithNameBlocked(true, 1001, 203, "n"));
    ASSERT_EQ(log.entries().size(), 1u);
    // Here res=0 is logged as DEBUG and not as a warning, unlike the failures of other wrappers in
    // these tests.
    EXPECT_EQ(log.entries()[0].level, "DEBUG");
    EXPECT_EQ(log.entries()[0].message, "AutoCreateCanvasWithNameBlocked res=0 (lastErr=1) | args= 1 1001 203 n");
}

TEST(TsyBinding, TheFullStandInBindsAllFiftyNineAndAMissingLastErrorPrintsMinusOne) {
    {
        BoundLibrary library(TessalyTest::stubFolder("full"));
        ASSERT_TRUE(library.loaded());
        std::lock_guard<std::recursive_mutex> lock(TSY::automationMutex());
        const auto& table = TSY::functions();
        // The table must consist of function pointers only, one per export. A field added without
        // raising kBoundExportCount stops the build here, before the copy below could miss it.
        static_assert(sizeof(TSY::AutomationFunctions) == TSY::kBoundExportCount * sizeof(void*));
        void* slots[TSY::kBoundExportCount];
        // Copying the bytes lets the slots be walked by index without naming each field.
        std::memcpy(slots, &table, sizeof slots);
        for (int i = 0; i < TSY::kBoundExportCount; ++i)
            EXPECT_NE(slots[i], nullptr) << i;
    }
    // The block above has ended, so the first library object and the lock are gone before the
    // second folder is bound.
    BoundLibrary library(TessalyTest::stubFolder("without-last-error"));
    ASSERT_TRUE(library.loaded());
    PlyraTest::LogCapture log(kLogger);
    EXPECT_TRUE(TSY::RemoveMediaById(1, 2));
    ASSERT_EQ(log.entries().size(), 1u);
    // The library is loaded but lacks the last-error export, and the line prints the same -1 as
    // with no library. The call itself still succeeds.
    EXPECT_EQ(log.entries()[0].message, "AutoRemoveMediaById res=1 (lastErr=-1) | args= 1 2");
}

TEST(TsyBinding, ConfiguringCallsWaitTheConfiguredDelayHoldingTheLock) {
    BoundLibrary library(TessalyTest::stubFolder("full"));
    ASSERT_TRUE(library.loaded());
    TessalyTest::TestSettings settings;
    settings.setValue("tessalyDelayCanvasConfig", 30);
    RecordedSleeps sleeps;
    std::atomic<int> lockedElsewhere{0};
    sleeps.onSleep([&] {
        // The attempt needs a thread of its own: the mutex is recursive, so on the thread that
        // holds it try_lock would succeed and prove nothing.
        std::thread other([&] {
            if (!TSY::automationMutex().try_lock())
                ++lockedElsewhere;
            else
                TSY::automationMutex().unlock();
        });
        // Joining inside the callback makes the attempt finish while the wrapper is still in its
        // sleep.
        other.join();
    });
    TSY::MoveContentToFolder("a", "b");
    TSY::SetCanvasUpdateForSingleSite(1, 2, 3);
    TSY::SetMediaAnisotropicFilteringById(1, 2, true);
    TSY::SetResourceMutantStateByDmxId(1, 2, false);
    TSY::SpreadToSiteById(1, 2, 3);
    TSY::SetCanvasResolutionByDmxId(1, 2, 3, 4);  // no delay
    // Five configuring calls wait 30 ms each. The sixth, which sets the resolution, adds no entry.
    EXPECT_EQ(sleeps.sleeps(), std::vector<long long>(5, 30));
    EXPECT_EQ(lockedElsewhere, 5);
}

}  // namespace
