/*
 * Exercises the diagnostics sessions on real folders: how a session is laid out, how its traces
 * are made and chosen, how old sessions are pruned, and how names and times map to each other.
 * Tests that touch the disk redirect the data folder through an environment variable, create a
 * diagnostics object and then compare its answers with what lies on disk. That variable belongs to
 * the whole process, so the fixture has to put it back after each test. Tests of pure naming use
 * the static functions and need no folder.
 */
#include "Common/Diagnostics/FileSystem.h"
#include "Common/Diagnostics/HalvaneDiagnostics.h"
#include "Common/HalvaneException.h"
#include "System/FileTimes.h"
#include "FileBytes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

using PlyraTest::readFile;

namespace {

/// A data folder of its own for each test: $HALVANE_DATA_DIR points there while it lives.
class DiagnosticsTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "plyra-diagnostics-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_data = pattern;
        // The old value is copied into a string at once, because the pointer from getenv may no
        // longer hold after the setenv below.
        if (const char* previous = std::getenv("HALVANE_DATA_DIR"))
            m_previous = previous;
        setenv("HALVANE_DATA_DIR", m_data.c_str(), 1);
    }
    void TearDown() override {
        // An unset variable and an empty one are different states, so the optional records which
        // of them to bring back.
        if (m_previous)
            setenv("HALVANE_DATA_DIR", m_previous->c_str(), 1);
        else
            unsetenv("HALVANE_DATA_DIR");
        // With an error code, remove_all reports a failure without throwing, so a folder that
        // cannot be deleted does not fail the test.
        std::error_code ignored;
        fs::remove_all(m_data, ignored);
    }
    fs::path m_data;
    std::optional<std::string> m_previous;
};

// Names of the direct entries, files and folders alike. Directory iteration has no defined order,
// so the list is sorted and can be compared with a sorted expectation.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The full logging configuration expected for an application called "My App", compared character
// by character, so blanks and empty lines count. The application's name shows up twice in
// shortened form: as the logger MyApp and as the variable MYAPP_LOG_DIR in the file paths. The raw
// string begins right after its parenthesis and ends after a line break, so the text has no empty
// first line and closes with one newline.
const char* const kMyAppProperties = R"(##############################################################
##  SPECIFY LOGGERS TO USE
##############################################################
# value format = <level>, <appender>
# where:
#   <level> = DEBUG/INFO/WARN/ERROR/FATAL/OFF
#   <appender> = appender specified below
##############################################################

# DEFAULT Logger
log4j.rootLogger=INFO, DEFAULT

# DEVICE Logger
log4j.logger.DeviceManager=INFO, DEVICE
log4j.logger.DeviceLink=INFO, DEVICE
log4j.logger.QuillonWindowsCameraHub.Device=INFO, DEVICE

# Plyra Logger
log4j.logger.Plyra=INFO, PRODUCT

# Zentrik Logger
log4j.logger.Zentrik=INFO, PRODUCT

# Pylomar Logger
log4j.logger.Pylomar=INFO, PRODUCT

# Prelumen Logger
log4j.logger.Prelumen=INFO, PRODUCT

# PlyraLT Logger
log4j.logger.PlyraLT=INFO, PRODUCT

# CartezaCoreLib Logger
log4j.logger.CartezaCoreLib=INFO, PRODUCT

# Carteza Logger
log4j.logger.Carteza=INFO, PRODUCT

# Instrumentation Logger
log4j.logger.Instrumentation=INFO, TIMING

# MyApp Logger
log4j.logger.MyApp=INFO, PRODUCT

