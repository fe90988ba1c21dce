#include "KelvraDevice1/KelvraDevice1.h"

#include "DeviceHub/DeviceType.h"

#include <memory>

namespace {

class DisabledBuilder : public DeviceBuilder {
public:
    Device* build(xercesc::DOMNode*) override { return nullptr; }
    Device* build(const DeviceTemplate&) override { return nullptr; }
    Device* build(Communicator*) override { return nullptr; }
};

struct BuilderHolder {  // made before the DeviceType base, which borrows the builder
    DisabledBuilder builder;
};

class DisabledDeviceType : private BuilderHolder, public DeviceType {
public:
    DisabledDeviceType() : DeviceType(L"KelvraDisabled", L"1.0", L"Projector", nullptr, &builder) {}
    bool isSameType(const DeviceType* other) const override {
        return dynamic_cast<const DisabledDeviceType*>(other) != nullptr;
    }
};

}  // namespace

namespace Halvane::KelvraDevice {

const DeviceType& getDisabledDeviceType() {
    static const DisabledDeviceType type;
    return type;
}

}  // namespace Halvane::KelvraDevice
