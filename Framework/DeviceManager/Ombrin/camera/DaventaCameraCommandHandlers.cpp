#include "DeviceManager/Ombrin/camera/DaventaCameraCommands.h"
#include "DeviceManager/Ombrin/camera/DaventaCameraProtocol.h"
#include "DeviceManager/Ombrin/camera/DaventaCameraState.h"
#include "DeviceManager/Ombrin/commands/DaventaCommandSupport.h"
#include "DeviceManager/Ombrin/device/OmbrinHelpers.h"
#include "DeviceManager/Ombrin/image/EncodedImage.h"
#include "DeviceManager/Ombrin/image/image_t.h"
#include "DeviceManager/Jaydev/JsonConnection.h"
#include "Common/HalvaneException.h"
#include "Common/Utf.h"
#include "Communicator/ClientFactory.h"
#include "Communicator/Communicator.h"
#include "Communicator/CommunicatorTemplate.h"
#include "Communicator/DeviceException.h"
#include "Device/BaseDevice.h"
#include "Device/Commands/Capture.h"
#include "Device/Commands/DeviceCommands.h"
#include "Device/Exceptions.h"
#include "Devices/DeviceDiagnostics.h"
#include "devflags/DeveloperSettings.h"
#include "devflags/Instrumentation.h"
#include "devflags/TimingProfile.h"
#include <log4cxx/logger.h>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

// The built-in camera's commands: capture, the images made from the last frame, exposure, and
// auto colour matching. Every command but ClearCaptureCache and the colour matching sets the
// camera up first (once per device); each reaches the camera through the camera protocol with
// the device's own JSON call, except the cancel, which opens a connection of its own.
namespace Halvane::DeviceFramework2 {

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Daventa.DaventaDevice");

namespace D2 = Halvane::DeviceFramework2::Device;
namespace Capture = D2::Capture;
namespace Protocol = DaventaCamera::Protocol;
using Ombrin::Commands::cmdClassName;
using Ombrin::Commands::expectCmd;
using std::chrono::milliseconds;

const DeveloperSettings::Integer oculonGain("oculon_gain", 1);
const DeveloperSettings::Integer oculonLens("oculon_lens", 2);
const DeveloperSettings::String oculonResolution("oculon_resolution", std::string("1920x1080"));
const DeveloperSettings::Integer oculonAcmRunTimeoutMs("oculon_acmRunTimeoutMs", 600000);
const DeveloperSettings::Integer oculonAcmSelectTimeoutMs("oculon_acmSelectTimeoutMs", 30000);
const DeveloperSettings::Boolean oculonSaveImageCaptures("oculon_saveImageCaptures");
const DeveloperSettings::Boolean oculonEnableFillImageInstrumentation("oculon_enableFillImageInstrumentation");

constexpr unsigned char kResourceIdBytes = 8;

image_t& imageOf(image_t* image, const std::string& typeName) {
    if (!image)
        throw D2::Exceptions::CommandParameterValidationException(typeName, "No image");
    return *image;
}

// The interpreter's wait is an unsigned count of milliseconds.
unsigned toInterpreterMs(milliseconds timeout) {
    const auto count = std::max<milliseconds::rep>(0, timeout.count());
    return static_cast<unsigned>(std::min<milliseconds::rep>(count, std::numeric_limits<unsigned>::max()));
}

// A failed colour-matching run of these kinds still answers: the kind as the client result.
template <class E>
void noteRunFailure(DaventaCamera::AutoColorMatching::Result& result, std::int32_t clientResult, const E& error) {
    result.clientResult = clientResult;
    result.errorMessage = error.fullMessageUtf8();
}

}  // namespace

int DaventaDevice::cameraDefaultTimeoutMs() {
    return DeveloperSettings::Integer("oculon_defaultTimeoutMs", 10000).value();
}

std::string DaventaDevice::cameraResolutionText(const Resolution& resolution) {
    return std::to_string(resolution.width) + "x" + std::to_string(resolution.height);
}

