/*
 * Checks masks built from a ring of curves: their XML form, control points, images, copies and
 * proxies. A default mask has four curves, one for each image edge, each holding its corner at t =
 * 0 and its middle at t = 0.5, with the rest of the edge supplied by the next curve's first point.
 * Comparing the XML text of two masks serves as the equality check in many tests. Tests that edit
 * points reach them through the flat list of control points, which follows the curves in order.
 */
#include "PlyraControl/blend/Mask.h"
#include "PlyraControl/blend/MaskingImage.h"
#include "Devices/Images.h"
#include "TestXml.h"

#include "Common/HalvaneException.h"

#include <gtest/gtest.h>

using BlendTest::ParsedXml;
using BlendTest::written;

namespace {

// Each curve stops at the middle of its edge, since the far corner belongs to the following curve
// and is not written twice.
const wchar_t* const kDefaultMask1920 =
    L"<Mask>\n"
    L"\t<Curve name=\"\">\n\t\t0 0 0\n\t\t0.5 960 0\n\t</Curve>\n"
    L"\t<Curve name=\"\">\n\t\t0 1920 0\n\t\t0.5 1920 540\n\t</Curve>\n"
    L"\t<Curve name=\"\">\n\t\t0 1920 1080\n\t\t0.5 960 1080\n\t</Curve>\n"
    L"\t<Curve name=\"\">\n\t\t0 0 1080\n\t\t0.5 0 540\n\t</Curve>\n"
    L"</Mask>\n";

// Without withSize the version is not written either, so its value has no effect on the default
// form.
std::wstring xmlOf(const Mask& mask, int indent = 0, const std::wstring& version = L"0", bool withSize = false) {
    return written([&](std::wostream& out) { mask.toXml(out, indent, version, withSize); });
}

Mask defaultMask(int w = 1920, int h = 1080, Mask::Type type = Mask::ProjectorMask) {
    return Mask(nullptr, {w, h}, true, type);
}

// Every pixel centre of the image compared with an expected value.
void expectImage(const GrayscaleImage& image, float (*expected)(int, int)) {
    // Adding 0.5 addresses the centre of a pixel; whole numbers would fall on the border between
    // two.
    for (int y = 0; y < image.getVSize(); ++y)
        for (int x = 0; x < image.getHSize(); ++x)
            ASSERT_FLOAT_EQ(image.getLatticeValue(x + 0.5f, y + 0.5f), expected(x, y)) << x << "," << y;
}

}  // namespace

TEST(MaskXml, DefaultMaskWritesTheFourEdgeCurves) {
    EXPECT_EQ(xmlOf(defaultMask()), kDefaultMask1920);
}

TEST(MaskXml, WritesSizeVersionInvertedAndTheTagOfItsType) {
    Mask mask(nullptr, {4, 2}, false, Mask::BlendMask);
    mask.setInverted(true);
    // The Inverted child appears here because the flag is set; the default text above has none,
    // which stands for false.
    EXPECT_EQ(xmlOf(mask, 1, L"2.10", true),
              L"\t<BlendMask width='4' height='2' version='2.10'>\n\t\t<Inverted value=\"true\" />\n\t</BlendMask>\n");
    EXPECT_EQ(
        xmlOf(mask, 0, L"<&>", true),
        L"<BlendMask width='4' height='2' version='&lt;&amp;&gt;'>\n\t<Inverted value=\"true\" />\n</BlendMask>\n");

    // A value outside the enumeration gets a fallback tag instead of failing.
    const std::pair<Mask::Type, const wchar_t*> tags[] = {{Mask::ProjectorMask, L"Mask"},
                                                          {Mask::BlendMask, L"BlendMask"},
                                                          {Mask::MapperMask, L"MapperMask"},
                                                          {Mask::ScreenMask, L"ScreenMask"},
                                                          {static_cast<Mask::Type>(7), L"UnknownMaskType"}};
    for (const auto& [type, tag] : tags) {
        mask.setType(type);
        EXPECT_EQ(mask.getTag(), tag);
    }
    EXPECT_EQ(Mask::maskTag(), L"Mask");
    EXPECT_EQ(Mask::blendMaskTag(), L"BlendMask");
    EXPECT_EQ(Mask::mapperMaskTag(), L"MapperMask");
    EXPECT_EQ(Mask::screenMaskTag(), L"ScreenMask");
}

