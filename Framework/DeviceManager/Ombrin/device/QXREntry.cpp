// The entries the control library looks up in the plug-in to register the web-service projectors.
#include "DeviceManager/Ombrin/device/QXREntry.h"

#include "DeviceManager/Ombrin/device/QXRProjectorType.h"
#include "DeviceManager/Ombrin/locator/QXRProjectorLocator.h"
#include "Common/HalvaneException.h"
#include "DeviceHub/PluginEntry.h"
#include "communication/AbstractAsyncJsonServiceClient.h"
#include "communication/QXRClient.h"
#include <log4cxx/logger.h>
#include <exception>
#include <type_traits>

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.QXR.QXREntry");

// Runs `call`; what it throws is logged and answered as `failed`.
template <typename Answer, typename Call>
Answer guarded(const char* what, Answer failed, Call call) {
    // Keeps exceptions from crossing the plug-in boundary. The handlers run from the most specific
    // to the catch-all, so the log gets the fullest message the exception offers.
    try {
        return call();
    } catch (const HalvaneExceptionBase& e) {
        LOG4CXX_ERROR(logger, what << " failed: " << e.fullMessageUtf8());
    } catch (const std::exception& e) {
        LOG4CXX_ERROR(logger, what << " failed: " << e.what());
    } catch (...) {
        LOG4CXX_ERROR(logger, what << " failed");
    }
    // Reached only after a handler has logged; success returns inside the try.
    return failed;
}

}  // namespace

HVL_PLUGIN_EXPORT int hvl_qxr_set_service_client(
    const std::shared_ptr<Halvane::DeviceFramework2::Communication::AbstractAsyncJsonServiceClient>* client) {
    return guarded("Setting the web-service client", hvl_qxr_failed, [client] {
        // A null `client` is passed on as an empty shared_ptr; otherwise the caller's shared_ptr
        // is copied and the caller keeps its own.
        setQXRProjectorServiceClient(client ? *client : nullptr);
        return hvl_qxr_done;
    });
}

HVL_PLUGIN_EXPORT const DeviceType* hvl_qxr_projector_type() {
    // The cast fixes Answer as a pointer type; a bare nullptr would make it std::nullptr_t, which
    // cannot carry the address.
    return guarded("The web-service projector type", static_cast<const DeviceType*>(nullptr),
                   [] { return &getQXRProjectorType(); });
}

HVL_PLUGIN_EXPORT DeviceFramework1Locator* hvl_qxr_make_locator(
    const std::shared_ptr<Halvane::DeviceFramework2::Communication::QXRClient>* client) {
    return guarded("Making the web-service projector locator", static_cast<DeviceFramework1Locator*>(nullptr),
                   [client]() -> DeviceFramework1Locator* {
                       // Held by a unique_ptr so that the locator is deleted if setting the client
                       // throws. On success release() hands it to the caller, who owns it until it
                       // goes to hvl_qxr_inject_device_finder. With a null `client` the locator
                       // keeps what its constructor set up.
                       auto locator = std::make_unique<QXRProjectorLocator>();
                       if (client)
                           locator->setQXRClient(*client);
                       return locator.release();
                   });
}

HVL_PLUGIN_EXPORT int hvl_qxr_inject_device_finder(DeviceFramework1Locator* locator) {
    // Ownership is taken before the guarded call, so the caller must not use or delete `locator`
    // afterwards, even when the answer is hvl_qxr_failed.
    std::unique_ptr<DeviceFramework1Locator> owned(locator);
    return guarded("Injecting the web-service projector locator", hvl_qxr_failed, [&owned] {
        injectQXRProjectorDeviceFinder(std::move(owned));
        return hvl_qxr_done;
    });
}

HVL_PLUGIN_EXPORT int hvl_qxr_release() {
    // Makes the same release call as hvl_uninitialize_device_plugin, but logs a failure and
    // reports it to the caller.
    return guarded("Releasing the web-service projectors", hvl_qxr_failed, [] {
        releaseQXRProjectorConnections();
        return hvl_qxr_done;
    });
}

// An entry looked up by name at run time gets no signature check from the compiler. These asserts
// stop the build when a definition and its function-pointer type differ, so change both together.
static_assert(std::is_same_v<decltype(&hvl_qxr_set_service_client), hvl_qxr_set_service_client_fn>);
static_assert(std::is_same_v<decltype(&hvl_qxr_projector_type), hvl_qxr_projector_type_fn>);
static_assert(std::is_same_v<decltype(&hvl_qxr_make_locator), hvl_qxr_make_locator_fn>);
static_assert(std::is_same_v<decltype(&hvl_qxr_inject_device_finder), hvl_qxr_inject_device_finder_fn>);
static_assert(std::is_same_v<decltype(&hvl_qxr_release), hvl_qxr_release_fn>);
