/*
 * Plays a projector over TCP: bytes reach receive() on the peer's thread, pass through a parser
 * kept per connection, and each complete request is recorded and answered by the script for its
 * oid or by a default Reply. Answers go out at once or wait for releaseHeld(). m_mutex guards the
 * scripts, records, held answers and flood flag, and sends are made outside it. A flood has a
 * thread of its own, which stopFlood() ends and joins.
 */
#include "FakePqzProjector.h"

#include <stdexcept>

namespace PlyraTest {

using LibKelvra::CPqzMessage;

FakePqzProjector::FakePqzProjector() {
    m_tcp.setReceiver([this](int connection, const std::string& bytes) { receive(connection, bytes); });
}

FakePqzProjector::FakePqzProjector(const std::string& address, int port) : m_tcp(address, port) {
    m_tcp.setReceiver([this](int connection, const std::string& bytes) { receive(connection, bytes); });
}

FakePqzProjector::~FakePqzProjector() {
    stopFlood();
}

void FakePqzProjector::flood(std::string bytes, std::chrono::milliseconds duration) {
    // Assigning to a thread that is still joinable would terminate the program, so an earlier
    // flood is joined first. The flag is then raised before the new thread starts, which would
    // otherwise end at once.
    stopFlood();
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        m_flooding = true;
    }
    const auto end = std::chrono::steady_clock::now() + duration;
    m_flood = std::thread([this, bytes = std::move(bytes), end] {
        try {
            do {
                {
                    std::lock_guard<std::mutex> locker(m_mutex);
                    if (!m_flooding)
                        break;
                }
                // Sent without the lock, so stopFlood() can clear the flag while this call blocks.
                m_tcp.send(bytes);
            } while (std::chrono::steady_clock::now() < end);
        } catch (const std::runtime_error&) {
            // the connection closed under the flood
        }
        // Tells stopFlood() that the flood ended by itself, so it needn't close the connection.
        std::lock_guard<std::mutex> locker(m_mutex);
        m_flooding = false;
    });
}

void FakePqzProjector::stopFlood() {
    if (!m_flood.joinable())
        return;
    bool running = false;
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        running = m_flooding;
        m_flooding = false;
    }
    // A send that blocks because the client reads no more returns once the connection is shut.
    if (running)
        m_tcp.closeLatest();
    m_flood.join();
}

void FakePqzProjector::script(std::uint16_t oid, Reply reply) {
    std::lock_guard<std::mutex> locker(m_mutex);
    m_script[oid] = std::move(reply);
}

std::vector<CPqzMessage> FakePqzProjector::requests() const {
    std::lock_guard<std::mutex> locker(m_mutex);
    return m_requests;
}

// Takes a copy, because the version octet is changed below.
FakePqzProjector::Recorded FakePqzProjector::record(CPqzMessage message) {
    Recorded recorded{message.oid(), message.messageType(), {}};
    // Types are compared as they are: a version-1 frame carries none, its parameters read 255.
    message.setVersionOctet(2);
    for (const std::uint32_t index : message.paramIndexes()) {
        // The type is found by trying each octet from 0 up until one matches; -1 remains if none
        // does.
        int type = -1;
        for (int candidate = 0; candidate < 256 && type < 0; ++candidate)
            if (message.hasParam(index, static_cast<std::uint8_t>(candidate)))
                type = candidate;
        QByteArray bytes;
        message.getBytes(index, bytes);
        recorded.parameters.push_back({index, type, bytes.toStdString()});
    }
    return recorded;
}

std::vector<FakePqzProjector::Recorded> FakePqzProjector::recorded() const {
    std::vector<Recorded> list;
    for (const CPqzMessage& request : requests())
        list.push_back(record(request));
    return list;
}

// Counts all requests since construction, so it returns at once when enough are already there.
bool FakePqzProjector::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> locker(m_mutex);
    return m_changed.wait_for(locker, timeout, [&] { return m_requests.size() >= count; });
}

// A message that can't be encoded gives an empty string, which adds nothing to the answers.
std::string FakePqzProjector::frame(const CPqzMessage& message, CPqzMessage::EVERSION version) {
    std::size_t length = 0;
    const auto bytes = message.encode(version, false, length);
    return bytes ? std::string(reinterpret_cast<const char*>(bytes.get()), length) : std::string();
}

void FakePqzProjector::releaseHeld() {
    // Swapped out under the lock and sent after it, oldest first. Each answer goes out once; one
    // held meanwhile waits for the next call.
    std::vector<Held> held;
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        held.swap(m_held);
    }
    for (const Held& h : held)
        m_tcp.sendTo(h.connection, h.bytes);
}

void FakePqzProjector::push(const CPqzMessage& message, CPqzMessage::EVERSION version) {
    m_tcp.send(frame(message, version));
}

void FakePqzProjector::receive(int connection, const std::string& bytes) {
    std::string answers;
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        // A new connection starts with a null parser. Keeping one for each lets a frame split over
        // several reads be completed without mixing connections.
        auto& parser = m_parsers[connection];
        if (!parser)
            parser = std::make_unique<LibKelvra::CPqzParser>();
        parser->append(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        while (std::unique_ptr<CPqzMessage> request = parser->nextMessage()) {
            // Recorded before the script is applied, so silent requests count as well.
            m_requests.push_back(*request);
            const auto scripted = m_script.find(request->oid());
            const Reply reply = scripted != m_script.end() ? scripted->second : Reply();
            if (reply.silent)
                continue;
            CPqzMessage answer;
            // A negative oid in the reply means the request's own.
            answer.setOid(reply.oid < 0 ? request->oid() : static_cast<std::uint16_t>(reply.oid));
            answer.setMessageType(reply.messageType);
            answer.setResultCode(reply.resultCode);
            answer.setSequenceNumber(request->sequenceNumber());
            answer.setVersionOctet(request->versionOctet());
            // Runs after the standard fields and can override them. m_mutex is held here, so it
            // must not call methods that lock it.
            if (reply.fill)
                reply.fill(answer);
            const std::string bytesOut = frame(answer, request->version());
            if (reply.held)
                m_held.push_back({connection, bytesOut});
            else
                answers += bytesOut;
        }
        // Waiters wake before the answers are sent below, so waitForRequests() returning doesn't
        // mean the client has its answer.
        m_changed.notify_all();
    }
    if (answers.empty())
        return;
    try {
        m_tcp.sendTo(connection, answers);
    } catch (const std::runtime_error&) {
        // The client closed the connection before its answer: nothing to deliver.
    }
}

}  // namespace PlyraTest
