#pragma once

#include "DeviceManager/Ombrin/transfer/UploadInfo.h"
#include "Devices/GeometryInterfaces.h"
#include "Device/Commands/Geometry.h"
#include <memory>
#include <string>
#include <vector>

namespace Jaydev {
class JsonInterpreter;
}

/// The black-level interface of a projector of the family. Black-level blends reach the
/// projector through the device's EncodeBlackLevelColorBlend and SetBlend commands: the
/// SetBlend handler hands a result whose XML holds "blackblend" to setBlend, which uploads the
/// file to the projector's geometry program and has the projector show and store it. The
/// proxy calls of the first generation are refused. Locations: the application's -2 is the
/// projector's 0 (no black level).
///
/// Thread rule: one projector's calls come from one worker at a time; exchanges are serialised
/// by the shared interpreter. The location list is read and refreshed on the caller's thread.
class OmbrinBlackLevelBlending : public BlackLevelInterface {
public:
    OmbrinBlackLevelBlending(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter);
    OmbrinBlackLevelBlending(std::shared_ptr<Jaydev::JsonInterpreter> interpreter, bool constructionFlag);
    ~OmbrinBlackLevelBlending() override;

    /// Both raise HalvaneExceptionRuntime "no longer supported; use DF2
    /// Geometry::EncodeBlackLevelColorBlend()" and send nothing.
    void previewBlacklevel(int location, BlackLevelProxy* blackLevel) override;
    void saveBlacklevel(int location, BlackLevelProxy* blackLevel) override;
    void deleteBlackLevel(int) override {}
    void selectBlackLevel(int location) override;
    float getMaxBlackLevelGainValue() override { return 0; }
    /// Asked at each call; a failed request answers the list of the last good one.
    std::vector<TestPatternItem> getBlackLevelBlendNamesAndLocations() override;
    int getBlackLevelLocation() override;
    std::wstring getBlackLevelXmlFromProjector(int) override { return {}; }
    /// "/cgi-bin/geometry", "blendB", ".K7VL", without a method to name it afterwards.
    virtual Halvane::Device::UploadInfo getUploadInfo();

    /// Uploads an encoded black-level blend and has the projector show and store it in the
    /// location (the device's SetBlend handler calls it). A failed upload's DeviceException
    /// passes and nothing more is sent; a refusal of the show/save request is logged and raised
    /// as DeviceException "Failed to transfer black-level blend".
    void setBlend(const Halvane::DeviceFramework2::Device::Geometry::SetBlendParams& params);

    /// ".K7VL".
    static std::string fileExtension();

private:
    int saveOrPreviewBlend(int location, BlackLevelProxy* blackLevel, bool preview);

    std::shared_ptr<Jaydev::JsonInterpreter> m_interpreter;
    std::vector<TestPatternItem> m_list;
    const bool m_constructionFlag = false;  // the form it was made in; not read
};
