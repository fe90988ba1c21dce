/*
 * Turns Wavefront OBJ text into the triangles of a mesh screen, and writes screens, layout grids
 * and point tables back out as OBJ text or XML. A load from a file, a stream or an XML node ends
 * in loadFromText, which sets the old content aside, hands over to loadText and restores that
 * content if memory runs out. loadText blanks line continuations, parses, assembles the triangles
 * in the screen frame and then builds the search data, while a second task makes the digest of the
 * same text. The axis texts and the scale are read during the load, so they must be set before it.
 * m_status carries the outcome from stage to stage, and the validity queries are answered from it
 * alone.
 */
#include "PlyraScreen/OBJScreen.h"

#include "PlyraScreen/LargeMemory.h"
#include "PlyraScreen/ObjLoadException.h"
#include "PlyraScreen/ObjTextParser.h"
#include "PlyraScreen/ScreenGeometryXmlHelper.h"
#include "PlyraScreen/XmlHelper.h"
#include "Common/Base64.h"
#include "Common/MonotonicClock.h"
#include "Common/Format.h"
#include "Common/Numbers.h"
#include "Common/ParallelFor.h"
#include "Common/HalvaneException.h"
#include "Common/Utf.h"
#include "Common/XmlText.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <string_view>

namespace PlyraScreen {

namespace {

// These codes travel in ObjLoadException next to the message. The header names 3 and 4 to callers,
// so the numbers have to stay as they are.
constexpr std::int32_t kNormalsProblem = 1;
constexpr std::int32_t kVerticesProblem = 2;
constexpr std::int32_t kFileProblem = 3;
constexpr std::int32_t kMemoryProblem = 4;
constexpr const wchar_t* kNotEnoughMemory = L"Not enough memory to load the mesh.";

// Only the last character picks the axis and only the first one the sign: "-Z" gives (0, 0, -1).
// An empty text or another last letter, a lower-case one included, gives the zero vector, which
// getTransformMatrix then reports as not invertible.
Point<double, 3> axisVector(const std::wstring& text) {
    if (text.empty())
        return {};
    Point<double, 3> axis;
    switch (text.back()) {
    case L'X': axis = {1, 0, 0}; break;
    case L'Y': axis = {0, 1, 0}; break;
    case L'Z': axis = {0, 0, 1}; break;
    default: return {};
    }
    return text.front() == L'-' ? -axis : axis;
}

// Lowers `value` to `candidate` when that is smaller.
void lowerTo(std::atomic<std::size_t>& value, std::size_t candidate) {
    std::size_t seen = value.load();
    // A failed exchange puts the current value into `seen`, so the comparison is made again
    // against what another thread stored. With 10 stored and 7 and 4 offered at once, 4 remains in
    // either order.
    while (candidate < seen && !value.compare_exchange_weak(seen, candidate)) {
    }
}

// Reads the whole stream, whatever its position, and leaves the position as it was.
std::string readWhole(std::istream& stream) {
    std::string text;
    // tellg returns -1 on a stream that cannot tell its position; both results are looked at
    // together below, before anything is allocated.
    const std::streampos noted = stream.tellg();
    stream.seekg(0, std::ios::end);
    const std::streampos size = stream.tellg();
    if (noted == std::streampos(-1) || size == std::streampos(-1)) {
        stream.clear();  // not seekable: what is left of it
        text.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
        return text;
    }
    // Reserve, advice and resize come in this order because resize writes to the memory: the pages
    // are touched there for the first time, and the advice has to be given before that.
    text.reserve(static_cast<std::size_t>(size));
    LargeMemory::adviseHugePages(text.data(), text.capacity());  // a large text faults far fewer pages
    text.resize(static_cast<std::size_t>(size));
    stream.seekg(0, std::ios::beg);
    stream.read(text.data(), static_cast<std::streamsize>(text.size()));  // characters not delivered stay NUL
    // A short read sets the end and fail bits, and seekg does nothing while the fail bit is set,
    // so the state is cleared before the old position is restored.
    stream.clear();
    stream.seekg(noted);
    return text;
}

bool isXmlBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The bytes of the Base64 text an element holds, blanks around it passed over. A text that is
// anything else, or holds nothing, fails the read: decoding alone would stop at the first
// character outside the digits and load a screen of nothing, which the next save drops.
std::string decodeScreenText(const xercesc::DOMNode* element) {
    if (!element->hasChildNodes())
        ScreenGeometryXmlHelper::extractAndBase64DecodeDefinitionBytes(element);  // raises the reader's error for it
    const std::string content = Common::wideToUtf8(XmlHelper::getNodeText(element));
    std::size_t first = 0, last = content.size();
    // Only blanks at the two ends are passed over. A line break between the digits stays in the
    // view and fails the alphabet test below.
    while (first < last && isXmlBlank(content[first]))
        ++first;
    while (last > first && isXmlBlank(content[last - 1]))
        --last;
    const std::string_view digits(content.data() + first, last - first);
    if (digits.empty())
        throw HalvaneParseException(L"The OBJ screen holds no text.");
    std::size_t padding = 0;
    // Counts at most two '=' at the end. A third one stays in the body, where it is not a digit,
    // so the text is refused.
    while (padding < 2 && padding < digits.size() && digits[digits.size() - 1 - padding] == '=')
        ++padding;
    const std::string_view body = digits.substr(0, digits.size() - padding);
    const bool alphabet = std::all_of(body.begin(), body.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    });
    // Padded text must fill whole groups of four; unpadded text may end in a group of two or three
    // digits. One digit left over holds six bits, less than a byte, so it is refused. "QUI=" (4)
    // and "QUI" (3) pass, "QUI==" (5) and "QUJDR" (5) do not.
    const bool length = padding > 0 ? digits.size() % 4 == 0 : body.size() % 4 != 1;
    if (!alphabet || !length || body.empty())
        throw HalvaneParseException(L"The OBJ screen text is not Base64.");
    return Common::base64Decode(body);
}

}  // namespace

