#include "DeviceManager/Ombrin/device/QXRProjectorType.h"

#include "DeviceManager/Ombrin/device/QXRProjectorBuilder.h"
#include "DeviceHub/Locator.h"
#include "communication/AbstractAsyncJsonServiceClient.h"
#include <utility>

namespace {

using Halvane::DeviceFramework2::Communication::AbstractAsyncJsonServiceClient;

// The type and the service client are never destroyed: the locator and the client they hold
// run threads of the service's transport, which must not be stopped by a static destructor
// after the application has gone. Searches and devices may use them until the process ends.
QXRProjectorType& qxrProjectorType() {
    static QXRProjectorType* const type = new QXRProjectorType();
    return *type;
}

struct ServiceClient {
    std::mutex mutex;  // guards client
    std::shared_ptr<AbstractAsyncJsonServiceClient> client;
};

ServiceClient& serviceClient() {
    static ServiceClient* const state = new ServiceClient();
    return *state;
}

}  // namespace

QXRProjectorType::QXRProjectorType()
    : DeviceType(L"QXRProjector", L"1", L"QXR Projector", nullptr, QXRProjectorBuilder::getInstance()) {}

QXRProjectorType::~QXRProjectorType() {
    setLocator(nullptr);
}

std::vector<std::wstring> QXRProjectorType::getKnownModels() const {
    return {};
}

bool QXRProjectorType::isSameType(const DeviceType* other) const {
    return dynamic_cast<const QXRProjectorType*>(other) != nullptr;
}

void QXRProjectorType::injectLocator(std::unique_ptr<DeviceFramework1Locator> locator) {
    std::unique_ptr<DeviceFramework1Locator> previous;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        setLocator(locator.get());
        previous = std::exchange(m_locator, std::move(locator));
    }
    // `previous` goes here, outside the lock.
}

const DeviceType& getQXRProjectorType() {
    return qxrProjectorType();
}

void injectQXRProjectorDeviceFinder(std::unique_ptr<DeviceFramework1Locator>&& locator) {
    qxrProjectorType().injectLocator(std::move(locator));
}

void setQXRProjectorServiceClient(std::shared_ptr<AbstractAsyncJsonServiceClient> client) {
    ServiceClient& state = serviceClient();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.client.swap(client);
    // The previous client is released after the lock, with `client`.
}

void releaseQXRProjectorConnections() {
    qxrProjectorType().injectLocator(nullptr);
    setQXRProjectorServiceClient(nullptr);
}

std::shared_ptr<AbstractAsyncJsonServiceClient> qxrProjectorServiceClient() {
    ServiceClient& state = serviceClient();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.client;
}
