/*
 * Checks what happens to a show document on its way from file to PlyraManager and back. A test
 * takes an example, a fixture or a text it has altered, loads it, saves it into a temporary
 * folder, and compares bytes or values with what a further load and save give. The clock is set to
 * a fixed time before a save, so the moment of saving cannot make two files differ. Later tests
 * turn to the file itself: links, permissions, owners and lack of memory. Where a case needs
 * another user or a memory limit, the save runs in a child process, which hands back its answer as
 * an exit code and its effects as files.
 */
#include "PlyraControl/document/PlyraManager.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/blend/BrightnessUniformity.h"
#include "PlyraControl/blend/EdgeBlend.h"
#include "PlyraControl/projector/PlyraProjector.h"
#include "PlyraControl/warp/WarpBackgroundImage.h"
#include "PlyraControl/PlyraException.h"
#include "PlyraScreen/CylinderScreen.h"
#include "PlyraScreen/FlatScreen.h"
#include "PlyraScreen/OBJScreen.h"
#include "PlyraScreen/SphericalScreen.h"
#include "Common/HalvaneException.h"
#include "Common/Utf.h"
#include "Common/XmlText.h"
#include "DocumentTestSupport.h"
#include "document/DocumentTestFiles.h"
#include "TestXml.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using PlyraControl::Set;
using namespace PlyraControlTest;

// Documents as files: what a load reads back and a save writes, for files a user or another
// tool may have changed.

namespace {

std::filesystem::path example(const char* name) {
    return std::filesystem::path(PLYRA_EXAMPLES_DIR) / name;
}

// A document written by hand for one case.
std::filesystem::path fixture(const char* name) {
    return std::filesystem::path(PLYRA_TEST_DATA_DIR) / name;
}

void save(PlyraManager& document, const std::filesystem::path& to) {
    document.setClock(fixedTime);
    document.save(wide(to), L"Plyra");
}

// Loads `from` and saves it to `to`; false when the load refuses the file.
bool loadAndSave(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::unique_ptr<PlyraManager> document;
    try {
        document = PlyraManager::load(wide(from), 3);
    } catch (const HalvaneExceptionBase&) {
        // Only this family of exceptions counts as a refusal. Another one, such as std::bad_alloc,
        // passes through and fails the calling test.
        return false;
    }
    // The save stands outside the try block, so an exception from it is not mistaken for a refused
    // file.
    save(*document, to);
    return true;
}

// Where the numbers of a document text are: attribute values (in either quote) and element
// texts that are one decimal number each, and the first number of a line in an element's list
// of numbers (the points of a brightness map, say); the first of each field (the element and
// attribute it is in, or the element of the list) not in `seen` yet.
std::vector<std::pair<std::size_t, std::size_t>> numberFields(const std::string& text, std::set<std::string>& seen) {
    // Group 1 is what stands before the number, group 2 the number itself, and the last group what
    // must follow it. In Width="200" they are =", 200 and the closing quote. A version such as
    // "2.10.0" does not match, because 2.10 is followed by a dot.
    static const std::regex number(R"((=["']|>|\n[ \t]+)(-?[0-9]+(\.[0-9]+)?([eE][-+]?[0-9]+)?)(["'<]| [-0-9]))");
    std::vector<std::pair<std::size_t, std::size_t>> fields;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it) {
        const std::size_t position = static_cast<std::size_t>(it->position(2));
        // The last '<' before the number opens the element or closing tag it belongs to. The text
        // from there to the number serves as the field's key, so it includes the attributes that
        // come before.
        const std::size_t tag = text.rfind('<', position);
        std::string field = text.substr(tag, position - tag);
        // A number that starts a line belongs to a list. Its key is the element name plus " list",
        // which all lines of that list share, so only the first line yields a field.
        if (it->str(1)[0] == '\n')
            field = text.substr(tag, text.find_first_of(" >", tag) - tag) + " list";
        // Digits are dropped so that elements differing only in their numbers share a key:
        // Width="200" Height=" and Width="800" Height=" both become Width="" Height=".
        field.erase(std::remove_if(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; }),
                    field.end());
        // The set outlives the call, so a later document yields only fields that no earlier one
        // had. Position and length cover group 2 alone, which leaves quotes and tags in place when
        // the number is replaced.
        if (seen.insert(field).second)
            fields.emplace_back(position, static_cast<std::size_t>(it->length(2)));
    }
    return fields;
}

