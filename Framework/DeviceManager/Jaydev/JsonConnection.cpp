/*
 * Exchanges JSON texts, each ended by a NUL byte, with a device over a communicator. A call locks
 * the connection, takes an id, writes the request, then reads texts until the one with its id
 * arrives or the deadline passes. Bytes beyond the current text, and a text only partly received,
 * are kept in the connection for the next read. Connections on one communicator draw ids from a
 * shared counter, so that a late reply meant for one is not mistaken for an answer to another.
 * sendMsg and readMsg offer the two halves of an exchange separately.
 */
#include "DeviceManager/Jaydev/JsonConnection.h"

#include "DeviceManager/Jaydev/ProcessClock.h"
#include "Common/HalvaneException.h"
#include "Common/JsonCompat.h"
#include "Common/Utf.h"
#include "Communicator/Communicator.h"
#include "Communicator/Connector.h"
#include "Communicator/DeviceException.h"

#include <log4cxx/logger.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace Jaydev {
namespace {

log4cxx::LoggerPtr logger(log4cxx::Logger::getLogger("DeviceManager.Jaydev.JsonConnection"));

[[noreturn]] void throwParse(const char* file, int line, const std::string& text) {
    throw HalvaneParseException(file, line, Common::utf8ToWide(text));
}

// A macro so that the exception carries the file and line of the place that throws, not those of
// the helper.
#define JAYDEV_THROW_PARSE(text) throwParse(__FILE__, __LINE__, (text))

}  // namespace

/// The id counter of one communicator, shared by the connections on it while they live.
class JsonConnection::IdCounter {
public:
    /// The counter of `communicator`, made when no connection holds one.
    static std::shared_ptr<IdCounter> of(Communicator* communicator) {
        // Without a communicator there is nothing to share, so the counter stays out of the
        // registry and belongs to one connection.
        if (!communicator)
            return std::make_shared<IdCounter>();
        std::lock_guard<std::mutex> lock(registryMutex());
        // The entry is weak: it finds a counter while some connection holds it but does not keep
        // it alive. An expired entry, even one left at a reused address, yields a fresh counter.
        auto& entry = registry()[communicator];
        std::shared_ptr<IdCounter> counter = entry.lock();
        if (!counter) {
            counter = std::make_shared<IdCounter>();
            entry = counter;
        }
        // Entries of communicators no connection holds any more are dropped as they are met.
        for (auto it = registry().begin(); it != registry().end();)
            it = it->second.expired() ? registry().erase(it) : std::next(it);
        // The sweep cannot remove this entry, because the local pointer still holds its counter.
        return counter;
    }

    /// Whether `counter` is held by nobody but its one caller (and the registry's weak entry).
    static bool alone(const std::shared_ptr<IdCounter>& counter) {
        // Taken so that of() cannot hand the counter to another connection while the holders are
        // being counted.
        std::lock_guard<std::mutex> lock(registryMutex());
        return counter.use_count() == 1;
    }

    // Increments before returning, so the first id after a reset is 1 and 0 stays free for replies
    // with a null id.
    std::int64_t next() { return ++m_latest; }
    std::int64_t latest() const { return m_latest.load(); }
    void reset() { m_latest = 0; }
    /// Makes the next id greater than `count`.
    void raiseTo(std::int64_t count) {
        // Only ever raises. With the latest at 3 and a count of 7 it becomes 7 and the next id is
        // 8; with the latest at 12 nothing changes. A failed exchange reloads the current value,
        // so an increase by another thread ends the loop.
        std::int64_t current = m_latest.load();
        while (current < count && !m_latest.compare_exchange_weak(current, count)) {
        }
    }

private:
    static std::mutex& registryMutex() {
        static std::mutex mutex;
        return mutex;
    }
    // Guarded by registryMutex(); never destroyed, as connections may outlive static objects.
    static std::map<Communicator*, std::weak_ptr<IdCounter>>& registry() {
        static auto* entries = new std::map<Communicator*, std::weak_ptr<IdCounter>>();
        return *entries;
    }

    // Atomic because connections sharing the counter hold different request locks.
    std::atomic<std::int64_t> m_latest{0};
};

JsonConnection::JsonConnection(Communicator* communicator) : m_registry(&MarshalJson::instance()) {
    // Also creates the counter. The reset takes effect only if no other connection uses this
    // communicator; otherwise numbering continues after theirs.
    setCommunicator(communicator, true);
    m_buffer.reset(new char[kBufferSize]);
}

JsonConnection::~JsonConnection() = default;

