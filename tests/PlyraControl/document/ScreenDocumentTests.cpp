#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/PlyraManager.h"
#include "PlyraScreen/MeshScreen.h"
#include "Common/HalvaneException.h"
#include "Common/Utf.h"
#include "DocumentTestSupport.h"
#include "document/DocumentTestFiles.h"
#include "TestFiles.h"
#include "TestXml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

using namespace PlyraControlTest;

// Documents written by hand (tests/PlyraControl/data) whose screen or device description the
// readers refuse: the load fails with the reader's message and writes nothing, instead of
// dropping the part at the next save. Documents that load save to the same bytes twice.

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

TEST(ScreenDocuments, TheDepthRefusalNamesTheLevelsItAllows) {
    const TempDir dir;
    // As many levels inside the device description as allowed: read, and saved twice alike.
    writeFile(dir / "deepest.plyrax", deepDeviceDocument(16384));
    loadAndSave(dir / "deepest.plyrax", dir / "first.plyrax");
    loadAndSave(dir / "first.plyrax", dir / "second.plyrax");
    EXPECT_EQ(readFile(dir / "second.plyrax"), readFile(dir / "first.plyrax"));
    // One more is refused, naming the levels allowed.
    writeFile(dir / "deeper.plyrax", deepDeviceDocument(16385));
    EXPECT_EQ(PlyraControlTest::parseErrorOf([&] { PlyraManager::load(wide(dir / "deeper.plyrax"), 3); }),
              L"The device description is nested more than 16384 levels deep");
}
