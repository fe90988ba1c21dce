#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// A cursor over a received body in the media server's encodings. A value that would end past
/// the body is not read: numbers read 0, bools false, texts and blobs empty, and the cursor stays
/// (just behind the length field for texts and blobs). The bytes are borrowed, or owned when
/// attached so. One thread at a time.
class AU_PacketReader {
public:
    AU_PacketReader() = default;
    AU_PacketReader(const uint8_t* bytes, int32_t size, bool owns = false);
    ~AU_PacketReader();
    AU_PacketReader(AU_PacketReader&& other) noexcept;
    AU_PacketReader& operator=(AU_PacketReader&& other) noexcept;
    AU_PacketReader(const AU_PacketReader&) = delete;
    AU_PacketReader& operator=(const AU_PacketReader&) = delete;

    /// Reads `bytes` from the start; owned bytes (allocated with new[]) are freed with the reader.
    void attach(const uint8_t* bytes, int32_t size, bool owns = false);

    int16_t readInt16();
    int32_t readInt32();
    /// Two int32, the high one first.
    int64_t readInt64();
    uint8_t readByte();
    bool readBool();
    double readDouble();
    /// Eight bytes; the first four hold the binary32 pattern.
    float readFloat();
    /// int16 length and that many bytes.
    std::string readString();
    /// int16 byte count of UTF-8, as UTF-16; empty when it is no UTF-8.
    std::u16string readUtf8String();
    /// int16 count of big-endian UTF-16 units, as UTF-8; empty when they are no UTF-16.
    std::string readUtf16String();
    /// int32 length and that many bytes.
    std::vector<uint8_t> readBlob();

    int32_t position() const { return m_position; }
    int32_t size() const { return m_size; }
    int32_t remaining() const { return m_size - m_position; }

private:
    void release();
    bool has(int64_t count) const { return m_bytes && count >= 0 && m_position + count <= m_size; }

    const uint8_t* m_bytes = nullptr;
    int32_t m_size = 0;
    int32_t m_position = 0;
    bool m_owns = false;
};
