/*
 * Connects to one media server at a time, walks its sites and devices, and reports each output to
 * the observer as a new template. The framework's search and the check of a single address share
 * locateOutputDevicesAt; they differ in whether a stop is honoured. A stop works through the
 * atomic state alone: the survey polls it between steps, and the stopping thread waits a set time.
 */
#include "DeviceManager/Tessaly/finder/TessalyDeviceFinder.h"

#include "DeviceManager/Tessaly/binding/TsyBinding.h"
#include "DeviceManager/Tessaly/binding/TsyConnection.h"
#include "DeviceManager/Tessaly/binding/TsyQueries.h"
#include "DeviceManager/Tessaly/device/OutputNames.h"
#include "DeviceManager/Tessaly/discovery/TessalyListener.h"
#include "DeviceManager/Tessaly/finder/TessalyDeviceTemplate.h"
#include "DeviceManager/Tessaly/plugin/TessalyDeviceType.h"
#include "DeviceManager/Tessaly/plugin/TessalySettings.h"
#include "Common/Utf.h"
#include "Communicator/TessalyCommunicator.h"
#include <thread>

namespace Halvane {

namespace {

// Whether the device's type names an output; the type text is freed in every case.
bool isOutput(std::int32_t site, std::int32_t device) {
    // The string stays null when the query fails, which SysFreeString accepts, so one call at the
    // end covers each outcome.
    BSTR type = nullptr;
    const bool answered = TSY::GetDeviceType(site, device, &type);
    const bool output =
        answered && type &&
        TSY::containsText(Common::utf16ToWide(std::u16string_view(type, SysStringLen(type))), L"Output");
    SysFreeString(type);
    return output;
}

}  // namespace

TessalyDeviceFinder::TessalyDeviceFinder() : TessalyDeviceFinder(Options{}) {}

TessalyDeviceFinder::TessalyDeviceFinder(Options options) : m_options(std::move(options)) {}

TessalyDeviceFinder::~TessalyDeviceFinder() = default;

TessalyDeviceFinder& TessalyDeviceFinder::instance() {
    // The outer static makes the lambda run once, so the stop hook is registered once, and only
    // after the finder it calls has been built.
    static TessalyDeviceFinder& finder = []() -> TessalyDeviceFinder& {
        static TessalyDeviceFinder made;
        // A device's construction stops the search first, so that the survey's connection
        // does not refuse the device's media server.
        setLocatorSearchStop([] { made.stopBroadcastObserverSearch(); });
        return made;
    }();
    return finder;
}

void TessalyDeviceFinder::detectDevices(std::list<JavaDeviceTemplate*>&, const std::wstring&, unsigned, int,
                                        const std::wstring&) {}

void TessalyDeviceFinder::broadcastObserverSearch(BroadcastWorkerObserver* observer, unsigned) {
    m_state = Running;
    std::vector<TessalyManager> managers = m_options.managers ? m_options.managers() : TessalyDiscovery::getManagers();
    // With managers A, B and C where B cannot be reached, the first pass erases A and C and the
    // second tries B alone.
    for (int pass = 0; pass < 2; ++pass) {
        for (auto manager = managers.begin(); manager != managers.end();) {
            if (m_state.load() != Running)
                return;
            if (locateOutputDevicesAt(*manager, observer, true))
                manager = managers.erase(manager);
            else
                ++manager;
        }
    }
}

void TessalyDeviceFinder::stopBroadcastObserverSearch() {
    // The state starts as Stopped, so a device built before any search does not pay for the wait.
    if (m_state.load() == Stopped)
        return;
    // Set before the wait, so that a running survey can meet its next check and drop its
    // connection meanwhile.
    m_state = Stopping;
    const std::chrono::milliseconds wait(TessalySettings::tessalyDelayStopSearching());
    if (m_options.sleep)
        m_options.sleep(wait);
    else
        std::this_thread::sleep_for(wait);
    m_state = Stopped;
}

bool TessalyDeviceFinder::validateProjectorType(BroadcastWorkerObserver* observer, std::uint32_t address, int number,
                                                const std::wstring&) {
    TessalyManager manager;
    // The lowest byte is the first octet: 0x0100007F gives 127.0.0.1.
    manager.address = IPv4Address(std::uint8_t(address & 0xFF), std::uint8_t((address >> 8) & 0xFF),
                                  std::uint8_t((address >> 16) & 0xFF), std::uint8_t((address >> 24) & 0xFF));
    manager.domain = number;
    // A stop is not honoured here because the state is Stopped unless a search was started, and
    // the survey would end at once.
    return locateOutputDevicesAt(manager, observer, false);
}

bool TessalyDeviceFinder::locateOutputDevicesAt(TessalyManager manager, BroadcastWorkerObserver* observer,
                                                bool honourStop) {
    TSY::Connection connection(manager, TSY::automationMutex());
    // The stop is asked again after connecting, because one may have come in while the connection
    // was being made.
    if (!connection.connected || stopAsked(honourStop))
        return false;
    const std::wstring address = Common::utf8ToWide(manager.address.toString());
    for (const std::int32_t site : TSY::siteIdList()) {
        if (stopAsked(honourStop))
            break;
        // The break leaves only the device loop; this flag carries the decision on to the site
        // loop.
        bool stopped = false;
        for (const std::int32_t device : TSY::deviceIdList(site)) {
            if (stopAsked(honourStop)) {
                stopped = true;
                break;
            }
            if (!isOutput(site, device))
                continue;
            TessalyConnectionInfo info;
            info.address = address;
            info.domain = manager.domain.value_or(0);
            info.tag = TessalyDmxTag{site, device};
            auto found = std::make_unique<TessalyDeviceTemplate>(
                tessalyDeviceType(),
                CommunicatorTemplate(TessalyConnectionInfo::typeDes(), info.locationDesc(), info.toXmlString()),
                makeOutputTemplateDetails(info));
            // The observer receives the bare pointer; without an observer the unique_ptr frees the
            // template.
            if (observer)
                observer->deviceFound(found.release(), nullptr);
        }
        if (stopped)
            break;
    }
    // True also after a stop midway or when no output was found: it means connected, so the second
    // pass does not report the same outputs again.
    return true;
}

}  // namespace Halvane
