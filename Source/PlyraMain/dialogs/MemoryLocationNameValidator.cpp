/*
 * Checks a name character by character and stops at the first one outside the permitted set: "A_1"
 * passes, "A 1" is invalid.
 */
#include "PlyraMain/dialogs/MemoryLocationNameValidator.h"

MemoryLocationNameValidator::MemoryLocationNameValidator(QObject* parent) : QValidator(parent) {}

MemoryLocationNameValidator::~MemoryLocationNameValidator() = default;

QValidator::State MemoryLocationNameValidator::validate(QString& text, int&) const {
    for (const QChar c : text) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('_') && c != QLatin1Char('-'))
            return Invalid;
    }
    return Acceptable;
}
