#pragma once

#include "DeviceManager/Kelvra/clientapi/ClientApi.h"
#include "FakePqzProjector.h"

#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace KelvraTest {

/// The client with the time limits it was asked for in view. A request whose OID was given a
/// short limit (`shortenWaits`, for requests the projector leaves unanswered) waits at most that
/// long, so it times out without waiting its real limit; every other request keeps the limit it
/// asks for, so an answer arrives in time however busy the machine is. Use it on one thread.
class WaitRecordingClient : public LibClientApi::CClientApi {
public:
    struct Wait {
        int oid;
        int timeoutMs;  // the limit asked for, not the shortened one
    };
    /// How long a request that must stay unanswered waits.
    static constexpr int kSilentLimitMs = 20;

    LibKelvra::CResultCode sendAndWait(LibKelvra::CPqzMessage& request, LibKelvra::CPqzMessage& answer,
                                       int timeoutMs) override;
    std::int32_t misses() const { return m_noResponseCount; }
    /// Requests of `oid` wait at most `limitMs` from now on.
    void shortenWaits(int oid, int limitMs = kSilentLimitMs) { m_shortLimitsMs[oid] = limitMs; }
    /// Requests of `oid` wait their own limit again.
    void keepWaits(int oid) { m_shortLimitsMs.erase(oid); }

    std::vector<Wait> waits;

private:
    std::map<int, int> m_shortLimitsMs;  // by OID
};

/// A client attached to its own projector on 127.0.0.1.
class ConnectedClient {
public:
    ConnectedClient();
    /// The requests the projector has received, after waiting for `count` of them.
    std::vector<LibKelvra::CPqzMessage> requests(std::size_t count);
    /// Scripts the projector's answer to `oid`; a silent one also shortens the client's waits
    /// for it, any other gives them their own limits back.
    void script(int oid, const PlyraTest::FakePqzProjector::Reply& reply);

    PlyraTest::FakePqzProjector projector;
    QTcpSocket socket;
    WaitRecordingClient client;
};

/// Records what Qt's message streams write while it lives. Written from any thread.
class QtMessageRecorder {
public:
    QtMessageRecorder();
    ~QtMessageRecorder();
    QStringList messages() const;
    int count(const QString& text) const;

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message);
    mutable std::mutex m_mutex;
    QStringList m_messages;  // guarded by m_mutex
    QtMessageHandler m_previous;
};

/// Bytes of the heap in use now (0 where the allocator does not say, as under the sanitizers).
std::size_t heapInUse();

/// A status-list text of items (id, integer value).
QString statusListText(const std::vector<std::pair<int, int>>& items);

}  // namespace KelvraTest
