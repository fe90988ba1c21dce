#pragma once

#include "PlyraControl/Export.h"
#include "Devices/Proxies.h"

#include <log4cxx/logger.h>

#include <memory>
#include <string>

class ForwardMap;
namespace Vento4CodecLib {
class CachedVectorField;
}

/// A device's view of a warp: a private clone taken at construction, so that the device works
/// on a fixed copy while the user goes on editing, with the forward and the reverse field each
/// optionally replaced by a cache sampled every 4 pixels. Used by one device call at a time.
class PLYRACONTROL_EXPORT ForwardMapProxy : public MeshProxy {
public:
    ForwardMapProxy(std::wstring name, const ForwardMap& warp, bool cacheForward, bool cacheReverse);
    /// Over a clone taken already (not null), which it keeps.
    ForwardMapProxy(std::wstring name, std::unique_ptr<ForwardMap> clone, bool cacheForward, bool cacheReverse);
    ~ForwardMapProxy() override;

    bool preferForwardMap() const override { return true; }
    Halvane::Transforms::VectorField* getForwardMap() const override;
    Halvane::Transforms::VectorField* getReverseMap() const override;
    std::wstring getProxyName() const override { return m_name; }
    bool isGainCorrected() const override;
    /// The clone's element (indent 0, no version).
    std::wstring toXml() const override;
    bool isApplyWarpShift() const override;
    bool isTilingEnabled() const override;
    Point<int, 2> getInputWindowSize() const override;
    Point<int, 2> getInputWindowPosition() const override;
    int getWarpLatencyOverride() const override;

    /// Grid spacing of the cached fields, in pixels.
    static constexpr int kCacheStep = 4;

    static log4cxx::LoggerPtr log;

private:
    std::wstring m_name;
    std::unique_ptr<ForwardMap> m_warp;
    // Declared after the clone: they sample its fields and go first.
    std::unique_ptr<Vento4CodecLib::CachedVectorField> m_cachedForward;
    std::unique_ptr<Vento4CodecLib::CachedVectorField> m_cachedReverse;
    bool m_cacheForward;
    bool m_cacheReverse;
};
