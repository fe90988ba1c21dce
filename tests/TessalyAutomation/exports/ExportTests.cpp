/*
 * Checks the flat Auto* functions from two sides: called directly in the test process against a
 * fake media server, and through the built shared library, whose symbol table is listed and which
 * is then loaded by hand. The fixture tests share one process-wide server and one process-wide
 * connection state, so each starts from and returns to an unconnected, non-passive state. Results
 * are read in pairs: a call's return value first, then AutoGetLastError, which later calls can
 * overwrite.
 */
#include "automation/exports/AutomationExports.h"

#include "FakeMediaServer.h"
#include "TessalyTestSupport.h"
#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>

using PlyraTest::FakeMediaServer;
using TessalyTest::eventually;

namespace {

class Exports : public testing::Test {
protected:
    // The adapter call must succeed before any test body runs: a failed ASSERT here makes gtest
    // skip the body, though TearDown still runs.
    void SetUp() override {
        server = &PlyraTest::processMediaServer();
        ASSERT_TRUE(AutoSetPreferredAdapterName(""));
    }
    // Undoes whatever a test left behind, even after a failed expectation. The default handshake
    // has to be put back because the server outlives the fixture; a silent one would make later
    // initialisations fail.
    void TearDown() override {
        AutoUnInitialize();
        AutoSetPassiveMode(false);
        server->setHandshake(FakeMediaServer::Handshake());
    }
    // Borrowed from processMediaServer(); the fixture does not delete it.
    FakeMediaServer* server = nullptr;
};

// Counts the entries of /proc/self/task, where Linux keeps one directory per thread. Skipping
// names that start with a dot drops "." and "..", so a single-threaded process gives 1. The result
// is 0 if the directory cannot be opened.
int threadsOfThisProcess() {
    int count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (dirent* entry = ::readdir(tasks))
            count += entry->d_name[0] != '.';
        ::closedir(tasks);
    }
    return count;
}

}  // namespace

TEST_F(Exports, TcpInitialisationAndItsErrors) {
    EXPECT_EQ(AutoGetDllRevisionNumber(), 6030482);
    EXPECT_FALSE(AutoGetIsConnected());
    // The failed connection query itself stores 1, so a plain status check replaces an earlier
    // error code.
    EXPECT_EQ(AutoGetLastError(), 1);
    EXPECT_FALSE(AutoInitializeTCP("127.0.0.1", -1, false));
    EXPECT_EQ(AutoGetLastError(), 20);
    EXPECT_TRUE(AutoInitializeTCP("127.0.0.1", 0, false));
    EXPECT_EQ(AutoGetLastError(), 0);
    EXPECT_TRUE(AutoGetIsConnected());
    // A second initialisation while linked is refused with 17 and leaves the existing link up, as
    // the next connection check shows.
    EXPECT_FALSE(AutoInitializeTCP("127.0.0.1", 0, false));
    EXPECT_EQ(AutoGetLastError(), 17);
    EXPECT_TRUE(AutoGetIsConnected());
    EXPECT_EQ(AutoGetDllRevisionNumber(), 6030482);
    EXPECT_FALSE(AutoWaitForConnection());  // linked already
    EXPECT_TRUE(AutoUnInitialize());
    EXPECT_FALSE(AutoGetIsConnected());
    EXPECT_EQ(AutoGetLastError(), 1);
    // Un-initialising twice still succeeds, which is what lets TearDown call it after every test.
    EXPECT_TRUE(AutoUnInitialize());
}

TEST_F(Exports, BackgroundConnectionStartsAndStops) {
    EXPECT_FALSE(AutoWaitForConnection());  // no address stored
    EXPECT_FALSE(AutoStopWaitingForConnection());
    ASSERT_TRUE(AutoInitializeTCP("127.0.0.1", 0, true));
    // With true as the last argument the link comes up in the background, so the test polls for it
    // instead of checking once.
    ASSERT_TRUE(eventually([] { return AutoGetIsConnected(); }));
    // The first stop ends the background connecting and returns true; the second finds nothing to
    // stop and returns false. Stopping does not drop a link already made.
    EXPECT_TRUE(AutoStopWaitingForConnection());
    EXPECT_FALSE(AutoStopWaitingForConnection());
    EXPECT_TRUE(AutoGetIsConnected());
}

TEST_F(Exports, UdpInitialisation) {
    EXPECT_FALSE(AutoInitialize(nullptr, 0));
    EXPECT_EQ(AutoGetLastError(), 12);
    ASSERT_TRUE(AutoInitialize("127.0.0.1", 0));
    EXPECT_TRUE(AutoGetIsConnected());
    EXPECT_FALSE(AutoWaitForConnection());  // UDP mode
}

// The one test of the handshake's own time: a server that does not answer it fails the
// initialisation with 31 after 2000 ms (only the lower bound is looked at), and the link is down.
// The handshake wait is shortened here; its length of 2000 ms is a link's default.
TEST_F(Exports, UdpInitialisationWithoutAnswerFailsAtTheEndOfTheHandshakeWait) {
    FakeMediaServer::Handshake silent;
    silent.answer = false;
    server->setHandshake(silent);
    // The waits belong to the process-wide AU_Output instance, so the current set is saved and
    // only the handshake wait is changed in a copy.
    const AU_Output::Waits protocol = AU_Output::Instance().GetWaits();
    AU_Output::Waits shorter = protocol;
    shorter.handshake = std::chrono::milliseconds(200);
    AU_Output::Instance().SetWaits(shorter);
    EXPECT_FALSE(AutoInitialize("127.0.0.1", 0));
    // Restored before anything else is checked. The call above uses EXPECT, not ASSERT, so a
    // failure there cannot skip this line and leave 200 ms for later tests.
    AU_Output::Instance().SetWaits(protocol);
    // Must be read before the connection query below, which replaces 31 with 1.
    EXPECT_EQ(AutoGetLastError(), 31);
    EXPECT_FALSE(AutoGetIsConnected());
    EXPECT_EQ(AutoGetLastError(), 1);
}

