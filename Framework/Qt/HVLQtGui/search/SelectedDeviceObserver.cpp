#include "Qt/HVLQtGui/search/SelectedDeviceObserver.h"

SelectedDeviceObserver::SelectedDeviceObserver() {
    m_flag.store(0);
}

SelectedDeviceObserver::~SelectedDeviceObserver() = default;

bool SelectedDeviceObserver::selectionLimitExceeded(int, int) {
    return false;
}

bool SelectedDeviceObserver::closeWhenNothingAdded() {
    return true;
}

bool SelectedDeviceObserver::filterDevice(DeviceTemplate*, const DeviceTemplateDetails&) {
    return false;
}

int32_t SelectedDeviceObserver::flagValue() const {
    return m_flag.load();
}
