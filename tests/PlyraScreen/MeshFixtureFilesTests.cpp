#include "MeshTestFiles.h"
#include "ScreenTestSupport.h"

#include "PlyraScreen/OBJScreen.h"
#include "PlyraScreen/ObjLoadException.h"
#include "PlyraScreen/ObjTextParser.h"
#include "PlyraScreen/ObjTokens.h"
#include "PlyraScreen/STLScreen.h"
#include "Common/Base64.h"
#include "Common/HalvaneException.h"
#include "Common/Utf.h"
#include <gtest/gtest.h>
#include <tbb/global_control.h>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

using namespace PlyraScreen;

using MeshTest::cornersOf;
using MeshTest::loadObj;
using MeshTest::ObjOutcome;
using Status = OBJScreen::Status;

// Mesh files written by hand (tests/PlyraScreen/data) for the forms other tools write and for
// the ways a load can fail: each loads its triangles, or is refused with a message that says
// why, and a refused or failed load leaves nothing half-built.

namespace {

std::string fixture(const std::string& name) {
    std::ifstream file(std::string(PLYRA_SCREEN_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(file.good()) << name;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

const std::vector<std::array<Point3D, 3>> kUnitTriangle = {{Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(0, 1, 0)}};

// The XML form of a screen, written twice from a screen that read the first one: the same text.
void expectXmlFixedPoint(IScreenGeometry& screen, IScreenGeometry& reread) {
    const std::wstring first = ScreenTest::written(screen);
    ScreenTest::ParsedElement element(first);
    reread.deserialize(element.get());
    EXPECT_EQ(ScreenTest::written(reread), first);
}

// An OBJ screen whose next scene buffers can be refused, as when the memory runs out.
class StarvedObjScreen : public OBJScreen {
public:
    mutable int refusals = 0;  // how many requests to refuse; -1: all

protected:
    void* allocateSceneBuffer(std::size_t bytes) const override {
        if (refusals == 0)
            return OBJScreen::allocateSceneBuffer(bytes);
        if (refusals > 0)
            --refusals;
        return nullptr;
    }
};

}  // namespace

TEST(MeshFixtureFiles, MinusZeroIsRefusedAsZeroIs) {
    struct Case {
        const char* file;
        const char* zeroForm;  // the same face with "0" where the file has "-0"
        int code;
        const wchar_t* message;
    };
    const Case cases[] = {
        {"minus-zero-vertex.obj", "f 0//1 1//1 2//1", 2, L"Bad vertex references in the file."},
        {"minus-zero-normal.obj", "f 1//0 2//1 3//1", 1, L"Bad Normal references in the file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string text = fixture(c.file);
        OBJScreen screen;
        const ObjOutcome refusal = loadObj(screen, text);
        EXPECT_EQ(refusal.code, c.code);
        EXPECT_EQ(refusal.message, c.message);
        EXPECT_FALSE(screen.isValid());
        EXPECT_TRUE(screen.getTriangles().empty());  // no triangle of a vertex defined after the face

        std::string zero = text;
        const std::size_t face = zero.find("\nf ") + 1;
        zero.replace(face, zero.find('\n', face) - face, c.zeroForm);
        OBJScreen zeroScreen;
        const ObjOutcome zeroRefusal = loadObj(zeroScreen, zero);
        EXPECT_EQ(zeroRefusal.code, refusal.code);
        EXPECT_EQ(zeroRefusal.message, refusal.message);
    }
}

TEST(MeshFixtureFiles, ContinuationsBeforeCrLfAndCrOnlyLineEndsReadInTheFullSyntax) {
    for (const char* file : {"continuation-crlf.obj", "cr-only.obj"}) {
        SCOPED_TRACE(file);
        const std::string text = fixture(file);
        OBJScreen screen;
        const ObjOutcome refusal = loadObj(screen, text);
        EXPECT_FALSE(refusal.code) << Common::wideToUtf8(refusal.message);
        EXPECT_EQ(cornersOf(screen), kUnitTriangle);
        EXPECT_EQ(screen.getStatus(), Status::MissingTextureCoordinates);
        OBJScreen reread;
        expectXmlFixedPoint(screen, reread);
        EXPECT_EQ(reread.getLoadedFileContents(), screen.getLoadedFileContents());
        EXPECT_EQ(cornersOf(reread), kUnitTriangle);
    }
    // The continuation's three characters become blanks in the kept text.
    OBJScreen screen;
    loadObj(screen, fixture("continuation-crlf.obj"));
    EXPECT_NE(screen.getLoadedFileContents().find("f 1//1    2//1 3//1\r\n"), std::string::npos);

    // The bare parser's basic syntax stays as it was: a CR is a character of the line.
    ObjTextData basic;
    parseObjText(basic, fixture("cr-only.obj"), ObjSyntax::Basic);
    EXPECT_EQ(basic.vertices.size(), 1u);
    EXPECT_TRUE(basic.faces.empty());
    ObjTextData full;
    parseObjText(full, fixture("cr-only.obj"), ObjSyntax::Full);
    EXPECT_EQ(full.vertices.size(), 3u);
    EXPECT_EQ(full.faces.size(), 1u);
}

TEST(MeshFixtureFiles, AContinuationAtAPieceBorderStaysInItsFace) {
    // The text is read in pieces cut after a line feed; the face continued with a backslash
    // before CR LF is placed so that its line feed falls at and around the first cut.
    const std::string head = fixture("continuation-crlf.obj").substr(0, fixture("continuation-crlf.obj").find("f "));
    const std::string face = "f 1//1 \\\r\n2//1 3//1\r\n";
    for (const std::size_t before : {0, 1, 2, 7, 8, 9, 12, 20}) {
        SCOPED_TRACE(before);
        std::string text = head;
        const std::size_t target = ObjTokens::kPieceBytes - before;  // where the continuation's line feed lands
        while (text.size() + 80 < target)
            text += "# " + std::string(76, 'c') + "\r\n";
        const std::size_t continuation = target - 8;  // "f 1//1 \\\r" before the line feed
        text += "#" + std::string(continuation - text.size() - 3, 'c') + "\r\n";
        ASSERT_EQ(text.size() + 9, target + 1);
        text += face;
        OBJScreen screen;
        const ObjOutcome refusal = loadObj(screen, text);
        EXPECT_FALSE(refusal.code) << Common::wideToUtf8(refusal.message);
        EXPECT_EQ(cornersOf(screen), kUnitTriangle);
    }
    // A text of CR-only line ends has no line feed to cut after: one piece, read whole.
    std::string crOnly = "v 0 0 0\rv 1 0 0\rv 0 1 0\rvn 0 0 1\r";
    while (crOnly.size() < 2 * ObjTokens::kPieceBytes + 100)
        crOnly += "# " + std::string(60, 'c') + "\r";
    crOnly += "f 1//1 2//1 3//1\r";
    OBJScreen screen;
    EXPECT_FALSE(loadObj(screen, crOnly).code);
    EXPECT_EQ(cornersOf(screen), kUnitTriangle);
}

TEST(MeshFixtureFiles, AnObjLoadThatRunsOutOfMemoryLeavesTheScreenAsItWas) {
    StarvedObjScreen screen;
    ASSERT_FALSE(loadObj(screen, fixture("square.obj")).code);
    const std::vector<std::array<Point3D, 3>> before = cornersOf(screen);
    ASSERT_EQ(before.size(), 2u);
    const Status status = screen.getStatus();
    const ScreenDataHash hash = screen.getUniqueDataHash();
    const std::wstring xml = ScreenTest::written(screen);

    screen.refusals = 1;  // the new mesh's scene fails; building the old one again succeeds
    const ObjOutcome refusal = loadObj(screen, fixture("continuation-crlf.obj"));
    EXPECT_EQ(refusal.code, 4);
    EXPECT_EQ(refusal.message, L"Not enough memory to load the mesh.");
    EXPECT_EQ(screen.refusals, 0);
    EXPECT_EQ(screen.getStatus(), status);
    EXPECT_TRUE(screen.isValid());
    EXPECT_EQ(screen.getUniqueDataHash(), hash);
    EXPECT_EQ(cornersOf(screen), before);
    EXPECT_EQ(ScreenTest::written(screen), xml);
    // The search data and scene are the square's again.
    EXPECT_EQ(screen.getClosestPoint({0.9, 0.9, 1}), Point3D(0.9, 0.9, 0));
    EXPECT_EQ(screen.intersect({0.9, 0.9, 1}, {0.9, 0.9, 0}).count(), 1);

    // A new screen stays empty and not loaded; so does one whose old mesh cannot be built
    // again either, rather than reporting itself valid without its search data.
    for (const bool loadedBefore : {false, true}) {
        SCOPED_TRACE(loadedBefore);
        StarvedObjScreen other;
        if (loadedBefore) {
            ASSERT_FALSE(loadObj(other, fixture("square.obj")).code);
        }
        other.refusals = -1;
        EXPECT_EQ(loadObj(other, fixture("cr-only.obj")).code, 4);
        EXPECT_EQ(other.getStatus(), Status::NotLoaded);
        EXPECT_FALSE(other.isValid());
        EXPECT_TRUE(other.getTriangles().empty());
        EXPECT_TRUE(other.getLoadedFileContents().empty());
        EXPECT_EQ(ScreenTest::hex(other.getUniqueDataHash()), std::string(40, '0'));
        other.refusals = 0;
        EXPECT_FALSE(loadObj(other, fixture("cr-only.obj")).code);  // and loads later on
        EXPECT_EQ(cornersOf(other), kUnitTriangle);
    }
}

TEST(MeshFixtureFiles, AHugeObjFaceUnderAMemoryLimitFailsAsAnObjLoadError) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a limit on the address space does not go with the sanitizers' shadow memory";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // the child starts afresh, its threads included
    const auto loadWithoutMemory = [] {
        StarvedObjScreen screen;
        if (loadObj(screen, fixture("square.obj")).code)
            return 2;
        const std::vector<std::array<Point3D, 3>> before = cornersOf(screen);
        // One face of 2,000,000 corners: its triangles need far more than is left.
        std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf";
        for (int corner = 0; corner < 2'000'000; ++corner)
            text += corner % 3 == 0 ? " 1//1" : corner % 3 == 1 ? " 2//1" : " 3//1";
        text += "\n";
        // A worker thread started under the limit may find no room for its stack, and oneTBB
        // ends the process for that instead of failing the load: the load runs on this thread.
        const tbb::global_control oneThread(tbb::global_control::max_allowed_parallelism, 1);
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max =
            static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (rlim_t(160) << 20);
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            return 3;
        const ObjOutcome refusal = loadObj(screen, text);
        if (refusal.code != 4 || refusal.message != L"Not enough memory to load the mesh.")
            return 4;
        if (!screen.isValid() || cornersOf(screen) != before)
            return 5;
        return screen.getClosestPoint({0.9, 0.9, 1}) == Point3D(0.9, 0.9, 0) ? 0 : 6;
    };
    EXPECT_EXIT(std::_Exit(loadWithoutMemory()), testing::ExitedWithCode(0), "");
#endif
}

TEST(MeshFixtureFiles, StlMessagesNameSizesAndShowNoRawBytes) {
    struct Case {
        const char* file;
        const char* error;
    };
    const Case cases[] = {
        {"binary-count-too-large.stl",
         "Error: got \"probe:\" while expecting \"solid\" (as binary STL of 3 facets needs 234 bytes, the file has "
         "184)\n"},
        // Binary files whose header begins with a "solid" line, too short and one byte too long
        // for their count: the word the text reader stopped at, and the sizes.
        {"solid-header-binary-short.stl",
         "Error: got \"\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00"
         "\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00...\" while expecting \"facet\" or "
         "\"endsolid\" (as binary STL of 5 facets needs 334 bytes, the file has 184)\n"},
        {"solid-header-binary-trailing-byte.stl",
         "Error: got \"\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00"
         "\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00...\" while expecting \"facet\" or "
         "\"endsolid\" (as binary STL of 10 facets needs 584 bytes, the file has 585)\n"},
        {"facet-without-vertex.stl", "Error:  vertex count for triangle wasn't 3 (got 0)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        STLScreen screen;
        std::istringstream stream(fixture(c.file));
        testing::internal::CaptureStderr();
        screen.deserialize(stream);
        const std::string written = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(screen.isValid());
        EXPECT_EQ(written, c.error);
        EXPECT_EQ(screen.getReadError(), c.error);
        for (const char ch : written)
            EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7F)) << static_cast<int>(static_cast<unsigned char>(ch));
    }
    // Read as binary alone, the file too short for its count says so.
    std::istringstream stream(fixture("binary-count-too-large.stl"));
    std::vector<Triangle> triangles;
    std::string error;
    EXPECT_FALSE(STLScreen::readBinaryStl(stream, triangles, &error));
    EXPECT_EQ(error, "Error: binary STL of 3 facets needs 234 bytes, the file has 184\n");
    EXPECT_TRUE(triangles.empty());
}

TEST(MeshFixtureFiles, ScreenElementsThatDoNotReadFailTheirRead) {
    const std::string stl = fixture("facet-without-vertex.stl");
    struct Case {
        const char* name;
        std::wstring element;
        const wchar_t* message;
    };
    const std::wstring objTail =
        L"<AxisForward>Y</AxisForward><AxisUpward>Z</AxisUpward><Scale>1</Scale></ScreenGeometry>";
    const std::wstring plainObj = Common::utf8ToWide(fixture("cr-only.obj"));
    const Case cases[] = {
        {"STL facet without vertex",
         L"<ScreenGeometry ClassType=\"class STLScreen\">" + Common::utf8ToWide(Common::base64Encode(stl)) +
             L"</ScreenGeometry>",
         L"Error:  vertex count for triangle wasn't 3 (got 0)"},
        {"OBJ text that is not Base64",
         L"<ScreenGeometry ClassType=\"class OBJScreen\"><ScreenString>" + plainObj + L"</ScreenString>" + objTail,
         L"The OBJ screen text is not Base64."},
        {"OBJ Base64 with a stray character",
         L"<ScreenGeometry ClassType=\"class OBJScreen\"><ScreenString>diAwIDAg!</ScreenString>" + objTail,
         L"The OBJ screen text is not Base64."},
        {"OBJ Base64 with a lone digit left over",
         L"<ScreenGeometry ClassType=\"class OBJScreen\">" + Common::utf8ToWide(Common::base64Encode("v 0")) +
             L"d</ScreenGeometry>",
         L"The OBJ screen text is not Base64."},
        {"OBJ single content that is not Base64",
         L"<ScreenGeometry ClassType=\"class OBJScreen\">v 0 0 0</ScreenGeometry>",
         L"The OBJ screen text is not Base64."},
        {"OBJ without its text",
         L"<ScreenGeometry ClassType=\"class OBJScreen\"><Scale>1</Scale><AxisForward>Y</AxisForward>"
         L"<AxisUpward>Z</AxisUpward><Other/></ScreenGeometry>",
         L"The OBJ screen holds no text."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenTest::ParsedElement element(c.element);
        const bool stlElement = c.element.find(L"STLScreen") != std::wstring::npos;
        std::unique_ptr<IScreenGeometry> screen;
        if (stlElement)
            screen = std::make_unique<STLScreen>();
        else
            screen = std::make_unique<OBJScreen>();
        testing::internal::CaptureStderr();
        try {
            screen->deserialize(element.get());
            testing::internal::GetCapturedStderr();
            ADD_FAILURE() << "no exception";
        } catch (const HalvaneParseException& e) {
            testing::internal::GetCapturedStderr();
            EXPECT_EQ(e.getMessage(), c.message);
        }
        EXPECT_FALSE(screen->isValid());
    }
    // Blanks around the digits, as a pretty-printed element has them, are passed over.
    OBJScreen screen;
    ScreenTest::ParsedElement padded(L"<ScreenGeometry ClassType=\"class OBJScreen\">\n    " +
                                     Common::utf8ToWide(Common::base64Encode(fixture("cr-only.obj"))) +
                                     L"\n</ScreenGeometry>");
    screen.deserialize(padded.get());
    EXPECT_EQ(cornersOf(screen), kUnitTriangle);

    // An STL screen that reads keeps its XML form through a round trip.
    STLScreen square;
    std::istringstream stream(
        "solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
        "endloop\nendfacet\nendsolid s\n");
    square.deserialize(stream);
    ASSERT_TRUE(square.isValid());
    STLScreen reread;
    expectXmlFixedPoint(square, reread);
    EXPECT_EQ(cornersOf(reread), kUnitTriangle);
}
