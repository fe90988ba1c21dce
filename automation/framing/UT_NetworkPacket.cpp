#include "automation/framing/UT_NetworkPacket.h"

#include <algorithm>

void UT_NetworkPacket::append(const uint8_t* bytes, size_t count) {
    if (count == 0)
        return;
    const size_t needed = m_body.size() + count;
    if (needed > m_body.capacity()) {
        // Doubling keeps a long body to a few copies while a lying length costs nothing ahead
        // of the bytes that really came.
        size_t grown = std::max(needed, m_body.capacity() * 2);
        if (m_bodyLength > 0)
            grown = std::max(needed, std::min<size_t>(grown, m_bodyLength));
        m_body.reserve(grown);
    }
    m_body.insert(m_body.end(), bytes, bytes + count);
}

void UT_NetworkPacket::copyFrom(const UT_NetworkPacket& other) {
    m_body = other.m_body;
    m_bodyLength = other.m_bodyLength;
    m_complete = other.m_complete;
    m_hasHeader = other.m_hasHeader;
    m_connectionId = other.m_connectionId;
    m_kind = other.m_kind;
    m_domain = other.m_domain;
}
