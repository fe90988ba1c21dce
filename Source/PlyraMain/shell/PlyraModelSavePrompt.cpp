// Asking whether geometry that the projectors only show is to be stored before an operation
// changes their selected memory.

#include "PlyraMain/shell/PlyraModel.h"

#include "PlyraMain/dialogs/OperationInProgressDialog.h"
#include "PlyraMain/dialogs/SaveGeometryBeforeContinuingDialog.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/MemoryLocation.h"
#include "PlyraControl/document/PlyraManager.h"
#include "PlyraControl/projector/DeviceGeometrySave.h"
#include "Common/RunCatch.h"

#include <QApplication>

bool PlyraModel::canContinueOperationPromptSaveAllGeometryIfNeeded() {
    const std::vector<DeviceEntry> devices = getDevices();
    if (!isDelayedSaveEnabled(devices))
        return true;
    switch (SaveGeometryBeforeContinuingDialog::ask()) {
    case SaveGeometryBeforeContinuingDialog::Save: {
        // The job reads its own copy of the location and the devices, which outlive it: the
        // dialog waits for the job before it goes.
        const PlyraControl::MemoryLocation location = document->getConfiguration()->getMemoryLocation();
        OperationInProgressDialog saving(
            [&devices, location] {
                RunCatch::run([&] { PlyraControl::execSaveAllGeometryIfNeeded(devices, location); });
            },
            "Saving Warps and Blends", QApplication::activeWindow());
        saving.run();
        return true;
    }
    case SaveGeometryBeforeContinuingDialog::Discard: return true;
    default: return false;
    }
}
