/*
 * Collects a byte stream in a bounded buffer and cuts it into messages. `append` fills the buffer,
 * while `nextMessage` scans it from the front, lets `CSerialMessage` parse the piece it finds, and
 * erases everything up to the end of that piece. No scan state survives between calls: an
 * incomplete message stays buffered and is scanned again from its start. `logError` and
 * `recoverFullBuffer` read the buffer without locking, so they need the lock already held by
 * `nextMessage`.
 */
#include "SerialParser.h"

#include "LogManager.h"

#include <algorithm>
#include <string>

namespace LibKelvra {

namespace {

const char* resultText(int result) {
    switch (result) {
    case CSerialMessage::ResultNoCommand: return "Serial parser error - No command found.";
    case CSerialMessage::ResultNoCheckSum: return "Serial parser error - No check sum found.";
    case CSerialMessage::ResultBadCheckSum: return "Serial parser error - Bad check sum found.";
    case CSerialMessage::ResultNoSubCommand: return "Serial parser error - No sub command found.";
    default: return "Serial parser error.";
    }
}

constexpr std::size_t kLoggedBytes = 256;

}  // namespace

CSerialParser::CSerialParser(std::uint32_t capacity) : m_capacity(capacity) {
    // The buffer never grows beyond `capacity`, so this one allocation is enough for later
    // appends.
    m_buffer.reserve(capacity);
}

CSerialParser::~CSerialParser() = default;

std::size_t CSerialParser::append(const char* data, std::size_t length) {
    std::lock_guard<std::mutex> locker(m_lock);
    // The subtraction cannot wrap, since the size never exceeds the capacity. With 65530 of 65536
    // bytes used, 10 incoming bytes give 6 taken.
    const std::size_t taken = std::min(length, m_capacity - m_buffer.size());
    for (std::size_t i = 0; i < taken; ++i) {
        if (data[i] != 0x11 && data[i] != 0x13)
            m_buffer.push_back(data[i]);
    }
    return taken;
}

std::size_t CSerialParser::bufferedSize() const {
    std::lock_guard<std::mutex> locker(m_lock);
    return m_buffer.size();
}

void CSerialParser::logError(const char* error, std::size_t start, std::size_t end) {
    const std::size_t length = std::min(end - start + 1, kLoggedBytes);
    // The copy supplies the terminating NUL that `%s` needs and the buffer lacks.
    const std::string text(m_buffer.data() + start, length);
    CLogManager::instance().log("", "LibKelvra::CSerialParser::logError", __LINE__, 0, 0, CLogManager::Error, "%s [%s]",
                                error, text.c_str());
}

void CSerialParser::recoverFullBuffer() {
    // Kept as it is, a full buffer would take no byte ever again.
    const auto last = std::find(m_buffer.rbegin(), m_buffer.rend(), '(');
    std::size_t drop = m_buffer.size();
    // `base()` of a reverse iterator points one past its element, so one is subtracted to reach
    // the parenthesis. In "ab(cd" this drops 2 bytes.
    if (last != m_buffer.rend() && last.base() - 1 != m_buffer.begin())
        drop = static_cast<std::size_t>(last.base() - 1 - m_buffer.begin());
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(drop));
    CLogManager::instance().log("", "LibKelvra::CSerialParser::nextMessage", __LINE__, 0, 0, CLogManager::Error,
                                "Serial parser buffer full - discarded %zu bytes.", drop);
}

std::unique_ptr<CSerialMessage> CSerialParser::nextMessage() {
    std::lock_guard<std::mutex> locker(m_lock);
    // Goes round again after a rejected message, so one call can pass several bad ones before it
    // returns a good one.
    for (;;) {
        enum class State { Searching, Message, Text, Escape } state = State::Searching;
        std::size_t start = 0;
        std::size_t end = 0;
        bool found = false;
        for (std::size_t i = 0; i < m_buffer.size() && !found; ++i) {
            const char c = m_buffer[i];
            switch (state) {
            case State::Searching:
                if (c == '(') {
                    start = i;
                    state = State::Message;
                }
                break;
            case State::Message:
                if (c == '"')
                    state = State::Text;
                else if (c == '(')
                    start = i;
                else if (c == ')') {
                    end = i;
                    found = true;
                }
                break;
            case State::Text:
                // A line end or parenthesis also closes a message inside a text, so a missing
                // quote does not swallow the messages after it.
                if (c == '\n' || c == '\r' || c == ')') {
                    end = i;
                    found = true;
                } else if (c == '"') {
                    state = State::Message;
                } else if (c == '(') {
                    start = i;
                } else if (c == '\\') {
                    state = State::Escape;
                }
                break;
            // Passes over the byte after a backslash, so an escaped quote or parenthesis ends
            // neither text nor message.
            case State::Escape: state = State::Text; break;
            }
        }
        if (!found) {
            if (m_buffer.size() >= m_capacity)
                recoverFullBuffer();
            return nullptr;
        }
        auto message = std::make_unique<CSerialMessage>();
        const int result = message->parse(m_buffer.data() + start, end - start + 1);
        if (result != CSerialMessage::ResultOk)
            logError(resultText(result), start, end);
        // Has to follow `logError`, which still reads these bytes. Anything in front of the
        // message goes too.
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(end + 1));
        if (result == CSerialMessage::ResultOk)
            return message;
    }
}

}  // namespace LibKelvra