TEST(MaskXml, ReadingScalesFromTheWrittenSize) {
    const std::wstring clip = xmlOf(defaultMask(), 0, L"2.10", true);
    // The text carries 1920 x 1080 and the new mask is 960 x 540, so both coordinates are halved:
    // the top middle moves from 960 to 480, just where a default mask of the smaller size has it.
    ParsedXml xml(clip);
    Mask half(nullptr, xml.element(), {960, 540}, Mask::ProjectorMask);
    EXPECT_EQ(xmlOf(half), xmlOf(defaultMask(960, 540)));

    // Without size attributes (the document form) coordinates are taken as they stand.
    ParsedXml plain(xmlOf(defaultMask()));
    Mask same(nullptr, plain.element(), {960, 540}, Mask::ProjectorMask);
    EXPECT_EQ(same.getCtrlPts()[1]->x, 960);
}

TEST(MaskXml, SetMaskScalesAClipboardTextAndRefusesOtherKinds) {
    const std::wstring clip = xmlOf(defaultMask(), 0, L"2.10", true);
    Mask mask(nullptr, {960, 540}, false, Mask::ProjectorMask);
    // The caller names the tag it accepts. A mismatch returns false before anything is changed,
    // hence the zero curves afterwards.
    EXPECT_FALSE(mask.setMask(clip, Mask::blendMaskTag()));
    EXPECT_EQ(mask.getNumCurves(), 0);
    ASSERT_TRUE(mask.setMask(clip, Mask::maskTag()));
    EXPECT_EQ(xmlOf(mask), xmlOf(defaultMask(960, 540)));
}

TEST(MaskXml, SetMaskFailsCleanlyOnBadTextAndFindsNestedElements) {
    Mask mask = defaultMask(100, 100);
    mask.setInverted(true);
    // Failure must leave the mask untouched, points and flag alike; the text taken here is
    // compared after each attempt. The third text would be a readable curve if its entity were
    // expanded, yet it is refused.
    const std::wstring before = xmlOf(mask);
    const std::wstring bad[] = {
        L"<Mask><Curve>",
        L"not xml",
        L"<!DOCTYPE Mask [<!ENTITY e \"0 5 5\">]><Mask><Curve>&e;</Curve></Mask>",
        L"<Other><Curve>0 1 1</Curve></Other>",
    };
    for (const auto& text : bad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(mask.setMask(text, L"Mask"));
        EXPECT_EQ(xmlOf(mask), before);
    }
    // The element may sit as the first child of the document element; without an Inverted
    // child the flag stays as it was.
    ASSERT_TRUE(mask.setMask(L"<Layers><Mask><Curve>0 1 2</Curve></Mask></Layers>", L"Mask"));
    EXPECT_TRUE(mask.getInverted());
    ASSERT_EQ(mask.getNumCurves(), 1);
    EXPECT_EQ(mask.getCtrlPts()[0]->y, 2);
    // An Inverted child with another value switches the flag off, unlike a missing one. The curve
    // read before is dropped, because a successful read replaces the whole outline even when the
    // new text has no curves.
    ASSERT_TRUE(mask.setMask(L"<Mask><Inverted value=\"no\"/></Mask>", L"Mask"));
    EXPECT_FALSE(mask.getInverted());
    EXPECT_EQ(mask.getNumCurves(), 0);
}

