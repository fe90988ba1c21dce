/*
 * Checks how a blend is written to and read from XML, how it holds edge blends, models and a
 * layout file, and how it becomes an image or a proxy. The blend keeps a pointer to its owner and
 * asks it for the mode, the set name and the document, so tests change the fake owner and call the
 * same blend again. The owner is declared first so that it outlives the blend. The written text
 * also serves as a fingerprint: equal text before and after a refused edit shows that nothing
 * visible in it changed.
 */
#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/channels/CustomPlanarScreenToChannelMap.h"
#include "PlyraControl/blend/EdgeBlend.h"
#include "PlyraControl/channels/ProjectionModel.h"
#include "PlyraScreen/OBJScreen.h"
#include "Common/XmlText.h"
#include "Devices/Images.h"
#include "FakeBlendOwner.h"
#include "TestXml.h"

#include "Common/HalvaneException.h"
#include "FileBytes.h"

#include <gtest/gtest.h>
#include <cmath>
#include <fstream>
#include <unistd.h>

using PlyraScreen::OBJScreen;

using BlendTest::FakeBlendOwner;
using BlendTest::ParsedXml;
using BlendTest::TemporaryFolder;
using BlendTest::written;

using PlyraTest::readFile;
using PlyraTest::writeFile;

namespace {

// Angles are in degrees and the planar rectangle runs from 0 to 1. The marker for a manual blend
// without edge blends has no line break of its own, so the layout element follows on the same
// line.
const wchar_t* const kDefaultAllGroups =
    L"<BlendInfo>\n"
    L"\t<SphericalYaw>0</SphericalYaw>\n"
    L"\t<SphericalPitch>0</SphericalPitch>\n"
    L"\t<SphericalRoll>0</SphericalRoll>\n"
    L"\t<SphericalFOVLeft>-30</SphericalFOVLeft>\n"
    L"\t<SphericalFOVRight>30</SphericalFOVRight>\n"
    L"\t<SphericalFOVTop>20</SphericalFOVTop>\n"
    L"\t<SphericalFOVBottom>-20</SphericalFOVBottom>\n"
    L"\t<PoseOffsetX>0</PoseOffsetX>\n"
    L"\t<PoseOffsetY>0</PoseOffsetY>\n"
    L"\t<PoseOffsetZ>0</PoseOffsetZ>\n"
    L"\t<PoseYaw>0</PoseYaw>\n"
    L"\t<PosePitch>0</PosePitch>\n"
    L"\t<PoseRoll>0</PoseRoll>\n"
    L"\t<PoseFOVLeft>-30</PoseFOVLeft>\n"
    L"\t<PoseFOVRight>30</PoseFOVRight>\n"
    L"\t<PoseFOVTop>20</PoseFOVTop>\n"
    L"\t<PoseFOVBottom>-20</PoseFOVBottom>\n"
    L"\t<PlanarLeft>0</PlanarLeft>\n"
    L"\t<PlanarRight>1</PlanarRight>\n"
    L"\t<PlanarTop>0</PlanarTop>\n"
    L"\t<PlanarBottom>1</PlanarBottom>\n"
    L"BlankManualBlend<CustomLayoutFile></CustomLayoutFile>\n"
    L"</BlendInfo>\n";

// Each curve row is a parameter, an x and a y. The black curve lies on the left border and the
// white one a quarter of the width inside, 1920 / 4 = 480, with points at the top, the middle and
// the bottom.
const wchar_t* const kDefaultEdgeBlend1920 =
    L"\t<EdgeBlend sharpness=\"2\" brightness=\"1\">\n"
    L"\t\t<Curve name=\"white\">\n\t\t\t0 480 0\n\t\t\t0.5 480 540\n\t\t\t1 480 1080\n\t\t</Curve>\n"
    L"\t\t<Curve name=\"black\">\n\t\t\t0 0 0\n\t\t\t0.5 0 540\n\t\t\t1 0 1080\n\t\t</Curve>\n"
    L"\t</EdgeBlend>\n";

// With allGroups false the owner's mode chooses which groups are written, so tests about the mode
// pass false.
std::wstring xmlOf(const Blend& blend, bool allGroups = true, int indent = 0, const std::wstring& version = L"0",
                   bool withAttributes = false) {
    return written([&](std::wostream& out) { blend.toXml(out, indent, allGroups, version, withAttributes); });
}

// Builds count equal edge blends. The white curve has two points, (100, 0) and (100, 1080). The
// grey curve has a name that is not expected to be read, and it must not disturb the other two.
std::wstring edgeBlendsText(int count, int width = 1920) {
    std::wstring text = L"<BlendInfo width='" + std::to_wstring(width) + L"' height='1080'>";
    for (int i = 0; i < count; ++i)
        text +=
            L"<EdgeBlend sharpness='3' brightness='0.5'><Curve name='white'>0 100 0 1 100 1080</Curve>"
            L"<Curve name='black'>0 10 0 1 10 1080</Curve><Curve name='grey'>0 1 1</Curve></EdgeBlend>";
    return text + L"</BlendInfo>";
}

}  // namespace

