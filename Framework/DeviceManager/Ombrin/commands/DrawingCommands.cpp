/*
 * Carries out the drawing commands on a device: clearing, drawing and flushing boxes, selecting a
 * test pattern, uploading images and drawing sprite collections. The box and collection functions
 * share one sequence: take the drawing mutex, save the sprite processor's state in a
 * SpriteStateGuard, point the processor at the layer, then draw. The guard is declared after the
 * lock and so destroyed before it, which puts the shared state back while the mutex is still held.
 * Swapping the two would let another thread see or overwrite a half-restored state.
 */
#include "DeviceManager/Ombrin/commands/CommandActions.h"
#include "DeviceManager/Ombrin/commands/CommandSupport.h"
#include "DeviceManager/Ombrin/device/OmbrinSettings.h"
#include "DeviceManager/Ombrin/image/image_t.h"
#include "DeviceManager/Ombrin/patterns/OmbrinEncodeSprites.h"
#include "DeviceManager/Ombrin/patterns/OmbrinSpriteProcessor.h"
#include "DeviceManager/Ombrin/patterns/OmbrinUploadTestPattern.h"
#include "Common/HalvaneException.h"
#include "Common/Utf.h"
#include "Device/Commands/DeviceCommands.h"
#include "Devices/PatternInterfaces.h"
#include "devflags/Instrumentation.h"
#include <mutex>
#include <string>

