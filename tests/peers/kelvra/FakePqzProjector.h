#pragma once

#include "TcpPeer.h"

#include "DeviceManager/Kelvra/clientapi/PqzMessage.h"
#include "DeviceManager/Kelvra/clientapi/PqzParser.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace PlyraTest {

/// A projector of the second family on a TcpPeer (127.0.0.1, port 0, its own thread, unless an
/// address and port are given). It cuts
/// each connection's octets into PQZ frames, records the requests and answers each by its OID
/// from a script; it also pushes unsolicited frames and raw octets. Scripting, pushing and the
/// request list may be used from any thread; the peer's thread answers.
class FakePqzProjector {
public:
    /// The answer to one OID. Unscripted OIDs get an empty answer with result 0.
    struct Reply {
        std::uint16_t resultCode = 0;
        std::uint8_t messageType = 2;
        /// The answer's OID; -1 answers with the request's.
        int oid = -1;
        /// Fills in the answer's parameters.
        std::function<void(LibKelvra::CPqzMessage&)> fill;
        /// No answer at all.
        bool silent = false;
        /// The answer is kept back until `releaseHeld`: a late answer, without waiting out time.
        bool held = false;
    };

    FakePqzProjector();
    /// On `address` (dotted IPv4, e.g. "127.0.0.7") at `port` (0: one the system chose), for
    /// tests that need the family's fixed port on a loopback host of their own.
    FakePqzProjector(const std::string& address, int port);
    ~FakePqzProjector();
    FakePqzProjector(const FakePqzProjector&) = delete;
    FakePqzProjector& operator=(const FakePqzProjector&) = delete;

    int port() const { return m_tcp.port(); }
    TcpPeer& tcp() { return m_tcp; }

    /// One parameter of a received request: its index, type octet and value octets.
    struct Parameter {
        std::uint32_t index;
        int type;
        std::string bytes;
        bool operator==(const Parameter& other) const {
            return index == other.index && type == other.type && bytes == other.bytes;
        }
    };
    /// A received request as the wire carried it.
    struct Recorded {
        std::uint16_t oid;
        std::uint8_t messageType;
        std::vector<Parameter> parameters;
    };

    void script(std::uint16_t oid, Reply reply);
    /// The requests received so far, each taken apart into OID, type and parameters.
    std::vector<Recorded> recorded() const;
    /// `message` taken apart; a parameter of a version-1 frame, which carries no types, has 255.
    static Recorded record(LibKelvra::CPqzMessage message);
    /// The requests received so far, in order, on every connection.
    std::vector<LibKelvra::CPqzMessage> requests() const;
    /// Waits until `count` requests arrived in all; false when `timeout` passed first.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    /// Sends the held answers, oldest first, on the connections their requests came on.
    void releaseHeld();
    /// Sends `message` encoded in `version` on the latest connection, as it stands.
    void push(const LibKelvra::CPqzMessage& message,
              LibKelvra::CPqzMessage::EVERSION version = LibKelvra::CPqzMessage::VERSION_2);
    /// A hostile projector: sends `bytes` on the latest connection from a thread of its own,
    /// again and again until `duration` has passed (once when it is zero), whether or not the
    /// client reads. `stopFlood` ends it early and returns when the thread has stopped.
    void flood(std::string bytes, std::chrono::milliseconds duration);
    /// Stops a flood; one still running ends by closing the latest connection (a send blocked
    /// on a client that reads no more returns then).
    void stopFlood();
    /// The frame of `message` in `version`, as the peer writes it.
    static std::string frame(const LibKelvra::CPqzMessage& message,
                             LibKelvra::CPqzMessage::EVERSION version = LibKelvra::CPqzMessage::VERSION_2);

private:
    struct Held {
        int connection;
        std::string bytes;
    };

    void receive(int connection, const std::string& bytes);

    mutable std::mutex m_mutex;  // guards everything below
    std::condition_variable m_changed;
    std::map<std::uint16_t, Reply> m_script;
    std::map<int, std::unique_ptr<LibKelvra::CPqzParser>> m_parsers;
    std::vector<LibKelvra::CPqzMessage> m_requests;
    std::vector<Held> m_held;
    bool m_flooding = false;  // a flood runs and has not been asked to stop
    std::thread m_flood;      // owned; joined by stopFlood
    TcpPeer m_tcp;            // last: its thread stops before the members above go
};

}  // namespace PlyraTest
