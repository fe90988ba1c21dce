#pragma once

#include "Common/Export.h"
#include <string>
#include <string_view>

namespace Common {

/// Makes a text usable inside a file name: every run of one or more backslashes and every
/// ":", "*", "/" and "?" (and, when `replaceDots` is set, every ".") is replaced by
/// `replacement`, left to right; everything else is copied.
COMMON_LOCAL std::string sanitizeFileName(std::string_view text, bool replaceDots, std::string_view replacement);

/// The form the device plug-ins use: dots are replaced too.
COMMON_LOCAL std::string sanitizeFileName(std::string_view text, std::string_view replacement);

}  // namespace Common