TEST(BlendXml, DefaultBlendWithAllGroups) {
    FakeBlendOwner set;
    Blend blend(&set, {1920, 1080});
    EXPECT_EQ(xmlOf(blend), kDefaultAllGroups);
    // Indented, the marker is followed by the element's indent and the layout line stays flush left.
    EXPECT_NE(xmlOf(blend, true, 1)
                  .find(L"</PlanarBottom>\nBlankManualBlend\t<CustomLayoutFile></CustomLayoutFile>\n\t</BlendInfo>\n"),
              std::wstring::npos);
}

TEST(BlendXml, WritesTheGroupsOfTheCurrentModeAndItsAttributes) {
    FakeBlendOwner set;
    Blend blend(&set, {1920, 1080});
    // The absent entries are mostly prefixes of element names, so one search for Pose rules out
    // that whole group.
    struct Case {
        BlendMode mode;
        const wchar_t* name;
        std::vector<const wchar_t*> present;
        std::vector<const wchar_t*> absent;
    };
    const Case cases[] = {
        {BlendModeNone, L"No Blend", {}, {L"Spherical", L"Pose", L"Planar", L"BlankManualBlend", L"CustomLayoutFile"}},
        {BlendModeSpherical,
         L"Fields of View",
         {L"<SphericalFOVBottom>-20</SphericalFOVBottom>"},
         {L"Pose", L"Planar", L"BlankManualBlend", L"CustomLayoutFile"}},
        {BlendModePlanar, L"Wallpaper (Simple)", {L"<PlanarLeft>0</PlanarLeft>"}, {L"Spherical", L"Pose", L"Custom"}},
        {BlendModeAdvancedPlanar, L"Wallpaper (Advanced)", {L"<PlanarBottom>1</PlanarBottom>"}, {L"Spherical"}},
        {BlendModeManual, L"Manual", {L"BlankManualBlend"}, {L"Spherical", L"Pose", L"Planar", L"Custom"}},
        {BlendModeBasicCentric, L"Not Set", {}, {L"Spherical", L"Pose", L"Planar", L"Blank", L"Custom"}},
        {BlendModeCustomPlanar,
         L"Not Set",
         {L"<CustomLayoutFile></CustomLayoutFile>\n"},
         {L"Spherical", L"Pose", L"Planar"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mode is read from the owner at each writing, so one blend serves all the cases.
        set.mode = c.mode;
        const std::wstring text = xmlOf(blend, false, 0, L"2.10", true);
        // Compares the first line with its line break. If there were no break, npos + 1 would wrap
        // to 0 and the empty text would fail the comparison.
        EXPECT_EQ(text.substr(0, text.find(L'\n') + 1),
                  std::wstring(L"<BlendInfo width='1920' height='1080' version='2.10' mode='") + c.name + L"'>\n");
        for (const wchar_t* part : c.present)
            EXPECT_NE(text.find(part), std::wstring::npos) << part;
        for (const wchar_t* part : c.absent)
            EXPECT_EQ(text.find(part), std::wstring::npos) << part;
    }
    set.mode = BlendModeManual;
    EXPECT_EQ(xmlOf(blend, false), L"<BlendInfo>\nBlankManualBlend</BlendInfo>\n");
    set.hasInterSet = false;  // no inter-set state: no mode
    EXPECT_EQ(xmlOf(blend, false), L"<BlendInfo>\n</BlendInfo>\n");
    // Both kinds of quote in the version must be escaped, or they could end the attribute early.
    // Without inter-set state the mode attribute falls back to the name for no blend.
    EXPECT_NE(xmlOf(blend, false, 0, L"\"'", true).find(L"version='&quot;&apos;' mode='No Blend'"), std::wstring::npos);
}

TEST(BlendXml, WritesEdgeBlendsWithTheirCurves) {
    FakeBlendOwner set;
    set.mode = BlendModeManual;
    Blend blend(&set, {1920, 1080});
    blend.addEdgeBlend(new EdgeBlend(1920, 1080));
    // With an edge blend in the list the blank marker is no longer written.
    EXPECT_EQ(xmlOf(blend, false), std::wstring(L"<BlendInfo>\n") + kDefaultEdgeBlend1920 + L"</BlendInfo>\n");
}

// Offsets go through the same factor as angles: 2.0 * 57.29578 is written as 114.592 and -0.5 as
// -28.6479. Reading has to divide by it again.
TEST(BlendXml, AnglesAndOffsetsAreWrittenInDegrees) {
    FakeBlendOwner set;
    Blend blend(&set, {1920, 1080});
    blend.setPoseBlendProjectionModel(Blend::createProjectionModel(
        Viewport({2.0, -0.5, 0}, {0.1, 0.2, 0.3}, -0.4, 0.5, 0.25, -0.25, 1920, 1080), L"", L""));
    const std::wstring text = xmlOf(blend);
    EXPECT_NE(text.find(L"<PoseOffsetX>114.592</PoseOffsetX>"), std::wstring::npos);
    EXPECT_NE(text.find(L"<PoseOffsetY>-28.6479</PoseOffsetY>"), std::wstring::npos);

    ParsedXml xml(text);
    Blend back(&set, xml.element(), {1920, 1080});
    const Viewport& pose = back.getPoseBlendProjectionModel()->getViewport();
    // The text keeps six significant digits, so 114.592 comes back about 8e-6 away from 2.0, just
    // inside the tolerance.
    EXPECT_NEAR(pose.getPosition().x, 2.0, 1e-5);
    EXPECT_NEAR(pose.getPosition().y, -0.5, 1e-5);
    EXPECT_NEAR(pose.getOrientation().z, 0.3, 1e-5);
    EXPECT_NEAR(pose.getLeftFov(), -0.4, 1e-5);
    // The text was written without a width, so this one comes from the resolution given to the
    // constructor.
    EXPECT_EQ(pose.getWidth(), 1920);
}

TEST(BlendXml, ReadsBackEveryGroup) {
    FakeBlendOwner set;
    Blend blend(&set, {1280, 800});
    blend.setSphericalBlendExtents(Frustum({0, 0, 0}, {0.5, -0.25, 0.125}, -0.7, 0.6, 0.4, -0.3, 1280, 800));
    blend.setPlanarBlendPosition({0.1, 0.2, 0.65, 0.9});
    auto* edge = new EdgeBlend(1280, 800);
    edge->setBrightness(1.5);
    edge->setSharpness(2.5);
    // The point (640, 790) is close to the lower border of a 1280 by 800 picture, so the black
    // curve runs along y = 800. The first count, 4, becomes its number of points, as checked at
    // the end.
    edge->setInitialCurves({640, 790}, {4, 2});
    blend.addEdgeBlend(edge);
    blend.addEdgeBlend(new EdgeBlend(1280, 800));

    ParsedXml xml(xmlOf(blend));
    Blend back(&set, xml.element(), {1280, 800});
    // Values read from rounded text must be written as the same text again, so repeated saving
    // does not let them drift.
    EXPECT_EQ(xmlOf(back), xmlOf(blend));
    const Frustum& spherical = back.getSphericalBlendExtents();
    EXPECT_NEAR(spherical.getOrientation().x, 0.5, 1e-5);
    EXPECT_NEAR(spherical.getRightFov(), 0.6, 1e-5);
    EXPECT_EQ(spherical.getPosition(), (Point<double, 3>{0, 0, 0}));
    EXPECT_EQ(spherical.getWidth(), 1280);
    EXPECT_EQ(back.getPlanarBlendPosition(), (PlanarBlendPosition{0.1, 0.2, 0.65, 0.9}));
    ASSERT_EQ(back.getNumEdgeBlends(), 2);
    EXPECT_EQ(back.getEdgeBlend(0)->getBrightness(), 1.5);
    EXPECT_EQ(back.getEdgeBlend(0)->getBlackCtrlPts().size(), 4u);
    EXPECT_EQ(back.getEdgeBlend(0)->getBlackCtrlPts()[0]->y, 800);
}

// Both attributes are required and brightness is looked at first: with neither present the message
// names brightness.
TEST(BlendXml, EdgeBlendsNeedBrightnessAndSharpness) {
    struct Case {
        const wchar_t* attributes;
        const wchar_t* message;
    };
    const Case cases[] = {{L"", L"brightness not defined"},
                          {L"sharpness='2'", L"brightness not defined"},
                          {L"brightness='1'", L"sharpness not defined"}};
    FakeBlendOwner set;
    set.mode = BlendModeManual;
    for (const Case& c : cases) {
        // The faulty element stands between valid ones, so a paste applied step by step would
        // leave a PlanarLeft of 0.5 behind and show up in the comparison below.
        const std::wstring text = std::wstring(L"<BlendInfo><PlanarLeft>0.5</PlanarLeft><EdgeBlend ") + c.attributes +
                                  L"/><SphericalYaw>10</SphericalYaw></BlendInfo>";
        ParsedXml xml(text);
        try {
            Blend blend(&set, xml.element(), {100, 100});
            ADD_FAILURE();
        } catch (const HalvaneParseException& e) {
            EXPECT_EQ(e.getMessage(), c.message);
        }
        // A paste that fails changes nothing.
        Blend blend(&set, {100, 100});
        // An edge blend is present beforehand because a paste in manual mode replaces the list,
        // and a failed one must not have emptied it.
        blend.addEdgeBlend(new EdgeBlend(100, 100));
        const std::wstring before = xmlOf(blend);
        EXPECT_THROW(blend.setBlend(text, BlendModeManual), HalvaneParseException);
        EXPECT_EQ(xmlOf(blend), before);
    }
}

// Attributes that are present but unusable are replaced, not refused. A brightness of 0 and one of
// -1e400, which is beyond the range of a double, both become 1, and a sharpness of nan becomes 0.
TEST(BlendXml, EdgeBlendBrightnessMustBePositive) {
    FakeBlendOwner set;
    ParsedXml xml(
        L"<BlendInfo><EdgeBlend brightness='0' sharpness='nan'/><EdgeBlend brightness='-1e400' "
        L"sharpness='4'/></BlendInfo>");
    Blend blend(&set, xml.element(), {100, 100});
    ASSERT_EQ(blend.getNumEdgeBlends(), 2);
    EXPECT_EQ(blend.getEdgeBlend(0)->getBrightness(), 1.0);
    EXPECT_EQ(blend.getEdgeBlend(0)->getSharpness(), 0.0);
    EXPECT_EQ(blend.getEdgeBlend(1)->getBrightness(), 1.0);
    // Curves not given keep the initial band.
    EXPECT_EQ(blend.getEdgeBlend(1)->getWhiteCtrlPts()[0]->x, 25);
}

TEST(BlendXml, CurvesAreScaledFromTheWrittenWidth) {
    FakeBlendOwner set;
    // A stored x is multiplied by the blend's width over the written width: with 960 it is 100 *
    // 1920 / 960 = 200. A written width of 0 cannot be divided by and leaves the curve unscaled.
    for (const auto& [width, expectedX] : {std::pair<int, double>{1920, 100}, {960, 200}, {0, 100}}) {
        ParsedXml xml(edgeBlendsText(1, width));
        Blend blend(&set, xml.element(), {1920, 1080});
        ASSERT_EQ(blend.getNumEdgeBlends(), 1);
        const EdgeBlend* edge = blend.getEdgeBlend(0);
        EXPECT_EQ(edge->getWhiteCtrlPts()[0]->x, expectedX) << width;
        EXPECT_EQ(edge->getWhiteCtrlPts().size(), 2u);
        EXPECT_EQ(edge->getSharpness(), 3.0);
        EXPECT_EQ(edge->getBrightness(), 0.5);
    }
    ParsedXml noWidth(
        L"<BlendInfo><EdgeBlend sharpness='2' brightness='1'><Curve name='black'>0 5 0</Curve>"
        L"</EdgeBlend></BlendInfo>");
    Blend blend(&set, noWidth.element(), {1920, 1080});
    // Without a width attribute x is taken as it stands.
    EXPECT_EQ(blend.getEdgeBlend(0)->getBlackCtrlPts()[0]->x, 5);
}

TEST(BlendXml, BlankManualBlendReadsAsNoEdgeBlend) {
    FakeBlendOwner set;
    Blend blend(&set, {1920, 1080});
    // The blank marker is bare text between the elements, and reading has to pass over it without
    // making an edge blend.
    ParsedXml xml(xmlOf(blend));
    Blend back(&set, xml.element(), {1920, 1080});
    EXPECT_EQ(back.getNumEdgeBlends(), 0);
    EXPECT_EQ(xmlOf(back), kDefaultAllGroups);
}

TEST(BlendXml, SetBlendReplacesOrAddsEdgeBlendsByMode) {
    FakeBlendOwner set;
    Blend blend(&set, {1920, 1080});
    blend.addEdgeBlend(new EdgeBlend(1920, 1080));
    // Manual mode replaces the list, so the one edge blend gives way to two. The spherical paste
    // that follows appends, 2 + 2 = 4.
    ASSERT_TRUE(blend.setBlend(edgeBlendsText(2), BlendModeManual));
    EXPECT_EQ(blend.getNumEdgeBlends(), 2);
    ASSERT_TRUE(blend.setBlend(edgeBlendsText(2), BlendModeSpherical));
    EXPECT_EQ(blend.getNumEdgeBlends(), 4);

    // The element may be the first child of the document element.
    ASSERT_TRUE(
        blend.setBlend(L"<Clip><BlendInfo><PlanarRight>0.75</PlanarRight></BlendInfo></Clip>", BlendModePlanar));
    EXPECT_EQ(blend.getPlanarBlendPosition().right, 0.75);
    EXPECT_EQ(blend.getNumEdgeBlends(), 4);

    const std::wstring before = xmlOf(blend);
    // Text that is not well formed, text without the blend element and text with a document type
    // declaration are refused by returning false. A missing edge blend attribute throws instead.
    for (const wchar_t* text :
         {L"<BlendInfo>", L"<Other><PlanarRight>0.5</PlanarRight></Other>",
          L"<!DOCTYPE b [<!ENTITY x '0.5'>]><BlendInfo><PlanarRight>&x;</PlanarRight></BlendInfo>"}) {
        EXPECT_FALSE(blend.setBlend(text, BlendModeManual)) << text;
        EXPECT_EQ(xmlOf(blend), before);
    }
}

TEST(BlendXml, ConstructorsReportMissingInput) {
    FakeBlendOwner set;
    // The unary plus turns each lambda into a plain function pointer. Without it the two would
    // have different types and could not share one list.
    for (auto make : {+[](FakeBlendOwner* s) {
                          Blend(s, static_cast<const xercesc::DOMNode*>(nullptr), {10, 10});
                      },
                      +[](FakeBlendOwner* s) {
                          Blend(s, std::string("not xml"), {10, 10});
                      }}) {
        try {
            make(&set);
            ADD_FAILURE();
        } catch (const HalvaneParseException& e) {
            EXPECT_EQ(e.getMessage(), L"Failed to parse xml into blend");
        }
    }
    Blend fromText(&set,
                   std::string("<BlendInfo><SphericalFOVLeft>-45</SphericalFOVLeft><Unknown/>"
                               "<SphericalFOVLeft>-60</SphericalFOVLeft></BlendInfo>"),
                   {10, 10});
    // A repeated element counts with its last value, -60 degrees, and the unknown element is
    // skipped. The right field of view is not given and keeps its default of 30 degrees, 0.5236
    // radians.
    EXPECT_NEAR(fromText.getSphericalBlendExtents().getLeftFov(), -60 * 0.017453292519943295, 1e-12);
    EXPECT_NEAR(fromText.getSphericalBlendExtents().getRightFov(), 0.5235987755982988, 1e-15);
}

TEST(Blend, EdgeBlendListAndFlip) {
    // A blend may have no owner. Its mode then reads as none, as the last check shows.
    Blend blend(nullptr, {1920, 1080});
    EXPECT_EQ(blend.getEdgeBlend(-1), nullptr);
    EXPECT_EQ(blend.getEdgeBlend(0), nullptr);
    auto* first = new EdgeBlend(1920, 1080);
    auto* second = new EdgeBlend(1920, 1080);
    blend.addEdgeBlend(first);
    blend.addEdgeBlend(std::unique_ptr<EdgeBlend>(second));
    EXPECT_EQ(blend.getEdgeBlend(1), second);
    EXPECT_EQ(blend.getEdgeBlend(2), nullptr);
    EdgeBlend stranger(10, 10);
    // An edge blend that is not in the list is ignored. This one lives on the stack, so the blend
    // must not try to free it.
    blend.deleteEdgeBlend(&stranger);
    EXPECT_EQ(blend.getNumEdgeBlends(), 2);
    blend.flipConfiguration(false, true);
    // The flip mirrors x across the width, so the black curve moves from 0 to 1920 - 0.
    EXPECT_EQ(second->getBlackCtrlPts()[0]->x, 1920);
    blend.deleteEdgeBlend(first);
    EXPECT_EQ(blend.getNumEdgeBlends(), 1);
    // The later entry moves up to index 0 and stays the same object.
    EXPECT_EQ(blend.getEdgeBlend(0), second);
    blend.reset();
    EXPECT_EQ(blend.getNumEdgeBlends(), 0);
    EXPECT_EQ(blend.getMode(), BlendModeNone);
}

TEST(Blend, CopiesAreDeepAndAssignmentsShareTheModels) {
    FakeBlendOwner set;
    Blend blend(&set, {800, 600});
    blend.addEdgeBlend(new EdgeBlend(800, 600));
    // Copy construction keeps the owner but gives the copy its own edge blends, projection model
    // and screen map, so that changing one blend's objects does not reach the other.
    Blend copy(blend);
    EXPECT_EQ(copy.getSet(), &set);
    EXPECT_EQ(xmlOf(copy), xmlOf(blend));
    EXPECT_NE(copy.getEdgeBlend(0), blend.getEdgeBlend(0));
    EXPECT_NE(copy.getPoseBlendProjectionModel(), blend.getPoseBlendProjectionModel());
    EXPECT_TRUE(copy.getPoseBlendProjectionModel()->getViewport() ==
                blend.getPoseBlendProjectionModel()->getViewport());
    EXPECT_NE(copy.getCustomPlanarScreenToChannelMap(), blend.getCustomPlanarScreenToChannelMap());

    Blend assigned(nullptr, {1, 1});
    // Assignment shares the projection model and the screen map with the source, so a change made
    // through either blend is seen by both. Edge blends are still duplicated, but keep their ids,
    // which lets a copy be matched with its source.
    assigned = blend;
    EXPECT_EQ(assigned.getResolution(), (Point<int, 2>{800, 600}));
    EXPECT_EQ(assigned.getPoseBlendProjectionModel(), blend.getPoseBlendProjectionModel());
    EXPECT_EQ(assigned.getCustomPlanarScreenToChannelMap(), blend.getCustomPlanarScreenToChannelMap());
    EXPECT_NE(assigned.getEdgeBlend(0), blend.getEdgeBlend(0));
    EXPECT_EQ(assigned.getEdgeBlend(0)->id(), blend.getEdgeBlend(0)->id());

    // Model and map may be null, and copying has to cope with that. The text then lacks the pose
    // group, while the layout element is still written, only empty.
    blend.setPoseBlendProjectionModel(nullptr);
    blend.setCustomPlanarScreenToChannelMap(nullptr);
    Blend bare(blend);
    EXPECT_EQ(bare.getPoseBlendProjectionModel(), nullptr);
    EXPECT_EQ(bare.getCustomPlanarScreenToChannelMap(), nullptr);
    EXPECT_EQ(xmlOf(bare).find(L"Pose"), std::wstring::npos);
    EXPECT_NE(xmlOf(bare).find(L"<CustomLayoutFile></CustomLayoutFile>"), std::wstring::npos);
}

TEST(Blend, ProjectionModelsArePlanarWhateverTheScript) {
    const Viewport viewport({1, 2, 3}, {0, 0, 0}, -0.5, 0.5, 0.5, -0.5, 640, 480);
    // The script and the lens file name have no effect: the model is planar, keeps the viewport
    // and reports an empty script.
    auto model = Blend::createProjectionModel(viewport, L"function channelToDegrees() end", L"lens.lua");
    ASSERT_TRUE(dynamic_cast<PlanarProjectionModel*>(model.get()));
    EXPECT_TRUE(model->getViewport() == viewport);
    EXPECT_EQ(model->getProjectionMapScript(), L"");
}

TEST(BlendLayout, ResolvesAPerDocumentCopyOfTheLayout) {
    TemporaryFolder folder;
    writeFile(folder.path() / "layout.obj", BlendTest::kLayoutObj);
    FakeBlendOwner set;
    Blend blend(&set, {100, 50});
    const std::wstring document = (folder.path() / "Dome 1.plyrax").wstring();
    // The name is built from the document's stem, an underscore and the set name, followed by the
    // layout's extension. Blanks in the set name become underscores.
    EXPECT_EQ(blend.resolveCustomLayoutFileNames(document, L"layout.obj"), L"Dome 1_Left_Proj.obj");
    EXPECT_EQ(readFile(folder.path() / "Dome 1_Left_Proj.obj"), BlendTest::kLayoutObj);

    // An existing copy is kept; only the file name of a stored path counts.
    writeFile(folder.path() / "Dome 1_Left_Proj.obj", "kept");
    EXPECT_EQ(blend.resolveCustomLayoutFileNames(document, L"C:\\old\\layout.obj"), L"Dome 1_Left_Proj.obj");
    // The copy was overwritten with other text beforehand, so a second copying of the layout would
    // show here.
    EXPECT_EQ(readFile(folder.path() / "Dome 1_Left_Proj.obj"), "kept");

    // A set name cannot reach another folder, nor can the stored name.
    set.name = L"../../up/and away";
    // Slashes and blanks in the set name turn into underscores, so ../../up/and away becomes
    // .._.._up_and_away, a plain file name inside the document's folder.
    EXPECT_EQ(blend.resolveCustomLayoutFileNames(document, L"../../../etc/layout.obj"),
              L"Dome 1_.._.._up_and_away.obj");
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "Dome 1_.._.._up_and_away.obj"));
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        (void)entry;
        ++files;
    }
    // The three are the layout and the two copies made under the two set names.
    EXPECT_EQ(files, 3u);

    // A missing source is not reported here; without a document nothing is copied.
    set.name = L"Right";
    // The resolved name is returned even though no file was created. The failure appears when the
    // layout is loaded.
    EXPECT_EQ(blend.resolveCustomLayoutFileNames(document, L"missing.obj"), L"Dome 1_Right.obj");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "Dome 1_Right.obj"));
    // With no document to name the copy after, only the file name of the stored path comes back.
    EXPECT_EQ(blend.resolveCustomLayoutFileNames(L"", L"dir/layout.obj"), L"layout.obj");
    EXPECT_EQ(blend.resolveCustomLayoutFileNames(document, L"dir/.."), L"..");
}