void DaventaDevice::installCameraCmdHandlers() {
    fillCameraImplementations();
    CameraState& camera = *m_camera;

    registerGuardedCmdHandler<Capture::ClearCaptureCache>(
        [&camera](const std::shared_ptr<D2::Cmd>& cmd, const std::string& typeName) {
            expectCmd<Capture::ClearCaptureCache>(cmd);
            const auto impl = camera.clearCaptureCache;
            impl(typeName);
        });
    registerGuardedCmdHandler<Capture::FillNativeImage>(
        [&camera](const std::shared_ptr<D2::Cmd>& cmd, const std::string& typeName) {
            image_t& image = imageOf(expectCmd<Capture::FillNativeImage>(cmd).getValue(), typeName);
            const auto impl = camera.fillNativeImage;
            impl(typeName, image);
        });
    registerGuardedCmdHandler<Capture::FillColorImage>(
        [&camera](const std::shared_ptr<D2::Cmd>& cmd, const std::string& typeName) {
            image_t& image = imageOf(expectCmd<Capture::FillColorImage>(cmd).getValue(), typeName);
            const auto impl = camera.fillNativeImage;
            impl(typeName, image);
        });
    registerGuardedCmdHandler<Capture::FillMonoImage>(
        [&camera](const std::shared_ptr<D2::Cmd>& cmd, const std::string& typeName) {
            image_t& image = imageOf(expectCmd<Capture::FillMonoImage>(cmd).getValue(), typeName);
            const auto impl = camera.fillMonoImage;
            impl(typeName, image);
        });
    registerGuardedCmdHandler<Capture::CaptureImage>(
        [&camera](const std::shared_ptr<D2::Cmd>& cmd, const std::string& typeName) {
            auto& typed = expectCmd<Capture::CaptureImage>(cmd);
            Capture::CaptureImageResult result;
            const auto impl = camera.captureImage;
            impl(typeName, result, typed.getParameter());
            typed.setResult(std::move(result));
        });
    registerGuardedCmdHandler<Capture::FillResourceImage>(
        [&camera](const std::shared_ptr<D2::Cmd>& cmd, const std::string& typeName) {
            Capture::FillResourceImageParams parameters = expectCmd<Capture::FillResourceImage>(cmd).getValue();
            imageOf(parameters.image, typeName);
            const auto impl = camera.fillResourceImage;
            impl(typeName, parameters);
        });
    registerGuardedCmdHandler<Capture::GetExposureControlAttributes>(
        [&camera](const std::shared_ptr<D2::Cmd>& cmd, const std::string& typeName) {
            auto& typed = expectCmd<Capture::GetExposureControlAttributes>(cmd);
            Capture::ExposureControlAttributes attributes;
            const auto impl = camera.getExposureControlAttributes;
            impl(typeName, attributes);
            typed.setResult(attributes);
        });
    registerGuardedCmdHandler<Capture::GetNativeResolution>(
        [&camera](const std::shared_ptr<D2::Cmd>& cmd, const std::string& typeName) {
            auto& typed = expectCmd<Capture::GetNativeResolution>(cmd);
            Resolution resolution;
            const auto impl = camera.getNativeResolution;
            impl(typeName, resolution);
            typed.setResult(resolution);
        });
    registerGuardedCmdHandler<Capture::GetExposure>(
        [&camera](const std::shared_ptr<D2::Cmd>& cmd, const std::string& typeName) {
            auto& typed = expectCmd<Capture::GetExposure>(cmd);
            std::int64_t exposure = 0;
            const auto impl = camera.getExposure;
            impl(typeName, exposure);
            typed.setResult(exposure);
        });
    registerGuardedCmdHandler<Capture::SetExposure>(
        [&camera](const std::shared_ptr<D2::Cmd>& cmd, const std::string& typeName) {
            const std::int64_t exposure = expectCmd<Capture::SetExposure>(cmd).getValue();
            const auto impl = camera.setExposure;
            impl(typeName, exposure);
        });
    registerGuardedCmdHandler<DaventaCamera::RunAutoColorMatching>(
        [&camera](const std::shared_ptr<D2::Cmd>& cmd, const std::string& typeName) {
            auto& typed = expectCmd<DaventaCamera::RunAutoColorMatching>(cmd);
            DaventaCamera::AutoColorMatching::Result result;
            const auto impl = camera.runAutoColorMatching;
            impl(typeName, result, typed.getParameter());
            typed.setResult(std::move(result));
        });
    registerGuardedCmdHandler<DaventaCamera::CancelAutoColorMatching>(
        [&camera](const std::shared_ptr<D2::Cmd>& cmd, const std::string& typeName) {
            auto& typed = expectCmd<DaventaCamera::CancelAutoColorMatching>(cmd);
            DaventaCamera::AutoColorMatching::Result result;
            const auto impl = camera.cancelAutoColorMatching;
            impl(typeName, result, typed.getParameter());
            typed.setResult(std::move(result));
        });
    registerGuardedCmdHandler<DaventaCamera::SelectAutoColorMatching>(
        [&camera](const std::shared_ptr<D2::Cmd>& cmd, const std::string& typeName) {
            auto& typed = expectCmd<DaventaCamera::SelectAutoColorMatching>(cmd);
            DaventaCamera::AutoColorMatching::Result result;
            const auto impl = camera.selectAutoColorMatching;
            impl(typeName, result, typed.getParameter());
            typed.setResult(std::move(result));
        });
}

