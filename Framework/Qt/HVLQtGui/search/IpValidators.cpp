#include "Qt/HVLQtGui/search/IpValidators.h"

IpLineEditValidator::IpLineEditValidator(QObject* parent) : QIntValidator(0, 255, parent) {}

IpLineEditValidator::~IpLineEditValidator() = default;

namespace {

// The integer check answers Intermediate for a number above the top that has no more digits
// than the top; a box that only grows by typing can never bring that back into range.
QValidator::State refuseAboveTop(QValidator::State state, const QString& text, int top) {
    if (state != QValidator::Intermediate)
        return state;
    bool number = false;
    const qlonglong value = text.toLongLong(&number);
    return number && value > top ? QValidator::Invalid : state;
}

}  // namespace

QValidator::State IpLineEditValidator::validate(QString& text, int& position) const {
    return refuseAboveTop(QIntValidator::validate(text, position), text, top());
}

IpPortNumberValidator::IpPortNumberValidator(QObject* parent) : QIntValidator(1, 65535, parent) {}

IpPortNumberValidator::~IpPortNumberValidator() = default;

QValidator::State IpPortNumberValidator::validate(QString& text, int& position) const {
    int zeros = 0;
    while (zeros < text.size() && text.at(zeros) == QLatin1Char('0'))
        ++zeros;
    if (zeros > 0) {
        text.remove(0, zeros);
        position = qMax(0, position - zeros);
    }
    if (text.isEmpty())
        return Invalid;
    return refuseAboveTop(QIntValidator::validate(text, position), text, top());
}
