/*
 * Takes an OBJ screen through loading, judging, writing and reading back, and covers the generator
 * that turns layout samples into OBJ text. Most tests load through a helper that turns a refusal
 * into a code and message, so accepted and refused texts are checked the same way. Faults in
 * vertices, normals or axes refuse the load, while shortcomings of texture coordinates or outline
 * only show in the status and leave a usable mesh. The text kept after loading is the source of
 * the hash and of the XML form, which is why several tests compare it exactly.
 */
#include "MeshFixtures.h"
#include "MeshTestFiles.h"
#include "ScreenTestSupport.h"

#include "PlyraScreen/OBJScreen.h"
#include "PlyraScreen/ObjLoadException.h"
#include "PlyraScreen/ScreenGeometryFactory.h"
#include "Common/Base64.h"
#include "Common/HalvaneException.h"
#include "Common/Utf.h"
#include "LogCapture.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <unistd.h>

using namespace PlyraScreen;

using MeshTest::loadObj;
using MeshTest::ObjOutcome;
using ScreenTest::expectNear;
using ScreenTest::hex;
using Status = OBJScreen::Status;

namespace {

// Three vertices and one normal but no face. Tests append their own faces, and vertices added
// after it are numbered from 4.
const char* const kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\n";

// The process id in the name keeps test runs at the same time from overwriting each other's files.
std::string tempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("plyra-screen-" + std::to_string(::getpid()) + "-" + name))
        .string();
}

// Pairs a position with its UV, row by row, so sample (c, r) has index r * columns + c. Dividing
// by the count less one makes the last column and row exactly 1.
std::vector<std::pair<Point2D, Point2D>> layout(int columns, int rows) {
    std::vector<std::pair<Point2D, Point2D>> samples;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            samples.push_back({{double(c), double(r)}, {double(c) / (columns - 1), double(r) / (rows - 1)}});
    return samples;
}

}  // namespace

TEST(OBJScreen, StartsNotLoaded) {
    const OBJScreen screen;
    EXPECT_EQ(screen.getStatus(), Status::NotLoaded);
    EXPECT_FALSE(screen.isValid());
    EXPECT_FALSE(screen.hasParameterization());
    // A screen that has loaded nothing reports 20 zero bytes rather than the hash of an empty
    // text.
    EXPECT_EQ(hex(screen.getUniqueDataHash()), std::string(40, '0'));
    EXPECT_TRUE(screen.getLoadedFileContents().empty());
    // The same text is the ClassType attribute of the XML form and the name the factory takes, so
    // changing it would break reading.
    EXPECT_EQ(screen.getType(), "class OBJScreen");
}

