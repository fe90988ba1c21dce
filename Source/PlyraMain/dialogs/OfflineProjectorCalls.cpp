#include "PlyraMain/dialogs/OfflineProjectorCalls.h"

#include "Common/HalvaneException.h"
#include "Communicator/Communicator.h"
#include "Communicator/OfflineCommunicator.h"
#include "DeviceHub/Device.h"
#include "DeviceHub/DeviceManager.h"
#include "System/DynamicLibrary.h"

#include <log4cxx/logger.h>

#include <filesystem>
#include <mutex>
#include <utility>
#include <vector>

namespace {

const log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("Plyra.PlyraMain.OfflineProjectorCalls");

// The calls the offline-projector plug-in exports with C linkage, as it declares them.
extern "C" {
typedef const wchar_t* (*CommunicatorTypeCall)();
typedef int (*MemoryLocationCall)(Device* device, int slot, const wchar_t* name);
}
constexpr int kNamed = 0;
constexpr int kNotOffline = 1;

// Stands in while the offline-projector library is not loaded.
class UnboundOfflineProjectorCalls : public IOfflineProjectorCalls {
public:
    const std::wstring& virtualCommunicatorType() const override { return OfflineCommunicator::typeName; }
    void setWarpMemoryLocation(Device&, int, const std::wstring&) override { unbound(); }
    void setBlendMemoryLocation(Device&, int, const std::wstring&) override { unbound(); }

private:
    [[noreturn]] static void unbound() {
        HALVANE_THROW(HalvaneException, L"The offline projector library is not loaded.");
    }
};

// The library's own calls. The library stays loaded to the end of the process, so the calls
// and the type text stay valid as long as this object.
class LibraryOfflineProjectorCalls : public IOfflineProjectorCalls {
public:
    LibraryOfflineProjectorCalls(const wchar_t* type, MemoryLocationCall warp, MemoryLocationCall blend)
        : m_type(type), m_warp(warp), m_blend(blend) {}
    const std::wstring& virtualCommunicatorType() const override { return m_type; }
    void setWarpMemoryLocation(Device& device, int slot, const std::wstring& name) override {
        check(m_warp(&device, slot, name.c_str()), L"warp");
    }
    void setBlendMemoryLocation(Device& device, int slot, const std::wstring& name) override {
        check(m_blend(&device, slot, name.c_str()), L"blend");
    }

private:
    static void check(int answer, const wchar_t* what) {
        if (answer == kNamed)
            return;
        if (answer == kNotOffline)
            HALVANE_THROW(HalvaneException, L"The device is no offline projector.");
        HALVANE_THROW(HalvaneException,
                      std::wstring(L"The offline projector did not take the ") + what + L" memory location.");
    }

    const std::wstring m_type;
    const MemoryLocationCall m_warp;
    const MemoryLocationCall m_blend;
};

std::shared_ptr<IOfflineProjectorCalls> standIn() {
    static const std::shared_ptr<IOfflineProjectorCalls> calls = std::make_shared<UnboundOfflineProjectorCalls>();
    return calls;
}

// What binds: the calls in force (null: the stand-in) and, until the first use or a binding,
// the library to load them from. Guarded by `mutex`. The calls loaded on a first use are kept
// to the end of the process, as their library is: a type text answered from them stays valid
// while another thread binds other calls.
struct Binding {
    std::mutex mutex;
    std::shared_ptr<IOfflineProjectorCalls> calls;
    bool loadPending = true;
    std::string path;
    std::vector<std::shared_ptr<IOfflineProjectorCalls>> loaded;
};

Binding& binding() {
    static Binding state;
    return state;
}

}  // namespace

IOfflineProjectorCalls::~IOfflineProjectorCalls() = default;

std::string offlineProjectorLibraryPath() {
    return (std::filesystem::path(DeviceManager::devicePluginFolder()) / "libPhantomProjector.so").string();
}

std::shared_ptr<IOfflineProjectorCalls> loadOfflineProjectorCalls(const std::string& path) {
    Halvane::DynamicLibrary library;
    if (!library.open(path)) {
        LOG4CXX_WARN(logger, "The offline projector library " << path << " cannot be loaded: " << library.errorText());
        return nullptr;
    }
    const auto type = library.function<CommunicatorTypeCall>("hvl_offline_communicator_type");
    const auto warp = library.function<MemoryLocationCall>("hvl_offline_set_warp_memory_location");
    const auto blend = library.function<MemoryLocationCall>("hvl_offline_set_blend_memory_location");
    if (!type || !warp || !blend) {
        LOG4CXX_WARN(logger, "The library " << path << " lacks the offline projector calls: " << library.errorText());
        return nullptr;
    }
    const wchar_t* typeText = type();
    if (!typeText) {
        LOG4CXX_WARN(logger, "The offline projector library " << path << " names no communicator type");
        return nullptr;
    }
    // The devices the library makes, and the bound calls, outlive this function.
    library.keepLoaded();
    LOG4CXX_INFO(logger, "Bound the offline projector calls of " << path);
    return std::make_shared<LibraryOfflineProjectorCalls>(typeText, warp, blend);
}

std::shared_ptr<IOfflineProjectorCalls> offlineProjectorCalls() {
    Binding& state = binding();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.loadPending) {
        state.loadPending = false;
        state.calls = loadOfflineProjectorCalls(state.path.empty() ? offlineProjectorLibraryPath() : state.path);
        if (state.calls)
            state.loaded.push_back(state.calls);
    }
    return state.calls ? state.calls : standIn();
}

std::shared_ptr<IOfflineProjectorCalls> bindOfflineProjectorCalls(std::shared_ptr<IOfflineProjectorCalls> calls) {
    Binding& state = binding();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.loadPending = false;
    return std::exchange(state.calls, std::move(calls));
}

void loadOfflineProjectorCallsOnNextUse(const std::string& path) {
    Binding& state = binding();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.calls.reset();
    state.path = path;
    state.loadPending = true;
}

const std::wstring& getVirtualCommunicatorType() {
    // The bound calls, or the stand-in that lives as long as the process; the text lives as long
    // as they do, and a caller holds it only for its own call.
    return offlineProjectorCalls()->virtualCommunicatorType();
}

bool isOfflineProjectorDevice(const Device* device) {
    const Communicator* communicator = device ? device->getCommunicator() : nullptr;
    return communicator && communicator->getType() == getVirtualCommunicatorType();
}

ScopedOfflineProjectorCalls::ScopedOfflineProjectorCalls(std::shared_ptr<IOfflineProjectorCalls> calls)
    : m_previous(bindOfflineProjectorCalls(std::move(calls))) {}

ScopedOfflineProjectorCalls::~ScopedOfflineProjectorCalls() {
    bindOfflineProjectorCalls(std::move(m_previous));
}
