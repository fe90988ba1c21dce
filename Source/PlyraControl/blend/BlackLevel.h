#pragma once

#include "PlyraControl/Export.h"
#include "Devices/Proxies.h"
#include <memory>
#include <string>

class GrayscaleImage;

/// A projector's black-level image for one set, handed to the device's black-level interface
/// as a proxy for preview or storage.
class PLYRACONTROL_EXPORT BlackLevel {
public:
    /// No image.
    BlackLevel();
    /// Takes the image over (null allowed).
    explicit BlackLevel(GrayscaleImage* image);
    BlackLevel(const BlackLevel&) = delete;
    BlackLevel& operator=(const BlackLevel&) = delete;
    virtual ~BlackLevel();

    /// Takes the new image over (null allowed); the previous one is released.
    void setGrayscaleImage(GrayscaleImage* image);
    void setGrayscaleImage(std::unique_ptr<GrayscaleImage> image);
    /// The image held, or null.
    const GrayscaleImage* getGrayscaleImage() const { return m_image.get(); }

    /// A proxy named by the UTF-8 name, with an empty XML text and the image. The proxy shares
    /// the image with this black level, so a preview does not use it up: every proxy made
    /// later carries it too. The image is never changed once held, so the two may be read on
    /// different threads.
    std::unique_ptr<BlackLevelProxy> createProxy(const std::string& name) const;

private:
    std::shared_ptr<GrayscaleImage> m_image;
};

/// The black-level proxy handed to devices.
class PLYRACONTROL_EXPORT BlackLevelBlendObjectProxy : public BlackLevelProxy {
public:
    BlackLevelBlendObjectProxy(std::wstring name, std::shared_ptr<GrayscaleImage> image);
    ~BlackLevelBlendObjectProxy() override;

    /// May be null.
    GrayscaleImage* getImage() const override { return m_image.get(); }
    const std::wstring& getName() const override { return m_name; }
    /// Always empty.
    std::wstring getXml() const override { return m_xmlText; }

private:
    std::wstring m_name;
    std::wstring m_xmlText;
    std::shared_ptr<GrayscaleImage> m_image;
};
