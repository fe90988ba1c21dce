/*
 * Checks how images are read, written and combined, using a small raster with known pixels,
 * constant images and a linear ramp. Positions are turned into pixels by clamping, groups multiply
 * their members, and a counting image makes deletion visible so ownership can be asserted. The
 * last test fills a raster from several threads, joins them, and only then reads it from several
 * others through a group.
 */
#include "Devices/Images.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace {

// 3 x 2:  0.1 0.2 0.3
//         0.4 0.5 0.6
RasterGrayscaleImage sample() {
    // The values run row by row, so pixel (col, row) is element row * 3 + col: (0, 1) is element
    // 3, which is 0.4.
    return RasterGrayscaleImage(3, 2, new float[6]{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f});
}

// An image with one value everywhere that adds one to an outside counter when destroyed. The
// counter is held by pointer and has to outlive the image.
class CountedImage : public NonIterativeImage {
public:
    CountedImage(float value, int* deleted) : NonIterativeImage(3, 2), m_value(value), m_deleted(deleted) {}
    ~CountedImage() override { ++*m_deleted; }
    float getLatticeValue(float, float) const override { return m_value; }

private:
    float m_value;
    int* m_deleted;
};

}  // namespace

TEST(RasterGrayscaleImage, ReadsThePixelAPositionFallsInClampedToTheImage) {
    const auto image = sample();
    struct Case {
        float x, y, value;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Positions are truncated to a pixel and then held inside 3 x 2. (2.5, 1.5) is column 2, row
    // 1, so 0.6; (7, -1) becomes column 2, row 0, so 0.3; (3, 2) lies just past the far corner and
    // still reads the last pixel. NaN on both axes ends at pixel (0, 0).
    const Case cases[] = {
        {0.0f, 0.0f, 0.1f},  {0.99f, 0.5f, 0.1f}, {1.0f, 0.0f, 0.2f}, {2.5f, 1.5f, 0.6f},
        {-4.0f, 1.0f, 0.4f}, {7.0f, -1.0f, 0.3f}, {3.0f, 2.0f, 0.6f}, {nan, nan, 0.1f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_FLOAT_EQ(image.getLatticeValue(c.x, c.y), c.value);
        EXPECT_FLOAT_EQ(image.getValue(c.x, c.y), c.value);  // one rule for both reads
    }
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            EXPECT_FLOAT_EQ(image.getCenterValue(col, row), image.getLatticeValue(col + 0.5f, row + 0.5f));
    // Whole pixel indices are clamped as well: column -1 becomes 0 and row 5 becomes 1, which
    // gives 0.4.
    EXPECT_FLOAT_EQ(image.getCenterValue(-1, 5), 0.4f);
    EXPECT_EQ(image.getHSize(), 3);
    EXPECT_EQ(image.getVSize(), 2);
}

TEST(RasterGrayscaleImage, StartsAtZeroWithoutDataAndIgnoresWritesOutside) {
    RasterGrayscaleImage image(4, 3, nullptr);
    EXPECT_FLOAT_EQ(image.getCenterValue(3, 2), 0.0f);
    image.setValue(3, 2, 0.75f);
    // Writes outside are dropped, not clamped as reads are. A clamped write to (0, -1) would land
    // on (0, 0), which is checked to be still zero below.
    image.setValue(4, 0, 1.0f);
    image.setValue(0, -1, 1.0f);
    EXPECT_FLOAT_EQ(image.getCenterValue(3, 2), 0.75f);
    EXPECT_FLOAT_EQ(image.getCenterValue(0, 0), 0.0f);
    // A negative width counts as zero. With no pixel to clamp to, a read answers 0.
    RasterGrayscaleImage empty(-2, 5, nullptr);
    EXPECT_EQ(empty.getHSize(), 0);
    EXPECT_FLOAT_EQ(empty.getLatticeValue(0, 0), 0.0f);
}

TEST(GrayscaleImage, BaseCentreReadSamplesThePixelCentre) {
    class Ramp : public NonIterativeImage {
    public:
        Ramp() : NonIterativeImage(10, 10) {}
        float getLatticeValue(float x, float y) const override { return x / 100.0f + y / 1000.0f; }
    };
    const Ramp ramp;
    // The centre of pixel (2, 3) is (2.5, 3.5), so the ramp gives 2.5 / 100 + 3.5 / 1000.
    EXPECT_FLOAT_EQ(ramp.getCenterValue(2, 3), 0.025f + 0.0035f);
    const ConstantImage constant(0.25f, 8, 6);
    EXPECT_FLOAT_EQ(constant.getValue(100.0f, -3.0f), 0.25f);
    EXPECT_FLOAT_EQ(constant.getCenterValue(1, 1), 0.25f);
    // Binding the temporary to a const reference keeps it alive to the end of the test, so the
    // sizes can be read through the base type.
    const NonIterativeImage& copied = ConstantImage(constant);
    EXPECT_EQ(copied.getHSize(), 8);
    EXPECT_EQ(copied.getVSize(), 6);
}

TEST(GroupImage, IsTheClampedProductOfItsMembers) {
    int deleted = 0;
    {
        // The null entry is left out, so two members remain and the product is 0.5 * 0.5 = 0.25.
        GroupGrayscaleImage group({new CountedImage(0.5f, &deleted), nullptr, new CountedImage(0.5f, &deleted)}, 3, 2);
        EXPECT_EQ(group.getImages().size(), 2u);
        EXPECT_FLOAT_EQ(group.getLatticeValue(1, 1), 0.25f);
        EXPECT_FLOAT_EQ(group.getCenterValue(1, 1), 0.25f);
        EXPECT_FLOAT_EQ(group.getValue(0, 0), 0.25f);
    }
    EXPECT_EQ(deleted, 2);  // an owning group deletes its members

    // These live on the stack, so the group must be told not to own them. Their product is 3 * 2 =
    // 6, which is cut to 1.
    CountedImage bright(3.0f, &deleted);
    CountedImage brighter(2.0f, &deleted);
    {
        GroupGrayscaleImage borrowed({&bright, &brighter}, 3, 2, false);
        EXPECT_FLOAT_EQ(borrowed.getLatticeValue(0, 0), 1.0f);  // clamped
        EXPECT_FALSE(borrowed.isOwning());
    }
    EXPECT_EQ(deleted, 2);  // a borrowing group leaves them to their owners

    // With no members the product is the neutral value 1, not 0.
    const GroupGrayscaleImage empty({}, 4, 4);
    EXPECT_FLOAT_EQ(empty.getLatticeValue(2, 2), 1.0f);
    EXPECT_FLOAT_EQ(empty.getCenterValue(2, 2), 1.0f);

    const auto raster = sample();
    // The member list takes non-const pointers, hence the cast. The raster is a local, so the
    // group only borrows it.
    GroupGrayscaleImage mixed({const_cast<RasterGrayscaleImage*>(&raster)}, 3, 2, false);
    EXPECT_FLOAT_EQ(mixed.getCenterValue(2, 1), 0.6f);
}

TEST(Images, ConcurrentReadersAndRowWritersAreSafe) {
    constexpr int kWidth = 64;
    constexpr int kHeight = 64;
    RasterGrayscaleImage target(kWidth, kHeight, nullptr);
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&target, t] {
            // Writer t takes rows t, t + 4, t + 8 and so on, so no two threads write the same
            // pixel.
            for (int row = t; row < kHeight; row += 4)
                for (int col = 0; col < kWidth; ++col)
                    target.setValue(col, row, static_cast<float>(row) / kHeight);
        });
    for (auto& writer : writers)
        writer.join();

    ConstantImage half(0.5f, kWidth, kHeight);
    GroupGrayscaleImage group({&target, &half}, kWidth, kHeight, false);
    // Each reader adds to its own element, so the sums need no lock.
    std::vector<double> sums(4, 0.0);
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&, t] {
            for (int row = 0; row < kHeight; ++row)
                for (int col = 0; col < kWidth; ++col)
                    sums[t] += group.getValue(col + 0.5f, row + 0.5f) + target.getCenterValue(col, row);
        });
    for (auto& reader : readers)
        reader.join();
    for (double sum : sums)
        EXPECT_NEAR(sum, sums[0], 1e-9);
    // Each pixel adds 0.5 * v through the group and v directly, with v = row / 64. Over 64 rows v
    // adds up to 63 / 2 = 31.5, so the total is 1.5 * 64 * 31.5 = 3024.
    EXPECT_NEAR(sums[0], 1.5 * kWidth * (kHeight - 1) / 2.0, 1e-3);
}
