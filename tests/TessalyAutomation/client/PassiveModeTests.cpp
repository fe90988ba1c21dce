#include "automation/client/AU_Output.h"

#include "FakeTessalyHost.h"
#include "TessalyTestSupport.h"
#include "System/ModulePath.h"
#include "Testing/CapturingDebugOutput.h"
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>

using PlyraTest::FakeMediaServer;
using TessalyTest::bytes;
using TessalyTest::hex;

namespace {

// Points the host program's path at `path` for the test's time.
class HostPath {
public:
    explicit HostPath(const std::string& path) { ::setenv("HALVANE_TESSALY_HOST", path.c_str(), 1); }
    ~HostPath() { ::unsetenv("HALVANE_TESSALY_HOST"); }
};

// The fake host's own controls, through the module passive mode loaded.
struct FakeHost {
    void* handle = ::dlopen(FAKE_TESSALY_HOST, RTLD_NOW | RTLD_NOLOAD);
    ~FakeHost() { close(); }
    void close() {
        if (handle)
            ::dlclose(handle);
        handle = nullptr;
    }
    void setMode(int32_t mode, int32_t number = 0, const std::string& payload = {}) {
        reinterpret_cast<FakeTessalyHostSetModeFn>(::dlsym(handle, "FakeTessalyHostSetMode"))(
            mode, number, reinterpret_cast<const unsigned char*>(payload.data()),
            static_cast<uint32_t>(payload.size()));
    }
    std::string lastBody() {
        unsigned char buffer[64] = {};
        const uint32_t length = reinterpret_cast<FakeTessalyHostLastBodyFn>(::dlsym(handle, "FakeTessalyHostLastBody"))(
            buffer, sizeof buffer);
        return std::string(reinterpret_cast<const char*>(buffer), std::min<size_t>(length, sizeof buffer));
    }
};

bool awaitCode(AU_Output& output, int16_t code) {
    if (!output.SendCode(code, true))
        return false;
    AU_PacketReader reader = output.AnswerReader();
    return output.CheckAnswer(code, reader);
}

bool hostLoaded() {
    void* handle = ::dlopen(FAKE_TESSALY_HOST, RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        ::dlclose(handle);
    return handle != nullptr;
}

}  // namespace

TEST(PassiveMode, CommandsGoToTheHostAndItsAnswersAreDecoded) {
    HostPath path(FAKE_TESSALY_HOST);
    FakeMediaServer server;
    auto output = TessalyTest::outputFor(server);
    output->SetPassiveMode(true);
    EXPECT_TRUE(output->IsPassive());
    EXPECT_TRUE(output->IsConnected());
    FakeHost host;
    ASSERT_NE(host.handle, nullptr);
    struct Case {
        const char* name;
        int32_t mode;
        int32_t number;
        bool result;
        int32_t error;
    };
    const Case cases[] = {
        {"echo", FakeTessalyHostEcho, 0, true, 0},
        {"-1 and 12", FakeTessalyHostError, 12, false, 12},
        {"nothing stored", FakeTessalyHostNothing, 0, false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.setMode(c.mode, c.number, bytes("00 00 00 05"));
        EXPECT_EQ(awaitCode(*output, 79), c.result);
        EXPECT_EQ(output->LastError(), c.error);
        EXPECT_EQ(hex(host.lastBody()), "00 4F");
    }
    host.setMode(FakeTessalyHostEcho, 0, bytes("00 00 00 05"));
    ASSERT_TRUE(awaitCode(*output, 80));
    EXPECT_EQ(hex(output->Answer(), output->AnswerLength()), "00 50 00 00 00 05");
    EXPECT_TRUE(output->SendCode(81, false));
    EXPECT_EQ(hex(host.lastBody()), "00 51");
    // No packet reached the network.
    EXPECT_EQ(server.tcpConnections(), 0);
    EXPECT_TRUE(server.datagrams().empty());
    // Passive mode outlives the network's un-initialisation, and goes when switched off; the
    // host's last answer is freed with it.
    output->UnInitialize();
    EXPECT_TRUE(output->IsConnected());
    host.close();
    output->SetPassiveMode(false);
    EXPECT_FALSE(output->IsConnected());
    EXPECT_EQ(output->Answer(), nullptr);
    EXPECT_FALSE(hostLoaded());
}

TEST(PassiveMode, TheObjectFreesTheHostsLastAnswerAndUnloadsIt) {
    HostPath path(FAKE_TESSALY_HOST);
    FakeMediaServer server;
    {
        auto output = TessalyTest::outputFor(server);
        output->SetPassiveMode(true);
        FakeHost host;
        host.setMode(FakeTessalyHostEcho, 0, std::string(1000, 'a'));
        ASSERT_TRUE(awaitCode(*output, 79));
    }  // the leak checker sees the answer if it stays
    EXPECT_FALSE(hostLoaded());
}

TEST(PassiveMode, AMissingHostOrEntryLeavesPassiveModeOff) {
    struct Case {
        const char* name;
        std::string path;
        std::vector<std::string> texts;
    };
    const std::string missing = testing::TempDir() + "no-such-folder/libTessalyHost.so";
    const Case cases[] = {
        {"no host program",
         missing,
         {"UT_DllWrapper::Load: failed for '" + missing + "' with error:",
          "AU_Output::SetPassiveMode: tessaly.exe could not be loaded. Passive mode disabled\r\n"}},
        {"no entry",
         ENTRYLESS_TESSALY_HOST,
         {"AU_Output::SetPassiveMode: Invoke Automation function could not be found. Passive mode disabled.\r\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlatformTesting::CapturingDebugOutput debug;
        HostPath path(c.path);
        FakeMediaServer server;
        auto output = TessalyTest::outputFor(server);
        output->SetPassiveMode(true);
        EXPECT_FALSE(output->IsPassive());
        EXPECT_FALSE(output->IsConnected());
        EXPECT_EQ(output->LastError(), 1);
        const auto texts = debug.texts();
        ASSERT_EQ(texts.size(), c.texts.size());
        for (size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(texts[i].substr(0, c.texts[i].size()), c.texts[i]);
            EXPECT_EQ(texts[i].substr(texts[i].size() - 2), "\r\n");
        }
        if (c.texts.size() == 2) {
            EXPECT_EQ(texts[0].substr(texts[0].size() - 3), ".\r\n");
        }
    }
}

TEST(PassiveMode, TheHostIsFoundBesideTheProgramUnlessNamed) {
    ::unsetenv("HALVANE_TESSALY_HOST");
    EXPECT_EQ(Halvane::TessalyHost::tessalyHostModulePath(), Halvane::programDirectory() + "/libTessalyHost.so");
    HostPath path("/somewhere/host.so");
    EXPECT_EQ(Halvane::TessalyHost::tessalyHostModulePath(), "/somewhere/host.so");
}