// Moves the connection to another communicator, or to none, and returns the former one. Bytes and
// partial text already received are not touched here.
Communicator* JsonConnection::setCommunicator(Communicator* communicator, bool reset) {
    // Waits for a running exchange to end, so the communicator and counter never change in the
    // middle of one started by another thread.
    std::lock_guard<std::recursive_mutex> lock(m_requestLock);
    Communicator* previous = m_communicator;
    // Read before the old counter is let go; it is needed below to keep ids rising.
    const std::int64_t oldCount = m_ids ? m_ids->latest() : 0;
    if (!m_ids || communicator != m_communicator) {
        m_ids.reset();  // leave the old counter first, so that a lone connection can restart
        m_ids = IdCounter::of(communicator);
    }
    m_communicator = communicator;
    // Restarting a counter that others share would reuse ids they may still be waiting on, hence
    // the test. Otherwise the new counter is lifted past everything used so far: coming from 7 to
    // a counter at 3, the next id is 8.
    if (reset && IdCounter::alone(m_ids)) {
        m_ids->reset();
        m_requestCounter = 0;
    } else {
        m_ids->raiseTo(std::max(oldCount, m_requestCounter));
    }
    // With a null communicator the log context keeps its previous text.
    if (communicator)
        m_logContext = "[" + Common::wideToUtf8(communicator->getLocationDes()) + "]";
    return previous;
}

Communicator* JsonConnection::getCommunicator() const {
    return m_communicator;
}

std::string JsonConnection::getLogContext() const {
    return m_logContext;
}

// Returns the id this connection took last and takes none itself. After a reset it is 0.
std::int64_t JsonConnection::getNextId() const {
    return m_requestCounter;
}

// Called under the request lock, which guards m_requestCounter; the shared counter looks after
// itself.
std::int64_t JsonConnection::takeNextId() {
    m_requestCounter = m_ids->next();
    return m_requestCounter;
}

Json::Value JsonConnection::callInternal(const std::string& method, const Json::Value& params, unsigned timeoutMs) {
    return Common::JsonCompat::member(sendAndReplyInternal(method, params, timeoutMs), "result");
}

Json::Value JsonConnection::callCommunicator(const std::string& method, const Json::Value& params,
                                             std::chrono::milliseconds timeout) {
    // Negative durations become 0, which the exchange treats as having no deadline. The upper
    // bound of 2147483647 ms, about 24 days, keeps the conversion to unsigned from wrapping.
    const auto count = std::max<std::chrono::milliseconds::rep>(0, timeout.count());
    return sendAndReplyInternal(method, params, static_cast<unsigned>(std::min<std::int64_t>(count, 0x7fffffff)));
}

void JsonConnection::throwNullResult() {
    throw HalvaneParseException(L"JSON: result was nullptr, felt best not to read that");
}

// The lock is taken before the connector is made, so the cleanup below runs under it. If the
// constructor throws, the lock is released again.
JsonConnection::ExchangeScope::ExchangeScope(JsonConnection& connection) : m_lock(connection.m_requestLock) {
    try {
        m_connector = std::make_unique<Connector>(connection.m_communicator);
    } catch (const DeviceException&) {
        connection.dropReceived();  // no link: the rest of a text begun will not come
        throw;
    }
}

JsonConnection::ExchangeScope::~ExchangeScope() = default;

namespace {

// The reply id as the exchange compares it: a null id reads 0; text, arrays and objects have
// none (false).
bool replyId(const Json::Value& reply, std::int64_t& id) {
    const Json::Value& value = Common::JsonCompat::member(reply, "id");
    if (value.isNull()) {
        id = 0;
        return true;
    }
    if (!Common::JsonCompat::passesSignedInteger(value))
        return false;
    id = Common::JsonCompat::readInt64(value);
    return true;
}

}  // namespace

Json::Value JsonConnection::sendAndReplyInternal(const std::string& method, const Json::Value& params,
                                                 unsigned timeoutMs) {
    // Held until the method returns, so no other thread can read this reply or write between
    // request and answer.
    ExchangeScope scope(*this);
    // Taken after the scope is set up, so a failed link uses up no id.
    const std::int64_t id = takeNextId();
    std::string text = buildRequestString(method, Json::Value(static_cast<Json::Int64>(id)), params);
    LOG4CXX_DEBUG(logger, m_logContext + "sendAndReplyInternal--->" + text);
    // One deadline for the whole exchange, counted from the send: late replies use up the
    // call's time, they do not start it again.
    const std::int64_t deadline = ProcessClock::milliseconds() + static_cast<std::int64_t>(timeoutMs);
    writeText(text);
    int lateReplies = 0;
    for (;;) {
        // Only the first read may run past the deadline. A timeout yields an empty text, which is
        // not a JSON object, so checkResponse turns it into a parse exception.
        const std::string response = readResponseUntil(deadline, timeoutMs != 0, lateReplies == 0);
        LOG4CXX_DEBUG(logger, m_logContext + "<---Response was:" + response);
        Json::Value reply = checkResponse(response, kRequiresId, m_logContext);
        std::int64_t answered = 0;
        // For request 12, a reply with id 12 is returned, 11 is dropped as late if the window
        // allows, and 13 fails at once. An id that is not an integer fails too.
        if (replyId(reply, answered)) {
            if (answered == id)
                return reply;
            // A late reply to one of the requests before; a peer that keeps repeating old ids
            // cannot hold a call without deadline for more than the window either.
            if (answered < id && answered >= id - kLateReplyWindow && lateReplies < kLateReplyWindow) {
                ++lateReplies;
                LOG4CXX_DEBUG(logger, m_logContext + "Dropped a late reply with the id " + std::to_string(answered) +
                                          " to request " + std::to_string(id));
                continue;
            }
        }
        JAYDEV_THROW_PARSE(m_logContext + "JSON response id didn't match");
    }
}

