#include "automation/packet/AU_PacketWriter.h"

#include "automation/packet/WireNumbers.h"
#include "Common/Utf.h"
#include <cstring>
#include <new>

using namespace TessalyAutomation;

namespace {

constexpr int64_t kNumberGrowth = 512;
constexpr int64_t kTextGrowthExtra = 256;
constexpr size_t kLongestText = 32767;
constexpr size_t kMostUtf16Units = 32766;

}  // namespace

AU_PacketWriter::AU_PacketWriter() : m_buffer(new uint8_t[kHeadroom + 512]) {}

bool AU_PacketWriter::reserve(int64_t needed, int64_t growth) {
    if (m_detached)
        return false;
    if (m_position + needed <= m_capacity)
        return true;
    const int64_t capacity = m_capacity + growth;
    if (capacity > INT32_MAX || m_position + needed > capacity)
        return false;
    std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[static_cast<size_t>(kHeadroom + capacity)]);
    if (!grown)
        return false;
    std::memcpy(grown.get() + kHeadroom, m_buffer.get() + kHeadroom, static_cast<size_t>(m_position));
    m_buffer = std::move(grown);
    m_capacity = static_cast<int32_t>(capacity);
    return true;
}

void AU_PacketWriter::writeInt16(int32_t value) {
    if (!reserve(2, kNumberGrowth))
        return;
    Wire::putUint16(body() + m_position, static_cast<uint16_t>(value));
    m_position += 2;
}

void AU_PacketWriter::writeLength16(uint16_t value) {
    writeInt16(value);
}

void AU_PacketWriter::writeInt32(int32_t value) {
    if (!reserve(4, kNumberGrowth))
        return;
    Wire::putUint32(body() + m_position, static_cast<uint32_t>(value));
    m_position += 4;
}

void AU_PacketWriter::writeByte(int32_t value) {
    if (!reserve(1, kNumberGrowth))
        return;
    body()[m_position++] = static_cast<uint8_t>(value);
}

void AU_PacketWriter::writeBool(int32_t value) {
    writeByte((value & 0xFF) != 0 ? 1 : 0);
}

void AU_PacketWriter::writeDouble(double value) {
    if (!reserve(8, kNumberGrowth))
        return;
    const uint64_t pattern = Wire::encodeDouble(value);
    for (int i = 0; i < 8; ++i)
        body()[m_position + i] = static_cast<uint8_t>(pattern >> (8 * i));
    m_position += 8;
}

void AU_PacketWriter::writeString(const char* text) {
    if (text)
        writeString(std::string_view(text));
}

void AU_PacketWriter::writeString(std::string_view text) {
    if (m_detached)
        return;
    if (text.empty() || text.size() > kLongestText) {
        writeLength16(0);
        return;
    }
    const auto size = static_cast<int64_t>(text.size());
    if (!reserve(2 + size, size + kTextGrowthExtra))
        return;
    Wire::putUint16(body() + m_position, static_cast<uint16_t>(text.size()));
    std::memcpy(body() + m_position + 2, text.data(), text.size());
    m_position += static_cast<int32_t>(2 + size);
}

void AU_PacketWriter::writeUtf16String(const char* utf8) {
    if (m_detached)
        return;
    const std::string_view text = utf8 ? std::string_view(utf8) : std::string_view();
    // A longer text cannot come below the limit in UTF-16 units only when each of its bytes
    // makes at most one unit: no conversion is needed to refuse it.
    if (text.empty() || text.size() > 4 * kMostUtf16Units || !Wire::isValidUtf8(text)) {
        writeLength16(0);
        return;
    }
    const std::u16string units = Common::utf8ToUtf16(text);
    if (units.empty() || units.size() > kMostUtf16Units) {
        writeLength16(0);
        return;
    }
    writeWideString(units);
}

void AU_PacketWriter::writeWideString(std::u16string_view units) {
    if (m_detached)
        return;
    if (units.empty() || units.size() > kLongestText) {
        writeLength16(0);
        return;
    }
    const auto size = static_cast<int64_t>(units.size()) * 2;
    if (!reserve(2 + size, size + kTextGrowthExtra))
        return;
    uint8_t* to = body() + m_position;
    Wire::putUint16(to, static_cast<uint16_t>(units.size()));
    for (size_t i = 0; i < units.size(); ++i)
        Wire::putUint16(to + 2 + 2 * i, static_cast<uint16_t>(units[i]));
    m_position += static_cast<int32_t>(2 + size);
}

void AU_PacketWriter::writeBlob(const void* bytes, int32_t length) {
    if (m_detached)
        return;
    if (!bytes || length <= 0) {
        writeInt32(0);
        return;
    }
    if (!reserve(4 + int64_t(length), int64_t(length) + kTextGrowthExtra)) {
        // A blob the buffer cannot take goes as the length 0 alone.
        writeInt32(0);
        return;
    }
    Wire::putUint32(body() + m_position, static_cast<uint32_t>(length));
    std::memcpy(body() + m_position + 4, bytes, static_cast<size_t>(length));
    m_position += 4 + length;
}

AU_PacketBody AU_PacketWriter::detach() {
    if (m_detached)
        return {};
    m_detached = true;
    AU_PacketBody body{std::move(m_buffer), static_cast<uint32_t>(m_position), static_cast<uint32_t>(kHeadroom)};
    m_position = 0;
    m_capacity = 0;
    return body;
}
