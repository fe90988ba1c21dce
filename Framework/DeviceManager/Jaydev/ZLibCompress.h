#pragma once

#include "DeviceManager/Jaydev/Export.h"
#include <cstdint>

namespace Jaydev {

/// Compresses and decompresses bytes as zlib streams (header, deflate data at the default
/// level, Adler-32 checksum; no length is stored, the reader must know it). Neither call
/// allocates the output. No state: any number of threads may call at once.
class JAYDEV_EXPORT ZLibCompress {
public:
    enum ZLibError {
        ZLIB_SUCCESS = 0,
        ZLIB_INIT_FAILED = 1,
        ZLIB_BUFFER_TOO_SMALL = 2,  // inflation only
        ZLIB_FAILED = 3,
    };

    /// Compresses `inputLength` bytes into `output` (room for `capacity` bytes); on success
    /// `outputLength` is the size of the stream. An output too small for the stream gives ZLIB_FAILED.
    static ZLibError zLibDeflate(const unsigned char* input, std::uint32_t inputLength, unsigned char* output,
                                 std::uint32_t capacity, std::uint32_t& outputLength);
    /// Decompresses a stream into `output` (room for `capacity` bytes), never writing past it;
    /// on success `outputLength` is the number of bytes written. Data that does not fit gives
    /// ZLIB_BUFFER_TOO_SMALL, a corrupt or unfinished stream ZLIB_FAILED; both are logged.
    static ZLibError zLibInflate(const unsigned char* input, std::uint32_t inputLength, unsigned char* output,
                                 std::uint32_t capacity, std::uint32_t& outputLength);
};

}  // namespace Jaydev
