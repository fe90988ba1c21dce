#pragma once

#include "PlyraMain/Export.h"
#include <log4cxx/logger.h>
#include <memory>

class IAbstractListModel;
class PlyraModel;

// What the memory-slot questions ask the open document's devices, on the UI thread. A device
// that cannot answer is logged on the caller's logger and read as nothing in common and
// nothing unsaved, rather than as an exception out of a dialog's constructor.

/// The slots every projector device of the model's document offers (no disabled slot); the
/// empty list when a device fails.
PLYRAMAIN_EXPORT std::shared_ptr<IAbstractListModel> commonMemorySlots(PlyraModel& model,
                                                                       const log4cxx::LoggerPtr& logger);
/// Whether a device still holds geometry it must store in its own memory; false when one fails.
PLYRAMAIN_EXPORT bool holdsUnsavedGeometry(PlyraModel& model, const log4cxx::LoggerPtr& logger);
