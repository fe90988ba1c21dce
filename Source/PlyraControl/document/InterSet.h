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
///
/// Thread rule: any thread may call it, also one that keeps it alive past its configuration
/// (through a set's weak reference). The configuration detaches it first thing in its
/// destructor, under the blend lock; from then on it answers as one without a configuration.
class PLYRACONTROL_EXPORT InterSet {
public:
    /// `configuration` is borrowed until detach().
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

    /// Forgets the configuration (which is going away).
    void detach() { m_configuration.store(nullptr, std::memory_order_release); }

    /// Stores the value unchanged; the configuration checks the range.
    void setUserStackHeightOverride(int value) { m_userStackHeightOverride = value; }
    int getUserStackHeightOverride() const { return m_userStackHeightOverride; }

private:
    std::atomic<Configuration*> m_configuration;
    std::atomic<int> m_userStackHeightOverride{-1};  // read by blend threads
};

}  // namespace PlyraControl