// Overwrites the "id" of the caller's request and returns once it is written. The lock is released
// then, so another thread may use the connection before readMsg is called.
void JsonConnection::sendMsg(Json::Value& request) {
    ExchangeScope scope(*this);
    std::string text = buildRequestString(request, Json::Value(static_cast<Json::Int64>(takeNextId())));
    LOG4CXX_DEBUG(logger, m_logContext + "sendMsg--->" + text);
    writeText(text);
}

Json::Value JsonConnection::readMsg(unsigned timeoutMs) {
    ExchangeScope scope(*this);
    const std::string response = readResponse(timeoutMs);
    // Unlike a call, running out of time is not an error here: the result is a null value. Ids are
    // neither required nor compared, so any object without an error member is accepted.
    if (response.empty())
        return Json::Value();
    LOG4CXX_DEBUG(logger, m_logContext + "<---Response was:" + response);
    return checkResponse(response, kDoesNotRequireId, m_logContext);
}

void JsonConnection::writeText(std::string& text) {
    // The NUL tells the peer where the text ends. It follows the newline from buildRequestString,
    // so 40 bytes of JSON go out as 42.
    text.push_back('\0');
    try {
        // A timeout leaves received bytes in place, since the link may still deliver the rest.
        // Other device errors discard them, because what follows would not continue the same text.
        m_communicator->writeBytes(text.data(), static_cast<int>(text.size()), true, 1);
    } catch (const DeviceTimedOutException&) {
        throw;
    } catch (const DeviceException&) {
        dropReceived();
        throw;
    }
}

// All parts of the reading state go together. A skip flag left set, for instance, would swallow
// the next text up to its NUL.
void JsonConnection::dropReceived() {
    m_readPos = 0;
    m_bytesHeld = 0;
    clearText();
    m_skipping = false;
}

void JsonConnection::clearText() {
    // Small texts keep their room for the next; a long one's memory goes back.
    if (m_text.capacity() > kKeptTextCapacity)
        std::string().swap(m_text);
    else
        m_text.clear();
}

std::string JsonConnection::readResponse(unsigned timeoutMs) {
    return readResponseUntil(ProcessClock::milliseconds() + static_cast<std::int64_t>(timeoutMs), timeoutMs != 0, true);
}