// The axis texts are taken unchecked. A pair that does not work is found by loadText, which
// refuses the load with BadVertices.
OBJScreen::OBJScreen(std::wstring axisForward, std::wstring axisUpward, float scale)
    : m_axisForward(std::move(axisForward)), m_axisUpward(std::move(axisUpward)), m_scale(scale) {}

OBJScreen::~OBJScreen() = default;

const std::string& OBJScreen::type() {
    // serialize passes this name to the opening XML tag, so changing it changes the saved form.
    // The static keeps the returned reference valid for the rest of the program.
    static const std::string name = "class OBJScreen";
    return name;
}

const std::string& OBJScreen::getType() const {
    return type();
}

void OBJScreen::updateGeometry(IScreenConfig* /*config*/) {}

// Valid here means that there is a mesh to work with, even if its UVs are missing, out of range or
// without a proper outline. loadFromText also relies on this answer to decide whether search data
// must be rebuilt after a failed load.
bool OBJScreen::isValid() const {
    switch (m_status) {
    case Status::ValidParameterization:
    case Status::MissingTextureCoordinates:
    case Status::InvalidBoundary:
    case Status::TextureCoordinatesOutOfRange: return true;
    default: return false;
    }
}

// UVs outside [0, 1] still count as a parameterization here; hasValidParameterization is the
// stricter question. InvalidBoundary gives false in both.
bool OBJScreen::hasParameterization() const {
    return m_status == Status::ValidParameterization || m_status == Status::TextureCoordinatesOutOfRange;
}

bool OBJScreen::hasValidParameterization() const {
    return m_status == Status::ValidParameterization;
}

ScreenDataHash OBJScreen::getUniqueDataHash() const {
    return m_uniqueDataHash;
}

