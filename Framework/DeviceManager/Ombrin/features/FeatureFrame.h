#pragma once

#include "DeviceManager/Jaydev/DeviceMessage.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include "Devices/Values.h"
#include "DeviceHub/BaseInterface.h"
#include <json/json.h>
#include <log4cxx/logger.h>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class Device;

// What the family's feature interfaces share: the reads of replies and notifications, the
// listener messages by item code, the notification handlers on the shared interpreter and the
// current observer with its lock.
namespace Ombrin {

/// Reads of reply and notification values with the texts of the JSON library the projectors'
/// peers were written against (std::runtime_error). Null reads as 0, false or "".
int readInt(const Json::Value& value);
/// Raises "Negative integer can not be converted to unsigned integer" for a negative number.
unsigned readUnsigned(const Json::Value& value);
bool readBool(const Json::Value& value);
/// UTF-8 text as wide text; a number, array or object raises "Type is not convertible to string".
std::wstring readText(const Json::Value& value);
/// An array of [number, text] pairs; null gives an empty list.
std::vector<TestPatternItem> readPairList(const Json::Value& list);

/// The result of a reply, or null when the exchange failed or the projector answered an error
/// (the interpreter's failure reply carries {"error": true}, which is no result).
Json::Value resultOf(const Jaydev::DeviceMessage& reply);
/// "get" with [code]: the result, or null after a failure.
Json::Value getResult(Jaydev::JsonInterpreter& interpreter, const std::string& code);
/// "getProperties" with [code]: the result, or null after a failure.
Json::Value getPropertiesResult(Jaydev::JsonInterpreter& interpreter, const std::string& code);

/// Logs at warn "Result null or error sending json message; message: " with the reply's text.
void warnNullOrError(const log4cxx::LoggerPtr& logger, const Jaydev::DeviceMessage& reply);

/// The item code or method of `key`, or "" when the table has none.
template <typename Key>
std::string lookupCode(const std::map<Key, std::string>& table, Key key) {
    const auto found = table.find(key);
    return found == table.end() ? std::string() : found->second;
}

/// Sends `method` with [code, true] for each code, in order; replies are not looked at.
void sendListenerMessages(Jaydev::JsonInterpreter& interpreter, const std::vector<std::string>& codes,
                          const std::string& method);

/// The interpreter an interface of the device-only form makes for itself.
std::shared_ptr<Jaydev::JsonInterpreter> makeInterpreterFor(Device* device);

/// Runs one step of a notification handler: whatever it raises (a member that does not
/// convert, an observer that throws) is logged at debug and dropped, so that nothing reaches
/// the thread that read the notification.
void runHandlerStep(const log4cxx::LoggerPtr& logger, const char* step, const std::function<void()>& body) noexcept;

/// The notification handlers one interface put on the interpreter, installed once and removed
/// by their handles.
///
/// Thread rule: any thread may install or remove; removal waits for a handler in flight (the
/// interpreter runs handlers under its callback lock), so once removeAll returns no handler of
/// this set runs or will run.
class HandlerSet {
public:
    using Handler = std::function<void(const Jaydev::DeviceMessage&)>;

    explicit HandlerSet(std::shared_ptr<Jaydev::JsonInterpreter> interpreter);
    ~HandlerSet();
    HandlerSet(const HandlerSet&) = delete;
    HandlerSet& operator=(const HandlerSet&) = delete;

    /// Adds the handlers, in order, under their names; only the first call adds anything.
    void installOnce(const std::vector<std::pair<std::string, Handler>>& handlers);
    bool installed() const;
    /// Removes every handler added; safe to call again.
    void removeAll();

private:
    std::shared_ptr<Jaydev::JsonInterpreter> m_interpreter;
    mutable std::mutex m_mutex;  // guards both members below; never held by a handler
    bool m_installed = false;
    std::vector<Jaydev::JsonInterpreter::CallbackHandle> m_handles;
};

/// The one observer of a feature that its notification handlers call.
///
/// Thread rule: any thread may set, forget or read it. A handler holds the lock while it calls
/// the observer, so forget() waits for a call in flight; the lock is recursive, so an observer
/// may deregister itself (or use its interface) inside its own call. Nobody holds it across
/// an exchange that another thread's handler would wait for.
template <typename ObserverType>
class ObserverSlot {
public:
    void set(ObserverType* observer) {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_current = observer;
    }
    /// Clears the slot when `observer` is the current one.
    void forget(Observer* observer) {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (m_current && static_cast<Observer*>(m_current) == observer)
            m_current = nullptr;
    }
    /// The lock that guards the slot (and whatever the interface keeps with it).
    std::unique_lock<std::recursive_mutex> lock() const { return std::unique_lock<std::recursive_mutex>(m_mutex); }
    /// The current observer or null; read it while holding lock().
    ObserverType* current() const { return m_current; }

private:
    mutable std::recursive_mutex m_mutex;
    ObserverType* m_current = nullptr;  // not owned
};

}  // namespace Ombrin