// Empty when the texts are equal; otherwise both texts around their first difference.
std::string difference(const std::string& a, const std::string& b) {
    if (a == b)
        return std::string();
    // The index stops at the first differing character or at the end of the shorter text. With a
    // difference at 200 the excerpts start at 120 and run for 160 characters. The start never
    // passes the end of either text, so substr does not throw.
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    const std::size_t from = i > 80 ? i - 80 : 0;
    return "first: ..." + a.substr(from, 160) + "\nsecond: ..." + b.substr(from, 160);
}

std::shared_ptr<PlyraScreen::OBJScreen> objScreen(float scale) {
    auto screen = std::make_shared<PlyraScreen::OBJScreen>(L"Y", L"Z", scale);
    // One triangle, whose corners each name a vertex, a texture coordinate and the one shared
    // normal.
    std::istringstream text("v 0 0 0\nv 1 0 0\nv 1 0 1\nvn 0 -1 0\nvt 0 0\nvt 1 0\nvt 1 1\nf 1/1/1 2/2/1 3/3/1\n");
    screen->deserialize(text);
    return screen;
}

}  // namespace

// The first save may change an extreme number, so the first save is compared with the second and
// not with the altered input. One number is altered at a time, and the trace names the document,
// the surroundings and the value.
TEST(DocumentFiles, OutOfRangeNumbersInEveryFieldReachAFixedPointAfterOneSave) {
    const TempDir dir;
    // The examples, and one of them with each parametric screen, so that the screen
    // parameters are fields, too.
    std::vector<std::filesystem::path> bases = {example("two-projector-wall.plyrax"),
                                                example("three-projector-stage.plyrax")};
    const std::shared_ptr<PlyraScreen::IScreenGeometry> screens[] = {
        std::make_shared<PlyraScreen::SphericalScreen>(Point<double, 3>(0, 0, 0), 5, -1, 1, -0.5, 0.5),
        std::make_shared<PlyraScreen::CylinderScreen>(Point<double, 3>(0, 1, 0), 4, -1, 1, 3),
        std::make_shared<PlyraScreen::FlatScreen>(4, 3), objScreen(0.5f)};
    for (std::size_t i = 0; i < std::size(screens); ++i) {
        auto document = PlyraManager::load(wide(bases[0]), 3);
        document->getConfiguration()->setScreenGeometryInterface(screens[i]);
        // The path is added before the save because the save takes its target from the end of the
        // list. The document is loaded anew for each screen, so each of these files carries one
        // geometry.
        bases.push_back(dir / ("screen" + std::to_string(i) + ".plyrax"));
        save(*document, bases.back());
    }

    // Beyond the 64-bit integers, beyond every number, beyond the float range (a float field
    // holds the largest float then), and large.
    const char* const values[] = {
        "12345678901234567890", "-12345678901234567890", "1e999", "-1e999", "1e300", "-1e300", "1e6"};
    // Counts pairs of a field and a value that loaded, not fields: one field can add up to seven.
    int fieldsTried = 0;
    std::set<std::string> seen;
    for (const auto& base : bases) {
        const std::string text = readFile(base);
        const auto fields = numberFields(text, seen);
        // Each document must bring at least one field that the ones before it did not have. A
        // document added to the list without a new field fails here.
        ASSERT_FALSE(fields.empty()) << base;
        for (const auto& [position, length] : fields) {
            for (const char* value : values) {
                // Each trial starts from the unaltered text, because a replacement of another
                // length would shift the positions found for the later fields.
                std::string changed = text;
                changed.replace(position, length, value);
                const std::string context = text.substr(position > 60 ? position - 60 : 0, 60 + length);
                SCOPED_TRACE(base.filename().string() + " ..." + context + " <- " + value);
                writeFile(dir / "changed.plyrax", changed);
                if (!loadAndSave(dir / "changed.plyrax", dir / "first.plyrax"))
                    continue;  // refused when read: nothing to keep stable
                // The altered file may be refused, but a file that a save has written must load
                // again.
                ASSERT_TRUE(loadAndSave(dir / "first.plyrax", dir / "second.plyrax"));
                EXPECT_EQ(difference(readFile(dir / "first.plyrax"), readFile(dir / "second.plyrax")), "");
                ++fieldsTried;
            }
        }
    }
    // These lower bounds keep the test from passing on almost nothing, should the pattern stop
    // matching or most values be refused. More than 80 fields with seven values each make at least
    // 567 trials, of which more than 300 must load.
    EXPECT_GT(seen.size(), 80u);
    EXPECT_GT(fieldsTried, 300) << fieldsTried;
}

