/*
 * Puts a mask, a blend and a brightness map into one German-imbued stream while a decimal-comma
 * locale is active, then searches the joined text for plain numbers. Reading is checked under the
 * same locale by parsing a blend position back.
 */
#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/blend/BrightnessUniformity.h"
#include "PlyraControl/blend/Mask.h"
#include "DecimalCommaLocale.h"
#include "TestXml.h"

#include <gtest/gtest.h>
#include <locale>
#include <sstream>

// Documents are written and read with a decimal point whatever the user's locale.
TEST(Locale, NumbersKeepTheirDecimalPoint) {
    PlyraTest::DecimalCommaLocale comma;
    ASSERT_TRUE(comma.active());
    // A stream that would write 0,5 and 1.920; without it the test would prove nothing.
    std::locale german;
    ASSERT_NO_THROW(german = std::locale("de_DE.UTF-8"));
    std::wostringstream probe;
    probe.imbue(german);
    probe << 0.5;
    ASSERT_EQ(probe.str(), L"0,5");
    std::wostringstream out;
    out.imbue(german);
    Mask mask(nullptr, {1921, 1081}, true, Mask::ProjectorMask);
    mask.toXml(out, 0, L"2.10", true);
    Blend blend(nullptr, {1920, 1080});
    blend.setPlanarBlendPosition({0.25, 0, 0.5, 1});
    blend.toXml(out, 0, true, L"0", false);
    BrightnessUniformity map(Point<int, 2>{1920, 1080});
    map.toXml(out, 0, L"0", true);
    const std::wstring text = out.str();
    // German grouping would turn 1921 into 1.921, which the comma search below cannot notice, so
    // the ungrouped digits are looked for here. The odd width also gives the top edge a fractional
    // middle, 1921 / 2 = 960.5.
    EXPECT_NE(text.find(L"width='1921' height='1081'"), std::wstring::npos);
    EXPECT_NE(text.find(L"\t\t0.5 960.5 0\n"), std::wstring::npos);
    EXPECT_NE(text.find(L"<PlanarLeft>0.25</PlanarLeft>"), std::wstring::npos);
    EXPECT_NE(text.find(L"\t1920 270 1\n"), std::wstring::npos);
    EXPECT_EQ(text.find(L','), std::wstring::npos);

    Blend back(nullptr, {1920, 1080});
    ASSERT_TRUE(back.setBlend(L"<BlendInfo><PlanarRight>0.75</PlanarRight></BlendInfo>", BlendModePlanar));
    EXPECT_EQ(back.getPlanarBlendPosition().right, 0.75);
}
