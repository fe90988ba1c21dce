/*
 * Joins a generated form to the collapsing logic of the base class: the constructor lends it the
 * form's content widget and arrow button, and the setters only restyle the header.
 */
#include "Qt/HVLQtGui/CollapsibleLabelPanel.h"

#include "ui_CollapsibleLabelPanel.h"
#include <QFile>
#include <QSpacerItem>

CollapsibleLabelPanel::CollapsibleLabelPanel(QWidget* parent)
    : CollapsiblePanel(parent), m_ui(std::make_unique<Ui::CollapsibleLabelPanel>()) {
    m_ui->setupUi(this);
    // Both pointers exist only after setupUi; until they are handed over, the base class records
    // its state but has nothing to hide or turn.
    setContentArea(m_ui->contentWidget);
    setCollapseButton(m_ui->collapseButton);
    // An application may supply a header style; without one the platform's look stays.
    QFile styleSheet(QStringLiteral(":/qss/CollapsiblePanel.qss"));
    if (styleSheet.open(QIODevice::ReadOnly)) {
        m_ui->headerWidget->setStyleSheet(QString::fromUtf8(styleSheet.readAll()));
    }
}

CollapsibleLabelPanel::~CollapsibleLabelPanel() = default;

void CollapsibleLabelPanel::setTitle(const QString& title) {
    m_ui->headerLabel->setText(title);
}

void CollapsibleLabelPanel::setHeaderSpacing(int width) {
    m_ui->headerIndent->changeSize(width, 0, QSizePolicy::Fixed, QSizePolicy::Expanding);
    // A spacer item does not tell its layout that its size changed, so without this the old indent
    // could stay.
    m_ui->headerLayout->invalidate();
}

void CollapsibleLabelPanel::removeHeaderWidget() {
    // Removing a widget from a layout leaves it a child of its parent, so it must also be hidden.
    m_ui->line->hide();
    m_ui->verticalLayout->removeWidget(m_ui->line);
}

void CollapsibleLabelPanel::setTitleFont(const QFont& font) {
    m_ui->headerLabel->setFont(font);
}
