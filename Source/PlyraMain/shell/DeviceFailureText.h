#pragma once

#include "PlyraMain/Export.h"
#include <QString>

#include <exception>

/// The texts with which the main window tells the user that a device refused or failed.
namespace DeviceFailureText {

/// The device's own words for a failure: the message of the system's exceptions (without the
/// place it was raised), a standard exception's what(), else "(...) No details". Never throws.
PLYRAMAIN_EXPORT QString of(std::exception_ptr failure) noexcept;

/// `message` as a message box shows it literally. Message boxes take a text for rich text when
/// its first line holds a tag or an escaped character; such a text (one a device's words made
/// so) is escaped, its line breaks kept. Any other text is answered unchanged.
PLYRAMAIN_EXPORT QString literal(const QString& message);

}  // namespace DeviceFailureText
