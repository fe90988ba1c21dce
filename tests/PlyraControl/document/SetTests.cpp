/*
 * Checks how a Set is built, written as XML text and read back, and how it works with its masks
 * and the Configuration it belongs to. Most tests take the text that toXml gives for a small set,
 * cut or change parts of it with the string helpers, and parse the result through readSet. The
 * outcome is then compared as text, as pointers or as the message of the parse error. The helpers
 * rely on the exact layout that toXml writes, with four spaces before a child and a line feed
 * after it, so a change of that layout breaks them too.
 */
#include "PlyraControl/document/Set.h"
#include "PlyraControl/blend/BlackLevel.h"
#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/blend/BrightnessUniformity.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/warp/ForwardMapMesh.h"
#include "PlyraControl/warp/ForwardMapRBF.h"
#include "PlyraControl/document/InterSet.h"
#include "PlyraControl/blend/Mask.h"
#include "Common/Numbers.h"
#include "Common/Utf.h"
#include "TestXml.h"

#include <gtest/gtest.h>

#include <sstream>

using PlyraControl::Set;
using PlyraControlTest::ParsedXml;
using PlyraControlTest::parseErrorOf;

namespace {

const Point<int, 2> kSize{1920, 1080};

// Masks are compared by the text they write, so a comparison covers whatever toXml puts out, the
// tag of the mask's role included.
std::wstring maskText(const Mask& mask) {
    Common::CWStringStream out;
    mask.toXml(out, 0, L"0", false);
    return out.str();
}

// The set's element without the child of that tag (a four-space indented block).
std::wstring withoutChild(std::wstring text, const std::wstring& tag) {
    // The search goes by prefix and takes the first hit. The four spaces and the bracket keep Mask
    // from matching BlendMask or MapperMask. A text without the child comes back unchanged.
    const size_t start = text.find(L"    <" + tag);
    if (start == std::wstring::npos)
        return text;
    const size_t lineEnd = text.find(L'\n', start);
    // A child that closes itself ends with its own line, so the two characters before the line
    // feed decide which end to look for.
    const bool selfClosing = text.compare(lineEnd - 2, 2, L"/>") == 0;
    // The 8 counts what surrounds the tag name in the closing line: four spaces, "</", ">" and the
    // line feed. For Mask that is 4 + 8 = 12 characters, so the cut ends at the start of the next
    // line.
    const size_t end = selfClosing ? lineEnd + 1 : text.find(L"    </" + tag + L">\n", start) + tag.size() + 8;
    text.erase(start, end - start);
    return text;
}

// Neither search is checked, so the child must be present and have an end tag of its own. The
// result includes the indent and the last line feed and can be inserted elsewhere as it is.
std::wstring childBlock(const std::wstring& text, const std::wstring& tag) {
    const size_t start = text.find(L"    <" + tag);
    const size_t end = text.find(L"    </" + tag + L">\n", start) + tag.size() + 8;
    return text.substr(start, end - start);
}

// The parsed XML is destroyed on return, so the tests work with a Set that outlives the elements
// it was read from. The path given here is what getPlyraFileName returns later.
std::unique_ptr<Set> readSet(const std::wstring& text) {
    const ParsedXml xml(text);
    return std::make_unique<Set>(xml.root(), nullptr, L"/shows/wall.plyrax");
}

}  // namespace

// A new set warps by RBF: the general getter returns the same object as the RBF getter, and the
// mesh getter returns null. The literal (-99, -99) pins the value of the constant, which the
// comparison before it would not notice changing.
TEST(Set, ANewSetHasEveryPartAtItsDefault) {
    const Set set(PlyraProjectorUID(L"P1"), kSize, L"Left", {4, 3});
    EXPECT_EQ(set.getCanvasPosition(), Set::DEFAULT_CANVAS_POSITION);
    EXPECT_EQ(set.getCanvasPosition(), (Point<int, 2>{-99, -99}));
    EXPECT_EQ(set.getResolution(), kSize);
    ASSERT_NE(set.getForwardMapRBF(), nullptr);
    EXPECT_EQ(set.getForwardMapMesh(), nullptr);
    EXPECT_EQ(set.getForwardMap(), set.getForwardMapRBF());
    EXPECT_EQ(set.getMask()->getTag(), L"Mask");
    EXPECT_EQ(set.getBlendMask()->getTag(), L"BlendMask");
    EXPECT_EQ(set.getMapperMask()->getTag(), L"MapperMask");
    EXPECT_EQ(set.getScreenMask()->getTag(), L"ScreenMask");
    EXPECT_NE(set.getBlend(), nullptr);
    EXPECT_NE(set.getBrightnessUniformity(), nullptr);
    EXPECT_NE(set.getBlackLevel(), nullptr);
    EXPECT_EQ(set.getPlyraFileName(), L"");
    EXPECT_TRUE(set.getInterSet().expired());
    EXPECT_EQ(set.getBlend()->getMode(), BlendModeNone);  // no inter-set state yet
}

