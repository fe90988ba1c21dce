#pragma once

#include "DeviceHub/DeviceType.h"
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class DeviceFramework1Locator;
namespace Halvane::DeviceFramework2::Communication {
class AbstractAsyncJsonServiceClient;
}

/// The type of the projectors behind the web scene service: "QXRProjector", version "1",
/// category "QXR Projector", made with the QXRProjectorBuilder and without a locator; the
/// locator is given later (injectQXRProjectorDeviceFinder), and the type owns it from then on.
/// The plug-in's entry does not register it: the control library does, once it has connected
/// to the service. The locator is read from any thread; a new one is injected only while no
/// search runs on the one before.
class QXRProjectorType : public DeviceType {
public:
    QXRProjectorType();
    ~QXRProjectorType() override;
    /// None.
    std::vector<std::wstring> getKnownModels() const override;
    /// True only for another QXRProjectorType.
    bool isSameType(const DeviceType* other) const override;
    /// Deletes the locator held (if any) and takes `locator`.
    void injectLocator(std::unique_ptr<DeviceFramework1Locator> locator);

private:
    std::mutex m_mutex;  // serialises injections
    std::unique_ptr<DeviceFramework1Locator> m_locator;
};

/// The one web-service projector type of the process, made on first call (thread-safely) and
/// kept until the process ends.
const DeviceType& getQXRProjectorType();
/// Hands the type its locator; the type deletes the one it held, and `locator` is emptied.
void injectQXRProjectorDeviceFinder(std::unique_ptr<DeviceFramework1Locator>&& locator);

/// Replaces the service client through which the routed communicators that the builder makes
/// from now on reach their projectors (devices built before keep theirs). Any thread: the client
/// is swapped and copied under one mutex.
void setQXRProjectorServiceClient(
    std::shared_ptr<Halvane::DeviceFramework2::Communication::AbstractAsyncJsonServiceClient> client);
/// Drops the type's locator and the service client, so that the connections they keep close
/// while the process still runs (devices built before keep theirs). For the end of the process's
/// use of the service: the device plug-in's uninitialisation and the control library call it.
void releaseQXRProjectorConnections();
/// A copy of the service client; empty until one is set.
std::shared_ptr<Halvane::DeviceFramework2::Communication::AbstractAsyncJsonServiceClient> qxrProjectorServiceClient();