##############################################################
##  SPECIFY APPENDERS USED BY LOGGERS ABOVE
##
##  NOTE:
##   -When the logger is initialized at program start up the diagnostics subsystem looks for the location of logging.properties (this file).
##   -The search order for this location is as follows:
##
##      1) CSIDL_COMMON_APPDATA
##          -WinXP: %ALLUSERSPROFILE%\Application Data\Halvane\<appName>
##          -Win7:  %SystemDrive%\ProgramData\Halvane\<appName>
##      2) CSIDL_LOCAL_APPDATA
##          -WinXP: %USERPROFILE%\Local Settings\Application Data\Halvane\<appName>
##          -Win7:  %USERPROFILE%\AppData\Local\Halvane\<appName>
##      3) Working directory (ie. runtime directory of calling dll)
##          -uses hModule
##
##   -By default, the logging.properties file is created at (1), and thus (1) is used.
##
##############################################################

# DEFAULT Appender
log4j.appender.DEFAULT=org.apache.log4j.RollingFileAppender
log4j.appender.DEFAULT.File=${MYAPP_LOG_DIR}/DEFAULT.log
log4j.appender.DEFAULT.Append=false
log4j.appender.DEFAULT.MaxFileSize=10000KB
log4j.appender.DEFAULT.MaxBackupIndex=1
log4j.appender.DEFAULT.layout=org.apache.log4j.PatternLayout
log4j.appender.DEFAULT.layout.ConversionPattern=%d{%Y-%b-%d %H:%M:%S } [%4t] %-6p %c - %m%n

# DEVICE Appender
log4j.appender.DEVICE=org.apache.log4j.RollingFileAppender
log4j.appender.DEVICE.File=${MYAPP_LOG_DIR}/DEVICE.log
log4j.appender.DEVICE.Append=false
log4j.appender.DEVICE.MaxFileSize=10000KB
log4j.appender.DEVICE.MaxBackupIndex=1
log4j.appender.DEVICE.layout=org.apache.log4j.PatternLayout
log4j.appender.DEVICE.layout.ConversionPattern=%d{%Y-%b-%d %H:%M:%S } [%4t] %-6p %c - %m%n

# PRODUCT Appender
log4j.appender.PRODUCT=org.apache.log4j.RollingFileAppender
log4j.appender.PRODUCT.File=${MYAPP_LOG_DIR}/PRODUCT.log
log4j.appender.PRODUCT.Append=false
log4j.appender.PRODUCT.MaxFileSize=10000KB
log4j.appender.PRODUCT.MaxBackupIndex=1
log4j.appender.PRODUCT.layout=org.apache.log4j.PatternLayout
log4j.appender.PRODUCT.layout.ConversionPattern=%d{%Y-%b-%d %H:%M:%S } [%4t] %-6p %c - %m%n

# TIMING Appender
log4j.appender.TIMING=org.apache.log4j.RollingFileAppender
log4j.appender.TIMING.File=${MYAPP_LOG_DIR}/TIMING.log
log4j.appender.TIMING.Append=false
log4j.appender.TIMING.MaxFileSize=10000KB
log4j.appender.TIMING.MaxBackupIndex=1
log4j.appender.TIMING.layout=org.apache.log4j.PatternLayout
log4j.appender.TIMING.layout.ConversionPattern=%d{%Y-%b-%d %H:%M:%S } [%4t] %-6p %c - %m%n
)";

/// A file system whose folder creation fails with the error a full disk gives.
class FailingFileSystem : public IFileSystem {
public:
    // Fails by throwing, not by returning false, so the caller under test has to turn an exception
    // into its own result. Existence queries still go to the real file system.
    bool createDirectory(const std::wstring& path) override {
        throw fs::filesystem_error("create_directory", fs::path(path),
                                   std::make_error_code(std::errc::no_space_on_device));
    }
    bool exists(const std::wstring& path) override { return FileSystem::instance().exists(path); }
};

}  // namespace