TEST(BlendLayout, ReadingALayoutLoadsTheDocumentsCopy) {
    TemporaryFolder folder;
    writeFile(folder.path() / "layout.obj", BlendTest::kLayoutObj);
    FakeBlendOwner set;
    // The folder must hold the layout and the owner must know the document before the blend is
    // constructed, because the constructor copies and loads the file.
    set.documentFile = (folder.path() / "wall.plyrax").wstring();
    ParsedXml xml(L"<BlendInfo><CustomLayoutFile>D:\\shows\\layout.obj</CustomLayoutFile></BlendInfo>");
    Blend blend(&set, xml.element(), {100, 50});
    const auto map = blend.getCustomPlanarScreenToChannelMap();
    ASSERT_TRUE(map);
    EXPECT_EQ(map->getFilename(), (folder.path() / "wall_Left_Proj.obj").wstring());
    EXPECT_TRUE(map->getLayout().isValid());
    set.mode = BlendModeCustomPlanar;
    // The map holds the full path, but the text gets the file name alone, so a document and its
    // layout can be moved together.
    EXPECT_EQ(xmlOf(blend, false),
              L"<BlendInfo>\n<CustomLayoutFile>wall_Left_Proj.obj</CustomLayoutFile>\n</BlendInfo>\n");
    // The parsed text now names the resolved file.
    EXPECT_EQ(Common::Xml::toWString(xml.element()->getFirstChild()->getFirstChild()->getNodeValue()),
              L"wall_Left_Proj.obj");

    // A copy reads the layout file again.
    Blend copy(blend);
    EXPECT_EQ(copy.getCustomPlanarScreenToChannelMap()->getFilename(), map->getFilename());
    EXPECT_TRUE(copy.getCustomPlanarScreenToChannelMap()->getLayout().isValid());

    // A layout that is gone fails the reading with the layout's own error.
    set.name = L"Other";
    ParsedXml missing(L"<BlendInfo><CustomLayoutFile>absent.obj</CustomLayoutFile></BlendInfo>");
    try {
        Blend failed(&set, missing.element(), {100, 50});
        ADD_FAILURE();
    } catch (const HalvaneException& e) {
        const std::wstring path = (folder.path() / "wall_Other.obj").wstring();
        // The message names the resolved copy, not the name stored in the text.
        EXPECT_EQ(e.getMessage(),
                  L"Custom Planar file is missing or invalid:\n" + path + L" (err: Could not open the file.)");
    }
}

