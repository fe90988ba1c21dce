/*
 * Pins down the XML form of the screens: the exact text written, what the reader accepts, and what
 * it does with missing, malformed or empty values. Most tests go through a cylinder, either
 * written and parsed back or read from hand-made children by readCylinder. The element text is
 * parsed into a ParsedElement, which has to stay alive while deserialize walks it. Hashes and
 * rewritten text are compared besides the getters, so a parameter that got lost on the way shows
 * up. The last tests cover the base64 definition strings and the indenting helper.
 */
#include "ScreenTestSupport.h"

#include "PlyraScreen/CylinderScreen.h"
#include "PlyraScreen/FlatScreen.h"
#include "PlyraScreen/RuledSurfaceScreen.h"
#include "PlyraScreen/ScreenGeometryXmlHelper.h"
#include "PlyraScreen/SphericalScreen.h"
#include "PlyraScreen/XmlHelper.h"
#include "Common/HalvaneException.h"
#include "DecimalCommaLocale.h"
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <sstream>

using namespace PlyraScreen;

using ScreenTest::hex;
using ScreenTest::ParsedElement;
using ScreenTest::written;

namespace {

// Indent level 1 is four spaces, and the children stand one level deeper. Tag order, digit count
// and line ends are all compared, so a change to any of them alters the stored form.
const wchar_t* const kCylinderElement =
    L"    <ScreenGeometry ClassType=\"class CylinderScreen\">\n"
    L"        <Center_Point>2.000000000000000e+00, 3.000000000000000e+00, 0.000000000000000e+00</Center_Point>\n"
    L"        <Screen_Height>2.000000000000000e+00</Screen_Height>\n"
    L"        <Screen_Radius>1.000000000000000e+00</Screen_Radius>\n"
    L"        <Screen_MinTheta>-1.000000000000000e+00</Screen_MinTheta>\n"
    L"        <Screen_MaxTheta>1.000000000000000e+00</Screen_MaxTheta>\n"
    L"    </ScreenGeometry>\n";

std::wstring cylinderElement(const std::wstring& children) {
    return L"<ScreenGeometry ClassType=\"class CylinderScreen\">" + children + L"</ScreenGeometry>";
}

CylinderScreen readCylinder(const std::wstring& children) {
    // Every parameter starts at 9, a value the inputs do not use, so a result of 9 shows that the
    // reader left that parameter alone.
    CylinderScreen cylinder({9, 9, 9}, 9, 9, 9, 9);
    ParsedElement element(cylinderElement(children));
    cylinder.deserialize(element.get());
    return cylinder;
}

}  // namespace

TEST(ScreenXml, CylinderWritesItsElementExactlyAndReadsBackEqual) {
    CylinderScreen cylinder({2, 3, 0}, 1, -1, 1, 2);
    EXPECT_EQ(written(cylinder, 1), kCylinderElement);

    CylinderScreen read;
    EXPECT_FALSE(read.isValid());
    ParsedElement element(kCylinderElement);
    read.deserialize(element.get());
    EXPECT_TRUE(read.isValid());
    EXPECT_EQ(read.getCenter(), Point3D(2, 3, 0));
    EXPECT_EQ(read.getRadius(), 1);
    EXPECT_EQ(read.getMinTheta(), -1);
    EXPECT_EQ(read.getMaxTheta(), 1);
    EXPECT_EQ(read.getHeight(), 2);
    EXPECT_EQ(hex(read.getUniqueDataHash()), hex(cylinder.getUniqueDataHash()));
}

