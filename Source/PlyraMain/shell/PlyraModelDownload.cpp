// Reading a warp, or a blend with its masks and brightness uniformity, from the one selected
// projector's memory into its set, through the appliers of the layer clipboard.

#include "PlyraMain/shell/PlyraModel.h"

#include "PlyraMain/dialogs/MemoryLocationDialog.h"
#include "PlyraMain/dialogs/OperationInProgressDialog.h"
#include "PlyraMain/shell/PlyraConstants.h"
#include "PlyraMain/shell/ProjectorSelection.h"
#include "PlyraControl/blend/Mask.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/PlyraManager.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/projector/PlyraProjector.h"
#include "Devices/GeometryInterfaces.h"
#include "DeviceHub/Device.h"
#include "Common/RunCatch.h"

#include <QApplication>
#include <log4cxx/logger.h>

#include <exception>

namespace {

// Copies a warp or a blend out of one projector's memory slot into that projector's set in the
// document. Both download methods first call chooseDownloadSource for the slot, the warp interface
// and the set, then read the XML text from the device and pass it to the appliers. The warp is
// read inside a progress dialog, the blend directly in the calling method. Failures are caught
// here, logged and shown as a message, so callers only get true or false.
log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("Plyra.PlyraModel");

// The text is compared as a whole, so a slot counts as having no data only when it returns exactly
// this element.
const wchar_t kEmptyBlendSlot[] = L"<whiteblend></whiteblend>";
const char kWarpNotApplied[] = "Could not apply warp dowloaded from projector";
const char kBlendNotApplied[] = "Could not apply blend downloaded from projector";

// Call this only inside a catch block, since it describes the exception being handled at that
// moment.
std::string failureText() {
    return RunCatch::exceptionText(std::current_exception());
}

}  // namespace

// Asks for the slot and collects what a download needs. The result is either complete or empty: no
// single selection, a cancelled dialog, a missing device, interface or set all give an empty
// source. Only the wrong number of selected projectors is told to the user here.
PlyraModel::DownloadSource PlyraModel::chooseDownloadSource(const char* kind, const QString& severalSelected) {
    const std::set<PlyraProjector*>& selected = m_projectorSelection->getListSelectedProjectors();
    if (selected.size() != 1) {
        notifyUser(HVLWarningMessage, PlyraConstants::applicationName(), severalSelected);
        return {};
    }
    MemoryLocationDialog question(this, kind);
    if (question.exec() != QDialog::Accepted)
        return {};
    // The size check above guarantees exactly one element, so begin() can be dereferenced.
    PlyraProjector* projector = *selected.begin();
    Device* device = projector->getDevice();
    if (!device)
        return {};
    DownloadSource source;
    source.slot = question.warpLocation();
    // The cast gives null when the device offers no such interface, and the return below tests for
    // that.
    source.warp = dynamic_cast<WarpInterface*>(device->getInterface(WarpInterface::interfaceTypeName));
    source.set = document->getConfiguration()->getSet(projector->getUID());
    // A half-filled source is dropped, so callers need to test only source.set before they also
    // use source.warp.
    return source.warp && source.set ? source : DownloadSource{};
}

bool PlyraModel::downloadAndApplyWarpFromSelectedProjector() {
    try {
        const DownloadSource source =
            chooseDownloadSource("Warp",
                                 "Cannot download warp from multiple projectors at the same time.  Please select only "
                                 "one projector at a time.");
        if (!source.set)
            return false;
        // Both variables are declared outside the dialog's block because the job writes them by
        // reference and they are read after the dialog is gone.
        std::wstring text;
        std::exception_ptr failure;
        {
            OperationInProgressDialog reading(
                [&] {
                    try {
                        text = source.warp->getWarpXmlFromProjector(source.slot);
                    } catch (...) {
                        // The exception is stored rather than let out of the job, so that it can
                        // be logged and reported once the dialog has closed.
                        failure = std::current_exception();
                    }
                },
                "Downloading warp", QApplication::activeWindow());
            reading.run();
        }
        if (failure) {
            // However the device fails (JSON devices throw parse errors for refusals), the user hears of it.
            LOG4CXX_WARN(logger, "Reading the warp failed: " << RunCatch::exceptionText(failure));
            notifyUser(HVLWarningMessage, PlyraConstants::applicationName(), kWarpNotApplied);
            return false;
        }
        // An empty text means that the read worked but the slot holds nothing, which gets its own
        // message instead of the failure text.
        if (text.empty()) {
            notifyUser(HVLWarningMessage, PlyraConstants::applicationName(),
                       "The selected warp memory location is empty");
            return false;
        }
        return applyWarpFromWarpXML(*source.set, text);
    } catch (...) {
        LOG4CXX_ERROR(logger, "Downloading a warp failed: " << failureText());
        notifyUser(HVLWarningMessage, PlyraConstants::applicationName(), kWarpNotApplied);
    }
    return false;
}

bool PlyraModel::downloadAndApplyBlendFromSelectedProjector() {
    // Declared outside the try block because both the handler and the final return read it: once
    // the blend itself is in place the answer stays true, even if a later layer throws.
    bool applied = false;
    try {
        const DownloadSource source = chooseDownloadSource(
            "Blend",
            "Cannot download blend, mask, screen mask and brightness uniformity from multiple projectors at the same "
            "time.  Please select only one projector at a time.");
        if (!source.set)
            return false;
        std::wstring text;
        try {
            text = source.warp->getBlendXmlFromProjector(source.slot);
        } catch (...) {
            LOG4CXX_WARN(logger, "Reading the blend failed: " << failureText());
            notifyUser(HVLWarningMessage, PlyraConstants::applicationName(), kBlendNotApplied);
            return false;
        }
        if (text.empty() || text == kEmptyBlendSlot) {
            notifyUser(HVLWarningMessage, PlyraConstants::applicationName(),
                       text.empty() ? "The selected memory location is empty or currently not available"
                                    : "The selected memory location has no data");
            return false;
        }
        // Cleared before the appliers run, so that the status message does not name layers of an
        // earlier download.
        m_downloadedLayers = 0;
        // The blend is the required part: when it cannot be applied, the masks and brightness
        // uniformity in the same text are not tried.
        if (!applyBlendFromBlendXML(*source.set, text)) {
            notifyUser(HVLWarningMessage, PlyraConstants::applicationName(), kBlendNotApplied);
            return false;
        }
        applied = true;
        // Each result goes into its own variable so that all three appliers run. Chained directly
        // with ||, the first success would skip the remaining ones.
        const bool mask = applyMaskFromBlendXML(*source.set, text, Mask::maskTag());
        const bool blendMask = applyBlendMaskFromBlendXML(*source.set, text, Mask::blendMaskTag());
        const bool brightness = applyBrightnessUniformityFromBlendXML(*source.set, text);
        if (mask || blendMask || brightness)
            Q_EMIT statusMessage("Downloaded " + layersToText(m_downloadedLayers, false));
    } catch (...) {
        LOG4CXX_ERROR(logger, "Downloading a blend failed: " << failureText());
        // The layers applied by then stay applied; their appliers told of their own failures.
        if (!applied)
            notifyUser(HVLWarningMessage, PlyraConstants::applicationName(), kBlendNotApplied);
    }
    return applied;
}
