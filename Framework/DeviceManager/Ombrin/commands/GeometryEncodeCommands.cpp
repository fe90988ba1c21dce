#include "DeviceManager/Ombrin/commands/CommandSupport.h"
#include "DeviceManager/Ombrin/commands/GeometryActions.h"
#include "DeviceManager/Ombrin/commands/SetWarp.h"
#include "DeviceManager/Ombrin/GetBlackLevelBlendType.h"
#include "DeviceManager/Ombrin/device/OmbrinDevice.h"
#include "DeviceManager/Ombrin/device/SupportedModules.h"
#include "DeviceManager/Ombrin/geometry/GeometryCommands.h"
#include "DeviceManager/Ombrin/geometry/MeshSigning.h"
#include "DeviceManager/Ombrin/geometry/OmbrinBlackLevelBlending.h"
#include "DeviceManager/Ombrin/geometry/OmbrinBlending.h"
#include "DeviceManager/Ombrin/geometry/OmbrinWarpImpl.h"
#include "Device/Commands/Geometry.h"
#include "Devices/GeometryInterfaces.h"
#include "Transforms/ControlPoint.h"
#include "devflags/Instrumentation.h"
#include "Common/HalvaneException.h"
#include "Common/Utf.h"
#include <log4cxx/logger.h>
#include <cstring>
#include <exception>
#include <string_view>

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Ombrin.OmbrinDevice");

// From geometry 5 on the projector takes JSON meshes, signed, and convergence warps.
constexpr int kJsonMeshGeometryVersion = 5;
constexpr std::int32_t kConvergenceLocation = 1;
const char* const kConvergenceName = "QuillonConvergence";

}  // namespace

namespace Ombrin::Commands {

namespace D2 = Halvane::DeviceFramework2::Device;
using WarpParams = OmbrinDevice::WarpParams;

namespace {

OmbrinWarpImpl& warpImplOf(const OmbrinDevice& device, const std::string& typeName) {
    OmbrinWarpImpl* impl = device.getWarpImpl().get();
    if (!impl)
        throw D2::Exceptions::CommandNotAvailableNowException(typeName, "no warp implementation");
    return *impl;
}

// A failure of the maker's family as the command framework's, with the message in UTF-8.
D2::Exceptions::DeviceException commandFailureOf(const HalvaneExceptionBase& e) {
    return D2::Exceptions::DeviceException(Common::wideToUtf8(e.getMessage()));
}

}  // namespace

Geometry::ColorBlendParams colorBlendParamsFromBlend(const Geometry::BlendParams& blend) {
    Geometry::ColorBlendParams params;
    params.images.push_back(blend.image);
    params.name = blend.name;
    params.xml = blend.xml;
    return params;
}

Geometry::ColorBlendParams colorBlendParamsFromBlackLevelBlend(const Geometry::ColorBlendParams& blackLevel) {
    Geometry::ColorBlendParams params;
    for (const auto& image : blackLevel.images)
        if (image)
            params.images.push_back(image);
    params.name = blackLevel.name;
    params.xml = blackLevel.xml;
    return params;
}

void setBlend(OmbrinDevice& device, const std::string& typeName, const Geometry::SetBlendParams& params) {
    if (params.result.xml.find("blackblend") != std::string::npos) {
        auto* blackLevel =
            dynamic_cast<OmbrinBlackLevelBlending*>(device.getInterface(BlackLevelInterface::interfaceTypeName));
        if (!blackLevel)
            throw D2::Exceptions::CommandNotAvailableNowException(typeName, "no black level interface");
        blackLevel->setBlend(params);
        return;
    }
    auto* blending = dynamic_cast<OmbrinBlending*>(device.getInterface(BlendingInterface::interfaceTypeName));
    if (!blending)
        throw D2::Exceptions::CommandNotAvailableNowException(typeName, "no blending interface");
    blending->setBlend(params);
}

void setConvergenceWarpData(OmbrinDevice& device, const std::string& typeName, const std::string& text) {
    WarpParams params;
    const std::size_t end = std::min(text.size(), std::strlen(text.c_str()));
    params.data.assign(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end));
    const std::string host = Ombrin::Geometry::ipAddressOf(&device);
    params.idx = kConvergenceLocation;
    params.params.name = kConvergenceName;
    if (!warpImplOf(device, typeName).sendWarp(params, host, "convergence", std::nullopt))
        throw D2::Exceptions::DeviceException("Failed to transfer warp");
}