TEST(DocumentFiles, FloatFieldsBeyondTheFloatRangeHoldTheLargestFloat) {
    const TempDir dir;
    const auto document = PlyraManager::load(wide(fixture("float-fields-beyond-float-range.plyrax")), 3);
    const Set* set = document->getConfiguration()->getSet(PlyraProjectorUID(L"P-1"));
    ASSERT_NE(set, nullptr);
    const Blend& blend = *set->getBlend();
    ASSERT_EQ(blend.getNumEdgeBlends(), 2);
    EXPECT_EQ(blend.getEdgeBlend(0)->getSharpness(), FLT_MAX);
    // The two edge blends show that the sign is treated differently: a hugely negative sharpness
    // is held at -FLT_MAX, while a brightness that is not positive falls back to 1.
    EXPECT_EQ(blend.getEdgeBlend(0)->getBrightness(), 1.0);  // not positive: the default
    EXPECT_EQ(blend.getEdgeBlend(1)->getSharpness(), -FLT_MAX);
    EXPECT_EQ(blend.getEdgeBlend(1)->getBrightness(), FLT_MAX);

    const BrightnessUniformity& map = *set->getBrightnessUniformity();
    EXPECT_EQ(map.getGlobalIntensity(), FLT_MAX);
    EXPECT_EQ(map.getBUCircleDiameter(), -FLT_MAX);
    struct PointCase {
        float x, y, intensity;
    };
    // Written for half the size: the points are doubled, and a double beyond the range saturates, too.
    const PointCase points[] = {{FLT_MAX, -FLT_MAX, 1.25f}, {FLT_MAX, 20.0f, 0.5f}, {20.0f, -FLT_MAX, 1.0f}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const BUPoint* point = map.getBUPoint(i);
        ASSERT_NE(point, nullptr);
        EXPECT_EQ(point->position.x, points[i].x);
        EXPECT_EQ(point->position.y, points[i].y);
        EXPECT_EQ(point->intensity, points[i].intensity);
    }
    // The map holds exactly the three points above, and an index past the last one answers null.
    EXPECT_EQ(map.getBUPoint(3), nullptr);

    save(*document, dir / "first.plyrax");
    const std::string first = readFile(dir / "first.plyrax");
    // Six digits round FLT_MAX down a little. Reading 3.40282e+38 back therefore gives a finite
    // float just below the largest, which prints as the same digits: the text is stable although
    // the value has moved slightly.
    EXPECT_NE(first.find("<EdgeBlend sharpness=\"3.40282e+38\" brightness=\"1\">"), std::string::npos);
    EXPECT_NE(first.find("<EdgeBlend sharpness=\"-3.40282e+38\" brightness=\"3.40282e+38\">"), std::string::npos);
    // The boundary repeats the three points without their intensities. The block is compared as a
    // whole, with its indentation, order and CR LF line ends.
    const std::string uniformity =
        "            <BrightnessUniformity GlobalIntensity='3.40282e+38' BoundaryMode='false' "
        "CircleDiameter='-3.40282e+38'>\r\n"
        "            \t3.40282e+38 -3.40282e+38 1.25\r\n"
        "            \t3.40282e+38 20 0.5\r\n"
        "            \t20 -3.40282e+38 1\r\n"
        "            \t<boundary isClosed='false'>\r\n"
        "            \t\t3.40282e+38 -3.40282e+38\r\n"
        "            \t\t3.40282e+38 20\r\n"
        "            \t\t20 -3.40282e+38\r\n"
        "            \t</boundary>\r\n"
        "            </BrightnessUniformity>\r\n";
    EXPECT_NE(first.find(uniformity), std::string::npos) << first;
    // A float that had overflowed to infinity would be printed as "inf".
    EXPECT_EQ(first.find("inf"), std::string::npos);

    ASSERT_TRUE(loadAndSave(dir / "first.plyrax", dir / "second.plyrax"));
    EXPECT_EQ(difference(readFile(dir / "second.plyrax"), first), "");
}

