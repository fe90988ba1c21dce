#include "PqzParser.h"

#include <algorithm>

namespace LibKelvra {

namespace {

const std::uint8_t kSync[4] = {0x7B, 0x02, 0x34, 0x2B};

/// Whether the octets from `pos` to the end are the start of a sync.
bool isSyncPrefix(const std::vector<std::uint8_t>& buffer, std::size_t pos) {
    return std::equal(buffer.begin() + static_cast<std::ptrdiff_t>(pos), buffer.end(), kSync);
}

}  // namespace

CPqzParser::CPqzParser() {
    m_buffer.reserve(kCapacity);
}

CPqzParser::~CPqzParser() = default;

std::size_t CPqzParser::append(const std::uint8_t* data, std::size_t length) {
    std::lock_guard<std::mutex> locker(m_lock);
    const std::size_t unread = m_buffer.size() - m_readPos;
    const std::size_t taken = std::min(length, kCapacity - unread);
    // The octets already taken out go once they are at least as many as those still unread (so
    // each unread octet moves at most as often as octets before it were taken), or when the new
    // ones would not fit behind them.
    if (m_readPos > 0 && (m_readPos >= unread || m_buffer.size() + taken > kCapacity)) {
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_readPos));
        m_readPos = 0;
    }
    m_buffer.insert(m_buffer.end(), data, data + taken);
    return taken;
}

std::size_t CPqzParser::bufferedSize() const {
    std::lock_guard<std::mutex> locker(m_lock);
    return m_buffer.size() - m_readPos;
}

bool CPqzParser::skipIncompleteFrame() {
    std::lock_guard<std::mutex> locker(m_lock);
    const std::size_t unread = m_buffer.size() - m_readPos;
    const std::uint8_t* front = m_buffer.data() + m_readPos;
    if (unread < 4 || !std::equal(kSync, kSync + 4, front))
        return false;
    if (unread >= 19) {
        // A whole frame at the front is not skipped: it has only not been taken out yet.
        CPqzMessage probe;
        if (probe.decode(front, unread, false) || probe.status() != CPqzMessage::STATUS_INCOMPLETE)
            return false;
    }
    ++m_readPos;
    return true;
}

std::unique_ptr<CPqzMessage> CPqzParser::nextMessage() {
    std::lock_guard<std::mutex> locker(m_lock);
    // Octets before `pos` are taken: the read position moves, nothing is copied.
    const auto dropBefore = [this](std::size_t pos) { m_readPos = pos; };
    const std::size_t size = m_buffer.size();
    std::size_t start = m_readPos;
    for (;;) {
        std::size_t sync = size;
        for (std::size_t i = start; i < size; ++i) {
            if (m_buffer[i] != kSync[0])
                continue;
            if (size - i < 4 ? isSyncPrefix(m_buffer, i)
                             : std::equal(kSync, kSync + 4, m_buffer.begin() + static_cast<std::ptrdiff_t>(i))) {
                sync = i;
                break;
            }
        }
        // Octets before the sync (all of them, when no sync can start here) are dropped.
        if (size - sync < 19) {
            dropBefore(sync);
            return nullptr;
        }
        auto message = std::make_unique<CPqzMessage>();
        std::size_t frameLength = 0;
        if (message->decode(m_buffer.data() + sync, size - sync, false, &frameLength)) {
            dropBefore(sync + frameLength);
            return message;
        }
        if (message->status() == CPqzMessage::STATUS_INCOMPLETE && frameLength <= kCapacity) {
            dropBefore(sync);
            return nullptr;
        }
        // Larger than the buffer can ever hold, or arrived whole but unreadable: scan on past
        // its first octet.
        start = sync + 1;
    }
}

std::unique_ptr<std::vector<std::uint8_t>> CPqzParser::encodeMessage(const CPqzMessage* message) {
    if (!message)
        return nullptr;
    std::size_t length = 0;
    const auto frame = message->encode(message->version(), false, length);
    if (!frame)
        return nullptr;
    return std::make_unique<std::vector<std::uint8_t>>(frame.get(), frame.get() + length);
}

}  // namespace LibKelvra
