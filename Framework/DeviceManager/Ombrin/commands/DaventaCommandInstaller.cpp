/*
 * Files one handler per command class, each wrapped by registerGuardedCmdHandler, which reports
 * the outcome to the callbacks and rethrows a HalvaneExceptionBase as a WrappedD1Exception. A
 * handler casts the generic command to its class with expectCmd, then does the work itself or
 * passes it to the blending interface or the warp implementation. An answer is stored with
 * setResult before the body returns, because the success callback runs right after it. The
 * handlers capture the device by pointer, so it must outlive them.
 */
#include "DeviceManager/Ombrin/commands/DaventaCommandSupport.h"
#include "DeviceManager/Ombrin/device/OmbrinSettings.h"
#include "DeviceManager/Ombrin/geometry/OmbrinBlending.h"
#include "DeviceManager/Ombrin/geometry/OmbrinWarpImpl.h"
#include "DeviceManager/Ombrin/image/image_t.h"
#include "DeviceManager/Ombrin/patterns/OmbrinUploadTestPattern.h"
#include "Device/Commands/Drawing.h"
#include "Device/Commands/Geometry.h"
#include "Devices/PatternInterfaces.h"
#include "devflags/Instrumentation.h"

// The commands the OEM device answers beyond the family's common ones: uploaded images, the
// layers it draws on, the power states it stores geometry in, and the deferred save of the warp
// and the white blend it showed last.
namespace Halvane::DeviceFramework2 {

namespace {

namespace D2 = Halvane::DeviceFramework2::Device;
namespace G = D2::Geometry;
using Ombrin::Commands::expectCmd;
using Ombrin::Commands::runTimed;

// Thrown when either the blending interface or the warp implementation is absent, so the text
// alone does not tell which of the two it was.
constexpr char kNoSaveRecord[] = "Geometry save info is nullptr";

// A fixed list: Subliminal falls to the default and is refused, whereas
// Ombrin::Commands::canDrawOnLayer asks the sprite processor about it.
bool drawsOnLayer(D2::Drawing::Layer layer) {
    switch (layer) {
    case D2::Drawing::Layer1:
    case D2::Drawing::PreWarp:
    case D2::Drawing::PostWarp:
    case D2::Drawing::Layer5: return true;
    default: return false;
    }
}

// A dynamic_cast of a null pointer gives null, so an absent interface and one of another type both
// end in the same exception and callers need no test of their own.
OmbrinBlending& blendingOf(BaseInterface* blending) {
    auto* typed = dynamic_cast<OmbrinBlending*>(blending);
    if (!typed)
        throw D2::Exceptions::NullPtrException(kNoSaveRecord);
    return *typed;
}

}  // namespace

void DaventaDevice::installCmdHandlers() {
    using namespace D2::Drawing;
    installCommonCmdHandlers();
    installCameraCmdHandlers();

    registerGuardedCmdHandler<RunUploadImage>([this](const std::shared_ptr<D2::Cmd>& cmd, const std::string& typeName) {
        const UploadImageParameters parameters = expectCmd<RunUploadImage>(cmd).getValue();
        // The action refers to locals of this handler, so it may only run while runTimed is still
        // on the stack.
        runTimed(*this, typeName, [&](Instrumentation&) { uploadImage(typeName, parameters); });
    });

    implCanDrawOnLayer = [](const std::string&, bool& result, Layer layer) { result = drawsOnLayer(layer); };
    registerGuardedCmdHandler<CanDrawOnLayer>([this](const std::shared_ptr<D2::Cmd>& cmd, const std::string& typeName) {
        CanDrawOnLayer& typed = expectCmd<CanDrawOnLayer>(cmd);
        bool result = false;
        // Working on a copy keeps the callable alive for the whole call even if the member is
        // reassigned meanwhile. It is called without a test, so whoever replaces the member must
        // supply something callable.
        const auto run = implCanDrawOnLayer;
        run(typeName, result, typed.getParameter());
        typed.setResult(result);
    });

    // The default rule: geometry can be saved only while the power state is On. The handler reads
    // the member anew for each command, so a later replacement takes effect without registering
    // again.
    canSaveInPowerStatePredicate = [](D2::EPowerState state) { return state == D2::On; };
    registerGuardedCmdHandler<G::GetWithParameterCanSaveInPowerState>(
        [this](const std::shared_ptr<D2::Cmd>& cmd, const std::string&) {
            auto& typed = expectCmd<G::GetWithParameterCanSaveInPowerState>(cmd);
            const auto predicate = canSaveInPowerStatePredicate;
            // With no predicate set the answer is false, not an error.
            typed.setResult(predicate && predicate(typed.getParameter()));
        });
    // The blending interface and the warp implementation are looked up when a command runs.
    registerGuardedCmdHandler<G::RunSaveLastSetWhiteLevelBlend>([this](const std::shared_ptr<D2::Cmd>& cmd,
                                                                       const std::string& typeName) {
        const G::SaveLastSetGeometryParameters parameters = expectCmd<G::RunSaveLastSetWhiteLevelBlend>(cmd).getValue();
        blendingOf(getBlending()).runSaveLastSetWhiteLevelBlend(typeName, parameters);
    });
    registerGuardedCmdHandler<G::GetWhiteLevelBlendSaveProgress>(
        [this](const std::shared_ptr<D2::Cmd>& cmd, const std::string& typeName) {
            auto& typed = expectCmd<G::GetWhiteLevelBlendSaveProgress>(cmd);
            // Starts at 0 so the result is defined even if the call leaves it untouched; if the
            // call throws, setResult is skipped and the command gets no answer.
            std::int32_t progress = 0;
            blendingOf(getBlending()).getWhiteLevelBlendSaveProgress(typeName, progress);
            typed.setResult(progress);
        });
    registerGuardedCmdHandler<G::RunSaveLastSetWarp>(
        [this](const std::shared_ptr<D2::Cmd>& cmd, const std::string& typeName) {
            // No runTimed here, because runSaveLastSetWarp and getWarpSaveProgress each time
            // themselves; wrapping them again would nest the measurement.
            runSaveLastSetWarp(typeName, expectCmd<G::RunSaveLastSetWarp>(cmd).getValue());
        });
    registerGuardedCmdHandler<G::GetWarpSaveProgress>(
        [this](const std::shared_ptr<D2::Cmd>& cmd, const std::string& typeName) {
            auto& typed = expectCmd<G::GetWarpSaveProgress>(cmd);
            std::int32_t progress = 0;
            getWarpSaveProgress(typeName, progress);
            typed.setResult(progress);
        });
}

// The interface is looked up before the image is checked, so a device that cannot upload says so
// even when the image is missing too. While daventaPermitAsynchronousImages is off, a request with
// synchronous set to false is still shown synchronously; once it is on, the request's own value
// counts.
void DaventaDevice::uploadImage(const std::string& typeName, const D2::Drawing::UploadImageParameters& parameters) {
    auto* upload = dynamic_cast<OmbrinUploadTestPattern*>(getInterface(UploadTestPatternInterface::interfaceTypeName));
    if (!upload)
        throw D2::Exceptions::CommandNotAvailableNowException(typeName,
                                                              "no upload test-pattern interface on this device");
    if (!parameters.image)
        throw D2::Exceptions::CommandParameterValidationException(typeName, "No image");
    // The projector shows images one after the other unless the developer allows otherwise.
    const bool synchronous = OmbrinSettings::daventaPermitAsynchronousImages.value() ? parameters.synchronous : true;
    if (parameters.image->format() != 0)
        upload->uploadAndDisplayImage(parameters.image->convertTo(1), parameters.layer, synchronous);
    else
        upload->uploadAndDisplayImage(*parameters.image, parameters.layer, synchronous);
}

void DaventaDevice::getWarpSaveProgress(const std::string& typeName, std::int32_t& progress) {
    runTimed(*this, typeName, [&](Instrumentation&) {
        // The local shared_ptr keeps the implementation alive until the call is done, even if the
        // device lets go of its own. The lookup sits inside the action, so a missing
        // implementation fails as part of the timed step.
        const std::shared_ptr<OmbrinWarpImpl> impl = getWarpImpl();
        if (!impl)
            throw D2::Exceptions::NullPtrException(kNoSaveRecord);
        impl->getWarpSaveProgress(typeName, progress);
    });
}

void DaventaDevice::runSaveLastSetWarp(const std::string& typeName,
                                       const G::SaveLastSetGeometryParameters& parameters) {
    runTimed(*this, typeName, [&](Instrumentation&) {
        const std::shared_ptr<OmbrinWarpImpl> impl = getWarpImpl();
        if (!impl)
            throw D2::Exceptions::NullPtrException(kNoSaveRecord);
        impl->runSaveLastSetWarp(typeName, parameters);
    });
}

}  // namespace Halvane::DeviceFramework2
