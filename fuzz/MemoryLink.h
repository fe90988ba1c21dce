#pragma once

#include "Communicator/Communicator.h"
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>

namespace PlyraFuzz {

/// The peer of a fuzz input: hands out the input's bytes in chunks of a fixed size and keeps
/// what is written. Once the bytes are used up every read is silent; a silent read moves the
/// link's virtual clock by its time-out, so that waits cost no real time. One thread.
class MemoryLink : public Communicator {
public:
    MemoryLink(std::string bytes, int chunk) : m_bytes(std::move(bytes)), m_chunk(std::max(1, chunk)) {}
    ~MemoryLink() override { disconnect(); }

    std::wstring getType() const override { return L"FUZZ"; }
    std::wstring getLocationDes() const override { return L"fuzz:1"; }
    std::int64_t nowMs() const { return m_now; }
    bool usedUp() const { return m_position >= m_bytes.size(); }
    std::size_t writtenBytes() const { return m_written; }

protected:
    int readInternal(char* buffer, int max, int timeoutMs) override {
        if (usedUp() || max <= 0) {
            m_now += std::max(1, timeoutMs);
            return -1;
        }
        const std::size_t count =
            std::min({m_bytes.size() - m_position, static_cast<std::size_t>(m_chunk), static_cast<std::size_t>(max)});
        std::memcpy(buffer, m_bytes.data() + m_position, count);
        m_position += count;
        m_now += 1;
        return static_cast<int>(count);
    }
    void writeInternal(const char*, int length) override { m_written += static_cast<std::size_t>(length); }
    void connectInternal() override {}
    void disconnectInternal() override {}
    void toXmlInternal(std::wostream&, int) const override {}

private:
    std::string m_bytes;
    int m_chunk;
    std::size_t m_position = 0;
    std::size_t m_written = 0;
    std::int64_t m_now = 0;
};

}  // namespace PlyraFuzz
