/*
 * Checks how a document that names a scene service gets its projectors registered as a device
 * type, from choosing the certificate authority over connecting to a device search and the final
 * release. The helpers stand in for the surroundings: developer settings, the plug-in folder and
 * an observer that waits for search results. Registration is process-wide state and stays refused
 * after a release, so the test that releases comes last and the one that expects nothing
 * registered runs before it.
 */
#include "PlyraControl/document/QXRConnection.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/PlyraManager.h"
#include "Common/Utf.h"
#include "DeviceHub/DeviceFinderManager.h"
#include "DeviceHub/DeviceTemplate.h"
#include "DeviceHub/DeviceType.h"
#include "devflags/DeveloperSettings.h"
#include "CoreApplication.h"
#include "FakeSceneService.h"
#include "LogCapture.h"
#include "TcpPeer.h"
#include "TestCertificates.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

using PlyraControlTest::TempDir;
using PlyraControlTest::writeFile;

namespace {

// The service client's transport runs Qt event loops.
const bool application = PlyraTest::addCoreApplication("PlyraControlTests");

// Answers the text settings it was given while it lives.
class TextSettings : public DeveloperSettings::Provider {
public:
    // Installs itself as the provider on construction and clears it on destruction, so the
    // settings hold for one scope. Only one object can be the provider at a time.
    TextSettings() { setInstance(this); }
    ~TextSettings() override { setInstance(nullptr); }
    // A copy would clear the shared provider in its destructor while the original was still in
    // use.
    TextSettings(const TextSettings&) = delete;
    TextSettings& operator=(const TextSettings&) = delete;
    void set(const std::string& key, const std::string& value) { m_values[key] = value; }
    // A key that was not set gives the caller's fallback, while one set to an empty text gives
    // that empty text.
    std::string getValue(const char* key, const std::string& fallback) const override {
        const auto it = m_values.find(key);
        return it == m_values.end() ? fallback : it->second;
    }
    bool exists(const char* key) const override { return m_values.count(key) != 0; }

private:
    std::map<std::string, std::string> m_values;
};

// The projector plug-in of this build is the one the connection loads.
struct PluginFolder {
    // The last argument lets this folder replace a value that is already in the environment. The
    // object must exist before the connection looks for the plug-in.
    PluginFolder() { ::setenv("HALVANE_DEVICE_PLUGIN_DIR", PLYRA_DEVICE_PLUGIN_DIR, 1); }
    ~PluginFolder() { ::unsetenv("HALVANE_DEVICE_PLUGIN_DIR"); }
};

// Keeps the ids of the devices a search reports.
class Found : public SearchResultObserver {
public:
    bool deviceFound(DeviceTemplate* deviceTemplate) override {
        // The lock allows results to arrive on another thread while the test waits in waitFor.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ids.push_back(deviceTemplate->getDetails(nullptr).getId());
        m_changed.notify_all();
        return false;
    }
    void deviceDetailsFound(DeviceTemplate*, const DeviceTemplateDetails&) override {}
    void searchFinished() override {}
    std::vector<std::wstring> waitFor(std::size_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Waits for at least `count` ids but no longer than 20 seconds. On a timeout the ids found
        // so far are returned, so the caller's comparison fails with them instead of hanging.
        m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_ids.size() >= count; });
        return m_ids;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::wstring> m_ids;
};

// Builds the list a scene service answers with: one object with _id and name per pair, in the
// given order, and an empty array for no pairs.
Json::Value records(const std::vector<std::pair<std::string, std::string>>& idsAndNames) {
    Json::Value list(Json::arrayValue);
    for (const auto& [id, name] : idsAndNames) {
        Json::Value record(Json::objectValue);
        record["_id"] = id;
        record["name"] = name;
        list.append(record);
    }
    return list;
}

}  // namespace

// An empty result means that the platform's own authorities apply. That happens when no file is
// set and also when the host is listed as public, which takes precedence over the file.
TEST(QXRConnection, TheAuthorityIsTheSettingsFileUnlessTheHostIsPublic) {
    const TempDir dir;
    writeFile(dir / "ca.pem", "-----BEGIN CERTIFICATE-----\nAA==\n-----END CERTIFICATE-----\n");
    TextSettings settings;
    EXPECT_TRUE(PlyraControl::qxrCertificateAuthority("wss://svc.local/a/b/c").empty()) << "no file: the platform's";
    settings.set("qxrCertificateAuthorityFile", (dir / "ca.pem").string());
    const std::vector<char> bytes = PlyraControl::qxrCertificateAuthority("wss://svc.local/a/b/c");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()).rfind("-----BEGIN CERTIFICATE-----", 0), 0u);
    // The list is separated by commas and the space after one does not count, since svc.local is
    // the second entry and still matches.
    settings.set("qxrPublicServiceHosts", "design.example, svc.local");
    EXPECT_TRUE(PlyraControl::qxrCertificateAuthority("wss://svc.local/a/b/c").empty());
    EXPECT_FALSE(PlyraControl::qxrCertificateAuthority("wss://other.local/a/b/c").empty());
    settings.set("qxrCertificateAuthorityFile", (dir / "missing.pem").string());
    try {
        // Asks for the host that is not public, because svc.local would get the empty answer. A
        // configured file that cannot be read is an error that names the file, not a fall back to
        // the platform's authorities.
        PlyraControl::qxrCertificateAuthority("wss://other.local/a/b/c");
        ADD_FAILURE() << "read";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("missing.pem"), std::string::npos) << e.what();
    }
}