// Returns one complete text without its NUL, or an empty string when the deadline passes. Held
// bytes NUL { } NUL { give "{}" now, and the last brace begins the text for the next call. Without
// a deadline it ends only with a text or an exception.
std::string JsonConnection::readResponseUntil(std::int64_t deadline, bool hasDeadline, bool firstRead) {
    for (;;) {
        // Scan the held bytes: NULs before a text are skipped, a NUL ends a text.
        while (m_readPos < m_bytesHeld) {
            const char* begin = m_buffer.get() + m_readPos;
            const char* end = m_buffer.get() + m_bytesHeld;
            // Only between texts are NULs padding. Once a text has begun, a NUL at the start of a
            // new read is its end and must not be skipped.
            if (m_text.empty() && !m_skipping) {
                while (begin < end && *begin == '\0')
                    ++begin;
                m_readPos = static_cast<int>(begin - m_buffer.get());
                if (begin == end)
                    break;
            }
            const char* nul = static_cast<const char*>(std::memchr(begin, '\0', static_cast<std::size_t>(end - begin)));
            const char* stop = nul ? nul : end;
            const std::size_t count = static_cast<std::size_t>(stop - begin);
            // Advanced before the length check can throw, so the next call resumes after these
            // bytes.
            m_readPos = static_cast<int>((nul ? nul + 1 : end) - m_buffer.get());
            // Discards the rest of an overlong text, over several reads if need be, until its NUL
            // is found.
            if (m_skipping) {
                if (nul)
                    m_skipping = false;
                continue;
            }
            // Checked before appending, so the gathered text never exceeds the limit.
            if (m_text.size() + count > kMaxTextLength) {
                clearText();
                // If the NUL is already in hand the overlong text is finished and the next one can
                // be read; otherwise its remainder must be skipped first.
                m_skipping = !nul;
                JAYDEV_THROW_PARSE(m_logContext + " JSON response longer than " + std::to_string(kMaxTextLength) +
                                   " bytes");
            }
            m_text.append(begin, count);
            if (nul) {
                if (logger->isTraceEnabled()) {
                    LOG4CXX_TRACE(logger, m_logContext + "Buffer'" + std::string(m_buffer.get(), m_bytesHeld) + "'");
                    LOG4CXX_TRACE(logger, m_logContext + "'" + m_text + "'");
                }
                // Copied rather than moved, so that m_text keeps its room for the next text.
                std::string text(m_text);
                clearText();
                return text;
            }
        }
        // Without a deadline the wait is cut into reads of this length, repeated until something
        // arrives.
        std::int64_t waitMs = kNoDeadlineReadMs;
        if (hasDeadline) {
            const std::int64_t now = ProcessClock::milliseconds();
            // The first read of a call is always made; a text begun stays for the next call.
            if (now >= deadline && !firstRead)
                return std::string();
            // With the deadline at 5000 and the time 4400 the read waits 600 ms. A first read that
            // is already late still gets 1 ms.
            waitMs = std::min<std::int64_t>(0x7fffffff, std::max<std::int64_t>(1, deadline - now));
        }
        firstRead = false;
        // The scan has used up every held byte by now, so the buffer may be overwritten. Clearing
        // first leaves it empty if the read throws.
        m_readPos = 0;
        m_bytesHeld = 0;
        int count = -1;
        try {
            count = m_communicator->readBytes(m_buffer.get(), kBufferSize - 1, 1, static_cast<int>(waitMs));
        } catch (const DeviceTimedOutException&) {
            count = 0;
        } catch (const DeviceException&) {
            dropReceived();
            throw;
        }
        m_bytesHeld = count > 0 ? count : 0;
        if (m_bytesHeld > 0 && logger->isTraceEnabled())
            LOG4CXX_TRACE(logger, m_logContext + "FullLine:" + std::string(m_buffer.get(), m_bytesHeld));
        // Checked only when nothing came: bytes received at the last moment are scanned first, and
        // a text they complete is still returned.
        if (hasDeadline && m_bytesHeld == 0 && ProcessClock::milliseconds() >= deadline)
            return std::string();
    }
}

// The checks run in order, so an error reply without an id is reported as missing its id when one
// is required, and as an error otherwise.
Json::Value JsonConnection::checkResponse(const std::string& text, bool requiresId, const std::string& logContext) {
    Json::Value reply;
    bool parsed = false;
    try {
        parsed = Common::JsonCompat::parse(text, reply) && reply.isObject();
    } catch (...) {
        parsed = false;  // whatever the reader throws, the text is not a reply
    }
    if (!parsed) {
        LOG4CXX_WARN(logger, logContext + "JsonConnection::checkResponse() Failed to parse JSON response " + text);
        JAYDEV_THROW_PARSE(logContext + " Failed to parse JSON response: " + text);
    }
    if (requiresId && !reply.isMember("id")) {
        LOG4CXX_WARN(logger, logContext + "JsonConnection::checkResponse() JSON response missing id tag " + text);
        JAYDEV_THROW_PARSE(logContext + " JSON response missing id tag: " + text);
    }
    // The mere presence of the member refuses the reply, whatever its value.
    if (reply.isMember("error")) {
        LOG4CXX_WARN(logger, logContext + "JsonConnection::checkResponse() Error response " + text);
        JAYDEV_THROW_PARSE(logContext + " Json response contained Error tag: " + text);
    }
    return reply;
}

std::string JsonConnection::buildRequestString(const std::string& method, const Json::Value& id,
                                               const Json::Value& params) {
    Json::Value request(Json::objectValue);
    request["id"] = id;
    request["jsonrpc"] = "2.0";
    request["method"] = method;
    request["params"] = params;
    return buildRequestString(request);
}

// Writes the id into the caller's object, replacing any it had.
std::string JsonConnection::buildRequestString(Json::Value& request, const Json::Value& id) {
    request["id"] = id;
    return buildRequestString(request);
}

std::string JsonConnection::buildRequestString(const Json::Value& value) {
    // The shared last step of both other overloads, so every request text ends in a newline.
    std::string text = Common::JsonCompat::write(value);
    text.push_back('\n');
    return text;
}

// Either returns true or throws naming the first missing key: a request with only "method" fails
// on "params". The id is not checked, as buildRequestString supplies it.
bool JsonConnection::validKeysInRequest(const Json::Value& request) const {
    for (const char* key : {"method", "params", "jsonrpc"}) {
        if (!Common::JsonCompat::hasMember(request, key))
            JAYDEV_THROW_PARSE(m_logContext + "JSON response missing tag: " + key);
    }
    return true;
}

}  // namespace Jaydev
