#pragma once

#include "Qt/HVLQtGui/Export.h"
#include <QModelIndex>
#include <QPointer>
#include <QToolButton>

class QAbstractItemModel;
class QMenu;
class QSignalMapper;

/// A tool button that works like a combo box: its pop-up menu lists the rows of a list model
/// (column 0), choosing an entry makes it current, and the button shows the current item's
/// icon, text or both. The button looks pressed exactly while its menu is open.
/// UI thread only.
class HVLQTGUI_EXPORT ToolCombo : public QToolButton {
    Q_OBJECT
public:
    explicit ToolCombo(QWidget* parent = nullptr);
    ~ToolCombo() override;

    /// Lists the rows of `model` (not owned; null for none) and follows its resets. The current
    /// index stays as it was and the button is not updated.
    void setModel(QAbstractItemModel* model);
    /// 1 icon only, 2 text only, 3 icon and text; takes effect at the next button update.
    void setDisplayMode(int mode);
    /// The current row, -1 for none.
    int currentIndex() const;

public Q_SLOTS:
    /// Makes `index` current and shows it on the button; the current value again does nothing.
    void setCurrentIndex(int index);
    /// Opens the menu below the button and checks the button while it is open.
    void showPopUpMenu();
    /// Unchecks the button when its menu closes.
    void onMenuHidden();

Q_SIGNALS:
    /// The user chose the entry `index`, also when it was current already.
    void activated(int index);
    /// The current index changed, by the user or by setCurrentIndex.
    void currentIndexChanged(int index);

protected Q_SLOTS:
    /// The user chose the menu entry of row `index`.
    void menuEntrySelected(int index);
    /// Rebuilds the menu, unless it is open at that moment.
    void modelReset();
    /// Nothing to do before a reset; kept as the counterpart of modelReset.
    void modelAboutToBeReset();

private:
    void rebuildMenu();
    void updateButton(const QModelIndex& index);

    QPointer<QAbstractItemModel> m_model;  // borrowed
    int m_currentIndex = -1;
    QMenu* m_menu = nullptr;            // owned (child of this button)
    QSignalMapper* m_mapper = nullptr;  // owned (child of this button)
    int m_displayMode = 3;
};