TEST(DocumentFiles, LineBreaksAndTabsInTextsAndValuesSurviveSaves) {
    const TempDir dir;
    // The same checks run on the fixture and on the saved file read back. A failed ASSERT in here
    // leaves only this lambda, and the test goes on after the call.
    const auto check = [](const PlyraManager& document) {
        const auto projectors = document.getProjectors();
        ASSERT_EQ(projectors.size(), 1u);
        const PlyraControlTest::ParsedXml device(projectors[0]->getDeviceSnippet());
        EXPECT_EQ(Common::Xml::attribute(*device.root(), L"x"), L"1\n2\t3\r4");
        EXPECT_EQ(Common::Xml::attribute(*device.root(), L"name"), L"Two\nlines");
        const auto* note = Common::Xml::firstChildElement(*device.root(), L"note");
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(Common::Xml::textContent(*note), L"first line\nsecond line");

        const auto configuration = document.getConfiguration();
        EXPECT_EQ(configuration->getMemoryLocation().name(), L"Show\tone");
        EXPECT_EQ(configuration->getAuthorAttributeValue("Note"), "line one\r\nline two");
        EXPECT_EQ(configuration->getQXRAddress(), L"wss://a.example:3002\nwss://b.example:3002");
        // Another kind of geometry makes the cast answer null, which the next check catches before
        // the pointer is used.
        const auto* screen =
            dynamic_cast<const PlyraScreen::OBJScreen*>(configuration->getScreenGeometryInterface().get());
        ASSERT_NE(screen, nullptr);
        EXPECT_TRUE(screen->isValid());
        EXPECT_EQ(screen->getAxisForward(), L"Y\nY");  // only the first and last characters count
        EXPECT_EQ(screen->getAxisUpward(), L"Z&Z");
        const Set* set = configuration->getSet(PlyraProjectorUID(L"OFP-00:00:00:00:00:07"));
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->getName(), L"S\nT");
        EXPECT_EQ(set->getWarpBkImgName(), L"Back\nground");

        const auto images = document.getWarpBackgroundImages();
        ASSERT_EQ(images.size(), 1u);
        // This is the name the set above refers to. Both places must bring the line break back
        // alike, or the set would name an image the document does not hold.
        EXPECT_EQ(images[0]->getImgName(), L"Back\nground");
        EXPECT_EQ(images[0]->getImgData(), "AAAA\nBBBB");
    };

    const auto document = PlyraManager::load(wide(fixture("multi-line-texts.plyrax")), 3);
    // Checked before anything is saved, so that a failure here points to the reading, and one that
    // appears only in the second check points to the writing.
    check(*document);
    // The stored description keeps the white space between its elements as it stands.
    EXPECT_NE(document->getProjectors()[0]->getDeviceSnippet().find(
                  L"<id>Left</id>\n<note>first line&#10;second line</note>\n<mixed>"),
              std::wstring::npos);
    save(*document, dir / "first.plyrax");
    // An XML parser turns a literal tab or line break in an attribute into a space, and a literal
    // carriage return in a text into a line feed. Only character references such as &#10; bring
    // these characters back unchanged.
    const std::string first = readFile(dir / "first.plyrax");
    // Every value stays on its line; the document's indentation is never inside one.
    const char* const lines[] = {
        "    \t<device UID=\"OFP-00:00:00:00:00:07\" name=\"Two&#10;lines\" password=\"\" type=\"OFP\" "
        "version=\"1.0\" x=\"1&#10;2&#9;3&#13;4\">\r\n",
        "    \t\t<note>first line&#10;second line</note>\r\n",
        "    \t\t\tafter&#10;the break\r\n",
        "    <Configuration Name=\"Show&#9;one\" WarpLocation=\"1\" BlendLocation=\"1\" BlackLevelLocation=\"2\">\r\n",
        "            <Note>line one&#13;&#10;line two</Note>\r\n",
        "        <QxrAddress>wss://a.example:3002&#10;wss://b.example:3002</QxrAddress>\r\n",
        "            <AxisForward>Y&#10;Y</AxisForward>\r\n",
        "            <AxisUpward>Z&amp;Z</AxisUpward>\r\n",
        "        <Set ProjectorUID=\"OFP-00:00:00:00:00:07\" Width=\"200\" Height=\"100\" Name=\"S&#10;T\" "
        "CanvasPosX=\"0\" CanvasPosY=\"0\">\r\n",
        "            <WarpBackgroundImage Name=\"Back&#10;ground\"/>\r\n",
        "    <WarpBackgroundImage Name=\"Back&#10;ground\" Width=\"2\" Height=\"1\">\r\n    AAAA&#10;BBBB\r\n"
        "    </WarpBackgroundImage>\r\n",
    };
    // The expected strings include indentation and line ends, so a value that was spread over two
    // lines would not be found.
    for (const char* line : lines)
        EXPECT_NE(first.find(line), std::string::npos) << line;

    auto reread = PlyraManager::load(wide(dir / "first.plyrax"), 3);
    check(*reread);
    save(*reread, dir / "second.plyrax");
    EXPECT_EQ(difference(readFile(dir / "second.plyrax"), first), "");
}

