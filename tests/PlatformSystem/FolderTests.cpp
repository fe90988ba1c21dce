/*
 * Checks where the program looks for its data and desktop folders, and how it reads a folder's
 * creation time. The folder tests set environment variables for a scope and build a temporary home
 * step by step, so each stage shows the next source taking over. The creation time test first
 * probes the file system and is skipped where no such time is recorded.
 */
#include "SystemFixtures.h"

#include "System/FileTimes.h"
#include "System/KnownFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <thread>

using namespace SystemTest;
namespace fs = std::filesystem;

TEST(KnownFolders, DataFolderComesFromTheVariableThenTheDesktopsDataFolder) {
    struct Case {
        const char* name;
        const char* dataDir;
        const char* xdgDataHome;
        const char* home;
        const wchar_t* expected;
    };
    // The sources are tried from left to right: the program's own variable, the desktop's data
    // folder, then the home folder's share. A value counts only if it is usable, so an empty first
    // variable and a relative second one are passed over.
    const Case cases[] = {
        {"the variable wins", "/srv/halvane", "/x/data", "/home/u", L"/srv/halvane"},
        {"an empty variable does not count", "", "/x/data", "/home/u", L"/x/data"},
        {"the desktop's data folder", nullptr, "/x/data", "/home/u", L"/x/data"},
        {"a relative data folder does not count", nullptr, "relative", "/home/u", L"/home/u/.local/share"},
        {"the home folder's share", nullptr, nullptr, "/home/u", L"/home/u/.local/share"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnvironment data("HALVANE_DATA_DIR", c.dataDir);
        ScopedEnvironment xdg("XDG_DATA_HOME", c.xdgDataHome);
        ScopedEnvironment home("HOME", c.home);
        EXPECT_EQ(Halvane::KnownFolders::commonAppData(), c.expected);
        // Both folders resolve to the same place, and the program's own folder is always
        // "/Halvane" below it.
        EXPECT_EQ(Halvane::KnownFolders::localAppData(), c.expected);
        EXPECT_EQ(Halvane::KnownFolders::halvaneDataFolder(), std::wstring(c.expected) + L"/Halvane");
    }
}

TEST(KnownFolders, DesktopIsTheUserDirsEntryThenDesktopThenHome) {
    TempFolder home;
    ScopedEnvironment homeVariable("HOME", home.path().c_str());
    // Cleared so that the settings file is looked for in .config below the temporary home, not in
    // the user's real configuration.
    ScopedEnvironment config("XDG_CONFIG_HOME", nullptr);
    const std::wstring homeText = Halvane::KnownFolders::home();
    EXPECT_EQ(homeText, fs::path(home.path()).wstring());

    // The steps build on each other: each adds one folder or file and asks again, so their order
    // matters. The answer changes without a restart, which shows that it is worked out on each
    // call.
    EXPECT_EQ(Halvane::KnownFolders::desktop(), homeText) << "no desktop folder: the home folder";
    fs::create_directories(home.path() / "Desktop");
    EXPECT_EQ(Halvane::KnownFolders::desktop(), homeText + L"/Desktop");
    // The entry names a folder that is yet to be made. $HOME has to be expanded, and until the
    // folder exists the plain Desktop is still the answer.
    home.write(".config/user-dirs.dirs", "# written by the desktop\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    EXPECT_EQ(Halvane::KnownFolders::desktop(), homeText + L"/Desktop") << "the named folder does not exist";
    fs::create_directories(home.path() / "Schreibtisch");
    EXPECT_EQ(Halvane::KnownFolders::desktop(), homeText + L"/Schreibtisch");
}

TEST(FileTimes, BirthTimeOfANewFolderAndOfNothing) {
    TempFolder folder;
    EXPECT_FALSE(Halvane::birthTime(folder.path() / "missing").has_value());

    const auto first = Halvane::birthTime(folder.path());
    if (!first)
        GTEST_SKIP() << "the temporary folder's file system records no creation time";
    fs::create_directory(folder.path() / "session");
    const auto born = Halvane::birthTime(folder.path() / "session");
    ASSERT_TRUE(born.has_value());
    // Written as "not earlier" so that equal times pass, since both folders may be made within one
    // tick of the file system's clock.
    EXPECT_FALSE(*born < *first) << "a folder made inside another is not older than it";
    struct stat status {};
    ASSERT_EQ(::stat((folder.path() / "session").c_str(), &status), 0);
    // This is the inode change time, which is set at creation and moves only forward in normal
    // use, so it bounds the birth time from above.
    const Halvane::FileTime changed{status.st_ctim.tv_sec, static_cast<std::uint32_t>(status.st_ctim.tv_nsec)};
    EXPECT_FALSE(changed < *born) << "a folder is not born after the file system last changed it";

    // Writing into the folder changes its modification time, not its creation time.
    const Halvane::FileTime kept = *born;
    // The pause separates the two times. Without it a modification time read by mistake could
    // equal the creation time and go unnoticed.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    folder.write("session/file.txt", "x");
    EXPECT_EQ(*Halvane::birthTime(folder.path() / "session"), kept);
}
