#pragma once

#include "DeviceManager/Kelvra/clientapi/PqzMessage.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace LibKelvra {

/// Cuts whole PQZ frames out of one connection's received octets. Appends and `nextMessage`
/// may come from any thread; the parser's lock serialises them.
class CPqzParser {
public:
    static constexpr std::size_t kCapacity = 16777216;

    CPqzParser();
    CPqzParser(const CPqzParser&) = delete;
    CPqzParser& operator=(const CPqzParser&) = delete;
    virtual ~CPqzParser();

    /// The message of the next whole frame in the buffer, or none. Octets that cannot begin a
    /// frame are dropped (at most the last three, a possible start of a sync, stay); a frame
    /// announcing more than the capacity, or one that has arrived but does not decode, is
    /// skipped by dropping its first octet and scanning on.
    virtual std::unique_ptr<CPqzMessage> nextMessage();
    /// The message encoded in its own version without CRC; none for no message.
    virtual std::unique_ptr<std::vector<std::uint8_t>> encodeMessage(const CPqzMessage* message);

    /// Appends received octets while fewer than the capacity are unread; returns how many
    /// were taken.
    std::size_t append(const std::uint8_t* data, std::size_t length);
    /// Octets received and not yet taken out as messages or dropped.
    std::size_t bufferedSize() const;
    /// Drops the first octet of a frame that has begun but not wholly arrived (a sync at the
    /// front), so that the next `nextMessage` scans past it; false when the unread octets do
    /// not begin with such a frame.
    bool skipIncompleteFrame();

private:
    mutable std::mutex m_lock;
    // Guarded by m_lock. The unread octets are those from m_readPos on: taking a frame moves the
    // position, and `append` moves the unread octets to the front only now and then.
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_readPos = 0;
};

}  // namespace LibKelvra
