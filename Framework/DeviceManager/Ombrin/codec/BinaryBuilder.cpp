/*
 * Collects output bytes in chunks. A write that fits is copied into the open chunk; one that does
 * not becomes a closed chunk of its own. m_closedTotal counts the bytes before the open chunk, so
 * a byte's offset is fixed when it is written and survives the joining.
 */
#include "DeviceManager/Ombrin/codec/BinaryBuilder.h"

#include <algorithm>
#include <cstring>

namespace Vento4CodecLib {

BinaryBuilder::BinaryBuilder(std::uint64_t chunkSize) : m_chunkSize(std::max<std::uint64_t>(chunkSize, 1)) {
    openChunk();
}

BinaryBuilder::~BinaryBuilder() = default;

void BinaryBuilder::openChunk() {
    m_current.reset(new std::uint8_t[m_chunkSize]);
    m_write = m_current.get();
    m_end = m_write + m_chunkSize;
}

void BinaryBuilder::append(const void* bytes, std::uint64_t length) {
    if (length == 0)
        return;
    if (length <= static_cast<std::uint64_t>(m_end - m_write)) {
        std::memcpy(m_write, bytes, length);
        m_write += length;
        return;
    }
    // Closing the current chunk first keeps the chunks in writing order.
    flushChunk();
    std::unique_ptr<std::uint8_t[]> own(new std::uint8_t[length]);
    std::memcpy(own.get(), bytes, length);
    m_chunks.push_back({std::move(own), length});
    m_closedTotal += length;
}

void BinaryBuilder::appendZeros(std::uint64_t count) {
    // With 3 bytes free and a count of 10, 3 zeros fill and close the chunk and 7 open the next; a
    // count that just fits leaves a full chunk open.
    while (count > static_cast<std::uint64_t>(m_end - m_write)) {
        const std::uint64_t rest = static_cast<std::uint64_t>(m_end - m_write);
        std::memset(m_write, 0, rest);
        m_write = m_end;
        count -= rest;
        flushChunk();
    }
    std::memset(m_write, 0, count);
    m_write += count;
}

void BinaryBuilder::flushChunk() {
    const std::uint64_t filled = static_cast<std::uint64_t>(m_write - m_current.get());
    // An empty chunk stays open, so repeated calls add no empty entries and allocate nothing.
    if (filled == 0)
        return;
    m_chunks.push_back({std::move(m_current), filled});
    m_closedTotal += filled;
    openChunk();
}

std::uint8_t* BinaryBuilder::concatenate(std::uint64_t& length) {
    flushChunk();
    length = m_closedTotal;
    if (m_closedTotal == 0)
        return m_current.get();
    if (m_chunks.size() == 1)
        return m_chunks.front().bytes.get();
    std::unique_ptr<std::uint8_t[]> joined(new std::uint8_t[m_closedTotal]);
    std::uint8_t* out = joined.get();
    for (Chunk& chunk : m_chunks) {
        std::memcpy(out, chunk.bytes.get(), chunk.length);
        out += chunk.length;
    }
    m_chunks.clear();
    m_chunks.push_back({std::move(joined), m_closedTotal});
    return m_chunks.front().bytes.get();
}

std::uint64_t BinaryBuilder::currentOffset() const {
    return m_closedTotal + static_cast<std::uint64_t>(m_write - m_current.get());
}

}  // namespace Vento4CodecLib