TEST(MaskXml, ConstructorsReportMissingOrUnparsableElements) {
    // Runs the given construction and expects the parse exception with its fixed message.
    // Returning normally is reported as a failure, so a constructor that quietly yields an empty
    // mask does not pass.
    auto expectParseError = [](auto&& make) {
        try {
            make();
            ADD_FAILURE() << "no exception";
        } catch (const HalvaneParseException& e) {
            EXPECT_EQ(e.getMessage(), L"Failed to parse xml into mask");
        }
    };
    expectParseError([] {
        Mask(nullptr, static_cast<const xercesc::DOMNode*>(nullptr), {10, 10}, Mask::ProjectorMask);
    });
    expectParseError([] { Mask(nullptr, std::string("<Mask>"), {10, 10}, Mask::ProjectorMask); });
    // The written size 20 x 20 against a resolution of 10 x 10 halves the point (20, 10) to (10,
    // 5). Upper-case YES also sets the flag.
    Mask fromText(nullptr,
                  std::string("<ScreenMask width='20' height='20'><Inverted value='YES'/>"
                              "<Curve>0 20 10</Curve></ScreenMask>"),
                  {10, 10}, Mask::ScreenMask);
    EXPECT_TRUE(fromText.getInverted());
    EXPECT_EQ(fromText.getCtrlPts()[0]->x, 10);
    EXPECT_EQ(fromText.getCtrlPts()[0]->y, 5);
}

TEST(MaskXml, WrittenMasksReadBackWithRingAndFlag) {
    Mask mask = defaultMask(640, 480);
    mask.addPoint({300, -4}, 0, 0.25);
    mask.setInverted(true);
    ParsedXml xml(xmlOf(mask));
    Mask back(nullptr, xml.element(), {640, 480}, Mask::ProjectorMask);
    EXPECT_EQ(xmlOf(back), xmlOf(mask));
    EXPECT_TRUE(back.getInverted());
    ASSERT_EQ(back.getNumCurves(), 4);
    // The links between curves are not part of the XML, so reading has to rebuild them, including
    // the one from the last curve back to the first.
    EXPECT_EQ(back.getCurve(3)->getNextCurve(), back.getCurve(0));
}

