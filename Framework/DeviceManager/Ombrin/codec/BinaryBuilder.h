#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Vento4CodecLib {

/// The codec's output: a list of byte chunks, so that a large file never needs one growing
/// buffer; `concatenate` joins them once at the end. One thread at a time.
class BinaryBuilder {
public:
    /// Allocates the first chunk of `chunkSize` bytes at once.
    explicit BinaryBuilder(std::uint64_t chunkSize);
    ~BinaryBuilder();
    BinaryBuilder(const BinaryBuilder&) = delete;
    BinaryBuilder& operator=(const BinaryBuilder&) = delete;

    /// Copies the bytes into the current chunk when they fit; otherwise closes the current
    /// chunk and keeps the bytes as a closed chunk of their own, exactly `length` long.
    void append(const void* bytes, std::uint64_t length);
    /// Writes `count` zero bytes, opening fresh chunks as the current one fills.
    void appendZeros(std::uint64_t count);
    /// Closes the current chunk when it holds bytes and opens a fresh one.
    void flushChunk();
    /// Joins every chunk into one buffer, which the builder keeps as its single closed chunk
    /// (valid until the next write or the builder's end), and stores its length. Offsets
    /// taken with currentOffset stay valid in it. Nothing written: the empty current chunk, 0.
    std::uint8_t* concatenate(std::uint64_t& length);
    /// The offset of the next byte.
    std::uint64_t currentOffset() const;
    /// The bytes still free in the current chunk.
    std::uint64_t roomInChunk() const { return static_cast<std::uint64_t>(m_end - m_write); }

private:
    struct Chunk {
        std::unique_ptr<std::uint8_t[]> bytes;
        std::uint64_t length;
    };
    void openChunk();

    std::vector<Chunk> m_chunks;
    std::uint64_t m_closedTotal = 0;
    std::unique_ptr<std::uint8_t[]> m_current;
    std::uint64_t m_chunkSize;
    std::uint8_t* m_write = nullptr;
    std::uint8_t* m_end = nullptr;
};

}  // namespace Vento4CodecLib
