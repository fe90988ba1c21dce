#pragma once

#include "PlyraMain/Export.h"
#include <QFont>
#include <QStyledItemDelegate>
#include <functional>

/// The model roles through which a numeric cell tells its spin-box editor how to edit.
namespace PlyraEditorRole {
constexpr int Decimals = Qt::UserRole;  // int, double spin boxes only
constexpr int Minimum = Qt::UserRole + 1;
constexpr int Maximum = Qt::UserRole + 2;
constexpr int SingleStep = Qt::UserRole + 3;
}  // namespace PlyraEditorRole

/// Sets up the spin boxes that QStyledItemDelegate makes for numbers from the editor roles:
/// a double spin box takes decimals first (so its limits are rounded to them), then minimum,
/// maximum and step; an integer spin box takes minimum, maximum and step. Roles the model
/// leaves invalid keep the spin box's own values; other editors are left as made.
/// UI thread only.
class PLYRAMAIN_EXPORT PlyraItemDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit PlyraItemDelegate(QObject* parent = nullptr);
    ~PlyraItemDelegate() override;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

/// PlyraItemDelegate drawing its cells in a monospace font: "Consolas" where the system has it
/// exactly, else "Source Code Pro", else "Courier New" (requested whether present or not). A
/// font the model gives through its font role still wins. UI thread only.
class PLYRAMAIN_EXPORT PlyraNumericalItemDelegate : public PlyraItemDelegate {
    Q_OBJECT

public:
    explicit PlyraNumericalItemDelegate(QObject* parent = nullptr);
    ~PlyraNumericalItemDelegate() override;

    /// The font family the cells ask for, the first of the three that `isExactMatch` accepts
    /// ("Courier New" when it accepts none).
    static QString chooseCellFamily(const std::function<bool(const QString& family)>& isExactMatch);
    /// The cell font in use.
    QFont cellFont() const { return m_font; }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    QFont m_font;
};
