#include "DeviceManager/Kelvra/locator/KelvraDeviceFinder.h"

#include "CoreApplication.h"
#include "NetworkInterfaces.h"
#include "discovery/DiscoveryWaits.h"
#include <gtest/gtest.h>
#include <QProcess>
#include <QTimer>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using Halvane::DeviceFramework2::Discovery::DeviceInfo;
using Halvane::DeviceFramework2::Discovery::DiscoveryWaits;
using Halvane::KelvraDevice::KelvraDeviceFinder;

namespace {

/// One service published through avahi-publish-service while the object lives.
class PublishedService {
public:
    PublishedService(const QString& name, const QString& type, int port, const QString& txt) : m_name(name) {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start("avahi-publish-service", {name, type, QString::number(port), txt});
    }
    ~PublishedService() {
        m_process.kill();
        m_process.waitForFinished();
    }
    /// Waits (at most 20 s) until the daemon has claimed the name, after its probes.
    bool waitUntilEstablished() {
        const QByteArray established = "Established under name '" + m_name.toUtf8() + "'";
        return PlyraTest::runEventsUntil(
                   [&] {
                       m_output += m_process.readAll();
                       return m_output.contains(established) || m_process.state() == QProcess::NotRunning;
                   },
                   20000) &&
               m_output.contains(established);
    }
    std::string output() const { return m_output.toStdString(); }

private:
    QString m_name;
    QProcess m_process;
    QByteArray m_output;
};

}  // namespace

TEST(KelvraDeviceLive, APublishedProjectorIsFoundByTheFamilysSearch) {
    // It publishes a service, so it runs only in the private network (lo alone, a D-Bus bus and
    // an avahi-daemon of its own) of ctest's DnsSdNetwork fixture: tests/DeviceFinder/dnssd-network.sh.
    if (!std::getenv("PLYRA_DNSSD_PRIVATE_NETWORK"))
        GTEST_SKIP() << "runs only inside the private network of the DnsSdNetwork fixture (ctest -R KelvraDeviceLive)";
    ASSERT_EQ(PlyraTest::interfacesUpBesideLoopback(), std::vector<std::string>{}) << "not inside the private network";
    ASSERT_EQ(DiscoveryWaits::instance().browseTimeoutMs.load(), 5000);

    PublishedService published("plyra-kelvra", "_kelvraserial._tcp", 5001, "family=61");
    ASSERT_TRUE(published.waitUntilEstablished()) << published.output();

    KelvraDeviceFinder finder;
    std::vector<std::shared_ptr<DeviceInfo>> found;
    int completions = 0;
    QObject::connect(&finder, &KelvraDeviceFinder::deviceFound,
                     [&](std::shared_ptr<DeviceInfo> info) { found.push_back(info); });
    QObject::connect(&finder, &KelvraDeviceFinder::searchComplete, [&] { ++completions; });
    finder.broadcastSearch();
    ASSERT_TRUE(PlyraTest::runEventsUntil([&] { return !found.empty() || completions > 0; }, 20000));
    ASSERT_EQ(found.size(), 1u) << "the daemon answers from what it holds, within the browse's time";
    EXPECT_EQ(found[0]->port, 5001u);
    EXPECT_EQ(found[0]->family, 61u);
    EXPECT_EQ(found[0]->ipAddress.toStdString(), "127.0.0.1") << "the address of the only interface, lo";
    EXPECT_FALSE(found[0]->hostName.isEmpty());

    // The browse ends with searchComplete when its 5000 ms are over; the test brings the end
    // forward rather than waiting it out.
    QTimer* timer = finder.bonjourLocator().findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 5000);
    EXPECT_GT(timer->remainingTime(), 0);
    EXPECT_EQ(completions, 0);
    timer->start(0);
    ASSERT_TRUE(PlyraTest::runEventsUntil([&] { return completions > 0; }, 10000));
    EXPECT_EQ(completions, 1);
}
