/*
 * Hands a spin box's text check to a borrowed validator; once that is destroyed, the QPointer is
 * null and any text is acceptable.
 */
#include "Qt/HVLQtGui/CustomSpinBoxBase.h"

CustomSpinBoxBase::CustomSpinBoxBase(QWidget* parent) : QSpinBox(parent) {}

CustomSpinBoxBase::~CustomSpinBoxBase() = default;

void CustomSpinBoxBase::setValidator(QIntValidator* validator) {
    m_validator = validator;
    // A null validator leaves the previous range in force.
    if (m_validator) {
        setRange(m_validator->bottom(), m_validator->top());
    }
}

QValidator::State CustomSpinBoxBase::validate(QString& text, int& position) const {
    if (m_validator) {
        return m_validator->validate(text, position);
    }
    return QValidator::Acceptable;
}