WarpSigner warpSignerFor(int geometryVersion) {
    if (geometryVersion < kJsonMeshGeometryVersion)
        return [](const WarpParams&) { return std::optional<std::string>(); };
    return [](const WarpParams& params) {
        return std::optional<std::string>(Halvane::DeviceFramework2::signMeshText(
            std::string_view(reinterpret_cast<const char*>(params.data.data()), params.data.size())));
    };
}

std::shared_ptr<D2::Cmd> runSetWarp(OmbrinDevice& device, const WarpSigner& signer, std::shared_ptr<D2::Cmd> cmd,
                                    const D2::CmdResultCallbacks& callbacks) {
    using SetWarp = OmbrinDevice::SetWarp;
    if (!cmd)
        return cmd;
    const std::string& typeName = cmdClassName<SetWarp>();
    const WarpParams params = expectCmd<SetWarp>(cmd).getValue();
    runTimed(device, typeName, [&](Instrumentation&) {
        try {
            const std::string host = Ombrin::Geometry::ipAddressOf(&device);
            const WarpParams forSigner = params;
            const std::optional<std::string> signature = signer(forSigner);
            LOG4CXX_DEBUG(logger, "SetWarp to " << host << " warp location " << params.idx);
            if (!warpImplOf(device, typeName).sendWarp(params, host, "warp", signature))
                throw D2::Exceptions::DeviceException("Failed to upload warp to " + host);
        } catch (const HalvaneExceptionBase& e) {
            // The command has no result: a failed upload must not read as success.
            const D2::Exceptions::DeviceException failure = commandFailureOf(e);
            if (!callbacks.failure)
                throw failure;
            callbacks.failure(cmd, failure);
            return;
        }
        if (callbacks.success)
            callbacks.success(cmd);
    });
    return cmd;
}

namespace {

// The run frame of the warp encoders: the action is timed, a failure of the maker's family goes
// to the failure callback when there is one and otherwise leaves the command without a result.
template <class C, class Encode>
std::shared_ptr<D2::Cmd> runWarpEncode(OmbrinDevice& device, std::shared_ptr<D2::Cmd> cmd,
                                       const D2::CmdResultCallbacks& callbacks, Encode encode) {
    if (!cmd)
        return cmd;
    const std::string& typeName = cmdClassName<C>();
    auto params = std::make_shared<WarpParams>();
    runTimed(device, typeName, [&](Instrumentation&) {
        try {
            C& typed = expectCmd<C>(cmd);
            encode(*params, typed.getParameter());
            typed.setResult(params);
        } catch (const HalvaneExceptionBase& e) {
            LOG4CXX_WARN(logger, typeName << " failed: " << Common::wideToUtf8(e.getMessage()));
            if (callbacks.failure)
                callbacks.failure(cmd, commandFailureOf(e));
            return;
        }
        if (callbacks.success)
            callbacks.success(cmd);
    });
    return cmd;
}

// The run frame of the blend encoders: that of every command, except that an encoder's own
// error (a standard exception, such as a channel without an image) also reaches the failure
// callback rather than passing it by.
template <class C>
std::shared_ptr<D2::Cmd> runBlendEncode(std::shared_ptr<D2::Cmd> cmd, const D2::CmdResultCallbacks& callbacks,
                                        const std::function<void(const std::string&)>& hook) {
    try {
        return traceAndNotifyCmd<C>(cmd, callbacks, hook);
    } catch (const D2::Exceptions::DeviceException&) {
        throw;
    } catch (const std::exception& e) {
        if (!callbacks.failure)
            throw;
        callbacks.failure(cmd, e);
        return cmd;
    }
}

template <class C>
void registerBlendEncode(OmbrinDevice& device,
                         std::function<Geometry::BlendEncodeResult(OmbrinDevice&, const C&)> encode) {
    device.registerCmdHandler(
        cmdClassKey<C>(), [&device, encode](std::shared_ptr<D2::Cmd> cmd, D2::CmdResultCallbacks callbacks) {
            return runBlendEncode<C>(cmd, callbacks, [&device, &encode, &cmd](const std::string& typeName) {
                C& typed = expectCmd<C>(cmd);
                runTimed(device, typeName, [&](Instrumentation&) {
                    typed.setResult(std::make_shared<Geometry::BlendEncodeResult>(encode(device, typed)));
                });
            });
        });
}

}  // namespace

}  // namespace Ombrin::Commands

