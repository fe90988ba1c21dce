/*
 * Joins the tests to one fake media server per process and to the built automation library,
 * encodes answer bodies and searches the packets the server recorded. The server starts while the
 * program loads, connectToMediaServer() opens the link on demand, and a global test environment
 * closes it at the end. A test notes the number of packets, triggers a command and hands that
 * number as `from` to the waiting functions, which poll until a match or a deadline.
 */
#include "MediaServer.h"

#include "DeviceManager/Tessaly/binding/TsyBinding.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <cstring>
#include <filesystem>

namespace TessalyTest {

PlyraTest::FakeMediaServer& mediaServer() {
    return PlyraTest::processMediaServer();
}

namespace {

// Started before any test touches the library.
const bool g_serverStarted = (mediaServer(), true);

// The built library's link ends before the program does (its network thread must not outlive
// the library's statics), whichever library a test left bound.
class Disconnect : public ::testing::Environment {
public:
    void TearDown() override {
        std::lock_guard<std::recursive_mutex> lock(TSY::automationMutex());
        TSY::setLibraryFolderForTesting(std::filesystem::path(TESSALY_AUTOMATION_LIBRARY).parent_path().string());
        if (TSY::load())
            TSY::UnInitialize();
    }
};
::testing::Environment* const g_disconnect = ::testing::AddGlobalTestEnvironment(new Disconnect);

}  // namespace

bool connectToMediaServer() {
    (void)g_serverStarted;
    mediaServer();
    TSY::setLibraryFolderForTesting(std::filesystem::path(TESSALY_AUTOMATION_LIBRARY).parent_path().string());
    // Held from the check to the connecting, so two threads cannot both find the link down and
    // open it.
    std::lock_guard<std::recursive_mutex> lock(TSY::automationMutex());
    if (!TSY::load())
        return false;
    if (TSY::GetIsConnected())
        return true;
    return TSY::InitializeTCP("127.0.0.1", 0, false) && TSY::GetIsConnected();
}

// Most significant byte first, low 16 bits only: 258 becomes 01 02 and -1 becomes FF FF.
std::string i16(int value) {
    return {char((value >> 8) & 0xFF), char(value & 0xFF)};
}

std::string i32(std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    return {char(u >> 24), char((u >> 16) & 0xFF), char((u >> 8) & 0xFF), char(u & 0xFF)};
}

std::string flag(bool value) {
    return std::string(1, value ? '\1' : '\0');
}

// Copies the bit pattern and emits it from the low end: 1.0 becomes six zero bytes, then F0 3F.
std::string real(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    std::string result;
    for (int i = 0; i < 8; ++i)
        result += char((bits >> (8 * i)) & 0xFF);
    return result;
}

// The length has two bytes, so the text may have at most 65535.
std::string text(const std::string& value) {
    return i16(int(value.size())) + value;
}

std::string utf16Text(const std::string& value) {
    std::string result = i16(int(value.size()));
    for (char c : value)
        result += {'\0', c};
    return result;
}

std::string blob(const std::string& bytes) {
    return i32(std::int32_t(bytes.size())) + bytes;
}

// The count and the blob's length are big-endian, the ids are not: {1} becomes 00 00 00 01, 00 00
// 00 04, 01 00 00 00.
std::string idList(std::initializer_list<std::int32_t> ids) {
    std::string bytes;
    for (std::int32_t id : ids) {
        const auto u = static_cast<std::uint32_t>(id);
        bytes += {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char(u >> 24)};
    }
    return i32(std::int32_t(ids.size())) + blob(bytes);
}

std::vector<int> commandsSince(std::size_t from) {
    std::vector<int> codes;
    const auto packets = mediaServer().packets();
    for (std::size_t i = from; i < packets.size(); ++i)
        codes.push_back(packets[i].code());
    return codes;
}

bool waitForCommand(std::size_t from, int code) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        const auto codes = commandsSince(from);
        if (std::find(codes.begin(), codes.end(), code) != codes.end())
            return true;
        // Tested after the search, so at least one search takes place however late the thread
        // runs.
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::vector<std::string> bodiesSince(std::size_t from) {
    std::vector<std::string> bodies;
    const auto packets = mediaServer().packets();
    // Drops the two bytes of the code; a body shorter than that would make substr throw.
    for (std::size_t i = from; i < packets.size(); ++i)
        bodies.push_back(packets[i].body.substr(2));
    return bodies;
}

// Each round offers all bodies since `from` again, so `match` must not depend on being called once
// per packet.
bool waitForBody(std::size_t from, const std::function<bool(const std::string&)>& match) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        const auto bodies = bodiesSince(from);
        if (std::any_of(bodies.begin(), bodies.end(), match))
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace TessalyTest
