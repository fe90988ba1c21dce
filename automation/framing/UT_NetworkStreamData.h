#pragma once

#include "System/Event.h"
#include <cstdint>
#include <memory>
#include <vector>

/// A block of bytes on its way to or from a socket, owned by whoever holds the block: a vector,
/// or a buffer taken over whole of which `size` bytes from `offset` count (a command body with
/// its header written in front of it, so that a large command is never copied again). A block
/// that a caller waits on carries an event that the network thread sets once the block has gone
/// out whole or was dropped.
struct UT_NetworkStreamData {
    UT_NetworkStreamData() = default;
    explicit UT_NetworkStreamData(std::vector<uint8_t> data) : bytes(std::move(data)) {}
    UT_NetworkStreamData(std::unique_ptr<uint8_t[]> buffer, size_t offset, size_t size)
        : block(std::move(buffer)), blockOffset(offset), blockSize(size) {}

    const uint8_t* data() const { return block ? block.get() + blockOffset : bytes.data(); }
    size_t size() const { return block ? blockSize : bytes.size(); }

    std::vector<uint8_t> bytes;
    std::unique_ptr<uint8_t[]> block;
    size_t blockOffset = 0;
    size_t blockSize = 0;
    std::shared_ptr<Halvane::Event> written;  // may be null

    void markWritten() {
        if (written)
            written->set();
    }
};
