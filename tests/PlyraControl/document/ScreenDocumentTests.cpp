#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/PlyraManager.h"
#include "PlyraScreen/FlatScreen.h"
#include "PlyraScreen/MeshScreen.h"
#include "Common/HalvaneException.h"
#include "Common/Utf.h"
#include "DocumentTestSupport.h"
#include "document/DocumentTestFiles.h"
#include "TestFiles.h"
#include "TestXml.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

using namespace PlyraControlTest;

// Documents written by hand (tests/PlyraControl/data) whose screen or device description the
// readers refuse: the load fails with the reader's message and writes nothing, instead of
// dropping the part at the next save. A screen of a kind this build does not know is kept as
// it was read. Documents that load save to the same bytes twice.

namespace {

std::filesystem::path fixture(const char* name) {
    return std::filesystem::path(PLYRA_TEST_DATA_DIR) / name;
}

// Loads `from` and saves it to `to` at a fixed time.
void loadAndSave(const std::filesystem::path& from, const std::filesystem::path& to) {
    auto document = PlyraManager::load(wide(from), 3);
    document->setClock([] { return PlyraControlTest::localTime(2025, 1, 15, 12, 0, 0); });
    document->save(wide(to), L"Plyra");
}

}  // namespace

TEST(ScreenDocuments, AScreenThatDoesNotReadFailsTheLoadWithItsReadersMessage) {
    struct Case {
        const char* file;
        const wchar_t* message;
    };
    const Case cases[] = {
        {"screen-stl-facet-without-vertex.plyrax", L"Error:  vertex count for triangle wasn't 3 (got 0)"},
        {"screen-obj-text-not-base64.plyrax", L"The OBJ screen text is not Base64."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const TempDir dir;
        const auto path = dir / "show.plyrax";
        writeFile(path, readFile(fixture(c.file)));
        const std::set<std::string> before = entriesOf(dir.path());
        testing::internal::CaptureStderr();  // the STL reader writes its error there, too
        EXPECT_EQ(PlyraControlTest::parseErrorOf([&] { PlyraManager::load(wide(path), 3); }), c.message);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(readFile(path), readFile(fixture(c.file)));  // nothing is written
        EXPECT_EQ(entriesOf(dir.path()), before);
    }
}

TEST(ScreenDocuments, MeshScreensAreKeptAndTwoSavesGiveTheSameBytes) {
    // An STL screen, and OBJ screens of CR-only line ends and of a continuation before CR LF.
    for (const char* file : {"screen-stl.plyrax", "screen-obj-cr-only.plyrax", "screen-obj-continuation-crlf.plyrax"}) {
        SCOPED_TRACE(file);
        const TempDir dir;
        loadAndSave(fixture(file), dir / "first.plyrax");
        const std::string first = readFile(dir / "first.plyrax");
        EXPECT_NE(first.find("<ScreenGeometry ClassType="), std::string::npos);
        loadAndSave(dir / "first.plyrax", dir / "second.plyrax");
        EXPECT_EQ(readFile(dir / "second.plyrax"), first);

        auto document = PlyraManager::load(wide(dir / "second.plyrax"), 3);
        const auto* screen = dynamic_cast<const PlyraScreen::MeshScreen*>(
            document->getConfiguration()->getScreenGeometryInterface().get());
        ASSERT_NE(screen, nullptr);
        EXPECT_TRUE(screen->isValid());
        EXPECT_EQ(screen->getTriangles().size(), 1u);
    }
}

// A document whose screen element, of a kind no build knows, nests `levels` elements.
std::string deepScreenDocument(int levels) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PlyraConfiguration version=\"2.10\"><Configuration "
        "Name=\"n\" WarpLocation=\"1\" BlendLocation=\"1\"><ScreenGeometry ClassType=\"class DeepScreen\">";
    for (int i = 0; i < levels; ++i)
        text += "<a>";
    for (int i = 0; i < levels; ++i)
        text += "</a>";
    return text + "</ScreenGeometry></Configuration></PlyraConfiguration>";
}

