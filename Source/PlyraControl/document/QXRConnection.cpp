/*
 * Links a document to its web scene service and makes the projector plug-in's web-service
 * projectors known to the device layer. initializeQXRConnections takes the address from the
 * configuration, picks the certificate authority, starts the connection and, if no failure has
 * been reported by then, registers the projectors with the new client. The plug-in's entry points
 * and the registration state belong to the process, not to a document, so documents share one
 * Entries object and its mutex. Release is final: after it a registration is refused before the
 * plug-in is touched.
 */
#include "PlyraControl/document/QXRConnection.h"

#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/PlyraManager.h"
#include "Common/HalvaneException.h"
#include "Common/Utf.h"
#include "DeviceHub/DeviceManager.h"
#include "DeviceHub/DeviceType.h"
#include "DeviceHub/Locator.h"
#include "System/DynamicLibrary.h"
#include "communication/QXRClient.h"
#include "devflags/DeveloperSettings.h"
#include <log4cxx/logger.h>
#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>

namespace {

const log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("Plyra.PlyraControl.QXRConnection");

const DeveloperSettings::String qxrCertificateAuthorityFile("qxrCertificateAuthorityFile");
const DeveloperSettings::String qxrPublicServiceHosts("qxrPublicServiceHosts");

using Halvane::DeviceFramework2::Communication::AbstractAsyncJsonServiceClient;
using Halvane::DeviceFramework2::Communication::QXRClient;

// The entries the projector plug-in exports with C linkage, as its QXREntry.h declares them.
extern "C" {
typedef int (*hvl_qxr_set_service_client_fn)(const std::shared_ptr<AbstractAsyncJsonServiceClient>* client);
typedef const DeviceType* (*hvl_qxr_projector_type_fn)();
typedef DeviceFramework1Locator* (*hvl_qxr_make_locator_fn)(const std::shared_ptr<QXRClient>* client);
typedef int (*hvl_qxr_inject_device_finder_fn)(DeviceFramework1Locator* locator);
typedef int (*hvl_qxr_release_fn)();
}
// What the entries returning int give on success; any other value is taken as failure.
constexpr int hvl_qxr_done = 0;

// The plug-in's entries, bound once; the plug-in then stays loaded until the process ends.
struct Entries {
    std::mutex mutex;  // guards everything below
    // True only once all five pointers below are set, so test it before calling through one of
    // them.
    bool bound = false;
    bool registered = false;
    // Goes from false to true once and is not reset, which makes release permanent for the
    // process.
    bool released = false;
    hvl_qxr_set_service_client_fn setServiceClient = nullptr;
    hvl_qxr_projector_type_fn projectorType = nullptr;
    hvl_qxr_make_locator_fn makeLocator = nullptr;
    hvl_qxr_inject_device_finder_fn injectDeviceFinder = nullptr;
    hvl_qxr_release_fn release = nullptr;
};

// The function-local static is built on first use, and the language makes that first use safe from
// several threads; its fields still need the mutex.
Entries& entries() {
    static Entries state;
    return state;
}

// Binds the entries under the caller's lock; false (logged) when they cannot be found.
bool bind(Entries& state) {
    if (state.bound)
        return true;
    const std::string path = (std::filesystem::path(DeviceManager::devicePluginFolder()) / "libOmbrinD.so").string();
    Halvane::DynamicLibrary library;
    if (!library.open(path)) {
        LOG4CXX_ERROR(logger, "The projector plug-in " << path << " cannot be loaded: " << library.errorText());
        return false;
    }
    state.setServiceClient = library.function<hvl_qxr_set_service_client_fn>("hvl_qxr_set_service_client");
    state.projectorType = library.function<hvl_qxr_projector_type_fn>("hvl_qxr_projector_type");
    state.makeLocator = library.function<hvl_qxr_make_locator_fn>("hvl_qxr_make_locator");
    state.injectDeviceFinder = library.function<hvl_qxr_inject_device_finder_fn>("hvl_qxr_inject_device_finder");
    state.release = library.function<hvl_qxr_release_fn>("hvl_qxr_release");
    // One absent entry rejects the plug-in as a whole. Pointers already found may stay in `state`,
    // but nothing calls them while `bound` is false.
    if (!state.setServiceClient || !state.projectorType || !state.makeLocator || !state.injectDeviceFinder ||
        !state.release) {
        LOG4CXX_ERROR(logger, "The projector plug-in "
                                  << path << " lacks the web-service projector entries: " << library.errorText());
        return false;
    }
    // The pointers in `state` outlive the local `library`, so the plug-in has to stay mapped after
    // this function returns.
    library.keepLoaded();
    state.bound = true;
    return true;
}

// Splits the setting at commas and trims blanks and tabs. For "one, two" (8 characters) the first
// comma is at 3, giving "one"; from 4 no comma is found, min turns npos into 8, and " two" is
// trimmed to "two"; start becomes 9 and the loop ends.
std::vector<std::string> publicHosts() {
    std::vector<std::string> hosts;
    const std::string text = qxrPublicServiceHosts.value();
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        std::string host = text.substr(start, comma - start);
        const auto first = host.find_first_not_of(" \t");
        const auto last = host.find_last_not_of(" \t");
        // Blank pieces, as from an empty setting or a trailing comma, must be dropped: an empty
        // host would be found in every address and switch the authority file off altogether.
        if (first != std::string::npos)
            hosts.push_back(host.substr(first, last - first + 1));
        start = comma + 1;
    }
    return hosts;
}

}  // namespace

