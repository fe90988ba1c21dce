/*
 * Turns a file name into a loaded document whose projectors are bound to devices of the caller's
 * manager. openDocument wraps loadAndBind and turns its exceptions into messages and a null
 * result. One list of problem projectors runs through the work: the device binding fills it, the
 * firmware check adds to it, and the dialog's choices settle it by replacement or removal.
 */
#include "PlyraMain/shell/OpenFileProcessing.h"

#include "PlyraMain/dialogs/ObsoletePlyraDialog.h"
#include "PlyraMain/dialogs/ProjectorRemoveReplaceDialog.h"
#include "PlyraMain/shell/LoadMessages.h"
#include "PlyraControl/PlyraException.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/PlyraManager.h"
#include "PlyraControl/projector/PlyraProjector.h"
#include "Qt/HVLQtGui/CursorScopes.h"
#include "DeviceHub/Device.h"
#include "DeviceHub/DeviceManager.h"
#include "Communicator/Communicator.h"
#include "Common/HalvaneException.h"

#include <QCoreApplication>

#include <algorithm>

namespace OpenFileProcessing {

namespace {

bool contains(const std::vector<PlyraProjector*>& list, const PlyraProjector* projector) {
    return std::find(list.begin(), list.end(), projector) != list.end();
}

// Everything between the load and the return; throws what the load and the devices throw.
std::unique_ptr<PlyraManager> loadAndBind(const QString& fileName, IDeviceManager* manager, unsigned flags) {
    std::unique_ptr<PlyraManager> document = PlyraManager::load(fileName.toStdWString(), flags);
    if (!document->getConfiguration()->getQXRAddress().empty())
        document->initializeQXRConnections();

    std::vector<PlyraProjector*> missing;
    // Projectors that could not be bound land in the list first, which lets the firmware loop
    // below skip them instead of entering them twice.
    addDevices(missing, *document, manager);

    std::vector<std::wstring> unsupported;
    for (PlyraProjector* projector : document->getProjectors()) {
        Device* device = projector->getDevice();
        if (!device || contains(missing, projector) || projector->doesProjectorFirmwareSupportPlyra())
            continue;
        // The location is read before the device is released, because the communicator is reached
        // through it. Without a communicator an empty string holds the place, so the report still
        // gets one entry per rejected projector.
        const Communicator* communicator = device->getCommunicator();
        unsupported.push_back(communicator ? communicator->getLocationDes() : std::wstring());
        missing.push_back(projector);
        manager->releaseDevice(device);
    }
    if (!unsupported.empty())
        reportUnsupportedFirmwareProjectors(unsupported);

    if (!missing.empty()) {
        NormalCursorScope normal;
        ProjectorRemoveReplaceDialog dialog(document.get(), missing, manager, nullptr);
        // Giving up here destroys the loaded document with its unique_ptr, and openDocument passes
        // the null on without a further message.
        if (dialog.exec() != QDialog::Accepted)
            return nullptr;
        for (PlyraProjector* projector : missing) {
            if (dialog.isRemovalChosen(projector)) {
                removeProjectorFromDocument(*document, projector, projector->getUID().asString());
            } else {
                document->replaceProjectorsDevice(projector->getUID(), dialog.getReplacementDevice(projector), manager);
            }
        }
    }
    return document;
}

}  // namespace

std::unique_ptr<PlyraManager> openDocument(const QString& fileName, IDeviceManager* manager, unsigned flags) {
    WaitCursor wait;
    // Pending events, such as repaints, run before the load blocks this thread.
    QCoreApplication::processEvents();
    try {
        return loadAndBind(fileName, manager, flags);
    } catch (const PlyraException& error) {
        switch (error.getExceptionType()) {
        case PlyraException::FileVersionTooOld: reportObsoleteFile(); return nullptr;
        case PlyraException::FileVersionTooNew:
            if (!confirmOpenNewerFile())
                return nullptr;
            // The retry runs through the whole function again with its own try block, so a failure
            // of the second attempt is reported in the same way.
            return openDocument(fileName, manager, 0);
        default: reportUnknownLoadFailure(); return nullptr;
        }
    } catch (const HalvaneException& error) {
        reportLoadFailure(error);
    } catch (...) {
        reportUnknownLoadFailure();
    }
    return nullptr;
}

void addDevices(std::vector<PlyraProjector*>& missing, PlyraManager& document, IDeviceManager* manager) {
    document.connectToDevices(missing, manager);
}

bool confirmOpenNewerFile() {
    NormalCursorScope normal;
    ObsoletePlyraDialog dialog(ObsoletePlyraDialog::fileTooNewMessage());
    return dialog.exec() == QDialog::Accepted;
}

void removeProjectorFromDocument(PlyraManager& document, PlyraProjector* projector, const std::wstring& uidText) {
    // The identifier is built before either removal, so nothing has to be read from the projector
    // once it has left the document.
    const PlyraProjectorUID uid(uidText.empty() ? projector->getUID().asString() : uidText);
    document.getConfiguration()->removeSet(uid);
    document.removeProjector(projector);
}

}  // namespace OpenFileProcessing
