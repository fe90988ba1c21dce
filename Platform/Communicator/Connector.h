#pragma once

#include "Communicator/Export.h"
#include <mutex>

class Communicator;

/// Holds one communicator's exchange lock for its lifetime, so that the requests and replies
/// of one user are not interleaved with another's; connects on demand.
class PLATFORMCOMMUNICATOR_EXPORT Connector {
public:
    /// Takes the lock and connects; DeviceNotConnectedException when `communicator` is null or
    /// the link cannot be made (the lock is then released again).
    explicit Connector(Communicator* communicator);
    ~Connector();
    Connector(const Connector&) = delete;
    Connector& operator=(const Connector&) = delete;

    void writeBytes(const char* data, int length, bool flag, int n);
    /// The count read, or -1 when nothing arrived within `timeoutMs`.
    int readBytes(char* buffer, int max, int n, int timeoutMs = 4000);
    Communicator* communicator() const { return m_communicator; }

private:
    Communicator* m_communicator;
    std::unique_lock<std::recursive_mutex> m_lock;
};
