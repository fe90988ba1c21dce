/*
 * Reads and writes a camera device's parameters on the media server, addressed by the site and
 * device ids in its tag. Getters and setters pass a parameter name to one shared read and one
 * shared write, so no value is kept here between calls. Cameras on a player's site answer fixed
 * depth values instead of asking. A lookup by name resolves outputs to their cameras first, and a
 * whole pose is written as a run of single parameter writes.
 */
#include "DeviceManager/Tessaly/camera/TessalyCamera.h"

#include "DeviceManager/Tessaly/binding/TsyBinding.h"
#include "DeviceManager/Tessaly/binding/TsyQueries.h"
#include "DeviceManager/Tessaly/device/OutputNames.h"
#include "Common/Utf.h"
#include <algorithm>

namespace Halvane {

TessalyCamera::TessalyCamera(const TessalyDmxTag& tag) : m_tag(tag) {
    // The call names no device: the mode belongs to the library as a whole, not to this camera. A
    // pose in other units has to switch it off and on again around its writes.
    TSY::EnablePixelOrientedValues(true);
}

// Takes over the tag only and makes no library call, unlike construction from a tag.
TessalyCamera::TessalyCamera(const TessalyCamera& other) : m_tag(other.m_tag) {}

TessalyCamera::TessalyCamera(TessalyCamera&& other) noexcept : m_tag(other.m_tag) {}

// Collects distinct tags first and builds cameras afterwards, because each construction from a tag
// calls the library.
std::vector<TessalyCamera> TessalyCamera::find(const std::string& name) {
    std::vector<TessalyDmxTag> tags;
    for (const TSY::SiteDevice& found : TSY::findDevicesByName(name)) {
        BSTR type = nullptr;
        const bool typed = TSY::GetDeviceType(found.site, found.device, &type);
        const std::wstring typeText =
            typed && type ? Common::utf16ToWide(std::u16string_view(type, SysStringLen(type))) : std::wstring();
        // Freed here, after the text was copied and before the branches below, so that the
        // continue path does not leak it.
        SysFreeString(type);
        TessalyDmxTag tag;
        // "Camera" is tested first: a device whose type has both words stands for itself, not for
        // the camera it shows.
        if (typed && TSY::containsText(typeText, L"Camera"))
            tag = {found.site, found.device};
        else if (typed && TSY::containsText(typeText, L"Output"))
            tag = {found.site, TSY::cameraForOutput(found.site, found.device)};
        else
            continue;
        // Duplicates arise when an output and its camera share the name, or when two outputs of
        // that name show the same camera. The first occurrence fixes the position.
        const bool seen = std::any_of(tags.begin(), tags.end(), [&](const TessalyDmxTag& other) {
            return other.site == tag.site && other.device == tag.device;
        });
        if (!seen)
            tags.push_back(tag);
    }
    std::vector<TessalyCamera> cameras;
    cameras.reserve(tags.size());
    for (const TessalyDmxTag& tag : tags)
        cameras.emplace_back(tag);
    return cameras;
}

std::string TessalyCamera::taggedName() const {
    return makeTaggedName(m_tag);
}

Point<int, 2> TessalyCamera::resolution() const {
    std::int32_t width = 0, height = 0;
    if (!TSY::GetCompositingPassRenderTargetSize(m_tag.site, m_tag.device, &width, &height))
        return {0, 0};
    return {width, height};
}

double TessalyCamera::aspectRatio() const {
    VARIANT value;
    VariantInit(&value);
    double ratio = 0.0;
    // The type must be checked before dblVal is read, since the variant's value is a union and
    // another type's bits would be taken for a double.
    if (TSY::GetDeviceAttribute(m_tag.site, m_tag.device, "camera_aspect_ratio", &value) && value.vt == VT_R8)
        ratio = value.dblVal;
    VariantClear(&value);
    return ratio;
}

bool TessalyCamera::is3D() const {
    return !onPlayerSite();
}

bool TessalyCamera::isShown(const TessalyDmxTag& output) const {
    // An output's "Camera" parameter stores the camera as a media pair: its site as the folder,
    // its device as the file.
    return TSY::paramHasMedia(output.site, output.device, "Camera", m_tag.site, m_tag.device);
}

bool TessalyCamera::onPlayerSite() const {
    // Asks the server each time; the z getters therefore cost a site-type query before their
    // answer.
    return TSY::siteTypeContains(m_tag.site, L"PLAYER");
}

double TessalyCamera::get(const char* parameter) const {
    return TSY::GetParam(m_tag.site, m_tag.device, parameter);
}

bool TessalyCamera::set(const char* parameter, double value) {
    return TSY::SetParamDouble(m_tag.site, m_tag.device, parameter, value);
}

bool TessalyCamera::xViewpoint(double value) {
    return set("Viewpoint X Pos", value);
}
bool TessalyCamera::yViewpoint(double value) {
    return set("Viewpoint Y Pos", value);
}
double TessalyCamera::zViewpoint() const {
    // With 100 pixels per unit this is -2500; as the target's z is 0 on such a site, the camera's
    // depth comes out as 2500.
    if (onPlayerSite())
        return TSY::GetPixelsPerUnit() * -25.0;
    return get("Viewpoint Z Pos");
}
// Writes on a player's site as well, though the getter there keeps answering its computed value.
bool TessalyCamera::zViewpoint(double value) {
    return set("Viewpoint Z Pos", value);
}
bool TessalyCamera::xTarget(double value) {
    return set("Target X Pos", value);
}
bool TessalyCamera::yTarget(double value) {
    return set("Target Y Pos", value);
}
double TessalyCamera::zTarget() const {
    if (onPlayerSite())
        return 0.0;
    return get("Target Z Pos");
}
bool TessalyCamera::zTarget(double value) {
    return set("Target Z Pos", value);
}
double TessalyCamera::xOffset() const {
    return get("X Offset");
}
bool TessalyCamera::xOffset(double value) {
    return set("X Offset", value);
}
double TessalyCamera::yOffset() const {
    return get("Y Offset");
}
bool TessalyCamera::yOffset(double value) {
    return set("Y Offset", value);
}
// Degrees and Radians are both plain double, so the compiler does not catch a value in the wrong
// unit.
Degrees TessalyCamera::zRoll() const {
    return get("Z Roll");
}
bool TessalyCamera::zRoll(Degrees value) {
    return set("Z Roll", value);
}
Degrees TessalyCamera::fovAngle() const {
    return get("FOV");
}
bool TessalyCamera::fovAngle(Degrees value) {
    return set("FOV", value);
}
// Viewport code treats 0.0 here as "no usable aspect"; a failed read gives the same value.
double TessalyCamera::aspectMod() const {
    return get("Aspect");
}
bool TessalyCamera::aspectMod(double value) {
    return set("Aspect", value);
}
double TessalyCamera::nearPlane() const {
    return get("Near Plane");
}

bool TessalyCamera::sendPose(const TessalyPose& pose) {
    // Must precede the writes, which the server would otherwise take in pixel-oriented units. A
    // pixel-oriented pose relies on the mode set by the constructor.
    if (!pose.pixelOrientedValues)
        TSY::EnablePixelOrientedValues(false);
    bool all = true;
    // &= evaluates its right side even when the flag is already false; && would skip the remaining
    // writes after the first failure.
    all &= set("Viewpoint X Pos", pose.xViewpoint);
    all &= set("Viewpoint Y Pos", pose.yViewpoint);
    all &= set("Viewpoint Z Pos", pose.zViewpoint);
    all &= set("Target X Pos", pose.xTarget);
    all &= set("Target Y Pos", pose.yTarget);
    all &= set("Target Z Pos", pose.zTarget);
    all &= set("X Offset", pose.xOffset);
    all &= set("Y Offset", pose.yOffset);
    all &= set("Z Roll", pose.zRoll);
    all &= set("FOV", pose.fovAngle);
    all &= set("Aspect", pose.aspect);
    if (!pose.pixelOrientedValues)
        TSY::EnablePixelOrientedValues(true);
    return all;
}

bool TessalyCamera::arWidth(double) {
    get("Camera Aspect Ratio Width");
    get("Camera Aspect Ratio Height");
    return true;
}

bool TessalyCamera::arHeight(double) {
    get("Z Roll");
    return true;
}

}  // namespace Halvane
