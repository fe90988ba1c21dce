#pragma once

#include <cstdint>
#include <string>

namespace Halvane {

/// A growing byte buffer of network-order numbers and length-prefixed texts: the header of a
/// canvas command. It starts with 512 bytes and grows by 512 for a number, by 256 and the
/// text's length for a text; a text of 32768 characters or more is not written. Over a buffer
/// it does not own it refuses every write. One owner at a time.
class BigEndianWriter {
public:
    BigEndianWriter();
    /// Over `size` bytes that stay the caller's; every write is refused.
    BigEndianWriter(std::uint8_t* borrowed, std::uint32_t size);
    ~BigEndianWriter();
    BigEndianWriter(const BigEndianWriter&) = delete;
    BigEndianWriter& operator=(const BigEndianWriter&) = delete;

    bool writeU16(std::uint16_t value);
    bool writeU32(std::uint32_t value);
    /// The characters alone, no length.
    bool writeCharacters(const char* characters, std::uint32_t count);
    /// A 16-bit length and the characters.
    bool writeString(const std::string& text);
    /// Overwrites the 32-bit number at `offset` in network order (inside what was written).
    bool putU32(std::uint32_t offset, std::uint32_t value);

    const std::uint8_t* data() const { return m_data; }
    std::uint32_t size() const { return m_position; }
    std::uint32_t capacity() const { return m_capacity; }

private:
    bool reserve(std::uint32_t needed, std::uint32_t growth);
    bool append(const void* bytes, std::uint32_t count);

    std::uint8_t* m_data = nullptr;
    bool m_borrowed = false;
    std::uint32_t m_capacity = 0;
    std::uint32_t m_position = 0;
    bool m_hostOrder = false;  // off: numbers are swapped to network order
};

}  // namespace Halvane
