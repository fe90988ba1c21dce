#include "FakeJsonRpcProjector.h"

#include <stdexcept>

namespace PlyraTest {

FakeJsonRpcProjector::FakeJsonRpcProjector() {
    listen();
    m_port = m_rpc->port();
}

FakeJsonRpcProjector::~FakeJsonRpcProjector() {
    kill();
}

void FakeJsonRpcProjector::listen() {
    int life = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        life = m_life;
    }
    auto rpc = std::make_unique<JsonRpcPeer>(m_port);
    rpc->setRecording(false);  // the projector keeps the records of every life itself
    rpc->setResponder([this, life](const JsonRpcPeer::Request& request) { return answer(life, request); });
    m_rpc = std::move(rpc);
}

void FakeJsonRpcProjector::setResult(const std::string& method, const Json::Value& result) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_errors.erase(method);
    m_results[method] = result;
}

void FakeJsonRpcProjector::setError(const std::string& method, int code, const std::string& message) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_results.erase(method);
    m_errors[method] = {code, message};
}

void FakeJsonRpcProjector::setResponder(Responder responder) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_responder = std::move(responder);
}

void FakeJsonRpcProjector::setHttpReply(const std::string& path, const std::string& json) {
    m_http.setReply(path, json);
}

void FakeJsonRpcProjector::setRecording(bool on) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_recording = on;
}

std::vector<FakeJsonRpcProjector::Request> FakeJsonRpcProjector::requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

bool FakeJsonRpcProjector::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_arrived.wait_for(lock, timeout, [&] { return m_requestCount >= count; });
}

std::vector<FakeJsonRpcProjector::Upload> FakeJsonRpcProjector::uploads() const {
    return m_http.requests();
}

bool FakeJsonRpcProjector::waitForUploads(std::size_t count, std::chrono::milliseconds timeout) {
    return m_http.waitForRequests(count, timeout);
}

void FakeJsonRpcProjector::push(const std::string& bytes) {
    if (!m_rpc)
        throw std::runtime_error("FakeJsonRpcProjector: killed, nothing to push on");
    m_rpc->push(bytes);
}

void FakeJsonRpcProjector::notify(const std::string& method, const Json::Value& params) {
    if (!m_rpc)
        throw std::runtime_error("FakeJsonRpcProjector: killed, nothing to notify on");
    m_rpc->notify(method, params);
}

void FakeJsonRpcProjector::kill() {
    m_rpc.reset();  // joins the peer's thread and ends its connections
    m_http.kill();
}

void FakeJsonRpcProjector::restart() {
    kill();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_life;
    }
    m_http.restart();
    listen();
}

std::vector<std::string> FakeJsonRpcProjector::answer(int life, const JsonRpcPeer::Request& request) {
    const Json::Value value = JsonRpcPeer::parse(request.text);
    Request record{life, request.connection, request.text};
    Responder responder;
    std::string reply;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_requestCount;
        if (m_recording)
            m_requests.push_back(record);
        m_arrived.notify_all();
        responder = m_responder;
        if (!responder && value.isObject() && value.isMember("id")) {
            const std::string method = value["method"].isString() ? value["method"].asString() : std::string();
            if (const auto error = m_errors.find(method); error != m_errors.end())
                reply = JsonRpcPeer::errorTo(value["id"], error->second.first, error->second.second);
            else if (const auto result = m_results.find(method); result != m_results.end())
                reply = JsonRpcPeer::replyTo(request, result->second);
            else
                reply = JsonRpcPeer::errorTo(value["id"], -32601, "Method not found");
        }
    }
    if (responder)
        return responder(record);
    if (reply.empty())
        return {};  // a notification, or a text that is no request
    return {reply};
}

}  // namespace PlyraTest
