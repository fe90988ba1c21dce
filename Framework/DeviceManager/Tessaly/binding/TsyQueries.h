#pragma once

#include "DeviceManager/Ombrin/image/image_t.h"
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Plain answers from the automation library's raw ones (id arrays, system strings, render
// buffers), and the plug-in's own folders in the media-server project. Each library call goes
// through its wrapper, which holds the automation lock for that call only; a caller that needs
// one consistent view holds a TSY::Connection around the whole sequence. The camera cache is
// shared by every thread and looked at only under the automation mutex. Nothing here throws:
// failures give empty lists, empty texts, false, 0 or -1 ids and the empty picture.
namespace TSY {

/// A media server's site id and device id.
struct SiteDevice {
    std::int32_t site = 0;
    std::int32_t device = 0;
    bool operator==(const SiteDevice& other) const { return site == other.site && device == other.device; }
};

/// The top-level project folder of the canvases the plug-in creates.
extern const char* const integrationFolder;

std::vector<std::int32_t> siteIdList();
std::vector<std::int32_t> deviceIdList(std::int32_t site);

/// Whether `word` occurs in `text`; an empty text contains nothing, not even the empty word.
bool containsText(const std::wstring& text, const std::wstring& word);
/// Whether the site's type text contains `word` ("SERVER", "PLAYER", "VIRTUAL").
bool siteTypeContains(std::int32_t site, const std::wstring& word);
/// The device's name; empty when it cannot be read.
std::wstring deviceName(std::int32_t site, std::int32_t device);
/// Every device whose name is `name` (UTF-8), in the media server's order.
std::vector<SiteDevice> findDevicesByName(const std::string& name);
/// The last device of the site whose type contains "Video"; 0 when none.
std::int32_t lastVideoDevice(std::int32_t site);
/// Whether the parameter holds exactly the media (folder, file).
bool paramHasMedia(std::int32_t site, std::int32_t device, const char* parameter, std::int32_t folder,
                   std::int32_t file);
/// The site's outputs paired by position with its cameras; -1 for an output without one.
std::map<std::int32_t, std::int32_t> pairOutputsWithCameras(std::int32_t site);
/// The pairing's camera of the output, cached for the life of the process; 0 (cached too) for a
/// device that is not an output.
std::int32_t cachedCameraForOutput(std::int32_t site, std::int32_t output);
/// The camera the output's "Camera" parameter names, else the cached pairing's.
std::int32_t cameraForOutput(std::int32_t site, std::int32_t output);
/// What the device renders, as a four-channel picture; empty when it cannot be read or the
/// buffer is shorter than its size says.
image_t deviceRenderOutput(const SiteDevice& device);

/// "_Quillon_Output_ <site>-<device>".
std::string outputFolderName(std::int32_t site, std::int32_t device);
/// The output folder's path under the integration folder.
std::string outputFolderPath(std::int32_t site, std::int32_t device);
/// Creates the integration folder and the output's folder when they do not exist.
void ensureOutputFolders(std::int32_t site, std::int32_t device);

}  // namespace TSY
