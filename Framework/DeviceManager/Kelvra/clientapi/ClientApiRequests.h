#pragma once

// Building blocks of the client's interface operations. Only the client's sources include it.

#include "DeviceManager/Kelvra/clientapi/ClientApiCodes.h"
#include "DeviceManager/Kelvra/clientapi/PqzMessage.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <limits>

namespace LibClientApi {
namespace Requests {

enum : std::uint8_t { Set = 1, Get = 2 };

/// Parameter type octets that answers are checked for.
enum : std::uint8_t { Int8Type = 2, Int16Type = 4, UInt32Type = 5, BoolType = 9, TextType = 12, Utf8Type = 13 };

inline LibKelvra::CPqzMessage make(std::uint16_t oid, std::uint8_t type) {
    LibKelvra::CPqzMessage request;
    request.setOid(oid);
    request.setMessageType(type);
    return request;
}

inline bool succeeded(const LibKelvra::CResultCode& result) {
    return result == ClientCodes::Success;
}

/// Whether `value` can be carried by a parameter of type `T` without losing bits.
template <typename T, typename V>
bool fits(V value) {
    return value >= std::numeric_limits<T>::min() && value <= std::numeric_limits<T>::max();
}

/// A list sent as one text: the texts joined with "|", without escaping.
inline QString joinList(const QStringList& texts) {
    return texts.join(QLatin1Char('|'));
}

/// A text of "|"-joined parts, empty parts kept.
inline QStringList splitList(const QString& text) {
    return text.split(QLatin1Char('|'));
}

/// The number of entries a counted answer can hold: its count, cut to `present` (the entries
/// the answer carries) and 0 when negative, so that a lying count costs nothing.
inline int boundedCount(std::int32_t count, int present) {
    if (count <= 0)
        return 0;
    return count < present ? count : present;
}

}  // namespace Requests
}  // namespace LibClientApi
