/*
 * Checks the helpers that recolour icons or make their key colour transparent, those that edit a
 * widget's style sheet, and a spin box that hands its checking to a validator. The icon tests
 * write a small PNG into a temporary directory, pass its path to the helper and render the
 * returned icon back into an image to compare single pixels. The style tests apply several calls
 * to one widget, because each call has to find and change what the one before left in the sheet.
 */
#include "Qt/HVLQtGui/CustomSpinBoxBase.h"
#include "Qt/HVLQtGui/IconHelpers.h"

#include <QImage>
#include <QIntValidator>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace {

// One row of pixels in ARGB32: pure green, half-transparent green, dark green and fully
// transparent green (all hue 120), a green just off the key (hue 118), a grey, white and a
// half-transparent blue.
const std::vector<QRgb> kRow = {qRgba(0, 255, 0, 255),     qRgba(0, 255, 0, 128),  qRgba(0, 100, 0, 255),
                                qRgba(0, 255, 0, 0),       qRgba(10, 255, 0, 255), qRgba(128, 128, 128, 255),
                                qRgba(255, 255, 255, 255), qRgba(0, 0, 255, 100)};
// Runs parallel to kRow, index by index, so a change to one needs the same change in the other.
// Entry 4, with hue 118, is expected not to match: two degrees off the key is already another
// colour.
const std::vector<bool> kIsKey = {true, true, true, true, false, false, false, false};

QString writeRow(const QTemporaryDir& dir) {
    // ARGB32 holds colours not multiplied by alpha, and PNG is lossless, so the file carries
    // exactly the values of kRow.
    QImage image(int(kRow.size()), 1, QImage::Format_ARGB32);
    for (int x = 0; x < int(kRow.size()); ++x) {
        image.setPixel(x, 0, kRow[x]);
    }
    const QString path = dir.filePath("row.png");
    // EXPECT and not ASSERT: a gtest ASSERT returns without a value, which a function returning
    // QString can't do.
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

// Ask for the image's own size, so that no scaling blends neighbouring pixels. The conversion
// matters because a pixmap may hold its colours multiplied by alpha, while the tests compare plain
// ones.
QImage imageOf(const QIcon& icon, QSize size) {
    return icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

TEST(IconHelpers, RecolourChangesOnlyKeyHuePixelsAndKeepsTheAlpha) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = writeRow(dir);
    // The second colour has an alpha of 60, which must not reach the result: pixel 0 becomes blue
    // with alpha 255 and pixel 1 blue with alpha 128.
    for (const QColor& colour : {QColor(255, 0, 0), QColor(0, 0, 255, 60)}) {
        SCOPED_TRACE(colour.name(QColor::HexArgb).toStdString());
        const QImage result = imageOf(recolorIcon(path, colour), QSize(int(kRow.size()), 1));
        // An icon may return a pixmap smaller than the one asked for, so the width is settled
        // before pixels are read by index.
        ASSERT_EQ(result.width(), int(kRow.size()));
        for (int x = 0; x < int(kRow.size()); ++x) {
            SCOPED_TRACE(x);
            const QRgb pixel = result.pixel(x, 0);
            EXPECT_EQ(qAlpha(pixel), qAlpha(kRow[x]));
            if (qAlpha(kRow[x]) == 0) {
                continue;  // no colour to compare where nothing shows
            }
            const QRgb expected = kIsKey[x] ? colour.rgb() : kRow[x];
            EXPECT_EQ(qRed(pixel), qRed(expected));
            EXPECT_EQ(qGreen(pixel), qGreen(expected));
            EXPECT_EQ(qBlue(pixel), qBlue(expected));
        }
    }
}

TEST(IconHelpers, KeyColourBecomesTransparent) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage result = imageOf(makeKeyColourTransparent(writeRow(dir)), QSize(int(kRow.size()), 1));
    for (int x = 0; x < int(kRow.size()); ++x) {
        SCOPED_TRACE(x);
        // A key pixel must become 0 as a whole, not merely lose its alpha. The others are compared
        // with their alpha, so the last one stays blue at 100.
        EXPECT_EQ(result.pixel(x, 0), kIsKey[x] ? 0u : kRow[x]);
    }
}

