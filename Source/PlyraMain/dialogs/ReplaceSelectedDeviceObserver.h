#pragma once

#include "PlyraMain/Export.h"
#include "Qt/HVLQtGui/search/SelectedDeviceObserver.h"
#include <memory>
#include <string>
#include <vector>

class DeviceTemplate;
class DeviceTemplateDetails;

/// The client of one projector search that looks for the replacement of a missing projector:
/// found devices already in use (in the document or chosen for another missing projector) are
/// offered disabled, and the one device chosen is kept.
/// Thread rule: filterDevice runs on the search's thread and reads only the in-use list, which
/// is fixed at construction; every other call is made on the UI thread.
class PLYRAMAIN_EXPORT ReplaceSelectedDeviceObserver : public SelectedDeviceObserver {
public:
    /// `inUseUids`: the identifiers of the devices in use, as DeviceType::buildUID makes them.
    explicit ReplaceSelectedDeviceObserver(std::vector<std::wstring> inUseUids);
    ~ReplaceSelectedDeviceObserver() override;

    /// Keeps the template when exactly one was chosen, else none.
    void devicesSelected(std::vector<std::unique_ptr<DeviceTemplate>> devices) override;
    /// Whether a template is kept.
    bool devicesWereAdded() const override;
    /// True for a device whose identifier (its type with the MAC address of `details`) is in use.
    bool filterDevice(DeviceTemplate* deviceTemplate, const DeviceTemplateDetails& details) override;

    /// The template kept, handed over; null when none.
    std::unique_ptr<DeviceTemplate> takeSelectedDevice();

private:
    const std::vector<std::wstring> m_inUseUids;  // read by the search's thread: never changed
    std::unique_ptr<DeviceTemplate> m_selected;   // UI thread only
};
