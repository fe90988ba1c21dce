/*
 * Runs the projector's synchronised execution commands: queue requests, clear them, prepare,
 * execute and read the result. Queueing is the involved part: the queued commands run through
 * their ordinary handlers while a capturing communicator stands in for the real one, and the JSON
 * they write is sent as one "sync:queueRequests" call. The drawing lock and the hold on exchanges
 * span the whole capture, and the communicator is put back before anything is sent. The other
 * functions are single method calls, except that a failed execution has its error text parsed into
 * a list of failures per projector.
 */
#include "DeviceManager/Ombrin/commands/CommandActions.h"
#include "DeviceManager/Ombrin/commands/CommandSupport.h"
#include "Common/HalvaneException.h"
#include "Common/JsonCompat.h"
#include "Common/Utf.h"
#include "Communicator/JsonStringStreamCommunicator.h"
#include "Device/Commands/DeviceCommands.h"
#include "DeviceManager/Jaydev/DeviceMessage.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include <log4cxx/logger.h>
#include <algorithm>
#include <cctype>
#include <mutex>

namespace Ombrin::Commands {

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Ombrin.OmbrinDevice");

// Puts the interpreter's communicator back however the capture ends.
class CommunicatorRestore {
public:
    // Takes over after the swap has been made and does not own `previous`; the interpreter must
    // outlive this object.
    CommunicatorRestore(Jaydev::JsonInterpreter& interpreter, Communicator* previous)
        : m_interpreter(interpreter), m_previous(previous) {}
    ~CommunicatorRestore() { restore(); }
    CommunicatorRestore(const CommunicatorRestore&) = delete;
    CommunicatorRestore& operator=(const CommunicatorRestore&) = delete;
    // Works once: the early call at the end of a capture clears the flag, so the destructor then
    // does nothing. The destructor covers exits by exception.
    void restore() {
        if (m_active)
            m_interpreter.setCommunicator(m_previous, false);
        m_active = false;
    }

private:
    Jaydev::JsonInterpreter& m_interpreter;
    Communicator* m_previous;
    bool m_active = true;
};

// Appends the JSON request of each complete line of `text`; a line that does not parse fails.
void appendRequestLines(const std::string& text, Json::Value& requests) {
    // Takes text up to each newline, then jumps to the next '{', skipping whatever lies between.
    // The text {"a":1}, a newline, a blank line, {"b":2} and a newline gives two requests.
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        // A tail without its newline is not a complete line and is dropped.
        if (end == std::string::npos)
            return;
        const std::string line = text.substr(start, end - start);
        Json::Value request;
        if (!Common::JsonCompat::parse(line, request))
            throw D2::Exceptions::CommandParameterValidationException(
                cmdClassName<D2::RunSyncQueueRequests>(), "Creating json value from request string: " + line);
        requests.append(request);
        start = text.find('{', end);
        if (start == std::string::npos)
            return;
    }
}

// The requests that the commands' own handlers write, captured instead of sent.
Json::Value captureRequests(OmbrinDevice& device, const std::vector<std::shared_ptr<D2::Cmd>>& commands) {
    const std::string& queueName = cmdClassName<D2::RunSyncQueueRequests>();
    Json::Value requests(Json::arrayValue);
    Jaydev::JsonInterpreter& interpreter = *device.getInterpreter();
    // Declared before the locks and the restoring guard, so it is destroyed after them: the
    // interpreter has its former communicator again before this one goes.
    JsonStringStreamCommunicator capture(Common::utf8ToWide(queueName + "_std::stringstream"));
    // Heartbeats, message steps and other threads' exchanges wait for the capture to end, so
    // that none goes into the capture or takes one of its replies. A queued drawing command takes
    // the drawing lock inside; it is taken first here, as the drawing commands take it before
    // their exchanges.
    std::lock_guard<std::recursive_mutex> drawing(device.drawingMutex());
    auto held = interpreter.holdExchanges();
    // The swap happens while the argument is evaluated, and the communicator it answers is the one
    // the guard puts back.
    CommunicatorRestore restore(interpreter, interpreter.setCommunicator(&capture, false));
    // The null check must come first, since the support check dereferences the command. One bad
    // command abandons the whole capture, so a partial queue is not sent.
    for (const std::shared_ptr<D2::Cmd>& command : commands) {
        if (!command)
            throw D2::Exceptions::CommandParameterValidationException(queueName, "Empty command in queue");
        if (!device.supports(*command))
            throw D2::Exceptions::CommandNotSupportedException(*command);
        // No callbacks are passed, so a handler that reports to a failure callback when one is
        // set, as runEnableSsl does, raises here instead. The text is taken after each command,
        // which keeps the requests in queue order.
        device.execInternal(command, D2::CmdResultCallbacks{});
        appendRequestLines(capture.takeText(), requests);
    }
    restore.restore();
    // A difference in counts is logged and not refused, as a handler may write several requests or
    // none.
    if (requests.empty() || requests.size() != commands.size())
        LOG4CXX_DEBUG(logger, "command queue size: " << commands.size()
                                                     << ", formatted request queue size: " << requests.size());
    return requests;
}

// A null result passes as success; only an error reply raises.
void failOnError(const Jaydev::DeviceMessage& reply, const std::string& typeName) {
    if (reply.isResultError())
        throw D2::Exceptions::CmdResponseIndicatesFailureException(typeName, replyFailureText(reply));
}

// A missing member reads as 0, so a failure entry without a code is still reported.
int readInt(const Json::Value& object, const char* name) {
    return Common::JsonCompat::hasMember(object, name) ? Common::JsonCompat::asIntOrRuntimeError(object[name]) : 0;
}

std::string readString(const Json::Value& object, const char* name) {
    return Common::JsonCompat::hasMember(object, name) ? Common::JsonCompat::asStringOrRuntimeError(object[name])
                                                       : std::string();
}

}  // namespace

