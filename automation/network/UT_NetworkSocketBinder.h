#pragma once

#include <cstdint>

/// Binds `socket` to the local IPv4 `address` (network order; 0 = any) and `port` (0 = one the
/// system chooses), with the reuse-address option. On failure it writes
/// "UT_NetworkSocketBinder: bind() failed with error <errno>, context:<context>\r\n", closes the
/// socket and answers false; an invalid socket or a missing context answers false at once.
bool UT_NetworkSocketBinder(int socket, const char* context, uint16_t port, uint32_t address);
