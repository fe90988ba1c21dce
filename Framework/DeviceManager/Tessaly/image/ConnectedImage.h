#pragma once

#include <cstdint>
#include <functional>

namespace Halvane {

/// A block of pixels tied to a target through three function objects: one frees the pixels,
/// one sends them, one puts the image on its target or takes it off. The base of the canvases
/// and of the free-standing test-pattern image. No lock of its own: one owner at a time.
struct ConnectedImage {
    using ReleaseFunction = std::function<void(std::uint8_t* pixels)>;
    using SendFunction = std::function<bool(ConnectedImage& image, bool wait)>;
    using ShowFunction = std::function<bool(bool show, bool flag)>;

    ConnectedImage() = default;
    ConnectedImage(const ConnectedImage&) = delete;
    ConnectedImage& operator=(const ConnectedImage&) = delete;
    /// Frees the pixels, then drops the function objects.
    virtual ~ConnectedImage();

    /// showFunction(true, flag); false without one.
    virtual bool show(bool flag);
    /// showFunction(false, flag); false without one.
    virtual bool hide(bool flag);
    virtual bool isShown();

    /// Calls releasePixels with the pixels when it is set, then holds no pixels.
    void freePixels();

    std::uint8_t* pixels = nullptr;  // first byte of the rows; null when none are held
    ReleaseFunction releasePixels;   // empty when nothing is to be freed
    SendFunction sendFunction;
    ShowFunction showFunction;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t stride = 0;  // bytes per row
    bool dirty = false;        // changed since last sent
};

}  // namespace Halvane
