#pragma once

#include "DeviceManager/Kelvra/clientapi/SerialMessage.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace LibKelvra {

/// Cuts the serial protocol's messages out of a byte stream. Appends and `nextMessage` may come
/// from any thread; the parser's lock serialises them.
class CSerialParser {
public:
    explicit CSerialParser(std::uint32_t capacity = 65536);
    CSerialParser(const CSerialParser&) = delete;
    CSerialParser& operator=(const CSerialParser&) = delete;
    virtual ~CSerialParser();

    /// Takes at most the free capacity of `length` incoming bytes and keeps them except the
    /// flow-control bytes 0x11 and 0x13 (which count against the limit too). Returns the bytes
    /// taken.
    std::size_t append(const char* data, std::size_t length);
    /// The next accepted message, or none while no message is complete. Rejected messages are
    /// logged and dropped. A full buffer without a complete message drops everything before its
    /// last "(" (everything, when that is its first byte or there is none) and logs it.
    std::unique_ptr<CSerialMessage> nextMessage();
    /// Logs the rejected message between buffer positions `start` and `end` (inclusive), at most
    /// 256 bytes of it; `nextMessage` calls it under the parser's lock.
    void logError(const char* error, std::size_t start, std::size_t end);

    std::size_t bufferedSize() const;
    std::uint32_t capacity() const { return m_capacity; }

private:
    void recoverFullBuffer();

    mutable std::mutex m_lock;
    std::vector<char> m_buffer;  // guarded by m_lock
    std::uint32_t m_capacity;
};

}  // namespace LibKelvra
