/*
 * Holds one image through a shared pointer and hands the same image to each proxy it makes.
 */
#include "PlyraControl/blend/BlackLevel.h"

#include "Devices/Images.h"
#include "Common/Utf.h"

BlackLevel::BlackLevel() = default;

BlackLevel::BlackLevel(GrayscaleImage* image) : m_image(image) {}

BlackLevel::~BlackLevel() = default;

// The image must not have another owner, as the shared pointer will delete it. Proxies made
// earlier keep the previous image alive until they go.
void BlackLevel::setGrayscaleImage(GrayscaleImage* image) {
    m_image.reset(image);
}

void BlackLevel::setGrayscaleImage(std::unique_ptr<GrayscaleImage> image) {
    m_image = std::move(image);
}

std::unique_ptr<BlackLevelProxy> BlackLevel::createProxy(const std::string& name) const {
    return std::make_unique<BlackLevelBlendObjectProxy>(Common::multiByteToWString(name, Common::CodePageUtf8),
                                                        m_image);
}

BlackLevelBlendObjectProxy::BlackLevelBlendObjectProxy(std::wstring name, std::shared_ptr<GrayscaleImage> image)
    : m_name(std::move(name)), m_image(std::move(image)) {}

BlackLevelBlendObjectProxy::~BlackLevelBlendObjectProxy() = default;
