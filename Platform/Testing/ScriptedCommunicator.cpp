/*
 * Plays a scripted peer in memory: reads use up a queue of steps, and writes are recorded and may
 * append steps through the responder. Waiting only moves a virtual clock. The queue, the records
 * and the planned failures share one mutex. Throwers and the responder are taken out under it and
 * run after its release, so they may script more steps themselves.
 */
#include "Testing/ScriptedCommunicator.h"

#include "Communicator/DeviceException.h"

#include <algorithm>
#include <cstring>

ScriptedCommunicator::ScriptedCommunicator(std::wstring location) : m_location(std::move(location)) {}

ScriptedCommunicator::~ScriptedCommunicator() {
    // Called here while this class's overrides still apply; virtual calls from a base class
    // destructor would no longer reach them.
    disconnect();
}

std::wstring ScriptedCommunicator::getType() const {
    return L"SCRIPTED";
}

std::wstring ScriptedCommunicator::getLocationDes() const {
    return m_location;
}

void ScriptedCommunicator::addBytes(const std::string& bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Step step;
    step.bytes = bytes;
    m_steps.push_back(std::move(step));
}

void ScriptedCommunicator::addSilence(int count) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int i = 0; i < count; ++i) {
        Step step;
        step.kind = Step::Silence;
        m_steps.push_back(std::move(step));
    }
}

void ScriptedCommunicator::addNotConnected(const std::wstring& message) {
    // The message is captured by value, since the exception is thrown only when a later read
    // reaches this step.
    addThrow([message] { HALVANE_THROW(DeviceNotConnectedException, message); });
}

void ScriptedCommunicator::addTimedOut(const std::wstring& message) {
    addThrow([message] { HALVANE_THROW(DeviceTimedOutException, message); });
}

void ScriptedCommunicator::addThrow(std::function<void()> thrower) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Step step;
    step.kind = Step::Throw;
    step.thrower = std::move(thrower);
    m_steps.push_back(std::move(step));
}

void ScriptedCommunicator::failNextWrite(std::function<void()> thrower) {
    if (!thrower)
        thrower = [] { HALVANE_THROW(DeviceNotConnectedException, L"Connection closed by peer"); };
    std::lock_guard<std::mutex> lock(m_mutex);
    // There is one slot: a second call before the next write replaces the first failure.
    m_writeFailure = std::move(thrower);
}

void ScriptedCommunicator::failNextConnect(const std::wstring& message) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // An empty string means that no failure is planned, so an empty message gets a text of its
    // own.
    m_connectFailure = message.empty() ? L"Connect failed" : message;
}

void ScriptedCommunicator::setResponder(Responder responder) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_responder = std::move(responder);
}

std::vector<std::string> ScriptedCommunicator::writes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_writes;
}

std::string ScriptedCommunicator::written() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string all;
    for (const std::string& write : m_writes)
        all += write;
    return all;
}

void ScriptedCommunicator::clearWrites() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_writes.clear();
    // The recorded read time-outs go together with the writes.
    m_readTimeouts.clear();
}

std::vector<int> ScriptedCommunicator::readTimeouts() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_readTimeouts;
}

std::size_t ScriptedCommunicator::pendingSteps() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_steps.size();
}

std::int64_t ScriptedCommunicator::nowMs() const {
    return m_nowMs.load();
}

void ScriptedCommunicator::advanceMs(std::int64_t ms) {
    m_nowMs += ms;
}

int ScriptedCommunicator::readInternal(char* buffer, int max, int timeoutMs) {
    std::function<void()> thrower;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_readTimeouts.push_back(timeoutMs);
        if (m_steps.empty() || m_steps.front().kind == Step::Silence) {
            if (!m_steps.empty())
                m_steps.pop_front();
            // A negative time-out must not turn the clock back: 250 moves it by 250 ms, -1 by
            // nothing.
            m_nowMs += std::max(0, timeoutMs);
            return -1;
        }
        Step& step = m_steps.front();
        if (step.kind == Step::Bytes) {
            // A step is used up in pieces: 10 bytes read with `max` 4 come as 4, 4 and 2, and the
            // step leaves the queue with the last piece.
            const std::size_t left = step.bytes.size() - step.offset;
            const std::size_t count = std::min<std::size_t>(left, max > 0 ? static_cast<std::size_t>(max) : 0);
            std::memcpy(buffer, step.bytes.data() + step.offset, count);
            step.offset += count;
            if (step.offset == step.bytes.size())
                m_steps.pop_front();
            // With `max` 0 or less nothing is copied and a step that holds bytes stays. An empty
            // step is removed. Both return -1 without moving the clock.
            return count > 0 ? static_cast<int>(count) : -1;
        }
        // Moved out before pop_front() destroys the step; each scripted exception serves one read.
        thrower = std::move(step.thrower);
        m_steps.pop_front();
    }
    thrower();
    // Reached when the thrower returns without throwing; the read then looks silent, but the clock
    // stays.
    return -1;
}

void ScriptedCommunicator::writeInternal(const char* data, int length) {
    std::string request(data, static_cast<std::size_t>(length));
    Responder responder;
    std::function<void()> failure;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        failure = std::move(m_writeFailure);
        // A moved-from std::function has an unspecified value, so it is cleared explicitly;
        // otherwise a later write might fail too.
        m_writeFailure = nullptr;
        if (!failure) {
            // A write that is to fail is not recorded and does not reach the responder.
            m_writes.push_back(request);
            responder = m_responder;
        }
    }
    if (failure) {
        failure();
        return;
    }
    if (!responder)
        return;
    std::string reply = responder(request);  // outside the lock: a responder may script more
    // The reply goes behind the steps already queued, so bytes scripted earlier are read first.
    if (!reply.empty())
        addBytes(reply);
}

void ScriptedCommunicator::connectInternal() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_connectFailure.empty()) {
        const std::wstring message = std::move(m_connectFailure);
        // Cleared before the throw, so only one connect fails and the next one can succeed.
        m_connectFailure.clear();
        HALVANE_THROW(DeviceNotConnectedException, message);
    }
}

void ScriptedCommunicator::disconnectInternal() {}

void ScriptedCommunicator::toXmlInternal(std::wostream& out, int indent) const {
    out << tabs(indent) << L"<location>" << m_location << L"</location>\n";
}
