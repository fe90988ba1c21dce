#pragma once

#include "DeviceManager/Kelvra/clientapi/ClientApi.h"
#include "FakePqzProjector.h"

#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

namespace KelvraTest {

/// The client with the time limits it was asked for in view. With `limitMs` set, a wait lasts at
/// most that long: a request the projector leaves unanswered times out without waiting its
/// real limit. Read `waits` on the client's thread.
class WaitRecordingClient : public LibClientApi::CClientApi {
public:
    struct Wait {
        int oid;
        int timeoutMs;
    };

    LibKelvra::CResultCode sendAndWait(LibKelvra::CPqzMessage& request, LibKelvra::CPqzMessage& answer,
                                       int timeoutMs) override;
    std::int32_t misses() const { return m_noResponseCount; }

    std::vector<Wait> waits;
    int limitMs = -1;
};

/// A client attached to its own projector on 127.0.0.1.
class ConnectedClient {
public:
    ConnectedClient();
    /// The requests the projector has received, after waiting for `count` of them.
    std::vector<LibKelvra::CPqzMessage> requests(std::size_t count);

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
