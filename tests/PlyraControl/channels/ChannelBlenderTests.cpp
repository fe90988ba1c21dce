/*
 * Checks how the channel blenders decide which projector covers a direction and how they share the
 * weight where pictures overlap. A test fills a Configuration through addSphericalSet and hands
 * its address to a blender, which numbers the regions from 0 in the order the sets were added.
 * Stack heights, channel lookup and coverage are asked straight after construction; weights are
 * read after blend() has been given a canvas size. The helpers turn a picture position into a
 * direction, so that one direction can be followed through several pictures. After a change to the
 * configuration, initialize() and blend() run again before weights are read.
 */
#include "PlyraControl/channels/ChannelBlender.h"
#include "PlyraControl/channels/MaxWidthChannelBlender.h"

#include "FakeBlendOwner.h"
#include "ModeBlenderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

using ModeBlenderTest::addSphericalSet;
using ModeBlenderTest::frustumAt;
using PlyraControl::Configuration;

namespace {

// Divides by the length, so the vector must not be zero.
Point<double, 3> unit(const Point<double, 3>& v) {
    return v / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The normalised canvas position where the blender shows the direction through the picture
// position (x, y) of the frustum.
Point<double, 2> canvasPositionOf(const ChannelBlender& blender, const Frustum& frustum, double x, double y) {
    // The lookup answers in canvas pixels while isInRegion takes fractions of the canvas, hence
    // the division that follows. The coverage tests get here without a blend() first, so both
    // resolutions must be usable from construction on.
    const Point<double, 2> location = blender.headingToImageLocation(unit(frustum.pixelToDirection(x, y)));
    return {location.x / blender.getHorizResolution(), location.y / blender.getVertResolution()};
}

// Sends the picture position out as a direction and lets the blender bring it back into the
// picture. The region must exist: getChannel answers a default Frustum for an unknown one, and the
// direction would then mean nothing.
bool coversPicturePosition(const ChannelBlender& blender, int region, double x, double y) {
    const Point<double, 2> p = canvasPositionOf(blender, blender.getChannel(region), x, y);
    return blender.isInRegion(p.x, p.y, region);
}

// Reads in binary so that line ends are compared byte for byte. A file that cannot be opened
// yields an empty string, not an error.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The picture position of a direction in a frustum, in its pixels.
Point<double, 2> pictureOf(const Frustum& frustum, const Point<double, 3>& direction) {
    Point<double, 2> fraction;
    // A direction that cannot be projected is reported here, but the helper still returns, so the
    // numbers the caller derives from it are then meaningless.
    EXPECT_TRUE(frustum.projectPoint(direction, fraction));
    return {fraction.x * frustum.getWidth(), fraction.y * frustum.getHeight()};
}

}  // namespace

TEST(ChannelBlender, IdenticalExtentsFormAStack) {
    Configuration configuration;
    addSphericalSet(configuration, L"A", frustumAt(10, 5, 60, 40, {100, 100}));
    addSphericalSet(configuration, L"B", frustumAt(10, 5, 60, 40, {100, 100}));
    addSphericalSet(configuration, L"C", frustumAt(70, 5, 60, 40, {100, 100}));
    ChannelBlender blender(&configuration);
    EXPECT_EQ(blender.numRegions(), 3);
    EXPECT_EQ(blender.getStackHeightFromDuplicateChannelExtent(0), 2);
    EXPECT_EQ(blender.getStackHeightFromDuplicateChannelExtent(1), 2);
    EXPECT_EQ(blender.getStackHeightFromDuplicateChannelExtent(2), 1);
    // Index 3 is one past the last region and gives 0, whereas CustomPlanarBlender answers 1 for
    // an index out of range.
    EXPECT_EQ(blender.getStackHeightFromDuplicateChannelExtent(3), 0);
    EXPECT_EQ(blender.getMaxStackHeight(), 2);
    // The comparison is exact and takes the position and the picture size in.
    Configuration moved;
    addSphericalSet(moved, L"A", frustumAt(10, 5, 60, 40, {100, 100}));
    // B is moved by a billionth of a unit and C is one pixel wider (101 against 100), which is
    // enough for each to stand alone. A comparison that allowed for rounding would join A and B.
    addSphericalSet(moved, L"B", frustumAt(10, 5, 60, 40, {100, 100}, {0, 0, 1e-9}));
    addSphericalSet(moved, L"C", frustumAt(10, 5, 60, 40, {101, 100}));
    ChannelBlender apart(&moved);
    for (int region = 0; region < 3; ++region)
        EXPECT_EQ(apart.getStackHeightFromDuplicateChannelExtent(region), 1);
}

TEST(ChannelBlender, FindsTheChannelByOrientationAndAnglesOnly) {
    Configuration configuration;
    addSphericalSet(configuration, L"A", frustumAt(-60, 0, 60, 40, {100, 100}));
    addSphericalSet(configuration, L"B", frustumAt(0, 0, 60, 40, {100, 100}));
    addSphericalSet(configuration, L"C", frustumAt(60, 0, 60, 40, {100, 100}));
    ChannelBlender blender(&configuration);
    // The probe differs from C in picture size and position and still finds region 2. One degree
    // more in an opening angle (41 for 40) or in the orientation (1 for 0) is enough to get -1.
    EXPECT_EQ(blender.getChannelIndexFromExtents(frustumAt(60, 0, 60, 40, {640, 480}, {3, 4, 5})), 2);
    EXPECT_EQ(blender.getChannelIndexFromExtents(frustumAt(-60, 0, 60, 40, {100, 100})), 0);
    EXPECT_EQ(blender.getChannelIndexFromExtents(frustumAt(60, 0, 60, 41, {100, 100})), -1);
    EXPECT_EQ(blender.getChannelIndexFromExtents(frustumAt(60, 1, 60, 40, {100, 100})), -1);
    EXPECT_EQ(blender.getChannel(1), frustumAt(0, 0, 60, 40, {100, 100}));
    // An index out of range on either side gives a default Frustum instead of an exception.
    EXPECT_EQ(blender.getChannel(3), Frustum());
    EXPECT_EQ(blender.getChannel(-1), Frustum());

    Configuration empty;
    ChannelBlender none(&empty);
    EXPECT_EQ(none.numRegions(), 0);
    EXPECT_EQ(none.getChannelIndexFromExtents(frustumAt(60, 0, 60, 40, {100, 100})), -1);
}

TEST(ChannelBlender, PictureFractionsHaveATolerance) {
    // Shifted one pixel to the left, the warp keeps positions just beyond the right edge inside
    // the picture: only the frustum's own test decides there.
    Configuration configuration;
    addSphericalSet(configuration, L"A", frustumAt(0, 0, 60, 40, {100, 100}), {100, 100}, Point<float, 2>{-1.0f, 0.0f});
    ChannelBlender blender(&configuration);
    struct Case {
        double fraction;
        bool expected;
    };
    // The position is the fraction times 100 pixels: 1.0000005 is column 100.00005 and still
    // counts, 1.000002 is column 100.0002 and does not. The limit therefore lies between 0.5 and 2
    // millionths of the picture width beyond the edge.
    const Case cases[] = {{0.5, true},       {0.999, true},    {1.0000005, true},
                          {1.000002, false}, {1.00001, false}, {1.01, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fraction);
        EXPECT_EQ(coversPicturePosition(blender, 0, c.fraction * 100, 50), c.expected);
    }
    // Behind the projector nothing is covered, and canvas positions outside both discs are no direction.
    EXPECT_FALSE(blender.isInRegion(0.71, 0.71, 0));
    EXPECT_FALSE(blender.isInRegion(0.02, 0.98, 0));
    // The covered counterpart, which shows that the refusals above are not those of a blender that
    // covers nothing.
    EXPECT_TRUE(blender.isInRegion(0.29, 0.29, 0));
}

TEST(ChannelBlender, TheWarpDecidesWithoutTolerance) {
    struct Case {
        float shift;  // the picture position 50 is sent to 50 + shift
        bool expected;
    };
    // The shifted position must land from the left edge up to, but not including, the right one:
    // 50 - 50.0001 = -0.0001 is out, 0.0001 and 99.9999 are in, and exactly 100 is out. The
    // frustum's own small tolerance does not apply to this step.
    const Case cases[] = {{-50.0001f, false}, {-49.9999f, true}, {49.9999f, true}, {50.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shift);
        Configuration configuration;
        addSphericalSet(configuration, L"A", frustumAt(0, 0, 60, 40, {100, 100}), {100, 100},
                        Point<float, 2>{c.shift, 0.0f});
        ChannelBlender blender(&configuration);
        EXPECT_EQ(coversPicturePosition(blender, 0, 50, 50), c.expected);
    }
}

TEST(ChannelBlender, TheBlendMaskHidesBelowOneHalf) {
    struct Case {
        double maskRight;  // the mask shows the picture left of this column
        bool expected;     // at column 10.7: its pixel is shown by (maskRight - 10)
    };
    // Column 10.7 lies in pixel 10, which spans 10 to 11. A mask ending at 10.49 shows 0.49 of it
    // and hides the position, one ending at 10.5 shows exactly one half and keeps it. At 12.0 the
    // pixel is wholly shown and at 9.0 wholly hidden.
    const Case cases[] = {{10.49, false}, {10.5, true}, {12.0, true}, {9.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maskRight);
        Configuration configuration;
        PlyraControl::Set* set = addSphericalSet(configuration, L"A", frustumAt(0, 0, 60, 40, {100, 100}));
        ModeBlenderTest::setMaskColumns(*set->getBlendMask(), 0.0, c.maskRight);
        const float shown = set->getBlendMask()->getGrayscaleImage()->getValue(10.7f, 50.0f);
        // The share is maskRight - 10 just while the mask ends inside pixel 10; for 12.0 the
        // formula would give 2 and for 9.0 it would give -1.
        if (c.maskRight > 10 && c.maskRight < 11) {
            EXPECT_NEAR(shown, c.maskRight - 10, 1e-4);
        }
        ChannelBlender blender(&configuration);
        EXPECT_EQ(coversPicturePosition(blender, 0, 10.7, 50), c.expected);
    }
}

TEST(ChannelBlender, ImagesOfOverlappingProjectorsSumToOne) {
    Configuration configuration;
    addSphericalSet(configuration, L"A", frustumAt(-25, 0, 60, 40, {200, 120}), {200, 120});
    addSphericalSet(configuration, L"B", frustumAt(25, 0, 60, 40, {200, 120}), {200, 120});
    MaxWidthChannelBlender blender(&configuration);
    EXPECT_EQ(blender.getConfiguration(), &configuration);
    // The weights come from this step, so it has to run before the images are read.
    blender.blend(400, 400);
    const std::unique_ptr<GrayscaleImage> a = blender.getImageAdapter(PlyraProjectorUID(L"A"), 200, 120);
    const std::unique_ptr<GrayscaleImage> b = blender.getImageAdapter(PlyraProjectorUID(L"B"), 200, 120);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->getHSize(), 200);
    EXPECT_EQ(a->getVSize(), 120);
    const Frustum fa = blender.getChannel(0);
    const Frustum fb = blender.getChannel(1);
    // The overlap lies 5 degrees either side of the forward direction.
    Point<double, 3> centre = unit(fa.pixelToDirection(fa.getWidth(), 60));
    centre = unit(centre + unit(fb.pixelToDirection(0, 60)));
    const Point<double, 2> aCentre = pictureOf(fa, centre);
    const Point<double, 2> bCentre = pictureOf(fb, centre);
    // The middle of the overlap must fall in the right quarter of A and the left quarter of B.
    // Otherwise the samples below would not run through the shared strip.
    ASSERT_GT(aCentre.x, 150);
    ASSERT_LT(bCentre.x, 50);
    // Starts above any weight, so the first comparison in the loop passes and the later ones check
    // a strict fall.
    double previous = 2.0;
    for (double dx = -15; dx <= 15; dx += 5) {
        for (double y : {20.0, 60.0, 100.0}) {
            // Each image is indexed by its own projector's pixels, so the sum makes sense just for
            // one direction found in both pictures. Reading the same column from a and b would
            // compare different places on the screen.
            const Point<double, 3> d = unit(fa.pixelToDirection(aCentre.x + dx, y));
            const Point<double, 2> pa = pictureOf(fa, d);
            const Point<double, 2> pb = pictureOf(fb, d);
            SCOPED_TRACE(std::to_string(dx) + ", " + std::to_string(y));
            const float va = a->getLatticeValue(float(pa.x), float(pa.y));
            const float vb = b->getLatticeValue(float(pb.x), float(pb.y));
            EXPECT_NEAR(va + vb, 1.0, 1e-3);
            if (y == 60.0) {
                EXPECT_LT(va, previous);  // A fades out towards its right edge
                previous = va;
            }
        }
    }
    // Outside the overlap each projector has full weight.
    EXPECT_FLOAT_EQ(a->getLatticeValue(40, 60), 1.0f);
    EXPECT_FLOAT_EQ(b->getLatticeValue(160, 60), 1.0f);

