/*
 * Renders mask outlines into coverage values and reads them back pixel by pixel. An image takes
 * the outline when it is created, fills its values in render() with a sub-sampling factor, and
 * answers getLatticeValue from those values. Moved points need updateCurvePoints() before the next
 * render, whereas the inverted flag is picked up by render() alone.
 */
#include "PlyraControl/blend/MaskingImage.h"
#include "PlyraControl/blend/Mask.h"

#include <gtest/gtest.h>

namespace {

// A mask whose outline is the rectangle (left, top)-(right, bottom), clockwise, each edge a
// curve of its corner and its middle.
Mask rectangleMask(int width, int height, double left, double top, double right, double bottom) {
    Mask mask(nullptr, {width, height}, false, Mask::ProjectorMask);
    const Point<double, 2> corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    for (int i = 0; i < 4; ++i) {
        auto curve = std::make_unique<PlyraMasking::MaskCurve>();
        curve->addPoint(0.0, corners[i]);
        // The second half of each edge is left to the next curve's corner. The curves are not
        // linked here, so the mask has to join them into a ring as they are added.
        curve->addPoint(0.5, (corners[i] + corners[(i + 1) % 4]) * 0.5);
        mask.addCurve(std::move(curve));
    }
    return mask;
}

float at(const MaskingImage& image, int x, int y) {
    return image.getLatticeValue(x + 0.5f, y + 0.5f);
}

}  // namespace

TEST(MaskingImage, SquareGivesOneInsideAndZeroOutside) {
    for (bool inverted : {false, true}) {
        SCOPED_TRACE(inverted);
        Mask mask = rectangleMask(30, 30, 10, 10, 20, 20);
        mask.setInverted(inverted);
        MaskingImage image(&mask);
        image.render(1);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x) {
                // The ranges are half open: an edge at x = 20 ends the area before pixel 20, which
                // spans 20 to 21. Inversion swaps both values.
                const bool inside = x >= 10 && x < 20 && y >= 10 && y < 20;
                ASSERT_EQ(at(image, x, y), inside != inverted ? 1.0f : 0.0f) << x << "," << y;
            }
    }
}

TEST(MaskingImage, CoversColumnsExactlyWhereAnEdgeCrossesThem) {
    Mask mask = rectangleMask(30, 30, 12.25, 10, 20, 20);
    MaskingImage image(&mask);
    image.render(1);
    for (int y = 10; y < 20; ++y) {
        EXPECT_FLOAT_EQ(at(image, 11, y), 0.0f);
        // Pixel 12 spans 12 to 13 and the edge at 12.25 leaves 0.75 of it inside.
        EXPECT_FLOAT_EQ(at(image, 12, y), 0.75f);
        EXPECT_FLOAT_EQ(at(image, 13, y), 1.0f);
    }
    // The right edge leaving at 17.5 leaves half of column 17.
    Mask right = rectangleMask(30, 30, 10, 10, 17.5, 20);
    MaskingImage rightImage(&right);
    rightImage.render(1);
    EXPECT_FLOAT_EQ(at(rightImage, 17, 15), 0.5f);
    // Rows are sampled four times: an edge at y = 10.5 covers half of row 10.
    Mask lower = rectangleMask(30, 30, 10, 10.5, 20, 20);
    MaskingImage lowerImage(&lower);
    lowerImage.render(1);
    // Two of the four samples in row 10 lie below y = 10.5, hence one half.
    EXPECT_FLOAT_EQ(at(lowerImage, 15, 10), 0.5f);
}

TEST(MaskingImage, WithoutCurvesEverythingIsShownOrHidden) {
    Mask mask(nullptr, {7, 5}, false, Mask::ProjectorMask);
    MaskingImage image(&mask);
    image.render(1);
    EXPECT_EQ(at(image, 3, 3), 1.0f);
    mask.setInverted(true);
    image.render(1);
    EXPECT_EQ(at(image, 6, 4), 0.0f);
}

