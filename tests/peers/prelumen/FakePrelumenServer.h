#pragma once

#include "JsonRpcPeer.h"
#include "Testing/FakeNamedPipeServer.h"
#include <json/json.h>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace PlyraTest {

/// How a Prelumen endpoint answers: a table of method -> result (methods not in it get an
/// error reply), with "Interface::hasInterface" answered from the set of offered interfaces.
/// Methods in `silentTo` are recorded and never answered.
struct PrelumenAnswers {
    std::map<std::string, Json::Value> results;
    std::set<std::string> silentTo;
    /// Answered by "Interface::hasInterface"; empty with `refuseInterfaceQuestions`: an error.
    std::set<std::string> interfaces;
    bool refuseInterfaceQuestions = false;

    /// The reply text (NUL-ended) to one request text; empty for silence.
    std::string reply(const std::string& request) const;
};

/// A projector endpoint of a Prelumen server on TCP 127.0.0.1 (port 0, or the one given),
/// recording every request.
class PrelumenTcpEndpoint {
public:
    explicit PrelumenTcpEndpoint(PrelumenAnswers answers, const std::string& address = "127.0.0.1", int port = 0);
    int port() const { return m_peer.port(); }
    /// The methods asked, in order.
    std::vector<std::string> methods() const;
    /// The parameters of each request, in order.
    std::vector<Json::Value> params() const;
    int count(const std::string& method) const;
    JsonRpcPeer& peer() { return m_peer; }

private:
    const PrelumenAnswers m_answers;
    JsonRpcPeer m_peer;
};

/// An endpoint on a named pipe (a Unix-domain socket in `folder`, as NamedPipeCommunicator
/// makes them): the local Prelumen server itself ("Prelumen") or one of its projectors.
class PrelumenPipeEndpoint {
public:
    PrelumenPipeEndpoint(const std::string& folder, const std::string& name, PrelumenAnswers answers);
    std::vector<std::string> methods() const;

private:
    std::string answer(const std::string& received);

    const PrelumenAnswers m_answers;
    mutable std::mutex m_mutex;  // guards m_pending and m_methods
    std::string m_pending;
    std::vector<std::string> m_methods;
    PlatformTesting::FakeNamedPipeServer m_server;  // last: its thread calls answer
};

/// The local Prelumen server: on the pipe "Prelumen" it answers "Prelumen::getProjectorPipes"
/// with `pipes`, or, when `silent`, records the question and holds its answer.
class FakePrelumenServer {
public:
    FakePrelumenServer(const std::string& folder, const std::vector<std::string>& pipes, bool silent = false);
    std::vector<std::string> methods() const { return m_local.methods(); }

private:
    PrelumenPipeEndpoint m_local;
};

/// A list of texts as a JSON array.
Json::Value textList(const std::vector<std::string>& texts);

}  // namespace PlyraTest
