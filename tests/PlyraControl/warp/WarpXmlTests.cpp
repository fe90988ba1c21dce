#include "PlyraControl/warp/ForwardMapMesh.h"
#include "PlyraControl/warp/ForwardMapRBF.h"
#include "PlyraControl/PlyraException.h"
#include "Transforms/Mesh.h"
#include "Transforms/RadialBasisFunction.h"
#include "WarpTestSupport.h"
#include "Common/Utf.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>

using WarpTest::ParsedXml;
using WarpTest::Settings;

namespace {

const std::wstring kMesh2x2 =
    L"\t<mesh width=\"1920\" height=\"1200\" rows=\"2\" cols=\"2\">\n"
    L"\t\t0 0\n\t\t1920 0\n\t\t0 1200\n\t\t1920 1200\n"
    L"\t</mesh>\n";

// A warp element of either kind with the given settings children around `geometry`.
std::wstring element(const std::wstring& tag, const std::wstring& settings, const std::wstring& geometry) {
    return L"<" + tag + L">" + settings + geometry + L"</" + tag + L">";
}

std::wstring meshChild(int width = 1920, int height = 1200) {
    return L"<mesh width=\"" + std::to_wstring(width) + L"\" height=\"" + std::to_wstring(height) +
           L"\" rows=\"2\" cols=\"2\">0 0 " + std::to_wstring(width) + L" 0 0 " + std::to_wstring(height) + L" " +
           std::to_wstring(width) + L" " + std::to_wstring(height) + L"</mesh>";
}

std::wstring rbfChild(int width = 1920, int height = 1200) {
    Halvane::Transforms::RadialBasisFunction function(width, height, 2, 2, true);
    std::wostringstream out;
    function.toXml(out, 0, false);
    return out.str();
}

const std::wstring kFullTiling =
    L"<Tiling enabled=\"true\" applyWarpShift=\"yes\">"
    L"<InputWindowSize width=\"800\" height=\"600\"/>"
    L"<InputWindowPosition x=\"10\" y=\"20\"/>"
    L"<BlendPercent horizontal=\"12.5\" vertical=\"30\"/>"
    L"<InputResolution width=\"1600\" height=\"900\"/>"
    L"</Tiling>";

// Reads an element of each kind from the same settings.
struct Kind {
    const char* name;
    std::wstring tag;
    std::function<std::wstring()> geometry;
    std::function<std::unique_ptr<ForwardMap>(const xercesc::DOMNode*, Point2I)> read;
};

std::vector<Kind> kinds() {
    return {{"mesh", L"Warp", [] { return meshChild(); },
             [](const xercesc::DOMNode* e, Point2I r) { return std::make_unique<ForwardMapMesh>(e, r); }},
            {"rbf", L"RBFWarp", [] { return rbfChild(); },
             [](const xercesc::DOMNode* e, Point2I r) { return std::make_unique<ForwardMapRBF>(e, r); }}};
}

}  // namespace

TEST(WarpXml, MeshWarpElementIsWrittenLineByLine) {
    ForwardMapMesh warp(2, 2, {1920, 1200});
    warp.setTilingEnabled(true);
    warp.sethBlendPercent(25.0);
    warp.setvBlendPercent(12.5);
    EXPECT_EQ(WarpTest::written(warp, 0, false, L"", false),
              L"<Warp>\n"
              L"\t<Tiling enabled=\"true\" applyWarpShift=\"false\">\n"
              L"\t\t<InputWindowSize width=\"1920\" height=\"1200\"/>\n"
              L"\t\t<InputWindowPosition x=\"0\" y=\"0\"/>\n"
              L"\t\t<BlendPercent horizontal=\"25\" vertical=\"12.5\"/>\n"
              L"\t\t<InputResolution width=\"1920\" height=\"1200\"/>\n"
              L"\t</Tiling>\n" +
                  kMesh2x2 + L"\t<GainCorrection value=\"false\"/>\n</Warp>\n");
}

