#include "PlyraMain/shell/CrashReporting.h"
#include "PlyraMain/shell/LoadMessages.h"
#include "PlyraMain/shell/PlyraConstants.h"
#include "PlyraMain/shell/PlyraDiagnostics.h"
#include "Qt/HVLQtGui/MessageBoxes.h"
#include "Common/HalvaneException.h"
#include "CrashRpt/CrashRpt.h"
#include "Devices/DeviceDiagnostics.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

/// The diagnostics of this test program live in a folder of its own, set before first use and
/// removed at exit.
struct DataFolder {
    DataFolder() {
        std::string pattern = (fs::temp_directory_path() / "plyra-shell-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        setenv("HALVANE_DATA_DIR", pattern.c_str(), 1);
        path = pattern;
    }
    ~DataFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

const fs::path& dataFolder() {
    static const DataFolder folder;
    return folder.path;
}

class Shell : public testing::Test {
protected:
    void SetUp() override {
        dataFolder();
        ASSERT_TRUE(PlyraDiagnostics::initialize());
        CrashRptTesting::reset();
    }
    void TearDown() override { CrashRptTesting::reset(); }
};

std::wstring wide(const wchar_t* text) {
    return text ? std::wstring(text) : std::wstring(L"<null>");
}

}  // namespace

TEST(PlyraConstants, NamesAndVersion) {
    EXPECT_EQ(PlyraConstants::productName(), "Halvane Plyra");
    EXPECT_EQ(PlyraConstants::applicationName(), "Halvane Plyra");
    EXPECT_EQ(PlyraConstants::applicationVersion(), "2.11");
    EXPECT_EQ(PlyraConstants::applicationNameAndVersion(), "Plyra 2.11");
    EXPECT_EQ(PlyraConstants::offlineProjectorLocationDescriptionText(), "Offline");
    EXPECT_EQ(PlyraConstants::iconResourcePath(), ":/Plyra/Resources/plyra_icon.ico");
    EXPECT_EQ(PlyraConstants::splashScreenResourcePath(), ":/Plyra/Resources/splashscreen_plyra2.png");
}

TEST_F(Shell, TheApplicationsDiagnosticsSessionAndItsFolders) {
    const fs::path session = PlyraDiagnostics::getDatedDirectory();
    EXPECT_EQ(session.parent_path(), dataFolder() / "Halvane" / "Halvane Plyra 2.11" / "Diagnostics");
    EXPECT_EQ(session.filename().string().size(), 19u);
    EXPECT_EQ(fs::path(PlyraDiagnostics::getCrashSubDirectory()), session / "Crash");
    EXPECT_EQ(fs::path(PlyraDiagnostics::getLoggingSubDirectory()), session / "logs");
    EXPECT_EQ(fs::path(PlyraDiagnostics::getDataSubDirectory()).parent_path().parent_path(), session / "Traces");
    // The device libraries write into the same session.
    const auto shared = Halvane::DeviceDiagnostics::getGlobalDiagnosticsInstance();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->getDatedDirectory(), PlyraDiagnostics::getDatedDirectory());
}

