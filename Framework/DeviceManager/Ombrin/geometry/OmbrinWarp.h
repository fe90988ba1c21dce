#pragma once

#include "Devices/GeometryInterfaces.h"
#include "Device/Commands/Geometry.h"
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class OmbrinWarpImpl;
namespace Jaydev {
class JsonInterpreter;
}

/// The warp interface of a projector of the family. It encodes and transfers nothing itself:
/// each call becomes the device's own warp encode commands (so the device's encoder choice
/// applies) and calls of its warp implementation, which uploads the file and has the projector
/// show and store it in one request, so previews and saves are the same. Memory locations are
/// the implementation's: the application's -2 is the projector's 0 (no geometry).
///
/// Thread rule: one projector's calls come from one worker at a time (evaluateWarp from a
/// background job); exchanges are serialised by the shared interpreter. The two location lists
/// are refreshed by the call that returns them, so their references are read on that thread.
class OmbrinWarp : public WarpInterface {
public:
    /// A new warp implementation on `interpreter` (the device's form).
    OmbrinWarp(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter);
    /// The given warp implementation, which the caller may share.
    OmbrinWarp(Device* device, std::shared_ptr<OmbrinWarpImpl> impl);
    /// Without a device: the encode and address commands are not available.
    OmbrinWarp(std::shared_ptr<Jaydev::JsonInterpreter> interpreter, bool constructionFlag);
    ~OmbrinWarp() override;

    void updateObservers() override {}

    /// Both encode, upload and have the projector show and store the warp in `location`; 0.
    /// Raise DeviceException "Failed to encode the warp" when the encode gives no file and
    /// "Failed to transfer warp" when the projector refuses it; a failed upload's exception
    /// passes through.
    int previewWarp(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask, BlendProxy* blend,
                    BlendProxy* uniformity) override;
    int saveWarp(int location, MeshProxy* mesh, bool flag) override;
    int flushWarp() override { return 0; }
    /// Encodes the warp with the codec and reports its segments (kind 1) once, also when there
    /// are none (an outdated or cancelled request); the message callback is never called.
    void evaluateWarp(MeshProxy* mesh, SegmentsCallback segments, MessageCallback message, int job,
                      const std::atomic<int>* currentJob) override;
    void showWarp() override {}
    void nameWarp(int location, const std::wstring& name) override;
    void deleteWarp(int) override {}
    /// The blend (to the location of the first proxy given of blend, mask, screen mask and
    /// uniformity, else 0) through the device's blending interface when it has one, then the
    /// warp; the black level is not sent.
    int previewAll(int warpLocation, int blendLocation, int maskLocation, int screenMaskLocation,
                   int uniformityLocation, int blackLevelLocation, MeshProxy* mesh, BlendProxy* mask,
                   BlendProxy* screenMask, BlendProxy* blend, BlendProxy* uniformity,
                   BlackLevelProxy* blackLevel = nullptr) override;
    int saveAll(int warpLocation, int blendLocation, int maskLocation, int screenMaskLocation, int uniformityLocation,
                int blackLevelLocation, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask, BlendProxy* blend,
                BlendProxy* uniformity, BlackLevelProxy* blackLevel = nullptr) override;
    int getHorizontalPreFilter() override { return 0; }
    void setHorizontalPreFilter(unsigned) override {}
    int getVerticalPreFilter() override { return 0; }
    void setVerticalPreFilter(unsigned) override {}
    int getLatency() override { return 0; }
    void setLatency(unsigned) override {}
    int getWarpLocation() override;
    void selectWarp(unsigned location) override;
    int getMapControl() override { return 0; }
    void setMapControl(unsigned) override {}
    int getSharpness() override { return 0; }
    void setSharpness(unsigned) override {}
    bool doesPlyraSupportCurrentWarpFormat() override { return true; }
    /// Downloads the file the projector keeps in `location` and reads the warp's XML from it;
    /// empty text when the projector names no file there or answers 404 for the one it names.
    /// A download that fails otherwise raises its DeviceException.
    std::wstring getWarpXmlFromProjector(int location) override;
    std::wstring getBlendXmlFromProjector(int location) override;
    std::pair<int, int> getWarpMemLocRange() override;
    /// Asked at each call; a failed request leaves the previous list.
    const std::vector<TestPatternItem>& getWarpNamesAndLocations() override;
    const std::vector<TestPatternItem>& getBlendNamesAndLocations() override;

    const std::shared_ptr<OmbrinWarpImpl>& impl() const { return m_impl; }

protected:
    /// Makes its own interpreter on the device's communicator.
    explicit OmbrinWarp(Device* device);
    void registerObserver2(Observer*) override {}

private:
    int saveOrPreviewWarp(int location, MeshProxy* mesh, bool preview);
    int saveOrPreviewAll(int warpLocation, int blendLocation, int maskLocation, int screenMaskLocation,
                         int uniformityLocation, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask,
                         BlendProxy* blend, BlendProxy* uniformity, bool preview);
    /// Writes the encodings of the warp among the diagnostics data, named by the device's id: the
    /// OEM implementation's PFM file (only when the implementation is the OEM one), the JSON mesh
    /// and the family's binary file.
    void saveHardwareArtifacts(const Halvane::DeviceFramework2::Device::Geometry::WarpEncodeParameters& encode);
    std::string getDownloadFileAddress(int location, const std::string& type);
    std::wstring getHostAddress() const;
    /// The downloaded file, kept among the diagnostics data when asked to.
    std::vector<std::uint8_t> download(int location, const std::string& type);

    std::vector<TestPatternItem> m_warpList;
    std::vector<TestPatternItem> m_blendList;
    const bool m_constructionFlag = false;  // the form it was made in; not read
    std::shared_ptr<OmbrinWarpImpl> m_impl;
};
