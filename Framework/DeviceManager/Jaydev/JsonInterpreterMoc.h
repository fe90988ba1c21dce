#pragma once

#include "DeviceManager/Jaydev/DeviceMessage.h"
#include "DeviceManager/Jaydev/Export.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include <json/json.h>
#include <deque>
#include <list>
#include <set>
#include <string>

namespace UnitTestJaydev {

/// An interpreter that answers from a script of expected requests and canned replies, for
/// code that holds an interpreter. It records what it answered, passes chosen methods to the
/// real link and can deliver a scripted message to the callbacks as the device would.
/// Ordered scripts are consumed front to back; unordered entries answer any number of times.
///
/// Threads: the script is filled and read on one thread (or the holder serialises access).
class JAYDEV_EXPORT JsonInterpreterMoc : public Jaydev::JsonInterpreter {
public:
    struct ResponseStruct {
        Jaydev::DeviceMessage reply;
        bool answered = false;
        Json::Value lastParams;
        std::list<Json::Value> paramsHistory;
    };

    explicit JsonInterpreterMoc(bool ordered = true);
    ~JsonInterpreterMoc() override;
    JsonInterpreterMoc(const JsonInterpreterMoc&) = delete;
    JsonInterpreterMoc& operator=(const JsonInterpreterMoc&) = delete;

    Json::Value getValue(const std::string& code) override;
    Json::Value setValue(const std::string& code, const Json::Value& value) override;
    Json::Value getAttributes(const std::string& code) override;
    Json::Value getProperties(const std::string& code) override;

    /// Appends an entry: `request` is answered with `reply`. The flag is kept with it.
    void addSequence(const Jaydev::DeviceMessage& request, Jaydev::DeviceMessage reply, bool flag);
    /// A copy of the state of the entry `message` matches; DeviceException when none does.
    ResponseStruct getResponseToMsg(const Jaydev::DeviceMessage& message) const;
    /// Passes the first entry's reply to the callbacks and removes the entry;
    /// DeviceException when the script is empty.
    void triggerSequence();
    /// Empties the script and the record; the bypass methods stay.
    void clearSequences();
    /// The oldest and the newest recorded request, removed; DeviceException when none is left.
    Jaydev::DeviceMessage popNextReceivedMsg();
    Jaydev::DeviceMessage popLastReceivedMsg();
    int expectedSize() const;
    int receivedSize() const;
    const Json::Value& getRequestMethod() const;
    const Json::Value& getRequestParams() const;
    /// Requests with this method go to the real link (setCommunicator) instead of the script.
    void addBypassMethod(const std::string& method);
    void removeAllBypassMethods();

    /// Code "result", parameters `value`.
    static Jaydev::DeviceMessage createResponse(const Json::Value& value);
    /// Code "result", parameters {"value": value}.
    static Jaydev::DeviceMessage createValueResponse(const Json::Value& value);
    /// No code, parameters {"error": true}.
    static Jaydev::DeviceMessage createErrorResponse();

protected:
    Jaydev::DeviceMessage sendAndGetReply(const Jaydev::DeviceMessage& message, unsigned timeoutMs) override;

private:
    struct Entry {
        Jaydev::DeviceMessage request;
        bool flag = false;  // kept, not consulted
        ResponseStruct response;
    };

    /// The index of the entry that matches `message`, or -1.
    int getSequenceIdx(const Jaydev::DeviceMessage& message) const;

    std::deque<Entry> m_expected;
    std::deque<Jaydev::DeviceMessage> m_received;
    std::set<std::string> m_bypassMethods;
    bool m_ordered = true;
    Json::Value m_requestMethod;
    Json::Value m_requestParams;
};

}  // namespace UnitTestJaydev