namespace PlyraControl {

std::vector<char> qxrCertificateAuthority(const std::string& address) {
    // Hosts are tested before the file setting is read, so a bad authority file cannot stop a
    // connection to a public host.
    for (const std::string& host : publicHosts())
        if (address.find(host) != std::string::npos)
            return {};
    const std::string path = qxrCertificateAuthorityFile.value();
    if (path.empty())
        return {};
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    std::vector<char> bytes;
    if (in)
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // An empty file counts as unreadable, because an empty result means the platform's trust to
    // the caller.
    if (bytes.empty() || in.bad())
        throw std::runtime_error("The certificate authority file " + path + " cannot be read");
    return bytes;
}

bool registerQXRProjectors(const std::shared_ptr<QXRClient>& client) {
    Entries& state = entries();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.released || !bind(state))
        return false;
    // The entry takes the address of a shared_ptr to the base class, so the converted pointer
    // needs a named object that lives through the call.
    const std::shared_ptr<AbstractAsyncJsonServiceClient> serviceClient = client;
    // Runs on each call, even after registration, so a later document's client also reaches the
    // plug-in.
    if (state.setServiceClient(&serviceClient) != hvl_qxr_done)
        return false;
    if (state.registered)
        return true;  // the locator keeps the client it was given first
    const DeviceType* type = state.projectorType();
    if (!type)
        return false;
    DeviceTypeManager::getInstance().addDeviceType(*type);
    DeviceTypeManager::getInstance().addBroadcastDeviceType(*type);
    DeviceFramework1Locator* locator = state.makeLocator(&client);
    if (!locator || state.injectDeviceFinder(locator) != hvl_qxr_done)
        return false;
    // Set last, after the locator is injected, so qxrProjectorsRegistered does not report a
    // half-done registration.
    state.registered = true;
    return true;
}

void releaseQXRProjectors() {
    Entries& state = entries();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Set even if the plug-in was never bound, so that a later registration cannot load it.
    state.released = true;
    if (state.bound && state.release() != hvl_qxr_done)
        LOG4CXX_ERROR(logger, "The web-service projectors could not be released");
}

bool qxrProjectorsRegistered() {
    Entries& state = entries();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Stays true after releaseQXRProjectors, which does not clear it.
    return state.registered;
}

}  // namespace PlyraControl

void PlyraManager::initializeQXRConnections() {
    const std::string address = Common::wideToUtf8(m_configuration->getQXRAddress());
    if (address.empty())
        return;
    m_qxrClient = std::make_shared<QXRClient>();
    // The callback may outlive this call, so it shares ownership of the flag and captures copies
    // of the address and logger instead of `this`.
    const auto failed = std::make_shared<std::atomic<bool>>(false);
    const log4cxx::LoggerPtr documentLog = log;
    try {
        const std::vector<char> authority = PlyraControl::qxrCertificateAuthority(address);
        m_qxrClient->establishConnection(
            address, authority, [address, failed, documentLog](std::string, const std::string&) {
                LOG4CXX_ERROR(documentLog, "Unable to establish connection to address " << address);
                *failed = true;
            });
    } catch (const HalvaneExceptionBase& e) {
        LOG4CXX_ERROR(log, "Unable to establish connection to address " << address << ": " << e.fullMessageUtf8());
        return;
    } catch (const std::exception& e) {
        // An unreadable authority file ends up here, and the projectors are then not registered.
        LOG4CXX_ERROR(log, "Unable to establish connection to address " << address << ": " << e.what());
        return;
    }
    // Tells only of a failure reported so far; one that the callback reports later is just logged.
    if (*failed)
        return;
    if (!PlyraControl::registerQXRProjectors(m_qxrClient))
        LOG4CXX_ERROR(log, "The web-service projectors of " << address << " cannot be registered");
}
