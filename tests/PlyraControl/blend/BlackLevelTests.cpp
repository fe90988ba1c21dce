/*
 * Checks that a black level can hand its grayscale image to several proxies, and that a proxy
 * keeps the image it was made with after the black level takes another one or is destroyed.
 */
#include "PlyraControl/blend/BlackLevel.h"
#include "Devices/Images.h"

#include <gtest/gtest.h>

TEST(BlackLevel, WithoutImageTheProxyCarriesNone) {
    BlackLevel level;
    auto proxy = level.createProxy("slot 3");
    ASSERT_TRUE(proxy);
    EXPECT_EQ(proxy->getImage(), nullptr);
    EXPECT_EQ(proxy->getXml(), L"");
    EXPECT_EQ(proxy->getName(), L"slot 3");
}

TEST(BlackLevel, APreviewDoesNotUseTheImageUp) {
    BlackLevel level(new ConstantImage(0.25f, 4, 3));
    // The name is given as UTF-8, where the bytes c3 a9 are one letter, and comes back as wide
    // text.
    auto first = level.createProxy("\xc3\xa9t\xc3\xa9 1");
    auto second = level.createProxy("second");
    ASSERT_TRUE(first->getImage());
    // The first proxy must not have taken the image away from the black level.
    ASSERT_TRUE(second->getImage());
    EXPECT_EQ(first->getName(), L"\u00e9t\u00e9 1");
    EXPECT_EQ(first->getImage()->getLatticeValue(1, 1), 0.25f);
    EXPECT_EQ(second->getImage()->getHSize(), 4);
    EXPECT_EQ(level.getGrayscaleImage()->getVSize(), 3);
}

TEST(BlackLevel, AProxyOutlivesItsBlackLevelAndItsReplacedImage) {
    auto level = std::make_unique<BlackLevel>();
    level->setGrayscaleImage(std::make_unique<ConstantImage>(0.5f, 2, 2));
    auto proxy = level->createProxy("p");
    level->setGrayscaleImage(new ConstantImage(0.75f, 2, 2));
    EXPECT_EQ(proxy->getImage()->getLatticeValue(0, 0), 0.5f);
    EXPECT_EQ(level->createProxy("q")->getImage()->getLatticeValue(0, 0), 0.75f);
    level.reset();
    EXPECT_EQ(proxy->getImage()->getLatticeValue(1, 1), 0.5f);
    level = std::make_unique<BlackLevel>(nullptr);
    // Null is accepted and leaves no image.
    level->setGrayscaleImage(static_cast<GrayscaleImage*>(nullptr));
    EXPECT_EQ(level->getGrayscaleImage(), nullptr);
}