// The columns of `a` are the file's directions for screen x, y and z, so `a` leads from the screen
// to the file and its inverse from the file to the screen. With forward "-Z" and upward "Y" the
// columns are (1,0,0), (0,0,-1) and (0,1,0), and the file point (1, 2, 3) becomes (1, -3, 2) at
// scale 1. The defaults "Y" and "Z" give the identity.
Matrix<float, 4> OBJScreen::getTransformMatrix(const std::wstring& axisForward, const std::wstring& axisUpward,
                                               float scale, bool* invertible) {
    const Point<double, 3> f = axisVector(axisForward);
    const Point<double, 3> u = axisVector(axisUpward);
    const Point<double, 3> c = f.cross(u);
    Matrix<float, 4> a;
    for (int row = 0; row < 3; ++row) {
        a(row, 0) = static_cast<float>(c[static_cast<std::size_t>(row)]);
        a(row, 1) = static_cast<float>(f[static_cast<std::size_t>(row)]);
        a(row, 2) = static_cast<float>(u[static_cast<std::size_t>(row)]);
    }
    a(3, 3) = 1.0f;
    // Parallel, opposite or unknown axes make the cross product zero, which leaves a zero column
    // and no inverse. The flag speaks of the axes only, since the scale is multiplied in
    // afterwards.
    const bool inverted = a.invert();
    if (invertible)
        *invertible = inverted;
    Matrix<float, 4> s = Matrix<float, 4>::identity();
    s(0, 0) = s(1, 1) = s(2, 2) = scale;
    return a * s;
}

void OBJScreen::replaceNewLineEscapeSequencesWithBlanks(std::string& text) {
    const long long n = static_cast<long long>(text.size());
    // Parts hold at least 1,000,000 characters, and a large text is cut into at most 257 of them.
    // 2,500,000 characters give three parts, starting at 0, 1,000,000 and 2,000,000.
    const long long chunk = std::max(n / 256, 1000000LL);
    const long long parts = n / chunk + 1;
    // Each part finds the pairs that start in it (reading only); the blanks are written once
    // all parts are done, so that no part reads a character another one writes.
    std::vector<std::vector<std::size_t>> found(static_cast<std::size_t>(parts));
    const char* data = text.data();
    Common::parallelFor(0, static_cast<int>(parts), [&](int j) {
        const long long begin = j * chunk;
        // The last part stops one character early, because a backslash there has nothing after it
        // to pair with. For an empty text the end is -1 and the search loop does not run.
        const long long end = j == parts - 1 ? n - 1 : (j + 1) * chunk;
        std::vector<std::size_t>& mine = found[static_cast<std::size_t>(j)];
        // From one backslash to the next (the library's search runs through the text many
        // bytes at a time); one that a line feed follows is noted.
        for (const char* p = data + begin; p < data + end;) {
            p = static_cast<const char*>(std::memchr(p, '\\', static_cast<std::size_t>(data + end - p)));
            if (!p)
                break;
            // The second character of a pair may belong to the next part. That is harmless, as a
            // pair counts for the part its backslash is in and nothing is written yet.
            if (p[1] == '\n' || p[1] == '\r') {
                mine.push_back(static_cast<std::size_t>(p - data));
                p += 2;
            } else {
                ++p;
            }
        }
    });
    // The text is NUL-terminated, so the character after a pair that ends it can be looked at.
    for (const std::vector<std::size_t>& positions : found)
        for (const std::size_t i : positions) {
            // Read before the blanks go in, as the next line overwrites the CR it tests for.
            // Blanks replace the characters one for one, so the text keeps its length and the
            // noted positions stay right.
            const bool crLf = text[i + 1] == '\r' && text[i + 2] == '\n';
            text[i] = text[i + 1] = ' ';
            if (crLf)
                text[i + 2] = ' ';
        }
}

void OBJScreen::deserializeFromFile(const std::wstring& path) {
    std::ifstream file(Common::wideToUtf8(path));
    if (!file) {
        // Only the status changes when the file does not open: text and triangles of an earlier
        // load remain, but isValid() answers false.
        m_status = Status::FileNotOpened;
        throw ObjLoadException(kFileProblem, L"Could not open the file.");
    }
    deserialize(file);
}

void OBJScreen::deserialize(std::istream& stream) {
    const auto started = Common::MonotonicClock::now();
    std::string text;
    try {
        text = readWhole(stream);
    } catch (const std::bad_alloc&) {
        throw ObjLoadException(kMemoryProblem, kNotEnoughMemory);  // nothing has changed yet
    }
    // Kept in a local because loadFromText starts with fresh load times. It is stored afterwards
    // and added to the total, which up to then covers only the work on the text.
    const double read = Common::secondsSince(started);
    loadFromText(std::move(text));
    m_loadTimes.read = read;
    m_loadTimes.total += read;
}

