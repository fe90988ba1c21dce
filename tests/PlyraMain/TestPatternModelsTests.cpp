/*
 * Checks the option lists behind the test-pattern controls from three sides: the rows each model
 * hands out by role, the static conversions from a row to a drawing or projector value, and the
 * icon pixels. The first two tests run tables of cases through one loop, so a further list or
 * conversion is a further table entry. The icon tests find a pixel of the key hue in a source
 * picture, then look at the same pixel of the icon the model made from it. The last test puts a
 * model into a real combo box, to see which role feeds the menu and which the button.
 */
#include "PlyraMain/dialogs/TestPatternModels.h"
#include "Qt/HVLQtGui/ToolCombo.h"
#include "DialogTestSupport.h"

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// The test-pattern option lists: their rows, texts, defaults and icons, and the conversions of
// chosen rows into what the drawing and the projector expect.

namespace {

using DialogTest::DialogWorld;

// Adds nothing to its base; it gives these tests a suite name of their own and the dialog world's
// set-up.
class TestPatternLists : public DialogWorld {};

QString resource(const char* file) {
    return QStringLiteral(":/Plyra/Resources/") + QString::fromLatin1(file);
}

/// The first pixel of the picture that has the key hue (pure green's).
QPoint firstKeyPixel(const QImage& image) {
    // Scans row by row from the top left and returns (-1, -1) when nothing matches, so callers
    // must check x before they read a pixel there.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Brightness is not compared: a darker green such as (0, 128, 0) has hue 120 and
            // saturation 255 as well and would match.
            if (c.alpha() == 255 && c.hue() == 120 && c.saturation() == 255)
                return {x, y};
        }
    return {-1, -1};
}

/// The first opaque grey pixel of the picture: one the icons leave alone.
QPoint firstGreyPixel(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Saturation 0 covers black and white as well as the greys between them.
            if (c.alpha() == 255 && c.saturation() == 0)
                return {x, y};
        }
    return {-1, -1};
}

// The icon is asked for at the source picture's own size, so that a pixel position found in the
// picture is the same place in the result. The conversion to one format lets whole images be
// compared with ==.
QImage iconImage(const QVariant& value, const QSize& size) {
    return value.value<QIcon>().pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

TEST_F(TestPatternLists, RowsTextsDefaultsAndRowsOutsideTheLists) {
    struct Case {
        const char* name;
        std::shared_ptr<QAbstractListModel> model;
        std::vector<QString> texts;
        int defaultRow;
        bool menuIcons;
    };
    // The order of these cases is tied to the defaults listed after them, which are matched by
    // position.
    const Case cases[] = {
        {"fill",
         std::make_shared<TestPatternFillColorModel>(),
         {"Black", "Gray", "White", "Off"},
         TestPatternFillColorModel::getDefaultIndex(),
         true},
        {"line",
         std::make_shared<TestPatternLineColorModel>(),
         {"Red", "Green", "Blue", "Yellow", "Cyan", "Magenta", "White", "Black", "Alternating"},
         TestPatternLineColorModel::getDefaultIndex(),
         true},
        {"grid",
         std::make_shared<TestPatternGridDensityModel>(),
         {"Borders", "Coarse", "Medium", "Fine", "Grid Lines"},
         TestPatternGridDensityModel::getDefaultIndex(),
         false},
        {"pose grid",
         std::make_shared<PoseTestPatternGridDensityModel>(),
         {"Coarse", "Medium", "Fine"},
         PoseTestPatternGridDensityModel::getDefaultIndex(),
         false},
        {"point size",
         std::make_shared<TestPatternPointSizeModel>(),
         {"Small", "Medium", "Large"},
         TestPatternPointSizeModel::getDefaultIndex(),
         false},
    };
    // Written out by hand as a check on getDefaultIndex(): Black, Alternating, Grid Lines, Fine
    // and Large, in the order of the cases.
    const int defaults[] = {0, 8, 4, 2, 2};
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.defaultRow, defaults[i++]);
        // Fatal on a mismatch, because the loop below uses the model's rows to index the expected
        // texts.
        ASSERT_EQ(c.model->rowCount(), int(c.texts.size()));
        EXPECT_EQ(c.model->rowCount(c.model->index(0, 0)), int(c.texts.size()));  // whatever the parent
        for (int row = 0; row < c.model->rowCount(); ++row) {
            const QModelIndex index = c.model->index(row, 0);
            EXPECT_EQ(c.model->data(index, Qt::DisplayRole).toString(), c.texts[size_t(row)]);
            EXPECT_EQ(c.model->data(index, Qt::EditRole).toString(), c.texts[size_t(row)]);
            EXPECT_FALSE(c.model->data(index, Qt::DecorationRole).value<QIcon>().isNull());
            // The user role carries the menu's icon. Just the two colour lists have one; the other
            // three answer with something that is no icon.
            EXPECT_EQ(c.model->data(index, Qt::UserRole).canConvert<QIcon>(), c.menuIcons);
            EXPECT_FALSE(c.model->data(index, Qt::ToolTipRole).isValid());
        }
        // A row past the end (row 9 of the line colours, row 5 of the grid densities) is invalid.
        const QModelIndex past = c.model->index(c.model->rowCount(), 0);
        // QAbstractListModel::index() returns an invalid index for a row out of range, so these
        // two lines show how data() treats an invalid index, not how it treats a large row.
        EXPECT_FALSE(c.model->data(past, Qt::DisplayRole).isValid());
        EXPECT_FALSE(c.model->data(c.model->index(-1, 0), Qt::DisplayRole).isValid());
    }
    // An index of another model at a row past this list's end is refused too.
    TestPatternLineColorModel line;
    TestPatternGridDensityModel grid;
    // A model of 20 rows hands out valid indexes for rows 9 and 5. They get past a mere isValid()
    // check, so data() has to compare the row with its own count to refuse them.
    struct Tall : QAbstractListModel {
        int rowCount(const QModelIndex& = QModelIndex()) const override { return 20; }
        QVariant data(const QModelIndex&, int) const override { return QVariant(); }
    } tall;
    EXPECT_FALSE(line.data(tall.index(9, 0), Qt::DisplayRole).isValid());
    EXPECT_FALSE(grid.data(tall.index(5, 0), Qt::DisplayRole).isValid());
}

