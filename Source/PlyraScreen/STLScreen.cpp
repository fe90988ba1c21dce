#include "PlyraScreen/STLScreen.h"

#include "PlyraScreen/ScreenGeometryXmlHelper.h"
#include "Common/HalvaneException.h"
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
    bool binaryWord = false;  // the word that did not fit holds bytes no text has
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

// Writes a read error to the error stream and, when asked, keeps it for the caller.
void report(const std::string& text, std::string* error) {
    std::cerr << text;
    if (error)
        *error = text;
}

std::string nonFiniteError(unsigned long long facetNumber) {
    return "Error: facet " + std::to_string(facetNumber) + " has a corner that is not a finite number\n";
}

// The count in the stream's binary header and the stream's size; false when the stream is too
// short for a header. The stream's position is as before, its state cleared.
bool headerCount(std::istream& stream, unsigned long long& count, std::streamoff& size) {
    stream.clear();
    const std::streampos noted = stream.tellg();
    stream.seekg(0, std::ios::end);
    size = stream.tellg();
    stream.seekg(0, std::ios::beg);
    unsigned char header[kHeaderBytes + 4];
    const bool complete = size >= 0 && stream.read(reinterpret_cast<char*>(header), sizeof header).good();
    stream.clear();
    stream.seekg(noted);
    if (complete)
        count = littleEndianCount(header + kHeaderBytes);
    return complete;
}

// True when the stream's size is exactly that of the binary records its count announces:
// such a file is binary even when its header begins with "solid", as many exporters write it.
bool sizedAsBinary(std::istream& stream) {
    unsigned long long count = 0;
    std::streamoff size = 0;
    return headerCount(stream, count, size) &&
           static_cast<unsigned long long>(size) == kHeaderBytes + 4 + count * kRecordBytes;
}

// A word of the file as a message shows it: printable ASCII as it is, other bytes (those of a
// binary file read as text, say) as \xHH, and no more than 32 characters of it.
std::string shownWord(const std::string& word) {
    constexpr std::size_t kShown = 32;
    static const char digits[] = "0123456789ABCDEF";
    std::string shown;
    for (std::size_t i = 0; i < word.size() && i < kShown; ++i) {
        const auto c = static_cast<unsigned char>(word[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            shown += static_cast<char>(c);
        } else {
            shown += "\\x";
            shown += digits[c >> 4];
            shown += digits[c & 0xF];
        }
    }
    if (word.size() > kShown)
        shown += "...";
    return shown;
}

std::string wordError(const std::string& word, const std::string& expected) {
    return "Error: got \"" + shownWord(word) + "\" while expecting " + expected + "\n";
}

// Whether a word holds a byte that no text has: a control character (the words are split at
// white space) or one beyond ASCII, as the numbers of a binary file do.
bool binaryBytes(const std::string& word) {
    for (const char c : word) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F)
            return true;
    }
    return false;
}

ReadError wordFailure(const std::string& word, const std::string& expected) {
    return ReadError{wordError(word, expected), binaryBytes(word)};
}

// The sizes of a binary STL of `count` facets and of the file: "C facets needs N bytes, the
// file has S".
std::string binarySizes(unsigned long long count, unsigned long long needed, const std::string& sizeText) {
    return std::to_string(count) + " facets needs " + std::to_string(needed) + " bytes, the file has " + sizeText;
}

// The sizes as the count in the stream's header gives them; empty when the stream is too short
// for a header.
std::string headerSizes(std::istream& stream) {
    unsigned long long count = 0;
    std::streamoff size = 0;
    if (!headerCount(stream, count, size))
        return std::string();
    return binarySizes(count, kHeaderBytes + 4 + count * kRecordBytes, std::to_string(size));
}

// A text error with the sizes of a binary reading joined, taking its line end.
std::string withSizes(const std::string& textError, const std::string& sizes) {
    return textError.substr(0, textError.size() - 1) + " (as binary STL of " + sizes + ")\n";
}

// Why a text that does not read as ASCII STL did not read as binary either, when that was its
// size: joined to the text's own error, whose line end it takes.
std::string withBinaryError(const std::string& textError, const std::string& binaryError) {
    constexpr const char* kSizePrefix = "Error: binary STL of ";
    if (binaryError.rfind(kSizePrefix, 0) != 0)
        return textError;
    const std::string sizes = binaryError.substr(std::char_traits<char>::length(kSizePrefix));
    return withSizes(textError, sizes.substr(0, sizes.size() - 1));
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

    m_readError.clear();
    m_valid = readStl(stream, m_triangles, &m_readError);
    if (m_valid) {
        m_uniqueDataHash = calcUniqueDataHash(m_loadedFileContents);
    } else {
        m_loadedFileContents.clear();
        m_uniqueDataHash = calcUniqueDataHash(std::string());
    }
    addScreenToScene();
}

