/*
 * Plays a JSON-RPC scene service over a WebSocketPeer, which passes each received message to
 * answer() on its own thread and sends back the texts it returns. answer() records the request,
 * then builds the reply from the projector list or the table of routed results. Tests fill these
 * and read the record from other threads, so one mutex covers them all.
 */
#include "FakeSceneService.h"

namespace PlyraTest {

namespace {

std::string compact(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

// Text that is not valid JSON becomes a null value instead of an exception, so answer() can still
// record it.
Json::Value parsed(const std::string& text) {
    Json::Value value;
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors))
        return Json::Value();
    return value;
}

Json::Value notFound(const Json::Value& id) {
    Json::Value reply(Json::objectValue);
    reply["jsonrpc"] = "2.0";
    reply["id"] = id;
    reply["error"]["code"] = -32601;
    reply["error"]["message"] = "Method not found";
    return reply;
}

}  // namespace

// The peer may call answer() as soon as it listens, before this constructor returns. The members
// answer() uses are declared before m_peer and so are already built. The projector list starts as
// an empty array, not null, so discovery has a result from the start.
FakeSceneService::FakeSceneService(const WebSocketPeer::Tls* tls)
    : m_projectors(Json::arrayValue),
      m_peer(std::make_unique<WebSocketPeer>(tls, [this](const std::string& text) { return answer(text); })) {}

FakeSceneService::~FakeSceneService() {
    m_peer.reset();
}

void FakeSceneService::setProjectors(const Json::Value& result) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_projectors = result;
}

void FakeSceneService::setRoutedResult(const std::string& target, const std::string& method,
                                       const Json::Value& result) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_routed[{target, method}] = result;
}

std::string FakeSceneService::url(const std::string& host, const std::string& path) const {
    return m_peer->url(host) + path;
}

std::vector<Json::Value> FakeSceneService::requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

std::size_t FakeSceneService::count(const std::string& method) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::size_t found = 0;
    for (const Json::Value& request : m_requests)
        found += request["method"].asString() == method ? 1 : 0;
    return found;
}

std::vector<std::string> FakeSceneService::answer(const std::string& text) {
    const Json::Value request = parsed(text);
    std::lock_guard<std::mutex> lock(m_mutex);
    // Recorded before any check, so notifications and unparsable messages (as null) also appear in
    // requests().
    m_requests.push_back(request);
    if (!request.isObject() || !request.isMember("id"))
        return {};
    const std::string method = request["method"].asString();
    Json::Value reply(Json::objectValue);
    reply["jsonrpc"] = "2.0";
    reply["id"] = request["id"];
    if (method == "projector:discover") {
        if (!m_projectors.isNull())
            reply["result"] = m_projectors;
        return {compact(reply)};
    }
    if (method != "route:message")
        return {compact(notFound(request["id"]))};
    const Json::Value& params = request["params"];
    // The routed request travels as JSON text inside a JSON string, so it is parsed a second time
    // here and its reply is written to text again below.
    const Json::Value routed = parsed(params["message"].asString());
    // Both target and method must match: a result set for ("p1", "play") does not answer "play"
    // sent to "p2".
    const auto it = m_routed.find({params["to"].asString(), routed["method"].asString()});
    Json::Value inner(Json::objectValue);
    if (it == m_routed.end()) {
        inner = notFound(routed["id"]);
    } else {
        inner["jsonrpc"] = "2.0";
        inner["id"] = routed["id"];
        inner["result"] = it->second;
    }
    // The two replies keep their own ids. With outer id 7 and inner id 1, the client gets a reply
    // with id 7 whose message text holds a reply with id 1. An unknown routed method is thus an
    // error inside a successful outer reply.
    reply["result"]["message"] = compact(inner);
    return {compact(reply)};
}

bool FakeSceneService::waitForClosedConnections(int count, std::chrono::milliseconds timeout) {
    return m_peer->waitForClosedConnections(count, timeout);
}

}  // namespace PlyraTest