TEST(BlendImage, ModesWithoutCalculationGiveConstantOrEdgeImages) {
    FakeBlendOwner set;
    Blend blend(&set, {1920, 1080});
    // The value 9 stands for a mode the code does not know, which must act like no blend.
    for (BlendMode mode : {BlendModeNone, BlendModeManual, static_cast<BlendMode>(9)}) {
        set.mode = mode;
        auto image = blend.getBlendImageAdapter(false);
        ASSERT_TRUE(dynamic_cast<ConstantImage*>(image.get())) << mode;
        EXPECT_EQ(image->getHSize(), 1920);
        EXPECT_EQ(image->getVSize(), 1080);
        EXPECT_EQ(image->getLatticeValue(5, 5), 1.0f);
        // Starts as false, so the check proves that the call itself sets it.
        bool standsAlone = false;
        EXPECT_NE(blend.getBlendImageAdapter(false, standsAlone), nullptr);
        EXPECT_TRUE(standsAlone) << "the constant image may be read without the locks";
    }

    set.mode = BlendModeManual;
    blend.addEdgeBlend(new EdgeBlend(1920, 1080));
    auto* right = new EdgeBlend(1920, 1080);
    // The point (1900, 540) is close to the right border, so this band mirrors the default one on
    // the left.
    right->setInitialCurves({1900, 540}, {3, 3});
    blend.addEdgeBlend(right);
    auto image = blend.getBlendImageAdapter(false);
    ASSERT_TRUE(dynamic_cast<GroupGrayscaleImage*>(image.get()));
    EXPECT_EQ(image->getHSize(), 1920);
    // Each band rises from 0 at the border to 1 at 480 pixels inside, so halfway, at 240 and at
    // 1920 - 240 = 1680, the value is 0.5. The middle at 960 lies in neither band, and x = -1 is
    // beyond the black curve.
    EXPECT_NEAR(image->getLatticeValue(240, 300), 0.5f, 1e-5f);
    EXPECT_NEAR(image->getLatticeValue(1680, 300), 0.5f, 1e-5f);
    EXPECT_NEAR(image->getLatticeValue(960, 300), 1.0f, 1e-5f);
    EXPECT_EQ(image->getLatticeValue(-1, 300), 0.0f);
    // The edge images keep copies of their edge blends.
    bool standsAlone = false;
    EXPECT_NE(blend.getBlendImageAdapter(false, standsAlone), nullptr);
    EXPECT_TRUE(standsAlone);

    // Without inter-set state there is no mode: the constant image.
    set.hasInterSet = false;
    EXPECT_TRUE(dynamic_cast<ConstantImage*>(blend.getBlendImageAdapter(false).get()));
    Blend orphan(nullptr, {10, 20});
    // Without an owner the blend's own resolution still sets the size of the image.
    EXPECT_EQ(orphan.getBlendImageAdapter(true)->getVSize(), 20);
}

