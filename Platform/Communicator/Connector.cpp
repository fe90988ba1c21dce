/*
 * Checks a communicator, locks it, connects it and then forwards reads and writes to it.
 */
#include "Communicator/Connector.h"

#include "Communicator/Communicator.h"
#include "Communicator/DeviceException.h"

namespace {

Communicator* required(Communicator* communicator) {
    if (!communicator)
        HALVANE_THROW(DeviceNotConnectedException, L"No communicator");
    return communicator;
}

}  // namespace

// m_communicator is declared before m_lock, so the null check runs before the lock is taken. When
// connect() throws, m_lock's destructor releases it.
Connector::Connector(Communicator* communicator)
    : m_communicator(required(communicator)), m_lock(m_communicator->exchangeLock()) {
    m_communicator->connect();
}

Connector::~Connector() = default;

void Connector::writeBytes(const char* data, int length, bool flag, int n) {
    m_communicator->writeBytes(data, length, flag, n);
}

int Connector::readBytes(char* buffer, int max, int n, int timeoutMs) {
    return m_communicator->readBytes(buffer, max, n, timeoutMs);
}
