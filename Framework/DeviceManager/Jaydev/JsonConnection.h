#pragma once

#include "DeviceManager/Jaydev/Export.h"
#include "DeviceManager/Jaydev/MarshalJson.h"
#include <json/json.h>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

class Communicator;
class Connector;

namespace Jaydev {

/// The registry key under which a typed call reads its result of type T. Adapters whose
/// result travels under another key (a "long", a "WarpItem" list) specialise it.
template <typename T>
struct JsonResultKey;
template <>
struct JsonResultKey<int> {
    static const char* key() { return "int"; }
};
template <>
struct JsonResultKey<unsigned int> {
    static const char* key() { return "unsigned int"; }
};
template <>
struct JsonResultKey<bool> {
    static const char* key() { return "bool"; }
};
template <>
struct JsonResultKey<float> {
    static const char* key() { return "float"; }
};
template <>
struct JsonResultKey<double> {
    static const char* key() { return "double"; }
};
template <>
struct JsonResultKey<std::string> {
    static const char* key() { return "std::string"; }
};
template <>
struct JsonResultKey<std::wstring> {
    static const char* key() { return "std::wstring"; }
};
template <>
struct JsonResultKey<std::vector<int>> {
    static const char* key() { return "std::vector<int>"; }
};
template <>
struct JsonResultKey<Json::Value> {
    static const char* key() { return "Json::Value"; }
};

/// The JSON-RPC 2.0 client of one device link: writes a request as compact JSON text with a
/// line feed and a NUL, reads the NUL-ended texts that come back and hands back the reply
/// whose id is the request's. Replies to one of the 16 requests before (late replies after a
/// time-out) are dropped, at most 16 per exchange. An exchange has one deadline, its time-out
/// counted from the send: however many late replies come, the call ends with the time-out
/// text once that has passed (at the latest one read of the communicator later).
///
/// Connections over one communicator share one id counter while they live, so that a late
/// reply is never taken for another connection's request. Alone, a connection numbers its
/// requests 1, 2, 3, ...
///
/// Threads: exchanges and sendMsg on one connection run one after the other (a recursive lock
/// held from writing to reading); every exchange holds the communicator's Connector, so
/// connections over one communicator do not interleave either. readMsg takes only the
/// Connector: callers that mix it with exchanges hold an ExchangeScope around both.
class JAYDEV_EXPORT JsonConnection {
public:
    static constexpr bool kRequiresId = true;
    static constexpr bool kDoesNotRequireId = false;
    /// The receive buffer; one read asks for at most one byte less.
    static constexpr int kBufferSize = 65536;
    /// The longest text accepted; longer ones fail and are skipped to their NUL.
    static constexpr std::size_t kMaxTextLength = 64u * 1024u * 1024u;
    /// Late replies accepted per exchange: the ids of the 16 requests before.
    static constexpr std::int64_t kLateReplyWindow = 16;
    /// How long one read of the communicator waits when a call has no deadline (time-out 0).
    static constexpr int kNoDeadlineReadMs = 1000;

    /// A connection over `communicator` (null allowed: no exchange until one is set).
    explicit JsonConnection(Communicator* communicator);
    /// Neither closes nor deletes the communicator.
    ~JsonConnection();
    JsonConnection(const JsonConnection&) = delete;
    JsonConnection& operator=(const JsonConnection&) = delete;

    /// Switches to `communicator` and returns the previous one. Unread bytes stay and are
    /// read first. With `reset`, a connection alone on the communicator numbers from 1 again;
    /// without it ids go on above the old and the new communicator's counts. A null
    /// communicator keeps the log prefix.
    Communicator* setCommunicator(Communicator* communicator, bool reset);
    Communicator* getCommunicator() const;
    /// "[" + the communicator's location + "]".
    std::string getLogContext() const;
    /// The id of this connection's latest request (0 before the first).
    std::int64_t getNextId() const;

