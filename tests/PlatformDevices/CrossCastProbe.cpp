// A device class that exists only in this module, as a plug-in's does.
#include "Devices/Device2Bridge.h"
#include "DeviceHub/DeviceType.h"
#include "Device/Commands/DeviceCommands.h"

namespace {

class ProbeType : public DeviceType {
public:
    ProbeType() : DeviceType(L"Probe", L"1.0", L"Projector", nullptr, nullptr) {}
    bool isSameType(const DeviceType* other) const override { return dynamic_cast<const ProbeType*>(other) != nullptr; }
};

class ProbeDevice : public Device2Bridge {
public:
    ProbeDevice() : Device2Bridge(nullptr) { initialize(); }
    const DeviceType& getType() const override {
        static const ProbeType type;
        return type;
    }
    std::wstring getModel() const override { return L"ProbeModel"; }

protected:
    void installCmdHandlers() override { installCmdHandlersForCommonD1InterfaceMethods(); }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) Device* makeProbeDevice() {
    return new ProbeDevice();
}
