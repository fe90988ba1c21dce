#include "DeviceManager/MultiDevice/Operation.h"

#include "Communicator/Communicator.h"
#include "Communicator/Connector.h"
#include "DeviceHub/Device.h"

#include <utility>

ReferenceCounterThreadSafe::~ReferenceCounterThreadSafe() = default;

int32_t ReferenceCounterThreadSafe::addReference() {
    return ++m_references;
}

int32_t ReferenceCounterThreadSafe::releaseReference() {
    const int32_t count = --m_references;
    if (count == 0) {
        delete this;
        return -1;
    }
    return count;
}

LambdaOperation::LambdaOperation(std::function<void(Device*)> function) : m_function(std::move(function)) {}

LambdaOperation::~LambdaOperation() = default;

void LambdaOperation::apply(Device*& member) {
    m_function(member);
}

SendStringCommand::SendStringCommand(const char* bytes, int32_t length) : m_bytes(bytes), m_length(length) {}

void SendStringCommand::apply(Device*& member) {
    Communicator* communicator = member->getCommunicator();
    if (!communicator)
        return;
    Connector connector(communicator);
    connector.writeBytes(m_bytes, m_length, true, 1);
}