TEST(IconHelpers, APaletteImageIsRecolouredByColourNotByIndex) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage image(2, 1, QImage::Format_Indexed8);
    // The table has to be set before the pixels, as setPixel takes an index into it for this
    // format. Index 1 on the left makes that pixel green, and index 0 on the right makes the other
    // grey, so only the left one may change.
    image.setColorTable({qRgb(128, 128, 128), qRgb(0, 255, 0)});
    image.setPixel(0, 0, 1);
    image.setPixel(1, 0, 0);
    const QString path = dir.filePath("palette.png");
    ASSERT_TRUE(image.save(path, "PNG"));
    const QImage result = imageOf(recolorIcon(path, QColor(255, 0, 0)), QSize(2, 1));
    EXPECT_EQ(result.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(result.pixel(1, 0), qRgb(128, 128, 128));
}

TEST(StyleHelpers, TheBackgroundImageFragmentIsInsertedReplacedAndRemoved) {
    const QString fragmentA =
        "; background-image: url(a.png); background-repeat: repeat-; background-position:top right";
    const QString fragmentB =
        "; background-image: url(b.png); background-repeat: repeat-; background-position:top right";
    struct Step {
        QString path;
        QString sheet;
    };
    struct StyleCase {
        const char* name;
        QString initialSheet;
        std::vector<Step> steps;
    };
    // Steps of a case run in order on the same label. In the first case the a.png fragment gives
    // way to the b.png one, and the empty path then takes it out but leaves the rule "QLabel {}".
    // In the third, the fragment goes directly before the closing brace, behind "color: red; ".
    const StyleCase cases[] = {
        {"a bare widget gets one rule for its class",
         "",
         {{"a.png", "QLabel {" + fragmentA + "}"}, {"b.png", "QLabel {" + fragmentB + "}"}, {"", "QLabel {}"}}},
        {"an empty path on a bare widget leaves the sheet empty", "", {{"", ""}}},
        {"the rest of a sheet stays",
         "QLabel { color: red; }",
         {{"a.png", "QLabel { color: red; " + fragmentA + "}"},
          {"b.png", "QLabel { color: red; " + fragmentB + "}"},
          {"", "QLabel { color: red; }"}}},
        {"a sheet without a brace is left as it is", "color: red;", {{"a.png", "color: red;"}, {"", "color: red;"}}},
    };
    for (const StyleCase& c : cases) {
        SCOPED_TRACE(c.name);
        QLabel label;
        label.setStyleSheet(c.initialSheet);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.path.toStdString());
            setBackgroundImageTopRight(&label, step.path);
            EXPECT_EQ(label.styleSheet(), step.sheet);
        }
    }
}

TEST(StyleHelpers, ThePositionAndTheClassNameComeFromTheCall) {
    // A button in place of a label shows that the selector follows the widget's class, and "bottom
    // left" that the position is not fixed.
    QPushButton button;
    setBackgroundImage(&button, "mark.png", "bottom left");
    EXPECT_EQ(button.styleSheet(),
              "QPushButton {; background-image: url(mark.png); background-repeat: repeat-; "
              "background-position:bottom left}");
    setBackgroundImage(&button, "", "bottom left");
    EXPECT_EQ(button.styleSheet(), "QPushButton {}");
    setBackgroundImage(nullptr, "mark.png", "top right");  // nothing to do, and no fault
}

TEST(CustomSpinBoxBase, TheValidatorDecidesTextAndRange) {
    CustomSpinBoxBase spin;
    int position = 0;
    // With no validator set, every one of these texts is acceptable, the empty one too. The loop
    // copies each text because validate() takes it by non-const reference.
    for (QString text : {QString("abc"), QString("80"), QString("")}) {
        EXPECT_EQ(spin.validate(text, position), QValidator::Acceptable) << text.toStdString();
    }
    QIntValidator validator(1024, 65535);
    // Setting an integer validator also carries its bounds over to the spin box, as the next two
    // checks show.
    spin.setValidator(&validator);
    EXPECT_EQ(spin.minimum(), 1024);
    EXPECT_EQ(spin.maximum(), 65535);
    struct TextCase {
        QString text;
        QValidator::State state;
    };
    // "80" lies below 1024 but can still grow into a valid number such as 8080, so it is
    // intermediate. No further typing turns "abc" into a number.
    const TextCase cases[] = {
        {"8080", QValidator::Acceptable}, {"80", QValidator::Intermediate}, {"abc", QValidator::Invalid}};
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QString text = c.text;
        int at = text.size();
        EXPECT_EQ(spin.validate(text, at), c.state);
    }
}
