/*
 * Supplies the fixed rows of the test pattern option lists from constant tables and turns rows
 * into drawing values. Each data() call first checks the index, then builds the text or icon for
 * the role from the table entry. The models hold no state of their own, so the position in a table
 * is the only link between a row, its default index and the conversion functions. Reordering a
 * table therefore means changing these functions with it.
 */
#include "PlyraMain/dialogs/TestPatternModels.h"

#include "Qt/HVLQtGui/IconHelpers.h"
#include <QCoreApplication>
#include <QIcon>

#include <array>
#include <iterator>

namespace {

QString resource(const char* file) {
    return QStringLiteral(":/Plyra/Resources/") + QString::fromLatin1(file);
}

// Guards each table access: the row is used as an array index right after this test, so a row
// equal to `count` must already fail.
bool isRow(const QModelIndex& index, int count) {
    return index.isValid() && index.column() == 0 && index.row() >= 0 && index.row() < count;
}

/// A list whose rows are a text and a plain button icon.
struct PlainRow {
    // The untranslated source text; it is translated each time it is read, so a later language
    // change shows up on the next read.
    const char* text;
    const char* icon;
};

// Shared by the grid density and point size models. `context` must equal the context in the
// table's QT_TRANSLATE_NOOP entries, or the translation is not found and the source text appears.
QVariant plainData(const PlainRow* rows, int count, const QModelIndex& index, int role, const char* context) {
    if (!isRow(index, count))
        return QVariant();
    const PlainRow& row = rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return QCoreApplication::translate(context, row.text);
    case Qt::DecorationRole: return QIcon(resource(row.icon));
    default: return QVariant();
    }
}

struct FillRow {
    const char* text;
    const char* colour;  // null: the key colour cleared
};
// getInternalTestPatternFromIndex depends on this order.
constexpr std::array<FillRow, 4> kFillRows{{
    {QT_TRANSLATE_NOOP("TestPatternFillColorModel", "Black"), "#000000"},
    {QT_TRANSLATE_NOOP("TestPatternFillColorModel", "Gray"), "#808080"},
    {QT_TRANSLATE_NOOP("TestPatternFillColorModel", "White"), "#FFFFFF"},
    {QT_TRANSLATE_NOOP("TestPatternFillColorModel", "Off"), nullptr},
}};

struct LineRow {
    const char* text;
    const char* colour;
};
// testPatternColourToRow returns positions in this list, so the order must match its cases.
constexpr std::array<LineRow, 9> kLineRows{{
    {QT_TRANSLATE_NOOP("TestPatternLineColorModel", "Red"), "#FF0000"},
    {QT_TRANSLATE_NOOP("TestPatternLineColorModel", "Green"), "#00FF00"},
    {QT_TRANSLATE_NOOP("TestPatternLineColorModel", "Blue"), "#0000FF"},
    {QT_TRANSLATE_NOOP("TestPatternLineColorModel", "Yellow"), "#FFFF00"},
    {QT_TRANSLATE_NOOP("TestPatternLineColorModel", "Cyan"), "#00FFFF"},
    {QT_TRANSLATE_NOOP("TestPatternLineColorModel", "Magenta"), "#FF00FF"},
    {QT_TRANSLATE_NOOP("TestPatternLineColorModel", "White"), "#FFFFFF"},
    {QT_TRANSLATE_NOOP("TestPatternLineColorModel", "Black"), "#000000"},
    {QT_TRANSLATE_NOOP("TestPatternLineColorModel", "Alternating"), "#000000"},
}};
// Position of "Alternating" in kLineRows; it selects the special icons and is the default row.
constexpr int kAlternatingRow = 8;

// getGridDensityFromIndex passes the row on as the density value, so the order here is also the
// numbering of the densities.
constexpr PlainRow kGridRows[] = {
    {QT_TRANSLATE_NOOP("TestPatternGridDensityModel", "Borders"), "testpattern_outlines.png"},
    {QT_TRANSLATE_NOOP("TestPatternGridDensityModel", "Coarse"), "griddensity_coarse.png"},
    {QT_TRANSLATE_NOOP("TestPatternGridDensityModel", "Medium"), "griddensity_medium.png"},
    {QT_TRANSLATE_NOOP("TestPatternGridDensityModel", "Fine"), "griddensity_fine.png"},
    {QT_TRANSLATE_NOOP("TestPatternGridDensityModel", "Grid Lines"), "griddensity_warplines.png"},
};
// Lacks "Borders" and "Grid Lines", so the numbers shift: "Coarse" is row 0 here but row 1 in
// kGridRows. A row of one list must not be used for the other.
constexpr PlainRow kPoseGridRows[] = {
    {QT_TRANSLATE_NOOP("PoseTestPatternGridDensityModel", "Coarse"), "griddensity_coarse.png"},
    {QT_TRANSLATE_NOOP("PoseTestPatternGridDensityModel", "Medium"), "griddensity_medium.png"},
    {QT_TRANSLATE_NOOP("PoseTestPatternGridDensityModel", "Fine"), "griddensity_fine.png"},
};
constexpr PlainRow kPointRows[] = {
    {QT_TRANSLATE_NOOP("TestPatternPointSizeModel", "Small"), "testpattern_small.png"},
    {QT_TRANSLATE_NOOP("TestPatternPointSizeModel", "Medium"), "testpattern_medium.png"},
    {QT_TRANSLATE_NOOP("TestPatternPointSizeModel", "Large"), "testpattern_large.png"},
};

}  // namespace

TestPatternFillColorModel::TestPatternFillColorModel() = default;
TestPatternFillColorModel::~TestPatternFillColorModel() = default;

int TestPatternFillColorModel::rowCount(const QModelIndex&) const {
    return int(kFillRows.size());
}