void DaventaDevice::fillCameraImplementations() {
    CameraState& camera = *m_camera;
    // The camera's requests go through the device's own connection, waiting as long as asked.
    const Protocol::CallFunction call = [this](const std::string& method, const Json::Value& params,
                                               milliseconds timeout) {
        return callCommunicator(method, params, toInterpreterMs(timeout));
    };
    // The image commands are timed as their command's step.
    const auto timed = [this](const std::string& typeName, const TimingProfileOperation& operation) {
        collectTimingProfileSampleAndEmulate(timingProfileCollector(), timingProfileEmulator(), typeName,
                                             oculonEnableFillImageInstrumentation.value(), operation);
    };

    camera.clearCaptureCache = [&camera](const std::string&) {
        std::lock_guard<std::mutex> lock(camera.cameraMutex);
        camera.cache.id.clear();
    };

    camera.fillNativeImage = [this, &camera, timed](const std::string& typeName, image_t& image) {
        timed(typeName, [&](Instrumentation& scope) {
            ensureCameraInitialized();
            Capture::CaptureImageParams parameters;
            parameters.exposureUs = camera.exposureUs.load();
            parameters.resolution = camera.nativeResolution;
            const auto captured = D2::execSync(*this, Capture::CaptureImage(parameters));
            if (!captured || !captured->hasResult())
                throw D2::Exceptions::CmdResultNotAvailableException(cmdClassName<Capture::CaptureImage>(),
                                                                     std::string());
            scope.lap("captured image");
            image_t filled;
            Capture::FillResourceImageParams fill;
            fill.id = captured->getResult().id;
            fill.image = &filled;
            D2::execSync(*this, Capture::FillResourceImage(fill));
            scope.lap("filled resource image");
            image = std::move(filled);
        });
    };

    camera.fillMonoImage = [this, timed](const std::string& typeName, image_t& image) {
        timed(typeName, [&](Instrumentation& scope) {
            ensureCameraInitialized();
            image_t native;
            D2::execSync(*this, Capture::FillNativeImage(&native));
            image = native.convertTo(GREY_8);
            scope.lap("conversion to GREY_8 done");
        });
    };

    camera.captureImage = [this, &camera, call, timed](const std::string& typeName, Capture::CaptureImageResult& result,
                                                       Capture::CaptureImageParams parameters) {
        timed(typeName, [&](Instrumentation& scope) {
            ensureCameraInitialized();
            std::lock_guard<std::mutex> lock(camera.cameraMutex);
            scope.lap("lock acquired");
            CameraState::CaptureCache& cache = camera.cache;
            const milliseconds timeout = Protocol::defaultTimeout();
            if (cache.id.empty()) {
                Protocol::setGain(camera.gain, call, timeout);
                scope.lap("set gain to " + std::to_string(camera.gain));
                Protocol::setLens(static_cast<Protocol::Lens>(camera.lens), call, timeout);
                scope.lap("set lens to " + std::to_string(camera.lens));
            }
            if (cache.id.empty() || cache.exposureUs != parameters.exposureUs) {
                Protocol::setShutterSpeed(std::chrono::microseconds(parameters.exposureUs), call, timeout);
                scope.lap("set shutter speed to " + std::to_string(parameters.exposureUs) + "us");
            }
            const Resolution supported = Protocol::findNearestSupportedResolutionWithSameAR(parameters.resolution);
            if (cache.id.empty() || cache.resolution.width != supported.width ||
                cache.resolution.height != supported.height) {
                Protocol::setResolution(supported, call, timeout);
                scope.lap("set resolution to " + cameraResolutionText(supported));
            }
            cache.id.clear();
            camera.frame = Protocol::getJpegFrame(call, timeout);
            scope.lap("getJpegFrame done");
            cache.exposureUs = parameters.exposureUs;
            cache.resolution = supported;
            cache.id = Ombrin::makeRandomHexString(kResourceIdBytes);
            if (oculonSaveImageCaptures.value()) {
                Halvane::DeviceDiagnostics::writeTimestampedDiagnosticsDataFile(
                    Common::utf8ToWide("oculon.raw-camera-image." + cache.id + ".jpeg"), camera.frame.data(),
                    camera.frame.size());
                scope.lap("write diagnostic image");
            }
            result.id = cache.id;
        });
    };

    camera.fillResourceImage = [this, &camera, timed](const std::string& typeName,
                                                      Capture::FillResourceImageParams& parameters) {
        timed(typeName, [&](Instrumentation& scope) {
            ensureCameraInitialized();
            std::lock_guard<std::mutex> lock(camera.cameraMutex);
            scope.lap("lock acquired");
            if (camera.cache.id.empty() || parameters.id != camera.cache.id)
                throw D2::Exceptions::CmdResultNotAvailableException(typeName, "resource with resid [" + parameters.id +
                                                                                   "] not found");
            image_t decoded = readImageFromBuffer(camera.frame);
            // A frame the decoder cannot read leaves the caller's image as it was.
            if (!decoded.hasPixels())
                throw std::runtime_error("unable to decode camera frame " + parameters.id);
            *parameters.image = std::move(decoded);
            scope.lap("stb_read done");
        });
    };

    camera.getExposureControlAttributes = [this](const std::string&, Capture::ExposureControlAttributes& result) {
        ensureCameraInitialized();
        result.min = static_cast<std::int32_t>(Protocol::getMinShutterSpeed().count());
        result.max = static_cast<std::int32_t>(Protocol::getMaxShutterSpeed().count());
    };
    camera.getNativeResolution = [this, &camera](const std::string&, Resolution& result) {
        ensureCameraInitialized();
        result = camera.nativeResolution;
    };
    camera.getExposure = [this, &camera](const std::string&, std::int64_t& result) {
        ensureCameraInitialized();
        result = camera.exposureUs.load();
    };
    camera.setExposure = [this, &camera](const std::string&, std::int64_t exposure) {
        ensureCameraInitialized();
        camera.exposureUs.store(exposure);  // checked by the next capture
    };

    camera.runAutoColorMatching = [call](const std::string&, DaventaCamera::AutoColorMatching::Result& result,
                                         DaventaCamera::AutoColorMatching::Projectors projectors) {
        Instrumentation scope("DaventaDevice::RunAutoColorMatching", true);
        const milliseconds perProjector(oculonAcmRunTimeoutMs.value());
        try {
            result = Protocol::runAutoColorMatching(projectors, call, perProjector);
        } catch (const HalvaneTimedOutException& e) {
            noteRunFailure(result, -1, e);
        } catch (const DeviceTimedOutException& e) {
            noteRunFailure(result, -1, e);
        } catch (const DeviceNotConnectedException& e) {
            noteRunFailure(result, -2, e);
        } catch (const DeviceConnectResetException& e) {
            noteRunFailure(result, -3, e);
        } catch (const HalvaneParseException& e) {
            noteRunFailure(result, -4, e);
        }
        scope.lap("run answered");
    };

    camera.cancelAutoColorMatching = [this](const std::string&, DaventaCamera::AutoColorMatching::Result& result,
                                            DaventaCamera::AutoColorMatching::Projectors projectors) {
        Instrumentation scope("DaventaDevice::CancelAutoColorMatching", true);
        // A run may hold the device's connection for minutes: the cancel takes a link of its own,
        // which goes again when the cancel ends, whatever its outcome.
        const std::unique_ptr<Communicator> communicator =
            ClientFactory::createCommunicator(CommunicatorTemplate(getCommunicator()));
        if (!communicator)
            throw std::runtime_error("unable to open a second connection to the camera");
        const auto connection = std::make_unique<Jaydev::JsonConnection>(communicator.get());
        const int defaultMs = cameraDefaultTimeoutMs();
        const milliseconds perProjector(DeveloperSettings::Integer("oculon_acmCancelTimeoutMs", defaultMs).value());
        const Protocol::CallFunction ownCall = [&connection](const std::string& method, const Json::Value& params,
                                                             milliseconds timeout) {
            return connection->callCommunicator(method, params, timeout);
        };
        result = Protocol::cancelAutoColorMatching(projectors, ownCall, perProjector);
        scope.lap("cancel answered");
    };

    camera.selectAutoColorMatching = [call](const std::string&, DaventaCamera::AutoColorMatching::Result& result,
                                            DaventaCamera::SelectAutoColorMatchingParams parameters) {
        Instrumentation scope("DaventaDevice::SelectAutoColorMatching", true);
        const milliseconds perProjector(oculonAcmSelectTimeoutMs.value());
        result = Protocol::selectAutoColorMatching(parameters.slot, parameters.projectors, call, perProjector);
        scope.lap("select answered");
    };
}