// Two class names are in play: an empty list or a failed capture is reported under
// RunSyncQueueRequests, a refusal by the projector under `typeName`.
void queueSyncRequests(OmbrinDevice& device, const std::string& typeName,
                       const D2::SyncQueueRequestsParameters& parameters) {
    const std::string& queueName = cmdClassName<D2::RunSyncQueueRequests>();
    if (parameters.requests.empty())
        throw D2::Exceptions::CommandParameterValidationException(queueName, "Nothing to queue");
    Json::Value requests;
    std::string error;
    // Failures of either exception family are reduced to text and raised again as one parameter
    // failure. The second family keeps its message as wide text, hence the conversion.
    try {
        requests = captureRequests(device, parameters.requests);
    } catch (const std::exception& e) {
        error = e.what();
    } catch (const HalvaneExceptionBase& e) {
        error = Common::wideToUtf8(e.message);
    }
    if (!error.empty())
        throw D2::Exceptions::CommandParameterValidationException(queueName, error);
    // The capture is over by now, so this call goes out through the real communicator.
    Json::Value params(Json::objectValue);
    params["requests"] = requests;
    failOnError(device.getInterpreter()->sendMethodMsg("sync:queueRequests", params), typeName);
}

void clearSyncRequests(OmbrinDevice& device, const std::string& typeName) {
    failOnError(device.getInterpreter()->sendMethodMsg("sync:clearRequests"), typeName);
}

void prepareSyncExecution(OmbrinDevice& device, const std::string& typeName,
                          const D2::SyncPrepareToExecuteParameters& parameters) {
    Json::Value params(Json::objectValue);
    params["master"] = parameters.master;
    // -1 leaves the time-out out of the request; other values, 0 included, are sent as given.
    if (parameters.timeoutInUsec != -1)
        params["timeoutInUsec"] = parameters.timeoutInUsec;
    failOnError(device.getInterpreter()->sendMethodMsg("sync:prepareToExecute", params), typeName);
}

void executeSync(OmbrinDevice& device, const std::string& typeName, const D2::SyncExecuteParameters& parameters) {
    // Starts as JSON null and turns into an object when a member is first assigned, so null later
    // means that nothing was set. A time-out of 500 without slaves gives {"timeoutInUsec":500}; a
    // time-out of -1 without slaves stays null and becomes ["", null].
    Json::Value params;
    if (!parameters.slaves.empty()) {
        Json::Value slaves(Json::arrayValue);
        for (const std::string& slave : parameters.slaves)
            slaves.append(slave);
        params["slaves"] = slaves;
    }
    if (parameters.timeoutInUsec != -1)
        params["timeoutInUsec"] = parameters.timeoutInUsec;
    if (params.isNull()) {
        // Nothing to say: the projector is sent an empty text and null.
        params = Json::Value(Json::arrayValue);
        params.append("");
        params.append(Json::Value());
    }
    const Jaydev::DeviceMessage reply = device.getInterpreter()->sendMethodMsg("sync:execute", params);
    if (!reply.isResultNullOrError())
        return;
    const std::string text = reply.getErrorString();
    // The error text may wrap the JSON in other words, so the part from the first '{' to the last
    // '}' is cut out: failed {"error":{"code":3}} now gives {"error":{"code":3}}. Text without
    // such a pair is reported as an ordinary failed response.
    const std::size_t open = text.find('{');
    const std::size_t close = text.rfind('}');
    if (text.empty() || open == std::string::npos || close == std::string::npos || close < open)
        throw D2::Exceptions::CmdResponseIndicatesFailureException(typeName, replyFailureText(reply));
    const std::string part = text.substr(open, close - open + 1);
    Json::Value parsed;
    if (!Common::JsonCompat::parse(part, parsed))
        throw D2::Exceptions::CmdResponseIndicatesFailureException(
            typeName, "We couldn't parse a valid json object from: " + part);
    const Json::Value error = Common::JsonCompat::member(parsed, "error");
    std::vector<D2::Exceptions::CmdSyncExecuteException::Failure> failures;
    const Json::Value listed = Common::JsonCompat::member(parsed, "failures");
    // A missing or different "failures" member leaves the list empty; the sync exception is raised
    // all the same.
    if (listed.isArray()) {
        for (const Json::Value& element : listed) {
            D2::Exceptions::CmdSyncExecuteException::Failure failure;
            failure.code = readInt(element, "code");
            failure.message = readString(element, "message");
            // Presence is tested first, so an entry without this member counts as having no result
            // available.
            failure.executionResultAvailable = Common::JsonCompat::hasMember(element, "executionResultAvailable") &&
                                               readFlag(element["executionResultAvailable"]);
            failure.projector = readString(element, "projector");
            failures.push_back(std::move(failure));
        }
    }
    throw D2::Exceptions::CmdSyncExecuteException(readInt(error, "code"), readString(error, "message"),
                                                  std::move(failures));
}

std::string syncExecutionResult(OmbrinDevice& device, const std::string& typeName) {
    const Jaydev::DeviceMessage reply = device.getInterpreter()->sendMethodMsg("sync:getExecutionResult");
    if (reply.isResultNullOrError())
        throw D2::Exceptions::CmdResponseIndicatesFailureException(typeName, replyFailureText(reply));
    Json::StreamWriterBuilder styled;
    // The writer spreads the value over indented lines; the whitespace is then removed, so an
    // object with one member comes back as {"a":1} on a single line.
    styled["indentation"] = "   ";
    std::string text = Json::writeString(styled, reply.getValue());
    text.erase(std::remove_if(
                   text.begin(), text.end(),
                   [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }),
               text.end());
    return text;
}

}  // namespace Ombrin::Commands