// Only running out of memory brings the old screen back. An ObjLoadException about the content
// passes through, leaving the new text in place and a status for which isValid() is false.
void OBJScreen::loadFromText(std::string&& text) {
    const auto started = Common::MonotonicClock::now();
    // What the screen was, brought back when the memory runs out on the way: a load that
    // stopped there would leave a mesh that reports itself valid but lacks its search data.
    const bool previouslyBuilt = isValid();
    const Status previousStatus = m_status;
    const ScreenDataHash previousHash = m_uniqueDataHash;
    const LoadTimes previousTimes = m_loadTimes;
    std::string previousText = std::move(m_loadedFileContents);
    std::vector<Triangle> previousTriangles = std::move(m_triangles);
    m_triangles.clear();
    try {
        m_loadTimes = LoadTimes();
        clearMesh();
        m_loadedFileContents = std::move(text);
        if (!m_loadedFileContents.empty())
            loadText();
    } catch (const std::bad_alloc&) {
        // Swapping with an empty string gives the memory back at once, which clear() need not do.
        // The rebuild below needs that room.
        std::string().swap(m_loadedFileContents);  // what this load made goes first
        std::vector<Triangle>().swap(m_triangles);
        m_loadedFileContents = std::move(previousText);
        m_triangles = std::move(previousTriangles);
        m_status = previousStatus;
        m_uniqueDataHash = previousHash;
        m_loadTimes = previousTimes;
        try {
            // clearMesh was called for the new load, so the restored triangles need their search
            // data built again. A screen that was not valid before had none to bring back.
            if (previouslyBuilt)
                addScreenToScene();  // a failed load's triangles stayed out of the search data
        } catch (const std::bad_alloc&) {
            // Not even the old mesh can be built again: the screen is left empty, not half-built.
            std::string().swap(m_loadedFileContents);
            std::vector<Triangle>().swap(m_triangles);
            m_status = Status::NotLoaded;
            m_uniqueDataHash = ScreenDataHash{};
            clearMesh();
        }
        throw ObjLoadException(kMemoryProblem, kNotEnoughMemory);
    }
    m_loadTimes.total = Common::secondsSince(started);
}

// Runs the stages on m_loadedFileContents. The blanking comes first because it is the one stage
// that writes to the text; the digest, which therefore covers the blanked text, and the parser
// then read it at the same time.
void OBJScreen::loadText() {
    auto stageStart = Common::MonotonicClock::now();
    // Stores the time since the previous mark and sets a new mark, so that consecutive stages do
    // not overlap.
    const auto stage = [&stageStart](double& seconds) {
        seconds = Common::secondsSince(stageStart);
        stageStart = Common::MonotonicClock::now();
    };
    bool invertible = false;
    const Matrix<float, 4> m = getTransformMatrix(m_axisForward, m_axisUpward, m_scale, &invertible);
    replaceNewLineEscapeSequencesWithBlanks(m_loadedFileContents);
    stage(m_loadTimes.blank);
    if (!invertible) {
        m_status = Status::BadVertices;
        throw ObjLoadException(kVerticesProblem, L"The forward and upward axes must name two perpendicular axes.");
    }

    // The digest of the text is made beside the parsing and assembly (both only read the text).
    ScreenDataHash digest{};
    // `digest` and `hashSeconds` are declared before the task group on purpose. Locals are
    // destroyed in reverse order, so when parsing throws, the group waits for its task while the
    // variables the task writes to still exist.
    double hashSeconds = 0.0;
    Common::TaskGroup hashing;  // waited for also when the load fails
    hashing.run([this, &digest, &hashSeconds] {
        const auto hashStarted = Common::MonotonicClock::now();
        digest = calcUniqueDataHash(m_loadedFileContents);
        hashSeconds = Common::secondsSince(hashStarted);
    });

    int missingTextureCoordinates = 0;
    {
        ObjTextData data;
        parseObjText(data, m_loadedFileContents, ObjSyntax::Full);
        stage(m_loadTimes.parse);
        missingTextureCoordinates = assembleTriangles(data, m);
        stage(m_loadTimes.assemble);
    }  // the parsed records go before the search structures are built

    // The two results may be read only after this wait; until then the task may still be writing
    // them.
    hashing.wait();
    m_loadTimes.hash = hashSeconds;
    m_uniqueDataHash = digest;
    // A missing UV outweighs one out of range: this replaces a TextureCoordinatesOutOfRange that
    // assembleTriangles has set.
    if (missingTextureCoordinates > 0)
        m_status = Status::MissingTextureCoordinates;
    // The mark is set anew so that waiting for the digest is not counted as building time.
    stageStart = Common::MonotonicClock::now();
    addScreenToScene();
    stage(m_loadTimes.build);
    // The outline is judged only when the UVs are complete and in range; otherwise the status
    // already names the earlier problem and is kept.
    if (m_status == Status::ValidParameterization && !hasValidBoundary())
        m_status = Status::InvalidBoundary;
}

