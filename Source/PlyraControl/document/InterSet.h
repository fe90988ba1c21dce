#pragma once

#include "PlyraControl/Export.h"
#include "PlyraControl/blend/BlendMode.h"
#include <atomic>
#include <string>

class CriticalSectionLock;

namespace PlyraControl {

class Configuration;

/// The state all sets of one configuration share: the blend lock, the effective blend mode, the
/// placing of stored paths and the one-time mask conversions of old documents. The
/// configuration owns it; each set holds a weak reference.
class PLYRACONTROL_EXPORT InterSet {
public:
    /// `configuration` is borrowed and outlives the inter-set state.
    explicit InterSet(Configuration* configuration);
    ~InterSet();
    InterSet(const InterSet&) = delete;
    InterSet& operator=(const InterSet&) = delete;

    /// The configuration's blend lock (recursive).
    CriticalSectionLock* getBlendLock() const;
    /// The configuration's effective blend mode (the frozen one while a calculation runs);
    /// none without a configuration.
    BlendMode getBlendMode() const;

    /// Every set's mask copied into its blend mask, in identifier order.
    void copyMasksToBlendMasks();
    /// Every set's mask copied into its mapper mask, in identifier order.
    void copyMasksToMapperMasks();

    /// Configuration::processPath.
    std::wstring processPath(const std::wstring& path) const;

    /// Stores the value unchanged; the configuration checks the range.
    void setUserStackHeightOverride(int value) { m_userStackHeightOverride = value; }
    int getUserStackHeightOverride() const { return m_userStackHeightOverride; }

private:
    Configuration* const m_configuration;
    std::atomic<int> m_userStackHeightOverride{-1};  // read by blend threads
};

}  // namespace PlyraControl
