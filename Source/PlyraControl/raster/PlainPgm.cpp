#include "PlyraControl/raster/PlainPgm.h"

#include <charconv>
#include <cmath>
#include <fstream>

namespace PlyraControl {

namespace {

void appendLevel(std::string& line, long long value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    const std::size_t length = static_cast<std::size_t>(result.ptr - digits);
    if (length < 3)
        line.append(3 - length, ' ');
    line.append(digits, length);
    line.push_back(' ');
}

}  // namespace

long long pgmLevel(double value) {
    if (!std::isfinite(value) || std::fabs(value) > 9.0e18)
        return 0;
    return static_cast<long long>(value);
}

bool writePlainPgm(const std::string& path, int columns, int rows, const std::vector<long long>& levels, int maxValue) {
    std::ofstream file(path, std::ios::out | std::ios::trunc);
    if (!file)
        return false;
    std::string text =
        "P2\n" + std::to_string(columns) + " " + std::to_string(rows) + "\n" + std::to_string(maxValue) + "\n";
    std::size_t index = 0;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column, ++index)
            appendLevel(text, index < levels.size() ? levels[index] : 0);
        text.push_back('\n');
        if (text.size() > (1u << 20)) {
            file << text;
            text.clear();
        }
    }
    file << text;
    return static_cast<bool>(file);
}

}  // namespace PlyraControl
