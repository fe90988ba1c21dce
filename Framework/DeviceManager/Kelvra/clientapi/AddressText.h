#pragma once

#include <QString>

namespace LibClientApi {

/// A network address as the projector expects it: each "."-separated part (empty parts kept)
/// without its leading zeros, keeping at least its last character. So 010.001.000.100 becomes
/// 10.1.0.100; a text without "." loses its leading zeros the same way. Nothing else is checked.
QString normalizeAddress(QString text);

}  // namespace LibClientApi
