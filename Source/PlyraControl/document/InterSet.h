#pragma once

#include "PlyraControl/Export.h"
#include "PlyraControl/blend/BlendMode.h"
#include "PlyraControl/projector/PlyraProjectorUID.h"
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class BasicPoseBlender;
class ChannelBlender;
class CriticalSectionLock;
class CustomPlanarBlender;
class GrayscaleImage;
class PlanarBlender;

namespace PlyraControl {

class Configuration;

/// The state all sets of one configuration share: the blend lock, the effective blend mode, the
/// placing of stored paths, the one-time mask conversions of old documents, and the blend
/// calculation with one mode blender per family of blend modes (spherical; planar and advanced
/// planar; projector centric; custom planar), each made by the first calculation of its family
/// and kept. The configuration owns it; each set holds a weak reference.
///
/// Thread rule: any thread may call it, also one that keeps it alive past its configuration
/// (through a set's weak reference). The blenders are made, prepared, run and read only under
/// the configuration's blend lock: precalcFullResBlend(true) and the image adapters take it
/// themselves, precalcFullResBlend(false) expects the caller to hold it. Whoever also needs a
/// set's lock takes the blend lock first. The configuration detaches the state first thing in its
/// destructor, under the blend lock, which also destroys the blenders; from then on it answers as
/// one without a configuration (no calculation, null images). The kept failures have a lock of
/// their own.
class PLYRACONTROL_EXPORT InterSet {
public:
    /// `configuration` is borrowed until detach().
    explicit InterSet(Configuration* configuration);
    ~InterSet();
    InterSet(const InterSet&) = delete;
    InterSet& operator=(const InterSet&) = delete;

    /// The configuration's blend lock (recursive); null without a configuration.
    CriticalSectionLock* getBlendLock() const;
    /// The configuration's effective blend mode (the frozen one while a calculation runs);
    /// none without a configuration.
    BlendMode getBlendMode() const;

    /// Computes the blends of the effective blend mode inside the journal context "Calculate
    /// Blends": prepares (or first makes) the mode's blender, sizes the canvas and blends. No
    /// blend mode and the manual mode calculate nothing. A failure is logged at error level and
    /// kept for the mode's family until a later calculation of that family succeeds. False only
    /// without a configuration. With `takeBlendLock` false the caller holds the blend lock.
    bool precalcFullResBlend(bool takeBlendLock);
    /// The text of the failed last calculation of the mode's family; nothing when it succeeded,
    /// has not run, or the mode calculates nothing.
    std::optional<std::wstring> getCalculationFailure(BlendMode mode) const;

    /// The projector's blend image from the last calculation of that family, at the given size,
    /// owned by the caller; null while the family has no blender or it has no such projector.
    /// The image reads its blender; it must not outlive the configuration.
    std::unique_ptr<GrayscaleImage> getSphericalImageAdapter(const PlyraProjectorUID& uid, int width, int height);
    std::unique_ptr<GrayscaleImage> getPlanarImageAdapter(const PlyraProjectorUID& uid, int width, int height);
    std::unique_ptr<GrayscaleImage> getBasicPoseImageAdapter(const PlyraProjectorUID& uid, int width, int height);
    std::unique_ptr<GrayscaleImage> getCustomPlanarImageAdapter(const PlyraProjectorUID& uid, int width, int height);

    /// The blenders as they are (null before the first calculation of their family); read them
    /// under the blend lock.
    const ChannelBlender* getChannelBlender() const { return m_channelBlender.get(); }
    const PlanarBlender* getPlanarBlender() const { return m_planarBlender.get(); }
    const BasicPoseBlender* getPoseBlender() const { return m_poseBlender.get(); }
    const CustomPlanarBlender* getCustomPlanarBlender() const { return m_customPlanarBlender.get(); }

    /// Every set's mask copied into its blend mask, in identifier order.
    void copyMasksToBlendMasks();
    /// Every set's mask copied into its mapper mask, in identifier order.
    void copyMasksToMapperMasks();

    /// Configuration::processPath.
    std::wstring processPath(const std::wstring& path) const;

    /// Forgets the configuration (which is going away) and destroys the blenders, which borrow
    /// it. The caller holds the blend lock.
    void detach();

    /// Stores the value unchanged; the configuration checks the range.
    void setUserStackHeightOverride(int value) { m_userStackHeightOverride = value; }
    int getUserStackHeightOverride() const { return m_userStackHeightOverride; }

private:
    enum class Family { Spherical, Planar, Pose, CustomPlanar };
    static std::optional<Family> familyOf(BlendMode mode);
    void calculate(Configuration& configuration, Family family);
    void keepFailure(Family family, const std::wstring& text);

    std::atomic<Configuration*> m_configuration;
    std::unique_ptr<ChannelBlender> m_channelBlender;
    std::unique_ptr<PlanarBlender> m_planarBlender;
    std::unique_ptr<BasicPoseBlender> m_poseBlender;
    std::unique_ptr<CustomPlanarBlender> m_customPlanarBlender;
    std::atomic<int> m_userStackHeightOverride{-1};  // read by blend threads
    mutable std::mutex m_failuresMutex;
    std::map<Family, std::wstring> m_failures;
};

}  // namespace PlyraControl
