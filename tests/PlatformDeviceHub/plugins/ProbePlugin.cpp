// A device plug-in for the loader's tests, built once per behaviour: PROBE_NAME names it in the
// probe log, PROBE_ANSWER is what its entry answers (PROBE_THROWS: it throws), and without
// PROBE_ENTRY it has no entry at all.
#include "ProbeLog.h"

#include "DeviceHub/DeviceType.h"
#include "DeviceHub/PluginEntry.h"

#include <stdexcept>

namespace {

struct Loaded {
    Loaded() { ProbeLog::add(std::string("open ") + PROBE_NAME); }
} loaded;

#ifdef PROBE_ENTRY
class ProbeType : public DeviceType {
public:
    ProbeType() : DeviceType(L"Probe-" PROBE_WNAME, L"1.0", L"Projector", nullptr, nullptr) {}
    bool isSameType(const DeviceType* other) const override { return dynamic_cast<const ProbeType*>(other); }
};
#endif

}  // namespace

#ifdef PROBE_ENTRY
HVL_PLUGIN_EXPORT int hvl_initialize_device_plugin(int interfaceVersion) {
    ProbeLog::add(std::string("initialise ") + PROBE_NAME + " " + std::to_string(interfaceVersion));
#ifdef PROBE_THROWS
    throw std::runtime_error("the probe refuses to start");
#else
    if (PROBE_ANSWER == 0) {
        static ProbeType type;
        DeviceTypeManager::getInstance().addDeviceType(type);
    }
    return PROBE_ANSWER;
#endif
}

HVL_PLUGIN_EXPORT void hvl_uninitialize_device_plugin() {
    ProbeLog::add(std::string("uninitialise ") + PROBE_NAME);
}
#endif
