/*
 * Maps between list rows, colour identifiers, names and icons through one constant table, and
 * builds the ribbon's list model on it. The model compares the colours of the selected widgets to
 * find its current row and whether the mixed row shows. A row chosen by the user goes the other
 * way, from the table to the widgets.
 */
#include "PlyraMain/shell/ShowSelectedPointsModel.h"
#include "PlyraMain/canvas/ProjectorWidget.h"
#include "PlyraMain/shell/PlyraResourcePaths.h"
#include "Qt/HVLQtGui/IconHelpers.h"

#include <QColor>
#include <QString>

namespace {

struct ColourEntry {
    const char* name;
    Qt::GlobalColor colour;
    int identifier;
};

// A constant table: the model and the projector widget's menu read it, nothing writes it.
const ColourEntry kColours[] = {
    {"Blue", Qt::blue, 1},       {"Green", Qt::green, 2},
    {"Cyan", Qt::cyan, 3},       {"Red", Qt::red, 4},
    {"Magenta", Qt::magenta, 5}, {"Yellow", Qt::yellow, 6},
    {"White", Qt::white, 7},     {"Mixed (multiple projectors selected)", Qt::black, -1},
};
constexpr int kEntryCount = static_cast<int>(sizeof(kColours) / sizeof(kColours[0]));
// The mixed entry must stay last: its row, 8 - 1 = 7, is also the number of real colours, and
// rowCount hides it by leaving off the end.
constexpr int kMixedRow = kEntryCount - 1;
// Depends on the table's order, so moving entries means changing this number too.
constexpr int kDefaultRow = 5;  // "Yellow", the colour of a new projector widget

bool inTable(int row) {
    return row >= 0 && row < kEntryCount;
}

}  // namespace

QIcon selectedPointsColourIcon(int role, int row, bool mixed) {
    if (!inTable(row))
        return QIcon();
    if (mixed && row == kMixedRow)
        return QIcon(QString::fromLatin1(PlyraResourcePaths::kSelectedPointsMixed));
    const QColor colour(kColours[row].colour);
    if (role == Qt::UserRole)
        return recolorIcon(QString::fromLatin1(PlyraResourcePaths::kColourSquare), colour);
    return recolorIcon(QString::fromLatin1(PlyraResourcePaths::kSelectedPointsColour), colour);
}

// Rows and identifiers differ: identifier 4 (Red) is found in row 3.
int selectedPointsColourIndex(int identifier) {
    for (int row = 0; row < kEntryCount; ++row)
        if (kColours[row].identifier == identifier)
            return row;
    return -1;
}

int selectedPointsColourAt(int row) {
    return inTable(row) ? kColours[row].identifier : -1;
}

QString selectedPointsColourName(int row) {
    return inTable(row) ? QString::fromLatin1(kColours[row].name) : QString();
}

int selectedPointsColourCount() {
    return kMixedRow;
}

ShowSelectedPointsModel::ShowSelectedPointsModel() = default;

ShowSelectedPointsModel::~ShowSelectedPointsModel() = default;

int ShowSelectedPointsModel::rowCount(const QModelIndex& parent) const {
    // A flat list: no row has children.
    if (parent.isValid())
        return 0;
    return m_mixed ? kEntryCount : kEntryCount - 1;
}

QVariant ShowSelectedPointsModel::data(const QModelIndex& index, int role) const {
    const int row = index.row();
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return inTable(row) ? QVariant(QString::fromLatin1(kColours[row].name)) : QVariant();
    return QVariant(selectedPointsColourIcon(role, row, m_mixed));
}

int ShowSelectedPointsModel::defaultIndex() const {
    return m_mixed ? rowCount() - 1 : kDefaultRow;
}

// The widgets are kept as QPointers, which turn null when a widget is deleted.
void ShowSelectedPointsModel::setSelectedWidgets(const std::set<ProjectorWidget*>& widgets) {
    m_widgets.assign(widgets.begin(), widgets.end());
    selectedProjectorPointColourChanged();
}

void ShowSelectedPointsModel::selectedProjectorPointColourChanged() {
    // A full reset, because the row count itself can switch between 7 and 8.
    beginResetModel();
    m_mixed = false;
    bool any = false;
    int reference = -1;
    for (const QPointer<ProjectorWidget>& widget : m_widgets) {
        if (!widget)
            continue;
        const int colour = widget->getTestPatternColour();
        // The first live widget sets the reference; one differing widget is enough to settle the
        // matter. With colours 4, 4, 6 the third makes the model mixed.
        if (!any) {
            any = true;
            reference = colour;
        } else if (colour != reference) {
            m_mixed = true;
            break;
        }
    }
    // The -1 must be caught here, since looking it up in the table would find the mixed entry and
    // return row 7.
    if (!any || reference == -1)
        m_current = -1;
    else if (m_mixed)
        m_current = kMixedRow;
    else
        m_current = selectedPointsColourIndex(reference);
    endResetModel();
}

void ShowSelectedPointsModel::widgetItemChanged(int widgetIndex) {
    m_current = widgetIndex;
    // A negative row means no choice: it is remembered, but no widget is changed.
    if (widgetIndex < 0)
        return;
    if (m_mixed && widgetIndex == kMixedRow)
        return;
    // Row 3, for example, gives colour 4 to each widget that still exists.
    const int colour = selectedPointsColourAt(widgetIndex);
    for (const QPointer<ProjectorWidget>& widget : m_widgets)
        if (widget)
            widget->setTestPatternColour(colour);
}