TEST(Mask, DefaultOutlineIsTheImageRectangleAndEmpty) {
    Mask mask = defaultMask(1920, 1080);
    EXPECT_TRUE(mask.isEmptyMask());
    ASSERT_EQ(mask.getNumCurves(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(mask.getCurve(i)->getNextCurve(), mask.getCurve((i + 1) % 4));
    const Point<double, 2> expected[] = {{0, 0},       {960, 0},    {1920, 0}, {1920, 540},
                                         {1920, 1080}, {960, 1080}, {0, 1080}, {0, 540}};
    // The list goes curve by curve: index 2i is the corner that starts edge i and 2i + 1 is its
    // middle. Tests that move single points rely on this order.
    const auto points = mask.getCtrlPts();
    ASSERT_EQ(points.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(*points[i], expected[i]);
    // The outline runs along the border: the middle of the top edge, three quarters down the left.
    EXPECT_NEAR(mask.eval(0, 0.75).x, 1440, 1e-9);
    // The left edge runs upwards from (0, 1080) through (0, 540) to the first curve's (0, 0), so t
    // = 0.75 lies at y = 270.
    EXPECT_NEAR(mask.eval(3, 0.75).y, 270, 1e-9);
    // A curve index out of range answers the origin, which is also a valid corner, so the result
    // alone does not reveal the error.
    EXPECT_EQ(mask.eval(4, 0.5), (Point<double, 2>{0, 0}));
    EXPECT_EQ(mask.eval(-1, 0.5), (Point<double, 2>{0, 0}));
}

TEST(Mask, EmptinessFollowsThePoints) {
    Mask noCurves(nullptr, {10, 10}, false, Mask::ProjectorMask);
    // Emptiness means that a default-like outline hides nothing. A mask without any curves does
    // not count, although its image is just as uniform.
    EXPECT_FALSE(noCurves.isEmptyMask());

    Mask beyond = defaultMask(10, 10);
    beyond.getCtrlPts()[0]->x = -5;  // further out than the edge still hides nothing
    beyond.getCtrlPts()[2]->x = 15;
    EXPECT_TRUE(beyond.isEmptyMask());

    Mask moved = defaultMask(10, 10);
    moved.getCtrlPts()[1]->y = 0.5;  // the top edge dips into the image
    EXPECT_FALSE(moved.isEmptyMask());

    Mask extra = defaultMask(10, 10);
    // (8, 0) at t = 0.8 lies exactly on the top edge, so the shape does not change, yet the ninth
    // point is enough to end emptiness.
    extra.addPoint({8, 0}, 0, 0.8);
    EXPECT_FALSE(extra.isEmptyMask());
}

TEST(Mask, ImagesOfEmptyMasksAreConstant) {
    struct Case {
        bool withOutline;
        bool inverted;
        float value;
    };
    for (const Case c :
         {Case{true, false, 1.0f}, Case{true, true, 0.0f}, Case{false, false, 1.0f}, Case{false, true, 0.0f}}) {
        Mask mask(nullptr, {8, 6}, c.withOutline, Mask::ProjectorMask);
        mask.setInverted(c.inverted);
        auto image = mask.getGrayscaleImage();
        ASSERT_TRUE(image);
        EXPECT_EQ(image->getHSize(), 8);
        EXPECT_EQ(image->getVSize(), 6);
        // The shortcut of a ConstantImage goes to masks that isEmptyMask accepts. A mask without
        // curves gets another image class with the same values, so callers must not judge by the
        // type.
        EXPECT_EQ(dynamic_cast<ConstantImage*>(image.get()) != nullptr, c.withOutline);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(image->getLatticeValue(x + 0.5f, y + 0.5f), c.value);
    }
}

TEST(Mask, AddPointOutsideTheCurveRangeSnapsToTheOutline) {
    Mask mask = defaultMask(100, 100);
    // Curve -1 asks for the nearest place on the outline. For x = 31.7 the candidates 31 and 32
    // are 0.7 and 0.3 away along the top edge, so the point lands on (32, 0) and takes t = 0.32
    // from that sample.
    Point<double, 2>* added = mask.addPoint({31.7, 10}, -1, 0.5);
    ASSERT_TRUE(added);
    // The nearest of the samples at t = j / 100 (here of the top edge, x = 100 t along y = 0).
    EXPECT_NEAR(added->x, 32, 1e-9);
    EXPECT_NEAR(added->y, 0, 1e-9);
    EXPECT_NEAR(mask.getTForPoint(added), 0.32, 1e-12);
    EXPECT_EQ(mask.getCtrlPts().size(), 9u);

    // In range, the point goes where it was given.
    Point<double, 2>* exact = mask.addPoint({60, 60}, 1, 0.9);
    EXPECT_EQ(*exact, (Point<double, 2>{60, 60}));
    // A t out of range, or a curve out of range, snaps too.
    EXPECT_NE(*mask.addPoint({-3, 50}, 2, 1.5), (Point<double, 2>{-3, 50}));

    Mask none(nullptr, {10, 10}, false, Mask::ProjectorMask);
    // With no outline to snap to there is no new point, so the result may be null and has to be
    // checked.
    EXPECT_EQ(none.addPoint({1, 1}, -1, 0), nullptr);
}

TEST(Mask, CornersAreCuspsAndFindTheirParameterOnTheOwningCurve) {
    Mask mask = defaultMask(100, 100);
    const auto points = mask.getCtrlPts();
    EXPECT_TRUE(mask.isPointACusp(points[2]));       // first point of the right edge
    EXPECT_FALSE(mask.isPointACusp(points[3]));      // its middle point
    EXPECT_TRUE(mask.isPointOnCurve(points[2], 0));  // closes the top edge
    // The corner closes the top edge and starts the right one. The answer is 0.0 from the curve
    // that owns it, not the end value 1.0 of the curve it closes.
    EXPECT_EQ(mask.getTForPoint(points[2]), 0.0);
    EXPECT_EQ(mask.getTForPoint(points[3]), 0.5);
    Point<double, 2> foreign;
    EXPECT_EQ(mask.getTForPoint(&foreign), -1.0);
    EXPECT_FALSE(mask.isPointOnCurve(points[0], 7));

    mask.deletePoint(points[2]);  // a corner stays
    mask.deletePoint(points[3]);
    // Of the eight points just the edge middle went. Removing a corner would leave its curve
    // without a start and the previous curve without its end.
    EXPECT_EQ(mask.getCtrlPts().size(), 7u);
}

TEST(Mask, MirroringKeepsTheRectangle) {
    Mask mask = defaultMask(40, 20);
    mask.mirrorPoints(true, false);
    // The first flag mirrors y and the second x, within the 40 x 20 image: (0, 0) goes to (0, 20),
    // and mirroring both then gives (40, 0).
    EXPECT_EQ(*mask.getCtrlPts()[0], (Point<double, 2>{0, 20}));
    // Mirroring one axis reverses the direction in which the outline runs, and the filled area
    // must not depend on that direction.
    auto image = mask.getGrayscaleImage();
    expectImage(*image, [](int, int) { return 1.0f; });
    mask.mirrorPoints(true, true);
    EXPECT_EQ(*mask.getCtrlPts()[0], (Point<double, 2>{40, 0}));
}

TEST(Mask, CopiesAreDeepAndKeepTheirRing) {
    Mask mask = defaultMask(50, 50);
    mask.setInverted(true);
    Mask copy(mask);
    EXPECT_EQ(xmlOf(copy), xmlOf(mask));
    EXPECT_NE(copy.getCtrlPts()[0], mask.getCtrlPts()[0]);
    // A copied curve still points to its source's next curve, so copying a mask has to relink the
    // ring to its own curves; otherwise the copy would follow edits of the original.
    EXPECT_EQ(copy.getCurve(3)->getNextCurve(), copy.getCurve(0));
    mask.getCtrlPts()[1]->x = 7;
    EXPECT_EQ(copy.getCtrlPts()[1]->x, 25);

    Mask assigned(nullptr, {1, 1}, false, Mask::ScreenMask);
    assigned = copy;
    // Assignment takes over type and resolution along with the curves, so nothing of the 1 x 1
    // screen mask remains.
    EXPECT_EQ(assigned.getType(), Mask::ProjectorMask);
    EXPECT_EQ(assigned.getResolution(), (Point<int, 2>{50, 50}));
    EXPECT_EQ(xmlOf(assigned), xmlOf(copy));
    EXPECT_EQ(assigned.getCurve(1)->getNextCurve(), assigned.getCurve(2));
}

TEST(MaskProxy, IsASnapshotOfTheMask) {
    Mask mask = defaultMask(30, 30);
    mask.getCtrlPts()[0]->x = 10;  // no longer empty
    auto proxy = mask.createProxy("Proj \xc3\xa9");
    ASSERT_TRUE(proxy);
    // The name is given as UTF-8 bytes and comes back as a wide string: the two bytes after the
    // blank form one character.
    EXPECT_EQ(proxy->getName(), L"Proj \u00e9");
    const std::wstring xml = proxy->getXml();
    EXPECT_EQ(xml, xmlOf(mask));
    const float before = proxy->getImage()->getLatticeValue(5.5f, 15.5f);

    // Clearing and inverting change both the text and the image the mask would produce now, so a
    // proxy that still read from the mask would show it below.
    mask.clear();
    mask.setInverted(true);
    EXPECT_EQ(proxy->getXml(), xml);
    EXPECT_EQ(proxy->getImage()->getLatticeValue(5.5f, 15.5f), before);
    EXPECT_EQ(proxy->getImage()->getHSize(), 30);
}
