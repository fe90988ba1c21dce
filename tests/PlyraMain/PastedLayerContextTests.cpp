/*
 * Feeds pasted XML to PastedLayerContext and checks which layer the root element selects, which
 * version is reported and which texts are turned down. For text without a layer, create() returns
 * null while the constructor throws, and both routes are covered. The last test pairs layers with
 * their display names and mask element names.
 */
#include "PlyraMain/shell/PastedLayerContext.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

// Reading pasted layer text: which layer a root element names, the version it carries, and the
// texts that hold no layer.

TEST(PastedLayerContext, TellsTheLayerAndVersionOfTheRootElement) {
    struct Case {
        const wchar_t* text;
        ProjectorLayer layer;
        const char* version;
        const wchar_t* name;
    };
    // A missing or empty version reads as 0.0.0, a short one is padded (2.9 becomes 2.9.0), and a
    // leading Rev is dropped. The root name alone decides for the masks and brightness uniformity.
    // The warp and blend roots also need matching content: a RadialBasisFunction child, or an
    // EdgeBlend child or the text BlankManualBlend.
    const Case cases[] = {
        {L"<Mask/>", ProjectorLayer::Mask, "0.0.0", L"Mask"},
        {L"<BrightnessUniformity version=\"2.11.0\"/>", ProjectorLayer::BrightnessUniformity, "2.11.0",
         L"Brightness Uniformity"},
        {L"<RBFWarp><RadialBasisFunction/></RBFWarp>", ProjectorLayer::Warp, "0.0.0", L"Warp"},
        {L"<Warp version='2.9'><Tiling/><RadialBasisFunction/></Warp>", ProjectorLayer::Warp, "2.9.0", L"Warp"},
        {L"<BlendInfo version=''><PlanarLeft>0</PlanarLeft>BlankManualBlend</BlendInfo>", ProjectorLayer::Blend,
         "0.0.0", L"Blend"},
        {L"<BlendInfo version='3.0.1'><EdgeBlend/></BlendInfo>", ProjectorLayer::Blend, "3.0.1", L"Blend"},
        {L"<BlendMask width='4' height='3' version='2.10.0'></BlendMask>", ProjectorLayer::BlendMask, "2.10.0",
         L"Blend Mask"},
        {L"\n<MapperMask/>\n", ProjectorLayer::MapperMask, "0.0.0", L"Mapper Mask"},
        {L"<ScreenMask version='Rev2.10'/>", ProjectorLayer::ScreenMask, "2.10.0", L"Screen Mask"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        const auto context = PastedLayerContext::create(c.text);
        // Ends the whole test on null, since the checks below dereference the context.
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(context->layer(), c.layer);
        EXPECT_EQ(context->fileVersion().toString(), c.version);
        EXPECT_EQ(context->layerString(), c.name);
        // The text is kept exactly as pasted, including the line breaks around MapperMask.
        EXPECT_EQ(context->layerXml(), c.text);
    }
}

TEST(PastedLayerContext, TextWithoutALayerGivesNone) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile secret(QDir(folder.path()).filePath("secret.txt"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("outside");
    // Closing flushes the text to disk, so an entity that was resolved would find it there.
    secret.close();
    // Were the entity read, this would be a mask holding the file's text.
    const std::wstring withEntity = L"<?xml version='1.0'?><!DOCTYPE Mask [<!ENTITY x SYSTEM 'file://" +
                                    secret.fileName().toStdWString() + L"'>]><Mask>&x;</Mask>";
    // Many of these are one step from an accepted text: the deciding child is missing or sits one
    // level too deep, or the root name is in lower case. An unreadable version such as x.y refuses
    // the whole text, whereas an absent or empty one counts as 0.0.0.
    const std::wstring texts[] = {
        L"<Warp/>",
        L"<RBFWarp><Tiling/></RBFWarp>",
        L"<RBFWarp><Tiling><RadialBasisFunction/></Tiling></RBFWarp>",
        L"<BlendInfo><PlanarLeft>0</PlanarLeft></BlendInfo>",
        L"<BlendInfo><Group><EdgeBlend/></Group></BlendInfo>",
        L"<mask/>",
        L"<Other/>",
        L"abc",
        L"",
        L"<Mask",
        L"<Mask version='x.y'/>",
        withEntity,
    };
    for (const std::wstring& text : texts) {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_EQ(PastedLayerContext::create(text), nullptr);
    }
    // The constructor has no null to return, so it reports the same refusal as a runtime_error; an
    // exception of an unrelated type would escape this handler and fail the test.
    try {
        PastedLayerContext context(L"<Other/>");
        ADD_FAILURE() << "no layer was refused";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "No layer found in text");
    }
}

TEST(PastedLayerContext, NamesEachLayerAndItsMaskElement) {
    struct Case {
        ProjectorLayer layer;
        const wchar_t* name;
        const wchar_t* text;
        const wchar_t* maskTag;
    };
    // For the four mask layers the tag equals the root element's name, without the space of the
    // display name: Blend Mask goes with BlendMask. Layers that are not masks answer with the
    // fixed word TheNonMask.
    const Case cases[] = {
        {ProjectorLayer::Mask, L"Mask", L"<Mask/>", L"Mask"},
        {ProjectorLayer::BlendMask, L"Blend Mask", L"<BlendMask/>", L"BlendMask"},
        {ProjectorLayer::MapperMask, L"Mapper Mask", L"<MapperMask/>", L"MapperMask"},
        {ProjectorLayer::ScreenMask, L"Screen Mask", L"<ScreenMask/>", L"ScreenMask"},
        {ProjectorLayer::BrightnessUniformity, L"Brightness Uniformity", L"<BrightnessUniformity/>", L"TheNonMask"},
        {ProjectorLayer::Blend, L"Blend", L"<BlendInfo><EdgeBlend/></BlendInfo>", L"TheNonMask"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
        EXPECT_EQ(PastedLayerContext::layerString(c.layer), c.name);
        const auto context = PastedLayerContext::create(c.text);
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(context->maskTagName(), c.maskTag);
    }
    // layerString is static, so it can be asked about a layer without building a context from
    // text.
    EXPECT_EQ(PastedLayerContext::layerString(ProjectorLayer::BackgroundImage), L"");
    EXPECT_EQ(PastedLayerContext::layerString(ProjectorLayer::Identify), L"");
}
