#pragma once

#include "TcpPeer.h"

#include <set>
#include <string>

namespace PlyraTest {

/// An X server of our own on 127.0.0.1 (port 0), as far as the start of a connection goes: it
/// reads each client's set-up request and welcomes it (a screen of 1920 x 1080 and nothing
/// else), refuses it with a reason, or never answers. It answers no request after the set-up.
/// Its peer's thread does all socket work; it stops with the object.
class FakeXServer {
public:
    enum class Answer { Welcome, Refuse, Silence };

    explicit FakeXServer(Answer answer);

    /// The display name that reaches this server: "127.0.0.1:<port - 6000>" (X takes TCP port
    /// 6000 + display number); empty when the system gave a port below 6000.
    std::string display() const;
    /// Connections accepted so far.
    int connections() const { return m_peer.connections(); }

    /// The reason a refusal gives.
    static constexpr const char* kRefusal = "Authorization required, but no authorization protocol specified";

private:
    void received(int index);

    const Answer m_answer;
    std::set<int> m_answered;  // connections answered; read and written on the peer's thread only
    TcpPeer m_peer;            // last: its thread calls received() until it stops
};

}  // namespace PlyraTest
