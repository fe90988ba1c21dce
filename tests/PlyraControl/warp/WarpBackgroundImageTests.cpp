#include "PlyraControl/warp/WarpBackgroundImage.h"
#include "PlyraControl/warp/WarpedImage.h"
#include "Transforms/VectorField.h"
#include "TestXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using PlyraControlTest::ParsedXml;
using PlyraControlTest::parseErrorOf;

TEST(WarpBackgroundImage, ReadsNameSizeAndTheTrimmedImageText) {
    const ParsedXml xml(
        L"<WarpBackgroundImage Name=\"Wall &amp; &lt;floor&gt; &quot;A&quot;\" Width=\"1920\" "
        L"Height=\"12x\">\n        iVBORw0KGgo=\r\n    </WarpBackgroundImage>");
    const WarpBackgroundImage image(xml.root());
    EXPECT_EQ(image.getImgName(), L"Wall & <floor> \"A\"");
    EXPECT_EQ(image.getWidth(), 1920);
    EXPECT_EQ(image.getHeight(), 12);
    EXPECT_EQ(image.getImgData(), "iVBORw0KGgo=");

    const ParsedXml empty(L"<WarpBackgroundImage Name=\"n\" Width=\"1\" Height=\"1\"/>");
    EXPECT_EQ(WarpBackgroundImage(empty.root()).getImgData(), "");
}

TEST(WarpBackgroundImage, ReportsMissingAttributes) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"<WarpBackgroundImage Width=\"1\" Height=\"1\"/>", L"Warp background image name not specified"},
        {L"<WarpBackgroundImage Name=\"n\" Height=\"1\"/>", L"Warp background image width not specified"},
        {L"<WarpBackgroundImage Name=\"n\" Width=\"1\"/>", L"Warp background image height not specified"},
    };
    for (const auto& [element, message] : cases) {
        const ParsedXml xml(element);
        EXPECT_EQ(parseErrorOf([&] { WarpBackgroundImage image(xml.root()); }), message);
    }
}

TEST(WarpBackgroundImage, WritesTheSameTextEveryTimeAndReadsItBack) {
    const WarpBackgroundImage image(L"A&B<\"", "AAAA+/==", 64, 48);
    const std::wstring expected =
        L"<WarpBackgroundImage Name=\"A&amp;B&lt;&quot;\" Width=\"64\" Height=\"48\">\n"
        L"AAAA+/==\n"
        L"</WarpBackgroundImage>\n";
    EXPECT_EQ(image.toXml(), expected);
    EXPECT_EQ(image.toXml(), expected);

    // Indented the way the document writes it, it still reads back unchanged.
    const ParsedXml xml(
        L"    <WarpBackgroundImage Name=\"A&amp;B&lt;&quot;\" Width=\"64\" Height=\"48\">\n"
        L"    AAAA+/==\n    </WarpBackgroundImage>\n");
    const WarpBackgroundImage reread(xml.root());
    EXPECT_EQ(reread.getImgName(), image.getImgName());
    EXPECT_EQ(reread.toXml(), expected);
}

namespace {

// Reverse map of a test warp: shifts by (dx, dy); answers nothing at x < 0; NaN at x >= 1000.
class ShiftField : public Halvane::Transforms::VectorField {
public:
    ShiftField(float dx, float dy) : m_dx(dx), m_dy(dy) {}
    Point<float, 2> map(float x, float y) const override {
        if (x >= 1000.0f)
            return Point<float, 2>{std::numeric_limits<float>::quiet_NaN(), 0.0f};
        return Point<float, 2>{x + m_dx, y + m_dy};
    }
    bool tryMap(float x, float y, Point<float, 2>& out) const override {
        if (x < 0.0f)
            return false;
        out = map(x, y);
        return true;  // a NaN reaches the image on purpose
    }

private:
    float m_dx, m_dy;
};

class ShiftProxy : public MeshProxy {
public:
    ShiftProxy(float dx, float dy) : m_field(dx, dy) {}
    bool preferForwardMap() const override { return false; }
    Halvane::Transforms::VectorField* getForwardMap() const override { return &m_field; }
    Halvane::Transforms::VectorField* getReverseMap() const override { return &m_field; }
    std::wstring getProxyName() const override { return L"shift"; }
    bool isGainCorrected() const override { return false; }
    std::wstring toXml() const override { return L""; }
    bool isApplyWarpShift() const override { return false; }
    bool isTilingEnabled() const override { return false; }
    Point<int, 2> getInputWindowSize() const override { return {0, 0}; }
    Point<int, 2> getInputWindowPosition() const override { return {0, 0}; }
    int getWarpLatencyOverride() const override { return 0; }

private:
    mutable ShiftField m_field;
};

// A 10 x 4 image whose value at (x, y) is x / 100 + y / 1000 (pixel-wise, clamped to the image).
class RampImage : public NonIterativeImage {
public:
    RampImage() : NonIterativeImage(10, 4) {}
    float getLatticeValue(float x, float y) const override {
        const int col = std::min(9, static_cast<int>(x));
        const int row = std::min(3, static_cast<int>(y));
        return col / 100.0f + row / 1000.0f;
    }
};

}  // namespace

TEST(WarpedImage, SamplesTheSourceThroughTheReverseWarp) {
    const WarpedImage image(new ShiftProxy(2.0f, 1.0f), new RampImage);
    EXPECT_EQ(image.getHSize(), 10);
    EXPECT_EQ(image.getVSize(), 4);
    EXPECT_FLOAT_EQ(image.getLatticeValue(3.5f, 0.5f), 0.05f + 0.001f);   // sampled at (5.5, 1.5)
    EXPECT_FLOAT_EQ(image.getLatticeValue(20.0f, 9.0f), 0.09f + 0.003f);  // beyond the source: its edge
    EXPECT_FLOAT_EQ(image.getLatticeValue(-1.0f, 0.0f), 1.0f);            // the warp cannot map it
    EXPECT_FLOAT_EQ(image.getLatticeValue(1000.0f, 0.0f), 1.0f);          // mapped to a NaN
    const WarpedImage below(new ShiftProxy(-50.0f, -50.0f), new RampImage);
    EXPECT_FLOAT_EQ(below.getLatticeValue(5.0f, 5.0f), 0.0f);  // clamped to (0, 0)
}