namespace Halvane::DeviceFramework2 {

using namespace Ombrin::Commands;
namespace D2 = Halvane::DeviceFramework2::Device;
namespace G = D2::Geometry;

G::BlendEncodeResult OmbrinDevice::execEncodeWhiteBlend(const G::ColorBlendParams& params) {
    return Halvane::Vento4CodecBlendEncode(params);
}

G::BlendEncodeResult OmbrinDevice::execEncodeBlackBlend(const G::ColorBlendParams& params) {
    const int geometry = modules.getVersionInt(SupportedModules::geometryModuleName());
    switch (getBlackLevelBlendType(*interpreter, geometry, logger)) {
    case Vento4CodecLib::BlackLevelBlend_Vento4_FixedOffset:
        return Halvane::Vento4CodecBlackLevelBlendFixedPointEncode(params);
    case Vento4CodecLib::BlackLevelBlend_Vento5_HalfFloat0To1:
        return Halvane::Vento4CodecBlackLevelBlendHalfFloat0To1Encode(params);
    case Vento4CodecLib::BlackLevelBlend_Vento5_HalfFloat0To32768:
        // No encoder writes this form; the white-level codec would store a white blend as the
        // black level.
        throw D2::Exceptions::CommandNotAvailableNowException(cmdClassName<G::EncodeBlackLevelColorBlend>(),
                                                              "Black-level blend type 4 is not supported");
    default: return Halvane::Vento4CodecBlendEncode(params);
    }
}

void OmbrinDevice::installGeometryCmdHandlers() {
    registerBlendEncode<G::EncodeBlend>(*this, [](OmbrinDevice& device, const G::EncodeBlend& cmd) {
        return device.execEncodeWhiteBlend(colorBlendParamsFromBlend(cmd.getParameter()));
    });
    registerBlendEncode<G::EncodeBlackLevelColorBlend>(
        *this, [](OmbrinDevice& device, const G::EncodeBlackLevelColorBlend& cmd) {
            return device.execEncodeBlackBlend(colorBlendParamsFromBlackLevelBlend(cmd.getParameter()));
        });
    registerBlendEncode<G::EncodeColorBlend>(*this, [](OmbrinDevice& device, const G::EncodeColorBlend& cmd) {
        return device.execEncodeWhiteBlend(cmd.getParameter());
    });
    registerCmdHandler(cmdClassKey<G::SetBlend>(), [this](std::shared_ptr<D2::Cmd> cmd,
                                                          D2::CmdResultCallbacks callbacks) {
        return traceAndNotifyCmd<G::SetBlend>(cmd, callbacks, [this, &cmd](const std::string& typeName) {
            const G::SetBlendParams params = expectCmd<G::SetBlend>(cmd).getValue();
            runTimed(*this, typeName, [&](Instrumentation&) { Ombrin::Commands::setBlend(*this, typeName, params); });
        });
    });

    implGetColorBlendSupport = [this](const std::string&, G::ColorBlendSupportLevel& result) {
        result = static_cast<G::ColorBlendSupportLevel>(getColorBlendSupportLevel());
    };
    registerCmdHandler(cmdClassKey<G::GetColorBlendSupport>(), [this](std::shared_ptr<D2::Cmd> cmd,
                                                                      D2::CmdResultCallbacks callbacks) {
        return traceAndNotifyCmd<G::GetColorBlendSupport>(cmd, callbacks, [this, &cmd](const std::string& typeName) {
            G::GetColorBlendSupport& typed = expectCmd<G::GetColorBlendSupport>(cmd);
            G::ColorBlendSupportLevel result = G::ColorBlendNone;
            const auto run = implGetColorBlendSupport;
            run(typeName, result);
            typed.setResult(result);
        });
    });

    if (modules.getVersionInt(SupportedModules::geometryModuleName()) < kJsonMeshGeometryVersion) {
        registerCmdHandler(cmdClassKey<G::GetWithParameterWarpEncodeBinary>(),
                           [this](std::shared_ptr<D2::Cmd> cmd, D2::CmdResultCallbacks callbacks) {
                               return runWarpEncode<G::GetWithParameterWarpEncodeBinary>(
                                   *this, cmd, callbacks, [this](WarpParams& params, const G::WarpEncodeParameters& e) {
                                       warpImplOf(*this, cmdClassName<G::GetWithParameterWarpEncodeBinary>())
                                           .encodeBinaryWarp(params, e, 0, nullptr);
                                   });
                           });
        return;
    }
    registerCmdHandler(cmdClassKey<G::GetWithParameterWarpEncodeJsonMesh>(),
                       [this](std::shared_ptr<D2::Cmd> cmd, D2::CmdResultCallbacks callbacks) {
                           return runWarpEncode<G::GetWithParameterWarpEncodeJsonMesh>(
                               *this, cmd, callbacks, [](WarpParams& params, const G::WarpEncodeParameters& e) {
                                   OmbrinWarpImpl::encodeJsonMeshWarp(params, e);
                               });
                       });

    implEncodeConvergenceWarp = [](const std::string&, std::shared_ptr<std::string>& result,
                                   G::ConvergenceWarpParameters parameters) {
        result = std::make_shared<std::string>(OmbrinWarpImpl::generateJsonConvergenceWarp(parameters));
    };
    registerCmdHandler(cmdClassKey<G::EncodeConvergenceWarp>(), [this](std::shared_ptr<D2::Cmd> cmd,
                                                                       D2::CmdResultCallbacks callbacks) {
        return traceAndNotifyCmd<G::EncodeConvergenceWarp>(cmd, callbacks, [this, &cmd](const std::string& typeName) {
            G::EncodeConvergenceWarp& typed = expectCmd<G::EncodeConvergenceWarp>(cmd);
            std::shared_ptr<std::string> result;
            const auto run = implEncodeConvergenceWarp;
            run(typeName, result, typed.getParameter());
            typed.setResult(result);
        });
    });

    implSetConvergenceWarpData = [this](const std::string& typeName, std::shared_ptr<std::string> text) {
        runTimed(*this, typeName,
                 [&](Instrumentation&) { Ombrin::Commands::setConvergenceWarpData(*this, typeName, *text); });
    };
    registerCmdHandler(cmdClassKey<G::SetConvergenceWarpData>(), [this](std::shared_ptr<D2::Cmd> cmd,
                                                                        D2::CmdResultCallbacks callbacks) {
        return traceAndNotifyCmd<G::SetConvergenceWarpData>(cmd, callbacks, [this, &cmd](const std::string& typeName) {
            std::shared_ptr<std::string> text = expectCmd<G::SetConvergenceWarpData>(cmd).getValue();
            if (!text)
                throw D2::Exceptions::CommandParameterValidationException(typeName, "No convergence warp data");
            const auto run = implSetConvergenceWarpData;
            run(typeName, std::move(text));
        });
    });
}

void OmbrinDevice::installSetWarpCmdHandler() {
    const WarpSigner signer = warpSignerFor(modules.getVersionInt(SupportedModules::geometryModuleName()));
    registerCmdHandler(cmdClassKey<SetWarp>(),
                       [this, signer](std::shared_ptr<D2::Cmd> cmd, D2::CmdResultCallbacks callbacks) {
                           return runSetWarp(*this, signer, std::move(cmd), callbacks);
                       });
}

}  // namespace Halvane::DeviceFramework2