// Starts from ValidParameterization and lowers the status as problems turn up. Each refusal sets
// the status before it throws, so a caller that catches the exception can still ask what was
// wrong.
int OBJScreen::assembleTriangles(const ObjTextData& data, const Matrix<float, 4>& m) {
    m_status = Status::ValidParameterization;
    if (data.vertices.empty()) {
        m_status = Status::BadVertices;
        throw ObjLoadException(kVerticesProblem, L"No vertices found in the file.");
    }
    if (data.normals.empty()) {
        m_status = Status::BadNormals;
        throw ObjLoadException(kNormalsProblem, L"No normals found in the file.");
    }
    // With the default axes and scale 1 the coordinates are taken over directly, without any
    // arithmetic.
    const bool identity = m == Matrix<float, 4>::identity();
    const auto transformed = [&m, identity](const std::array<float, 3>& v) {
        if (identity)
            return Point<double, 3>(v[0], v[1], v[2]);
        float out[3];
        for (int r = 0; r < 3; ++r)
            out[r] = m(r, 0) * v[0] + m(r, 1) * v[1] + m(r, 2) * v[2] + m(r, 3);
        return Point<double, 3>(out[0], out[1], out[2]);
    };
    // Needed besides the count of missing corners: a text without faces has no corner to count,
    // and the status would otherwise stay valid.
    if (data.textureCoordinates.empty())
        m_status = Status::MissingTextureCoordinates;

    // Every vertex in the screen frame once; the first that is not finite is refused.
    const std::size_t vertexCount = data.vertices.size();
    std::vector<Point<double, 3>> positions;
    LargeMemory::resize(positions, vertexCount);
    // The count itself stands for "none found", being one past the last index. firstBadFace below
    // works the same way.
    std::atomic<std::size_t> firstNonFinite{vertexCount};
    Common::parallelForRanges(0, static_cast<int>(vertexCount), 16384, [&](const Common::IndexRange& range) {
        for (auto i = static_cast<std::size_t>(range.begin()); i != static_cast<std::size_t>(range.end()); ++i) {
            const Point<double, 3> position = transformed(data.vertices[i]);
            positions[i] = position;
            // The test is made on the transformed position, so a finite file value that overflows
            // float on the way is refused too, such as 1e30 with a scale of 1e10.
            if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z)) {
                lowerTo(firstNonFinite, i);
                // Later vertices of this range have higher indices and cannot be the first. Other
                // ranges go on, as they may hold a lower one: if 20000 and 500 are both found, 500
                // remains and the message says vertex 501, counted from 1.
                break;
            }
        }
    });
    if (firstNonFinite.load() < vertexCount) {
        m_status = Status::NonFiniteVertices;
        throw ObjLoadException(kVerticesProblem, L"Vertex " + std::to_wstring(firstNonFinite.load() + 1) +
                                                     L" has a coordinate that is not a finite number.");
    }

    // The sign is tested before the cast, because a negative index turned into size_t would be a
    // huge number.
    const auto inRange = [](std::int32_t index, std::size_t count) {
        return index >= 0 && static_cast<std::size_t>(index) < count;
    };
    // The triangles in the order of the faces, assembled on all threads. A face that names a
    // vertex or normal that does not exist is refused; the first such face decides the
    // message, and the triangles before it stay, as a reading from the top leaves them.
    const std::size_t faceCount = data.faces.size();
    LargeMemory::resize(m_triangles, faceCount);
    std::atomic<std::size_t> firstBadFace{faceCount};
    std::atomic<int> missing{0};
    std::atomic<bool> outOfRange{false};
    Common::parallelForRanges(0, static_cast<int>(faceCount), 4096, [&](const Common::IndexRange& range) {
        // Counted per range in plain locals and added to the shared atomics once at the end, so
        // the threads do not contend for them at every corner.
        int missingHere = 0;
        bool outOfRangeHere = false;
        for (auto f = static_cast<std::size_t>(range.begin()); f != static_cast<std::size_t>(range.end()); ++f) {
            const std::array<std::int32_t, 9>& face = data.faces[f];
            // Each face writes only the triangle of its own number, so the threads need no lock
            // and the file's order is kept.
            Triangle& triangle = m_triangles[f];
            bool bad = false;
            for (std::size_t k = 0; k < 3 && !bad; ++k) {
                // A face holds three numbers per corner: vertex, texture, normal. Corner 2 is
                // found at 6, 7 and 8.
                const std::int32_t vertex = face[3 * k], texture = face[3 * k + 1], normal = face[3 * k + 2];
                MeshVertex& corner = triangle.corners[k];
                bad = !inRange(vertex, vertexCount) || !inRange(normal, data.normals.size());
                if (bad)
                    break;
                corner.position = positions[static_cast<std::size_t>(vertex)];
                if (inRange(texture, data.textureCoordinates.size())) {
                    const std::array<float, 2>& uv = data.textureCoordinates[static_cast<std::size_t>(texture)];
                    corner.uv = {uv[0], uv[1]};
                    if (corner.uv.x < 0 || corner.uv.x > 1 || corner.uv.y < 0 || corner.uv.y > 1)
                        outOfRangeHere = true;
                } else {
                    // Unlike a wrong vertex or normal, a UV index that names nothing does not
                    // refuse the face; it is only counted, and loadText turns the count into a
                    // status.
                    ++missingHere;
                }
            }
            if (bad) {
                // The rest of this range stays unfilled. That does no harm, since the triangles
                // are cut off at the first bad face before anyone sees them.
                lowerTo(firstBadFace, f);
                break;
            }
            // Both calls come after all three positions are set, and the loop follows them because
            // it copies triangle.normal to the corners.
            triangle.computeCentroids();
            triangle.computeDerived();
            for (MeshVertex& corner : triangle.corners)
                corner.normal = triangle.normal;  // the file's normals only have to exist
        }
        missing += missingHere;
        if (outOfRangeHere)
            outOfRange = true;
    });
    if (firstBadFace.load() < faceCount) {
        const std::array<std::int32_t, 9>& face = data.faces[firstBadFace.load()];
        // With face 10 as the first bad one, triangles 0 to 9 stay. They are complete, because no
        // range can have stopped at a lower face.
        m_triangles.resize(firstBadFace.load());
        // Looks at the face again in the same order as the assembly, corner by corner and vertex
        // before normal, so the first wrong reference decides between the two errors. One of them
        // is sure to be thrown.
        for (std::size_t k = 0; k < 3; ++k) {
            if (!inRange(face[3 * k], vertexCount)) {
                m_status = Status::BadVertices;
                throw ObjLoadException(kVerticesProblem, L"Bad vertex references in the file.");
            }
            if (!inRange(face[3 * k + 2], data.normals.size())) {
                m_status = Status::BadNormals;
                throw ObjLoadException(kNormalsProblem, L"Bad Normal references in the file.");
            }
        }
    }
    if (outOfRange.load())
        m_status = Status::TextureCoordinatesOutOfRange;
    return missing.load();
}