TEST_F(Exports, PassiveModeAnswersZeroAndShowsInIsConnected) {
    ::setenv("HALVANE_TESSALY_HOST", FAKE_TESSALY_HOST, 1);
    // Returns false both when switching on and when switching off, so the effect is visible only
    // through AutoGetIsConnected. The host variable is set before the switch; with the second
    // host, passive mode reports no connection and error 1.
    EXPECT_FALSE(AutoSetPassiveMode(true));
    EXPECT_TRUE(AutoGetIsConnected());
    EXPECT_FALSE(AutoSetPassiveMode(false));
    EXPECT_FALSE(AutoGetIsConnected());
    ::setenv("HALVANE_TESSALY_HOST", ENTRYLESS_TESSALY_HOST, 1);
    EXPECT_FALSE(AutoSetPassiveMode(true));
    EXPECT_FALSE(AutoGetIsConnected());
    EXPECT_EQ(AutoGetLastError(), 1);
    ::unsetenv("HALVANE_TESSALY_HOST");
}

// The shared library exports its catalogue names and nothing else (the command tables check
// their rows' names), and loading it starts nothing.
TEST(AutomationLibrary, ExportsTheCatalogueNamesOnly) {
    // Standard error is merged into the pipe, so messages from nm are read as lines too; the exit
    // status checked after the loop tells such a run from a good one.
    const std::string command = std::string("nm -D --defined-only ") + TESSALY_AUTOMATION_LIBRARY + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        // Keeps the text after the last space: "0000000000001139 T AutoInitialize" has it at index
        // 18, so the name starts at 19. Without a space, npos + 1 wraps to 0 and the whole line is
        // kept.
        const size_t last = text.find_last_of(' ');
        std::string name = text.substr(last + 1);
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
            name.pop_back();
        names.insert(name);
    }
    ASSERT_EQ(::pclose(pipe), 0);
    const std::set<std::string> expected = {"AutoGetDllRevisionNumber",
                                            "AutoGetIsConnected",
                                            "AutoGetLastError",
                                            "AutoInitialize",
                                            "AutoInitializeTCP",
                                            "AutoSetPassiveMode",
                                            "AutoSetPreferredAdapterName",
                                            "AutoStopWaitingForConnection",
                                            "AutoUnInitialize",
                                            "AutoWaitForConnection",
                                            "AutoDdsBuildTsyBmap",
                                            "AutoDdsCompress",
                                            "AutoDdsGetCompressedDataSize",
                                            "AutoDdsGetTsyBmapDataSize",
                                            "AutoDdsGetUncompressedDataSize",
                                            "AutoDdsGetUncompressedDataSizeFromTsyBmap",
                                            "AutoDdsReadTsyBmap",
                                            "AutoDdsUncompress",
                                            "AutoPngUncompress",
                                            "AutoSnpAnalyzeSnappedData",
                                            "AutoSnpGetSnappedDataSize",
                                            "AutoSnpSnap",
                                            "AutoSnpUnsnap",
                                            "AutoYCoCgCompress",
                                            "AutoYCoCgUncompress",
                                            "GetHoursMinutesSecondsFramesFromHiResTime",
                                            "GetHoursMinutesSecondsMsFromHiResTime"};
    for (const std::string& name : expected)
        EXPECT_EQ(names.count(name), 1u) << name;
    // The reverse check is looser: a name outside the list passes if it begins with "Auto". The
    // two GetHours... names pass only because they are listed.
    for (const std::string& name : names)
        EXPECT_TRUE(name.rfind("Auto", 0) == 0 || expected.count(name)) << name;
}

TEST(AutomationLibrary, LoadsOnItsOwnAndStartsNoThread) {
    const int before = threadsOfThisProcess();
    // RTLD_NOW resolves undefined functions at load time, so a missing dependency fails here and
    // not at a later call. RTLD_LOCAL keeps the library's symbols out of lookups by others.
    void* library = ::dlopen(TESSALY_AUTOMATION_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    using Revision = int32_t (*)();
    using Connected = bool (*)();
    auto revision = reinterpret_cast<Revision>(::dlsym(library, "AutoGetDllRevisionNumber"));
    auto connected = reinterpret_cast<Connected>(::dlsym(library, "AutoGetIsConnected"));
    ASSERT_NE(revision, nullptr);
    ASSERT_NE(connected, nullptr);
    EXPECT_EQ(revision(), 6030482);
    EXPECT_FALSE(connected());
    // Compared after two calls into the library, so neither loading nor these queries may leave a
    // thread running.
    EXPECT_EQ(threadsOfThisProcess(), before);
    // This copy of the library was never initialised: its un-initialisation still succeeds.
    auto unInitialize = reinterpret_cast<Connected>(::dlsym(library, "AutoUnInitialize"));
    ASSERT_NE(unInitialize, nullptr);
    EXPECT_TRUE(unInitialize());
    EXPECT_EQ(revision(), 6030482);
    EXPECT_EQ(::dlsym(library, "_ZN9AU_Output8InstanceEv"), nullptr);  // C++ names stay inside
    EXPECT_EQ(::dlclose(library), 0);
}