    // The plain channel blender answers the same.
    ChannelBlender plain(&configuration);
    plain.blend(400, 400);
    const std::unique_ptr<GrayscaleImage> plainA = plain.getImageAdapter(0, 200, 120);
    // Columns 10 and 100 carry A alone, while 170 and 190 lie in the overlap. The values are
    // compared exactly, which relies on both blenders having the same configuration and the same
    // 400 x 400 canvas.
    for (float x : {10.0f, 100.0f, 170.0f, 190.0f})
        EXPECT_EQ(plainA->getLatticeValue(x, 60.0f), a->getLatticeValue(x, 60.0f));
}

TEST(ChannelBlender, ImagesOfUnknownProjectorsAndRegions) {
    Configuration configuration;
    addSphericalSet(configuration, L"A", frustumAt(-25, 0, 60, 40, {200, 120}), {200, 120});
    addSphericalSet(configuration, L"B", frustumAt(25, 0, 60, 40, {200, 120}), {200, 120});
    ChannelBlender blender(&configuration);
    blender.blend(200, 200);
    // The two ways of asking fail differently: an unknown projector id gives a null pointer, while
    // an unknown region number gives a real image of the requested size with weight 1 at the
    // probed positions.
    EXPECT_EQ(blender.getImageAdapter(PlyraProjectorUID(L"C"), 10, 10), nullptr);
    const std::unique_ptr<GrayscaleImage> beyond = blender.getImageAdapter(2, 200, 120);
    const std::unique_ptr<GrayscaleImage> negative = blender.getImageAdapter(-1, 200, 120);
    const std::unique_ptr<GrayscaleImage> a = blender.getImageAdapter(0, 200, 120);
    EXPECT_EQ(beyond->getHSize(), 200);
    for (float x : {0.0f, 100.0f, 190.0f}) {
        for (float y : {0.0f, 60.0f, 119.0f}) {
            EXPECT_EQ(beyond->getLatticeValue(x, y), 1.0f);
            EXPECT_EQ(negative->getLatticeValue(x, y), 1.0f);
        }
    }
    // Column 190 is near A's right edge inside the overlap, so a real region shows a reduced
    // weight where the two images above show 1.
    EXPECT_LT(a->getLatticeValue(190, 60), 0.5f);

    // Removed and re-initialised, A is gone and B is region 0.
    configuration.removeSet(PlyraProjectorUID(L"A"));
    // The blender is reused, and region numbers shift when a set goes: B was region 1 and now
    // answers as region 0. An index kept from before this call would name another projector or
    // none.
    blender.initialize(&configuration);
    EXPECT_EQ(blender.numRegions(), 1);
    EXPECT_EQ(blender.getImageAdapter(PlyraProjectorUID(L"A"), 10, 10), nullptr);
    ASSERT_NE(blender.getImageAdapter(PlyraProjectorUID(L"B"), 10, 10), nullptr);
    EXPECT_EQ(blender.getChannel(0), frustumAt(25, 0, 60, 40, {200, 120}));
    // Images can already be requested before this call, but B's new weights need it. Column 10 of
    // B lay in the overlap with A, so full weight there proves that A no longer takes a share.
    blender.blend(200, 200);
    EXPECT_FLOAT_EQ(blender.getImageAdapter(PlyraProjectorUID(L"B"), 200, 120)->getLatticeValue(10, 60), 1.0f);
}

