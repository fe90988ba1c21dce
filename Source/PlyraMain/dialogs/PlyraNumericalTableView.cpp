#include "PlyraMain/dialogs/PlyraNumericalTableView.h"

#include "PlyraMain/dialogs/PlyraItemDelegate.h"
#include "PlyraMain/dialogs/TableViewHint.h"
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QToolButton>

PlyraNumericalTableView::PlyraNumericalTableView(QWidget* parent) : NumericalTableView(parent) {
    // The view owns its delegate through the object tree.
    setItemDelegate(new PlyraNumericalItemDelegate(this));
    setAlternatingRowColors(true);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setHighlightSections(false);
    PlyraDialogs::fitVerticalHeader(verticalHeader());
    setStyleSheet(QStringLiteral("QTableView { border-bottom: none; border-left: none; border-right: none; }"));
}

PlyraNumericalTableView::~PlyraNumericalTableView() = default;

void PlyraNumericalTableView::setHintText(const QString& hint) {
    m_hint = hint;
    viewport()->update();
}

bool PlyraNumericalTableView::event(QEvent* event) {
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        PlyraDialogs::fitVerticalHeader(verticalHeader());
    return NumericalTableView::event(event);
}

void PlyraNumericalTableView::paintEvent(QPaintEvent* event) {
    NumericalTableView::paintEvent(event);
    PlyraDialogs::paintEmptyTableHint(this, m_hint);
}

QWidget* PlyraNumericalTableView::createCopyPasteButtons(PlyraNumericalTableView* view, bool copy, bool paste) {
    auto* row = new QWidget(view);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const auto addButton = [&](const char* name, const QString& icon, const QString& tip) {
        auto* button = new QToolButton(row);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoRaise(true);
        button->setIcon(QIcon(icon));
        button->setToolTip(tip);
        layout->addWidget(button);
        return button;
    };
    if (copy) {
        QToolButton* button = addButton("copyButton", QStringLiteral(":/Plyra/Resources/copy.png"),
                                        PlyraNumericalTableView::tr("Copy (Ctrl+C)"));
        connect(button, &QToolButton::clicked, view, &NumericalTableView::copy);
    }
    if (paste) {
        QToolButton* button = addButton("pasteButton", QStringLiteral(":/Plyra/Resources/paste.png"),
                                        PlyraNumericalTableView::tr("Paste (Ctrl+V)"));
        connect(button, &QToolButton::clicked, view, &NumericalTableView::paste);
    }
    return row;
}
