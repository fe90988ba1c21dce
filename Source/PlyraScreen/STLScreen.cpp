#include "PlyraScreen/STLScreen.h"

#include "PlyraScreen/ScreenGeometryXmlHelper.h"
#include "Common/Numbers.h"
#include "Common/Utf.h"
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

namespace PlyraScreen {

namespace {

constexpr std::size_t kHeaderBytes = 80;
constexpr std::size_t kRecordBytes = 50;

struct ReadError {
    std::string text;
};

float littleEndianFloat(const unsigned char* bytes) {
    const std::uint32_t bits = std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8) |
                               (std::uint32_t(bytes[2]) << 16) | (std::uint32_t(bytes[3]) << 24);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A facet as a mesh triangle: the facet's normal for the face and the corners, unless it is
// (nearly) the zero vector, where the normal computed from the corners replaces it.
Triangle facet(const Point<double, 3>& normal, const Point<double, 3> (&corners)[3]) {
    Triangle triangle;
    for (int k = 0; k < 3; ++k) {
        MeshVertex vertex;
        vertex.position = corners[k];
        vertex.normal = normal;
        triangle.setCorner(k, vertex);
    }
    triangle.computeDerived();  // the edges are always needed by the triangle queries
    if (std::abs(normal.x + normal.y + normal.z) < 1e-6) {
        for (MeshVertex& corner : triangle.corners)
            corner.normal = triangle.normal;
    } else {
        triangle.normal = normal;
    }
    return triangle;
}

std::string wordError(const std::string& word, const std::string& expected) {
    return "Error: got \"" + word + "\" while expecting " + expected + "\n";
}

}  // namespace

STLScreen::STLScreen() = default;
STLScreen::~STLScreen() = default;

const std::string& STLScreen::type() {
    static const std::string name = "class STLScreen";
    return name;
}

const std::string& STLScreen::getType() const {
    return type();
}

void STLScreen::updateGeometry(IScreenConfig* /*config*/) {}

std::vector<Point<double, 3>> STLScreen::getDefaultCalibrationPoints(int /*columns*/, int /*rows*/) const {
    return {};
}

bool STLScreen::hasParameterization() const {
    return false;
}

bool STLScreen::isValid() const {
    return m_valid;
}

ScreenDataHash STLScreen::getUniqueDataHash() const {
    return m_uniqueDataHash;
}

void STLScreen::deserializeFromFile(const std::wstring& path) {
    std::ifstream file(Common::wideToUtf8(path), std::ios::in | std::ios::binary);
    if (!file) {
        m_valid = false;
        return;
    }
    deserialize(file);
}

void STLScreen::deserialize(std::istream& stream) {
    const std::streampos noted = stream.tellg();
    m_loadedFileContents.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    stream.clear();
    stream.seekg(noted);

    m_valid = readStl(stream, m_triangles);
    if (m_valid) {
        m_uniqueDataHash = calcUniqueDataHash(m_loadedFileContents);
    } else {
        m_loadedFileContents.clear();
        m_uniqueDataHash = calcUniqueDataHash(std::string());
    }
    addScreenToScene();
}

bool STLScreen::readBinaryStl(std::istream& stream, std::vector<Triangle>& triangles) {
    stream.clear();
    stream.seekg(0, std::ios::end);
    const std::streamoff size = stream.tellg();
    stream.seekg(0, std::ios::beg);

    unsigned char header[kHeaderBytes + 4];
    if (!stream.read(reinterpret_cast<char*>(header), sizeof header))
        return false;
    std::int32_t count = 0;
    std::memcpy(&count, header + kHeaderBytes, sizeof count);
    if (count <= 0)
        return true;
    // A count that promises more records than the data holds is refused before anything is read.
    const long long available = static_cast<long long>(size) - static_cast<long long>(sizeof header);
    if (size >= 0 && static_cast<long long>(count) * static_cast<long long>(kRecordBytes) > available)
        return false;
    for (std::int32_t i = 0; i < count; ++i) {
        unsigned char record[kRecordBytes];
        if (!stream.read(reinterpret_cast<char*>(record), sizeof record))
            return false;
        const Point<double, 3> normal(littleEndianFloat(record), littleEndianFloat(record + 4),
                                      littleEndianFloat(record + 8));
        Point<double, 3> corners[3];
        for (int k = 0; k < 3; ++k) {
            const unsigned char* p = record + 12 + 12 * k;
            corners[k] = {littleEndianFloat(p), littleEndianFloat(p + 4), littleEndianFloat(p + 8)};
        }
        triangles.push_back(facet(normal, corners));
    }
    return true;
}

bool STLScreen::readStl(std::istream& stream, std::vector<Triangle>& triangles) {
    const Common::CLocaleScope classic(stream);
    try {
        int state = 0;
        Point<double, 3> normal;
        Point<double, 3> corners[3];
        int cornerCount = 0;
        const auto nextWord = [&stream]() {
            if (!stream.good())
                throw ReadError{"Error: unexpected EOF\n"};
            std::string word;
            if (!(stream >> word))
                throw ReadError{"Error: unexpected EOF\n"};
            return word;
        };
        const auto readPoint = [&stream]() {
            float x = 0, y = 0, z = 0;
            stream >> x >> y >> z;
            return Point<double, 3>(x, y, z);
        };
        for (;;) {
            const std::string word = nextWord();
            switch (state) {
            case 0: {
                if (word != "solid") {
                    if (readBinaryStl(stream, triangles))
                        return true;
                    throw ReadError{wordError(word, "\"solid\"")};
                }
                // The rest of the line is the name: at most 79 characters.
                std::string name;
                bool ended = false;
                for (char c; name.size() <= 79 && stream.get(c);) {
                    if (c == '\n') {
                        ended = true;
                        break;
                    }
                    name += c;
                }
                if (!ended || name.size() > 79) {
                    if (readBinaryStl(stream, triangles))
                        return true;
                    throw ReadError{"Error: solid name exceeded limit\n"};
                }
                state = 1;
                break;
            }
            case 1:
                if (word == "facet") {
                    state = 2;
                    if (nextWord() == "normal")
                        normal = readPoint();
                    else
                        state = 0;
                } else if (word == "endsolid") {
                    return true;
                } else {
                    throw ReadError{wordError(word, "\"facet\" or \"endsolid\"")};
                }
                break;
            case 2:
                if (word == "outer") {
                    state = 3;
                    const std::string loop = nextWord();
                    if (loop != "loop")
                        throw ReadError{wordError(loop, "\"loop\"")};
                } else if (word == "endfacet") {
                    if (cornerCount != 3)
                        throw ReadError{"Error:  vertex count for triangle wasn't 3 (got " +
                                        std::to_string(cornerCount) + ")\n"};
                    triangles.push_back(facet(normal, corners));
                    cornerCount = 0;
                    state = 1;
                } else {
                    throw ReadError{wordError(word, "\"outer\" or \"endfacet\"")};
                }
                break;
            default:
                if (word == "vertex") {
                    const Point<double, 3> corner = readPoint();
                    if (cornerCount < 3)
                        corners[cornerCount] = corner;
                    ++cornerCount;
                } else if (word == "endloop") {
                    state = 2;
                } else {
                    throw ReadError{wordError(word, "\"vertex\" or \"endloop\"")};
                }
                break;
            }
        }
    } catch (const ReadError& error) {
        std::cerr << error.text;
    } catch (...) {
        std::cerr << "Error: unknown exception...\n";
    }
    return false;
}

void STLScreen::serialize(std::wostream& stream, int indent) {
    ScreenGeometryXmlHelper::serializeAndBase64EncodeScreenGeometry(stream, indent, getType(), m_loadedFileContents);
}

void STLScreen::deserialize(xercesc::DOMNode* node) {
    // The bytes as they were encoded: a binary file is no UTF-8 text.
    std::istringstream stream(ScreenGeometryXmlHelper::extractAndBase64DecodeDefinitionBytes(node));
    deserialize(stream);
}

}  // namespace PlyraScreen
