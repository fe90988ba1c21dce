/*
 * Turns the automation library's raw answers into plain vectors, strings and pictures, and creates
 * the project folders for outputs. Small owning structs hold system strings and variants, so early
 * returns release them too. Lookups build on one another: site ids lead to device ids, and device
 * type texts sort a site's devices into outputs and cameras. That pairing is kept in a
 * process-wide cache, read and filled under the automation mutex, and serves when an output's own
 * parameter names no camera on its site.
 */
#include "DeviceManager/Tessaly/binding/TsyQueries.h"

#include "DeviceManager/Tessaly/binding/TsyBinding.h"
#include "DeviceManager/Tessaly/image/SwappedChannels.h"
#include "Common/Utf.h"
#include <mutex>

namespace TSY {

const char* const integrationFolder = "_Quillon_Integration_";

namespace {

// Frees a system string when it goes.
struct OwnedText {
    // Starts null because the library fills it through its address; SysFreeString accepts null, so
    // a failed call needs no special handling.
    BSTR text = nullptr;
    ~OwnedText() { SysFreeString(text); }
    std::wstring wide() const {
        // The length comes from the string's own prefix, not from a search for a terminator, so
        // embedded nulls survive.
        return text ? Common::utf16ToWide(std::u16string_view(text, SysStringLen(text))) : L"";
    }
};

// Clears a variant when it goes.
struct OwnedVariant {
    VARIANT value;
    // VariantInit must come first: VariantClear in the destructor reads the type field, even when
    // the library call failed and wrote nothing.
    OwnedVariant() { VariantInit(&value); }
    ~OwnedVariant() { VariantClear(&value); }
};

// Copies the ids out, so the result outlives the variant. The type must be exactly an array of
// 32-bit integers; another type gives an empty list.
std::vector<std::int32_t> idsOf(VARIANT& ids) {
    std::vector<std::int32_t> result;
    if (ids.vt != (VT_ARRAY | VT_I4) || !ids.parray)
        return result;
    void* data = nullptr;
    if (SafeArrayAccessData(ids.parray, &data) != S_OK)
        return result;
    std::int32_t lower = 0, upper = -1;
    if (SafeArrayGetLBound(ids.parray, 1, &lower) == S_OK && SafeArrayGetUBound(ids.parray, 1, &upper) == S_OK &&
        upper >= lower) {
        const auto* values = static_cast<const std::int32_t*>(data);
        // Both bounds are inclusive: lower 1 and upper 3 give 3 ids. The count is computed in 64
        // bits so that extreme bounds cannot overflow it.
        result.assign(values, values + (std::int64_t(upper) - lower + 1));
    }
    // Pairs with the successful access above on both outcomes of the bounds check; an array still
    // locked could not be destroyed by VariantClear.
    SafeArrayUnaccessData(ids.parray);
    return result;
}

bool deviceTypeContains(std::int32_t site, std::int32_t device, const wchar_t* word) {
    OwnedText type;
    return GetDeviceType(site, device, &type.text) && containsText(type.wide(), word);
}

// Site → output device → camera device; guarded by automationMutex().
std::map<std::int32_t, std::map<std::int32_t, std::int32_t>>& cameraCache() {
    // Built on first use and kept until the process ends. A stored -1 marks an output without a
    // camera, 0 a device that the pairing did not list as an output.
    static std::map<std::int32_t, std::map<std::int32_t, std::int32_t>> cache;
    return cache;
}

}  // namespace

std::vector<std::int32_t> siteIdList() {
    OwnedVariant ids;
    // The call requires a count, but the list's length is taken from the array's own bounds.
    std::int32_t count = 0;
    if (!GetSiteIds(&ids.value, &count))
        return {};
    return idsOf(ids.value);
}

std::vector<std::int32_t> deviceIdList(std::int32_t site) {
    OwnedVariant ids;
    std::int32_t count = 0;
    if (!GetDeviceIds(site, &ids.value, &count))
        return {};
    return idsOf(ids.value);
}

bool containsText(const std::wstring& text, const std::wstring& word) {
    // The empty test is needed because find would report the empty word at position 0 of an empty
    // text. The search is case-sensitive.
    if (text.empty() || text.size() < word.size())
        return false;
    return text.find(word) != std::wstring::npos;
}

bool siteTypeContains(std::int32_t site, const std::wstring& word) {
    OwnedText type;
    if (!GetSiteType(site, &type.text))
        return false;
    return containsText(type.wide(), word);
}

std::wstring deviceName(std::int32_t site, std::int32_t device) {
    OwnedText name;
    if (!GetDeviceName(site, device, &name.text))
        return {};
    return name.wide();
}

std::vector<SiteDevice> findDevicesByName(const std::string& name) {
    const std::wstring wide = name.empty() ? std::wstring() : Common::multiByteToWString(name, Common::CodePageUtf8);
    std::vector<SiteDevice> result;
    for (std::int32_t site : siteIdList())
        for (std::int32_t device : deviceIdList(site))
            if (deviceName(site, device) == wide)
                result.push_back({site, device});
    return result;
}

std::int32_t lastVideoDevice(std::int32_t site) {
    // Each later match overwrites the earlier one, so the list's order decides.
    std::int32_t last = 0;
    for (std::int32_t device : deviceIdList(site))
        if (deviceTypeContains(site, device, L"Video"))
            last = device;
    return last;
}

bool paramHasMedia(std::int32_t site, std::int32_t device, const char* parameter, std::int32_t folder,
                   std::int32_t file) {
    ParamResStruct1 result{};
    // The read's success is tested first: after a failure the zeroed result would otherwise match
    // folder 0, file 0.
    return GetParamMedia1(site, device, parameter, &result) && result.dmxFolderId == folder && result.dmxFileId == file;
}

std::map<std::int32_t, std::int32_t> pairOutputsWithCameras(std::int32_t site) {
    std::vector<std::int32_t> outputs, cameras;
    for (std::int32_t device : deviceIdList(site)) {
        // "Output" is tested first, so a type containing both words counts as an output.
        if (deviceTypeContains(site, device, L"Output"))
            outputs.push_back(device);
        else if (deviceTypeContains(site, device, L"Camera"))
            cameras.push_back(device);
    }
    std::map<std::int32_t, std::int32_t> pairs;
    for (std::size_t i = 0; i < outputs.size(); ++i)
        pairs.emplace(outputs[i], i < cameras.size() ? cameras[i] : -1);
    return pairs;
}

std::int32_t cachedCameraForOutput(std::int32_t site, std::int32_t output) {
    // Held across lookup, queries and store, so two threads cannot rebuild the same site at once.
    // The mutex is recursive, which lets the library wrappers take it again inside.
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    auto& siteCameras = cameraCache()[site];
    const auto found = siteCameras.find(output);
    if (found != siteCameras.end())
        return found->second;
    auto pairs = pairOutputsWithCameras(site);
    auto& rebuilt = cameraCache()[site];
    // A miss replaces the site's whole pairing, including zeros stored earlier for other devices.
    rebuilt = std::move(pairs);
    // emplace inserts only when the key is absent: a paired camera or -1 stays as it is, while an
    // unlisted device gets 0 and is not queried again next time.
    return rebuilt.emplace(output, 0).first->second;
}

std::int32_t cameraForOutput(std::int32_t site, std::int32_t output) {
    ParamResStruct1 result{};
    // The parameter holds a camera as a media pair, site in the folder id and device in the file
    // id. A pair naming another site is not used.
    if (GetParamMedia1(site, output, "Camera", &result) && result.dmxFolderId == site)
        return result.dmxFileId;
    return cachedCameraForOutput(site, output);
}

image_t deviceRenderOutput(const SiteDevice& device) {
    OwnedVariant pixels;
    std::int32_t width = 0, height = 0;
    if (!GetDeviceRenderOutput(device.site, device.device, &width, &height, &pixels.value))
        return {};
    // Negative sizes are refused before multiplying, since two of them would give a positive
    // product: -2 x -2 x 4 is 16.
    if (width < 0 || height < 0 || !(pixels.value.vt & VT_ARRAY) || !pixels.value.parray)
        return {};
    SAFEARRAY* array = pixels.value.parray;
    void* data = nullptr;
    if (SafeArrayAccessData(array, &data) != S_OK)
        return {};
    // The server's sizes in 64 bits: a size that overflows 32 bits cannot pass for a short one.
    const std::int64_t needed = std::int64_t(width) * std::int64_t(height) * 4;
    // Bytes held in the first dimension: element count times element size. A 1920 x 1080 picture
    // needs 8294400.
    const std::int64_t held = std::int64_t(array->rgsabound[0].cElements) * array->cbElements;
    image_t image;
    // Runs before the unaccess below, because the data pointer is valid only while the array is
    // locked.
    if (held >= needed)
        image = Halvane::imageFromSwappedChannels(RGBA_8, width, height, static_cast<const std::uint8_t*>(data));
    SafeArrayUnaccessData(array);
    return image;
}

std::string outputFolderName(std::int32_t site, std::int32_t device) {
    return "_Quillon_Output_ " + std::to_string(site) + "-" + std::to_string(device);
}

std::string outputFolderPath(std::int32_t site, std::int32_t device) {
    return std::string(integrationFolder) + "/" + outputFolderName(site, device);
}

void ensureOutputFolders(std::int32_t site, std::int32_t device) {
    // The parent comes first, as the output's folder is added inside it. Existing folders are left
    // alone, so repeated calls are harmless.
    if (!GetFolderExists(integrationFolder))
        AddFolderToProject(integrationFolder);
    const std::string path = outputFolderPath(site, device);
    if (!GetFolderExists(path.c_str())) {
        const std::string name = outputFolderName(site, device);
        AddFolderToProjectPath(name.c_str(), integrationFolder);
    }
}

}  // namespace TSY
