#pragma once

#include "automation/framing/UT_NetworkPacket.h"
#include <cstdint>
#include <memory>
#include <vector>

/// Cuts packets out of the bytes of successive reads: finds each one by the protocol's magic,
/// has the protocol read its header (the virtual operations below, which this base does not
/// know: it finds nothing) and collects the announced body over as many reads as it takes.
/// Bytes before a magic are dropped; a partial header, or a tail that may begin a magic, waits
/// for the next read; after a header that does not parse the rest of that read is dropped.
/// Each connection owns its own parser; one thread at a time.
class UT_NetworkParser {
public:
    /// FindPacket's results.
    enum class Found { Header = 0, PartialHeader = 1, PartialMagic = 2, Nothing = 3 };

    UT_NetworkParser() = default;
    UT_NetworkParser(const UT_NetworkParser& other);
    UT_NetworkParser& operator=(const UT_NetworkParser&) = delete;
    virtual ~UT_NetworkParser();

    /// A new parser of the same class, with no packet and no bytes of its own.
    virtual std::unique_ptr<UT_NetworkParser> createParser() const;

    /// The bytes of one read, in place of what was left of the previous chunk.
    void setChunk(const uint8_t* bytes, size_t count);
    /// The next complete packet of the bytes given so far, or null when they hold no more.
    std::unique_ptr<UT_NetworkPacket> NextPacket();

    /// The header of a packet (none in this base).
    virtual std::vector<uint8_t> writeHeader(uint32_t connectionId, int32_t domain, uint32_t bodyLength,
                                             uint8_t kind) const;
    /// Reads the header bytes behind the magic into `packet`; false when they are no header.
    virtual bool parseHeader(const uint8_t* bytes, size_t count, UT_NetworkPacket& packet) const;
    /// The size of the shortest header, magic included.
    virtual size_t minimalHeaderSize() const;
    /// The size of the header that begins at `bytes` (its magic), as far as `count` bytes tell.
    virtual size_t headerSize(const uint8_t* bytes, size_t count) const;
    /// The magic's four bytes; false when the protocol has none.
    virtual bool magic(uint8_t out[4]) const;

    /// Searches `bytes` for a header: Header with `start`/`length` the header behind its magic;
    /// PartialHeader with the bytes from the magic on; PartialMagic with a tail of 1 to 3 bytes
    /// that begins the magic; Nothing.
    Found FindPacket(const uint8_t* bytes, size_t count, size_t& start, size_t& length) const;

    /// Bytes kept from the previous read (a partial header or magic).
    size_t keptBytes() const { return m_kept.size(); }
    /// Body bytes of the packet under way.
    size_t pendingBodyBytes() const { return m_packet ? m_packet->received() : 0; }
    /// The room the body of the packet under way has taken.
    size_t pendingBodyCapacity() const { return m_packet ? m_packet->capacity() : 0; }

private:
    /// Reads the next header into m_packet; false when the chunk is used up without one.
    bool startPacket();

    std::unique_ptr<UT_NetworkPacket> m_packet;
    std::vector<uint8_t> m_chunk;
    size_t m_chunkOffset = 0;
    std::vector<uint8_t> m_kept;
};
