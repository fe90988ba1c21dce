/*
 * Cuts the bytes that arrive on the TcpPeer's thread into NUL-terminated requests and sends back
 * what the responder or the result table gives for each. received() keeps unfinished bytes per
 * connection, counts and records finished requests under the mutex and wakes waiters; only then,
 * with the mutex released, does it call answer() and send. Other threads change the answers and
 * read the record through the same mutex.
 */
#include "JsonRpcPeer.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace PlyraTest {
namespace {

// An empty indentation makes JsonCpp write everything on one line. Object members come out sorted
// by key, whatever order they were set in.
std::string compact(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

}  // namespace

JsonRpcPeer::JsonRpcPeer(int port) : JsonRpcPeer("127.0.0.1", port) {}

JsonRpcPeer::JsonRpcPeer(const std::string& address, int port) : m_tcp(address, port) {
    m_tcp.setReceiver([this](int connection, const std::string& bytes) { received(connection, bytes); });
}

JsonRpcPeer::~JsonRpcPeer() = default;

void JsonRpcPeer::setResponder(Responder responder) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_responder = std::move(responder);
}

void JsonRpcPeer::setResult(const std::string& method, const Json::Value& result) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_results[method] = result;
}

void JsonRpcPeer::setRecording(bool on) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_recording = on;
    }
    // Called after m_mutex is released, so this lock and the TcpPeer's own are not held together.
    m_tcp.setRecording(on);
}

std::vector<JsonRpcPeer::Request> JsonRpcPeer::requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

bool JsonRpcPeer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Compares the running count, not the size of the record, so waiting also works while
    // recording is off. The count covers requests since construction, not since this call.
    return m_arrived.wait_for(lock, timeout, [&] { return m_requestCount >= count; });
}

void JsonRpcPeer::push(const std::string& bytes) {
    m_tcp.send(bytes);
}

void JsonRpcPeer::notify(const std::string& method, const Json::Value& params) {
    Json::Value message(Json::objectValue);
    message["jsonrpc"] = "2.0";
    message["method"] = method;
    message["params"] = params;
    // The NUL is built by count because a "\0" literal would convert to an empty string.
    push(compact(message) + std::string(1, '\0'));
}

Json::Value JsonRpcPeer::parse(const std::string& text) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors))
        return Json::Value();
    return value;
}

Json::Value JsonRpcPeer::idOf(const std::string& text) {
    static const char prefix[] = "{\"id\":";
    if (text.compare(0, sizeof prefix - 1, prefix) == 0) {
        const char* begin = text.c_str() + sizeof prefix - 1;
        char* end = nullptr;
        const long long id = std::strtoll(begin, &end, 10);
        // For {"id":42,"method":... the number ends at the comma and 42 is returned. A string id
        // leaves `end` at `begin`, and 1.5 stops at the point; both fall through to the full
        // parse.
        if (end != begin && (*end == ',' || *end == '}'))
            return Json::Value(static_cast<Json::Int64>(id));
    }
    return parse(text)["id"];
}

std::string JsonRpcPeer::replyTo(const Request& request, const Json::Value& result) {
    Json::Value reply(Json::objectValue);
    reply["id"] = idOf(request.text);
    reply["jsonrpc"] = "2.0";
    reply["result"] = result;
    return compact(reply) + std::string(1, '\0');
}

std::string JsonRpcPeer::errorTo(const Json::Value& id, int code, const std::string& message) {
    Json::Value reply(Json::objectValue);
    reply["error"]["code"] = code;
    reply["error"]["message"] = message;
    reply["id"] = id;
    reply["jsonrpc"] = "2.0";
    return compact(reply) + std::string(1, '\0');
}

std::vector<std::string> JsonRpcPeer::answer(const Request& request) {
    Responder responder;
    Json::Value result;
    bool known = false;
    std::string method;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Copied so that it runs without the lock and may itself call setResult() or requests().
        responder = m_responder;
    }
    // A responder that is set takes every request; the table is not consulted, even when it
    // returns no sends.
    if (responder)
        return responder(request);
    method = parse(request.text)["method"].asString();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_results.find(method);
        known = found != m_results.end();
        if (known)
            result = found->second;
    }
    if (known)
        return {replyTo(request, result)};
    return {errorTo(idOf(request.text), -32601, "Method not found")};
}

void JsonRpcPeer::received(int connection, const std::string& bytes) {
    std::vector<Request> complete;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // With "ab" and then "c\0d" arriving, the first call leaves "ab" here; the second
        // completes "abc" and leaves "d".
        std::string& pending = m_pending[connection];
        std::size_t from = 0;
        for (;;) {
            const std::size_t nul = bytes.find('\0', from);
            if (nul == std::string::npos) {
                pending.append(bytes, from, std::string::npos);
                break;
            }
            pending.append(bytes, from, nul - from);
            from = nul + 1;
            if (pending.empty())
                continue;
            complete.push_back(Request{connection, std::move(pending)});
            // A moved-from string has unspecified contents, so it is emptied before the next
            // request is gathered.
            pending.clear();
        }
        m_requestCount += complete.size();
        if (m_recording)
            m_requests.insert(m_requests.end(), complete.begin(), complete.end());
        // Waiters wake before the answers go out, so a return from waitForRequests() does not mean
        // that the reply was sent.
        m_arrived.notify_all();
    }
    // The lock must be gone by now: answer() takes m_mutex again, and it is not recursive.
    for (const Request& request : complete) {
        for (const std::string& send : answer(request)) {
            try {
                m_tcp.sendTo(connection, send);
            } catch (const std::exception&) {
                return;  // the connection went away; the client sees that on its own
            }
        }
    }
}

}  // namespace PlyraTest
