#include "DeviceManager/Ombrin/device/OmbrinDeviceType.h"
#include "DeviceManager/Ombrin/locator/OmbrinDeviceFinder.h"

#include "LocatorTestSupport.h"
#include "LogCapture.h"
#include "NetworkInterfaces.h"
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

/// One service published through avahi-publish-service while the object lives.
class PublishedService {
public:
    explicit PublishedService(std::vector<std::string> arguments) {
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe[1], 1);
        posix_spawn_file_actions_adddup2(&actions, pipe[1], 2);
        arguments.insert(arguments.begin(), "avahi-publish-service");
        std::vector<char*> argv;
        for (auto& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&m_pid, "avahi-publish-service", &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe[1]);
        m_output = pipe[0];
    }
    ~PublishedService() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_output >= 0)
            ::close(m_output);
    }
    /// Waits (at most 20 s) until the daemon has claimed the name, after its probes.
    bool waitUntilEstablished() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (m_text.find("Established under name") == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (m_output < 0 || left.count() <= 0)
                return false;
            pollfd watch{m_output, POLLIN, 0};
            if (::poll(&watch, 1, static_cast<int>(left.count())) <= 0)
                return false;
            char buffer[256];
            const ssize_t n = ::read(m_output, buffer, sizeof buffer);
            if (n <= 0)
                return false;
            m_text.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }
    const std::string& output() const { return m_text; }

private:
    pid_t m_pid = -1;
    int m_output = -1;
    std::string m_text;
};

}  // namespace

TEST(OmbrinDLive, APublishedProjectorIsFoundByTheFamilysSearch) {
    // It publishes a service, so it runs only in the private network (lo alone, a D-Bus bus and
    // an avahi-daemon of its own) of ctest's DnsSdNetwork fixture: tests/DeviceFinder/dnssd-network.sh.
    if (!std::getenv("PLYRA_DNSSD_PRIVATE_NETWORK"))
        GTEST_SKIP() << "runs only inside the private network of the DnsSdNetwork fixture (ctest -R OmbrinDLive)";
    ASSERT_EQ(PlyraTest::interfacesUpBesideLoopback(), std::vector<std::string>{}) << "not inside the private network";

    PublishedService published({"plyra-q6m", "_halvanejsonrpc._tcp", "3003", "family=58", "mac=00:11:22:33:44:55",
                                "version=2.1", "hres=3840", "vres=2160"});
    ASSERT_TRUE(published.waitUntilEstablished()) << published.output();

    // The search gives the daemon 70 ms, then 170 ms, to answer the address query; a machine
    // under the load of a whole test run can take longer, so here each of those waits may last
    // 5 s (the answer ends it at once). The other waits stay as they are.
    struct LongAddressWaits {
        static int poll(pollfd* entries, nfds_t count, int timeoutMs) {
            return ::poll(entries, count, timeoutMs == 70 || timeoutMs == 170 ? 5000 : timeoutMs);
        }
    };
    const OmbrinDeviceFinder::Waits waits{&LongAddressWaits::poll, nullptr};
    OmbrinDeviceFinder::setWaitsForTesting(&waits);
    struct Restore {
        ~Restore() { OmbrinDeviceFinder::setWaitsForTesting(nullptr); }
    } restore;

    PlyraTest::LogCapture log("DeviceManager.Ombrin.OmbrinDeviceFinder");
    OmbrinTest::RecordingObserver observer;
    OmbrinDeviceFinder* locator = OmbrinDeviceFinder::getInstance();
    locator->broadcastObserverSearch(&observer, 3003);
    const bool found = observer.waitFor(1, std::chrono::seconds(30));
    locator->stopBroadcastObserverSearch();
    std::string logged;
    for (const std::string& message : log.messages())
        logged += message + "\n";
    ASSERT_TRUE(found) << "nothing reported; the locator logged:\n" << logged;
    const auto seen = observer.seen()[0];
    EXPECT_EQ(seen.modelId, 58);
    EXPECT_EQ(seen.type, &getOmbrinDeviceType());
    EXPECT_EQ(seen.location, L"127.0.0.1:3003") << "the address of the only interface, lo";
    EXPECT_EQ(seen.details.getMac(), L"00:11:22:33:44:55");
    EXPECT_EQ(seen.details.getDescription(), L"00:11:22:33:44:55 / 2.1 / 3840x2160");
    EXPECT_EQ(seen.details.getId(), L"plyra-dnssd-test") << "the daemon's host name, without .local";
}
