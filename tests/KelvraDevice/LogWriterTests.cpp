/*
 * Checks how entries of the client library reach a log4cxx logger through KelvraLog4CxxWriter, and
 * how the logger's level in turn sets the level of the library. LogCapture collects what arrives
 * at a named logger, so text and level are compared after the whole path. The last two tests cover
 * the writer's place in a CLogManager: first the process-wide manager, then a private one with a
 * scoped registration.
 */
#include "DeviceManager/Kelvra/device/KelvraLog4CxxWriter.h"

#include "Common/HalvaneException.h"
#include "LogCapture.h"
#include <gtest/gtest.h>
#include <log4cxx/level.h>
#include <algorithm>
#include <cstdio>
#include <string>

using Halvane::KelvraDevice::clientLibraryLevelFor;
using Halvane::KelvraDevice::KelvraLog4CxxWriter;
using Halvane::KelvraDevice::LogWriterRegistration;
using LibKelvra::CLogManager;

namespace {

// log4cxx returns the same logger for the same name, which is how the capture and the writer meet.
constexpr const char* kLogger = "KelvraDeviceTest.Writer";

}  // namespace

TEST(KelvraLog4CxxWriter, WritesEachEntryAtItsLevelWithThePlaceOfTheLibrary) {
    PlyraTest::LogCapture log(kLogger);
    KelvraLog4CxxWriter writer(log4cxx::Logger::getLogger(kLogger));
    struct Case {
        const char* source;
        const char* file;
        int line;
        unsigned typeId;
        unsigned errorCode;
        int level;
        const char* message;
        const char* expectedLevel;  // nullptr: not written
        const char* expectedText;
    };
    // Library levels 2 and 3 both become INFO, and a level outside 0 to 5, such as 6 or -1, is
    // dropped. An empty or null source is written as "Not set". A type number without a name, such
    // as 15, is written as "Undefined" with the number kept.
    const Case cases[] = {
        {"", "a.cpp", 12, 10, 3, 3, "m", "INFO",
         "a.cpp@12{source: Not set | typeID: Operational(10) | errorCode: 3} - m"},
        {nullptr, "b.cpp", 1, 0, 0, 0, "t", "TRACE",
         "b.cpp@1{source: Not set | typeID: Engineering(0) | errorCode: 0} - t"},
        {"lib", "c.cpp", 2, 20, 7, 1, "d", "DEBUG",
         "c.cpp@2{source: lib | typeID: Maintenance(20) | errorCode: 7} - d"},
        {"lib", "d.cpp", 3, 30, 0, 2, "i", "INFO", "d.cpp@3{source: lib | typeID: Security(30) | errorCode: 0} - i"},
        {"lib", "e.cpp", 4, 40, 0, 4, "w", "WARN", "e.cpp@4{source: lib | typeID: Event(40) | errorCode: 0} - w"},
        {"lib", "f.cpp", 5, 15, 0, 5, "e", "ERROR", "f.cpp@5{source: lib | typeID: Undefined(15) | errorCode: 0} - e"},
        {"lib", "g.cpp", 6, 7, 0, 6, "x", nullptr, nullptr},
        {"lib", "h.cpp", 7, 7, 0, -1, "y", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Clearing before each entry lets the size check below mean exactly one entry for this
        // case.
        log.clear();
        writer.log(c.source, c.file, c.line, c.typeId, c.errorCode, c.level, c.message);
        const auto entries = log.entries();
        // Cases that expect no output hold null texts, so they must leave the loop before the
        // comparisons.
        if (!c.expectedLevel) {
            EXPECT_TRUE(entries.empty());
            continue;
        }
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].level, c.expectedLevel);
        EXPECT_EQ(entries[0].message, c.expectedText);
    }
}

TEST(KelvraLog4CxxWriter, WritesNothingAtALevelTheLoggerHasOff) {
    PlyraTest::LogCapture log(kLogger);
    const log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger(kLogger);
    // The threshold is the logger's own: at WARN the Info entry is dropped and the Warning entry
    // passes.
    logger->setLevel(log4cxx::Level::getWarn());
    KelvraLog4CxxWriter writer(logger);
    writer.log("lib", "a.cpp", 1, 0, 0, CLogManager::Info, "not wanted");
    writer.log("lib", "a.cpp", 2, 0, 0, CLogManager::Warning, "wanted");
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_NE(log.messages()[0].find("wanted"), std::string::npos);
}