TEST_F(TestPatternLists, RowsBecomeTheValuesOfTheDrawingAndTheProjector) {
    struct Case {
        const char* name;
        std::function<int(int)> convert;
        std::vector<std::pair<int, int>> pairs;
    };
    // Each pair is the input and the expected result, with inputs outside the list included. The
    // grid density and point size are clamped to the nearest end (7 gives 4, -3 gives 1), while
    // the fill falls back to the value of row 0 (7 and -1 give 5) and an unknown colour code to
    // row 1.
    const Case cases[] = {
        {"fill to internal pattern",
         TestPatternFillColorModel::getInternalTestPatternFromIndex,
         {{0, 5}, {1, 4}, {2, 3}, {3, 0}, {7, 5}, {-1, 5}}},
        {"grid density",
         TestPatternGridDensityModel::getGridDensityFromIndex,
         {{-1, 0}, {0, 0}, {2, 2}, {4, 4}, {7, 4}}},
        {"point size", TestPatternPointSizeModel::getPointSizeFromIndex, {{-3, 1}, {0, 1}, {1, 2}, {2, 4}, {9, 4}}},
        {"colour code to row",
         testPatternColourToRow,
         {{0, 1}, {1, 2}, {2, 1}, {3, 4}, {4, 0}, {5, 5}, {6, 3}, {7, 6}, {8, 7}, {9, 8}, {10, 1}, {-4, 1}}},
    };
    for (const Case& c : cases) {
        for (const auto& [in, out] : c.pairs) {
            SCOPED_TRACE(testing::Message() << c.name << " " << in);
            EXPECT_EQ(c.convert(in), out);
        }
    }
    // Row 8, Alternating, has no single colour and is given as black. Rows outside the list, here
    // 12 and -1, give pure green.
    const std::pair<int, QColor> colours[] = {
        {0, Qt::red},   {1, QColor(0, 255, 0)},  {2, Qt::blue},          {3, Qt::yellow},
        {4, Qt::cyan},  {5, Qt::magenta},        {6, Qt::white},         {7, Qt::black},
        {8, Qt::black}, {12, QColor(0, 255, 0)}, {-1, QColor(0, 255, 0)}};
    for (const auto& [row, colour] : colours) {
        SCOPED_TRACE(row);
        EXPECT_EQ(testPatternColourToQColor(row), colour);
        EXPECT_EQ(testPatternColourToQColor(row).alpha(), 255);
    }
}