TEST(WarpXml, IndentAndVersionApplyToEveryLine) {
    ForwardMapMesh warp(2, 2, {1920, 1200});
    warp.setGainCorrected(true);
    warp.setApplyWarpShift(true);
    warp.setInputWindowPosition({-5, 7});
    warp.sethBlendPercent(100.0 / 3.0);
    const std::wstring text = WarpTest::written(warp, 2, false, L"2.10", true);
    std::wstring indentedMesh;
    for (std::size_t start = 0; start < kMesh2x2.size();) {
        const std::size_t end = kMesh2x2.find(L'\n', start) + 1;
        indentedMesh += L"\t\t" + kMesh2x2.substr(start, end - start);
        start = end;
    }
    EXPECT_EQ(text,
              L"\t\t<Warp version='2.10'>\n"
              L"\t\t\t<Tiling enabled=\"false\" applyWarpShift=\"true\">\n"
              L"\t\t\t\t<InputWindowSize width=\"1920\" height=\"1200\"/>\n"
              L"\t\t\t\t<InputWindowPosition x=\"-5\" y=\"7\"/>\n"
              L"\t\t\t\t<BlendPercent horizontal=\"33.3333\" vertical=\"25\"/>\n"
              L"\t\t\t\t<InputResolution width=\"1920\" height=\"1200\"/>\n"
              L"\t\t\t</Tiling>\n" +
                  indentedMesh + L"\t\t\t<GainCorrection value=\"true\"/>\n\t\t</Warp>\n");
}

TEST(WarpXml, InnerFlagReachesTheGeometryWriter) {
    ForwardMapRBF warp({640, 480}, 2, 2);
    const std::wstring plain = WarpTest::written(warp, 0, false, L"", false);
    const std::wstring inner = WarpTest::written(warp, 0, true, L"", false);
    EXPECT_EQ(plain.find(L"uids=\"true\""), std::wstring::npos);
    EXPECT_NE(inner.find(L"uids=\"true\""), std::wstring::npos);
    const std::wstring uid = warp.getRadialBasisFunction()->getPointAt(0)->getUID();
    EXPECT_NE(inner.find(uid), std::wstring::npos);
}

TEST(WarpXml, BothKindsReadEverySetting) {
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        const ParsedXml xml(element(kind.tag, kFullTiling + L"<GainCorrection value=\"true\"/>", kind.geometry()));
        const auto warp = kind.read(xml.root(), {1920, 1200});
        const Settings expected{true, true, true, {800, 600}, {10, 20}, {1600, 900}, 12.5, 30.0, 0};
        EXPECT_TRUE(Settings::of(*warp) == expected);
        EXPECT_EQ(warp->getScreenDimensions(), Point2I(1920, 1200));
    }
}

struct ValueCase {
    const char* name;
    std::wstring children;
    Settings expected;
};

TEST(WarpXml, ReaderDefaultsAndStoredQuirks) {
    const Point2I projector(1920, 1200);
    const auto tiling = [](const std::wstring& items) { return L"<Tiling>" + items + L"</Tiling>"; };
    const ValueCase cases[] = {
        {"no settings", L"", {false, false, false, projector, {0, 0}, projector, 25, 25, 0}},
        {"tiling without children",
         L"<Tiling enabled=\"1\"/>",
         {false, true, false, projector, {0, 0}, projector, 25, 25, 0}},
        {"negative horizontal percent",
         tiling(L"<BlendPercent horizontal=\"-5\" vertical=\"10\"/>"),
         {false, false, false, projector, {0, 0}, projector, 0, 10, 0}},
        {"fractional vertical percent is cut",
         tiling(L"<BlendPercent horizontal=\"7.25\" vertical=\"12.5\"/>"),
         {false, false, false, projector, {0, 0}, projector, 7.25, 12, 0}},
        {"negative vertical percent",
         tiling(L"<BlendPercent horizontal=\"1\" vertical=\"-3\"/>"),
         {false, false, false, projector, {0, 0}, projector, 1, 0, 0}},
        {"negative window size is the projector's",
         tiling(L"<InputWindowSize width=\"-1\" height=\"500\"/>"),
         {false, false, false, {1920, 500}, {0, 0}, projector, 25, 25, 0}},
        {"negative input resolution is the projector's",
         tiling(L"<InputResolution width=\"640\" height=\"-7\"/>"),
         {false, false, false, projector, {0, 0}, {640, 1200}, 25, 25, 0}},
        {"negative position stays",
         tiling(L"<InputWindowPosition x=\"-4\" y=\"  12abc\"/>"),
         {false, false, false, projector, {-4, 12}, projector, 25, 25, 0}},
        {"numbers without digits read as 0",
         tiling(L"<InputWindowSize width=\"wide\" height=\"\"/>"),
         {false, false, false, {0, 0}, {0, 0}, projector, 25, 25, 0}},
        {"unknown children are skipped",
         L"<tiling enabled=\"true\"/><Other/>" + tiling(L"<inputwindowsize/>"),
         {false, false, false, projector, {0, 0}, projector, 25, 25, 0}},
        {"gain correction without value",
         L"<GainCorrection/>",
         {true, false, false, projector, {0, 0}, projector, 25, 25, 0}},
        {"gain correction with another text",
         L"<GainCorrection value=\"maybe\"/>",
         {true, false, false, projector, {0, 0}, projector, 25, 25, 0}},
        {"gain correction NO in capitals",
         L"<GainCorrection value=\"NO\"/>",
         {false, false, false, projector, {0, 0}, projector, 25, 25, 0}},
    };
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        for (const ValueCase& c : cases) {
            SCOPED_TRACE(c.name);
            const ParsedXml xml(element(kind.tag, c.children, kind.geometry()));
            EXPECT_TRUE(Settings::of(*kind.read(xml.root(), projector)) == c.expected);
        }
    }
}