namespace {

// Runs `body` as a user other than root: as it is when the tests do not run as root, else in a
// child process that has given up root. Expects it to answer true.
void expectAsAnotherUser(const std::function<bool()>& body) {
    // The body answers with a bool because a test macro that fails in the child would not be
    // reported by the parent. What it changes in memory may be lost with the child, so callers
    // look at the files again afterwards.
    if (::geteuid() != 0) {
        EXPECT_TRUE(body());
        return;
    }
    // In this style the child is forked from the running test and has its folder and captured
    // objects. The threadsafe style would run the test again from its start and make another
    // folder.
    GTEST_FLAG_SET(death_test_style, "fast");  // the child works on this very folder
    // The group is changed before the user, since a process that has given up root may no longer
    // change its group. Exit code 1 means that the body answered false, and 2 that the user could
    // not be changed.
    EXPECT_EXIT(
        {
            const uid_t nobody = 65534;
            if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
                std::_Exit(2);
            std::_Exit(body() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// A folder the other user may write into, with `name` in it owned by that user (when root).
void prepareForAnotherUser(const std::filesystem::path& folder, const std::filesystem::path& file) {
    // A save that puts a new file beside the old one and renames it needs write access to the
    // folder. Without it, the outcome would depend on the folder and not on the file under test.
    std::filesystem::permissions(folder, std::filesystem::perms(0777));
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    }
}

// A rectangle of 100 by 50 in the plane y = 0, cut along the diagonal from corner 1 to corner 3
// into two triangles.
const char* const kLayoutObj =
    "v 0 0 0\nv 100 0 0\nv 100 0 50\nv 0 0 50\n"
    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
    "vn 0 1 0\n"
    "f 1/1/1 2/2/1 3/3/1\nf 1/1/1 3/3/1 4/4/1\n";

// The three-projector example with the first set's blend naming `layout` as its custom layout.
std::string stageWithLayout(const std::string& layout) {
    std::string text = readFile(example("three-projector-stage.plyrax"));
    const std::string empty = "<CustomLayoutFile></CustomLayoutFile>";
    // Only the first empty element is filled. Were there none, find would give npos and replace
    // would throw std::out_of_range, which fails the test. The name goes in unescaped, so it must
    // not contain markup characters.
    text.replace(text.find(empty), empty.size(), "<CustomLayoutFile>" + layout + "</CustomLayoutFile>");
    return text;
}

}  // namespace

TEST(DocumentFiles, AnObjScreenWithALatin1CommentKeepsItsBytesAndHashThroughSaves) {
    const TempDir dir;
    // The byte E9 is a letter in Latin-1, but in UTF-8 it opens a longer sequence that the line
    // break after it cannot continue. Treating the contents as UTF-8 text on the way would change
    // the byte, and with it the hash.
    const std::string obj =
        "v 0 0 0\nv 1 0 0\nv 1 0 1\nvn 0 -1 0\nvt 0 0\nvt 1 0\nvt 1 1\n# caf\xE9\n"
        "f 1/1/1 2/2/1 3/3/1\n";
    auto screen = std::make_shared<PlyraScreen::OBJScreen>();
    std::istringstream stream(obj);
    screen->deserialize(stream);
    ASSERT_TRUE(screen->isValid());
    const PlyraScreen::ScreenDataHash hash = screen->getUniqueDataHash();

    auto document = PlyraManager::load(wide(example("two-projector-wall.plyrax")), 3);
    document->getConfiguration()->setScreenGeometryInterface(screen);
    save(*document, dir / "show.plyrax");
    const std::string firstSave = readFile(dir / "show.plyrax");
    // Each round reads what the round before wrote over the same file, so a change that builds up
    // from save to save shows as well.
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        auto reread = PlyraManager::load(wide(dir / "show.plyrax"), 3);
        const auto* read =
            dynamic_cast<const PlyraScreen::OBJScreen*>(reread->getConfiguration()->getScreenGeometryInterface().get());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->getLoadedFileContents(), obj);
        EXPECT_EQ(read->getUniqueDataHash(), hash);
        save(*reread, dir / "show.plyrax");
        EXPECT_EQ(readFile(dir / "show.plyrax"), firstSave);
    }
}

TEST(DocumentFiles, ADamagedPartFailsTheLoadWithItsReadersMessage) {
    const TempDir dir;
    auto document = PlyraManager::load(wide(example("two-projector-wall.plyrax")), 3);
    document->getConfiguration()->setScreenGeometryInterface(
        std::make_shared<PlyraScreen::SphericalScreen>(Point<double, 3>(0, 0, 0), 5, -1, 1, -0.5, 0.5));
    save(*document, dir / "screen.plyrax");
    const std::string text = readFile(dir / "screen.plyrax");

    struct Case {
        const char* name;
        std::regex damage;
        const char* replacement;
        const wchar_t* message;
    };
    // To an XML parser an element with nothing inside and a self-closed one are the same, so both
    // screen cases expect the message about a tag without a value. The version cases replace the
    // number in the document's own version attribute.
    const Case cases[] = {
        {"empty screen parameter", std::regex("<Screen_MinTheta>[^<]*</Screen_MinTheta>"),
         "<Screen_MinTheta></Screen_MinTheta>", L"Error extracting value from tag Screen_MinTheta"},
        {"missing screen parameter", std::regex("<Screen_Radius>[^<]*</Screen_Radius>"), "<Screen_Radius/>",
         L"Error extracting value from tag Screen_Radius"},
        {"version with two dots", std::regex("version=\"2\\.10\\.0\""), "version=\"2..1\"", L"Unreadable version 2..1"},
        {"version without digits between dots", std::regex("version=\"2\\.10\\.0\""), "version=\"1..\"",
         L"Unreadable version 1.."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string damaged = std::regex_replace(text, c.damage, c.replacement);
        // A pattern that no longer matches would leave the text whole and test nothing. Comparing
        // inside ASSERT_TRUE also keeps two complete documents out of the failure message.
        ASSERT_TRUE(damaged != text);
        writeFile(dir / "damaged.plyrax", damaged);
        EXPECT_EQ(PlyraControlTest::parseErrorOf([&] { PlyraManager::load(wide(dir / "damaged.plyrax"), 3); }),
                  c.message);
    }
}

TEST(DocumentFiles, OpeningADocumentWritesIntoItsFolderOnlyAfterAWholeRead) {
    const TempDir dir;
    writeFile(dir / "layout.obj", kLayoutObj);

    // A layout file that is missing: the load fails with the layout's error, nothing is written.
    writeFile(dir / "show.plyrax", stageWithLayout("absent.obj"));
    // The folder holds layout.obj and show.plyrax at this point. The later writes reuse the name
    // show.plyrax, so this set remains the right comparison for both failing loads.
    const std::set<std::string> before = entriesOf(dir.path());
    EXPECT_THROW(PlyraManager::load(wide(dir / "show.plyrax"), 3), HalvaneException);
    EXPECT_EQ(entriesOf(dir.path()), before);

    // A layout that is there, but a later element is damaged: no copy either.
    std::string damaged = stageWithLayout("D:\\shows\\layout.obj");
    const std::string image = "<WarpBackgroundImage Name=";
    ASSERT_NE(damaged.find(image), std::string::npos);
    // Renaming the attribute leaves the first such element without its name. The layout itself can
    // be found, so this failure comes from another part of the document.
    damaged.replace(damaged.find(image), image.size(), "<WarpBackgroundImage Nameless=");
    writeFile(dir / "show.plyrax", damaged);
    EXPECT_THROW(PlyraManager::load(wide(dir / "show.plyrax"), 3), HalvaneParseException);
    EXPECT_EQ(entriesOf(dir.path()), before);

    // Read whole, the document gets its copy, and its blend reads the layout.
    writeFile(dir / "show.plyrax", stageWithLayout("D:\\shows\\layout.obj"));
    // The folder in the layout's path does not exist here; the layout.obj beside the document is
    // the one that gets used.
    const auto document = PlyraManager::load(wide(dir / "show.plyrax"), 3);
    std::set<std::string> after = before;
    after.insert("show_Stage_left.obj");
    EXPECT_EQ(entriesOf(dir.path()), after);
    EXPECT_EQ(readFile(dir / "show_Stage_left.obj"), kLayoutObj);
}

TEST(DocumentFiles, ASaveRefusesAReadOnlyDocumentAndLeavesItAsItWas) {
    const TempDir dir;
    const auto path = dir / "show.plyrax";
    writeFile(path, "read-only document");
    prepareForAnotherUser(dir.path(), path);
    // The folder stays writable, so a rename over the file would succeed in spite of its mode. The
    // refusal must therefore come from a look at the file's own permissions. Root may write
    // whatever the mode says, hence the other user.
    std::filesystem::permissions(path, std::filesystem::perms(0444));
    PlyraManager document;
    document.setClock(fixedTime);
    expectAsAnotherUser([&] {
        const bool refused = kindOf([&] { document.save(wide(path), L"Plyra"); }) == PlyraException::FileError;
        // One entry in the folder means that no temporary file was left beside the document.
        return refused && readFile(path) == "read-only document" && entriesOf(dir.path()).size() == 1;
    });
    EXPECT_EQ(readFile(path), "read-only document");
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0444));
}

