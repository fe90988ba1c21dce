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
    const double sum = normal.x + normal.y + normal.z;
    if (std::abs(sum) < 1e-6 || !std::isfinite(sum)) {
        for (MeshVertex& corner : triangle.corners)
            corner.normal = triangle.normal;
    } else {
        triangle.normal = normal;
    }
    return triangle;
}

std::uint32_t littleEndianCount(const unsigned char* bytes) {
    return std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8) | (std::uint32_t(bytes[2]) << 16) |
           (std::uint32_t(bytes[3]) << 24);
}

bool finite(const Point<double, 3> (&corners)[3]) {
    for (const Point<double, 3>& corner : corners)
        if (!std::isfinite(corner.x) || !std::isfinite(corner.y) || !std::isfinite(corner.z))
            return false;
    return true;
}

std::string nonFiniteError(unsigned long long facetNumber) {
    return "Error: facet " + std::to_string(facetNumber) + " has a corner that is not a finite number\n";
}

// True when the stream's size is exactly that of the binary records its count announces:
// such a file is binary even when its header begins with "solid", as many exporters write it.
bool sizedAsBinary(std::istream& stream) {
    stream.clear();
    const std::streampos noted = stream.tellg();
    stream.seekg(0, std::ios::end);
    const std::streamoff size = stream.tellg();
    stream.seekg(0, std::ios::beg);
    unsigned char header[kHeaderBytes + 4];
    const bool complete = size >= 0 && stream.read(reinterpret_cast<char*>(header), sizeof header).good();
    stream.clear();
    stream.seekg(noted);
    if (!complete)
        return false;
    const unsigned long long count = littleEndianCount(header + kHeaderBytes);
    return static_cast<unsigned long long>(size) == sizeof header + count * kRecordBytes;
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
    const std::uint32_t count = littleEndianCount(header + kHeaderBytes);
    if (count == 0)
        return true;
    // A count that promises more records than the data holds is refused before anything is read.
    const long long available = static_cast<long long>(size) - static_cast<long long>(sizeof header);
    if (size >= 0 && static_cast<long long>(count) * static_cast<long long>(kRecordBytes) > available)
        return false;
    std::vector<Triangle> read;
    for (std::uint32_t i = 0; i < count; ++i) {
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
        if (!finite(corners)) {
            std::cerr << nonFiniteError(i + 1);
            return false;
        }
        read.push_back(facet(normal, corners));
    }
    triangles.insert(triangles.end(), read.begin(), read.end());
    return true;
}

bool STLScreen::readStl(std::istream& stream, std::vector<Triangle>& triangles) {
    if (sizedAsBinary(stream))
        return readBinaryStl(stream, triangles);
    const Common::CLocaleScope classic(stream);
    std::vector<Triangle> read;  // added to the mesh only when the whole file is read
    try {
        int state = 0;
        bool firstSolid = true;  // only a file that does not start as ASCII STL may be binary
        unsigned long long facetNumber = 0;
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
        const auto readCoordinate = [&nextWord]() {
            const std::string word = nextWord();
            std::size_t consumed = 0;
            const double value = Common::parseDouble(std::string_view(word), &consumed);
            if (consumed != word.size())
                throw ReadError{wordError(word, "a number")};
            return static_cast<float>(value);
        };
        // A normal that is not finite is computed from the corners; a corner must be finite.
        const auto readPoint = [&readCoordinate, &facetNumber](bool corner) {
            const float x = readCoordinate();
            const float y = readCoordinate();
            const float z = readCoordinate();
            const bool finite = std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
            if (corner && !finite)
                throw ReadError{nonFiniteError(facetNumber)};
            return finite ? Point<double, 3>(x, y, z) : Point<double, 3>();
        };
        for (;;) {
            const std::string word = nextWord();
            switch (state) {
            case 0: {
                if (word != "solid") {
                    if (firstSolid && readBinaryStl(stream, triangles))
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
                    if (firstSolid && readBinaryStl(stream, triangles))
                        return true;
                    throw ReadError{"Error: solid name exceeded limit\n"};
                }
                state = 1;
                break;
            }
            case 1:
                if (word == "facet") {
                    state = 2;
                    ++facetNumber;
                    if (nextWord() == "normal")
                        normal = readPoint(false);
                    else
                        state = 0;
                } else if (word == "endsolid") {
                    // The rest of the line is the name again. Another solid may follow (files of
                    // several parts); anything else after the end is ignored, as it always was.
                    std::string name;
                    std::getline(stream, name);
                    const std::streampos next = stream.tellg();
                    std::string following;
                    if (!stream.good() || next == std::streampos(-1) || !(stream >> following) ||
                        following != "solid") {
                        triangles.insert(triangles.end(), read.begin(), read.end());
                        return true;
                    }
                    stream.seekg(next);
                    firstSolid = false;
                    state = 0;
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
                    read.push_back(facet(normal, corners));
                    cornerCount = 0;
                    state = 1;
                } else {
                    throw ReadError{wordError(word, "\"outer\" or \"endfacet\"")};
                }
                break;
            default:
                if (word == "vertex") {
                    const Point<double, 3> corner = readPoint(true);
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
