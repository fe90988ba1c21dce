#include "Devices/DeviceDiagnostics.h"
#include "Testing/FakeDiagnostics.h"
#include "Common/HalvaneException.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace Halvane::DeviceDiagnostics;

namespace {

// 2024-05-01 13:45:12.007 UTC.
const auto kFixedTime = std::chrono::system_clock::time_point(std::chrono::milliseconds(1714571112007LL));

class Diagnostics : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        m_tz = tz ? std::optional<std::string>(tz) : std::nullopt;
        setenv("TZ", "UTC", 1);
        tzset();
        m_diagnostics = std::make_shared<PlatformTesting::FakeDiagnostics>();
        setGlobalDiagnosticsInstance(m_diagnostics);
        setClockForTesting([] { return kFixedTime; });
    }
    void TearDown() override {
        setClockForTesting(nullptr);
        setGlobalDiagnosticsInstance(nullptr);
        if (m_tz)
            setenv("TZ", m_tz->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    std::vector<fs::path> files() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::recursive_directory_iterator(m_diagnostics->root()))
            if (entry.is_regular_file())
                found.push_back(entry.path());
        return found;
    }

    std::shared_ptr<PlatformTesting::FakeDiagnostics> m_diagnostics;
    std::optional<std::string> m_tz;
};

std::string readAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

TEST_F(Diagnostics, NamesAreCleanedAndStayInTheDataFolder) {
    struct Case {
        const wchar_t* name;
        const char* file;
    };
    const Case cases[] = {
        {L"../x", "2024-05-01_13-45-12-007_.._x"},
        {L"a/b", "2024-05-01_13-45-12-007_a_b"},
        {L"x..y", "2024-05-01_13-45-12-007_x..y"},
        {L"\u00fc.png", "2024-05-01_13-45-12-007__.png"},
        {L"warp map-2_A.bin", "2024-05-01_13-45-12-007_warp_map-2_A.bin"},
    };
    const std::vector<uint8_t> bytes = {0x00, 0x01, 0xff, '\r', '\n', 0x7f};
    int written = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path expected = m_diagnostics->dataFolder() / c.file;
        for (bool pointerForm : {false, true}) {
            fs::remove(expected);
            const std::wstring path = pointerForm
                                          ? writeTimestampedDiagnosticsDataFile(c.name, bytes.data(), bytes.size())
                                          : writeTimestampedDiagnosticsDataFile(c.name, bytes);
            EXPECT_EQ(fs::path(path), expected);
            EXPECT_EQ(readAll(expected), std::string("\x00\x01\xff\r\n\x7f", 6));
            ++written;
        }
        EXPECT_EQ(fs::path(createTimestampedDiagnosticsDataFilename(c.name)), expected);
    }
    // Every file is one of the expected ones, inside the data folder: nothing went elsewhere.
    const auto found = files();
    EXPECT_EQ(found.size(), std::size(cases));
    for (const fs::path& file : found)
        EXPECT_EQ(file.parent_path(), m_diagnostics->dataFolder()) << file;
}

TEST_F(Diagnostics, AFilenameIsOnlyAName) {
    const std::wstring path = createTimestampedDiagnosticsDataFilename(L"frame.png");
    EXPECT_EQ(fs::path(path), m_diagnostics->dataFolder() / "2024-05-01_13-45-12-007_frame.png");
    EXPECT_TRUE(files().empty());
}

TEST_F(Diagnostics, TheTimeIsLocalWithMilliseconds) {
    setenv("TZ", "UTC-2", 1);  // two hours east of UTC
    tzset();
    setClockForTesting([] { return kFixedTime + std::chrono::milliseconds(993); });
    EXPECT_EQ(fs::path(createTimestampedDiagnosticsDataFilename(L"a")).filename(), "2024-05-01_15-45-13-000_a");
}

TEST_F(Diagnostics, RefusalsGiveNoPathAndAWarning) {
    struct Case {
        const char* name;
        const wchar_t* fileName;
        int instance;  // 0 none, 1 the fake, 2 the fake answering "Invalid diagnostics"
        const char* warning;
    };
    const Case cases[] = {
        {"dot dot", L"..", 1, "Refused diagnostics file name"},
        {"dot", L".", 1, "Refused diagnostics file name"},
        {"empty", L"", 1, "Refused diagnostics file name"},
        {"no instance", L"a.bin", 0, "No diagnostics instance"},
        {"invalid diagnostics", L"a.bin", 2, "Invalid diagnostics"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setGlobalDiagnosticsInstance(c.instance == 0 ? nullptr : m_diagnostics);
        m_diagnostics->setInvalid(c.instance == 2);
        PlyraTest::LogCapture log("DeviceManager.Devices.DeviceDiagnostics");
        EXPECT_EQ(writeTimestampedDiagnosticsDataFile(c.fileName, std::vector<uint8_t>{1, 2}), L"");
        EXPECT_EQ(writeTimestampedDiagnosticsDataFile(c.fileName, "ab", 2), L"");
        EXPECT_EQ(createTimestampedDiagnosticsDataFilename(c.fileName), L"");
        const auto entries = log.entries();
        ASSERT_EQ(entries.size(), 3u);
        for (const auto& entry : entries) {
            EXPECT_EQ(entry.level, "WARN");
            EXPECT_NE(entry.message.find(c.warning), std::string::npos) << entry.message;
        }
    }
    m_diagnostics->setInvalid(false);
    EXPECT_TRUE(files().empty());
}

TEST_F(Diagnostics, AFailedWriteGivesNoPath) {
    fs::remove_all(m_diagnostics->dataFolder());  // the data folder is gone
    PlyraTest::LogCapture log("DeviceManager.Devices.DeviceDiagnostics");
    EXPECT_EQ(writeTimestampedDiagnosticsDataFile(L"a.bin", std::vector<uint8_t>{1}), L"");
    EXPECT_TRUE(log.contains("Could not write diagnostics file"));
}

TEST_F(Diagnostics, WritersAndInstanceChangesFromManyThreads) {
    setClockForTesting(nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i)
                writeTimestampedDiagnosticsDataFile(L"t" + std::to_wstring(t) + L"-" + std::to_wstring(i), "x", 1);
        });
    threads.emplace_back([this] {
        for (int i = 0; i < 50; ++i) {
            setGlobalDiagnosticsInstance(i % 2 ? nullptr : m_diagnostics);
            (void)getGlobalDiagnosticsInstance();
        }
        setGlobalDiagnosticsInstance(m_diagnostics);
    });
    for (auto& thread : threads)
        thread.join();
    for (const fs::path& file : files())
        EXPECT_EQ(readAll(file), "x");
}
