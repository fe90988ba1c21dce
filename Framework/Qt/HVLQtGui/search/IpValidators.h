#pragma once

#include "Qt/HVLQtGui/Export.h"
#include <QIntValidator>

/// The check of one octet box of an IPv4 address: a whole number from 0 to 255. A number
/// above 255 is refused as it is typed, not left as an unfinished entry.
class HVLQTGUI_EXPORT IpLineEditValidator : public QIntValidator {
    Q_OBJECT
public:
    explicit IpLineEditValidator(QObject* parent = nullptr);
    ~IpLineEditValidator() override;

    State validate(QString& text, int& position) const override;
};

/// The check of a port box: a whole number from 1 to 65535. Leading zeros are removed from
/// the text as it is typed ("080" becomes "80"), so a text of zeros alone is refused; so is
/// a number above 65535.
class HVLQTGUI_EXPORT IpPortNumberValidator : public QIntValidator {
    Q_OBJECT
public:
    explicit IpPortNumberValidator(QObject* parent = nullptr);
    ~IpPortNumberValidator() override;

    /// Removes the leading zeros of `text` in place, then answers as the integer check does;
    /// Invalid when nothing is left.
    State validate(QString& text, int& position) const override;
};
