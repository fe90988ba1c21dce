// The STL reader: the bytes as a whole file (ASCII, or binary when the size matches the
// count) and as binary STL from the start. The reader refuses by answering false; nothing
// may escape.
#include "FuzzSupport.h"
#include "PlyraScreen/STLScreen.h"
#include "PlyraScreen/Triangle.h"
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PlyraFuzz::quietLogs();
    PlyraFuzz::quietErrorStream();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes = PlyraFuzz::text(data, size);
    {
        std::istringstream stream(bytes);
        std::vector<PlyraScreen::Triangle> triangles;
        if (!PlyraScreen::STLScreen::readStl(stream, triangles) && !triangles.empty())
            __builtin_trap();  // a refused file adds nothing
    }
    {
        std::istringstream stream(bytes);
        std::vector<PlyraScreen::Triangle> triangles;
        if (!PlyraScreen::STLScreen::readBinaryStl(stream, triangles) && !triangles.empty())
            __builtin_trap();
    }
    return 0;
}
