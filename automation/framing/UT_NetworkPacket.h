#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/// One received packet: its header fields and the body as far as it has arrived. The body grows
/// with the bytes that come, never ahead of them to the length a header announces. Belongs to
/// one thread at a time.
class UT_NetworkPacket {
public:
    bool isComplete() const { return m_complete; }
    void setComplete(bool complete) { m_complete = complete; }
    /// Body bytes received so far.
    uint32_t received() const { return static_cast<uint32_t>(m_body.size()); }
    uint32_t bodyLength() const { return m_bodyLength; }
    void setBodyLength(uint32_t length) { m_bodyLength = length; }
    /// Appends arrived bytes, growing the buffer by what they need (doubling, up to the length).
    void append(const uint8_t* bytes, size_t count);
    const std::vector<uint8_t>& body() const { return m_body; }
    /// The room the body buffer has.
    size_t capacity() const { return m_body.capacity(); }
    std::vector<uint8_t> takeBody() { return std::move(m_body); }

    uint32_t connectionId() const { return m_connectionId; }
    void setConnectionId(uint32_t id) { m_connectionId = id; }
    int32_t kind() const { return m_kind; }
    void setKind(int32_t kind) { m_kind = kind; }
    int32_t domain() const { return m_domain; }
    void setDomain(int32_t domain) { m_domain = domain; }
    /// Whether the header has been read into this packet.
    bool hasHeader() const { return m_hasHeader; }
    void setHasHeader(bool has) { m_hasHeader = has; }

    /// The header fields and the body of `other`.
    void copyFrom(const UT_NetworkPacket& other);

private:
    std::vector<uint8_t> m_body;
    uint32_t m_bodyLength = 0;
    bool m_complete = false;
    bool m_hasHeader = false;
    uint32_t m_connectionId = 0;
    int32_t m_kind = 0;
    int32_t m_domain = 0;
};
