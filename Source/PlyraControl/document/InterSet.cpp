/*
 * Runs the blend calculation for the configuration's effective mode and hands out the resulting
 * images by projector. The mode selects a family and the family selects a blender, which then gets
 * a canvas that was sized and scaled for it. Calculations and image requests meet at the blenders,
 * which the configuration's blend lock guards, while failure texts sit behind a mutex of their
 * own. Methods that need the configuration load one atomic pointer, and after detach() has cleared
 * it they fall back to null, none, false or doing nothing.
 */
#include "PlyraControl/document/InterSet.h"

#include "PlyraControl/blend/BlendingCanvasResolution.h"
#include "PlyraControl/channels/BasicPoseBlender.h"
#include "PlyraControl/channels/ChannelBlender.h"
#include "PlyraControl/channels/CustomPlanarBlender.h"
#include "PlyraControl/channels/MaxWidthChannelBlender.h"
#include "PlyraControl/channels/PlanarBlender.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/Set.h"
#include "journaling/Context.h"
#include "Common/CriticalSectionLock.h"
#include "Common/Format.h"
#include "Common/HalvaneException.h"
#include "Common/Utf.h"

#include <climits>
#include <cmath>
#include <exception>
#include <mutex>

namespace PlyraControl {

namespace {

// Used for both sides when the sizing fails; it goes to the blender as it is, without the scaling
// step.
constexpr int kDefaultCanvasSide = 1600;

void logWarn(const std::wstring& text) {
    LOG4CXX_WARN(Configuration::log, Common::wideToUtf8(text));
}

void logInfo(const std::wstring& text) {
    LOG4CXX_INFO(Configuration::log, Common::wideToUtf8(text));
}

// The pattern has to take exactly two doubles, width first, as in "{%f, %f}".
std::wstring sizeText(const wchar_t* pattern, double width, double height) {
    return Common::formatWString(pattern, width, height);
}

// A canvas side truncated toward zero; values no int holds (and NaN) are kept inside it.
int canvasSide(double side) {
    // The negated test also catches NaN, for which any comparison is false; a plain "side <= 0.0"
    // would let it through to the cast.
    if (!(side > 0.0))
        return 0;
    // Casting a double beyond the int range is undefined, so it is capped first: 1920.9 becomes
    // 1920, while 3e9 becomes INT_MAX.
    if (side >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(side);
}

// The texts of one family's log lines.
struct SizingTexts {
    const wchar_t* calculated;
    const wchar_t* scaled;
    const wchar_t* fallback;
    // Chooses the level of the calculated line only; the scaled line is logged as info and the
    // fallback line as a warning in either case.
    bool calculatedIsWarning;
};

// Sizes with `size`, scales and blends; the default size when the sizing fails.
template <typename Blender, typename Size>
void sizeAndBlend(Blender& blender, const Configuration& configuration, Size size, const SizingTexts& texts) {
    double width = 0.0;
    double height = 0.0;
    if (!size(width, height, configuration)) {
        logWarn(texts.fallback);
        blender.blend(kDefaultCanvasSide, kDefaultCanvasSide);
        return;
    }
    const std::wstring calculated = sizeText(texts.calculated, width, height);
    if (texts.calculatedIsWarning)
        logWarn(calculated);
    else
        logInfo(calculated);
    // Changes width and height in place, so the text built above shows the size before scaling and
    // the blender gets the size after it.
    BlendingCanvasResolution::scaleCanvasResolutions(width, height);
    logInfo(sizeText(texts.scaled, width, height));
    blender.blend(canvasSide(width), canvasSide(height));
}

}  // namespace

InterSet::InterSet(Configuration* configuration) : m_configuration(configuration) {}

// Defaulted here, where the blender classes are complete; the header only declares them, and a
// unique_ptr cannot delete an incomplete type.
InterSet::~InterSet() = default;

CriticalSectionLock* InterSet::getBlendLock() const {
    // Read once into a local, so the test and the call use the same value even if detach() stores
    // null in between.
    Configuration* configuration = m_configuration.load(std::memory_order_acquire);
    return configuration ? configuration->getBlendLock() : nullptr;
}

BlendMode InterSet::getBlendMode() const {
    Configuration* configuration = m_configuration.load(std::memory_order_acquire);
    return configuration ? configuration->getBlendMode() : BlendModeNone;
}

void InterSet::detach() {
    // The release store pairs with the acquire loads in the other methods. The kept failures are
    // not cleared, so getCalculationFailure still answers from them afterwards.
    m_configuration.store(nullptr, std::memory_order_release);
    m_channelBlender.reset();
    m_planarBlender.reset();
    m_poseBlender.reset();
    m_customPlanarBlender.reset();
}

// Planar and advanced planar share a family, and so one blender and one failure entry: a failed
// advanced planar run is also reported for the planar mode. An empty result means there is nothing
// to calculate and no failure to look up.
std::optional<InterSet::Family> InterSet::familyOf(BlendMode mode) {
    switch (mode) {
    case BlendModeSpherical: return Family::Spherical;
    case BlendModePlanar:
    case BlendModeAdvancedPlanar: return Family::Planar;
    case BlendModeBasicCentric: return Family::Pose;
    case BlendModeCustomPlanar: return Family::CustomPlanar;
    default: return std::nullopt;
    }
}

bool InterSet::precalcFullResBlend(bool takeBlendLock) {
    Configuration* configuration = m_configuration.load(std::memory_order_acquire);
    if (!configuration)
        return false;
    // Read once, before any wait for the lock, so a mode change during that wait does not alter
    // the family chosen for this run.
    const BlendMode mode = configuration->getBlendMode();
    // Built without locking. When the caller already holds the blend lock this object never owns
    // it, and the unlock below is skipped.
    std::unique_lock<CriticalSectionLock> lock(*configuration->getBlendLock(), std::defer_lock);
    if (takeBlendLock)
        lock.lock();
    // The journal context begins inside the lock and ends after it is left.
    std::optional<Halvane::Journaling::Context> context;
    context.emplace("Calculate Blends");

    if (const std::optional<Family> family = familyOf(mode)) {
        std::wstring failure;
        // What the calculation throws ends here, so the unlock and the end of the journal context
        // below still run in their order and the method still returns true.
        try {
            calculate(*configuration, *family);
        } catch (const HalvaneException& e) {
            failure = e.getMessage();
        } catch (const std::exception& e) {
            failure = Common::utf8ToWide(e.what());
        } catch (...) {
            failure = L"unknown exception";
        }
        if (failure.empty()) {
            std::lock_guard<std::mutex> guard(m_failuresMutex);
            // Only this family's entry goes: after a failed planar run, a good spherical run
            // leaves the planar text in place.
            m_failures.erase(*family);
        } else {
            keepFailure(*family, failure);
            context->failed();
        }
    }

    // Unlocked by hand because the context was declared after the lock, and at the end of the
    // scope it would be destroyed first, with the lock still held.
    if (lock.owns_lock())
        lock.unlock();
    context.reset();
    return true;
}

void InterSet::keepFailure(Family family, const std::wstring& text) {
    // An exception without text still has to stand as a failure.
    const std::wstring kept = text.empty() ? std::wstring(L"blend calculation failed") : text;
    LOG4CXX_ERROR(Configuration::log, "Blend calculation failed: " << Common::wideToUtf8(kept));
    // Taken after the logging, so the mutex is held just for the map write. The assignment
    // replaces an older text of the same family.
    std::lock_guard<std::mutex> guard(m_failuresMutex);
    m_failures[family] = kept;
}

// Takes the failures mutex but not the blend lock, so it does not wait for a running calculation;
// until that run ends, the answer is the one left by the run before. The text is returned as a
// copy.
std::optional<std::wstring> InterSet::getCalculationFailure(BlendMode mode) const {
    const std::optional<Family> family = familyOf(mode);
    if (!family)
        return std::nullopt;
    std::lock_guard<std::mutex> guard(m_failuresMutex);
    const auto found = m_failures.find(*family);
    if (found == m_failures.end())
        return std::nullopt;
    return found->second;
}

// Expects the blend lock to be held and lets exceptions pass to precalcFullResBlend. If making a
// blender throws, its pointer stays null and the next run of the family tries to make it again.
void InterSet::calculate(Configuration& configuration, Family family) {
    switch (family) {
    case Family::Spherical: {
        if (m_channelBlender)
            m_channelBlender->initialize(&configuration);
        else
            m_channelBlender = std::make_unique<MaxWidthChannelBlender>(&configuration);
        double width = 0.0;
        double height = 0.0;
        // This family does not go through sizeAndBlend, because the division by the utilization
        // has to come between sizing and scaling.
        if (!BlendingCanvasResolution::getCanvasResolutionsFOV(width, height, configuration)) {
            logWarn(L"Unable to calculate canvas size for FOV, using default width and height.");
            m_channelBlender->blend(kDefaultCanvasSide, kDefaultCanvasSide);
            return;
        }
        logWarn(sizeText(L"Calculated FOV canvas size to {%f, %f}", width, height));
        double utilization = 1.0;
        const bool found = BlendingCanvasResolution::calculateSphereUtilization(utilization, configuration);
        if (found)
            logWarn(Common::formatWString(L"Calculated spherical utilization: %5.3f", utilization));
        // A utilization of zero, below zero or NaN is replaced as well, since both sides are
        // divided by it next.
        if (!found || !(utilization > 0.0)) {
            logWarn(L"Unable to calculate sphere utilization. Using 1.0 as value.");
            utilization = 1.0;
        }
        // A utilization below 1 enlarges the canvas: a width of 3000 at 0.75 becomes 4000. With
        // 1.0 the size stays as calculated.
        width /= utilization;
        height /= utilization;
        logWarn(sizeText(L"Scaled FOV canvas by sphere utilization to {%f, %f}", width, height));
        BlendingCanvasResolution::scaleCanvasResolutions(width, height);
        logInfo(sizeText(L"Scaled FOV canvas for blend to {%f, %f}", width, height));
        m_channelBlender->blend(canvasSide(width), canvasSide(height));
        return;
    }
    case Family::Planar:
        if (m_planarBlender)
            m_planarBlender->initialize();
        else
            m_planarBlender = std::make_unique<PlanarBlender>(&configuration);
        sizeAndBlend(*m_planarBlender, configuration, &BlendingCanvasResolution::getCanvasResolutionsPlanar,
                     {L"Calculated planar canvas size to {%f, %f}", L"Scaled planar canvas for blend to {%f, %f}",
                      L"Unable to calculate canvas size for planar, using default width and height.", false});
        return;
    case Family::Pose:
        if (m_poseBlender)
            m_poseBlender->initialize();
        else
            m_poseBlender = std::make_unique<BasicPoseBlender>(&configuration);
        sizeAndBlend(*m_poseBlender, configuration, &BlendingCanvasResolution::getCanvasResolutionsProjectorCentric,
                     {L"Calculated projector centric canvas size to {%f, %f}",
                      L"Scaled projector centric canvas for blend to {%f, %f}",
                      L"Unable to calculate canvas size for projector centric, using default width and height.",
                      false});
        return;
    case Family::CustomPlanar:
        if (m_customPlanarBlender)
            m_customPlanarBlender->initialize();
        else
            m_customPlanarBlender = std::make_unique<CustomPlanarBlender>(&configuration);
        // The closing true logs the calculated size as a warning, as the spherical case does; the
        // planar and projector centric cases log theirs as info.
        sizeAndBlend(*m_customPlanarBlender, configuration, &BlendingCanvasResolution::getCanvasResolutionsCustomPlanar,
                     {L"Calculated custom planar canvas size to {%f, %f}",
                      L"Scaled custom planar canvas for blend to {%f, %f}",
                      L"Unable to calculate canvas size for custom planar, using default width and height.", true});
        return;
    }
}

namespace {

// The blend lock for an image request; nothing once the configuration is gone.
std::unique_lock<CriticalSectionLock> imageLock(CriticalSectionLock* blendLock) {
    // A lock without a mutex owns nothing, so callers recognise a detached state by owns_lock()
    // being false.
    return blendLock ? std::unique_lock<CriticalSectionLock>(*blendLock) : std::unique_lock<CriticalSectionLock>();
}

}  // namespace

// Waits for a calculation that holds the blend lock. The current mode is not checked, so the image
// of this family's last run is still served after a switch to another mode. The lock ends with the
// return; a caller that reads the image while calculations may run has to hold it itself.
std::unique_ptr<GrayscaleImage> InterSet::getSphericalImageAdapter(const PlyraProjectorUID& uid, int width,
                                                                   int height) {
    const auto lock = imageLock(getBlendLock());
    if (!lock.owns_lock() || !m_channelBlender)
        return nullptr;
    return m_channelBlender->getImageAdapter(uid, width, height);
}

// Serves the advanced planar mode too; the image comes from whichever of the two modes was
// calculated last.
std::unique_ptr<GrayscaleImage> InterSet::getPlanarImageAdapter(const PlyraProjectorUID& uid, int width, int height) {
    const auto lock = imageLock(getBlendLock());
    if (!lock.owns_lock() || !m_planarBlender)
        return nullptr;
    return m_planarBlender->getImageAdapter(uid, width, height);
}

std::unique_ptr<GrayscaleImage> InterSet::getBasicPoseImageAdapter(const PlyraProjectorUID& uid, int width,
                                                                   int height) {
    const auto lock = imageLock(getBlendLock());
    if (!lock.owns_lock() || !m_poseBlender)
        return nullptr;
    // Takes over the image the blender returns; a null result stays null.
    return std::unique_ptr<GrayscaleImage>(m_poseBlender->getImageAdapter(uid, width, height));
}

std::unique_ptr<GrayscaleImage> InterSet::getCustomPlanarImageAdapter(const PlyraProjectorUID& uid, int width,
                                                                      int height) {
    const auto lock = imageLock(getBlendLock());
    if (!lock.owns_lock() || !m_customPlanarBlender)
        return nullptr;
    return std::unique_ptr<GrayscaleImage>(m_customPlanarBlender->getImageAdapter(uid, width, height));
}

void InterSet::copyMasksToBlendMasks() {
    Configuration* configuration = m_configuration.load(std::memory_order_acquire);
    if (!configuration)
        return;
    // Walks the configuration's own map, so no set may be added or removed meanwhile, and each
    // entry must hold a set.
    for (const auto& entry : configuration->getSets())
        entry.second->copyMaskToBlendMask();
}

void InterSet::copyMasksToMapperMasks() {
    Configuration* configuration = m_configuration.load(std::memory_order_acquire);
    if (!configuration)
        return;
    for (const auto& entry : configuration->getSets())
        entry.second->copyMaskToMapperMask();
}

std::wstring InterSet::processPath(const std::wstring& path) const {
    Configuration* configuration = m_configuration.load(std::memory_order_acquire);
    // Without a configuration there is no document folder, so a stored "masks/a.png" is reduced to
    // "a.png".
    return configuration ? configuration->processPath(path) : Configuration::placePath(std::wstring(), path);
}

}  // namespace PlyraControl
