#pragma once

#include "PlyraControl/Export.h"
#include "PlyraControl/blend/BlendMode.h"
#include "PlyraControl/projector/PlyraProjectorUID.h"
#include "Common/CriticalSectionLock.h"
#include <memory>
#include <optional>
#include <string>

class ForwardMap;
class Mask;

namespace PlyraControl {

class InterSet;

/// What a blend asks of the set that owns it; the document's set provides it. The answers about
/// the configuration go through the set's (weak) reference to the inter-set state.
class PLYRACONTROL_EXPORT IBlendOwner {
public:
    virtual ~IBlendOwner();

    /// The set's display name.
    virtual std::wstring getName() const = 0;
    /// The document file the set was read from; empty for a set made in memory.
    virtual std::wstring getPlyraFileName() const = 0;
    /// The set's own recursive lock, held while its blend image is built.
    virtual CriticalSectionLock& getLock() = 0;
    /// The set's blend mask (owned by the set); null when it has none.
    virtual Mask* getBlendMask() = 0;
    /// The configuration's effective blend mode; none (0) when the inter-set state is gone.
    virtual BlendMode getBlendMode() const = 0;
    /// A path stored in the document placed in the document's folder; nothing when the
    /// inter-set state is gone.
    virtual std::optional<std::wstring> processPath(const std::wstring& storedPath) const = 0;
    /// The projector the set belongs to.
    virtual const PlyraProjectorUID& getUID() const = 0;
    /// The set's warp; null when it has none.
    virtual ForwardMap* getForwardMap() const = 0;
    /// The configuration's shared state, whose blenders compute the blend images; empty while
    /// the set is in no configuration.
    virtual std::weak_ptr<InterSet> getInterSet() const = 0;
};

}  // namespace PlyraControl