bool STLScreen::readBinaryStl(std::istream& stream, std::vector<Triangle>& triangles, std::string* error) {
    stream.clear();
    stream.seekg(0, std::ios::end);
    const std::streamoff size = stream.tellg();
    stream.seekg(0, std::ios::beg);
    const std::string sizeText = size >= 0 ? std::to_string(size) : std::string("fewer");

    unsigned char header[kHeaderBytes + 4];
    if (!stream.read(reinterpret_cast<char*>(header), sizeof header)) {
        if (error)
            *error = "Error: the file is too short for binary STL: it needs " + std::to_string(sizeof header) +
                     " bytes of header and count, the file has " + sizeText + "\n";
        return false;
    }
    const std::uint32_t count = littleEndianCount(header + kHeaderBytes);
    if (count == 0)
        return true;
    // A count that promises more records than the data holds is refused before anything is read.
    const long long needed = static_cast<long long>(sizeof header) + static_cast<long long>(count) * kRecordBytes;
    const auto sizeError = [&] {
        if (error)
            *error =
                "Error: binary STL of " + binarySizes(count, static_cast<unsigned long long>(needed), sizeText) + "\n";
    };
    if (size >= 0 && needed > static_cast<long long>(size)) {
        sizeError();
        return false;
    }
    std::vector<Triangle> read;
    for (std::uint32_t i = 0; i < count; ++i) {
        unsigned char record[kRecordBytes];
        if (!stream.read(reinterpret_cast<char*>(record), sizeof record)) {
            sizeError();
            return false;
        }
        const Point<double, 3> normal(littleEndianFloat(record), littleEndianFloat(record + 4),
                                      littleEndianFloat(record + 8));
        Point<double, 3> corners[3];
        for (int k = 0; k < 3; ++k) {
            const unsigned char* p = record + 12 + 12 * k;
            corners[k] = {littleEndianFloat(p), littleEndianFloat(p + 4), littleEndianFloat(p + 8)};
        }
        if (!finite(corners)) {
            report(nonFiniteError(i + 1), error);
            return false;
        }
        read.push_back(facet(normal, corners));
    }
    triangles.insert(triangles.end(), read.begin(), read.end());
    return true;
}

bool STLScreen::readStl(std::istream& stream, std::vector<Triangle>& triangles, std::string* error) {
    if (sizedAsBinary(stream))
        return readBinaryStl(stream, triangles, error);
    const Common::CLocaleScope classic(stream);
    std::vector<Triangle> read;  // added to the mesh only when the whole file is read
    int state = 0;
    bool firstSolid = true;  // only a file that does not start as ASCII STL may be binary
    try {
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
                throw wordFailure(word, "a number");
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
                    std::string binaryError;
                    if (firstSolid && readBinaryStl(stream, triangles, &binaryError))
                        return true;
                    throw ReadError{withBinaryError(wordError(word, "\"solid\""), binaryError)};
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
                    std::string binaryError;
                    if (firstSolid && readBinaryStl(stream, triangles, &binaryError))
                        return true;
                    throw ReadError{withBinaryError("Error: solid name exceeded limit\n", binaryError)};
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
                    throw wordFailure(word, "\"facet\" or \"endsolid\"");
                }
                break;
            case 2:
                if (word == "outer") {
                    state = 3;
                    const std::string loop = nextWord();
                    if (loop != "loop")
                        throw wordFailure(loop, "\"loop\"");
                } else if (word == "endfacet") {
                    if (cornerCount != 3)
                        throw ReadError{"Error:  vertex count for triangle wasn't 3 (got " +
                                        std::to_string(cornerCount) + ")\n"};
                    read.push_back(facet(normal, corners));
                    cornerCount = 0;
                    state = 1;
                } else {
                    throw wordFailure(word, "\"outer\" or \"endfacet\"");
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
                    throw wordFailure(word, "\"vertex\" or \"endloop\"");
                }
                break;
            }
        }
    } catch (const ReadError& failure) {
        // A binary file whose header begins with a "solid" line, but whose size is not that of
        // its count, fails as text where binary numbers begin: why it was not read as binary
        // is said as for a file that does not begin as text.
        const std::string sizes = firstSolid && state != 0 && failure.binaryWord ? headerSizes(stream) : std::string();
        report(sizes.empty() ? failure.text : withSizes(failure.text, sizes), error);
    } catch (...) {
        report("Error: unknown exception...\n", error);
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
    // A screen that does not read fails the read of its element, rather than leaving a screen of
    // nothing that the next save drops.
    if (!m_valid) {
        std::string message = m_readError.empty() ? std::string("Error: the STL screen does not read") : m_readError;
        if (!message.empty() && message.back() == '\n')
            message.pop_back();
        throw HalvaneParseException(Common::utf8ToWide(message));
    }
}

}  // namespace PlyraScreen
