#pragma once

#include <cstdint>

// Snapped data: a 10-byte header ("sfrm", version 1, the caller's format code and two values of
// 16 bits) before a snappy stream. Stateless: any number of threads may call them at once.
namespace SnappedData {

/// The room that snapping `length` bytes may need; 0 for a negative length or above INT_MAX.
int GetSnappedDataSize(int length);

/// Snaps `length` bytes of `data` into `output`, storing the bytes written in `*written`. 0, else
/// 1 bad argument, 2 output too small.
int Snap(const uint8_t* data, int length, uint8_t formatCode, int32_t first, int32_t second, uint8_t* output,
         int outputSize, int32_t* written);

/// Reads the header and the unpacked length. 0, else 1 bad argument, 2 no "sfrm", 3 another
/// version, 4 no readable length or one above INT_MAX (the header values are stored already).
int Analyze(const uint8_t* data, int size, uint8_t* formatCode, int32_t* first, int32_t* second,
            int32_t* unpackedLength);

/// Unpacks the stream after the header (which is not tested) into `output`. 0, else 1 bad
/// argument, 2 no readable length, 3 output too small, 4 a corrupt stream.
int Unsnap(const uint8_t* data, int size, uint8_t* output, int outputSize);

}  // namespace SnappedData