void DaventaDevice::ensureCameraInitialized() {
    CameraState& camera = *m_camera;
    std::unique_lock<std::mutex> lock(camera.setupMutex);
    // A set-up that runs ends by the camera's time-outs; its end wakes the waiting commands.
    camera.setupChanged.wait(lock, [&camera] { return camera.setup != CameraState::Setup::Running; });
    if (camera.setup == CameraState::Setup::Done)
        return;
    camera.setup = CameraState::Setup::Running;
    lock.unlock();
    try {
        lazyCameraInitialize();
    } catch (...) {
        lock.lock();
        camera.setup = CameraState::Setup::NotDone;
        camera.setupChanged.notify_all();
        throw;
    }
    lock.lock();
    camera.setup = CameraState::Setup::Done;
    camera.setupChanged.notify_all();
}

void DaventaDevice::lazyCameraInitialize() {
    CameraState& camera = *m_camera;
    Instrumentation scope("DaventaDevice::lazyCameraInitialize", true);
    const Protocol::CallFunction call = [this](const std::string& method, const Json::Value& params,
                                               milliseconds timeout) {
        return callCommunicator(method, params, toInterpreterMs(timeout));
    };
    const Protocol::StatusInfo status = Protocol::getStatusInfo(call, Protocol::defaultTimeout());
    if (!status.exists)
        throw std::runtime_error("unable to initialize disconnected Oculon camera");
    if (!status.idle)
        throw std::runtime_error("unable to initialize busy Oculon camera");
    Protocol::setDefaultTimeout(milliseconds(cameraDefaultTimeoutMs()));
    Protocol::enableLock3A(call, Protocol::defaultTimeout());
    const std::string version = Protocol::getHardwareVersion(call, Protocol::defaultTimeout());
    if (logger->isInfoEnabled()) {
        const auto address = D2::execSync(*this, D2::GetIpAddress());
        if (!address || !address->hasResult())
            throw D2::Exceptions::CmdResultNotAvailableException(cmdClassName<D2::GetIpAddress>(), std::string());
        LOG4CXX_INFO(logger, "Initializing Oculon 1DLP camera " << address->getResult() << ":");
        LOG4CXX_INFO(logger, "  HW version: " << version);
        const std::string serial = Protocol::getSerialNumber(call, Protocol::defaultTimeout());
        LOG4CXX_INFO(logger, "  Serial number: " << serial);
    }
    camera.exposureUs.store(Protocol::getShutterSpeed(call, Protocol::defaultTimeout()).count());
    camera.nativeResolution = Protocol::toPoint2IResolutionOrThrow(oculonResolution.value());
    camera.gain = oculonGain.value();
    camera.lens = oculonLens.value();
    scope.lap("camera initialized");
}

}  // namespace Halvane::DeviceFramework2
