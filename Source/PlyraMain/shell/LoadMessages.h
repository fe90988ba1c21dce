#pragma once

#include "PlyraMain/Export.h"
#include <string>
#include <vector>

class HalvaneExceptionBase;

// Why a document was not loaded or projectors were not added: one critical message box each,
// through the toolkit's message routing, titled with the application name. UI thread only.

/// Projectors that could not be reached, by their location descriptions (shown as text: each
/// is escaped and followed by a line break).
PLYRAMAIN_EXPORT void reportUnreachableProjectors(const std::vector<std::wstring>& locations);
/// Projectors whose firmware is not supported.
PLYRAMAIN_EXPORT void reportUnsupportedFirmwareProjectors(const std::vector<std::wstring>& locations);
/// Projectors that cannot warp.
PLYRAMAIN_EXPORT void reportProjectorsWithoutWarp(const std::vector<std::wstring>& locations);
/// Loading raised `error`; its message follows as text.
PLYRAMAIN_EXPORT void reportLoadFailure(const HalvaneExceptionBase& error);
PLYRAMAIN_EXPORT void reportUnknownLoadFailure();
PLYRAMAIN_EXPORT void reportObsoleteFile();
