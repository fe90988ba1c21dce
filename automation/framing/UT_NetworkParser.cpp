/*
 * Turns the bytes of successive reads into packets. setChunk puts kept bytes in front of a new
 * read, and NextPacket is then called until it returns null; a new chunk set earlier would replace
 * bytes not yet parsed. Within it, startPacket uses FindPacket to locate a header and the virtual
 * parseHeader to read it. A half-received body stays in m_packet and an unfinished header or magic
 * in m_kept, so both outlive the chunk.
 */
#include "automation/framing/UT_NetworkParser.h"

#include <algorithm>
#include <cstring>

// Copies nothing on purpose of the type: the packet under way is held by a unique_ptr, and the new
// parser starts with empty members.
UT_NetworkParser::UT_NetworkParser(const UT_NetworkParser&) {}

UT_NetworkParser::~UT_NetworkParser() = default;

std::unique_ptr<UT_NetworkParser> UT_NetworkParser::createParser() const {
    return std::make_unique<UT_NetworkParser>();
}

std::vector<uint8_t> UT_NetworkParser::writeHeader(uint32_t, int32_t, uint32_t, uint8_t) const {
    return {};
}

bool UT_NetworkParser::parseHeader(const uint8_t*, size_t, UT_NetworkPacket&) const {
    return false;
}

size_t UT_NetworkParser::minimalHeaderSize() const {
    return 0;
}

size_t UT_NetworkParser::headerSize(const uint8_t*, size_t) const {
    return 0;
}

bool UT_NetworkParser::magic(uint8_t[4]) const {
    return false;
}

void UT_NetworkParser::setChunk(const uint8_t* bytes, size_t count) {
    if (!m_kept.empty()) {
        // What waited from the previous read goes in front of the new bytes.
        m_chunk = std::move(m_kept);
        // A moved-from vector has no promised content, so it is cleared to make the next empty()
        // test reliable.
        m_kept.clear();
        m_chunk.insert(m_chunk.end(), bytes, bytes + count);
    } else {
        m_chunk.assign(bytes, bytes + count);
    }
    m_chunkOffset = 0;
}

UT_NetworkParser::Found UT_NetworkParser::FindPacket(const uint8_t* bytes, size_t count, size_t& start,
                                                     size_t& length) const {
    uint8_t mark[4];
    if (!magic(mark) || !bytes || count == 0)
        return Found::Nothing;
    const uint8_t* end = bytes + count;
    const uint8_t* at = count >= 4 ? std::search(bytes, end, mark, mark + 4) : end;
    if (at != end) {
        const size_t left = static_cast<size_t>(end - at);
        const size_t size = headerSize(at, left);
        // A version-2 header of which 18 bytes have come is partial: headerSize says 19, so the
        // bytes wait from the magic on.
        if (left < minimalHeaderSize() || left < size) {
            start = static_cast<size_t>(at - bytes);
            length = left;
            return Found::PartialHeader;
        }
        start = static_cast<size_t>(at - bytes) + 4;
        length = size - 4;
        return Found::Header;
    }
    // The longest tail is tried first so that no byte of a split magic is lost. For a read ending
    // in "WQ", three bytes fail, two match, and start becomes count - 2.
    for (size_t tail = std::min<size_t>(3, count); tail > 0; --tail) {
        if (std::memcmp(end - tail, mark, tail) == 0) {
            start = count - tail;
            length = tail;
            return Found::PartialMagic;
        }
    }
    return Found::Nothing;
}

bool UT_NetworkParser::startPacket() {
    while (m_chunkOffset < m_chunk.size()) {
        const uint8_t* bytes = m_chunk.data() + m_chunkOffset;
        const size_t count = m_chunk.size() - m_chunkOffset;
        size_t start = 0;
        size_t length = 0;
        switch (FindPacket(bytes, count, start, length)) {
        case Found::Header:
            if (!parseHeader(bytes + start, length, *m_packet)) {
                // A header that does not parse spoils the rest of its read.
                m_chunkOffset = m_chunk.size();
                return false;
            }
            // start and length are relative to the current offset, and start already lies behind
            // the magic, so this lands on the first body byte.
            m_chunkOffset += start + length;
            if (m_packet->bodyLength() == 0) {
                // A packet without a body carries nothing to hand on: its header is consumed.
                m_packet = std::make_unique<UT_NetworkPacket>();
                continue;
            }
            m_packet->setHasHeader(true);
            return true;
        case Found::PartialHeader:
        case Found::PartialMagic:
            m_kept.assign(bytes + start, bytes + start + length);
            m_chunkOffset = m_chunk.size();
            return false;
        case Found::Nothing: m_chunkOffset = m_chunk.size(); return false;
        }
    }
    return false;
}

std::unique_ptr<UT_NetworkPacket> UT_NetworkParser::NextPacket() {
    while (m_chunkOffset < m_chunk.size()) {
        if (!m_packet || m_packet->isComplete())
            m_packet = std::make_unique<UT_NetworkPacket>();
        // startPacket fails only once it has used up the chunk, so leaving the loop here drops no
        // unread bytes.
        if (!m_packet->hasHeader() && !startPacket())
            break;
        const size_t lacking = m_packet->bodyLength() - m_packet->received();
        // This is 0 when the read ended right behind the header; the packet then stays in m_packet
        // and its body begins with the next read.
        const size_t take = std::min(lacking, m_chunk.size() - m_chunkOffset);
        m_packet->append(m_chunk.data() + m_chunkOffset, take);
        m_chunkOffset += take;
        if (m_packet->received() == m_packet->bodyLength()) {
            m_packet->setComplete(true);
            // The move leaves m_packet null, which makes the next round start a new packet.
            return std::move(m_packet);
        }
    }
    m_chunk.clear();
    m_chunkOffset = 0;
    return nullptr;
}
