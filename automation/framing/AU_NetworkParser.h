#pragma once

#include "automation/framing/UT_NetworkParser.h"
#include <cstdint>
#include <vector>

/// The automation protocol's framing: the magic "WQXJ" and the header of 17 bytes (version 1,
/// bodies up to 32,767 bytes) or 19 bytes (version 2), big-endian, with the checksum
/// (version + domain + length + connection id + kind) mod 255. One thread at a time.
class AU_NetworkParser : public UT_NetworkParser {
public:
    /// The wildcard domain: packets of it pass every connection, and every packet passes a
    /// connection of it.
    static constexpr int32_t kWildcardDomain = 11259375;  // 0xABCDEF
    static constexpr uint32_t kLongestVersion1Body = 0x7FFF;

    AU_NetworkParser() = default;
    AU_NetworkParser(const AU_NetworkParser& other) = default;

    std::unique_ptr<UT_NetworkParser> createParser() const override;
    /// The 17- or 19-byte header of a body of `bodyLength` bytes.
    std::vector<uint8_t> writeHeader(uint32_t connectionId, int32_t domain, uint32_t bodyLength,
                                     uint8_t kind) const override;
    /// False for a version other than 1 or 2, a version-1 length of 0x8000 or more, a version-2
    /// length of 2^31 or more, too few bytes or a wrong checksum; otherwise the packet takes
    /// body length, kind, connection id and domain.
    bool parseHeader(const uint8_t* bytes, size_t count, UT_NetworkPacket& packet) const override;
    size_t minimalHeaderSize() const override { return 17; }
    /// 19 when at least 17 bytes are at hand and the version byte is 2, else 17.
    size_t headerSize(const uint8_t* bytes, size_t count) const override;
    bool magic(uint8_t out[4]) const override;

    static uint8_t checksum(uint8_t version, int32_t domain, uint32_t bodyLength, uint32_t connectionId, uint8_t kind);
    /// The connection id of raw received data (bytes 11 to 14, big-endian); 0 when too short.
    static uint32_t peekConnectionId(const uint8_t* data, size_t count);
    /// The packet kind of raw received data (byte 15); 0 when too short, -1 without data
    /// (no bytes at all).
    static int peekFlag(const uint8_t* data, size_t count);
};
