#include "PlyraControl/document/PlyraManager.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/PlyraException.h"
#include "PlyraScreen/CylinderScreen.h"
#include "PlyraScreen/FlatScreen.h"
#include "PlyraScreen/OBJScreen.h"
#include "PlyraScreen/SphericalScreen.h"
#include "Common/HalvaneException.h"
#include "Common/Utf.h"
#include "DocumentTestSupport.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using PlyraControlTest::readFile;
using PlyraControlTest::TempDir;
using PlyraControlTest::writeFile;

// Documents as files: what a load reads back and a save writes, for files a user or another
// tool may have changed.

namespace {

std::wstring wide(const std::filesystem::path& path) {
    return Common::utf8ToWide(path.string());
}

std::tm fixedTime() {
    return PlyraControlTest::localTime(2025, 1, 15, 12, 0, 0);
}

std::filesystem::path example(const char* name) {
    return std::filesystem::path(PLYRA_EXAMPLES_DIR) / name;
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
        return false;
    }
    save(*document, to);
    return true;
}

// Where the numbers of a document text are: attribute values and element texts that are one
// decimal number each, the first of each field (the element and attribute it is in) not in
// `seen` yet.
std::vector<std::pair<std::size_t, std::size_t>> numberFields(const std::string& text, std::set<std::string>& seen) {
    static const std::regex number(R"((="|>)(-?[0-9]+(\.[0-9]+)?([eE][-+]?[0-9]+)?)("|<))");
    std::vector<std::pair<std::size_t, std::size_t>> fields;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it) {
        const std::size_t position = static_cast<std::size_t>(it->position(2));
        const std::size_t tag = text.rfind('<', position);
        std::string field = text.substr(tag, position - tag);
        field.erase(std::remove_if(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; }),
                    field.end());
        if (seen.insert(field).second)
            fields.emplace_back(position, static_cast<std::size_t>(it->length(2)));
    }
    return fields;
}

// Empty when the texts are equal; otherwise both texts around their first difference.
std::string difference(const std::string& a, const std::string& b) {
    if (a == b)
        return std::string();
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    const std::size_t from = i > 80 ? i - 80 : 0;
    return "first: ..." + a.substr(from, 160) + "\nsecond: ..." + b.substr(from, 160);
}

std::shared_ptr<PlyraScreen::OBJScreen> objScreen(float scale) {
    auto screen = std::make_shared<PlyraScreen::OBJScreen>(L"Y", L"Z", scale);
    std::istringstream text("v 0 0 0\nv 1 0 0\nv 1 0 1\nvn 0 -1 0\nvt 0 0\nvt 1 0\nvt 1 1\nf 1/1/1 2/2/1 3/3/1\n");
    screen->deserialize(text);
    return screen;
}

}  // namespace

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
        bases.push_back(dir / ("screen" + std::to_string(i) + ".plyrax"));
        save(*document, bases.back());
    }

    const char* const values[] = {"12345678901234567890", "-12345678901234567890", "1e999", "-1e999", "1e6"};
    int fieldsTried = 0;
    std::set<std::string> seen;
    for (const auto& base : bases) {
        const std::string text = readFile(base);
        const auto fields = numberFields(text, seen);
        ASSERT_FALSE(fields.empty()) << base;
        for (const auto& [position, length] : fields) {
            for (const char* value : values) {
                std::string changed = text;
                changed.replace(position, length, value);
                const std::string context = text.substr(position > 60 ? position - 60 : 0, 60 + length);
                SCOPED_TRACE(base.filename().string() + " ..." + context + " <- " + value);
                writeFile(dir / "changed.plyrax", changed);
                if (!loadAndSave(dir / "changed.plyrax", dir / "first.plyrax"))
                    continue;  // refused when read: nothing to keep stable
                ASSERT_TRUE(loadAndSave(dir / "first.plyrax", dir / "second.plyrax"));
                EXPECT_EQ(difference(readFile(dir / "first.plyrax"), readFile(dir / "second.plyrax")), "");
                ++fieldsTried;
            }
        }
    }
    EXPECT_GT(seen.size(), 80u);
    EXPECT_GT(fieldsTried, 300) << fieldsTried;
}