TEST(PlyraDiagnosticsFailure, AnUnwritableDataFolderGivesFalseWithoutException) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: no service yet
    EXPECT_EXIT(
        {
            const fs::path file = fs::temp_directory_path() / ("plyra-not-a-folder-" + std::to_string(getpid()));
            std::ofstream(file) << "x";
            setenv("HALVANE_DATA_DIR", file.c_str(), 1);
            const bool initialized = PlyraDiagnostics::initialize();
            bool threw = false;
            try {
                PlyraDiagnostics::getCrashSubDirectory();
            } catch (const HalvaneException& e) {
                threw = e.getMessage() == L"Invalid diagnostics";
            }
            // Crash reporting without diagnostics stays off and the run goes on.
            CrashRptTesting::scriptResults(0, 0);
            CrashReporting reporting("Halvane Plyra", "2.11", false, 0);
            fs::remove(file);
            std::exit(!initialized && threw && !reporting.isInstalled() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(Shell, CrashReportingHandsOverTheRecordOfThisRun) {
    struct Case {
        bool smallReports;
        unsigned minidumpType;
        unsigned flags;
    };
    for (const Case c : {Case{true, 0, 0x2000}, Case{false, 7, 0x1809FFF}}) {
        SCOPED_TRACE(c.flags);
        CrashRptTesting::reset();
        CrashRptTesting::scriptResults(0, 0);
        {
            CrashReporting reporting("Halvane Plyra", "2.11", c.smallReports, c.minidumpType);
            EXPECT_TRUE(reporting.isInstalled());
            const CrashInstallInfo* info = CrashRptTesting::lastInstall();
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(info->size, sizeof(CrashInstallInfo));
            EXPECT_EQ(wide(info->appName), L"Halvane Plyra");
            EXPECT_EQ(wide(info->appVersion), L"2.11");
            EXPECT_EQ(info->emailTo, nullptr);
            EXPECT_EQ(info->url, nullptr);
            EXPECT_EQ(info->transportPriorities[0], -1);
            EXPECT_EQ(info->transportPriorities[2], -1);
            EXPECT_EQ(info->flags, c.flags);
            EXPECT_EQ(wide(info->privacyPolicyUrl), L"");
            EXPECT_EQ(info->minidumpType, c.minidumpType);
            EXPECT_EQ(wide(info->reportFolder), PlyraDiagnostics::getCrashSubDirectory());
            const std::wstring language = wide(info->languageFile);
            EXPECT_EQ(fs::path(language).filename(), "crashrpt_lang_EN.ini");
            EXPECT_TRUE(fs::path(language).is_absolute());
            EXPECT_EQ(CrashRptTesting::lastSetupStep(), std::make_pair(2, 0));
        }
        EXPECT_EQ(CrashRptTesting::uninstallCount(), 1);
    }
}

TEST_F(Shell, AFailedInstallStepLeavesCrashReportingOff) {
    CrashRptTesting::scriptResults(0, 5);  // the second step fails
    {
        CrashReporting reporting("Halvane Plyra", "2.11", false, 0);
        EXPECT_FALSE(reporting.isInstalled());
    }
    EXPECT_EQ(CrashRptTesting::uninstallCount(), 0);

    CrashRptTesting::reset();
    CrashRptTesting::scriptResults(3, 0);  // the install itself fails: no second step
    {
        CrashReporting reporting("Halvane Plyra", "2.11", false, 0);
        EXPECT_FALSE(reporting.isInstalled());
        EXPECT_EQ(CrashRptTesting::lastSetupStep(), std::make_pair(-1, -1));
    }
    EXPECT_EQ(CrashRptTesting::uninstallCount(), 0);
}

TEST_F(Shell, ACrashLeavesItsTextInTheSessionsCrashFolder) {
    const fs::path crashFolder = PlyraDiagnostics::getCrashSubDirectory();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CrashReporting reporting("Halvane Plyra", "2.11", true, 0);
        if (!reporting.isInstalled())
            _exit(3);
        std::abort();
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    ASSERT_TRUE(fs::is_directory(crashFolder));
    std::string text;
    for (const auto& entry : fs::directory_iterator(crashFolder)) {
        if (entry.path().filename().string().rfind("crash-" + std::to_string(child) + "-", 0) == 0) {
            std::ifstream in(entry.path());
            std::ostringstream all;
            all << in.rdbuf();
            text = all.str();
        }
    }
    EXPECT_NE(text.find("Halvane Plyra"), std::string::npos) << text;
    EXPECT_NE(text.find("2.11"), std::string::npos) << text;
}

TEST(LoadMessages, ListsEndEachWithABreakAndGoThroughTheRouting) {
    int argc = 1;
    char name[] = "PlyraMainTests";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    struct Seen {
        int kind;
        QString title;
        QString text;
    };
    std::vector<Seen> seen;
    ScopedMessageBoxHook hook([&](int kind, const QString& title, const QString& text) {
        seen.push_back({kind, title, text});
        return 0;
    });
    reportUnreachableProjectors({L"10.0.0.1", L"10.0.0.2", L"Offline"});
    reportProjectorsWithoutWarp({});
    reportLoadFailure(HalvaneException(L"Version missing"));
    reportObsoleteFile();
    ASSERT_EQ(seen.size(), 4u);
    for (const Seen& s : seen) {
        EXPECT_EQ(s.kind, 3);
        EXPECT_EQ(s.title, "Halvane Plyra");
    }
    EXPECT_EQ(seen[0].text,
              "<p>The system was unable to communicate with some of the projectors. The following projectors were "
              "not added to the configuration:</p><p> 10.0.0.1<br>10.0.0.2<br>Offline<br> </p><p>Make sure that all "
              "of the projectors are connected properly, and try again.</p>");
    EXPECT_EQ(seen[1].text,
              "<p>These projectors do not support warping and could not be added to the configuration.</p><p>  </p>");
    EXPECT_EQ(seen[2].text, "<p>Failed to load Plyra file.</p>Version missing");
    EXPECT_EQ(seen[3].text, "<p>This file was created by an earlier version of Plyra and cannot be opened.</p>");
}