TEST(ChannelBlender, WritesTheChannelAsAPlainTextImage) {
    BlendTest::TemporaryFolder folder;
    Configuration configuration;
    addSphericalSet(configuration, L"A", frustumAt(0, 0, 60, 40, {100, 100}));
    ChannelBlender alone(&configuration);
    alone.blend(200, 200);
    const auto path = folder.path() / "channel.pgm";
    alone.outputChannelAsPGM(path.string(), 0, 3, 2);
    // The size appears as width then height, and a weight of 1 is written as 255. Each value is
    // followed by a blank, the last in a row too, so the expected text has a blank before each
    // line end.
    EXPECT_EQ(fileText(path), "P2\n3 2\n255\n255 255 255 \n255 255 255 \n");

    // With a neighbour over its left part, the rows of the left picture positions fade: the
    // file holds the picture with its axes exchanged, the last horizontal position first.
    addSphericalSet(configuration, L"B", frustumAt(-50, 0, 60, 40, {100, 100}));
    ChannelBlender pair(&configuration);
    pair.blend(200, 200);
    // Writes over the file of the first half. With the axes exchanged, the 100 rows stand for the
    // 100 horizontal positions and the 3 values in a row for vertical ones.
    pair.outputChannelAsPGM(path.string(), 0, 3, 100);
    std::istringstream text(fileText(path));
    std::string line;
    std::getline(text, line);
    EXPECT_EQ(line, "P2");
    std::getline(text, line);
    EXPECT_EQ(line, "3 100");
    std::getline(text, line);
    EXPECT_EQ(line, "255");
    std::vector<std::string> rows;
    while (std::getline(text, line))
        rows.push_back(line);
    ASSERT_EQ(rows.size(), 100u);
    // Three values of three characters, each with its blank, make 12, so a value below 100 still
    // has to take up three places.
    for (const std::string& row : rows)
        EXPECT_EQ(row.size(), 12u) << row;
    EXPECT_EQ(rows.front(), "255 255 255 ");  // picture column 99: A alone
    // A blank row would leave this at -1, which the check against 0 then catches.
    int first = -1;
    std::istringstream last(rows.back());  // picture column 0: inside B's picture
    last >> first;
    // 128 is about half of 255: at A's outer edge B must hold the larger share.
    EXPECT_LT(first, 128);
    EXPECT_GE(first, 0);

    // A file that cannot be opened is skipped.
    EXPECT_NO_THROW(pair.outputChannelAsPGM((folder.path() / "missing" / "x.pgm").string(), 0, 3, 2));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "missing"));
}
