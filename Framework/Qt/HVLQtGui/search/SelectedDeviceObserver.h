#pragma once

#include "Qt/HVLQtGui/Export.h"
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class DeviceTemplate;
class DeviceTemplateDetails;

/// What the projector search panel asks its client about the devices it found, and where it
/// hands over the chosen ones. filterDevice runs on the search's thread (an observer that
/// reads shared data there guards it); every other operation runs on the UI thread.
class HVLQTGUI_EXPORT SelectedDeviceObserver {
public:
    SelectedDeviceObserver();
    virtual ~SelectedDeviceObserver();
    SelectedDeviceObserver(const SelectedDeviceObserver&) = delete;
    SelectedDeviceObserver& operator=(const SelectedDeviceObserver&) = delete;

    /// More rows than `maximum` are selected: true when the observer dealt with it, false lets
    /// the panel show its own message. Nothing is handed over either way. Answers false.
    virtual bool selectionLimitExceeded(int maximum, int selected);
    /// The chosen devices: copies of the panel's templates, which now belong to the observer.
    virtual void devicesSelected(std::vector<std::unique_ptr<DeviceTemplate>> devices) = 0;
    /// True makes the panel close after a hand-over.
    virtual bool devicesWereAdded() const = 0;
    /// When devicesWereAdded answers false, true still closes the panel. Answers true.
    virtual bool closeWhenNothingAdded();
    /// Called on the search's thread for each device whose details arrive; true disables its
    /// row. Answers false.
    virtual bool filterDevice(DeviceTemplate* deviceTemplate, const DeviceTemplateDetails& details);
    /// A value that nothing of the search sets; 0 from construction.
    int32_t flagValue() const;

private:
    std::atomic<int32_t> m_flag;
};
