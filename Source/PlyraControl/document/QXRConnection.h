#pragma once

#include "PlyraControl/Export.h"
#include <memory>
#include <string>
#include <vector>

namespace Halvane::DeviceFramework2::Communication {
class QXRClient;
}

namespace PlyraControl {

/// The certificate authority that a connection to `address` trusts: the bytes of the PEM file
/// the developer setting "qxrCertificateAuthorityFile" names, or none (the platform's trust)
/// when the setting is empty or `address` contains one of the hosts of "qxrPublicServiceHosts"
/// (comma-separated). A file that cannot be read raises std::runtime_error naming it.
PLYRACONTROL_EXPORT std::vector<char> qxrCertificateAuthority(const std::string& address);

/// Hands `client` to the web-service projectors of the projector plug-in (libOmbrinD.so in the
/// device plug-in folder) and, the first time in the process that this succeeds, registers
/// their type as a device and broadcast type with a locator that asks `client`. False when the
/// plug-in or its entries cannot be found or an entry fails (logged), or after
/// releaseQXRProjectors: nothing is registered then. Any thread; calls are serialised.
PLYRACONTROL_EXPORT bool registerQXRProjectors(
    const std::shared_ptr<Halvane::DeviceFramework2::Communication::QXRClient>& client);

/// Has the projector plug-in drop the web-service projectors' locator and service client, whose
/// connections then close while the process still runs; registrations are refused from then on.
/// For the end of the process's use of the service, after its documents are gone (each holds its
/// own client too). Nothing to do when the plug-in was never bound. Any thread.
PLYRACONTROL_EXPORT void releaseQXRProjectors();

/// Whether the web-service projector type has been registered in this process.
PLYRACONTROL_EXPORT bool qxrProjectorsRegistered();

}  // namespace PlyraControl
