#pragma once

#include "DeviceManager/Ombrin/transfer/UploadInfo.h"
#include "Devices/PatternInterfaces.h"
#include "Device/Commands/Drawing.h"
#include <memory>
#include <string>
#include <vector>

namespace Jaydev {
class JsonInterpreter;
}

/// Shows any image on a projector of the family: the image goes up as a PNG over HTTP and is
/// then displayed as a test pattern by "testPattern:display" naming the uploaded file, before
/// the warp ("pre") or after it ("post").
///
/// Thread rule: any thread may call it; exchanges are serialised by the shared interpreter. It
/// keeps no state beyond the interpreter.
class OmbrinUploadTestPattern : public UploadTestPatternInterface {
public:
    OmbrinUploadTestPattern(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter);
    OmbrinUploadTestPattern(std::shared_ptr<Jaydev::JsonInterpreter> interpreter, bool constructionFlag);
    ~OmbrinUploadTestPattern() override;

    /// Shows the image before the warp; -1. A file name is refused with DeviceException
    /// "Deprecated API parameter; filename is no longer accepted, only image_t" and nothing is
    /// sent. The name and the slot are not used.
    int uploadTestPattern(const image_t& image, const std::wstring& fileName, const std::wstring& name,
                          int slot) override;
    std::vector<TestPatternItem> getAvailableUploadSlots() override { return {}; }
    void removeUploadedTestPattern(int) override {}

    /// Uploads the image as a PNG and displays it, "pre" for layers below 3 and "post" from 3
    /// on; -1. An image that cannot be written as PNG raises DeviceException "Unable to encode
    /// the test pattern as PNG" before anything is sent; a failed upload's DeviceException
    /// passes and nothing more is sent; a display refused by the projector is logged and raised
    /// with the same text; a display unanswered for 30 s lets the time-out through.
    int uploadAndDisplayImage(const image_t& image, Halvane::DeviceFramework2::Device::Drawing::Layer layer, bool sync);

protected:
    /// Makes its own interpreter on the device's communicator.
    explicit OmbrinUploadTestPattern(Device* device);
    void registerObserver2(Observer*) override {}

private:
    /// "/cgi-bin/upload", "remote", ".PNG" on the projector's IP address.
    virtual Halvane::Device::UploadInfo getUploadInfo() const;

    std::shared_ptr<Jaydev::JsonInterpreter> m_interpreter;
    const bool m_constructionFlag = false;  // the form it was made in; not read
};
