#include "PlyraScreen/ObjTextParser.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <thread>

namespace PlyraScreen {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isLineEnd(char c) {
    return c == '\n' || c == '\0';
}

const char* skipBlanks(const char* p) {
    while (*p == ' ')
        ++p;
    return p;
}

// Passes the characters up to a blank, line feed or NUL, then the blanks after them.
const char* skipToken(const char* p) {
    while (*p != ' ' && !isLineEnd(*p))
        ++p;
    return skipBlanks(p);
}

const char* nextLine(const char* p, const char* end) {
    while (p < end && !isLineEnd(*p))
        ++p;
    return p + 1;
}

// Digits as a whole number, saturating far above any index a file could use.
std::int64_t readDigits(const char*& p) {
    constexpr std::int64_t kCeiling = std::int64_t(1) << 40;
    std::int64_t value = 0;
    while (isDigit(*p)) {
        value = std::min(kCeiling, value * 10 + (*p - '0'));
        ++p;
    }
    return value;
}

std::int32_t toIndex(std::int64_t value) {
    return static_cast<std::int32_t>(std::min<std::int64_t>(value - 1, std::numeric_limits<std::int32_t>::max()));
}

void readVertexRecords(ObjTextData& data, const char* begin, const char* end) {
    for (const char* p = begin; p < end; p = nextLine(p, end)) {
        p = skipBlanks(p);
        const ObjLineKind kind = classifyObjLine(p);
        p = skipToken(p);
        if (kind == ObjLineKind::Vertex || kind == ObjLineKind::Normal) {
            std::array<float, 3> values{};
            values[0] = parseObjFloat(p);
            p = skipToken(p);
            values[1] = parseObjFloat(p);
            p = skipToken(p);
            values[2] = parseObjFloat(p);
            (kind == ObjLineKind::Vertex ? data.vertices : data.normals).push_back(values);
        } else if (kind == ObjLineKind::TextureCoordinate) {
            std::array<float, 2> values{};
            values[0] = parseObjFloat(p);
            p = skipToken(p);
            values[1] = parseObjFloat(p);
            data.textureCoordinates.push_back(values);
        }
    }
}

bool endsFace(char c) {
    return c == '\n' || c == '\r' || c == '\0';
}

void readFaces(ObjTextData& data, const char* begin, const char* end) {
    for (const char* p = begin; p < end; p = nextLine(p, end)) {
        p = skipBlanks(p);
        const ObjLineKind kind = classifyObjLine(p);
        p = skipToken(p);
        if (kind != ObjLineKind::Face)
            continue;
        std::array<std::int32_t, 9> face{};
        parseObjFaceCorner(p, face[0], face[1], face[2]);
        p = skipToken(p);
        parseObjFaceCorner(p, face[3], face[4], face[5]);
        p = skipToken(p);
        parseObjFaceCorner(p, face[6], face[7], face[8]);
        data.faces.push_back(face);
        const std::array<std::int32_t, 3> first = {face[0], face[1], face[2]};
        p = skipToken(p);
        // Further corners make a fan around the first corner.
        while (!endsFace(*p)) {
            const std::array<std::int32_t, 9>& previous = data.faces.back();
            std::array<std::int32_t, 9> next{first[0], first[1], first[2], previous[6], previous[7], previous[8]};
            parseObjFaceCorner(p, next[6], next[7], next[8]);
            data.faces.push_back(next);
            p = skipToken(p);
        }
    }
}

// Joins a started thread whatever happens, so that a failure to start the second one does
// not leave the first running.
class JoiningThread {
public:
    template <typename F>
    explicit JoiningThread(F&& work) : m_thread(std::forward<F>(work)) {}
    ~JoiningThread() { join(); }
    void join() {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::thread m_thread;
};

}  // namespace

ObjLineKind classifyObjLine(const char* p) {
    const auto follows = [p](const char* word) {
        for (std::size_t i = 1; word[i]; ++i)
            if (p[i] != word[i])
                return false;
        return true;
    };
    switch (p[0]) {
    case '#':
    case '$': return ObjLineKind::Comment;
    case 'f': return ObjLineKind::Face;
    case 'o': return ObjLineKind::Object;
    case 'm': return follows("mtllib") ? ObjLineKind::MaterialLibrary : ObjLineKind::Other;
    case 'u': return follows("usemtl") ? ObjLineKind::UseMaterial : ObjLineKind::Other;
    case 'v':
        switch (p[1]) {
        case ' ': return ObjLineKind::Vertex;
        case 'n': return ObjLineKind::Normal;
        case 'p': return ObjLineKind::ParameterVertex;
        case 't': return ObjLineKind::TextureCoordinate;
        default: return ObjLineKind::Other;
        }
    default: return ObjLineKind::Other;
    }
}

float parseObjFloat(const char* p) {
    constexpr std::uint32_t kDigitLimit = 16777216;  // 2^24: the digits a float can hold
    // A decimal exponent beyond this gives 0 or infinity anyway; larger ones (a crafted
    // "1e2000000000", a billion fraction digits) are saturated rather than multiplied out.
    // The exponent is counted in 64 bits (saturating far beyond any text length) until then.
    constexpr std::int64_t kExponentLimit = 400;

    bool negative = false;
    bool point = false;
    std::uint32_t value = 0;
    std::int64_t n = 0;  // the value is value x 10^-n
    for (;; ++p) {
        const char c = *p;
        if (c == '-') {
            negative = true;
        } else if (isDigit(c)) {
            if (value < kDigitLimit) {
                value = value * 10 + static_cast<std::uint32_t>(c - '0');
                if (point)
                    ++n;
            } else if (!point) {
                --n;
            }
        } else if (c == '.') {
            point = true;
        } else {
            break;
        }
    }
    if (value == 0)
        return 0.0f;
    if (*p == 'e' || *p == 'E') {
        ++p;
        bool negativeExponent = false;
        std::int64_t exponent = 0;
        for (;; ++p) {
            if (*p == '-')
                negativeExponent = true;
            else if (*p == '+')
                continue;
            else if (isDigit(*p))
                exponent = std::min<std::int64_t>(exponent * 10 + (*p - '0'), std::int64_t(1) << 40);
            else
                break;
        }
        n += negativeExponent ? exponent : -exponent;
    }
    n = std::clamp(n, -kExponentLimit, kExponentLimit);
    double x = value;
    while (n >= 8) {
        for (int i = 0; i < 8; ++i)
            x *= 0.1;
        n -= 8;
    }
    while (n > 0) {
        x *= 0.1;
        --n;
    }
    while (n <= -8) {
        for (int i = 0; i < 8; ++i)
            x *= 10.0;
        n += 8;
    }
    while (n < 0) {
        x *= 10.0;
        ++n;
    }
    const float result = static_cast<float>(x);
    return negative ? -result : result;
}

void parseObjFaceCorner(const char* p, std::int32_t& vertex, std::int32_t& textureCoordinate, std::int32_t& normal) {
    p = skipBlanks(p);
    vertex = toIndex(readDigits(p));
    textureCoordinate = -1;
    normal = -1;
    if (*p != '/')
        return;
    if (p[1] == '/') {
        p = skipBlanks(p + 2);
        normal = toIndex(readDigits(p));
        return;
    }
    ++p;
    const char* afterSlash = p;
    p = skipBlanks(p);
    textureCoordinate = toIndex(readDigits(p));
    p = afterSlash;
    while (isDigit(*p))
        ++p;
    if (*p == '/') {
        p = skipBlanks(p + 1);
        normal = toIndex(readDigits(p));
    }
}

void parseObjText(ObjTextData& data, std::string text) {
    const char* begin = text.c_str();  // NUL-terminated: every scan stops at the end
    const char* end = begin + text.size();
    std::exception_ptr faceFailure, recordFailure;
    {
        JoiningThread faces([&] {
            try {
                readFaces(data, begin, end);
            } catch (...) {
                faceFailure = std::current_exception();
            }
        });
        JoiningThread records([&] {
            try {
                readVertexRecords(data, begin, end);
            } catch (...) {
                recordFailure = std::current_exception();
            }
        });
        faces.join();
        records.join();
    }
    if (faceFailure)
        std::rethrow_exception(faceFailure);
    if (recordFailure)
        std::rethrow_exception(recordFailure);
}

}  // namespace PlyraScreen
