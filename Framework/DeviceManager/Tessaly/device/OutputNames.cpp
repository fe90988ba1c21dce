/*
 * Builds an output's names from its tag and reads its pixel size from the media server. Only
 * getOutputDimensions connects; the model and tagged names query without connecting first. It
 * stops the locator's search, parses the address, connects, and then reads both sides through
 * outputSide. The stop function is shared by the whole process and has its own mutex, separate
 * from the automation lock.
 */
#include "DeviceManager/Tessaly/device/OutputNames.h"

#include "DeviceManager/Tessaly/binding/TsyBinding.h"
#include "DeviceManager/Tessaly/binding/TsyConnection.h"
#include "DeviceManager/Tessaly/binding/TsyQueries.h"
#include "DeviceManager/Tessaly/text/TextConversion.h"
#include "Common/Network/IPv4Address.h"
#include "Common/Utf.h"
#include <algorithm>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace Halvane {

namespace {

std::mutex& locatorStopMutex() {
    // Created on first use, so a call made during static initialisation already finds it.
    static std::mutex mutex;
    return mutex;
}

std::function<void()>& locatorStop() {
    static std::function<void()> stop;  // guarded by locatorStopMutex()
    return stop;
}

// A signed 32-bit attribute of the device from 1 to maxOutputSide; none otherwise.
std::optional<std::int32_t> outputSide(const TessalyDmxTag& tag, const char* attribute) {
    VARIANT value;
    // Makes the VariantClear below valid even when the query wrote nothing. That call also
    // releases values of a type that is not accepted, such as a string.
    VariantInit(&value);
    std::optional<std::int32_t> side;
    if (TSY::GetDeviceAttribute(tag.site, tag.device, attribute, &value) && value.vt == VT_I4 && value.lVal >= 1 &&
        value.lVal <= maxOutputSide)
        side = value.lVal;
    VariantClear(&value);
    return side;
}

}  // namespace

std::wstring makeOutputModelName(const TessalyDmxTag& tag) {
    std::wstring name = L"TSY ";
    // "PLAYER" is tested first, so a type containing both words gives "Player ".
    if (TSY::siteTypeContains(tag.site, L"PLAYER"))
        name += L"Player ";
    else if (TSY::siteTypeContains(tag.site, L"SERVER"))
        name += L"Server ";
    BSTR type = nullptr;
    if (TSY::GetDeviceType(tag.site, tag.device, &type) && type)
        name += Common::utf16ToWide(std::u16string_view(type, SysStringLen(type)));
    // Also reached when the query failed; SysFreeString accepts null.
    SysFreeString(type);
    return name;
}

std::string makeTaggedName(const TessalyDmxTag& tag) {
    return tag.toString() + " " + ::Tessaly::toUtf8(TSY::deviceName(tag.site, tag.device));
}

std::wstring makeOutputIdentifier(std::wstring address, std::int32_t domain, const TessalyDmxTag& tag) {
    std::replace(address.begin(), address.end(), L'.', L':');
    return address + L":" + std::to_wstring(domain) + L":" + std::to_wstring(tag.site) + L":" +
           std::to_wstring(tag.device);
}

OutputDimensions getOutputDimensions(const std::wstring& address, std::int32_t domain, const TessalyDmxTag& tag) {
    OutputDimensions result;
    result.tag = tag;
    {
        std::function<void()> stop;
        {
            std::lock_guard<std::mutex> lock(locatorStopMutex());
            // Copied under the lock but called outside it: the call may wait for the search to
            // end, and setLocatorSearchStop must not block meanwhile.
            stop = locatorStop();
        }
        if (stop)
            stop();
    }
    const std::string text = ::Tessaly::toUtf8(address);
    const std::optional<IPv4Address> parsed = IPv4Address::parse(text);
    if (!parsed)
        throw std::runtime_error("could parse Tessaly Manager IP " + text);
    TessalyManager manager{*parsed, domain};
    if (!TSY::connect(manager))
        throw std::runtime_error("could not connect to Tessaly Manager at " + parsed->toString());
    std::optional<std::int32_t> width, height;
    {
        // Held across both reads so that width and height are taken together; the mutex is
        // recursive, so the queries can lock it again. Height is not queried when width is
        // unusable.
        std::lock_guard<std::recursive_mutex> lock(TSY::automationMutex());
        width = outputSide(tag, "output_width");
        if (width)
            height = outputSide(tag, "output_height");
    }
    if (!width || !height)
        throw std::runtime_error("could not determine output dimensions of " + tag.toString() +
                                 " on Tessaly Manager at " + parsed->toString());
    result.width = *width;
    result.height = *height;
    return result;
}

void setLocatorSearchStop(std::function<void()> stop) {
    std::lock_guard<std::mutex> lock(locatorStopMutex());
    locatorStop() = std::move(stop);
}

}  // namespace Halvane