TEST(KelvraLog4CxxWriter, ANullLoggerIsRefused) {
    try {
        KelvraLog4CxxWriter writer(nullptr);
        // Without this, a constructor that accepted null would skip the catch block and the test
        // would pass with nothing checked.
        ADD_FAILURE() << "a null logger was taken";
    } catch (const HalvaneExceptionRuntime& e) {
        EXPECT_EQ(e.getMessage(), L"logger cannot be nullptr");
        EXPECT_EQ(e.getFile(), "KelvraLog4CxxWriter");
        EXPECT_EQ(e.getLine(), 15);
    }
}

TEST(KelvraLog4CxxWriter, TheLibrarysLevelFollowsTheLoggersLevel) {
    const log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("KelvraDeviceTest.Levels");
    struct Case {
        log4cxx::LevelPtr level;
        int expected;
    };
    // The results are library levels. Fatal and Off have no counterpart of their own and give 2,
    // the same as Info.
    const Case cases[] = {{log4cxx::Level::getTrace(), 0}, {log4cxx::Level::getDebug(), 1},
                          {log4cxx::Level::getInfo(), 2},  {log4cxx::Level::getWarn(), 4},
                          {log4cxx::Level::getError(), 5}, {log4cxx::Level::getFatal(), 2},
                          {log4cxx::Level::getOff(), 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level->toString());
        logger->setLevel(c.level);
        EXPECT_EQ(clientLibraryLevelFor(logger), c.expected);
    }
    // A null level makes the logger inherit from its parent again, so the last case's Off does not
    // stay behind.
    logger->setLevel(nullptr);
}

TEST(KelvraLog4CxxWriter, TheSetUpListsTheWriterOnceAndTakesTheLoggersLevel) {
    const log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.KelvraDevice.Communication");
    // This logger is shared by name across the process, so its own level is saved here and put
    // back at the end.
    const log4cxx::LevelPtr previous = logger->getLevel();
    logger->setLevel(log4cxx::Level::getWarn());
    // The level must be set before the set-up, which derives the library's level from it: WARN
    // gives 4. The second call checks that repeating the set-up adds no second writer.
    Halvane::KelvraDevice::setUpClientLibraryLogging();
    Halvane::KelvraDevice::setUpClientLibraryLogging();
    CLogManager& manager = CLogManager::instance();
    EXPECT_EQ(manager.logLevel(), 4) << "the library no longer hands lower entries to any writer";
    const auto writers = manager.logWriters();
    // Counting by type ignores other writers that the process-wide list may hold.
    EXPECT_EQ(std::count_if(writers.begin(), writers.end(),
                            [](LibKelvra::ILogWriter* w) { return dynamic_cast<KelvraLog4CxxWriter*>(w) != nullptr; }),
              1);

    // The library's entries reach the logger from now on.
    PlyraTest::LogCapture log("DeviceManager.KelvraDevice.Communication");
    // The first argument ends up as the source and the second takes the place before the @ sign,
    // so the text begins with LibClientApi::f@8. The format is expanded before the writer's output
    // is captured, giving "projector said 5".
    manager.log("ClientApi.cpp", "LibClientApi::f", 8, 10, 2, CLogManager::Error, "projector said %d", 5);
    EXPECT_TRUE(
        log.contains("LibClientApi::f@8{source: ClientApi.cpp | typeID: Operational(10) | errorCode: 2} - "
                     "projector said 5"));
    logger->setLevel(previous);
}

TEST(KelvraLog4CxxWriter, ARegistrationTakesItsWriterOffTheListWhenItGoes) {
    // A manager of its own, whose console writes nowhere that matters.
    std::FILE* sink = std::tmpfile();
    ASSERT_NE(sink, nullptr);
    {
        // The manager is given the sink, so this block ends its life before the file is closed.
        CLogManager manager(sink);
        KelvraLog4CxxWriter writer(log4cxx::Logger::getLogger(kLogger));
        {
            // The registration refers to both manager and writer and is the innermost of the
            // three, so it is destroyed first, while both still exist.
            LogWriterRegistration registration(manager, writer);
            EXPECT_EQ(manager.logWriters(), std::vector<LibKelvra::ILogWriter*>{&writer});
        }
        EXPECT_TRUE(manager.logWriters().empty());
    }
    std::fclose(sink);
}