TEST_F(DiagnosticsTest, AFirstRunLaysOutTheSessionAndTheLoggingConfiguration) {
    auto diagnostics = HalvaneDiagnostics::create("My App", "1.0", 10, nullptr);
    ASSERT_NE(diagnostics, nullptr);
    ASSERT_TRUE(diagnostics->isValid());

    // Name and version are joined by a blank to form the application's folder: "My App" and "1.0"
    // give "My App 1.0".
    const fs::path root = m_data / "Halvane" / "My App 1.0";
    EXPECT_EQ(readFile(root / "logging.properties"), kMyAppProperties);
    const std::vector<std::string> sessions = namesIn(root / "Diagnostics");
    // Stops here unless there is exactly one session, because its name is used to build the paths
    // below.
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_TRUE(std::regex_match(sessions[0], std::regex(R"(\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d)"))) << sessions[0];
    const fs::path session = root / "Diagnostics" / sessions[0];
    EXPECT_EQ(fs::path(diagnostics->getDatedDirectory()), session);
    EXPECT_EQ(fs::path(diagnostics->getDiagnosticsDirectory()), root / "Diagnostics");
    EXPECT_EQ(fs::path(diagnostics->getLoggingDirectory()), session / "logs");
    // Creating the diagnostics sets this variable in the test's own process. It is asserted first,
    // as a path cannot be built from a null pointer.
    ASSERT_NE(std::getenv("MYAPP_LOG_DIR"), nullptr);
    EXPECT_EQ(fs::path(std::getenv("MYAPP_LOG_DIR")), session / "logs");

    // Logging writes into the session's log folder through the variable.
    EXPECT_EQ(namesIn(session / "logs"),
              (std::vector<std::string>{"DEFAULT.log", "DEVICE.log", "PRODUCT.log", "TIMING.log"}));

    const std::string trace = diagnostics->getDefaultTraceName();
    EXPECT_TRUE(std::regex_match(trace, std::regex(R"(_default_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d[+-]\d{4})"))) << trace;
    // Until another trace is chosen, the default one is current, and the data folder lies inside
    // it.
    EXPECT_EQ(diagnostics->getCurrentTraceName(), trace);
    EXPECT_EQ(fs::path(diagnostics->getDataDirectory()), session / "Traces" / trace / "Data");
    EXPECT_TRUE(fs::is_directory(session / "Traces" / trace / "Data"));
}

TEST_F(DiagnosticsTest, AnExistingConfigurationIsUsedAsItStands) {
    const fs::path root = m_data / "Halvane" / "My App";  // no version: no blank, no number
    fs::create_directories(root);
    const std::string edited = "log4j.rootLogger=OFF\n";
    // Written before the diagnostics are created, so that creation finds a configuration in place.
    // Its text differs from the default, which would reveal an overwrite.
    std::ofstream(root / "logging.properties") << edited;
    auto diagnostics = HalvaneDiagnostics::create("My App", "", 10, nullptr);
    ASSERT_NE(diagnostics, nullptr);
    EXPECT_EQ(readFile(root / "logging.properties"), edited);
    EXPECT_EQ(fs::path(diagnostics->getDatedDirectory()).parent_path(), root / "Diagnostics");
}

TEST_F(DiagnosticsTest, TracesAreMadeAndChosen) {
    auto diagnostics = HalvaneDiagnostics::create("Trace App", "2", 10, nullptr);
    ASSERT_NE(diagnostics, nullptr);
    // Both characters unfit for a folder name become dashes: "*run:" turns into "-run-", followed
    // by an underscore and the rest of the name.
    const std::string made = diagnostics->createTrace("*run:");
    EXPECT_EQ(made.find_first_of("*:"), std::string::npos) << made;
    EXPECT_EQ(made.rfind("-run-_", 0), 0u) << made;
    const fs::path traces = fs::path(diagnostics->getDatedDirectory()) / "Traces";
    EXPECT_TRUE(fs::is_directory(traces / made / "Data"));
    // Choosing a trace moves the data folder to it, while the default trace keeps its own name.
    diagnostics->setCurrentTrace(made);
    EXPECT_EQ(diagnostics->getCurrentTraceName(), made);
    EXPECT_EQ(fs::path(diagnostics->getDataDirectory()), traces / made / "Data");
    EXPECT_NE(diagnostics->getDefaultTraceName(), made);
    // No trace "x" was made through createTrace, yet its path is answered from the name alone.
    EXPECT_EQ(fs::path(diagnostics->getTraceDataDirectory("x")), traces / "x" / "Data");
}