TEST(OBJScreen, StatusTellsWhatTheTextHolds) {
    struct Case {
        const char* name;
        std::string text;
        Status status;
        // Empty when the load must succeed. The message is then expected to be empty as well.
        std::optional<int> code;
        const wchar_t* message;
        // Two separate questions: a mesh can be valid for intersection and still have no usable
        // texture coordinates.
        bool valid, parameterized;
    };
    const std::string t = kTriangle;
    // The huge index is 2^32 + 1, which would wrap to the existing vertex 1 if it were cut to 32
    // bits. One corner without a texture coordinate outranks the 1.5 in the same text: the status
    // is missing, not out of range. Coordinates of 1.0001 still count as a parameterization, only
    // not a valid one, whereas 0 and 1 themselves are in range. Two separate triangles have no
    // single outline, so their coordinates are not used although all are present.
    const Case cases[] = {
        {"no vertices", "vn 0 0 1\nvt 0 0\nf 1/1/1 1/1/1 1/1/1\n", Status::BadVertices, 2,
         L"No vertices found in the file.", false, false},
        {"no normals", "v 0 0 0\nf 1 1 1\n", Status::BadNormals, 1, L"No normals found in the file.", false, false},
        {"bad vertex", t + "f 1//1 2//1 9//1\n", Status::BadVertices, 2, L"Bad vertex references in the file.", false,
         false},
        {"huge vertex index", t + "f 1//1 2//1 4294967297//1\n", Status::BadVertices, 2,
         L"Bad vertex references in the file.", false, false},
        {"no normal index", t + "f 1 2 3\n", Status::BadNormals, 1, L"Bad Normal references in the file.", false,
         false},
        {"no texture coordinates", t + "f 1//1 2//1 3//1\n", Status::MissingTextureCoordinates, {}, L"", true, false},
        {"one corner without",
         t + "vt 0 0\nvt 1.5 0\nf 1/1/1 2/2/1 3//1\n",
         Status::MissingTextureCoordinates,
         {},
         L"",
         true,
         false},
        {"out of range",
         t + "vt 0 0\nvt 1.0001 0\nvt 0 1\nf 1/1/1 2/2/1 3/3/1\n",
         Status::TextureCoordinatesOutOfRange,
         {},
         L"",
         true,
         true},
        {"bounds included",
         t + "vt 0 0\nvt 1 0\nvt 0 1\nf 1/1/1 2/2/1 3/3/1\n",
         Status::ValidParameterization,
         {},
         L"",
         true,
         true},
        {"two pieces",
         t + "v 5 0 0\nv 6 0 0\nv 5 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nf 1/1/1 2/2/1 3/3/1\nf 4/1/1 5/2/1 6/3/1\n",
         Status::InvalidBoundary,
         {},
         L"",
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new screen for each case, so that no status is carried over from the one before.
        OBJScreen screen;
        const ObjOutcome outcome = loadObj(screen, c.text);
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(screen.getStatus(), c.status);
        EXPECT_EQ(screen.isValid(), c.valid);
        EXPECT_EQ(screen.hasParameterization(), c.parameterized);
        // Stricter than the check above: out-of-range coordinates pass that one and fail here.
        EXPECT_EQ(screen.hasValidParameterization(), c.status == Status::ValidParameterization);
    }
}

TEST(OBJScreen, AFileThatCannotBeOpened) {
    OBJScreen screen;
    try {
        screen.deserializeFromFile(L"/nonexistent/plyra/screen.obj");
        FAIL() << "no exception";
    } catch (const ObjLoadException& e) {
        EXPECT_EQ(e.getErrorCode(), 3);
        EXPECT_EQ(e.getMessage(), L"Could not open the file.");
        // This refusal carries no source position: the line is -1 and the file name empty.
        EXPECT_EQ(e.getLine(), -1);
        EXPECT_TRUE(e.getFile().empty());
    }
    EXPECT_EQ(screen.getStatus(), Status::FileNotOpened);

    const std::string path = tempPath("grid.obj");
    std::ofstream(path) << MeshTest::objGrid(2, 2);
    // The same screen loads after the failure, so a refused file does not block it. A 2 x 2 grid
    // has four squares and so eight triangles.
    screen.deserializeFromFile(Common::utf8ToWide(path));
    EXPECT_EQ(screen.getStatus(), Status::ValidParameterization);
    EXPECT_EQ(screen.getTriangles().size(), 8u);
    std::remove(path.c_str());
}

TEST(OBJScreen, AxesAndScaleTakeFileCoordinatesIntoTheScreenFrame) {
    struct Case {
        const wchar_t* forward;
        const wchar_t* upward;
        float scale;
        Point3D expected;
    };
    // Forward becomes y, upward becomes z, and x is forward cross upward. For (1, 2, 3) with -Z
    // forward and Y upward, y = -3, z = 2 and x stays 1. With X forward and Z upward the cross
    // product is -Y, hence x = -2. A doubled minus sign reads like a single one.
    const Case cases[] = {
        {L"Y", L"Z", 1, {1, 2, 3}},  {L"-Z", L"Y", 1, {1, -3, 2}},  {L"Y", L"Z", 2, {2, 4, 6}},
        {L"X", L"Z", 1, {-2, 1, 3}}, {L"--Z", L"Y", 1, {1, -3, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << Common::wideToUtf8(c.forward) << " " << Common::wideToUtf8(c.upward));
        OBJScreen screen(c.forward, c.upward, c.scale);
        ASSERT_FALSE(loadObj(screen, "v 1 2 3\nv 1 2 4\nv 1 3 3\nvn 0 0 1\nf 1//1 2//1 3//1\n").code);
        expectNear(screen.getTriangles()[0].corners[0].position, c.expected, 1e-6);
    }
    OBJScreen identity;
    loadObj(identity, "v 0.1 0.2 0.3\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\n");
    // Compared without tolerance: the coordinates are read as floats, so the expected values are
    // 0.1f and its like, not the doubles 0.1, 0.2 and 0.3.
    EXPECT_EQ(identity.getTriangles()[0].corners[0].position, Point3D(0.1f, 0.2f, 0.3f));  // exactly as read
}

TEST(OBJScreen, AxesThatAreNotPerpendicularAreRefused) {
    // The same axis twice, an axis and its opposite, and a letter that names no axis: none of them
    // spans a frame.
    for (const auto& axes : {std::pair<const wchar_t*, const wchar_t*>{L"X", L"X"}, {L"Y", L"-Y"}, {L"W", L"Z"}}) {
        OBJScreen screen(axes.first, axes.second, 1);
        // The text is sound, so the refusal comes from the axes alone, yet it is reported as bad
        // vertices.
        const ObjOutcome outcome = loadObj(screen, std::string(kTriangle) + "f 1//1 2//1 3//1\n");
        EXPECT_EQ(outcome.code, 2);
        EXPECT_EQ(screen.getStatus(), Status::BadVertices);
        EXPECT_TRUE(screen.getTriangles().empty());
    }
    // Starts as true so that the false below can only have been set by the call.
    bool invertible = true;
    OBJScreen::getTransformMatrix(L"Z", L"Z", 1, &invertible);
    EXPECT_FALSE(invertible);
}

TEST(OBJScreen, LineContinuationsBecomeBlanks) {
    OBJScreen screen;
    const std::string text = std::string(kTriangle) + "f 1//1 \\\n2//1 3//1\n# a\\\rb\n";
    ASSERT_FALSE(loadObj(screen, text).code);
    std::string blanked = text;
    // Each pair of two characters becomes two blanks, so the length of the text and the place of
    // everything after it stay the same.
    blanked.replace(blanked.find("\\\n"), 2, "  ");
    blanked.replace(blanked.find("\\\r"), 2, "  ");  // a CR ends a line, too
    EXPECT_EQ(screen.getLoadedFileContents(), blanked);
    EXPECT_EQ(screen.getTriangles().size(), 1u);  // the face continued on the next line
    // The hash belongs to the blanked text, not to the text as it was passed in.
    EXPECT_EQ(screen.getUniqueDataHash(), ScreenGeometry::calculateHash(blanked));

    // Long texts are blanked in parts of 1,000,000 characters, pairs across borders included.
    std::string longText(3000003, 'x');
    // The pairs stand at the very start, across the border at 1,000,000, right before the border
    // at 2,000,000 and on the last two characters.
    for (const std::size_t at : {std::size_t(0), std::size_t(999999), std::size_t(1999998), std::size_t(3000001)})
        longText.replace(at, 2, "\\\n");
    OBJScreen::replaceNewLineEscapeSequencesWithBlanks(longText);
    EXPECT_EQ(longText.find('\\'), std::string::npos);
    EXPECT_EQ(longText.substr(999999, 2), "  ");
    EXPECT_EQ(longText.find('\n'), std::string::npos);
    // A backslash at the end has no line end after it to pair with, so it stays.
    std::string lastPair = "ab\\";
    OBJScreen::replaceNewLineEscapeSequencesWithBlanks(lastPair);  // the last character is never examined
    EXPECT_EQ(lastPair, "ab\\");
}

TEST(OBJScreen, AnEmptyStreamOnlyEmptiesTheMesh) {
    OBJScreen screen;
    ASSERT_FALSE(loadObj(screen, MeshTest::objGrid(2, 2)).code);
    const ScreenDataHash hash = screen.getUniqueDataHash();
    // Triangles and outline go, but status and hash remain those of the earlier load. The status
    // alone therefore does not tell whether there is a mesh.
    loadObj(screen, "");
    EXPECT_TRUE(screen.getTriangles().empty());
    EXPECT_TRUE(screen.getBoundary().points.empty());
    EXPECT_EQ(screen.getStatus(), Status::ValidParameterization);
    EXPECT_EQ(screen.getUniqueDataHash(), hash);
    EXPECT_TRUE(screen.intersect({0.5, 0.5, 1}, {0.5, 0.5, 0}).empty());
}

TEST(OBJScreen, AFailedLoadLeavesNoStaleSearchData) {
    OBJScreen screen;
    // The first load fills the search data, so that anything left over from it would show up after
    // the failing one.
    ASSERT_FALSE(loadObj(screen, MeshTest::objGrid(4, 4)).code);
    ASSERT_FALSE(screen.intersect({0.5, 0.5, 1}, {0.5, 0.5, 0}).empty());
    // The first face is sound, the second names vertex 7 of 3.
    EXPECT_TRUE(loadObj(screen, std::string(kTriangle) + "f 1//1 2//1 3//1\nf 1//1 2//1 7//1\n").code);
    EXPECT_EQ(screen.getTriangles().size(), 1u);  // built before the failing face
    EXPECT_TRUE(screen.intersect({0.5, 0.5, 1}, {0.5, 0.5, 0}).empty());
    // The point lies on the triangle that was kept, so the zero normal shows that no search data
    // exists for a partly built mesh either.
    EXPECT_EQ(screen.getScreenNormal({0.1, 0.1, 0}), Point3D(0, 0, 0));
}

// A large text is assembled on several threads: the first faulty face or vertex from the top
// still decides the outcome, and the triangles before a faulty face stay.
TEST(OBJScreen, TheFirstFaultFromTheTopDecidesInALargeText) {
    // 130 * 130 squares give two triangles each, and 131 * 131 corners are the vertices.
    const std::string grid = MeshTest::objGrid(130, 130);  // 33800 triangles, 17161 vertices
    const auto withFaces = [&grid](const std::string& lines) { return grid + lines; };
    struct Case {
        const char* name;
        std::string text;
        Status status;
        const wchar_t* message;
        std::size_t trianglesLeft;
    };
    // Filler that puts thousands of faces between two faults, so that they can fall to different
    // threads. Each line adds one triangle.
    std::string goodFaces;
    for (int i = 0; i < 5000; ++i)
        goodFaces += "f 1/1/1 2/2/1 123/123/1\n";
    std::string late = grid;
    late.insert(late.find("v 3 0 0"), "v 0 nan 0\n");  // the fourth vertex and the last are not finite
    late += "v inf 0 0\n";
    // The triangles left are the grid's plus the sound faces above the first fault; those below it
    // are not kept, so the first case ends at 38800 and not at 43800. In the third case one corner
    // has both a bad vertex and a bad normal, and the vertex is reported. A non-finite vertex
    // leaves no triangles at all. The last text is accepted: its added texture coordinate follows
    // the grid's 17161 and so has number 17162.
    const Case cases[] = {
        {"bad normal, then bad vertex",
         withFaces(goodFaces + "f 1/1/9 2/2/1 3/3/1\n" + goodFaces + "f 1/1/1 2/2/1 99999/3/1\n"), Status::BadNormals,
         L"Bad Normal references in the file.", 33800 + 5000},
        {"bad vertex, then bad normal",
         withFaces(goodFaces + goodFaces + "f 1/1/1 99999/2/1 3/3/1\n" + "f 1/1/7 2/2/1 3/3/1\n"), Status::BadVertices,
         L"Bad vertex references in the file.", 33800 + 10000},
        {"a corner's vertex before its own normal", withFaces(goodFaces + "f 1/1/1 99999/2/7 3/3/1\n"),
         Status::BadVertices, L"Bad vertex references in the file.", 33800 + 5000},
        {"the first non-finite vertex", late, Status::NonFiniteVertices,
         L"Vertex 4 has a coordinate that is not a finite number.", 0},
        {"a texture coordinate out of range far down", withFaces("vt 0 1.5\nf 1/1/1 2/17162/1 123/123/1\n"),
         Status::TextureCoordinatesOutOfRange, L"", 33801},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OBJScreen screen;
        // Only message, status and triangle count are compared. An accepted text gives an empty
        // message.
        const ObjOutcome outcome = loadObj(screen, c.text);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(screen.getStatus(), c.status);
        EXPECT_EQ(screen.getTriangles().size(), c.trianglesLeft);
    }
}

TEST(OBJScreen, XmlFormCarriesTheTextExactly) {
    OBJScreen screen(L"-Z", L"Y", 0.5f);
    // The two bytes after "caf" are one UTF-8 character. They must come back unchanged although
    // the XML form is made of wide characters.
    ASSERT_FALSE(loadObj(screen, MeshTest::objGrid(3, 2) + "# caf\xc3\xa9\n").code);
    std::wostringstream stream;
    // The second argument is the nesting level: at four blanks each, the element starts after 4
    // and its children after 8.
    screen.serialize(stream, 1);
    const std::wstring text = stream.str();
    // Searching backwards from position 0 can only match at the start, so this is a test for a
    // prefix.
    EXPECT_EQ(text.rfind(L"    <ScreenGeometry ClassType=\"class OBJScreen\">\n", 0), 0u);
    EXPECT_NE(text.find(L"        <AxisForward>-Z</AxisForward>\n        <AxisUpward>Y</AxisUpward>\n"
                        L"        <Scale>5.000000000000000e-01</Scale>\n    </ScreenGeometry>\n"),
              std::wstring::npos);

    const std::shared_ptr<IScreenGeometry> read = ScreenGeometryFactory::createScreenGeometry("class OBJScreen");
    ScreenTest::ParsedElement element(text);
    read->deserialize(element.get());
    const auto& obj = dynamic_cast<const OBJScreen&>(*read);
    EXPECT_EQ(obj.getLoadedFileContents(), screen.getLoadedFileContents());
    EXPECT_EQ(obj.getUniqueDataHash(), screen.getUniqueDataHash());
    EXPECT_EQ(obj.getStatus(), screen.getStatus());
    EXPECT_EQ(obj.getAxisForward(), L"-Z");
    EXPECT_EQ(obj.getScale(), 0.5f);
    // Compared exactly, since the reader builds its mesh from the same text with the same axes and
    // scale.
    EXPECT_EQ(obj.getTriangles()[5].corners[2].position, screen.getTriangles()[5].corners[2].position);
    // Writing what was read gives the same text again, so repeated saving does not change a file.
    EXPECT_EQ(ScreenTest::written(*read), text);
}

TEST(OBJScreen, XmlChildrenInAnyOrderOrTheSingleContentForm) {
    const std::string obj = std::string(kTriangle) + "f 1//1 2//1 3//1\n";
    const std::wstring encoded = Common::utf8ToWide(Common::base64Encode(obj));
    OBJScreen screen;
    // The scale stands before the text and the axes after it, so the mesh can only be built once
    // all children have been read.
    ScreenTest::ParsedElement children(
        L"<ScreenGeometry ClassType=\"class OBJScreen\"><Scale>2</Scale>\n"
        L"<ScreenString>" +
        encoded +
        L"</ScreenString><AxisUpward>Y</AxisUpward>"
        L"<AxisForward>-Z</AxisForward></ScreenGeometry>");
    screen.deserialize(children.get());
    EXPECT_EQ(screen.getLoadedFileContents(), obj);
    expectNear(screen.getTriangles()[0].corners[1].position, {2, 0, 0}, 1e-6);  // axes and scale applied
    // The third vertex is (0, 1, 0). With Y upward it moves to z, and the scale doubles it.
    expectNear(screen.getTriangles()[0].corners[2].position, {0, 0, 2}, 1e-6);

    OBJScreen single;
    // Here the encoded text is the direct content of the element. No axes are given, so the
    // default forward axis Y holds.
    ScreenTest::ParsedElement content(L"<ScreenGeometry ClassType=\"class OBJScreen\">" + encoded +
                                      L"</ScreenGeometry>");
    single.deserialize(content.get());
    EXPECT_EQ(single.getLoadedFileContents(), obj);
    EXPECT_EQ(single.getAxisForward(), L"Y");

    ScreenTest::ParsedElement emptyScale(
        L"<ScreenGeometry ClassType=\"class OBJScreen\"><Scale/><AxisUpward>Y</AxisUpward>"
        L"<AxisForward>Y</AxisForward><ScreenString>" +
        encoded + L"</ScreenString></ScreenGeometry>");
    try {
        // A tag that is present but empty is an error, not a request for the default scale.
        single.deserialize(emptyScale.get());
        FAIL() << "no exception";
    } catch (const HalvaneParseException& e) {
        EXPECT_EQ(e.getMessage(), L"Error extracting value from tag Scale");
    }
}

TEST(OBJScreen, LayoutTextOfAGrid) {
    ScreenDataHash hash{};
    std::stringstream text = OBJScreen::generateOBJLayoutFormat(layout(2, 2), {2, 2}, hash);
    // Each sample's two layout coordinates become x and z with y = 0. The face goes 1, 3, 4, 2
    // around the cell, which turns it toward +y, the direction of the one normal. The blank before
    // the last line end belongs to the text and so to its hash.
    const std::string expected =
        "v 0 0 0\nv 1 0 0\nv 0 0 1\nv 1 0 1\nvt 0 0\nvt 1 0\nvt 0 1\nvt 1 1\nvn 0 1 0\nf 1/1/1 3/3/1 4/4/1 2/2/1 \n";
    EXPECT_EQ(text.str(), expected);
    EXPECT_EQ(hash, ScreenGeometry::calculateHash(expected));
    std::string firstLine;
    // Reading without a seek shows that the stream can be handed straight to a loader.
    std::getline(text, firstLine);
    EXPECT_EQ(firstLine, "v 0 0 0");  // positioned at its start

    // A single row encloses no cell, so there are vertices but no faces.
    EXPECT_EQ(OBJScreen::generateOBJLayoutFormat(layout(3, 1), {3, 1}, hash).str().find("f "), std::string::npos);
    EXPECT_EQ(OBJScreen::generateOBJLayoutFormat({}, {0, 4}, hash).str(), "vn 0 1 0\n");
    try {
        // A size of 2 x 3 asks for six samples and five are passed.
        OBJScreen::generateOBJLayoutFormat(std::vector<std::pair<Point2D, Point2D>>(5), {2, 3}, hash);
        FAIL() << "no exception";
    } catch (const HalvaneException& e) {
        EXPECT_EQ(e.getMessage(), L"Input parameters don't match in constructor");
        EXPECT_EQ(e.getFile(), "OBJScreen");
        // File and line are checked along with the message, so a change that moves the throwing
        // code must still report 402.
        EXPECT_EQ(e.getLine(), 402);
    }
}

TEST(OBJScreen, LayoutCellsWithoutUVAreLeftOut) {
    ScreenDataHash hash{};
    PlyraTest::LogCapture capture("Plyra.PlyraScreen.ScreenGeometry");
    std::vector<std::pair<Point2D, Point2D>> samples = layout(3, 2);
    // Sample 0 is a corner of the first cell only, whose face line would begin with vertex 1.
    samples[0].second = {-999, 0};  // the first cell goes, without a warning
    EXPECT_EQ(OBJScreen::generateOBJLayoutFormat(samples, {3, 2}, hash).str().find("f 1/"), std::string::npos);
    EXPECT_FALSE(capture.contains(OBJScreen::kInvalidUVWarning));
    // Samples 2 and 5 are the right-hand column, both corners of the second cell. With the first
    // cell already out, no face is left.
    samples[2].second = kUnsetUV;
    samples[5].second = kUnsetUV;
    const std::string text = OBJScreen::generateOBJLayoutFormat(samples, {3, 2}, hash).str();
    EXPECT_EQ(text.find("f "), std::string::npos);
    // The capture spans both calls, so the single entry means one warning for two unset corners
    // and none from the first call.
    EXPECT_EQ(capture.messages(), std::vector<std::string>{OBJScreen::kInvalidUVWarning});
}

TEST(OBJScreen, LayoutLookupsStartOnThePlane) {
    // The custom planar lookups cast from (x, 0, y) through (x, 1, y) onto the layout plane.
    ScreenDataHash hash{};
    std::stringstream text = OBJScreen::generateOBJLayoutFormat(layout(3, 3), {3, 3}, hash);
    OBJScreen screen;
    screen.deserialize(text);
    ASSERT_TRUE(screen.isValid());
    EXPECT_EQ(screen.getStatus(), Status::ValidParameterization);
    // A cell's middle, the vertex shared by four cells, two opposite corners of the layout and a
    // point off the cell's middle. The layout runs from 0 to 2, so the UV is half the position.
    for (const Point2D p : {Point2D(0.5, 0.5), Point2D(1, 1), Point2D(0, 0), Point2D(2, 2), Point2D(1.5, 0.25)}) {
        const IntersectionSet hits = screen.intersect({p.x, 0, p.y}, {p.x, 1, p.y});
        ASSERT_FALSE(hits.empty()) << p.x << " " << p.y;
        ASSERT_TRUE(hits.first().hasUV);
        expectNear(hits.first().uv, {p.x / 2, p.y / 2}, 1e-6);
    }
    // On a layout large enough for a tree of boxes, every point of its outline is found too.
    OBJScreen large;
    std::stringstream largeText = OBJScreen::generateOBJLayoutFormat(layout(17, 17), {17, 17}, hash);
    large.deserialize(largeText);
    int misses = 0;
    // Steps of a quarter from 0 to 16 along all four sides make 260 rays. Quarters are exact in
    // binary, so each start lies exactly on the outline, where rounding in a box test could lose
    // it.
    for (int i = 0; i <= 64; ++i) {
        for (const Point2D p : {Point2D(i / 4.0, 0), Point2D(i / 4.0, 16), Point2D(0, i / 4.0), Point2D(16, i / 4.0)})
            misses += large.intersect({p.x, 0, p.y}, {p.x, 1, p.y}).empty();
    }
    EXPECT_EQ(misses, 0);
}

TEST(OBJScreen, WritesScreenFilesAndTexts) {
    const std::vector<Triangle> triangles = MeshTest::planeGrid(1, 1);
    // One entry per distinct position: the two triangles have six corners but share two, so the
    // table holds four. Numbers start at 1, as OBJ indexes do.
    std::map<Point3D, OBJScreen::PointData> table;
    int next = 1;
    for (const Triangle& t : triangles)
        for (const MeshVertex& k : t.corners)
            if (!table.count(k.position))
                table[k.position] = {next++, k.normal, k.position, k.uv};
    const std::string path = tempPath("screen.obj");
    ASSERT_TRUE(OBJScreen::generateOBJScreenFile(path, triangles, table));
    std::ifstream written(path);
    const std::string content((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content.substr(0, 10), "v -1 0 -1\n");
    EXPECT_NE(content.find("\nvn 0 -1 0\n"), std::string::npos);
    EXPECT_NE(content.find("\nf "), std::string::npos);
    // Reading the file back shows that its faces, texture coordinates and outline fit together,
    // which the text searches above cannot.
    OBJScreen reread;
    std::ifstream again(path);
    reread.deserialize(again);
    EXPECT_EQ(reread.getStatus(), Status::ValidParameterization);

    // With one position missing from the table the writer refuses. The table has to be checked
    // before the file is opened for writing, or the earlier content would be lost.
    table.erase(table.begin());
    EXPECT_FALSE(OBJScreen::generateOBJScreenFile(path, triangles, table));
    std::ifstream unchanged(path);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(unchanged)), std::istreambuf_iterator<char>()), content);
    std::remove(path.c_str());

    OBJScreen missing;
    loadObj(missing, std::string(kTriangle) + "f 1//1 2//1 3//1\n");
    std::ostringstream plain;
    OBJScreen::serialize(plain, missing);
    // Normals are written once per corner, so the single normal of the source appears three times.
    // Without texture coordinates the middle field of each face entry stays empty.
    EXPECT_EQ(plain.str(), "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\nf 1//1 2//2 3//3\n");
    OBJScreen full;
    loadObj(full, std::string(kTriangle) + "vt 0 0\nvt 1 0\nvt 0 1\nf 1/1/1 2/2/1 3/3/1\n");
    std::ostringstream withUV;
    OBJScreen::serialize(withUV, full);
    EXPECT_NE(withUV.str().find("vt 1 0\n"), std::string::npos);
    // With texture coordinates each corner uses its own number in all three fields.
    EXPECT_NE(withUV.str().find("f 1/1/1 2/2/2 3/3/3\n"), std::string::npos);
}