TEST_F(TestPatternLists, ColourIconsPaintTheKeyHueAndOffClearsIt) {
    const QImage swatch = QImage(resource("testpattern_fill.png")).convertToFormat(QImage::Format_ARGB32);
    const QImage bullet = QImage(resource("bullet_square.png")).convertToFormat(QImage::Format_ARGB32);
    const QImage lines = QImage(resource("testpattern_linecolor.png")).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(swatch.isNull());
    ASSERT_FALSE(bullet.isNull());
    const QPoint swatchKey = firstKeyPixel(swatch);
    const QPoint bulletKey = firstKeyPixel(bullet);
    const QPoint lineKey = firstKeyPixel(lines);
    // firstKeyPixel() answers -1 when a picture holds no key pixel; stopping here keeps the checks
    // below from reading outside the image.
    ASSERT_GE(swatchKey.x(), 0);
    ASSERT_GE(bulletKey.x(), 0);
    ASSERT_GE(lineKey.x(), 0);

    TestPatternFillColorModel fill;
    // The same row is looked at twice below: the decoration role recolours the swatch picture, the
    // user role the bullet picture, and each is read at its own key pixel.
    const std::pair<int, QColor> fills[] = {{0, Qt::black}, {1, QColor("#808080")}, {2, Qt::white}};
    for (const auto& [row, colour] : fills) {
        SCOPED_TRACE(row);
        const QModelIndex index = fill.index(row, 0);
        EXPECT_EQ(iconImage(fill.data(index, Qt::DecorationRole), swatch.size()).pixelColor(swatchKey), colour);
        EXPECT_EQ(iconImage(fill.data(index, Qt::UserRole), bullet.size()).pixelColor(bulletKey), colour);
    }
    // Row 3 is Off: the key area becomes transparent instead of taking a colour.
    const QModelIndex off = fill.index(3, 0);
    EXPECT_EQ(iconImage(fill.data(off, Qt::DecorationRole), swatch.size()).pixelColor(swatchKey).alpha(), 0);
    EXPECT_EQ(iconImage(fill.data(off, Qt::UserRole), bullet.size()).pixelColor(bulletKey).alpha(), 0);
    // Outside the key the picture stays as drawn.
    const QImage offSwatch = iconImage(fill.data(off, Qt::DecorationRole), swatch.size());
    const QPoint outline = firstGreyPixel(swatch);
    ASSERT_GE(outline.x(), 0);
    EXPECT_EQ(offSwatch.pixelColor(outline), swatch.pixelColor(outline));

    // Row 5 is Magenta and row 2 Blue. One is read from the button's picture and the other from
    // the menu's, so both roles of the line list are covered.
    TestPatternLineColorModel line;
    EXPECT_EQ(iconImage(line.data(line.index(5, 0), Qt::DecorationRole), lines.size()).pixelColor(lineKey),
              QColor(Qt::magenta));
    EXPECT_EQ(iconImage(line.data(line.index(2, 0), Qt::UserRole), bullet.size()).pixelColor(bulletKey),
              QColor(Qt::blue));
    // Alternating, row 8, has a bullet picture of its own that is handed out as it is, so here the
    // whole image is compared and not one pixel.
    const QImage alternating = QImage(resource("bullet_square_alternating.png")).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(iconImage(line.data(line.index(8, 0), Qt::UserRole), alternating.size()), alternating);
}

TEST_F(TestPatternLists, AFillComboShowsBulletsInItsMenuAndTheSwatchOnItsButton) {
    TestPatternFillColorModel fill;
    ToolCombo combo;
    combo.setModel(&fill);
    // The default row is 0, which is why the button is compared with row 0 and the text with Black
    // at the end.
    combo.setCurrentIndex(TestPatternFillColorModel::getDefaultIndex());
    const QList<QAction*> entries = combo.menu()->actions();
    ASSERT_EQ(entries.size(), 4);
    // The two pictures are measured separately, since a menu entry is compared at the bullet's
    // size and the button at the swatch's.
    const QSize bulletSize = QImage(resource("bullet_square.png")).size();
    const QSize swatchSize = QImage(resource("testpattern_fill.png")).size();
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(entries[row]->icon().pixmap(bulletSize).toImage().convertToFormat(QImage::Format_ARGB32),
                  iconImage(fill.data(fill.index(row, 0), Qt::UserRole), bulletSize));
    }
    EXPECT_EQ(combo.icon().pixmap(swatchSize).toImage().convertToFormat(QImage::Format_ARGB32),
              iconImage(fill.data(fill.index(0, 0), Qt::DecorationRole), swatchSize));
    EXPECT_EQ(combo.text(), "Black");
}