TEST(QXRConnection, AServiceThatCannotBeReachedRegistersNothing) {
    PluginFolder plugins;
    const PlyraTest::RefusingPort closed;
    const int port = closed.port();
    const std::string address = "ws://127.0.0.1:" + std::to_string(port) + "/a/b/scene1";
    PlyraManager document;
    document.setQxrAddress(Common::utf8ToWide(address));
    PlyraTest::LogCapture capture("Plyra.PlyraControl.PlyraManager");
    // The failure does not leave this call as an exception; it is logged with the full address,
    // and neither the registered flag nor the device type appears.
    document.initializeQXRConnections();
    EXPECT_TRUE(capture.contains("Unable to establish connection to address " + address));
    EXPECT_FALSE(PlyraControl::qxrProjectorsRegistered());
    EXPECT_EQ(DeviceTypeManager::getInstance().getType(L"QXRProjector"), nullptr);
}

TEST(QXRConnection, ADocumentNamingTheServiceRegistersItsProjectorsOnce) {
    PluginFolder plugins;
    PlyraTest::TestCertificates certificates;
    // The certificate is issued for localhost, so the addresses below use that name and not
    // 127.0.0.1.
    const auto server = certificates.serverFor("localhost");
    const PlyraTest::WebSocketPeer::Tls tls{server.certificatePem, server.keyPem};
    auto first = std::make_unique<PlyraTest::FakeSceneService>(&tls);
    first->setProjectors(records({{"P7", "Left"}, {"P8", "Right"}}));
    auto second = std::make_unique<PlyraTest::FakeSceneService>(&tls);
    second->setProjectors(records({{"Q1", "Other"}}));

    const TempDir dir;
    const QByteArray authority = certificates.authorityPem();
    // The authority file and its setting have to be in place before the first connection, since
    // the client verifies the service's certificate against it.
    writeFile(dir / "ca.pem", std::string(authority.begin(), authority.end()));
    TextSettings settings;
    settings.set("qxrCertificateAuthorityFile", (dir / "ca.pem").string());

    PlyraTest::LogCapture capture("Plyra.PlyraControl.PlyraManager");
    auto document = std::make_unique<PlyraManager>();
    document->setQxrAddress(Common::utf8ToWide(first->url("localhost", "/a/b/scene1")));
    document->initializeQXRConnections();
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(capture.entries().empty()) << capture.messages().front();
    ASSERT_TRUE(PlyraControl::qxrProjectorsRegistered());
    const DeviceType* type = DeviceTypeManager::getInstance().getType(L"QXRProjector");
    ASSERT_NE(type, nullptr);
    bool broadcast = false;
    for (const DeviceType* each : DeviceTypeManager::getInstance().getBroadcastTypes())
        broadcast = broadcast || each == type;
    EXPECT_TRUE(broadcast);
    ASSERT_NE(type->getLocator(), nullptr);
    DeviceFramework1Locator* const locator = type->getLocator();

    Found found;
    DeviceFinderManager::getInstance().broadcastSearch(0, &found, 0, std::string());
    // Waiting comes before stopSearch, which could otherwise end the search before both answers
    // are in.
    const std::vector<std::wstring> ids = found.waitFor(2);
    DeviceFinderManager::getInstance().stopSearch(false, 0);
    // The ids reported are the record names Left and Right, not the _id values P7 and P8.
    EXPECT_EQ(ids, (std::vector<std::wstring>{L"Left", L"Right"}));
    EXPECT_EQ(first->count("projector:discover"), 1u);

    // A second document only replaces the service client: the locator asks the first service.
    auto later = std::make_unique<PlyraManager>();
    later->setQxrAddress(Common::utf8ToWide(second->url("localhost", "/a/b/scene2")));
    later->initializeQXRConnections();
    EXPECT_TRUE(capture.entries().empty()) << capture.messages().front();
    EXPECT_EQ(type->getLocator(), locator);
    // Counting by name shows that the second document did not add another type beside the first;
    // an unchanged locator pointer alone would not.
    std::size_t types = 0;
    for (const DeviceType* each : DeviceTypeManager::getInstance().getTypes())
        types += each->getName() == L"QXRProjector" ? 1 : 0;
    EXPECT_EQ(types, 1u);
    Found again;
    DeviceFinderManager::getInstance().broadcastSearch(0, &again, 0, std::string());
    EXPECT_EQ(again.waitFor(2).size(), 2u);
    DeviceFinderManager::getInstance().stopSearch(false, 0);
    // The second search raises the first service's count from 1 to 2 and leaves the other at 0,
    // which shows which service the kept locator asks.
    EXPECT_EQ(first->count("projector:discover"), 2u);
    EXPECT_EQ(second->count("projector:discover"), 0u);

    // Once the documents are gone, the release closes the connections that the plug-in kept,
    // while the services still run: no client is left to reconnect while the process ends.
    document.reset();
    later.reset();
    PlyraControl::releaseQXRProjectors();
    // The type itself stays registered and its pointer valid; the release takes away only its
    // locator.
    EXPECT_EQ(type->getLocator(), nullptr);
    EXPECT_TRUE(first->waitForClosedConnections(1)) << "the locator's client";
    EXPECT_TRUE(second->waitForClosedConnections(1)) << "the devices' client";
    EXPECT_FALSE(PlyraControl::registerQXRProjectors(nullptr)) << "refused after the release";
    first.reset();
    second.reset();
    EXPECT_TRUE(capture.entries().empty()) << capture.messages().front();
}
