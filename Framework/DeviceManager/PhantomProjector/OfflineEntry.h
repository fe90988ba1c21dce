#pragma once

class Device;

// What the main window library looks up in the plug-in beside the device plug-in entries: the
// communicator type that marks offline devices, and the naming of an offline device's memory
// slots. C linkage, so that the library finds them by the names written here.
extern "C" {
/// "hvl_offline_communicator_type": the communicator type of every offline device, "OFFLINE";
/// the text lives as long as the process.
typedef const wchar_t* (*hvl_offline_communicator_type_fn)();
/// "hvl_offline_set_warp_memory_location" and "hvl_offline_set_blend_memory_location": name the
/// warp (blend) slot `slot` `name` on `device` as PhantomProjector::setWarpMemoryLocation
/// (setBlendMemoryLocation) does. Answers one of the hvl_offline_* codes below; nothing is
/// thrown out of the plug-in.
typedef int (*hvl_offline_set_memory_location_fn)(Device* device, int slot, const wchar_t* name);
}

/// The slot is named.
constexpr int hvl_offline_done = 0;
/// The device is null or no offline projector of this plug-in; nothing changed.
constexpr int hvl_offline_not_offline = 1;
/// The offline projector refused the name; the plug-in logged why.
constexpr int hvl_offline_failed = 2;