TEST(WarpXml, MissingRequiredAttributesAreNamed) {
    struct Case {
        std::wstring item;
        std::wstring message;
    };
    const Case cases[] = {
        {L"<InputWindowSize height=\"1\"/>", L"InputWindowSize::width not specified"},
        {L"<InputWindowSize width=\"1\"/>", L"InputWindowSize::height not specified"},
        {L"<InputWindowPosition y=\"1\"/>", L"InputWindowPosition::x not specified"},
        {L"<InputWindowPosition x=\"1\"/>", L"InputWindowPosition::y not specified"},
        {L"<BlendPercent vertical=\"1\"/>", L"BlendPercent::horizontal not specified"},
        {L"<BlendPercent horizontal=\"1\"/>", L"BlendPercent::vertical not specified"},
        {L"<InputResolution height=\"1\"/>", L"InputResolution::width not specified"},
        {L"<InputResolution width=\"1\"/>", L"InputResolution::height not specified"},
    };
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.message);
            const ParsedXml xml(element(kind.tag, L"<Tiling>" + c.item + L"</Tiling>", kind.geometry()));
            EXPECT_EQ(WarpTest::parseErrorOf([&] { kind.read(xml.root(), {1920, 1200}); }), c.message);
        }
    }
}

TEST(WarpXml, GeometryErrorsOfTheMeshWarp) {
    const auto read = [](const std::wstring& text) { return ForwardMapMesh(ParsedXml(text).root(), {1920, 1200}); };
    EXPECT_EQ(WarpTest::plyraErrorOf([&] { read(element(L"Warp", L"", meshChild() + meshChild())); }),
              std::make_pair(int(PlyraException::InvalidDocumentContent),
                             std::wstring(L"Mesh specified multiple times in plyra file")));
    EXPECT_EQ(
        WarpTest::plyraErrorOf([&] { read(element(L"Warp", L"<Tiling/>", L"")); }),
        std::make_pair(int(PlyraException::InvalidDocumentContent), std::wstring(L"Mesh not specified in plyra file")));
    EXPECT_EQ(WarpTest::parseErrorOf([&] { read(element(L"Warp", L"", meshChild(1920, 1080))); }),
              L"The projector resolution does not match.");
    EXPECT_EQ(WarpTest::parseErrorOf([] {
                  ForwardMapMesh(nullptr, {1920, 1200});
              }),
              L"Failed to parse xml into ForwardMapMesh");
}

