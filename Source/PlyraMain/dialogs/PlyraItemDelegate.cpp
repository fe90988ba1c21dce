#include "PlyraMain/dialogs/PlyraItemDelegate.h"

#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QSpinBox>
#include <QStringList>

PlyraItemDelegate::PlyraItemDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

PlyraItemDelegate::~PlyraItemDelegate() = default;

QWidget* PlyraItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(editor)) {
        bool ok = false;
        const int decimals = index.data(PlyraEditorRole::Decimals).toInt(&ok);
        if (ok)
            spin->setDecimals(decimals);
        const double minimum = index.data(PlyraEditorRole::Minimum).toDouble(&ok);
        if (ok)
            spin->setMinimum(minimum);
        const double maximum = index.data(PlyraEditorRole::Maximum).toDouble(&ok);
        if (ok)
            spin->setMaximum(maximum);
        const double step = index.data(PlyraEditorRole::SingleStep).toDouble(&ok);
        if (ok)
            spin->setSingleStep(step);
    } else if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
        bool ok = false;
        const int minimum = index.data(PlyraEditorRole::Minimum).toInt(&ok);
        if (ok)
            spin->setMinimum(minimum);
        const int maximum = index.data(PlyraEditorRole::Maximum).toInt(&ok);
        if (ok)
            spin->setMaximum(maximum);
        const int step = index.data(PlyraEditorRole::SingleStep).toInt(&ok);
        if (ok)
            spin->setSingleStep(step);
    }
    return editor;
}

PlyraNumericalItemDelegate::PlyraNumericalItemDelegate(QObject* parent)
    : PlyraItemDelegate(parent),
      m_font(chooseCellFamily([](const QString& family) { return QFont(family).exactMatch(); })) {}

PlyraNumericalItemDelegate::~PlyraNumericalItemDelegate() = default;

QString PlyraNumericalItemDelegate::chooseCellFamily(const std::function<bool(const QString& family)>& isExactMatch) {
    for (const QString& family : {QStringLiteral("Consolas"), QStringLiteral("Source Code Pro")}) {
        if (isExactMatch(family))
            return family;
    }
    return QStringLiteral("Courier New");
}

void PlyraNumericalItemDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    option->font = m_font.resolve(option->font);
    option->fontMetrics = QFontMetrics(option->font);
    QStyledItemDelegate::initStyleOption(option, index);
}
