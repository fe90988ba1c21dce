/*
 * Checks the XML text form of the warp: the exact layout written, values and text that survive a
 * round trip, scaling to a requested size, and the message for each kind of malformed input. Text
 * is parsed into a document, and the reader then builds the warp from its root or from a child
 * element. The body is a run of fields separated by whitespace, four numbers for a point plus an
 * identifier when the uids attribute is set, so points are told apart by counting fields and not
 * by line breaks.
 */
#include "Transforms/RadialBasisFunction.h"
#include "Transforms/Testing/Fixtures.h"

#include "TestXml.h"

#include "Common/HalvaneException.h"
#include "Common/XmlText.h"
#include "DecimalCommaLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace Halvane::Transforms;
using namespace Halvane::Transforms::Testing;
using TransformsTest::ParsedXml;
using TransformsTest::written;

namespace {

class RadialBasisFunctionXml : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, since the fixture's helpers parse XML right
    // away.
    static void SetUpTestSuite() { Common::Xml::ensureInitialized(); }

    // A width and height of 0 keep the size stored in the text; other values scale the points to
    // that size. The document is a local that lives until the warp has been built from its nodes.
    static RadialBasisFunction read(const std::wstring& text, int width = 0, int height = 0) {
        const ParsedXml xml(text);
        return makeRadialBasisFunctionFromXmlNode(xml.root(), width, height);
    }
    // The function element inside a warp element.
    static RadialBasisFunction readChild(const std::wstring& text) {
        const ParsedXml xml(text);
        return makeRadialBasisFunctionFromXmlNode(
            Common::Xml::firstChildElement(*xml.root(), RadialBasisFunction::rbfTag()), 0, 0);
    }
};

// Tells -0 from 0, which the text can express, but accepts any two NaNs, because their payload
// bits are not written.
bool sameFloat(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

// Identifiers are left out, since reading the plain form makes new ones. A count mismatch returns
// before the loop, so both warps have a point at each index used.
void expectSameValues(const RadialBasisFunction& a, const RadialBasisFunction& b) {
    ASSERT_EQ(a.numPoints(), b.numPoints());
    EXPECT_EQ(a.getWidth(), b.getWidth());
    EXPECT_EQ(a.getHeight(), b.getHeight());
    EXPECT_EQ(a.getRows(), b.getRows());
    EXPECT_EQ(a.getCols(), b.getCols());
    for (int i = 0; i < a.numPoints(); ++i) {
        const ControlPoint& p = *a.getPointAt(i);
        const ControlPoint& q = *b.getPointAt(i);
        EXPECT_TRUE(sameFloat(p.getX(), q.getX()) && sameFloat(p.getY(), q.getY()) &&
                    sameFloat(p.getOriginalX(), q.getOriginalX()) && sameFloat(p.getOriginalY(), q.getOriginalY()))
            << "point " << i;
    }
}

}  // namespace

TEST_F(RadialBasisFunctionXml, WritesTheDocumentedLayout) {
    RadialBasisFunction f(1920, 1200, 2, 2);
    // Point 1 is the corner (1920, 0), so it moves to (1907.5, 3.25). The text puts the current
    // position first and the original after it.
    f.getPointAt(1)->movePoint(-12.5f, 3.25f);
    EXPECT_EQ(written(f, 1, false),
              L"\t<RadialBasisFunction width=\"1920\" height=\"1200\" rows=\"2\" cols=\"2\" count=\"4\">\n"
              L"\t\t0 0 0 0\n"
              L"\t\t1907.5 3.25 1920 0\n"
              L"\t\t0 1200 0 1200\n"
              L"\t\t1920 1200 1920 1200\n"
              L"\t</RadialBasisFunction>\n");
    // The values probe the number format: 0.1f must come out in its short form, -0 must keep its
    // sign, and large and small values use exponents. The identifier needs escaping, and count is
    // 1 although the grid is 3 by 4.
    ControlPointPtrList points = {new ControlPoint(0.1f, -0.0f, 1e6f, 1.5e-5f, L"a&<b>")};
    const RadialBasisFunction g(10, 20, points, 3, 4);
    EXPECT_EQ(written(g, 0, true),
              L"<RadialBasisFunction width=\"10\" height=\"20\" rows=\"3\" cols=\"4\" count=\"1\" uids=\"true\">\n"
              L"\t0.1 -0 1e+06 1.5e-05 a&amp;&lt;b&gt;\n"
              L"</RadialBasisFunction>\n");
}

// X2
TEST_F(RadialBasisFunctionXml, RoundTripsByteForByte) {
    PlyraTest::DecimalCommaLocale locale;  // the texts must not follow the process locale
    // Without an active comma locale the test would pass without testing anything, so it stops
    // here.
    ASSERT_TRUE(locale.active());
    RadialBasisFunction moved(1920, 1200, 3, 3);
    // Subtracting a third from 600 gives a float without a short decimal form, so losing digits on
    // the way out would show.
    moved.getPointAt(4)->movePoint(0.1f, -1.0f / 3.0f);
    const RadialBasisFunction random = randomDisplacedRbf(21, 1920, 1080, 39, 39, 0.01);
    RadialBasisFunction withNan = randomDisplacedRbf(22, 800, 600, 3, 3, 0.05);
    withNan.getPointAt(2)->setX(std::numeric_limits<float>::quiet_NaN());
    withNan.getPointAt(5)->setY(-std::numeric_limits<float>::infinity());
    const RadialBasisFunction* fixtures[] = {&moved, &random, &withNan};
    for (const RadialBasisFunction* f : fixtures) {
        for (int indent : {0, 1, 3}) {
            for (bool inner : {false, true}) {
                // The number encodes the combination: 31 is indent 3 with identifiers.
                SCOPED_TRACE(indent * 10 + inner);
                const std::wstring first = written(*f, indent, inner);
                // Embedded in a document the way a warp element holds it.
                const RadialBasisFunction back = readChild(L"<RBFWarp>\n" + first + L"    </RBFWarp>");
                expectSameValues(back, *f);
                // Comparing the text also covers the identifiers, which the value comparison
                // skips, whenever the inner form writes them.
                EXPECT_EQ(written(back, indent, inner), first);
            }
        }
    }
    // The NaN point is stored and written as it was read.
    const RadialBasisFunction back = read(written(withNan, 0, false));
    EXPECT_TRUE(std::isnan(back.getPointAt(2)->getX()));
    EXPECT_EQ(back.getPointAt(5)->getY(), -std::numeric_limits<float>::infinity());
}

