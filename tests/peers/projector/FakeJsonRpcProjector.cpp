#include "FakeJsonRpcProjector.h"

#include <stdexcept>

namespace PlyraTest {

FakeJsonRpcProjector::Answer FakeJsonRpcProjector::Answer::withResult(const Json::Value& result) {
    Answer answer;
    answer.kind = Kind::Result;
    answer.result = result;
    return answer;
}

FakeJsonRpcProjector::Answer FakeJsonRpcProjector::Answer::withError(int code, const std::string& message) {
    Answer answer;
    answer.kind = Kind::Error;
    answer.code = code;
    answer.message = message;
    return answer;
}

FakeJsonRpcProjector::Answer FakeJsonRpcProjector::Answer::silence() {
    return Answer();
}

FakeJsonRpcProjector::Answer FakeJsonRpcProjector::Answer::raw(std::vector<std::string> sends) {
    Answer answer;
    answer.kind = Kind::Raw;
    answer.sends = std::move(sends);
    return answer;
}

FakeJsonRpcProjector::Answer& FakeJsonRpcProjector::Answer::thenNotify(const std::string& method,
                                                                       const Json::Value& params) {
    Json::Value notification(Json::objectValue);
    notification["jsonrpc"] = "2.0";
    notification["method"] = method;
    notification["params"] = params;
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    pushes.push_back(Json::writeString(builder, notification) + std::string(1, '\0'));
    return *this;
}

FakeJsonRpcProjector::Answer& FakeJsonRpcProjector::Answer::heldBack() {
    held = true;
    return *this;
}

FakeJsonRpcProjector::FakeJsonRpcProjector() : FakeJsonRpcProjector("127.0.0.1", 0) {}

FakeJsonRpcProjector::FakeJsonRpcProjector(const std::string& address, int port) : m_port(port), m_address(address) {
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
    auto rpc = std::make_unique<JsonRpcPeer>(m_address, m_port);
    rpc->setRecording(false);  // the projector keeps the records of every life itself
    rpc->setResponder([this, life](const JsonRpcPeer::Request& request) { return answer(life, request); });
    m_rpc = std::move(rpc);
}

void FakeJsonRpcProjector::setResult(const std::string& method, const Json::Value& result) {
    setAnswer(method, std::string(), Answer::withResult(result));
}

void FakeJsonRpcProjector::setError(const std::string& method, int code, const std::string& message) {
    setAnswer(method, std::string(), Answer::withError(code, message));
}

void FakeJsonRpcProjector::setResult(const std::string& method, const std::string& item, const Json::Value& result) {
    setAnswer(method, item, Answer::withResult(result));
}

void FakeJsonRpcProjector::setError(const std::string& method, const std::string& item, int code,
                                    const std::string& message) {
    setAnswer(method, item, Answer::withError(code, message));
}

void FakeJsonRpcProjector::setSilent(const std::string& method, const std::string& item) {
    setAnswer(method, item, Answer::silence());
}

void FakeJsonRpcProjector::setAnswer(const std::string& method, const std::string& item, Answer answer) {
    setAnswers(method, item, {std::move(answer)});
}

void FakeJsonRpcProjector::setAnswers(const std::string& method, const std::string& item, std::vector<Answer> answers) {
    if (answers.empty())
        throw std::invalid_argument("FakeJsonRpcProjector: an answer list needs at least one answer");
    std::lock_guard<std::mutex> lock(m_mutex);
    m_table[{method, item}] = Script{std::move(answers), 0};
}

void FakeJsonRpcProjector::clearAnswer(const std::string& method, const std::string& item) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_table.erase({method, item});
}

void FakeJsonRpcProjector::setResponder(Responder responder) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_responder = std::move(responder);
}

void FakeJsonRpcProjector::setMethodResponder(const std::string& method, Responder responder) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (responder)
        m_methodResponders[method] = std::move(responder);
    else
        m_methodResponders.erase(method);
}

void FakeJsonRpcProjector::hold(const Request& request, std::vector<std::string> sends) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_held.push_back({request, std::move(sends)});
}

std::size_t FakeJsonRpcProjector::releaseHeld() {
    std::vector<Held> held;
    int life = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        held.swap(m_held);
        life = m_life;
    }
    for (const Held& h : held) {
        if (h.request.life != life || !m_rpc)
            continue;  // its connection ended with its life
        try {
            for (const std::string& send : h.sends)
                m_rpc->tcp().sendTo(h.request.connection, send);
        } catch (const std::runtime_error&) {
            // The client closed the connection before its answer: nothing to deliver.
        }
    }
    return held.size();
}

std::size_t FakeJsonRpcProjector::heldCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_held.size();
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

std::size_t FakeJsonRpcProjector::count(const std::string& method, const std::string& item) const {
    std::size_t n = 0;
    for (const std::string& asked : items(method))
        if (item.empty() || asked == item)
            ++n;
    return n;
}

std::vector<std::string> FakeJsonRpcProjector::items(const std::string& method) const {
    std::vector<std::string> result;
    for (const Request& request : requests()) {
        auto [asked, item] = methodAndItem(request.text);
        if (asked == method)
            result.push_back(std::move(item));
    }
    return result;
}

std::pair<std::string, std::string> FakeJsonRpcProjector::methodAndItem(const std::string& text) {
    const Json::Value value = JsonRpcPeer::parse(text);
    if (!value.isObject() || !value["method"].isString())
        return {};
    const Json::Value& params = value["params"];
    std::string item;
    if (params.isArray() && !params.empty() && params[0u].isString())
        item = params[0u].asString();
    return {value["method"].asString(), item};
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
    std::vector<std::string> sends;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_requestCount;
        if (m_recording)
            m_requests.push_back(record);
        m_arrived.notify_all();
        responder = m_responder;
        const auto [method, item] = methodAndItem(request.text);
        if (!responder) {
            const auto own = m_methodResponders.find(method);
            if (own != m_methodResponders.end())
                responder = own->second;
        }
        if (!responder && value.isObject() && value.isMember("id")) {
            auto script = m_table.find({method, item});
            if (script == m_table.end())
                script = m_table.find({method, std::string()});
            if (script == m_table.end()) {
                sends.push_back(JsonRpcPeer::errorTo(value["id"], -32601, "Method not found"));
            } else {
                Script& s = script->second;
                const Answer& answer = s.answers[s.next];
                if (s.next + 1 < s.answers.size())
                    ++s.next;
                switch (answer.kind) {
                case Answer::Kind::Result: sends.push_back(JsonRpcPeer::replyTo(request, answer.result)); break;
                case Answer::Kind::Error:
                    sends.push_back(JsonRpcPeer::errorTo(value["id"], answer.code, answer.message));
                    break;
                case Answer::Kind::Raw: sends.insert(sends.end(), answer.sends.begin(), answer.sends.end()); break;
                case Answer::Kind::Silence: break;
                }
                sends.insert(sends.end(), answer.pushes.begin(), answer.pushes.end());
                if (answer.held) {
                    m_held.push_back({record, std::move(sends)});
                    sends.clear();
                }
            }
        }
    }
    if (responder)
        return responder(record);
    return sends;  // none for a notification, a text that is no request, or silence
}

}  // namespace PlyraTest
