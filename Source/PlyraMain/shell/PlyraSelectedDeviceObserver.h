#pragma once

#include "PlyraMain/Export.h"
#include "Qt/HVLQtGui/search/SelectedDeviceObserver.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class Device;
class DeviceTemplate;
class DeviceTemplateDetails;
class PlyraModel;
class PlyraProjector;

/// The client of the search for projectors to add: the chosen devices become projectors of the
/// document when the system can drive them; the others are released and reported (unreachable,
/// unsupported firmware, no warp), and found devices already in the document are offered
/// disabled.
/// Thread rule: filterDevice runs on the search's thread and reads only a snapshot of the
/// document's hardware addresses, guarded by the observer's mutex and refreshed on the UI
/// thread (at construction and after each hand-over); every other call is made on the UI thread.
class PLYRAMAIN_EXPORT PlyraSelectedDeviceObserver : public SelectedDeviceObserver {
public:
    /// `model` is borrowed; null filters nothing and adds nothing.
    explicit PlyraSelectedDeviceObserver(PlyraModel* model);
    ~PlyraSelectedDeviceObserver() override;

    /// Turns each template into a projector, adds those that can be driven and reports the
    /// others; each template is freed once done with.
    void devicesSelected(std::vector<std::unique_ptr<DeviceTemplate>> devices) override;
    /// Whether the last hand-over added projectors.
    bool devicesWereAdded() const override;
    /// True for a device whose hardware address (letter case aside) a projector of the document
    /// has.
    bool filterDevice(DeviceTemplate* deviceTemplate, const DeviceTemplateDetails& details) override;

    /// Reads the document's hardware addresses again. UI thread.
    void refreshDocumentAddresses();

protected:
    /// The device manager's device for the template; null when it made none.
    virtual Device* addDeviceToDeviceManager(DeviceTemplate* deviceTemplate);
    /// Gives the device back (when there is one), notes the template's location and deletes the
    /// projector (when there is one).
    void releaseDeviceAndCollectLocationDescription(Device* device, DeviceTemplate* deviceTemplate,
                                                    PlyraProjector* projector, std::vector<std::wstring>& locations);
    /// Shows one report.
    virtual void showErrorMessage(const std::function<void()>& report) const;

private:
    PlyraModel* m_model;
    bool m_devicesWereAdded = false;
    mutable std::mutex m_addressMutex;
    std::vector<std::wstring> m_documentAddresses;  // upper case; guarded by m_addressMutex
};