TEST(ScreenDocuments, TheDepthRefusalNamesTheLevelsItAllows) {
    struct Case {
        const char* what;
        std::string (*document)(int levels);
        const wchar_t* refusal;
    };
    const Case cases[] = {
        {"device", &deepDeviceDocument, L"The device description is nested more than 16384 levels deep"},
        {"screen of an unknown kind", &deepScreenDocument,
         L"The screen description is nested more than 16384 levels deep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir dir;
        // As many levels inside the description as allowed: read, and saved twice alike.
        writeFile(dir / "deepest.plyrax", c.document(16384));
        loadAndSave(dir / "deepest.plyrax", dir / "first.plyrax");
        loadAndSave(dir / "first.plyrax", dir / "second.plyrax");
        EXPECT_EQ(readFile(dir / "second.plyrax"), readFile(dir / "first.plyrax"));
        EXPECT_GE(readFile(dir / "first.plyrax").size(), 7u * 16384);  // every level is kept
        // One more is refused, naming the levels allowed.
        writeFile(dir / "deeper.plyrax", c.document(16385));
        EXPECT_EQ(PlyraControlTest::parseErrorOf([&] { PlyraManager::load(wide(dir / "deeper.plyrax"), 3); }),
                  c.refusal);
    }
}

TEST(ScreenDocuments, AScreenOfAKindThisBuildDoesNotKnowIsKeptAndTwoSavesGiveTheSameBytes) {
    struct Case {
        const char* file;
        const char* element;  // as the save writes it, laid out anew in the document's CR LF lines
    };
    const Case cases[] = {
        {"screen-unknown-type.plyrax",
         "        <ScreenGeometry ClassType=\"class DomeScreen\">\r\n"
         "            <Center_Point>0.000000000000000e+00, 0.000000000000000e+00, "
         "1.500000000000000e+00</Center_Point>\r\n"
         "            <Screen_Radius>4.000000000000000e+00</Screen_Radius>\r\n"
         "            <Segments closed=\"true\" count=\"12\"/>\r\n"  // (the parser orders attributes)
         "            <Tilt unit=\"deg\">&#9;12.5 </Tilt>\r\n"
         "            <Note>Lens &amp; rig &lt;B&gt;</Note>\r\n"
         "        </ScreenGeometry>\r\n"},
        {"screen-missing-type.plyrax",
         "        <ScreenGeometry>\r\n"
         "            <Screen_Width>2.0</Screen_Width>\r\n"
         "            <Screen_Height>1.0</Screen_Height>\r\n"
         "        </ScreenGeometry>\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const TempDir dir;
        {
            const PlyraTest::LogCapture log("Plyra.PlyraControl.Configuration");
            auto document = PlyraManager::load(wide(fixture(c.file)), 3);
            EXPECT_EQ(document->getConfiguration()->getScreenGeometryInterface(), nullptr);  // no screen to work with
            bool logged = false;
            for (const auto& entry : log.entries())
                logged = logged ||
                         (entry.level == "ERROR" && entry.message ==
                                                        "Caught unknown exception deserializing ScreenGeometry node; "
                                                        "expected malformed XML or incompatible version");
            EXPECT_TRUE(logged) << testing::PrintToString(log.messages());
        }
        loadAndSave(fixture(c.file), dir / "first.plyrax");
        const std::string first = readFile(dir / "first.plyrax");
        EXPECT_NE(first.find(std::string("    </Blend>\r\n") + c.element + "    </Configuration>"), std::string::npos)
            << first;
        loadAndSave(dir / "first.plyrax", dir / "second.plyrax");
        EXPECT_EQ(readFile(dir / "second.plyrax"), first);
    }
}

TEST(ScreenDocuments, AScreenSetInPlaceOfOneOfAnUnknownKindReplacesIt) {
    const TempDir dir;
    {
        auto document = PlyraManager::load(wide(fixture("screen-unknown-type.plyrax")), 3);
        document->setClock([] { return PlyraControlTest::localTime(2025, 1, 15, 12, 0, 0); });
        document->getConfiguration()->setScreenGeometryInterface(std::make_shared<PlyraScreen::FlatScreen>(2.0, 1.0));
        document->save(wide(dir / "flat.plyrax"), L"Plyra");
    }
    const std::string flat = readFile(dir / "flat.plyrax");
    EXPECT_NE(flat.find("<ScreenGeometry ClassType=\"class FlatScreen\">"), std::string::npos);
    EXPECT_EQ(flat.find("DomeScreen"), std::string::npos);
    {
        auto document = PlyraManager::load(wide(fixture("screen-unknown-type.plyrax")), 3);
        document->setClock([] { return PlyraControlTest::localTime(2025, 1, 15, 12, 0, 0); });
        document->getConfiguration()->setScreenGeometryInterface(nullptr);
        document->save(wide(dir / "none.plyrax"), L"Plyra");
    }
    EXPECT_EQ(readFile(dir / "none.plyrax").find("ScreenGeometry"), std::string::npos);
}
