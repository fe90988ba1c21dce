/*
 * Builds a command header in memory: numbers go in high byte first, characters as they are, and
 * texts behind a 16-bit length. The number and character writers ask reserve for room and then
 * hand over to append, which copies and advances the position without any check of its own. A
 * number that is known only later can be written as a placeholder and patched with putU32.
 */
#include "DeviceManager/Tessaly/canvas/BigEndianWriter.h"

#include <cstdlib>
#include <cstring>

namespace Halvane {

BigEndianWriter::BigEndianWriter() : m_data(static_cast<std::uint8_t*>(std::calloc(512, 1))), m_capacity(512) {
    if (!m_data)
        m_capacity = 0;
}

BigEndianWriter::BigEndianWriter(std::uint8_t* borrowed, std::uint32_t size)
    : m_data(borrowed), m_borrowed(true), m_capacity(size) {}

BigEndianWriter::~BigEndianWriter() {
    if (!m_borrowed)
        std::free(m_data);
}

// Grows by the step, not by the shortfall, so the step must cover `needed`. With 510 of 512 bytes
// used, a 4-byte number takes the capacity to 1024. The sums are 64-bit so that they cannot wrap.
bool BigEndianWriter::reserve(std::uint32_t needed, std::uint32_t growth) {
    if (m_borrowed)
        return false;
    if (std::uint64_t(m_position) + needed <= m_capacity)
        return true;
    const std::uint64_t grown = std::uint64_t(m_capacity) + growth;
    if (grown > 0xFFFFFFFFu || grown < std::uint64_t(m_position) + needed)
        return false;
    // Held in a local because a failed realloc leaves the old block valid and still owned.
    auto* data = static_cast<std::uint8_t*>(std::realloc(m_data, grown));
    if (!data)
        return false;
    std::memset(data + m_capacity, 0, grown - m_capacity);
    m_data = data;
    m_capacity = static_cast<std::uint32_t>(grown);
    return true;
}

bool BigEndianWriter::append(const void* bytes, std::uint32_t count) {
    std::memcpy(m_data + m_position, bytes, count);
    m_position += count;
    return true;
}

bool BigEndianWriter::writeU16(std::uint16_t value) {
    if (!reserve(2, 512))
        return false;
    const std::uint8_t bytes[2] = {std::uint8_t(value >> 8), std::uint8_t(value)};
    return m_hostOrder ? append(&value, 2) : append(bytes, 2);
}

bool BigEndianWriter::writeU32(std::uint32_t value) {
    if (!reserve(4, 512))
        return false;
    const std::uint8_t bytes[4] = {std::uint8_t(value >> 24), std::uint8_t(value >> 16), std::uint8_t(value >> 8),
                                   std::uint8_t(value)};
    return m_hostOrder ? append(&value, 4) : append(bytes, 4);
}

bool BigEndianWriter::writeCharacters(const char* characters, std::uint32_t count) {
    if (!reserve(count, 256 + count))
        return false;
    return append(characters, count);
}

bool BigEndianWriter::writeString(const std::string& text) {
    if (m_borrowed || text.size() >= 32768)
        return false;
    const auto length = static_cast<std::uint32_t>(text.size());
    if (!reserve(2 + length, 256 + length))
        return false;
    writeU16(static_cast<std::uint16_t>(length));
    return append(text.data(), length);
}

// Leaves the position alone; with 4 bytes written, offset 0 is accepted and offset 1 refused.
bool BigEndianWriter::putU32(std::uint32_t offset, std::uint32_t value) {
    if (std::uint64_t(offset) + 4 > m_position)
        return false;
    const std::uint8_t bytes[4] = {std::uint8_t(value >> 24), std::uint8_t(value >> 16), std::uint8_t(value >> 8),
                                   std::uint8_t(value)};
    std::memcpy(m_data + offset, bytes, 4);
    return true;
}

}  // namespace Halvane