void OBJScreen::serialize(std::wostream& stream, int indent) {
    ScreenGeometryXmlHelper::serializeOpenTag(stream, indent, getType(), true);
    // The file's bytes as they are: a byte that is no UTF-8 (a Latin-1 comment) survives the
    // round trip, and for UTF-8 text this is the same as encoding the text.
    XmlHelper::writeElement(indent + 1, stream, L"ScreenString",
                            Common::utf8ToWide(Common::base64Encode(m_loadedFileContents)));
    XmlHelper::writeElement(indent + 1, stream, L"AxisForward", m_axisForward);
    XmlHelper::writeElement(indent + 1, stream, L"AxisUpward", m_axisUpward);
    // Sixteen significant digits are more than a float needs, so the scale reads back as the same
    // value.
    XmlHelper::writeElement(indent + 1, stream, L"Scale", formatWString(L"%.15e", static_cast<double>(m_scale)));
    ScreenGeometryXmlHelper::serializeCloseTag(stream, indent, true);
}

void OBJScreen::deserialize(xercesc::DOMNode* node) {
    std::string text;
    const xercesc::DOMNodeList* children = node->getChildNodes();
    // Fewer than four children means the short form, where the node itself holds the Base64 text;
    // the axes and the scale then keep their present values. serialize writes four elements, which
    // takes the other branch.
    if (children->getLength() < 4) {
        text = decodeScreenText(node);
    } else {
        for (xercesc::DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling()) {
            const std::wstring name = Common::Xml::nodeName(*child);
            const std::wstring message = ScreenGeometryXmlHelper::makeParseExceptionMsg(name);
            if (name == L"AxisForward")
                m_axisForward = XmlHelper::getNodeText(child, message);
            else if (name == L"AxisUpward")
                m_axisUpward = XmlHelper::getNodeText(child, message);
            else if (name == L"Scale")
                m_scale = static_cast<float>(XmlHelper::readNumber(XmlHelper::getNodeText(child, message)));
            else if (name == L"ScreenString")
                text = decodeScreenText(child);
        }
    }
    // Reached with an empty text when none of the children was a ScreenString; children with other
    // names are passed over.
    if (text.empty())
        throw HalvaneParseException(L"The OBJ screen holds no text.");
    // Loading waits until all children are read. serialize writes ScreenString first, so loading
    // it on sight would use the axes and the scale from before.
    loadFromText(std::move(text));
}

