/*
 * Gives a device a fixed view of a warp by answering every query from a private clone. During
 * construction the forward and reverse fields can each be sampled into a cache, and the getters
 * then return either that cache or the clone's own field. The remaining queries pass straight to
 * the clone.
 */
#include "PlyraControl/warp/ForwardMapProxy.h"

#include "PlyraControl/warp/CachedVectorField.h"
#include "PlyraControl/warp/ForwardMap.h"
#include "Common/Format.h"
#include "Common/MonotonicClock.h"
#include "Common/Utf.h"

log4cxx::LoggerPtr ForwardMapProxy::log = log4cxx::Logger::getLogger("Plyra.ForwardMapProxy");

namespace {

std::unique_ptr<Vento4CodecLib::CachedVectorField> makeCache(const Halvane::Transforms::VectorField& source,
                                                             const char* direction, const std::wstring& name,
                                                             const log4cxx::LoggerPtr& log) {
    const auto started = Common::monotonicMilliseconds();
    auto cache = std::make_unique<Vento4CodecLib::CachedVectorField>(ForwardMapProxy::kCacheStep);
    // All sampling happens here, so its cost falls on construction and not on the first lookup.
    cache->fill(source);
    LOG4CXX_DEBUG(log, Common::formatString("Cached the %s field of proxy '%s': %d x %d nodes in %d ms", direction,
                                            name, cache->getColumns(), cache->getRows(),
                                            static_cast<long long>(Common::monotonicMilliseconds() - started)));
    return cache;
}

}  // namespace

// Cloning happens before delegation, so later edits of `warp` do not reach the proxy.
ForwardMapProxy::ForwardMapProxy(std::wstring name, const ForwardMap& warp, bool cacheForward, bool cacheReverse)
    : ForwardMapProxy(std::move(name), warp.clone(), cacheForward, cacheReverse) {}

ForwardMapProxy::ForwardMapProxy(std::wstring name, std::unique_ptr<ForwardMap> clone, bool cacheForward,
                                 bool cacheReverse)
    : m_name(std::move(name)), m_warp(std::move(clone)), m_cacheForward(cacheForward), m_cacheReverse(cacheReverse) {
    // m_name is used because the `name` parameter has been moved from by now. With both flags off
    // no field is sampled.
    if (m_cacheForward)
        m_cachedForward = makeCache(m_warp->getForwardMap(), "forward", m_name, log);
    if (m_cacheReverse)
        m_cachedReverse = makeCache(m_warp->getReverseMap(), "reverse", m_name, log);
}

ForwardMapProxy::~ForwardMapProxy() = default;

Halvane::Transforms::VectorField* ForwardMapProxy::getForwardMap() const {
    if (m_cacheForward)
        return m_cachedForward.get();
    // The const method can return a writable field because constness does not pass through the
    // unique_ptr. The proxy keeps ownership, so the pointer must not be deleted or used after the
    // proxy is gone.
    return &m_warp->getForwardMap();
}

Halvane::Transforms::VectorField* ForwardMapProxy::getReverseMap() const {
    if (m_cacheReverse)
        return m_cachedReverse.get();
    // The two flags are independent: a cached forward field can go with the clone's own reverse
    // field.
    return &m_warp->getReverseMap();
}

bool ForwardMapProxy::isGainCorrected() const {
    return m_warp->isGainCorrected();
}
std::wstring ForwardMapProxy::toXml() const {
    return m_warp->toXml();
}
bool ForwardMapProxy::isApplyWarpShift() const {
    return m_warp->isApplyWarpShift();
}
bool ForwardMapProxy::isTilingEnabled() const {
    return m_warp->isTilingEnabled();
}
Point<int, 2> ForwardMapProxy::getInputWindowSize() const {
    return m_warp->getInputWindowSize();
}
Point<int, 2> ForwardMapProxy::getInputWindowPosition() const {
    return m_warp->getInputWindowPosition();
}
int ForwardMapProxy::getWarpLatencyOverride() const {
    return m_warp->getWarpLatencyOverride();
}