TEST(MaskingImage, SubSampledRowsHoldWidthOverFValues) {
    // The outline reaches past the top, right and bottom borders, so just the edge at x = 6 shows.
    // It falls between two cells of width 3, which keeps the values at exactly 0 or 1.
    Mask mask = rectangleMask(10, 9, 6, -1, 11, 10);
    MaskingImage image(&mask);
    image.render(3);
    EXPECT_EQ(image.getSubSampling(), 3);
    // Three values per row: [0, 3), [3, 6), [6, 9); x = 9 and beyond read the third.
    EXPECT_EQ(image.getLatticeValue(1.0f, 4.0f), 0.0f);
    EXPECT_EQ(image.getLatticeValue(4.0f, 4.0f), 0.0f);
    EXPECT_EQ(image.getLatticeValue(7.0f, 4.0f), 1.0f);
    EXPECT_EQ(image.getLatticeValue(9.5f, 4.0f), 1.0f);
}

TEST(MaskingImage, SubSamplingIsLimitedToTheImage) {
    Mask mask = rectangleMask(30, 20, 10, 10, 20, 20);
    MaskingImage image(&mask);
    // The factor is held between 1 and the smaller image side, here the height 20. At 20 a row of
    // 30 pixels has a single value, and the read near the last pixel must still find it.
    const std::pair<int, int> cases[] = {{0, 1}, {-4, 1}, {1, 1}, {7, 7}, {20, 20}, {21, 20}, {1000, 20}};
    for (const auto& [asked, used] : cases) {
        image.render(asked);
        EXPECT_EQ(image.getSubSampling(), used) << asked;
        const float value = image.getLatticeValue(29.0f, 19.0f);
        EXPECT_GE(value, 0.0f);
        EXPECT_LE(value, 1.0f);
    }
}

TEST(MaskingImage, ReadsClampToTheBorderAndAnswerTheEmptyValueBeforeRendering) {
    Mask mask = rectangleMask(30, 30, 0, 0, 10, 30);
    mask.setInverted(true);
    MaskingImage image(&mask);
    // Inverted, (15, 15) lies outside the rectangle and renders as 1, so the 0 shows that no
    // outline was consulted yet.
    EXPECT_EQ(image.getLatticeValue(15.0f, 15.0f), 0.0f);  // not rendered yet
    image.render(1);
    EXPECT_EQ(image.getLatticeValue(-50.0f, -3.0f), image.getLatticeValue(0.0f, 0.0f));
    EXPECT_EQ(image.getLatticeValue(1e9f, 1e9f), image.getLatticeValue(29.5f, 29.5f));
    EXPECT_EQ(image.getLatticeValue(-50.0f, 5.0f), 0.0f);
    EXPECT_EQ(image.getLatticeValue(1e9f, 5.0f), 1.0f);
}

TEST(MaskingImage, FollowsTheMaskOnlyAfterUpdateAndRender) {
    Mask mask = rectangleMask(30, 30, 10, 10, 20, 20);
    MaskingImage image(&mask);
    image.render(1);
    // Indexes 0 and 6 are the two left corners and 7 is the middle between them.
    for (int index : {0, 6, 7})  // move the left edge to x = 0
        mask.getCtrlPts()[static_cast<std::size_t>(index)]->x = 0;
    EXPECT_EQ(at(image, 5, 15), 0.0f);
    image.render(1);
    EXPECT_EQ(at(image, 5, 15), 0.0f);
    image.updateCurvePoints();
    image.render(1);
    EXPECT_EQ(at(image, 5, 15), 1.0f);

    MaskingImage copy(image);
    mask.setInverted(true);
    image.render(1);
    // The copy holds its own values, so rendering the source again does not reach it.
    EXPECT_EQ(at(copy, 5, 15), 1.0f);
    EXPECT_EQ(at(image, 5, 15), 0.0f);
}
