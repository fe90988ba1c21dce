#pragma once

#include "Devices/Export.h"
#include "Common/Point.h"
#include <string>

namespace Halvane::Transforms {
class CubicControlCurve;
class VectorField;
}  // namespace Halvane::Transforms
class GrayscaleImage;
class RGBImage;

/// The warp handed to a device. The caller owns the proxy and deletes it after the device
/// call; the proxy owns the fields it answers.
class PLATFORMDEVICES_EXPORT MeshProxy {
public:
    MeshProxy();
    MeshProxy(const MeshProxy&) = delete;
    MeshProxy& operator=(const MeshProxy&) = delete;

    virtual bool preferForwardMap() const = 0;
    /// Input to output; owned by the proxy, never null for the proxies of this system.
    virtual Halvane::Transforms::VectorField* getForwardMap() const = 0;
    /// Output to input; owned by the proxy.
    virtual Halvane::Transforms::VectorField* getReverseMap() const = 0;
    virtual std::wstring getProxyName() const = 0;
    virtual bool isGainCorrected() const = 0;
    /// The warp's own XML text.
    virtual std::wstring toXml() const = 0;
    virtual bool isApplyWarpShift() const = 0;
    virtual bool isTilingEnabled() const = 0;
    /// (width, height).
    virtual Point<int, 2> getInputWindowSize() const = 0;
    virtual Point<int, 2> getInputWindowPosition() const = 0;
    virtual int getWarpLatencyOverride() const = 0;
    virtual ~MeshProxy();
};

/// A blend, mask or uniformity image handed to a device, with its name and XML text. The
/// caller owns the proxy and deletes it after the device call.
class PLATFORMDEVICES_EXPORT BlendProxy {
public:
    BlendProxy();
    BlendProxy(const BlendProxy&) = delete;
    BlendProxy& operator=(const BlendProxy&) = delete;

    /// Owned by the proxy; may be null.
    virtual GrayscaleImage* getImage() const = 0;
    virtual const std::wstring& getName() const = 0;
    virtual std::wstring getXml() const = 0;
    virtual ~BlendProxy();
};

/// The black-level counterpart of BlendProxy; its image may be null, and devices accept that.
class PLATFORMDEVICES_EXPORT BlackLevelProxy {
public:
    BlackLevelProxy();
    BlackLevelProxy(const BlackLevelProxy&) = delete;
    BlackLevelProxy& operator=(const BlackLevelProxy&) = delete;

    virtual GrayscaleImage* getImage() const = 0;
    virtual const std::wstring& getName() const = 0;
    virtual std::wstring getXml() const = 0;
    virtual ~BlackLevelProxy();
};

/// A content item handed to an image generator: a colour image (or none), its name and XML
/// text. The caller owns the proxy and deletes it after the device call.
class PLATFORMDEVICES_EXPORT IGContentProxy {
public:
    IGContentProxy();
    IGContentProxy(const IGContentProxy&) = delete;
    IGContentProxy& operator=(const IGContentProxy&) = delete;

    /// Owned by the proxy; may be null.
    virtual RGBImage* getImage() const = 0;
    virtual const std::wstring& getName() const = 0;
    virtual std::wstring getXml() const = 0;
    virtual ~IGContentProxy();
};

/// The four edge curves of a mask handed to a device, owned by the proxy.
class PLATFORMDEVICES_EXPORT ControlCurveProxy {
public:
    ControlCurveProxy();
    ControlCurveProxy(const ControlCurveProxy&) = delete;
    ControlCurveProxy& operator=(const ControlCurveProxy&) = delete;

    virtual Halvane::Transforms::CubicControlCurve* getLeftCurve() const = 0;
    virtual Halvane::Transforms::CubicControlCurve* getRightCurve() const = 0;
    virtual Halvane::Transforms::CubicControlCurve* getTopCurve() const = 0;
    virtual Halvane::Transforms::CubicControlCurve* getBottomCurve() const = 0;
    virtual const std::wstring& getName() const = 0;
    virtual std::wstring getXml() const = 0;
    virtual ~ControlCurveProxy();
};
