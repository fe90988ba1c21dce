/*
 * Reads a whole file into memory in one step, sizing the buffer from the end position; an empty
 * file gives the same empty result as one that cannot be opened.
 */
#include "communication/ReadFile.h"

#include <fstream>

namespace Halvane {
namespace DeviceFramework2 {
namespace Communication {

std::vector<char> readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {};
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size <= 0)
        return {};
    std::vector<char> bytes(static_cast<std::size_t>(size));
    file.seekg(0, std::ios::beg);
    file.read(bytes.data(), size);
    // A short read leaves fewer bytes than measured: with size 100 and 60 read, the vector shrinks
    // to 60 instead of ending in zeros.
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    return bytes;
}

}  // namespace Communication
}  // namespace DeviceFramework2
}  // namespace Halvane