TEST(BlendImage, CalculatedModesWithoutInterSetStateGiveTheConstantImage) {
    // A set in no configuration has no blender to ask and starts no calculation.
    FakeBlendOwner set({64, 48});
    Blend blend(&set, {64, 48});
    for (BlendMode mode :
         {BlendModeSpherical, BlendModePlanar, BlendModeAdvancedPlanar, BlendModeBasicCentric, BlendModeCustomPlanar}) {
        set.mode = mode;
        // Both values of the flag must lead to the same image, as there is no calculation to skip.
        for (bool skip : {true, false}) {
            auto image = blend.getBlendImageAdapter(skip);
            ASSERT_TRUE(dynamic_cast<ConstantImage*>(image.get())) << mode;
            EXPECT_EQ(image->getHSize(), 64);
            EXPECT_EQ(image->getVSize(), 48);
            EXPECT_EQ(image->getLatticeValue(5, 5), 1.0f);
        }
        // A proxy takes its image by the same rule, so it must get the constant one too.
        auto proxy = blend.createProxy("p");
        ASSERT_TRUE(dynamic_cast<ConstantImage*>(proxy->getImage())) << mode;
    }
}

TEST(BlendProxy, IsASnapshotWithTheBlendMaskInItsText) {
    FakeBlendOwner set({640, 480});
    set.mode = BlendModeNone;
    Blend blend(&set, {640, 480});
    auto proxy = blend.createProxy("Proj \xc3\xa9");
    ASSERT_TRUE(proxy);
    EXPECT_EQ(proxy->getName(), L"Proj \u00e9");
    const std::wstring maskXml = written([&](std::wostream& out) { set.blendMask->toXml(out, 0, L"0", false); });
    // The proxy's text is the blend's text followed by that of the owner's blend mask.
    EXPECT_EQ(proxy->getXml(), L"<BlendInfo>\n</BlendInfo>\n" + maskXml);
    EXPECT_EQ(maskXml.substr(0, 12), L"<BlendMask>\n");
    ASSERT_TRUE(proxy->getImage());
    EXPECT_EQ(proxy->getImage()->getHSize(), 640);
    EXPECT_EQ(proxy->getImage()->getLatticeValue(10, 10), 1.0f);
    auto* objectProxy = dynamic_cast<BlendObjectProxy*>(proxy.get());
    ASSERT_TRUE(objectProxy);
    // The proxy holds copies of the blend and the mask. Pointers to the originals would let later
    // edits show through.
    EXPECT_NE(objectProxy->getBlend(), &blend);
    EXPECT_NE(objectProxy->getBlendMask(), set.blendMask.get());

    // Later edits reach neither the text nor the image.
    set.mode = BlendModeManual;
    auto manual = blend.createProxy("m");
    blend.addEdgeBlend(new EdgeBlend(640, 480));
    set.blendMask->clear();
    EXPECT_EQ(manual->getXml().find(L"EdgeBlend"), std::wstring::npos);
    EXPECT_NE(manual->getXml().find(L"BlankManualBlend"), std::wstring::npos);
    // The image still gives 1 at the left border, although the edge blend added since would make
    // it 0 there.
    EXPECT_EQ(manual->getImage()->getLatticeValue(0, 10), 1.0f);
    auto edged = blend.createProxy("e");
    EXPECT_NE(edged->getXml().find(L"<EdgeBlend sharpness=\"2\" brightness=\"1\">"), std::wstring::npos);
    EXPECT_EQ(edged->getImage()->getLatticeValue(0, 10), 0.0f);
    blend.reset();
    // The edge blend is gone from the blend, but the image works on its own copy of the curves.
    EXPECT_EQ(edged->getImage()->getLatticeValue(0, 10), 0.0f);
}

TEST(BlendProxy, EmptyProxyIsAConstantOne) {
    auto proxy = Blend::createEmptyProxy("empty", 1920, 1200);
    ASSERT_TRUE(proxy);
    EXPECT_EQ(proxy->getName(), L"empty");
    EXPECT_EQ(proxy->getXml(), L"");
    ASSERT_TRUE(proxy->getImage());
    EXPECT_EQ(proxy->getImage()->getHSize(), 1920);
    EXPECT_EQ(proxy->getImage()->getVSize(), 1200);
    // Samples the first column, a place between two columns and the last column.
    for (float x : {0.0f, 959.5f, 1919.0f})
        EXPECT_EQ(proxy->getImage()->getLatticeValue(x, 600), 1.0f);
    auto* objectProxy = dynamic_cast<BlendObjectProxy*>(proxy.get());
    ASSERT_TRUE(objectProxy);
    // There is no blend or mask behind this proxy, so code that uses either must expect null.
    EXPECT_EQ(objectProxy->getBlend(), nullptr);
    EXPECT_EQ(objectProxy->getBlendMask(), nullptr);
}