TEST_F(DiagnosticsTest, FoldersThatWentAwayMakeEveryQueryFail) {
    auto diagnostics = HalvaneDiagnostics::create("Gone App", "1", 10, nullptr);
    ASSERT_NE(diagnostics, nullptr);
    // The session folder itself stays; losing the traces folder beneath it is enough to make the
    // object invalid.
    fs::remove_all(fs::path(diagnostics->getDatedDirectory()) / "Traces");
    EXPECT_FALSE(diagnostics->isValid());
    // The plus sign turns each captureless lambda into a plain function pointer, which gives the
    // braced list a single element type to loop over.
    for (auto query :
         {+[](HalvaneDiagnostics& d) { d.getDatedDirectory(); },
          +[](HalvaneDiagnostics& d) { d.getLoggingDirectory(); }, +[](HalvaneDiagnostics& d) { d.getDataDirectory(); },
          +[](HalvaneDiagnostics& d) { d.getTraceDataDirectory("x"); },
          +[](HalvaneDiagnostics& d) { d.keepNewestSessions(3); }}) {
        try {
            // A query that returns normally runs on into the failure below. An exception of
            // another type is not caught here and fails the test as well.
            query(*diagnostics);
            ADD_FAILURE() << "no exception";
        } catch (const HalvaneException& e) {
            EXPECT_EQ(e.getMessage(), L"Invalid diagnostics");
        }
    }
}

TEST_F(DiagnosticsTest, ASetUpThatCannotWriteGivesNothing) {
    FailingFileSystem failing;
    // The error thrown while making folders does not reach the caller; creation answers null.
    EXPECT_EQ(HalvaneDiagnostics::create("Full App", "1", 10, &failing), nullptr);

    // A regular file as the data folder: nothing can be created beneath it, so this failure comes
    // from the real file system. The fixture's teardown restores the variable changed here.
    const fs::path file = m_data / "not-a-folder";
    std::ofstream(file) << "x";
    setenv("HALVANE_DATA_DIR", file.c_str(), 1);
    EXPECT_EQ(HalvaneDiagnostics::create("File App", "1", 10, nullptr), nullptr);
}

TEST_F(DiagnosticsTest, PruningDeletesTheOldestSessionsByCreationTime) {
    // The folder has to match the name and version given to create further down, or the prepared
    // sessions would not be the ones pruned.
    const fs::path sessions = m_data / "Halvane" / "Prune App 1" / "Diagnostics";
    fs::create_directories(sessions);
    // Made in an order that is not the order of the names: the creation time decides.
    const std::vector<std::string> made = {"2030-01-01_00-00-00", "2020-01-01_00-00-00", "2021-03-04_05-06-07",
                                           "2022-01-01_00-00",    "2023-01-01_00-00-00", "2024-01-01_00-00-00",
                                           "2025-01-01_00-00-00", "2026-01-01_00-00-00", "2027-01-01_00-00-00",
                                           "2028-01-01_00-00-00", "2029-01-01_00-00-00"};
    // The first folder also serves as a probe: without a creation time for it, the order tested
    // here cannot be set up and the test is skipped.
    fs::create_directory(sessions / made[0]);
    if (!Halvane::birthTime(sessions / made[0]))
        GTEST_SKIP() << "this file system keeps no creation times";
    // Each folder is made again until the file system's clock has moved on from the previous one.
    for (std::size_t i = 1; i < made.size(); ++i) {
        const Halvane::FileTime previous = *Halvane::birthTime(sessions / made[i - 1]);
        // Time stamps can be coarser than the gap between two quick creations, and a tie would
        // leave open which folder is older. Only a strictly later time ends the loop. On the first
        // pass there is nothing to remove, which is no error.
        do {
            fs::remove(sessions / made[i]);
            fs::create_directory(sessions / made[i]);
        } while (!(previous < *Halvane::birthTime(sessions / made[i])));
    }
    // None of these names is a session name, so they neither count towards the limit nor get
    // deleted.
    for (const char* other : {"notes-2024", "2024-05-01", "readme"})
        fs::create_directory(sessions / other);

    auto diagnostics = HalvaneDiagnostics::create("Prune App", "1", 10, nullptr);  // the twelfth session
    ASSERT_NE(diagnostics, nullptr);
    const std::string current = fs::path(diagnostics->getDatedDirectory()).filename().string();
    // Eleven prepared sessions and the new one make twelve; a limit of 10 removes the two created
    // first, those named 2030 and 2020. Going by name would have removed 2020 and 2021 instead.
    std::vector<std::string> expected(made.begin() + 2, made.end());
    expected.insert(expected.end(), {"notes-2024", "2024-05-01", "readme", current});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(sessions), expected);

    // Keeping 0 or 1 keeps this run's session alone among the sessions.
    diagnostics->keepNewestSessions(0);
    // The three other folders survive even the strictest limit, since pruning looks at sessions
    // only.
    std::vector<std::string> alone = {current, "2024-05-01", "notes-2024", "readme"};
    std::sort(alone.begin(), alone.end());
    EXPECT_EQ(namesIn(sessions), alone);
}

