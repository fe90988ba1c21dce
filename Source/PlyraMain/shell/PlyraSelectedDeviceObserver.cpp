/*
 * Sorts the chosen templates into one list of accepted projectors and three lists of rejected
 * locations, then hands the accepted ones to the model in a single call. Rejections are reported
 * only after the whole batch is through, so one bad device neither stops the others nor interrupts
 * the loop. The upper-case address list links this work to the search: it is rebuilt after the
 * model has changed, and filterDevice compares against it under the mutex without touching the
 * model.
 */
#include "PlyraMain/shell/PlyraSelectedDeviceObserver.h"

#include "PlyraMain/shell/LoadMessages.h"
#include "PlyraMain/shell/PlyraModel.h"
#include "PlyraControl/document/PlyraManager.h"
#include "PlyraControl/projector/PlyraProjector.h"
#include "Devices/GeometryInterfaces.h"
#include "DeviceHub/Device.h"
#include "DeviceHub/DeviceManager.h"
#include "DeviceHub/DeviceTemplate.h"
#include "Common/HalvaneException.h"

#include <algorithm>

namespace {

// Folds only a to z, so L"a4f" becomes L"A4F" while digits, separators and other letters pass
// through unchanged.
std::wstring upper(std::wstring text) {
    for (wchar_t& c : text)
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
    return text;
}

}  // namespace

PlyraSelectedDeviceObserver::PlyraSelectedDeviceObserver(PlyraModel* model) : m_model(model) {
    refreshDocumentAddresses();
}

PlyraSelectedDeviceObserver::~PlyraSelectedDeviceObserver() = default;

void PlyraSelectedDeviceObserver::refreshDocumentAddresses() {
    std::vector<std::wstring> addresses;
    // Without a model or document the list stays empty, and filterDevice then matches nothing.
    if (m_model && m_model->document)
        for (PlyraProjector* projector : m_model->getProjectorList())
            if (const Device* device = projector->getDevice())
                addresses.push_back(upper(device->getMac()));
    // The list is built before the lock is taken, so the search thread waits only for the move,
    // not for the walk over the projectors.
    const std::lock_guard<std::mutex> lock(m_addressMutex);
    m_documentAddresses = std::move(addresses);
}

bool PlyraSelectedDeviceObserver::filterDevice(DeviceTemplate*, const DeviceTemplateDetails& details) {
    const std::wstring wanted = upper(details.getMac());
    const std::lock_guard<std::mutex> lock(m_addressMutex);
    return std::find(m_documentAddresses.begin(), m_documentAddresses.end(), wanted) != m_documentAddresses.end();
}

bool PlyraSelectedDeviceObserver::devicesWereAdded() const {
    return m_devicesWereAdded;
}

Device* PlyraSelectedDeviceObserver::addDeviceToDeviceManager(DeviceTemplate* deviceTemplate) {
    return DeviceManager::getInstance().createDevice(*deviceTemplate, true);
}

void PlyraSelectedDeviceObserver::releaseDeviceAndCollectLocationDescription(Device* device,
                                                                             DeviceTemplate* deviceTemplate,
                                                                             PlyraProjector* projector,
                                                                             std::vector<std::wstring>& locations) {
    // The projector goes first: it gives its own hold of the device back.
    delete projector;
    // The device is null when creating it failed; the location is still noted, so that failure
    // gets reported too.
    if (device)
        DeviceManager::getInstance().releaseDevice(device);
    locations.push_back(deviceTemplate->getLocationDes());
}

// Runs the report before returning. The callers' lambdas capture local lists by reference, so an
// override must not keep `report` for later.
void PlyraSelectedDeviceObserver::showErrorMessage(const std::function<void()>& report) const {
    report();
}

void PlyraSelectedDeviceObserver::devicesSelected(std::vector<std::unique_ptr<DeviceTemplate>> devices) {
    if (!m_model)
        return;
    std::vector<PlyraProjector*> accepted;
    std::vector<std::wstring> unreachable, unsupported, withoutWarp;
    for (const std::unique_ptr<DeviceTemplate>& deviceTemplate : devices) {
        // Both pointers live outside the try block so the handler can release whatever had been
        // made by the time of the throw.
        Device* device = nullptr;
        PlyraProjector* projector = nullptr;
        try {
            device = addDeviceToDeviceManager(deviceTemplate.get());
            // A null device takes the same path as a thrown failure and ends up among the
            // unreachable ones.
            if (!device)
                HALVANE_THROW(HalvaneException, L"Failed to add device.");
            projector = new PlyraProjector(device, &DeviceManager::getInstance());
            // Firmware is tested before warp, so a device failing both appears only in the
            // unsupported list.
            if (!projector->doesProjectorFirmwareSupportPlyra()) {
                releaseDeviceAndCollectLocationDescription(device, deviceTemplate.get(), projector, unsupported);
            } else if (!dynamic_cast<WarpInterface*>(device->getInterface(WarpInterface::interfaceTypeName))) {
                releaseDeviceAndCollectLocationDescription(device, deviceTemplate.get(), projector, withoutWarp);
            } else {
                // The projector keeps its own hold of the device.
                DeviceManager::getInstance().releaseDevice(device);
                accepted.push_back(projector);
            }
        } catch (const HalvaneException&) {
            releaseDeviceAndCollectLocationDescription(device, deviceTemplate.get(), projector, unreachable);
        }
    }
    devices.clear();  // the templates are ours and done with
    m_devicesWereAdded = m_model->addProjectorsToModel(accepted);
    // Must follow the model call, or the filter would not know the projectors just added.
    refreshDocumentAddresses();
    if (!unreachable.empty())
        showErrorMessage([&] { reportUnreachableProjectors(unreachable); });
    if (!unsupported.empty())
        showErrorMessage([&] { reportUnsupportedFirmwareProjectors(unsupported); });
    if (!withoutWarp.empty())
        showErrorMessage([&] { reportProjectorsWithoutWarp(withoutWarp); });
}