TEST(DocumentFiles, ASaveThroughASymbolicLinkWritesTheFileItNames) {
    const TempDir dir;
    std::filesystem::create_directory(dir / "shows");
    const auto real = dir / "shows" / "show.plyrax";
    writeFile(real, "old document");
    // A relative link target is resolved from the folder that holds the link, not from the working
    // directory. The save below has to follow two links: link-to-link.plyrax, then link.plyrax,
    // then the file in shows.
    std::filesystem::create_symlink("shows/show.plyrax", dir / "link.plyrax");
    std::filesystem::create_symlink("link.plyrax", dir / "link-to-link.plyrax");
    prepareForAnotherUser(dir / "shows", real);
    std::filesystem::permissions(dir.path(), std::filesystem::perms(0777));
    PlyraManager document;
    document.setClock(fixedTime);
    expectAsAnotherUser([&] {
        document.save(wide(dir / "link-to-link.plyrax"), L"Plyra");
        return std::filesystem::is_symlink(dir / "link.plyrax") &&
               std::filesystem::is_symlink(dir / "link-to-link.plyrax");
    });
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.plyrax"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link-to-link.plyrax"));
    // Searching backwards from position 0 can only match at the very start, so this asks whether
    // the file begins with an XML declaration.
    EXPECT_EQ(readFile(real).rfind("<?xml", 0), 0u);
    EXPECT_EQ(entriesOf(dir / "shows"), std::set<std::string>{"show.plyrax"});

    // A link to a file that is not there yet: the file is made where the link points.
    std::filesystem::create_symlink("shows/new.plyrax", dir / "dangling.plyrax");
    save(document, dir / "dangling.plyrax");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "dangling.plyrax"));
    // Both files come from the same unchanged document under the same fixed time, so they must be
    // equal byte for byte.
    EXPECT_EQ(readFile(dir / "shows" / "new.plyrax"), readFile(real));
}