    /// One exchange: the reply's "result" (null when it has none).
    Json::Value callInternal(const std::string& method, const Json::Value& params, unsigned timeoutMs);
    /// One exchange with the result read as T through the registry key JsonResultKey<T>.
    template <typename T>
    T callInternal(const std::string& method, const Json::Value& params, unsigned timeoutMs) {
        if constexpr (std::is_void_v<T>) {
            callInternal(method, params, timeoutMs);
        } else {
            return callInternalAs<T>(JsonResultKey<T>::key(), method, params, timeoutMs);
        }
    }
    /// One exchange with the result read as T through the registry key `key`.
    template <typename T>
    T callInternalAs(const std::string& key, const std::string& method, const Json::Value& params, unsigned timeoutMs) {
        const Json::Value result = callInternal(method, params, timeoutMs);
        void* created = m_registry->fromJson(result, key);
        if (!created)
            throwNullResult();
        struct Release {
            MarshalJson* registry;
            const std::string& key;
            void* value;
            ~Release() { registry->destroy(key, value); }
        } release{m_registry, key, created};
        return T(*static_cast<T*>(created));
    }
    /// One exchange: the whole reply object.
    Json::Value callCommunicator(const std::string& method, const Json::Value& params,
                                 std::chrono::milliseconds timeout);

    /// Writes `request` with the next id, which it also sets in the caller's object.
    void sendMsg(Json::Value& request);
    /// One text read within `timeoutMs` (0: no deadline) and checked without requiring an id;
    /// null when nothing complete arrived.
    Json::Value readMsg(unsigned timeoutMs);

    /// Parses and checks one reply: HalvaneParseException when it is not a JSON object, lacks
    /// its id (when required) or carries an "error" member.
    static Json::Value checkResponse(const std::string& text, bool requiresId, const std::string& logContext);
    /// The request text: {"id","jsonrpc":"2.0","method","params"} compact, then a line feed.
    static std::string buildRequestString(const std::string& method, const Json::Value& id, const Json::Value& params);
    /// `request` with its "id" set to `id`, compact, then a line feed.
    static std::string buildRequestString(Json::Value& request, const Json::Value& id);
    /// `value` compact, then a line feed.
    static std::string buildRequestString(const Json::Value& value);
    /// True when "method", "params" and "jsonrpc" are there; else HalvaneParseException naming
    /// the first one missing.
    bool validKeysInRequest(const Json::Value& request) const;

    /// Holds the connection for a whole exchange made of sendMsg and readMsg calls: its lock,
    /// then the communicator's Connector. DeviceNotConnectedException when there is no link.
    class JAYDEV_EXPORT ExchangeScope {
    public:
        explicit ExchangeScope(JsonConnection& connection);
        ~ExchangeScope();
        ExchangeScope(const ExchangeScope&) = delete;
        ExchangeScope& operator=(const ExchangeScope&) = delete;

    private:
        std::unique_lock<std::recursive_mutex> m_lock;
        std::unique_ptr<Connector> m_connector;
    };

private:
    class IdCounter;

    Json::Value sendAndReplyInternal(const std::string& method, const Json::Value& params, unsigned timeoutMs);
    /// The next complete text without its NUL, or an empty text when the time ran out (a text
    /// begun is kept for the next read).
    std::string readResponse(unsigned timeoutMs);
    /// As readResponse, waiting until `deadline` on the library's clock (none when
    /// `hasDeadline` is false). `firstRead`: the communicator is read once even when the
    /// deadline has passed (the first read of a call); otherwise a passed deadline ends it.
    std::string readResponseUntil(std::int64_t deadline, bool hasDeadline, bool firstRead);
    /// Writes the text and its NUL in one call.
    void writeText(std::string& text);
    /// Takes the next id from the shared counter.
    std::int64_t takeNextId();
    /// Forgets what was received when the link is lost.
    void dropReceived();
    void clearText();
    static constexpr std::size_t kKeptTextCapacity = 1u << 20;
    [[noreturn]] static void throwNullResult();

    std::string m_logContext;
    Communicator* m_communicator = nullptr;  // borrowed
    std::unique_ptr<char[]> m_buffer;
    int m_readPos = 0;
    int m_bytesHeld = 0;
    std::int64_t m_requestCounter = 0;  // this connection's latest id
    std::shared_ptr<IdCounter> m_ids;   // shared with the other connections on the communicator
    MarshalJson* m_registry = nullptr;
    std::recursive_mutex m_requestLock;
    std::string m_text;       // the text being collected; keeps its capacity
    bool m_skipping = false;  // the rest of an over-long text is skipped up to its NUL
};

}  // namespace Jaydev
