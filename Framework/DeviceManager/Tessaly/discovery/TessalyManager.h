#pragma once

#include "Common/Network/IPv4Address.h"
#include <cstdint>
#include <optional>

/// A media-server manager, what the automation library connects to: its address and, when it was
/// heard through a presence packet, its domain.
struct TessalyManager {
    Halvane::IPv4Address address;
    std::optional<std::int32_t> domain;
};