TEST(DocumentFiles, ASaveKeepsTheOwnerOfTheFile) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another owner";
    const TempDir dir;
    const auto path = dir / "show.plyrax";
    writeFile(path, "someone else's document");
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    PlyraManager document;
    save(document, path);
    struct stat saved {};
    ASSERT_EQ(::stat(path.c_str(), &saved), 0);
    // Root made the save, so a newly created file would belong to root unless its owner were set
    // to that of the file it replaces.
    EXPECT_EQ(saved.st_uid, 65534u);
    EXPECT_EQ(saved.st_gid, 65534u);
    EXPECT_EQ(readFile(path).rfind("<?xml", 0), 0u);

    // Where the owner cannot be kept (another user saves root's writable file), the save goes on.
    const auto shared = dir / "shared.plyrax";
    writeFile(shared, "root's document");
    std::filesystem::permissions(shared, std::filesystem::perms(0666));
    std::filesystem::permissions(dir.path(), std::filesystem::perms(0777));
    expectAsAnotherUser([&] {
        // The document still has the fixed clock that the helper gave it for the first save of
        // this test.
        document.save(wide(shared), L"Plyra");
        return readFile(shared).rfind("<?xml", 0) == 0;
    });
    EXPECT_EQ(readFile(shared).rfind("<?xml", 0), 0u);
}