TEST(Set, WritesItsElementAndReadsItBack) {
    // The name holds all five characters that XML escapes and the UID holds an ampersand, so both
    // attributes are tested for escaping on the way out and for unescaping on the way back.
    Set set(PlyraProjectorUID(L"Q6M-00:1A&2B"), kSize, L"A \"B\" <C> & D's", {3, 3});
    set.setCanvasPosition({2, -1});
    const std::wstring text = set.toXml();
    EXPECT_EQ(text.substr(0, text.find(L"    <RBFWarp")),
              L"<Set ProjectorUID=\"Q6M-00:1A&amp;2B\" Width=\"1920\" Height=\"1080\" "
              L"Name=\"A &quot;B&quot; &lt;C&gt; &amp; D&apos;s\" CanvasPosX=\"2\" CanvasPosY=\"-1\">\n"
              L"    <WarpBackgroundImage Name=\"\"/>\n");
    EXPECT_EQ(text.substr(text.size() - 7), L"</Set>\n");
    // Every child line is indented by four spaces; the black level is never written.
    std::wistringstream lines(text);
    std::wstring line;
    // The start tag of the set is not indented, so it is read off before the loop checks the lines
    // of the children.
    std::getline(lines, line);
    while (std::getline(lines, line) && line != L"</Set>")
        EXPECT_EQ(line.compare(0, 4, L"    "), 0) << Common::wideToUtf8(line);
    EXPECT_EQ(text.find(L"BlackLevel"), std::wstring::npos);
    for (const wchar_t* tag : {L"<RBFWarp", L"<Mask", L"<BlendMask", L"<MapperMask", L"<ScreenMask", L"<BlendInfo",
                               L"<BrightnessUniformity"})
        EXPECT_NE(text.find(tag), std::wstring::npos) << Common::wideToUtf8(tag);

    const auto reread = readSet(text);
    EXPECT_EQ(reread->getUID(), set.getUID());
    EXPECT_EQ(reread->getName(), set.getName());
    EXPECT_EQ(reread->getCanvasPosition(), (Point<int, 2>{2, -1}));
    EXPECT_EQ(reread->getPlyraFileName(), L"/shows/wall.plyrax");
    // Writing the reread set must give the same text again, which also covers the warp, blend and
    // masks that are not compared one by one.
    EXPECT_EQ(reread->toXml(), text);
}

TEST(Set, ReadingFillsWhatTheElementLacksOrFails) {
    Set base(PlyraProjectorUID(L"P"), kSize, L"n", {3, 3});
    base.setWarpBkImgName(L"Floor");
    const std::wstring full = base.toXml();

    // No canvas attributes: (0, 0), not the default of a new set; a unit after the width is ignored.
    std::wstring text = full;
    // The canvas attributes come last in the start tag, so cutting from the first of them up to
    // the first ">" removes both and leaves the tag well formed.
    text.replace(text.find(L" CanvasPosX"), text.find(L">") - text.find(L" CanvasPosX"), L"");
    text.replace(text.find(L"Width=\"1920\""), 12, L"Width=\"1920px\"");
    auto set = readSet(text);
    EXPECT_EQ(set->getCanvasPosition(), (Point<int, 2>{0, 0}));
    EXPECT_EQ(set->getResolution(), kSize);
    EXPECT_EQ(set->getWarpBkImgName(), L"Floor");

    // A missing blend, mapper or screen mask is made anew with its own type.
    set = readSet(withoutChild(withoutChild(withoutChild(full, L"BlendMask"), L"MapperMask"), L"ScreenMask"));
    EXPECT_EQ(set->getBlendMask()->getTag(), L"BlendMask");
    EXPECT_EQ(set->getMapperMask()->getTag(), L"MapperMask");
    EXPECT_EQ(set->getScreenMask()->getTag(), L"ScreenMask");
    // The base set still has its default masks, so masks made anew write the same text as the ones
    // that were cut out.
    EXPECT_EQ(set->toXml(), full);

    // The entries that lack two children pin which one is reported: the warp before the blend, and
    // the brightness uniformity before the mask.
    const std::pair<std::wstring, const wchar_t*> failures[] = {
        {L"<Sets/>", L"Not a Set DOM element"},
        {withoutChild(full, L"RBFWarp"), L"Set missing warp"},
        {withoutChild(withoutChild(full, L"BlendInfo"), L"RBFWarp"), L"Set missing warp"},
        {withoutChild(full, L"BlendInfo"), L"Set missing blend"},
        {withoutChild(withoutChild(full, L"Mask"), L"BrightnessUniformity"), L"Set missing brightness uniformity"},
        {withoutChild(full, L"Mask"), L"Set missing mask"},
    };
    for (const auto& [element, message] : failures)
        EXPECT_EQ(parseErrorOf([&] { readSet(element); }), message);
    std::wstring nameless = full;
    nameless.replace(nameless.find(L"<WarpBackgroundImage Name=\"Floor\"/>"), 35, L"<WarpBackgroundImage/>");
    EXPECT_EQ(parseErrorOf([&] { readSet(nameless); }), L"Warp background image not specified");
    for (const auto& [attribute, message] :
         {std::pair(L"ProjectorUID", L"Set missing ProjectorUID"), std::pair(L"Width", L"Set Width not specified"),
          std::pair(L"Height", L"Set Height not specified"), std::pair(L"Name", L"Set missing Name")}) {
        std::wstring lacking = full;
        // Putting an x before the name turns Width into xWidth, so the XML stays well formed while
        // the attribute is missing. For Name the first hit is the set's own, since its start tag
        // comes before the background image.
        lacking.replace(lacking.find(std::wstring(L" ") + attribute + L"=\""), 1, L" x");
        EXPECT_EQ(parseErrorOf([&] { readSet(lacking); }), message);
    }
}