TEST(ScreenXml, EveryParametricScreenReadsBackWhatItWrote) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<IScreenGeometry>()> original;
        std::function<std::unique_ptr<IScreenGeometry>()> empty;
    };
    // These parameters are sums of a few powers of two, so the 16 written digits hold them exactly
    // and the hashes can be compared for equality. The flat screen's height is negative and still
    // counts as valid.
    const Case cases[] = {
        {"flat", [] { return std::make_unique<FlatScreen>(4.25, -1.5); },
         [] { return std::make_unique<FlatScreen>(); }},
        {"cylinder", [] { return std::make_unique<CylinderScreen>(Point3D(-1.5, 2, 0.125), 3, 2, -1.75, 1.5); },
         [] { return std::make_unique<CylinderScreen>(); }},
        {"sphere", [] { return std::make_unique<SphericalScreen>(Point3D(1, 2, 3), 5, -2, 2, -0.25, 1.25); },
         [] { return std::make_unique<SphericalScreen>(); }},
        {"ruled", [] { return std::make_unique<RuledSurfaceScreen>(3, 1.5, 0, 1.5, 0.25, 1); },
         [] { return std::make_unique<RuledSurfaceScreen>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<IScreenGeometry> original = c.original();
        std::unique_ptr<IScreenGeometry> read = c.empty();
        EXPECT_FALSE(read->isValid());
        ScreenTest::roundTrip(*original, *read);
        EXPECT_TRUE(read->isValid());
        EXPECT_EQ(hex(read->getUniqueDataHash()), hex(original->getUniqueDataHash()));
        EXPECT_EQ(written(*read, 2), written(*original, 2));
        // Derived data is rebuilt after reading: the mapping agrees.
        Point<double, 3> a, b;
        original->mapInto3D({0.3, 0.7}, a, true);
        read->mapInto3D({0.3, 0.7}, b, true);
        EXPECT_EQ(a, b);
    }
}

TEST(ScreenXml, KeepsSixteenSignificantDigits) {
    // One digit before the point and 15 after it make 16. That is enough for 0.1 and 1.0 / 3.0 to
    // come back as the same doubles.
    FlatScreen exact(0.1, 1.0 / 3.0);
    FlatScreen read;
    ScreenTest::roundTrip(exact, read);
    EXPECT_EQ(read.getWidth(), 0.1);
    EXPECT_EQ(read.getHeight(), 1.0 / 3.0);

    // This double needs 17 digits. It is written as 3.000000000000000e-01 and read back as its
    // neighbour 0.3, so a round trip does not preserve every double.
    FlatScreen beyond(0.30000000000000004, 2);
    ScreenTest::roundTrip(beyond, read);
    EXPECT_EQ(read.getWidth(), 0.3);
}

TEST(ScreenXml, WritesAndReadsNumbersWithAPointUnderADecimalCommaLocale) {
    PlyraTest::DecimalCommaLocale comma;
    // Without an active comma locale the checks below would pass and prove nothing. With decimal
    // commas in the text, the centre's numbers could not be told from the commas that part them.
    ASSERT_TRUE(comma.active());
    CylinderScreen cylinder({0.5, -2.25, 1}, 1.5, -0.75, 0.75, 2.5);
    const std::wstring text = written(cylinder, 0);
    EXPECT_NE(text.find(L"<Screen_Radius>1.500000000000000e+00</Screen_Radius>"), std::wstring::npos);
    EXPECT_NE(text.find(L"<Center_Point>5.000000000000000e-01, -2.250000000000000e+00, 1.000000000000000e+00"),
              std::wstring::npos);
    CylinderScreen read;
    ParsedElement element(text);
    read.deserialize(element.get());
    EXPECT_EQ(read.getCenter(), Point3D(0.5, -2.25, 1));
    EXPECT_EQ(read.getRadius(), 1.5);
    EXPECT_EQ(read.getHeight(), 2.5);
}

TEST(ScreenXml, ReadsChildrenByNameInAnyOrderAmongOtherNodes) {
    const CylinderScreen cylinder = readCylinder(
        L"\n  <!-- written by hand -->\n  <Screen_MaxTheta>0.5</Screen_MaxTheta>"
        L"<Unknown>7</Unknown><screen_radius>8</screen_radius><Screen_Radius> 2.5e0xyz</Screen_Radius>"
        L"<Screen_Height>3</Screen_Height><Center_Point>1, 2, 3</Center_Point>"
        L"<Screen_MinTheta>-0.5</Screen_MinTheta><Screen_MinTheta>-0.25</Screen_MinTheta>");
    EXPECT_EQ(cylinder.getRadius(), 2.5);  // the differently cased tag is not this one
    EXPECT_EQ(cylinder.getHeight(), 3);
    EXPECT_EQ(cylinder.getMinTheta(), -0.25);  // the later of two
    EXPECT_EQ(cylinder.getMaxTheta(), 0.5);
    EXPECT_EQ(cylinder.getCenter(), Point3D(1, 2, 3));
}

TEST(ScreenXml, AbsentParametersKeepTheirValues) {
    const CylinderScreen cylinder = readCylinder(L"<Screen_Radius>4</Screen_Radius>");
    EXPECT_EQ(cylinder.getRadius(), 4);
    EXPECT_EQ(cylinder.getHeight(), 9);
    EXPECT_EQ(cylinder.getCenter(), Point3D(9, 9, 9));
}

TEST(ScreenXml, ReadsValuesAsAStreamWould) {
    struct NumberCase {
        const wchar_t* text;
        double value;
    };
    // Text after a number is ignored, and text that gives no number stores 0, as a failed stream
    // extraction does. The radius was 9 before, so the 0 is really written and not a value left
    // over.
    const NumberCase numbers[] = {
        {L"1.5", 1.5}, {L"  -2e3", -2000}, {L"letters", 0}, {L"4.5abc", 4.5}, {L"1,5", 1},   {L"+.25", 0.25},
        {L"1e", 0},    {L"-", 0},          {L"inf", 0},     {L"0x10", 0},     {L"\n\t7", 7},
    };
    for (const NumberCase& c : numbers) {
        // The index is the distance from the start of the array, which works because c is a
        // reference to the element; with a copy the subtraction would be meaningless.
        SCOPED_TRACE(testing::Message() << "number case " << (&c - numbers));
        EXPECT_EQ(readCylinder(std::wstring(L"<Screen_Radius>") + c.text + L"</Screen_Radius>").getRadius(), c.value);
    }

    struct PointCase {
        const wchar_t* text;
        Point<double, 3> value;
    };
    // The results fit a reader that takes a number, drops one token up to the next white space,
    // then takes the next number. In "1, 2,3" the second dropped token is ",3", so z is 0. In
    // "1,2,3" it is ",2,3", and nothing is left for y and z. In "1 2 3" the 2 itself is dropped. A
    // comma therefore needs a space after it.
    const PointCase points[] = {
        {L"1, 2, 3", {1, 2, 3}},
        {L"1 , 2 , 3", {1, 2, 3}},
        {L"1,2,3", {1, 0, 0}},
        {L"1, 2,3", {1, 2, 0}},
        {L"1 2 3", {1, 3, 0}},
        {L"x, 2, 3", {0, 0, 0}},
        {L"-1.5e-1, 2.5e+1, 1e2", {-0.15, 25, 100}},
    };
    for (const PointCase& c : points) {
        SCOPED_TRACE(testing::Message() << "point case " << (&c - points));
        EXPECT_EQ(readCylinder(std::wstring(L"<Center_Point>") + c.text + L"</Center_Point>").getCenter(), c.value);
    }
}

TEST(ScreenXml, AnEmptyParameterElementRaisesAParseError) {
    CylinderScreen cylinder({9, 9, 9}, 9, 9, 9, 9);
    ParsedElement element(
        cylinderElement(L"<Screen_Height>3</Screen_Height><Screen_Radius/><Screen_MinTheta>1</Screen_MinTheta>"));
    try {
        cylinder.deserialize(element.get());
        FAIL() << "no exception";
    } catch (const HalvaneParseException& e) {
        // The message names the tag at fault. File and line are compared as well, so they belong
        // to the expected result and cannot drift with the reader's source.
        EXPECT_EQ(e.getMessage(), L"Error extracting value from tag Screen_Radius");
        EXPECT_EQ(e.getFile(), "Framework/CXX/Common/XmlHelper");
        EXPECT_EQ(e.getLine(), 223);
    }
    // Reading is not all or nothing: after the exception the screen holds a mix of new and old
    // parameters, and a caller that catches it must not take the object as unchanged.
    EXPECT_EQ(cylinder.getHeight(), 3);    // read before the empty element
    EXPECT_EQ(cylinder.getMinTheta(), 9);  // not reached

    // An opening and a closing tag with nothing between them count as empty too, just like the
    // short form.
    FlatScreen flat(1, 1);
    ParsedElement flatElement(
        L"<ScreenGeometry ClassType=\"class FlatScreen\"><Screen_Width></Screen_Width></ScreenGeometry>");
    EXPECT_THROW(flat.deserialize(flatElement.get()), HalvaneParseException);
}

TEST(ScreenXml, DefinitionStringsTravelAsBase64OnOneLine) {
    std::wostringstream stream;
    ScreenGeometryXmlHelper::serializeAndBase64EncodeScreenGeometry(stream, 2, "class STLScreen", "abc");
    EXPECT_EQ(stream.str(), L"        <ScreenGeometry ClassType=\"class STLScreen\">YWJj</ScreenGeometry>\n");

    ParsedElement element(stream.str());
    EXPECT_EQ(ScreenGeometryXmlHelper::extractAndBase64DecodeDefinitionString(element.get()), "abc");

    // Decoding stops at a line break; bytes that are no UTF-8 come back as U+FFFD.
    ParsedElement broken(L"<ScreenGeometry ClassType=\"x\">YWJj\nZGVm</ScreenGeometry>");
    // The second line would decode to "def"; it is dropped without an error.
    EXPECT_EQ(ScreenGeometryXmlHelper::extractAndBase64DecodeDefinitionString(broken.get()), "abc");
    ParsedElement binary(L"<ScreenGeometry ClassType=\"x\">/2E=</ScreenGeometry>");  // ff 61
    // The expected text is split in two because a hex escape takes in every hex digit that
    // follows, so an "a" directly after \xBD would become part of it.
    EXPECT_EQ(ScreenGeometryXmlHelper::extractAndBase64DecodeDefinitionString(binary.get()),
              "\xEF\xBF\xBD"
              "a");
}

TEST(ScreenXml, AnEmptyDefinitionElementRaisesAParseError) {
    ParsedElement element(L"<ScreenGeometry ClassType=\"class STLScreen\"/>");
    try {
        ScreenGeometryXmlHelper::extractAndBase64DecodeDefinitionString(element.get());
        FAIL() << "no exception";
    } catch (const HalvaneParseException& e) {
        // Unlike the error for a parameter, this one carries no text, so the type and the line are
        // what tell it apart.
        EXPECT_EQ(e.getMessage(), L"");
        EXPECT_EQ(e.getLine(), 378);
    }
}

TEST(ScreenXml, IndentsEveryLineOfAText) {
    std::wostringstream stream;
    XmlHelper::writeIndented(1, stream, L"a\nb\n\nc\n");
    XmlHelper::writeIndented(-3, stream, L"d\n");
    // An empty line gets its indent too, the final line end starts no further line, and a negative
    // level writes no indent.
    EXPECT_EQ(stream.str(), L"    a\n    b\n    \n    c\nd\n");
    EXPECT_EQ(XmlHelper::base64EncodeWide(L"h\u00e9llo", 2), L"aMOp");
    EXPECT_EQ(XmlHelper::base64DecodeWide(L"aMOp"), L"h\u00e9");
}
