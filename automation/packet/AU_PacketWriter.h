#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

/// A command body as the writer hands it over: the buffer, in which the body's `length` bytes
/// begin at `offset`; the bytes before them are free for a header.
struct AU_PacketBody {
    std::unique_ptr<uint8_t[]> bytes;
    uint32_t length = 0;
    uint32_t offset = 0;

    const uint8_t* data() const { return bytes ? bytes.get() + offset : nullptr; }
};

/// Builds one command body in the media server's encodings: integers big-endian, doubles as
/// their bit patterns least significant byte first, texts and blobs behind their lengths. The
/// buffer starts at 512 bytes; a number that does not fit grows it by 512, a text or blob by its
/// size plus 256. In front of the body the buffer keeps room for the longest header, so that the
/// body goes to the network without another copy. After detach() every write is ignored. One
/// thread at a time.
class AU_PacketWriter {
public:
    AU_PacketWriter();
    AU_PacketWriter(const AU_PacketWriter&) = delete;
    AU_PacketWriter& operator=(const AU_PacketWriter&) = delete;

    void writeInt16(int32_t value);  // cut to 16 bits
    void writeInt32(int32_t value);
    void writeByte(int32_t value);  // the low 8 bits
    void writeBool(int32_t value);  // 1 when the low byte is not 0
    void writeDouble(double value);
    /// Length (1 to 32,767) and bytes; an empty or longer text as the length 0 alone. A null
    /// pointer writes nothing.
    void writeString(const char* text);
    void writeString(std::string_view text);
    /// The UTF-8 text as UTF-16 units: count (1 to 32,766) and units big-endian; an empty text, a
    /// longer one or one that is no UTF-8 (a null pointer too) as the count 0 alone.
    void writeUtf16String(const char* utf8);
    /// UTF-16 units as they are: count (1 to 32,767) and units big-endian, else the count 0.
    void writeWideString(std::u16string_view units);
    /// int32 length and the bytes; no bytes or a length of 0 or less as the int32 0.
    void writeBlob(const void* bytes, int32_t length);

    /// Hands the body over; the writer is empty and ignores writes from then on.
    AU_PacketBody detach();

    /// The room kept in front of the body.
    static constexpr int32_t kHeadroom = 19;

    int32_t size() const { return m_position; }
    int32_t capacity() const { return m_capacity; }
    const uint8_t* data() const { return m_buffer ? m_buffer.get() + kHeadroom : nullptr; }
    bool isDetached() const { return m_detached; }

private:
    /// Makes room for `needed` more bytes, growing by `growth`; false when that fails.
    bool reserve(int64_t needed, int64_t growth);
    void writeLength16(uint16_t value);
    uint8_t* body() { return m_buffer.get() + kHeadroom; }

    std::unique_ptr<uint8_t[]> m_buffer;
    int32_t m_capacity = 512;
    int32_t m_position = 0;
    bool m_detached = false;
};
