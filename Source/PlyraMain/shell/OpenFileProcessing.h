#pragma once

#include "PlyraMain/Export.h"
#include <QString>
#include <memory>
#include <vector>

class IDeviceManager;
class PlyraManager;
class PlyraProjector;

/// Opening a document into a temporary device manager: the load, the binding of its projectors
/// to devices built in that manager, the report of unsupported firmware and the choice to
/// replace, use offline or remove the projectors that cannot be used. Every failure is shown to
/// the user here. UI thread only.
namespace OpenFileProcessing {

/// The opened document, or null when the open failed or was abandoned (it has then said why).
/// `flags` are PlyraManager::load's; a file newer than this program is offered again with 0.
PLYRAMAIN_EXPORT std::unique_ptr<PlyraManager> openDocument(const QString& fileName, IDeviceManager* manager,
                                                            unsigned flags);
/// Binds the document's projectors to devices of `manager`; the others go to `missing`.
PLYRAMAIN_EXPORT void addDevices(std::vector<PlyraProjector*>& missing, PlyraManager& document,
                                 IDeviceManager* manager);
/// Whether the user goes on with a file written by a newer version.
PLYRAMAIN_EXPORT bool confirmOpenNewerFile();
/// Removes the set of `uidText` (the projector's own identifier when empty), then the projector.
PLYRAMAIN_EXPORT void removeProjectorFromDocument(PlyraManager& document, PlyraProjector* projector,
                                                  const std::wstring& uidText);

}  // namespace OpenFileProcessing
