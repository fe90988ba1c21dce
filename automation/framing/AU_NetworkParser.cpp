/*
 * Writes and checks the headers that UT_NetworkParser's search loop relies on, and peeks at single
 * fields of raw data. Writing picks the version from the body length, and reading accepts a header
 * only after its checksum has been recomputed from the decoded fields. The object holds no state
 * of its own here, so the two directions share nothing but the layout and must be changed
 * together.
 */
#include "automation/framing/AU_NetworkParser.h"

#include "automation/packet/WireNumbers.h"
#include <cstring>

using namespace TessalyAutomation;

std::unique_ptr<UT_NetworkParser> AU_NetworkParser::createParser() const {
    return std::make_unique<AU_NetworkParser>();
}

uint8_t AU_NetworkParser::checksum(uint8_t version, int32_t domain, uint32_t bodyLength, uint32_t connectionId,
                                   uint8_t kind) {
    // The sum is unsigned and wraps at 2^32 before the remainder is taken, which also gives a
    // negative domain a defined value. Version 1, domain 0, length 4, id 7 and kind 4 add up to
    // 16, so the checksum is 16.
    const uint32_t sum = uint32_t(version) + static_cast<uint32_t>(domain) + bodyLength + connectionId + uint32_t(kind);
    return static_cast<uint8_t>(sum % 255);
}

std::vector<uint8_t> AU_NetworkParser::writeHeader(uint32_t connectionId, int32_t domain, uint32_t bodyLength,
                                                   uint8_t kind) const {
    // A body of 32,767 bytes still gets the 17-byte header; one of 32,768 needs the 32-bit length
    // and so 19 bytes.
    const uint8_t version = bodyLength <= kLongestVersion1Body ? 1 : 2;
    std::vector<uint8_t> header(version == 1 ? 17 : 19);
    uint8_t* at = header.data();
    std::memcpy(at, "WQXJ", 4);
    at[4] = version;
    Wire::putUint32(at + 5, static_cast<uint32_t>(domain));
    at += 9;
    if (version == 1) {
        Wire::putUint16(at, static_cast<uint16_t>(bodyLength));
        at += 2;
    } else {
        Wire::putUint32(at, bodyLength);
        at += 4;
    }
    // From here on the offsets count from behind the length field, so the last byte written is 16
    // in version 1 and 18 in version 2.
    Wire::putUint32(at, connectionId);
    at[4] = kind;
    at[5] = checksum(version, domain, bodyLength, connectionId, kind);
    return header;
}

bool AU_NetworkParser::parseHeader(const uint8_t* bytes, size_t count, UT_NetworkPacket& packet) const {
    // The magic is already cut off, so the limits are 4 below the full header sizes: 13 for 17 and
    // 15 for 19.
    if (!bytes || count < 13)
        return false;
    const uint8_t version = bytes[0];
    if (version != 1 && version != 2)
        return false;
    if (count < (version == 1 ? 13u : 15u))
        return false;
    const auto domain = static_cast<int32_t>(Wire::getUint32(bytes + 1));
    const uint8_t* at = bytes + 5;
    uint32_t length = 0;
    if (version == 1) {
        length = Wire::getUint16(at);
        // The field is read as a signed 16-bit number: from 0x8000 on it announces no body.
        if (length > kLongestVersion1Body)
            return false;
        at += 2;
    } else {
        length = Wire::getUint32(at);
        if (length > 0x7FFFFFFFu)
            return false;
        at += 4;
    }
    const uint32_t connectionId = Wire::getUint32(at);
    const uint8_t kind = at[4];
    if (at[5] != checksum(version, domain, length, connectionId, kind))
        return false;
    // The packet is touched only after the last check, so a refused header leaves its fields as
    // they were.
    packet.setBodyLength(length);
    packet.setKind(kind);
    packet.setConnectionId(connectionId);
    packet.setDomain(domain);
    return true;
}

size_t AU_NetworkParser::headerSize(const uint8_t* bytes, size_t count) const {
    return bytes && count >= 17 && bytes[4] == 2 ? 19 : 17;
}

bool AU_NetworkParser::magic(uint8_t out[4]) const {
    if (!out)
        return false;
    std::memcpy(out, "WQXJ", 4);
    return true;
}

uint32_t AU_NetworkParser::peekConnectionId(const uint8_t* data, size_t count) {
    return data && count >= 15 ? Wire::getUint32(data + 11) : 0;
}

int AU_NetworkParser::peekFlag(const uint8_t* data, size_t count) {
    if (!data || count == 0)
        return -1;
    return count >= 16 ? data[15] : 0;
}