// X3
TEST_F(RadialBasisFunctionXml, InnerFormKeepsIdentifiersAndReadingScalesToTheGivenSize) {
    RadialBasisFunction f(960, 540, 3, 3);
    f.getPointAt(4)->movePoint(10.25f, -3.5f);
    const RadialBasisFunction withUids = read(written(f, 0, true));
    const RadialBasisFunction fresh = read(written(f, 0, false));
    for (int i = 0; i < f.numPoints(); ++i) {
        EXPECT_EQ(withUids.getPointAt(i)->getUID(), f.getPointAt(i)->getUID());
        // Without identifiers in the text the reader makes new ones, so they cannot be used to
        // match points across this form.
        EXPECT_NE(fresh.getPointAt(i)->getUID(), f.getPointAt(i)->getUID());
    }
    EXPECT_EQ(written(f, 0, false).find(f.getPointAt(0)->getUID()), std::wstring::npos);

    // The factor is exactly 2, which floats multiply without rounding, so the checks can use
    // equality: the centre's x of 490.25 becomes 980.5. Current and original positions are both
    // scaled.
    const RadialBasisFunction doubled = read(written(f, 0, false), 1920, 1080);
    EXPECT_EQ(doubled.getWidth(), 1920);
    EXPECT_EQ(doubled.getHeight(), 1080);
    for (int i = 0; i < f.numPoints(); ++i) {
        EXPECT_EQ(doubled.getPointAt(i)->getX(), 2 * f.getPointAt(i)->getX());
        EXPECT_EQ(doubled.getPointAt(i)->getOriginalY(), 2 * f.getPointAt(i)->getOriginalY());
    }
    EXPECT_EQ(doubled.getPointAt(8)->getOriginalPosition(), Point2F(1920, 1080));  // edges stay on edges
    // Asking for the stored size, or for 0 by 0, must leave the values bit for bit as they were.
    expectSameValues(read(written(f, 0, false), 960, 540), f);
    expectSameValues(read(written(f, 0, false), 0, 0), f);
}

// X4
TEST_F(RadialBasisFunctionXml, ReaderErrorsNameTheirCause) {
    // The tag is left open so that each case can add its own count and body.
    const std::wstring head = L"<RadialBasisFunction width=\"4\" height=\"4\" rows=\"2\" cols=\"2\" ";
    // Points count when complete: seven numbers hold one group of four, hence 1 found of 2. With
    // uids set a point takes five fields, so four numbers yield 0.
    const std::vector<TransformsTest::ReaderErrorCase> cases = {
        {"other element", L"<mesh/>", L"Failed to parse xml into RadialBasisFunction"},
        {"missing width", L"<RadialBasisFunction height=\"1\" rows=\"2\" cols=\"2\" count=\"0\"/>",
         L"RadialBasisFunction::width not specified"},
        {"missing count", head + L"/>", L"RadialBasisFunction::count not specified"},
        {"fractional rows", L"<RadialBasisFunction width=\"4\" height=\"4\" rows=\"2.5\" cols=\"2\" count=\"0\"/>",
         L"RadialBasisFunction::rows is not a whole number"},
        {"one column", L"<RadialBasisFunction width=\"4\" height=\"4\" rows=\"2\" cols=\"1\" count=\"0\"/>",
         L"RadialBasisFunction::cols out of range"},
        {"too many points", head + L"count=\"4097\"/>", L"RadialBasisFunction::count out of range"},
        {"zero height", L"<RadialBasisFunction width=\"4\" height=\"0\" rows=\"2\" cols=\"2\" count=\"0\"/>",
         L"RadialBasisFunction::height out of range"},
        {"missing number", head + L"count=\"2\">1 2 3 4 5 6 7</RadialBasisFunction>",
         L"RadialBasisFunction: expected 2 points, found 1"},
        {"bad number", head + L"count=\"1\">1 2 abc 4</RadialBasisFunction>",
         L"RadialBasisFunction: invalid number 'abc'"},
        {"decimal comma", head + L"count=\"1\">1 2,5 3 4</RadialBasisFunction>",
         L"RadialBasisFunction: invalid number '2,5'"},
        {"repeated identifier", head + L"count=\"2\" uids=\"yes\">1 2 3 4 p:1\n5 6 7 8 p:1</RadialBasisFunction>",
         L"RadialBasisFunction: duplicate identifier 'p:1'"},
        {"identifiers missing", head + L"count=\"1\" uids=\"true\">1 2 3 4</RadialBasisFunction>",
         L"RadialBasisFunction: expected 1 points, found 0"},
    };
    TransformsTest::expectReaderErrors(cases, [](const std::wstring& text) { read(text); });
    // A null node, as a search for a missing child could give, is reported as a parse error.
    EXPECT_THROW(makeRadialBasisFunctionFromXmlNode(nullptr, 0, 0), HalvaneParseException);
}
