#pragma once

#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/blend/IBlendOwner.h"
#include "PlyraControl/document/InterSet.h"
#include "Common/CriticalSectionLock.h"

#include <memory>
#include <mutex>

/// Holds the blend lock of the configuration a blend's set belongs to for its own lifetime,
/// and keeps that configuration's shared state alive meanwhile; holds nothing for a blend whose
/// set is in no configuration. Whoever also takes the set's lock takes it after this one.
class BlendLockScope {
public:
    explicit BlendLockScope(const Blend* blend) {
        if (PlyraControl::IBlendOwner* owner = blend ? blend->getSet() : nullptr)
            m_interSet = owner->getInterSet().lock();
        if (CriticalSectionLock* lock = m_interSet ? m_interSet->getBlendLock() : nullptr)
            m_hold = std::unique_lock<CriticalSectionLock>(*lock);
    }
    BlendLockScope(const BlendLockScope&) = delete;
    BlendLockScope& operator=(const BlendLockScope&) = delete;

    /// The blend lock of the blend's configuration, not taken; null when there is none. It lives
    /// as long as the configuration.
    static CriticalSectionLock* lockOf(const Blend* blend) {
        PlyraControl::IBlendOwner* owner = blend ? blend->getSet() : nullptr;
        const std::shared_ptr<PlyraControl::InterSet> interSet = owner ? owner->getInterSet().lock() : nullptr;
        return interSet ? interSet->getBlendLock() : nullptr;
    }

private:
    std::shared_ptr<PlyraControl::InterSet> m_interSet;  // released after the lock
    std::unique_lock<CriticalSectionLock> m_hold;
};
