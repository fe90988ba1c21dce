#include "SystemFixtures.h"

#include "System/SystemInfo.h"

#include <gtest/gtest.h>

using namespace SystemTest;
namespace fs = std::filesystem;
using Halvane::SystemInfo::queryProperty;

namespace {

// A machine as its files show it: memory, a distribution with CR LF and quotes, one video card
// with a connector beside it.
void writeMachine(const TempFolder& root) {
    root.write("proc/meminfo", "MemTotal:       16314724 kB\nMemFree:         1234 kB\n");
    root.write("etc/os-release",
               "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\r\nNAME=\"Debian GNU/Linux\"\r\n"
               "VERSION_ID=\"12\"\r\n");
    root.write("sys/class/drm/card0/device/vendor", "0x8086\n");
    root.write("sys/class/drm/card0/device/device", "0x3e92\n");
    root.write("sys/class/drm/card10/device/vendor", "0x10de\n");
    fs::create_directories(root.path() / "sys/class/drm/card0-HDMI-A-1");
    fs::create_directories(root.path() / "sys/bus/pci/drivers/i915");
    fs::create_symlink(root.path() / "sys/bus/pci/drivers/i915", root.path() / "sys/class/drm/card0/device/driver");
    root.write("sys/module/i915/version", "1.6.0\n");
}

}  // namespace

TEST(SystemInfo, AnswersFromTheMachinesFiles) {
    TempFolder root;
    writeMachine(root);
    const std::string at = root.path().string();
    EXPECT_EQ(queryProperty(L"Win32_ComputerSystem", L"TotalPhysicalMemory", at), L"16706277376");
    EXPECT_EQ(queryProperty(L"Win32_OperatingSystem", L"Caption", at), L"Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(queryProperty(L"Win32_OperatingSystem", L"Version", at), L"12");
    EXPECT_EQ(queryProperty(L"Win32_VideoController", L"Name", at), L"i915 (8086:3e92)");
    EXPECT_EQ(queryProperty(L"Win32_VideoController", L"DriverVersion", at), L"1.6.0");
}

TEST(SystemInfo, MissingSourcesEmptyInstancesAndUnknownQueries) {
    TempFolder root;
    const std::string at = root.path().string();
    const std::wstring failed = L"Failed query";
    EXPECT_EQ(Halvane::SystemInfo::failedQueryText, failed);
    // Nothing readable at all.
    EXPECT_EQ(queryProperty(L"Win32_ComputerSystem", L"TotalPhysicalMemory", at), failed);
    EXPECT_EQ(queryProperty(L"Win32_OperatingSystem", L"Caption", at), failed);
    EXPECT_EQ(queryProperty(L"Win32_VideoController", L"Name", at), failed);

    // Files without the values, a video folder without cards, a card without driver.
    root.write("proc/meminfo", "MemFree: 5 kB\n");
    root.write("usr/lib/os-release", "NAME=Debian\nVERSION_ID=12\n");
    fs::create_directories(root.path() / "sys/class/drm/version");
    EXPECT_EQ(queryProperty(L"Win32_ComputerSystem", L"TotalPhysicalMemory", at), L"");
    EXPECT_EQ(queryProperty(L"Win32_OperatingSystem", L"Caption", at), L"");
    EXPECT_EQ(queryProperty(L"Win32_OperatingSystem", L"Version", at), L"12") << "the distribution's fallback file";
    EXPECT_EQ(queryProperty(L"Win32_VideoController", L"Name", at), L"");
    EXPECT_EQ(queryProperty(L"Win32_VideoController", L"DriverVersion", at), L"");
    root.write("sys/class/drm/card3/device/vendor", "0x1002");
    EXPECT_EQ(queryProperty(L"Win32_VideoController", L"Name", at), L"unknown (1002:)");
    EXPECT_EQ(queryProperty(L"Win32_VideoController", L"DriverVersion", at), L"");

    root.write("proc/meminfo", "MemTotal: 99999999999999999999999 kB\n");
    EXPECT_EQ(queryProperty(L"Win32_ComputerSystem", L"TotalPhysicalMemory", at), failed)
        << "a count that does not fit";
    EXPECT_EQ(queryProperty(L"Win32_BIOS", L"Version", at), failed);
    EXPECT_EQ(queryProperty(L"Win32_OperatingSystem", L"OSArchitecture", at), failed);
}

TEST(SystemInfo, ThisMachine) {
    EXPECT_FALSE(Halvane::SystemInfo::isConflictingBackupUtilityInstalled());
    const std::wstring memory = queryProperty(L"Win32_ComputerSystem", L"TotalPhysicalMemory");
    ASSERT_FALSE(memory.empty());
    EXPECT_GT(std::stoull(memory), 1024ull * 1024ull) << "this machine has more than one megabyte";
    EXPECT_GT(Halvane::SystemInfo::residentMemoryBytes(), 0u);
}
