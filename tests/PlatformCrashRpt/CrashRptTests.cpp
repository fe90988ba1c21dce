#include "CrashRpt/CrashRpt.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class CrashRpt : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "plyra-crash-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        m_folder = (m_root / "Crash").wstring();
        CrashRptTesting::reset();
    }
    void TearDown() override {
        crashUninstall();
        CrashRptTesting::reset();
        std::error_code error;
        fs::remove_all(m_root, error);
    }

    // The record the program fills in, with the values a start-up passes.
    CrashInstallInfo record(bool switchOn, uint32_t minidumpType) const {
        CrashInstallInfo info;
        info.appName = L"Plyra";
        info.appVersion = L"2.11.0.4";
        info.flags = switchOn ? 0x2000u : 0x1809FFFu;
        info.privacyPolicyUrl = L"";
        info.minidumpType = minidumpType;
        info.reportFolder = m_folder.c_str();
        info.languageFile = L"/opt/plyra/crashrpt_lang_EN.ini";
        return info;
    }

    std::vector<fs::path> reports() const {
        std::vector<fs::path> found;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(m_root / "Crash", error))
            found.push_back(entry.path());
        return found;
    }

    fs::path m_root;
    std::wstring m_folder;
};

std::string readAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs `crash` in a forked child after installing `info`; answers the child's end status.
int crashInChild(const CrashInstallInfo& info, void (*crash)()) {
    const pid_t child = fork();
    if (child == 0) {
        if (crashInstall(&info) != 0)
            _exit(3);
        crash();
        _exit(4);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

void raiseSegv() {
    raise(SIGSEGV);
}

void callAbort() {
    std::abort();
}

}  // namespace

TEST_F(CrashRpt, TheRecordIsPassedThrough) {
    struct Case {
        bool switchOn;
        uint32_t minidumpType;
        uint32_t flags;
    };
    const Case cases[] = {{true, 0, 0x2000u}, {false, 0, 0x1809FFFu}, {false, 7, 0x1809FFFu}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        CrashRptTesting::scriptResults(0, 0);  // record only: the test process keeps its handlers
        const CrashInstallInfo info = record(c.switchOn, c.minidumpType);
        EXPECT_EQ(crashInstall(&info), 0);
        EXPECT_EQ(crashSetupStep(2, 0), 0);
        const CrashInstallInfo* seen = CrashRptTesting::lastInstall();
        ASSERT_NE(seen, nullptr);
        EXPECT_EQ(seen->flags, c.flags);
        EXPECT_EQ(seen->minidumpType, c.minidumpType);
        EXPECT_EQ(std::wstring(seen->reportFolder), m_folder);
        EXPECT_EQ(std::wstring(seen->appName), L"Plyra");
        EXPECT_EQ(std::wstring(seen->appVersion), L"2.11.0.4");
        ASSERT_NE(seen->privacyPolicyUrl, nullptr);
        EXPECT_EQ(std::wstring(seen->privacyPolicyUrl), L"");
        EXPECT_EQ(seen->emailTo, nullptr);
        EXPECT_EQ(seen->debugHelpLibrary, nullptr);
        EXPECT_EQ(std::wstring(seen->languageFile), L"/opt/plyra/crashrpt_lang_EN.ini");
        EXPECT_EQ(seen->transportPriorities[0], -1);
        EXPECT_EQ(seen->transportPriorities[2], -1);
        EXPECT_EQ(CrashRptTesting::lastSetupStep(), std::make_pair(2, 0));
        EXPECT_FALSE(CrashRptTesting::isInstalled());
    }
}

TEST_F(CrashRpt, ScriptedResultsAnswerTheCalls) {
    CrashRptTesting::scriptResults(0, 5);
    const CrashInstallInfo info = record(true, 0);
    EXPECT_EQ(crashInstall(&info), 0);
    EXPECT_EQ(crashSetupStep(2, 0), 5);
    CrashRptTesting::scriptResults(9, 0);
    EXPECT_EQ(crashInstall(&info), 9);
    EXPECT_EQ(CrashRptTesting::uninstallCount(), 0);
    crashUninstall();
    EXPECT_EQ(CrashRptTesting::uninstallCount(), 1);
}

TEST_F(CrashRpt, RefusesIncompleteRecords) {
    struct Case {
        const char* name;
        void (*spoil)(CrashInstallInfo&);
    };
    const Case cases[] = {
        {"wrong size", [](CrashInstallInfo& i) { i.size = sizeof(CrashInstallInfo) - 4; }},
        {"no folder", [](CrashInstallInfo& i) { i.reportFolder = nullptr; }},
        {"empty folder", [](CrashInstallInfo& i) { i.reportFolder = L""; }},
        {"no name", [](CrashInstallInfo& i) { i.appName = nullptr; }},
        {"empty name", [](CrashInstallInfo& i) { i.appName = L""; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CrashInstallInfo info = record(true, 0);
        c.spoil(info);
        EXPECT_NE(crashInstall(&info), 0);
        EXPECT_FALSE(CrashRptTesting::isInstalled());
    }
    EXPECT_NE(crashInstall(nullptr), 0);
    EXPECT_FALSE(fs::exists(m_root / "Crash")) << "a refused record makes no folder";
}

TEST_F(CrashRpt, AFolderThatCannotBeMadeIsRefused) {
    std::ofstream(m_root / "file") << "x";
    const std::wstring below = (m_root / "file" / "Crash").wstring();
    CrashInstallInfo info = record(true, 0);
    info.reportFolder = below.c_str();
    EXPECT_NE(crashInstall(&info), 0);
    EXPECT_FALSE(CrashRptTesting::isInstalled());
}

TEST_F(CrashRpt, InstallAndUninstallRestoreTheHandlers) {
    struct sigaction before {};
    sigaction(SIGSEGV, nullptr, &before);
    const CrashInstallInfo info = record(true, 0);
    ASSERT_EQ(crashInstall(&info), 0);
    EXPECT_TRUE(CrashRptTesting::isInstalled());
    EXPECT_TRUE(fs::is_directory(m_root / "Crash"));
    struct sigaction during {};
    sigaction(SIGSEGV, nullptr, &during);
    EXPECT_NE(during.sa_handler, before.sa_handler);
    EXPECT_TRUE(during.sa_flags & SA_ONSTACK);

    EXPECT_EQ(crashUninstall(), 0);
    EXPECT_FALSE(CrashRptTesting::isInstalled());
    struct sigaction after {};
    sigaction(SIGSEGV, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    EXPECT_NE(crashUninstall(), 0) << "nothing left to uninstall";
}

TEST_F(CrashRpt, ACrashLeavesACrashText) {
    struct Case {
        const char* name;
        void (*crash)();
        int signal;
        bool switchOn;
    };
    const Case cases[] = {{"segmentation fault, no memory map", raiseSegv, SIGSEGV, true},
                          {"abort, with memory map", callAbort, SIGABRT, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code error;
        fs::remove_all(m_root / "Crash", error);
        const int status = crashInChild(record(c.switchOn, 0), c.crash);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ends by its signal, status " << status;
        EXPECT_EQ(WTERMSIG(status), c.signal);

        const auto found = reports();
        ASSERT_EQ(found.size(), 1u);
        const std::string name = found[0].filename().string();
        EXPECT_EQ(name.rfind("crash-", 0), 0u) << name;
        EXPECT_EQ(name.substr(name.size() - 4), ".txt") << name;
        const std::string text = readAll(found[0]);
        EXPECT_EQ(text.rfind("Signal: " + std::to_string(c.signal) + "\nApplication: Plyra\nVersion: 2.11.0.4\n", 0),
                  0u)
            << text;
        EXPECT_NE(text.find("Call stack:\n"), std::string::npos);
        EXPECT_EQ(text.find("Memory map:") != std::string::npos, !c.switchOn) << text.substr(0, 400);
        // crash-<pid>-<epoch>.txt names the child that crashed.
        const std::string pidText = text.substr(text.find("Process: ") + 9);
        EXPECT_EQ(name.substr(6, name.find('-', 6) - 6), pidText.substr(0, pidText.find('\n')));
    }
}
