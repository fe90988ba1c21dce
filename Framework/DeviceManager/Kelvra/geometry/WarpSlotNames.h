#pragma once

#include "DeviceManager/Kelvra/Export.h"
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The naming rule of the warp files that stand for warp slots: namespace + "." + slot number in
// decimal + "." + slot name + extension ("Quillon.3.Dome.K7VW"). The names come from the
// projector's file list; nothing here keeps state.
namespace Halvane::KelvraDevice {

/// A warp slot read from a file name.
struct WarpSlotName {
    std::int32_t number = 0;
    std::string name;  ///< may be empty or hold further dots
};

/// The slot of `baseName` (a file name without its extension) in `warpNamespace`: it begins with
/// the namespace (the empty one always matches), then ".", a decimal number as a stream reads it
/// (leading blanks, a sign; nothing after it), "." and the slot name. None otherwise.
KELVRADEVICE_EXPORT std::optional<WarpSlotName> parseWarpSlotFileName(std::string_view baseName,
                                                                      std::string_view warpNamespace);

/// namespace + "." + number ("-2" for a negative one) + "." + slot name; the caller appends the
/// extension.
KELVRADEVICE_EXPORT std::string makeWarpSlotFileName(std::string_view warpNamespace, std::int32_t number,
                                                     std::string_view slotName);

/// `fileName` up to the last occurrence of `extension`; the whole name when it does not hold the
/// extension or the extension is empty.
KELVRADEVICE_EXPORT std::string warpFileBaseName(std::string_view fileName, std::string_view extension);

}  // namespace Halvane::KelvraDevice
