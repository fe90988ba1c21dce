#pragma once

#include "DeviceManager/Ombrin/device/OmbrinDevice.h"
#include "DeviceManager/Ombrin/transfer/UploadInfo.h"
#include "DeviceManager/Jaydev/DeviceMessage.h"
#include "Devices/GeometryInterfaces.h"
#include "Device/Commands/Geometry.h"
#include <cstdint>
#include <memory>
#include <string>

namespace Jaydev {
class JsonInterpreter;
}

/// The white-level blending interface of a projector of the family. It builds one image and
/// one XML text from the four blend proxies (the masks and the brightness uniformity travel in
/// the blend image) and hands them to the device's EncodeBlend and SetBlend commands; the
/// device's SetBlend handler comes back to setBlend, which uploads the file and has the
/// projector show and store it in one request, so previews and saves are the same. The
/// uniformity operations are the blend operations: this family keeps the uniformity inside the
/// white blend. Locations: the application's -2 is the projector's 0 (no blend).
///
/// Thread rule: one projector's calls come from one worker at a time; exchanges are serialised
/// by the shared interpreter. It keeps no blend state.
class OmbrinBlending : public BlendingInterface {
public:
    using GeometrySaveInfo = Halvane::DeviceFramework2::OmbrinDevice::GeometrySaveInfo;

    OmbrinBlending(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter);
    OmbrinBlending(std::shared_ptr<Jaydev::JsonInterpreter> interpreter, bool constructionFlag);
    ~OmbrinBlending() override;

    void updateObservers() override {}

    void nameBlend(int location, const std::wstring& name) override;
    void nameUniformity(int location, std::wstring name) override { nameBlend(location, name); }
    /// Encodes the blend through the device and has the projector show and store it.
    void saveBlend(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask, BlendProxy* blend,
                   BlendProxy* uniformity) override;
    void saveUniformity(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask, BlendProxy* blend,
                        BlendProxy* uniformity) override {
        saveBlend(location, mesh, mask, screenMask, blend, uniformity);
    }
    /// Not offered by the projector: a warning, nothing sent.
    void deleteBlend(int location) override;
    void deleteUniformity(int location) override { deleteBlend(location); }
    void previewBlend(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask, BlendProxy* blend,
                      BlendProxy* uniformity) override;
    void previewUniformity(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask, BlendProxy* blend,
                           BlendProxy* uniformity) override {
        previewBlend(location, mesh, mask, screenMask, blend, uniformity);
    }
    void showBlend() override;
    void showUniformity() override;
    void selectBlend(int location) override;
    void selectUniformity(int location) override { selectBlend(location); }
    int getBlendLocation() override;
    int getUniformityLocation() override { return getBlendLocation(); }

    /// The name a downloaded blend is kept under: the projector's address, ".downloaded_blend", ".K7VB".
    virtual std::string filenameForDownload();
    /// "/cgi-bin/upload", "blendW", ".K7VB", named with "geometry:showSave" afterwards.
    virtual Halvane::Device::UploadInfo getUploadInfo();
    /// "geometry:showSave" {"type", "idx", "name", "srcName"} with the interpreter's time-out.
    virtual Jaydev::DeviceMessage postUploadSendMethod(Halvane::Device::UploadInfo info, int location,
                                                       const std::string& name, const Halvane::FileUploadId& id);

    /// Uploads an encoded blend and has the projector show and store it in the location (the
    /// device's SetBlend handler calls it). A failed upload's DeviceException passes; a refusal
    /// of the show/save request is logged and raised as DeviceException "Failed to transfer blend".
    void setBlend(const Halvane::DeviceFramework2::Device::Geometry::SetBlendParams& params);

    /// The save progress and store of the last set blend, for a derived interface that keeps a
    /// save record; NullPtrException "Geometry save info is nullptr" without one.
    void getWhiteLevelBlendSaveProgress(const std::string& commandName, std::int32_t& progress);
    void runSaveLastSetWhiteLevelBlend(
        const std::string& commandName,
        const Halvane::DeviceFramework2::Device::Geometry::SaveLastSetGeometryParameters& parameters);

    /// ".K7VB".
    static std::string fileExtension();

protected:
    /// Makes its own interpreter on the device's communicator.
    explicit OmbrinBlending(Device* device);
    void registerObserver2(Observer*) override {}
    virtual int saveOrPreviewBlend(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask,
                                   BlendProxy* blend, BlendProxy* uniformity, bool preview);
    GeometrySaveInfo& saveInfo();

    std::shared_ptr<Jaydev::JsonInterpreter> m_interpreter;
    std::unique_ptr<GeometrySaveInfo> m_saveInfo;  // owned, optional; a derived class creates it
    const bool m_constructionFlag = false;         // the form it was made in; not read
};