TEST_F(DiagnosticsTest, PruningNeverDeletesThisRunsSessionNorFollowsLinks) {
    const fs::path sessions = m_data / "Halvane" / "Link App 1" / "Diagnostics";
    fs::create_directories(sessions);
    const fs::path elsewhere = m_data / "elsewhere";
    fs::create_directories(elsewhere / "keep");
    // The link bears a valid session name but leads out of the sessions folder, so a pruning that
    // followed it would delete the contents of the target.
    fs::create_directory_symlink(elsewhere, sessions / "2001-01-01_00-00-00");
    auto diagnostics = HalvaneDiagnostics::create("Link App", "1", 1, nullptr);
    ASSERT_NE(diagnostics, nullptr);
    // A session folder named for the future is still older than this run's one: it goes.
    fs::create_directory(sessions / "2099-01-01_00-00-00");
    // With room for one session, this run's own folder fills the place although the 2099 folder
    // was created after it.
    diagnostics->keepNewestSessions(1);
    EXPECT_TRUE(fs::is_directory(diagnostics->getDatedDirectory()));
    EXPECT_FALSE(fs::exists(sessions / "2099-01-01_00-00-00"));
    // Both ends are checked: the target keeps its contents, and the link is still there.
    EXPECT_TRUE(fs::is_directory(elsewhere / "keep"));
    EXPECT_TRUE(fs::is_symlink(sessions / "2001-01-01_00-00-00"));
}

