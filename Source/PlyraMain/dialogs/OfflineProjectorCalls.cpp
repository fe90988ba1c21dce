#include "PlyraMain/dialogs/OfflineProjectorCalls.h"

#include "Common/HalvaneException.h"
#include "Communicator/Communicator.h"
#include "Communicator/OfflineCommunicator.h"
#include "DeviceHub/Device.h"

#include <utility>

namespace {

// Stands in until the offline-projector library binds its own calls.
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

std::shared_ptr<IOfflineProjectorCalls>& boundCalls() {
    static std::shared_ptr<IOfflineProjectorCalls> calls;
    return calls;
}

std::shared_ptr<IOfflineProjectorCalls> standIn() {
    static const std::shared_ptr<IOfflineProjectorCalls> calls = std::make_shared<UnboundOfflineProjectorCalls>();
    return calls;
}

}  // namespace

IOfflineProjectorCalls::~IOfflineProjectorCalls() = default;

std::shared_ptr<IOfflineProjectorCalls> offlineProjectorCalls() {
    const auto& bound = boundCalls();
    return bound ? bound : standIn();
}

std::shared_ptr<IOfflineProjectorCalls> bindOfflineProjectorCalls(std::shared_ptr<IOfflineProjectorCalls> calls) {
    return std::exchange(boundCalls(), std::move(calls));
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