namespace Ombrin::Commands {

namespace {

constexpr int kFamilyAt120Hz = 64;
constexpr int kFamilyAt180Hz = 67;

// The sprite processor's location and subliminal flag, put back however the command ends.
class SpriteStateGuard {
public:
    // Reads the state on construction, so it has to exist before
    // prepareSpriteProcessorForDrawingOnLayer changes anything. The location is kept as a string
    // of its own, which later changes to the processor cannot reach.
    explicit SpriteStateGuard(OmbrinSpriteProcessor& processor)
        : m_processor(processor), m_location(processor.defaultWarpLocation()),
          m_subliminal(processor.isSubliminalEnabled()) {}
    ~SpriteStateGuard() {
        m_processor.setSubliminalEnabled(m_subliminal);
        m_processor.setDefaultWarpLocation(m_location);
    }
    // A copy would restore the state a second time, perhaps over the settings of a later command.
    SpriteStateGuard(const SpriteStateGuard&) = delete;
    SpriteStateGuard& operator=(const SpriteStateGuard&) = delete;

private:
    OmbrinSpriteProcessor& m_processor;
    const std::string m_location;
    const bool m_subliminal;
};

// The reference carries no ownership, so the device must keep its processor for as long as the
// caller uses it. The drawing functions call this before they change any sprite state, so a device
// without a processor is refused with nothing to undo.
OmbrinSpriteProcessor& spritesOf(const OmbrinDevice& device, const std::string& typeName) {
    OmbrinSpriteProcessor* processor = device.getSpriteProcessor().get();
    if (!processor)
        throw D2::Exceptions::CommandNotAvailableNowException(typeName, "interface not available");
    return *processor;
}

}  // namespace

bool canDrawOnLayer(const OmbrinDevice& device, Drawing::Layer layer) {
    switch (layer) {
    case Drawing::Layer1:
    case Drawing::PreWarp:
    case Drawing::PostWarp:
    case Drawing::Layer5: return true;
    // The one layer whose answer depends on the device; the null test has to come first because a
    // device may have no sprite processor.
    case Drawing::Subliminal:
        return device.getSpriteProcessor() && device.getSpriteProcessor()->getSupportsSubliminal();
    default: return false;
    }
}

// Model id 64 gives 120.0 and 67 gives 180.0; any other id, 65 for example, falls to 240.0.
double colorFrameRate(const OmbrinDevice& device) {
    switch (device.getModelId()) {
    case kFamilyAt120Hz: return 120.0;
    case kFamilyAt180Hz: return 180.0;
    default: return 240.0;
    }
}

void clearAllAndSelectItp(OmbrinDevice& device, const std::string& typeName, Drawing::Layer layer, unsigned code) {
    Instrumentation scope("Ombrin::clearAllAndSelectItp", OmbrinSettings::ombrinInstrumentation.value());
    // The sub-commands get empty callbacks, so their outcome is not announced separately. Where a
    // handler runs through traceAndNotifyCmd, a missing failure callback also means that its
    // DeviceException leaves from here and ends the sequence.
    if (device.supports(D2::SetOsd(false)))
        device.execInternal(std::make_shared<D2::SetOsd>(false), D2::CmdResultCallbacks{});
    scope.lap("SetOsd");
    if (layer == Drawing::Subliminal)
        throw D2::Exceptions::CommandParameterValidationException(typeName, "Subliminal layer not supported");
    // Counts down by enum number and stops at 2, leaving out Layer3: starting from 5 it visits 5,
    // 4, 3 and 2 and clears those that are not Layer3. A layer numbered below 2 clears no boxes.
    // Renumbering the enum would change which layers are cleared.
    for (int boxLayer = static_cast<int>(layer); boxLayer >= 2; --boxLayer) {
        if (boxLayer == Drawing::Layer3)
            continue;
        const Drawing::TestPatternFlushParameters clear{true, static_cast<Drawing::Layer>(boxLayer)};
        device.execInternal(std::make_shared<Drawing::RunTestPatternClearBoxes>(clear), D2::CmdResultCallbacks{});
        scope.lap("RunTestPatternClearBoxes on layer " + std::to_string(boxLayer));
    }
    // Each interface is looked up only when its step is reached, so if one is missing the
    // exception leaves with the earlier clears already done.
    requiredInterface<CheckPatternInterface>(device, typeName).clearCheckPattern(true);
    scope.lap("clearCheckPattern");
    requiredInterface<TestPatternInterface>(device, typeName).setInternalTestPattern(code);
    scope.lap("setInternalTestPattern");
}

// Sets the subliminal flag before it validates the layer, so an unsupported layer throws with the
// flag already changed. Callers therefore need a SpriteStateGuard in place first.
void prepareSpriteProcessorForDrawingOnLayer(OmbrinDevice& device, const std::string& typeName, Drawing::Layer layer) {
    OmbrinSpriteProcessor& processor = spritesOf(device, typeName);
    processor.setSubliminalEnabled(layer == Drawing::Subliminal);
    std::string location;
    // PreWarp maps to the pre-warp location, and everything numbered from PostWarp to Subliminal
    // to the post-warp one. The range test relies on the enum's order, so a layer added between
    // those two is accepted as post-warp without further change.
    if (layer == Drawing::PreWarp)
        location = OmbrinSpriteProcessor::warpLocationPre();
    else if (layer >= Drawing::PostWarp && layer <= Drawing::Subliminal)
        location = OmbrinSpriteProcessor::warpLocationPost();
    else
        throw D2::Exceptions::CommandParameterValidationException("determine pre post", "Layer not supported");
    processor.setDefaultWarpLocation(location);
}

void drawBoxes(OmbrinDevice& device, const std::string& typeName,
               const Drawing::TestPatternDrawBoxesParameters& parameters, Instrumentation& step) {
    // The mutex is recursive, so a nested step that locks it again on this thread, as flushBoxes
    // does, does not deadlock.
    std::lock_guard<std::recursive_mutex> drawing(device.drawingMutex());
    const SpriteStateGuard restore(spritesOf(device, typeName));
    prepareSpriteProcessorForDrawingOnLayer(device, typeName, parameters.layer);
    requiredInterface<UserTestPatternInterface>(device, typeName)
        .drawBoxes(parameters.points, parameters.w, parameters.h, parameters.r, parameters.g, parameters.b);
    step.lap("drawBoxes");
    // Without a requested and supported flush the boxes are drawn and the function ends here,
    // which also skips the sync delay below: the delay belongs to the flush, not to the drawing.
    if (!parameters.flush || !device.supports(Drawing::RunTestPatternFlush({true, Drawing::PreWarp})))
        return;
    device.execInternal(
        std::make_shared<Drawing::RunTestPatternFlush>(Drawing::TestPatternFlushParameters{true, parameters.layer}),
        D2::CmdResultCallbacks{});
    step.lap("flush");
    if (device.getImposeSyncDelay())
        device.imposeSyncDelayNow();
}

void clearBoxes(OmbrinDevice& device, const std::string& typeName,
                const Drawing::TestPatternFlushParameters& parameters) {
    std::lock_guard<std::recursive_mutex> drawing(device.drawingMutex());
    const SpriteStateGuard restore(spritesOf(device, typeName));
    prepareSpriteProcessorForDrawingOnLayer(device, typeName, parameters.layer);
    // The call takes no layer; it depends on the location and flag that were just set on the
    // processor.
    requiredInterface<UserTestPatternInterface>(device, typeName).clearUserTestPattern(parameters.wait);
}

void flushBoxes(OmbrinDevice& device, const std::string& typeName,
                const Drawing::TestPatternFlushParameters& parameters) {
    std::lock_guard<std::recursive_mutex> drawing(device.drawingMutex());
    const SpriteStateGuard restore(spritesOf(device, typeName));
    prepareSpriteProcessorForDrawingOnLayer(device, typeName, parameters.layer);
    requiredInterface<UserTestPatternInterface>(device, typeName).flushUserTestPattern(parameters.wait);
}

// The image is checked before the interface, so a request without one reports "No image" even on a
// device that cannot upload.
void uploadImage(OmbrinDevice& device, const std::string& typeName, const Drawing::UploadImageParameters& parameters) {
    if (!parameters.image)
        throw D2::Exceptions::CommandParameterValidationException(typeName, "No image");
    auto* upload =
        dynamic_cast<OmbrinUploadTestPattern*>(device.getInterface(UploadTestPatternInterface::interfaceTypeName));
    if (!upload)
        throw D2::Exceptions::CommandNotAvailableNowException(typeName, "interface not available");
    // Covers the conversion as well as the upload. A HalvaneExceptionBase carries a wide message,
    // which is turned into UTF-8 for the DeviceException; other exception types pass through
    // unchanged.
    try {
        if (parameters.image->width() != 0)
            upload->uploadAndDisplayImage(parameters.image->convertTo(1), parameters.layer, false);
        else
            upload->uploadAndDisplayImage(*parameters.image, parameters.layer, false);
    } catch (const HalvaneExceptionBase& e) {
        // Shown to the caller as the command's failure, not passed by its failure callback.
        throw D2::Exceptions::DeviceException(Common::wideToUtf8(e.getMessage()));
    }
}

void drawCollection(OmbrinDevice& device, const std::string& typeName,
                    const Drawing::DrawCollectionParameters& parameters, Instrumentation& step) {
    OmbrinSpriteProcessor::Details details;
    details.format = "RGBA5551";
    details.encoding = OmbrinSpriteProcessor::defaultDataEncoding();
    // Has to pick the same location as prepareSpriteProcessorForDrawingOnLayer, since both are
    // used below; change the two together. Doing it before the lock means an unsupported layer is
    // refused without waiting for the mutex or touching the processor.
    if (parameters.layer == Drawing::PreWarp)
        details.location = OmbrinSpriteProcessor::warpLocationPre();
    else if (parameters.layer >= Drawing::PostWarp && parameters.layer <= Drawing::Subliminal)
        details.location = OmbrinSpriteProcessor::warpLocationPost();
    else
        throw D2::Exceptions::CommandParameterValidationException("determine pre post", "Layer not supported");
    details.subliminal = parameters.layer == Drawing::Subliminal;
    details.sync = true;

    std::lock_guard<std::recursive_mutex> drawing(device.drawingMutex());
    OmbrinSpriteProcessor& processor = spritesOf(device, typeName);
    const SpriteStateGuard restore(processor);
    prepareSpriteProcessorForDrawingOnLayer(device, typeName, parameters.layer);
    // Removes what this location held before, so the new collection replaces the old sprites
    // instead of joining them.
    processor.clearSprites(details.location);
    processor.clearPixmaps(details.location);
    // Encoding and drawing get the same details, so the format, encoding and location the sprites
    // are prepared for are those they are drawn with.
    const auto placements = Ombrin::encodeSprites(parameters, processor.getSupportsVRepeat(), details);
    step.lap("prepare sprites");
    processor.draw(placements, details);
    step.lap("draw sprites");
}

}  // namespace Ombrin::Commands
