/*
 * Checks that the factory turns a stored type name into an empty screen, refuses names it does not
 * know, and that such a screen can then be filled from its XML element.
 */
#include "ScreenTestSupport.h"

#include "PlyraScreen/CylinderScreen.h"
#include "PlyraScreen/ScreenGeometryFactory.h"
#include "PlyraScreen/ScreenGeometryXmlHelper.h"
#include "Common/HalvaneException.h"
#include "Common/Utf.h"
#include "Common/XmlText.h"
#include <gtest/gtest.h>

using namespace PlyraScreen;

TEST(ScreenFactory, CreatesEveryCreatableTypeEmpty) {
    for (const char* type : {"class OBJScreen", "class FlatScreen", "class CylinderScreen", "class RuledSurfaceScreen",
                             "class SphericalScreen", "class STLScreen"}) {
        SCOPED_TRACE(type);
        const std::shared_ptr<IScreenGeometry> screen = ScreenGeometryFactory::createScreenGeometry(type);
        ASSERT_NE(screen, nullptr);
        // The name a screen reports must be the very one the factory accepts, or a stored screen
        // could not be created again.
        EXPECT_EQ(screen->getType(), type);
        EXPECT_FALSE(screen->isValid());
    }
}

TEST(ScreenFactory, RefusesOtherTypes) {
    // Names are matched exactly: other case, a trailing blank, a missing "class " and an empty
    // name are all refused.
    for (const char* type : {"class stlscreen", "class flatscreen", "class FlatScreen ", "FlatScreen", ""}) {
        SCOPED_TRACE(type);
        try {
            ScreenGeometryFactory::createScreenGeometry(type);
            // Reached only if nothing was thrown; it also leaves the test, so the remaining names
            // are not tried.
            FAIL() << "no exception";
        } catch (const HalvaneExceptionRuntime& e) {
            EXPECT_EQ(e.getMessage(), L"Screen type [ " + Common::utf8ToWide(type) + L" ] not implemented");
            EXPECT_EQ(e.getFile(), "Source/PlyraScreen/ScreenGeometryFactory");
            EXPECT_EQ(e.getLine(), -1);
        }
    }
}

TEST(ScreenFactory, ReadsAStoredElementAsTheDocumentReaderDoes) {
    CylinderScreen original({2, 3, 0}, 1, -1, 1, 2);
    ScreenTest::ParsedElement element(ScreenTest::written(original));
    // The attribute is dereferenced unchecked, so the test relies on the writer having stored the
    // type.
    const std::wstring type = *Common::Xml::attribute(*element.get(), ScreenGeometryXmlHelper::classTypeNodeName());
    EXPECT_EQ(Common::Xml::nodeName(*element.get()), ScreenGeometryXmlHelper::rootNodeName());
    const std::shared_ptr<IScreenGeometry> screen =
        ScreenGeometryFactory::createScreenGeometry(Common::wideToUtf8(type));
    EXPECT_FALSE(screen->isValid());
    screen->deserialize(element.get());
    EXPECT_TRUE(screen->isValid());
    EXPECT_EQ(screen->getUniqueDataHash(), original.getUniqueDataHash());
    // The fixed value catches a change in what is hashed, which the comparison above would miss
    // because both sides would change together.
    EXPECT_EQ(ScreenTest::hex(screen->getUniqueDataHash()), "d5370e9962141576e2d881495d547ba3ece8311f");
}