TEST(DiagnosticsNames, SessionNamesAndTheirTimes) {
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, so month 4 is May and matches "05" in the
    // expected name.
    t.tm_year = 2024 - 1900;
    t.tm_mon = 4;
    t.tm_mday = 1;
    t.tm_hour = 13;
    t.tm_min = 45;
    t.tm_sec = 12;
    // A negative value lets mktime work out whether summer time applies. The fields are read as
    // local time, so the expected name does not depend on the machine's time zone.
    t.tm_isdst = -1;
    const std::time_t time = std::mktime(&t);
    EXPECT_EQ(HalvaneDiagnostics::sessionName(time), L"2024-05-01_13-45-12");

    // A date with hours and minutes is enough for a session name and the seconds may be left out;
    // a bare date, other separators or an empty name are refused.
    const std::pair<const char*, bool> cases[] = {{"2024-05-01_13-45-12", true}, {"2024-05-01_13-45", true},
                                                  {"2024-05-01", false},         {"notes-2024", false},
                                                  {"2024_05_01-13", false},      {"", false}};
    for (const auto& [name, isSession] : cases) {
        SCOPED_TRACE(name);
        // A name that is no session gives a time that is not above zero, so the sign alone tells
        // the two apart.
        EXPECT_EQ(HalvaneDiagnostics::sessionTimeFromName(name) > 0, isSession);
    }
    // Missing seconds count as zero: 13:45:00 plus 12 is 13:45:12.
    EXPECT_EQ(HalvaneDiagnostics::sessionTimeFromName("2024-05-01_13-45") + 12,
              HalvaneDiagnostics::sessionTimeFromName("2024-05-01_13-45-12"));
    // The variable's name is the application's in capitals without its blanks, with "_LOG_DIR"
    // added.
    EXPECT_EQ(HalvaneDiagnostics::logFolderVariableName(L"My App"), L"MYAPP_LOG_DIR");
    EXPECT_EQ(HalvaneDiagnostics::logFolderVariableName(L"Halvane Plyra"), L"HALVANEPLYRA_LOG_DIR");
}

TEST(DiagnosticsNames, TheApplicationsOwnLoggerIsNotRepeated) {
    // "Plyra" is also one of the loggers in the standard list, so a section added for the
    // application itself would appear a second time.
    const std::string text = HalvaneDiagnostics::loggingPropertiesText("Plyra");
    std::size_t count = 0;
    // Each search resumes one character after the last hit. The equals sign in the pattern keeps
    // the PlyraLT logger from being counted.
    for (std::size_t at = text.find("log4j.logger.Plyra="); at != std::string::npos;
         at = text.find("log4j.logger.Plyra=", at + 1))
        ++count;
    EXPECT_EQ(count, 1u);
    // Equal positions mean that the first Plyra heading opens this very block, with the Zentrik
    // section right behind it. If the block read differently, the left search would find nothing
    // and the positions would differ.
    EXPECT_EQ(text.find("# Plyra Logger\nlog4j.logger.Plyra=INFO, PRODUCT\n\n# Zentrik"), text.find("# Plyra Logger"));
}

// Four threads share one diagnostics object and make 50 traces each, changing the current trace
// while the others read it. The test asks for answers that are whole, not for a particular winner.
TEST_F(DiagnosticsTest, ThreadsMakeChooseAndReadTracesTogether) {
    auto diagnostics = HalvaneDiagnostics::create("Busy App", "1", 10, nullptr);
    ASSERT_NE(diagnostics, nullptr);
    const fs::path traces = fs::path(diagnostics->getDatedDirectory()) / "Traces";
    std::vector<std::thread> threads;
    // Atomic because all four threads may add to it.
    std::atomic<int> strays{0};
    // The thread number is captured by value, since the loop changes it while earlier threads are
    // running; everything else is shared by reference.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                const std::string name = diagnostics->createTrace("_t" + std::to_string(t));
                diagnostics->setCurrentTrace(name);
                // Another thread may choose a trace between these two calls, so the folder and the
                // name can belong to different traces and are checked separately.
                const std::wstring data = diagnostics->getDataDirectory();
                const std::string current = diagnostics->getCurrentTraceName();
                // Whatever trace another thread chose meanwhile, each answer is a whole one.
                const fs::path folder(data);
                // A data folder has the form Traces/name/Data, so its last part must be "Data" and
                // two steps up must lead to the traces folder. Both the folder and that of the
                // named trace must exist.
                if (folder.filename() != "Data" || folder.parent_path().parent_path() != fs::path(traces) ||
                    !fs::is_directory(folder) || !fs::is_directory(fs::path(traces) / current / "Data"))
                    ++strays;
                // The answer is not used; the call adds a reader of the default name to the mix.
                diagnostics->getDefaultTraceName();
            }
        });
    // The threads hold references to local variables, so all of them have to end before the count
    // is read and the function returns.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(strays.load(), 0);
}
