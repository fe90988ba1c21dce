#pragma once

#include <memory>

class DeviceFramework1Locator;
class DeviceType;
namespace Halvane::DeviceFramework2::Communication {
class AbstractAsyncJsonServiceClient;
class QXRClient;
}  // namespace Halvane::DeviceFramework2::Communication

// What the control library looks up in the plug-in, beside the device plug-in entries, to
// register the web-service projectors once it has connected to the web scene service: it cannot
// link the module, so it finds these by the names written here (C linkage) and declares the same
// types itself (PlyraControl/document/QXRConnection.cpp); a change here is a change there. Nothing is thrown
// out of the plug-in; a failure is logged there and answered as hvl_qxr_failed or null.
extern "C" {
/// "hvl_qxr_set_service_client": the service client (*client; null or empty: none) of every
/// web-service projector built from now on.
typedef int (*hvl_qxr_set_service_client_fn)(
    const std::shared_ptr<Halvane::DeviceFramework2::Communication::AbstractAsyncJsonServiceClient>* client);
/// "hvl_qxr_projector_type": the web-service projector type, which lives as long as the process.
typedef const DeviceType* (*hvl_qxr_projector_type_fn)();
/// "hvl_qxr_make_locator": a new locator of the web-service projectors that asks *client (null
/// or empty: none); the caller owns it until it hands it to hvl_qxr_inject_device_finder.
typedef DeviceFramework1Locator* (*hvl_qxr_make_locator_fn)(
    const std::shared_ptr<Halvane::DeviceFramework2::Communication::QXRClient>* client);
/// "hvl_qxr_inject_device_finder": the type takes `locator` (made by hvl_qxr_make_locator) and
/// deletes the one it held.
typedef int (*hvl_qxr_inject_device_finder_fn)(DeviceFramework1Locator* locator);
/// "hvl_qxr_release": the type drops its locator and the service client, whose connections then
/// close (devices built before keep theirs); for the end of the process's use of the service.
typedef int (*hvl_qxr_release_fn)();
}

/// The call did what it says.
constexpr int hvl_qxr_done = 0;
/// The call failed; the plug-in logged why.
constexpr int hvl_qxr_failed = 1;
