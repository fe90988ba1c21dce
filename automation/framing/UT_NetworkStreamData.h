#pragma once

#include "System/Event.h"
#include <cstdint>
#include <memory>
#include <vector>

/// A block of bytes on its way to or from a socket, owned by whoever holds the block. A block
/// that a caller waits on carries an event that the network thread sets once the block has gone
/// out whole or was dropped.
struct UT_NetworkStreamData {
    UT_NetworkStreamData() = default;
    explicit UT_NetworkStreamData(std::vector<uint8_t> data) : bytes(std::move(data)) {}

    std::vector<uint8_t> bytes;
    std::shared_ptr<Halvane::Event> written;  // may be null

    void markWritten() {
        if (written)
            written->set();
    }
};
