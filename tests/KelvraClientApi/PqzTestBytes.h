#pragma once

#include "DeviceManager/Kelvra/clientapi/PqzMessage.h"

#include <cstdint>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

inline Bytes encoded(const LibKelvra::CPqzMessage& message, LibKelvra::CPqzMessage::EVERSION version,
                     bool crc = false) {
    std::size_t length = 0;
    const auto frame = message.encode(version, crc, length);
    return frame ? Bytes(frame.get(), frame.get() + length) : Bytes();
}

inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
