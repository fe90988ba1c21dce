#pragma once

#include "Qt/HVLQtGui/Export.h"
#include <QIntValidator>
#include <QPointer>
#include <QSpinBox>

/// A spin box whose text check and range come from an integer validator (the port fields).
/// Without a validator any text is acceptable. UI thread only.
class HVLQTGUI_EXPORT CustomSpinBoxBase : public QSpinBox {
    Q_OBJECT
public:
    explicit CustomSpinBoxBase(QWidget* parent = nullptr);
    ~CustomSpinBoxBase() override;

    /// Checks the text with `validator` (borrowed) and takes its bottom and top as the range.
    void setValidator(QIntValidator* validator);
    /// The validator's verdict, or Acceptable without one.
    QValidator::State validate(QString& text, int& position) const override;

private:
    QPointer<QIntValidator> m_validator;  // borrowed
};