QVariant TestPatternFillColorModel::data(const QModelIndex& index, int role) const {
    if (!isRow(index, rowCount()))
        return QVariant();
    const FillRow& row = kFillRows[size_t(index.row())];
    // Both icon roles differ only in the image file. A row with a colour has the image recoloured
    // with it; "Off" has none, so the key colour is made transparent instead.
    const auto icon = [&](const char* file) {
        return row.colour ? recolorIcon(resource(file), QColor(QString::fromLatin1(row.colour)))
                          : makeKeyColourTransparent(resource(file));
    };
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return QCoreApplication::translate("TestPatternFillColorModel", row.text);
    case Qt::DecorationRole: return icon("testpattern_fill.png");
    case Qt::UserRole: return icon("bullet_square.png");
    default: return QVariant();
    }
}

int TestPatternFillColorModel::getDefaultIndex() {
    return 0;
}

int TestPatternFillColorModel::getInternalTestPatternFromIndex(int row) {
    // "Gray" gives 4, "White" 3 and "Off" 0. "Black", row 0, has no case of its own and gets 5
    // from the default, as does -1 for no selection.
    switch (row) {
    case 1: return 4;
    case 2: return 3;
    case 3: return 0;
    default: return 5;
    }
}

TestPatternLineColorModel::TestPatternLineColorModel() = default;
TestPatternLineColorModel::~TestPatternLineColorModel() = default;

int TestPatternLineColorModel::rowCount(const QModelIndex&) const {
    return int(kLineRows.size());
}

QVariant TestPatternLineColorModel::data(const QModelIndex& index, int role) const {
    if (!isRow(index, rowCount()))
        return QVariant();
    const int r = index.row();
    const LineRow& row = kLineRows[size_t(r)];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return QCoreApplication::translate("TestPatternLineColorModel", row.text);
    case Qt::DecorationRole:
        // "Alternating" has its own image because its table colour is plain black, and tinting
        // with that would make it look like the "Black" row.
        return r == kAlternatingRow ? QIcon(resource("testpattern_linecolor_alternating.png"))
                                    : recolorIcon(resource("testpattern_linecolor.png"), testPatternColourToQColor(r));
    case Qt::UserRole:
        return r == kAlternatingRow ? QIcon(resource("bullet_square_alternating.png"))
                                    : recolorIcon(resource("bullet_square.png"), testPatternColourToQColor(r));
    default: return QVariant();
    }
}

int TestPatternLineColorModel::getDefaultIndex() {
    return kAlternatingRow;
}

TestPatternGridDensityModel::TestPatternGridDensityModel() = default;
TestPatternGridDensityModel::~TestPatternGridDensityModel() = default;

int TestPatternGridDensityModel::rowCount(const QModelIndex&) const {
    return int(std::size(kGridRows));
}

QVariant TestPatternGridDensityModel::data(const QModelIndex& index, int role) const {
    return plainData(kGridRows, rowCount(), index, role, "TestPatternGridDensityModel");
}

int TestPatternGridDensityModel::getDefaultIndex() {
    // "Grid Lines", the last row of kGridRows.
    return 4;
}

int TestPatternGridDensityModel::getGridDensityFromIndex(int row) {
    // Out-of-range rows go to the nearest end: -1 gives 0 and 7 gives 4.
    return row < 0 ? 0 : (row > 4 ? 4 : row);
}

PoseTestPatternGridDensityModel::PoseTestPatternGridDensityModel() = default;
PoseTestPatternGridDensityModel::~PoseTestPatternGridDensityModel() = default;

int PoseTestPatternGridDensityModel::rowCount(const QModelIndex&) const {
    return int(std::size(kPoseGridRows));
}

QVariant PoseTestPatternGridDensityModel::data(const QModelIndex& index, int role) const {
    return plainData(kPoseGridRows, rowCount(), index, role, "PoseTestPatternGridDensityModel");
}

int PoseTestPatternGridDensityModel::getDefaultIndex() {
    // "Fine", the last row of the shorter pose list.
    return 2;
}

TestPatternPointSizeModel::TestPatternPointSizeModel() = default;
TestPatternPointSizeModel::~TestPatternPointSizeModel() = default;

int TestPatternPointSizeModel::rowCount(const QModelIndex&) const {
    return int(std::size(kPointRows));
}

QVariant TestPatternPointSizeModel::data(const QModelIndex& index, int role) const {
    return plainData(kPointRows, rowCount(), index, role, "TestPatternPointSizeModel");
}

int TestPatternPointSizeModel::getDefaultIndex() {
    return 2;
}

int TestPatternPointSizeModel::getPointSizeFromIndex(int row) {
    // No selection (-1) is treated like "Small". The sizes double from row to row: 1, 2, 4.
    if (row <= 0)
        return 1;
    return row == 1 ? 2 : 4;
}

QColor testPatternColourToQColor(int row) {
    // The fallback is the same green as row 1, which is also the row testPatternColourToRow falls
    // back to.
    if (row < 0 || row >= int(kLineRows.size()))
        return QColor(0, 255, 0);
    return QColor(QString::fromLatin1(kLineRows[size_t(row)].colour));
}

int testPatternColourToRow(int colourCode) {
    // Codes follow the red, green and blue bits; rows follow the list.
    switch (colourCode) {
    case 1: return 2;
    case 2: return 1;
    case 3: return 4;
    case 4: return 0;
    case 5: return 5;
    // Blue counts 1, green 2 and red 4, so 6 is red plus green: yellow, which is row 3 of the
    // list.
    case 6: return 3;
    case 7: return 6;
    // Black and alternating lie above the three colour bits, with codes 8 and 9. Code 0, with no
    // bit set, takes the default and gives "Green".
    case 8: return 7;
    case 9: return 8;
    default: return 1;
    }
}