TEST(DocumentFiles, ADeeplyNestedDeviceDescriptionSavesToAboutItsOwnSize) {
    const TempDir dir;
    const std::string original = deepDeviceDocument(10000);
    writeFile(dir / "deep.plyrax", original);
    ASSERT_TRUE(loadAndSave(dir / "deep.plyrax", dir / "first.plyrax"));
    const std::string first = readFile(dir / "first.plyrax");
    // Indenting by depth would break this bound by far: one character per level adds 1 + 2 + ... +
    // 10000, about 50 million characters, for the opening tags alone.
    EXPECT_LT(first.size(), original.size() + original.size() / 4);
    ASSERT_TRUE(loadAndSave(dir / "first.plyrax", dir / "second.plyrax"));
    EXPECT_EQ(readFile(dir / "second.plyrax"), first);
    // The description is all there: every level opens and closes.
    std::size_t opened = 0;
    for (std::size_t at = first.find("<a>"); at != std::string::npos; at = first.find("<a>", at + 1))
        ++opened;
    // Together with the empty innermost element these make up the 10000 levels asked for. That
    // depth lies below the limit of 16384 named in the message further down, and 100000 lies above
    // it.
    EXPECT_EQ(opened, 9999u);
    EXPECT_NE(first.find("<a/>"), std::string::npos);  // the innermost one is empty

    // Far deeper is refused with the document's parse error.
    writeFile(dir / "deeper.plyrax", deepDeviceDocument(100000));
    EXPECT_EQ(PlyraControlTest::parseErrorOf([&] { PlyraManager::load(wide(dir / "deeper.plyrax"), 3); }),
              L"The device description is nested more than 16384 levels deep");
}

TEST(DocumentFiles, ASaveThatRunsOutOfMemoryIsAFileErrorAndLeavesTheOldFile) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a limit on the address space does not go with the sanitizers' shadow memory";
#else
    const TempDir dir;
    const auto path = dir / "show.plyrax";
    writeFile(path, "old document");
    GTEST_FLAG_SET(death_test_style, "fast");  // the child works on this very folder
    const auto saveWithoutMemory = [&] {
        PlyraManager document;
        document.setClock(fixedTime);
        // A value of 20 million characters; the save then needs far more than is left to it.
        document.getConfiguration()->setQXRAddress(std::wstring(20'000'000, L'x'));
        long pages = 0;
        // The first number in statm is the size of the whole address space in pages.
        std::ifstream("/proc/self/statm") >> pages;
        rlimit limit{};
        // The limit is what the process already uses plus 40 MB, so it can be set only after the
        // long value exists. With the four-byte wchar_t of Linux that value takes 80 MB, and not
        // even one more copy of it fits. The hard limit is lowered too and cannot be raised again
        // without privilege, which is why this runs in a child process.
        limit.rlim_cur = limit.rlim_max =
            static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (rlim_t(40) << 20);
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            return false;
        const int kind = kindOf([&] { document.save(wide(path), L"Plyra"); });
        return kind == PlyraException::FileError && readFile(path) == "old document";
    };
    EXPECT_EXIT(std::_Exit(saveWithoutMemory() ? 0 : 1), testing::ExitedWithCode(0), "");
    EXPECT_EQ(readFile(path), "old document");
    // A temporary file begun before the memory ran out would show here as a second entry.
    EXPECT_EQ(entriesOf(dir.path()), std::set<std::string>{"show.plyrax"});
#endif
}
