#pragma once

#include "PlyraMain/Export.h"
#include <QAbstractListModel>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <set>
#include <vector>

class ProjectorWidget;

// The colours in which the selected control points of a projector are drawn on its test
// pattern: one table of seven colours and a last "Mixed" entry, shared by the ribbon's list model
// and the projector widget's menu. Each entry's identifier is the colour value a projector
// widget holds (1 Blue ... 7 White; -1 for the mixed entry).

/// The icon of `row` for `role` (Qt::UserRole: the square of the entry's colour; other roles:
/// the points picture in that colour; the last row while `mixed`: the mixed-points picture; a
/// row outside the table: an empty icon).
PLYRAMAIN_EXPORT QIcon selectedPointsColourIcon(int role, int row, bool mixed);
/// The row of the first entry with colour `identifier`, or -1 (so -1 gives the mixed row, 7).
PLYRAMAIN_EXPORT int selectedPointsColourIndex(int identifier);
/// The colour identifier of `row`; -1 for the mixed row and for a row outside the table.
PLYRAMAIN_EXPORT int selectedPointsColourAt(int row);
/// The name of `row` ("Blue" ... "White", the mixed entry's text); empty outside the table.
PLYRAMAIN_EXPORT QString selectedPointsColourName(int row);
/// The number of colours a widget can take (the table without its mixed entry): 7.
PLYRAMAIN_EXPORT int selectedPointsColourCount();

/// The list behind the ribbon's selected-points colour combo: the colours, the one the selected
/// projector widgets share as the current row, a mixed row when they differ, and the chosen row
/// applied to all of them. Widgets it holds may be deleted before the next `setSelectedWidgets`:
/// it skips them. UI thread only.
class PLYRAMAIN_EXPORT ShowSelectedPointsModel : public QAbstractListModel {
    Q_OBJECT

public:
    ShowSelectedPointsModel();
    ~ShowSelectedPointsModel() override;

    /// 8 while the selected widgets differ (the mixed row shows), else 7.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    /// Display and edit roles: the entry's name; every other role: its icon
    /// (`selectedPointsColourIcon`).
    QVariant data(const QModelIndex& index, int role) const override;

    /// The row of the colour the selected widgets share, the mixed row when they differ, -1
    /// with no widget or a colour outside the table.
    int currentIndex() const { return m_current; }
    /// The row a combo starts on: 5 ("Yellow"), or the mixed row while mixed.
    int defaultIndex() const;
    bool isMixed() const { return m_mixed; }

    /// Takes the widgets of the projector selection (the model does not own them) and
    /// recomputes the current row.
    void setSelectedWidgets(const std::set<ProjectorWidget*>& widgets);

public Q_SLOTS:
    /// Recomputes whether the widgets differ and the current row, inside a model reset.
    void selectedProjectorPointColourChanged();
    /// Makes `widgetIndex` the current row and gives every selected widget its colour; choosing
    /// the mixed row while mixed changes nothing.
    void widgetItemChanged(int widgetIndex);

private:
    std::vector<QPointer<ProjectorWidget>> m_widgets;  // in the set's order; borrowed
    bool m_mixed = false;
    int m_current = -1;
};
