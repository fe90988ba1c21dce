#pragma once

#include "DeviceManager/Jaydev/DeviceMessage.h"
#include "DeviceManager/Jaydev/Export.h"
#include <json/json.h>
#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class Communicator;

namespace Jaydev {

class JsonConnection;
class JsonParser;

/// The message-level JSON-RPC client of one device. The common sends never throw: a failed
/// exchange comes back as the get-message for "error" whose error text is the failure's.
/// Notifications, and replies that arrive while another reply is awaited, go to the callbacks
/// registered under their code ("notify") or method (one naming a notification).
///
/// Threads: any thread may call it. Each exchange and each polling step holds the request lock
/// and the connection from writing to reading; callbacks run on the thread that read the
/// message, holding the request lock and the callback lock (both recursive: a callback may
/// use this interpreter, but must not wait for another thread that does). Lock order: request
/// lock, the connection, the callback lock. setCommunicator only while no exchange runs.
class JAYDEV_EXPORT JsonInterpreter {
public:
    using Callback = std::function<void(DeviceMessage)>;
    using CallbackMap = std::multimap<std::string, Callback>;
    /// Valid until the entry is removed.
    using CallbackHandle = CallbackMap::iterator;

    /// The time-out of the common sends.
    static constexpr unsigned kSendTimeoutMs = 10000;
    /// The wait of one polling step.
    static constexpr unsigned kPollTimeoutMs = 50;

    explicit JsonInterpreter(Communicator* communicator);
    /// Sends nothing and leaves the communicator alone.
    virtual ~JsonInterpreter();
    JsonInterpreter(const JsonInterpreter&) = delete;
    JsonInterpreter& operator=(const JsonInterpreter&) = delete;

    /// "get" with the code; the reply's parameters.
    virtual Json::Value getValue(const std::string& code);
    /// "set" with the code and the value; the reply's parameters.
    virtual Json::Value setValue(const std::string& code, const Json::Value& value);
    virtual Json::Value getAttributes(const std::string& code);
    virtual Json::Value getProperties(const std::string& code);
    /// The method with the parameters `value` (null, an object or an array) or ["", value].
    virtual DeviceMessage sendMethodMsg(const std::string& method, const Json::Value& value);
    /// The method with the parameters [""].
    virtual DeviceMessage sendMethodMsg(const std::string& method);
    /// As sendMethodMsg with a value, waiting `timeoutMs`; every failure is thrown.
    virtual DeviceMessage sendMethodMsgWithTimeout(const std::string& method, const Json::Value& value,
                                                   unsigned timeoutMs);
    /// The reply, or the error reply of a failure; never throws.
    virtual DeviceMessage sendMsgAndCatchExceptions(const DeviceMessage& message);
    /// The set-message for code and value under `method`.
    virtual DeviceMessage sendMsg(const std::string& method, const std::string& code, const Json::Value& value);
    /// The get-message for the code under `method`.
    virtual DeviceMessage sendMsg(const std::string& method, const std::string& code);
    /// `method` with null parameters and no code.
    virtual DeviceMessage sendMsg(const std::string& method);
    /// Sends each message in order; replies are dropped and a failure does not stop the rest.
    virtual void sendBatchMessage(const std::list<DeviceMessage*>& messages);

    CallbackHandle addCallback(const std::string& name, Callback callback);
    void removeCallback(CallbackHandle handle);
    void setEmitMessages(bool emit);
    /// One polling step: reads at most one message within 50 ms and passes it to the
    /// callbacks. Failures are thrown.
    void processMessages();
    /// Switches the link and returns the one used before. With `recreate` the connection is
    /// made anew (ids from 1 when alone, nothing buffered); without, it keeps ids and bytes.
    Communicator* setCommunicator(Communicator* communicator, bool recreate);
    /// Holds the request lock until the guard goes: exchanges and polling steps of other threads
    /// wait, this thread's go on (the lock is recursive). A caller that swaps the communicator
    /// for a while holds it around the swap, so that nothing else goes to the borrowed link.
    std::unique_lock<std::recursive_mutex> holdExchanges();
    JsonParser* getParser() const;

protected:
    /// The reply whose id is the request's; throws on failure and after `timeoutMs`.
    virtual DeviceMessage sendAndGetReply(const DeviceMessage& message, unsigned timeoutMs);
    /// Passes a message to the callbacks of its code ("notify") or of its method (one that
    /// contains "Notify" or "notify"), in the order of registration. A callback that throws
    /// is logged; the others still run.
    void emitMessage(const DeviceMessage& message);
    /// The connection's log prefix.
    std::string logContext() const;

private:
    std::unique_ptr<JsonConnection> m_connection;
    std::unique_ptr<JsonParser> m_parser;
    CallbackMap m_callbacks;  // guarded by m_callbackLock
    std::recursive_mutex m_requestLock;
    // Exchanges in progress on the thread holding m_requestLock, innermost last, and the
    // replies an inner exchange (started by a callback during a wait) read for an outer
    // one; both guarded by m_requestLock.
    std::vector<Json::Value> m_waitingIds;
    std::vector<std::pair<Json::Value, Json::Value>> m_repliesForOuterExchanges;
    std::recursive_mutex m_callbackLock;
    std::atomic<bool> m_emitMessages{true};
};

}  // namespace Jaydev
