#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A reader of warp files for the tests, written from the file layout alone: it checks the
// frame, both sections' lengths and checksums and the file checksum, and splits the sections.
namespace CodecTesting {

struct WarpRow {
    std::uint16_t firstPixel, firstColumn, step, phase;
    std::vector<int> codes;
};

struct WarpFile {
    std::uint32_t width = 0, height = 0, horizontalOffset = 0, verticalOffset = 0;
    std::u16string name;
    std::uint32_t area = 0, latency = 0;
    std::uint32_t horizontalLength = 0, verticalLength = 0;
    std::uint16_t horizontalChecksum = 0, verticalChecksum = 0, fileChecksum = 0;
    std::vector<WarpRow> rows;
    std::vector<std::uint16_t> columnTable;  ///< 3 words per column
    std::vector<std::uint16_t> rowLists;     ///< the words after the column table
};

/// Reads and checks a warp file; the failures are reported to the running test (as
/// non-fatal expectations) and answer false.
bool readWarpFile(const std::vector<std::uint8_t>& bytes, WarpFile& out);

/// The reference checksum, bit by bit.
std::uint16_t referenceChecksum(const std::uint8_t* bytes, std::size_t length);

}  // namespace CodecTesting