TEST(WarpXml, GeometryErrorsOfTheControlPointWarp) {
    const auto read = [](const std::wstring& text) { return ForwardMapRBF(ParsedXml(text).root(), {1920, 1200}); };
    EXPECT_EQ(WarpTest::plyraErrorOf([&] { read(element(L"RBFWarp", L"", rbfChild() + rbfChild())); }),
              std::make_pair(int(PlyraException::InvalidDocumentContent),
                             std::wstring(L"RBF specified multiple times in plyra file")));
    EXPECT_EQ(
        WarpTest::plyraErrorOf([&] { read(element(L"RBFWarp", L"<Tiling/>", meshChild())); }),
        std::make_pair(int(PlyraException::InvalidDocumentContent), std::wstring(L"RBF not specified in plyra file")));
    EXPECT_EQ(WarpTest::parseErrorOf([&] { read(element(L"RBFWarp", L"", rbfChild(1280, 800))); }),
              L"The projector resolution does not match.");
    EXPECT_EQ(WarpTest::parseErrorOf([] {
                  ForwardMapRBF(nullptr, {1920, 1200});
              }),
              L"Failed to parse xml into ForwardMapRBF");
}

TEST(WarpXml, WrittenWarpsReadBackTheSame) {
    ForwardMapMesh mesh(3, 2, {1920, 1200});
    mesh.getMesh()->getPoint(1, 1)->movePoint(12.5f, -3.25f);
    ForwardMapRBF rbf({1920, 1200}, 2, 3);
    rbf.getRadialBasisFunction()->getPointAt(4)->setX(700.5f);
    for (ForwardMap* warp : {static_cast<ForwardMap*>(&mesh), static_cast<ForwardMap*>(&rbf)}) {
        WarpTest::setUnusualSettings(*warp);
        warp->sethBlendPercent(100.0 / 7.0);
        warp->setvBlendPercent(12.75);
    }
    const ForwardMapMesh meshBack(ParsedXml(mesh.toXml()).root(), {1920, 1200});
    const ForwardMapRBF rbfBack(ParsedXml(rbf.toXml()).root(), {1920, 1200});
    for (const auto& [original, back] : {std::pair<const ForwardMap*, const ForwardMap*>(&mesh, &meshBack),
                                         std::pair<const ForwardMap*, const ForwardMap*>(&rbf, &rbfBack)}) {
        Settings expected = Settings::of(*original);
        expected.hPercent = 14.2857;  // six significant digits, read in single precision
        expected.vPercent = 12.0;     // the fraction of the vertical percent is lost
        expected.latency = 0;         // not part of the element
        Settings read = Settings::of(*back);
        EXPECT_NEAR(read.hPercent, expected.hPercent, 1e-5);
        EXPECT_EQ(read.vPercent, expected.vPercent);
        read.hPercent = expected.hPercent;
        EXPECT_TRUE(read == expected);
        EXPECT_EQ(back->getResolution(), original->getResolution());
        EXPECT_NEAR(back->map(960.0f, 600.0f).x, original->map(960.0f, 600.0f).x, 1e-3);
        EXPECT_NEAR(back->map(960.0f, 600.0f).y, original->map(960.0f, 600.0f).y, 1e-3);
    }
    EXPECT_TRUE(meshBack.getMesh()->isBordered());
}

TEST(WarpXml, TextConstructorsReadTheDocumentElement) {
    ForwardMapMesh mesh(2, 2, {1920, 1200});
    mesh.setGainCorrected(true);
    ForwardMapRBF rbf({1920, 1200}, 2, 2);
    rbf.setInputWindowPosition({3, 4});
    EXPECT_TRUE(ForwardMapMesh(Common::wideToUtf8(mesh.toXml()), {1920, 1200}).isGainCorrected());
    EXPECT_EQ(ForwardMapRBF(Common::wideToUtf8(rbf.toXml()), {1920, 1200}).getInputWindowPosition(), Point2I(3, 4));
}

TEST(WarpXml, TextWithADocumentTypeIsRefused) {
    const std::string text = "<!DOCTYPE Warp [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" +
                             Common::wideToUtf8(element(L"Warp", L"", meshChild()));
    EXPECT_THROW(ForwardMapMesh(text, {1920, 1200}), HalvaneParseException);
    EXPECT_THROW(ForwardMapRBF("<RBFWarp><unclosed></RBFWarp>", {1920, 1200}), HalvaneParseException);
}