std::stringstream OBJScreen::generateOBJLayoutFormat(
    const std::vector<std::pair<Point<double, 2>, Point<double, 2>>>& samples, const Point<int, 2>& resolution,
    ScreenDataHash& hash) {
    // Widened to 64 bits so that the product of columns and rows cannot overflow an int.
    const long long columns = resolution.x;
    const long long rows = resolution.y;
    if (static_cast<long long>(samples.size()) != columns * rows)
        throw HalvaneException("OBJScreen", 402, L"Input parameters don't match in constructor");

    std::stringstream stream;
    // The numbers need a '.' and no digit grouping whatever the global locale is, for OBJ readers
    // and because the digest is taken over these characters.
    Common::imbueCLocale(stream);
    for (const auto& sample : samples)
        stream << "v " << sample.first.x << " 0 " << sample.first.y << std::endl;
    bool invalidUV = false;
    // Unset samples are written like the others, so a sample's number stays its place in the grid.
    // The warning comes once for the whole grid.
    for (const auto& sample : samples) {
        stream << "vt " << sample.second.x << " " << sample.second.y << std::endl;
        invalidUV = invalidUV || sample.second == kUnsetUV;
    }
    if (invalidUV)
        LOG4CXX_WARN(log, kInvalidUVWarning);
    stream << "vn 0 1 0" << std::endl;
    const auto u = [&samples](long long index) { return samples[static_cast<std::size_t>(index - 1)].second.x; };
    for (long long r = 0; r + 1 < rows; ++r) {
        for (long long c = 0; c + 1 < columns; ++c) {
            // Numbers count from 1, row by row, and the four go round the cell instead of across
            // it. With 3 columns, the first cell is 1, 4, 5, 2 and gives "f 1/1/1 4/4/1 5/5/1
            // 2/2/1"; the last 1 of each corner is the single normal.
            const long long a = r * columns + c + 1;
            const long long b = (r + 1) * columns + c + 1;
            const long long e = (r + 1) * columns + c + 2;
            const long long d = r * columns + c + 2;
            if (u(a) == -999 || u(b) == -999 || u(e) == -999 || u(d) == -999)
                continue;
            stream << "f " << a << "/" << a << "/1 " << b << "/" << b << "/1 " << e << "/" << e << "/1 " << d << "/"
                   << d << "/1 " << std::endl;
        }
    }
    hash = calculateHash(stream.str());
    stream.seekg(0);
    return stream;
}

