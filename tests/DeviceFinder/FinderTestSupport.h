#pragma once

#include "discovery/DeviceFinder.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace FinderTest {

/// A family locator that records what it is asked.
class RecordingFinder : public Halvane::DeviceFramework2::Discovery::DeviceFinder {
    Q_OBJECT
public:
    explicit RecordingFinder(QList<std::uint32_t> prefixes) : m_prefixes(std::move(prefixes)) {}

    void beginBroadcastSearch() override { ++broadcasts; }
    void examineConnectedDevice(std::shared_ptr<QTcpSocket> socket, QString password) override {
        examined.push_back(socket->peerAddress().toString().toStdString() + ":" + std::to_string(socket->peerPort()) +
                           " " + password.toStdString());
        if (onExamine)
            onExamine();
    }
    QList<std::uint32_t> deviceMACPrefixes() const override { return m_prefixes; }

    int broadcasts = 0;
    std::vector<std::string> examined;  // "address:port password"
    std::function<void()> onExamine;

private:
    QList<std::uint32_t> m_prefixes;
};

/// Runs the event loop until `done` holds or `timeoutMs` passed; answers `done()`.
bool runUntil(const std::function<bool()>& done, int timeoutMs = 20000);

}  // namespace FinderTest
