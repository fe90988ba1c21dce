#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace PlyraControl {

/// Writes a plain (ASCII) PGM image: "P2", the columns and rows, the maximum (65535 unless
/// given), then one line per row, each value as "%3d " (right-aligned in three characters, then
/// a blank). `levels` holds the rows one after the other. False, with nothing written, when the
/// file cannot be opened.
bool writePlainPgm(const std::string& path, int columns, int rows, const std::vector<long long>& levels,
                   int maxValue = 65535);

/// A level truncated toward zero; 0 for a value that is not finite.
long long pgmLevel(double value);

}  // namespace PlyraControl
