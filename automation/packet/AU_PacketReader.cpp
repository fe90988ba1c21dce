#include "automation/packet/AU_PacketReader.h"

#include "automation/packet/WireNumbers.h"
#include "Common/Utf.h"
#include <utility>

using namespace TessalyAutomation;

AU_PacketReader::AU_PacketReader(const uint8_t* bytes, int32_t size, bool owns) {
    attach(bytes, size, owns);
}

AU_PacketReader::~AU_PacketReader() {
    release();
}

AU_PacketReader::AU_PacketReader(AU_PacketReader&& other) noexcept
    : m_bytes(std::exchange(other.m_bytes, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_position(std::exchange(other.m_position, 0)), m_owns(std::exchange(other.m_owns, false)) {}

AU_PacketReader& AU_PacketReader::operator=(AU_PacketReader&& other) noexcept {
    if (this != &other) {
        release();
        m_bytes = std::exchange(other.m_bytes, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_position = std::exchange(other.m_position, 0);
        m_owns = std::exchange(other.m_owns, false);
    }
    return *this;
}

void AU_PacketReader::release() {
    if (m_owns)
        delete[] m_bytes;
    m_bytes = nullptr;
    m_owns = false;
}

void AU_PacketReader::attach(const uint8_t* bytes, int32_t size, bool owns) {
    release();
    m_bytes = bytes;
    m_size = bytes && size > 0 ? size : 0;
    m_position = 0;
    m_owns = owns;
}

int16_t AU_PacketReader::readInt16() {
    if (!has(2))
        return 0;
    const auto value = static_cast<int16_t>(Wire::getUint16(m_bytes + m_position));
    m_position += 2;
    return value;
}

int32_t AU_PacketReader::readInt32() {
    if (!has(4))
        return 0;
    const auto value = static_cast<int32_t>(Wire::getUint32(m_bytes + m_position));
    m_position += 4;
    return value;
}

int64_t AU_PacketReader::readInt64() {
    if (!has(8))
        return 0;
    const uint64_t high = static_cast<uint32_t>(readInt32());
    const uint64_t low = static_cast<uint32_t>(readInt32());
    return static_cast<int64_t>((high << 32) | low);
}

uint8_t AU_PacketReader::readByte() {
    if (!has(1))
        return 0;
    return m_bytes[m_position++];
}

bool AU_PacketReader::readBool() {
    return readByte() != 0;
}

double AU_PacketReader::readDouble() {
    if (!has(8))
        return 0.0;
    uint64_t pattern = 0;
    for (int i = 0; i < 8; ++i)
        pattern |= uint64_t(m_bytes[m_position + i]) << (8 * i);
    m_position += 8;
    return Wire::decodeDouble(pattern);
}

float AU_PacketReader::readFloat() {
    if (!has(8))
        return 0.0f;
    uint32_t pattern = 0;
    for (int i = 0; i < 4; ++i)
        pattern |= uint32_t(m_bytes[m_position + i]) << (8 * i);
    m_position += 8;
    return Wire::decodeFloat(pattern);
}

std::string AU_PacketReader::readString() {
    if (!has(2))
        return {};
    const int16_t length = readInt16();
    if (length <= 0 || !has(length))
        return {};
    std::string text(reinterpret_cast<const char*>(m_bytes + m_position), static_cast<size_t>(length));
    m_position += length;
    return text;
}

std::u16string AU_PacketReader::readUtf8String() {
    if (!has(2))
        return {};
    const int16_t length = readInt16();
    if (length <= 0 || !has(length))
        return {};
    const std::string_view text(reinterpret_cast<const char*>(m_bytes + m_position), static_cast<size_t>(length));
    m_position += length;
    if (!Wire::isValidUtf8(text))
        return {};
    return Common::utf8ToUtf16(text);
}

std::string AU_PacketReader::readUtf16String() {
    if (!has(2))
        return {};
    const int16_t count = readInt16();
    if (count <= 0 || !has(int64_t(count) * 2))
        return {};
    std::u16string units(static_cast<size_t>(count), u'\0');
    for (int16_t i = 0; i < count; ++i)
        units[static_cast<size_t>(i)] = static_cast<char16_t>(Wire::getUint16(m_bytes + m_position + 2 * i));
    m_position += 2 * count;
    if (!Wire::isValidUtf16(units))
        return {};
    return Common::utf16ToUtf8(units);
}

std::vector<uint8_t> AU_PacketReader::readBlob() {
    if (!has(4))
        return {};
    const int32_t length = readInt32();
    if (length <= 0 || !has(length))
        return {};
    std::vector<uint8_t> blob(m_bytes + m_position, m_bytes + m_position + length);
    m_position += length;
    return blob;
}
