/*
 * Builds a pop-up menu from a list model and keeps a current row in step with the button's face.
 * Every model change or closed-menu reset goes through rebuildMenu(), which ties each action to
 * its row number in the signal mapper. A chosen action then travels through the mapper to
 * menuEntrySelected(), while code sets the row through setCurrentIndex(); both refresh the button
 * before they emit. Rebuilding the menu touches neither the current row nor the button.
 */
#include "Qt/HVLQtGui/ToolCombo.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSignalMapper>

namespace {

constexpr int kIconOnly = 1;
constexpr int kTextOnly = 2;
constexpr int kIconAndText = 3;

// A pixmap becomes an icon; anything else that converts to one is taken as it is; the rest
// gives an empty icon.
QIcon iconOf(const QVariant& value) {
    if (value.type() == QVariant::Pixmap) {
        return QIcon(value.value<QPixmap>());
    }
    if (value.canConvert<QIcon>()) {
        return value.value<QIcon>();
    }
    return QIcon();
}

}  // namespace

ToolCombo::ToolCombo(QWidget* parent) : QToolButton(parent), m_mapper(new QSignalMapper(this)) {
    setCheckable(true);
    setPopupMode(QToolButton::MenuButtonPopup);
    connect(this, &QToolButton::clicked, this, &ToolCombo::showPopUpMenu);
    connect(m_mapper, &QSignalMapper::mappedInt, this, &ToolCombo::menuEntrySelected);
}

ToolCombo::~ToolCombo() = default;

void ToolCombo::setModel(QAbstractItemModel* model) {
    // The guarded pointer turns null when the model is destroyed, so a model already gone is not
    // disconnected.
    if (m_model) {
        disconnect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, &ToolCombo::modelAboutToBeReset);
        disconnect(m_model, &QAbstractItemModel::modelReset, this, &ToolCombo::modelReset);
    }
    m_model = model;
    if (m_model) {
        connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, &ToolCombo::modelAboutToBeReset);
        connect(m_model, &QAbstractItemModel::modelReset, this, &ToolCombo::modelReset);
    }
    rebuildMenu();
}

void ToolCombo::setDisplayMode(int mode) {
    m_displayMode = mode;
}

int ToolCombo::currentIndex() const {
    return m_currentIndex;
}

void ToolCombo::setCurrentIndex(int index) {
    if (index == m_currentIndex) {
        return;
    }
    if (m_model) {
        // A row outside the model, such as -1, gives an invalid index, which updateButton() shows
        // as "..." in the modes with text. Without a model the number is still stored and
        // announced.
        updateButton(m_model->index(index, 0));
    }
    m_currentIndex = index;
    Q_EMIT currentIndexChanged(index);
}

void ToolCombo::showPopUpMenu() {
    if (!m_menu) {
        return;
    }
    setChecked(true);
    // popup() returns at once, so the button is unchecked later, by onMenuHidden().
    m_menu->popup(mapToGlobal(contentsRect().bottomLeft()));
}

void ToolCombo::onMenuHidden() {
    setChecked(false);
}

void ToolCombo::menuEntrySelected(int index) {
    if (!m_model) {
        return;
    }
    updateButton(m_model->index(index, 0));
    // Emitted before the current row changes: choosing row 2 while 0 is current sends activated(2)
    // with currentIndex() still 0, then currentIndexChanged(2).
    Q_EMIT activated(index);
    if (index == m_currentIndex) {
        return;
    }
    m_currentIndex = index;
    Q_EMIT currentIndexChanged(index);
}

void ToolCombo::modelReset() {
    // An open menu stays as it is: rebuilding it would close it under the user's pointer.
    if (m_menu && m_menu->isVisible()) {
        return;
    }
    rebuildMenu();
}

void ToolCombo::modelAboutToBeReset() {}

void ToolCombo::rebuildMenu() {
    // The button lets go of the menu before it is deleted; the menu's actions go with it, and
    // their mappings too.
    QToolButton::setMenu(nullptr);
    delete m_menu;
    m_menu = nullptr;
    if (!m_model || m_model->rowCount() < 1) {
        return;
    }
    m_menu = new QMenu(this);
    for (int r = 0; r < m_model->rowCount(); ++r) {
        const QModelIndex index = m_model->index(r, 0);
        const QString text = m_model->data(index, Qt::DisplayRole).toString();
        // The menu prefers an icon under UserRole and falls back to DecorationRole, whereas the
        // button's face reads DecorationRole alone.
        QVariant iconValue = m_model->data(index, Qt::UserRole);
        if (!iconValue.isValid()) {
            iconValue = m_model->data(index, Qt::DecorationRole);
        }
        const QString toolTip = m_model->data(index, Qt::ToolTipRole).toString();
        QAction* action = m_menu->addAction(iconOf(iconValue), text);
        connect(action, &QAction::triggered, m_mapper, qOverload<>(&QSignalMapper::map));
        if (!toolTip.isEmpty()) {
            action->setToolTip(toolTip);
        }
        m_mapper->setMapping(action, r);
    }
    QToolButton::setMenu(m_menu);
    connect(m_menu, &QMenu::aboutToHide, this, &ToolCombo::onMenuHidden);
}

// Only the parts the display mode shows are written. The other part, and the icon of an item
// without a decoration, keep their previous content.
void ToolCombo::updateButton(const QModelIndex& index) {
    const bool showsText = m_displayMode == kTextOnly || m_displayMode == kIconAndText;
    const bool showsIcon = m_displayMode == kIconOnly || m_displayMode == kIconAndText;
    if (!index.isValid()) {
        if (showsText) {
            setText(QStringLiteral("..."));
        }
        return;
    }
    if (showsText) {
        setText(index.data(Qt::DisplayRole).toString());
    }
    if (showsIcon) {
        const QVariant decoration = index.data(Qt::DecorationRole);
        if (!decoration.isNull()) {
            setIcon(iconOf(decoration));
        }
    }
}