TEST(Set, TheLastWarpOfTheElementWins) {
    const Set base(PlyraProjectorUID(L"P"), kSize, L"n", {3, 3});
    const std::wstring full = base.toXml();
    Common::CWStringStream mesh;
    // The mesh is written at indent level 0, so the loop below adds four spaces to its lines to
    // make them look like a child of the set. The empty piece after the last line feed is skipped.
    ForwardMapMesh(3, 3, kSize).toXml(mesh, 0, false, L"0", false);
    std::wstring meshBlock;
    for (std::wistringstream lines(mesh.str()); !lines.eof();) {
        std::wstring line;
        if (std::getline(lines, line) && !line.empty())
            meshBlock += L"    " + line + L"\n";
    }
    const std::wstring rbfBlock = childBlock(full, L"RBFWarp");
    const size_t at = full.find(rbfBlock);
    std::wstring meshLast = full;
    // Inserted behind the RBF block the mesh is the last warp and wins; inserted at the block's
    // start, further down, it comes first and the RBF map wins.
    meshLast.insert(at + rbfBlock.size(), meshBlock);
    EXPECT_NE(readSet(meshLast)->getForwardMapMesh(), nullptr);
    std::wstring rbfLast = full;
    rbfLast.insert(at, meshBlock);
    EXPECT_NE(readSet(rbfLast)->getForwardMapRBF(), nullptr);
    const auto meshOnly = readSet(withoutChild(meshLast, L"RBFWarp"));
    EXPECT_EQ(meshOnly->getForwardMapRBF(), nullptr);
    // A set with a mesh warp must also survive a write and a read without a change of its text.
    EXPECT_EQ(readSet(meshOnly->toXml())->toXml(), meshOnly->toXml());
}

TEST(Set, CopiesTheMaskIntoAnotherRole) {
    Set set(PlyraProjectorUID(L"P"), {640, 480}, L"n", {3, 3});
    set.setMask(
        new Mask(&set, Point<int, 2>{640, 480}, false, Mask::ProjectorMask));  // an empty mask, unlike the others
    const std::wstring mask = maskText(*set.getMask());
    // The address is kept to show that a copy into the mapper role leaves the blend mask object
    // alone.
    const Mask* blendMaskBefore = set.getBlendMask();
    set.copyMaskToMapperMask();
    EXPECT_EQ(maskText(*set.getMask()), mask);
    // The copy may differ from its source in the tag alone, so the expected text is the mask's own
    // with the start and end tags renamed.
    std::wstring asMapper = mask;
    asMapper.replace(asMapper.find(L"<Mask"), 5, L"<MapperMask");
    asMapper.replace(asMapper.rfind(L"</Mask>"), 7, L"</MapperMask>");
    EXPECT_EQ(maskText(*set.getMapperMask()), asMapper);
    EXPECT_EQ(set.getBlendMask(), blendMaskBefore);
    set.copyMaskToBlendMask();
    set.copyMaskToScreenMask();
    EXPECT_EQ(set.getBlendMask()->getTag(), L"BlendMask");
    EXPECT_EQ(set.getScreenMask()->getTag(), L"ScreenMask");
    set.setMask(set.getMask());  // handing back the part it holds keeps it
    EXPECT_EQ(maskText(*set.getMask()), mask);
}

TEST(Set, AskTheConfigurationThroughTheInterSetState) {
    PlyraControl::Configuration configuration;
    // The set is handed over as a raw pointer that the test never deletes, and it is used further
    // on through the same pointer.
    auto* set = new Set(PlyraProjectorUID(L"P"), kSize, L"n", {3, 3});
    configuration.addSet(set);
    // The mode and the file name are set after the set was added, so the set has to look them up
    // rather than rely on what held when it joined.
    configuration.setBlendMode(BlendModeManual);
    configuration.setFilename(L"/shows/wall.plyrax");
    EXPECT_EQ(set->getBlend()->getMode(), BlendModeManual);
    EXPECT_EQ(set->getBlendMode(), BlendModeManual);
    // The folder of the old path is dropped, even in Windows form, and the file name is joined to
    // the folder of the configuration's file. A set outside a configuration has no such folder and
    // gives no path.
    EXPECT_EQ(set->processPath(L"C:\\old\\layout.obj"), std::optional<std::wstring>(L"/shows/layout.obj"));
    Set alone(PlyraProjectorUID(L"Q"), kSize, L"n", {3, 3});
    EXPECT_EQ(alone.processPath(L"layout.obj"), std::nullopt);
}