// Lines are written in the map's order, so each entry's index must be its place in that order,
// counted from 1: the third entry needs index 3. The same number then serves for position, UV and
// normal.
bool OBJScreen::generateOBJScreenFile(const std::string& fileName, const std::vector<Triangle>& triangles,
                                      const std::map<Point<double, 3>, PointData>& points) {
    std::ostringstream text;
    Common::imbueCLocale(text);
    for (const auto& entry : points)
        text << "v " << entry.second.point.x << " " << entry.second.point.y << " " << entry.second.point.z << std::endl;
    for (const auto& entry : points)
        text << "vt " << entry.second.uv.x << " " << entry.second.uv.y << std::endl;
    for (const auto& entry : points)
        text << "vn " << entry.second.normal.x << " " << entry.second.normal.y << " " << entry.second.normal.z
             << std::endl;
    for (const Triangle& triangle : triangles) {
        std::int32_t index[3];
        for (std::size_t k = 0; k < 3; ++k) {
            // Corners are looked up by the map's key, so a position must match a key under the
            // map's ordering; there is no tolerance.
            const auto found = points.find(triangle.corners[k].position);
            if (found == points.end())
                return false;
            index[k] = found->second.index;
        }
        text << "f " << index[0] << "/" << index[0] << "/" << index[0] << " " << index[1] << "/" << index[1] << "/"
             << index[1] << " " << index[2] << "/" << index[2] << "/" << index[2] << std::endl;
    }
    // Opened only after the whole text has been made, so a corner without an entry leaves an
    // existing file untouched.
    std::ofstream file(fileName, std::ios::out | std::ios::trunc);
    if (!file)
        return false;
    file << text.str();
    return true;
}

void OBJScreen::serialize(std::ostream& stream, const MeshScreen& screen) {
    const Common::CLocaleScope classic(stream);
    std::vector<Triangle> triangles;
    screen.getTesselation(triangles);
    for (const Triangle& triangle : triangles)
        for (const MeshVertex& corner : triangle.corners)
            stream << "v " << corner.position.x << " " << corner.position.y << " " << corner.position.z << std::endl;
    for (const Triangle& triangle : triangles)
        for (const MeshVertex& corner : triangle.corners)
            stream << "vn " << corner.normal.x << " " << corner.normal.y << " " << corner.normal.z << std::endl;
    // The cast gives null for other kinds of mesh screen, and these are written without UVs.
    const auto* obj = dynamic_cast<const OBJScreen*>(&screen);
    // These two statuses are the ones that promise a UV within [0, 1] at every corner. With any
    // other the UVs are left out altogether.
    const bool withUV =
        obj && (obj->getStatus() == Status::ValidParameterization || obj->getStatus() == Status::InvalidBoundary);
    if (withUV)
        for (const Triangle& triangle : triangles)
            for (const MeshVertex& corner : triangle.corners)
                stream << "vt " << corner.uv.x << " " << corner.uv.y << std::endl;
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        // Corners were written triangle by triangle in the same order for every attribute, so one
        // number serves for all of them: triangle 0 uses 1, 2, 3 and triangle 1 uses 4, 5, 6.
        // Without UVs the middle field stays empty, as in "1//1".
        const std::size_t i = 3 * t + 1, j = 3 * t + 2, k = 3 * t + 3;
        if (withUV)
            stream << "f " << i << "/" << i << "/" << i << " " << j << "/" << j << "/" << j << " " << k << "/" << k
                   << "/" << k << std::endl;
        else
            stream << "f " << i << "//" << i << " " << j << "//" << j << " " << k << "//" << k << std::endl;
    }
}

}  // namespace PlyraScreen
