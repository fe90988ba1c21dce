/*
 * Pins the digest of each screen shape to a literal hex string, so a change in the order, number
 * or encoding of the parameters fails here. Each shape is digested twice, through a constructed
 * screen and through the static function over its parameter struct. Both rows expect the same
 * text, which ties the two routes together.
 */
#include "ScreenTestSupport.h"

#include "PlyraScreen/CylinderScreen.h"
#include "PlyraScreen/FlatScreen.h"
#include "PlyraScreen/RuledSurfaceScreen.h"
#include "PlyraScreen/SphericalScreen.h"
#include <gtest/gtest.h>
#include <functional>

using namespace PlyraScreen;

using ScreenTest::hex;

// Each digest is the SHA-1 of the screen's parameters as consecutive little-endian doubles.
TEST(ScreenHash, DigestsTheParametersInTheirOrder) {
    struct Case {
        const char* name;
        // A callable rather than a finished digest, so the screen is built and hashed inside the
        // loop, under the trace that names its case.
        std::function<ScreenDataHash()> digest;
        const char* expected;
    };
    const Case cases[] = {
        {"flat 2 x 1", [] { return FlatScreen(2, 1).getUniqueDataHash(); }, "a3ddd86e80f858892d03856029223627bcc012e8"},
        {"flat params",
         [] {
             return FlatScreen::calcUniqueDataHash(FlatScreenParams{2, 1});
         },
         "a3ddd86e80f858892d03856029223627bcc012e8"},
        {"cylinder",
         [] {
             // The centre point supplies the first three doubles and the remaining arguments
             // follow, which is the field order of the params row below.
             return CylinderScreen({2, 3, 0}, 1, -1, 1, 2).getUniqueDataHash();
         },
         "d5370e9962141576e2d881495d547ba3ece8311f"},
        {"cylinder params",
         [] {
             return CylinderScreen::calcUniqueDataHash(CylinderScreenParams{2, 3, 0, 1, -1, 1, 2});
         },
         "d5370e9962141576e2d881495d547ba3ece8311f"},
        {"sphere",
         [] {
             return SphericalScreen({1, 2, 3}, 4, -0.5, 0.5, 0.25, 1.5).getUniqueDataHash();
         },
         "28b704345ecc2633c6bb9e12ee976c3220583da4"},
        {"sphere params",
         [] {
             return SphericalScreen::calcUniqueDataHash(SphericalScreenParams{1, 2, 3, 4, -0.5, 0.5, 0.25, 1.5});
         },
         "28b704345ecc2633c6bb9e12ee976c3220583da4"},
        {"ruled", [] { return RuledSurfaceScreen(3, 1.5, 0, 1.5, 0.25, 1).getUniqueDataHash(); },
         "258a76fc80231893089ad7f6e0f72abb5d511410"},
        {"ruled params",
         [] {
             return RuledSurfaceScreen::calcUniqueDataHash(RuledSurfaceScreenParams{3, 1.5, 0, 1.5, 0.25, 1});
         },
         "258a76fc80231893089ad7f6e0f72abb5d511410"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hex(c.digest()), c.expected);
    }
}

TEST(ScreenHash, HashesBytesAndTexts) {
    // The string overload takes its length from the string; the pointer overload is told it, here
    // 0, so that digest is the one of no bytes.
    EXPECT_EQ(hex(ScreenGeometry::calculateHash(std::string("abc"))), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(hex(ScreenGeometry::calculateHash("", 0)), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}
