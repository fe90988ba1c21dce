/*
 * Checks what the computer report writes to the "System" logger, using a made-up machine: a
 * temporary folder that stands in for the root of the file system. The fixture fills that folder,
 * the tests take files away or change the logger's level, and the captured messages are compared
 * with the expected lines. The logger is shared by the whole process, so its level carries over
 * from one step to the next unless it is set again.
 */
#include "Common/Diagnostics/ComputerInfo.h"

#include "LogCapture.h"
#include <log4cxx/level.h>
#include <log4cxx/logger.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class MachineFixture : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "plyra-machine-XXXXXX").string();
        // mkdtemp replaces the six X in place, so the string has to be writable and holds the real
        // folder name afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        writeMachine();
    }
    /// The memory and system files of a machine with 16 GB under Debian 12.
    void writeMachine() {
        write("proc/meminfo", "MemTotal:       16314228 kB\nMemFree:         1234 kB\n");
        write("etc/os-release", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nVERSION_ID=\"12\"\n");
    }
    void TearDown() override { fs::remove_all(m_root); }
    void write(const std::string& relative, const std::string& text) {
        fs::create_directories((m_root / relative).parent_path());
        std::ofstream(m_root / relative) << text;
    }
    fs::path m_root;
};

}  // namespace

TEST_F(MachineFixture, TheFourSystemLinesAreLoggedAndAFailedQueryInPlaceOfItsValue) {
    struct Case {
        const char* name;
        std::vector<const char*> removed;  // files of the machine that cannot be read
        const char* memoryLine;
        const char* systemLine;
    };
    const Case cases[] = {
        {"every file there", {}, "Total RAM in System: 16314228 KB", "Debian GNU/Linux 12 (bookworm) Version: 12"},
        {"memory and system files gone",
         {"proc/meminfo", "etc/os-release"},
         "Total RAM in System: Failed query KB",
         "Failed query Version: Failed query"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a full machine, because the one before may have removed files.
        writeMachine();
        for (const char* file : c.removed)
            ASSERT_TRUE(fs::remove(m_root / file));
        PlyraTest::LogCapture capture("System");
        log4cxx::Logger::getLogger("System")->setLevel(log4cxx::Level::getInfo());
        Halvane::logComputerInfo(m_root.string() + "/");
        const std::vector<std::string> lines = capture.messages();
        // An assertion that stops the test, since the indexing below needs all four lines.
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[0], c.memoryLine);
        EXPECT_EQ(lines[1], c.systemLine);
        // No video card in the fixture: the label with an empty value.
        EXPECT_EQ(lines[2].rfind("Video Controller Name: ", 0), 0u);
        // rfind from position 0 can match only at the start, which makes this a prefix test that
        // leaves the text after the label open.
        EXPECT_EQ(lines[3].rfind("Video Controller Driver Version: ", 0), 0u);
    }
}

TEST_F(MachineFixture, NothingIsAskedWhileTheLoggerIsQuiet) {
    PlyraTest::LogCapture capture("System");
    log4cxx::Logger::getLogger("System")->setLevel(log4cxx::Level::getWarn());
    Halvane::logComputerInfo(m_root.string() + "/");
    EXPECT_TRUE(capture.messages().empty());
    // A null level makes the logger inherit from its parent again, so the Warn level set above
    // does not stay on it.
    log4cxx::Logger::getLogger("System")->setLevel(log4cxx::LevelPtr());
    EXPECT_FALSE(Halvane::isConflictingBackupUtilityInstalled());
}
