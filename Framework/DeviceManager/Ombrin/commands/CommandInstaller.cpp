#include "DeviceManager/Ombrin/commands/CommandActions.h"
#include "DeviceManager/Ombrin/commands/CommandSupport.h"
#include "DeviceManager/Ombrin/device/OmbrinDevice.h"
#include "DeviceManager/Ombrin/device/SupportedModules.h"
#include "DeviceManager/Ombrin/patterns/OmbrinSpriteProcessor.h"
#include "Device/Commands/DeviceCommands.h"
#include "Device/Commands/Drawing.h"
#include "devflags/Instrumentation.h"

// Which commands a projector of the family answers, in the order they are filed: the first
// registration of a command class stays, so the order decides between the device's own
// handlers and the bridged ones.
namespace Halvane::DeviceFramework2 {

namespace D2 = Halvane::DeviceFramework2::Device;
using D2::Cmd;
using D2::CmdResultCallbacks;
using Ombrin::Commands::cmdClassKey;
using Ombrin::Commands::expectCmd;
using Ombrin::Commands::runTimed;
using Ombrin::Commands::traceAndNotifyCmd;

bool OmbrinDevice::registerCmdHandler(const std::string& typeKey, Handler handler) {
    return addCmdHandler(typeKey, std::move(handler));
}

void OmbrinDevice::unregisterCmdHandler(const std::string& typeKey) {
    removeCmdHandler(typeKey);
}

TimingProfileSampleFunction OmbrinDevice::timingProfileCollector() const {
    std::lock_guard<std::mutex> lock(m_timingMutex);
    return m_timingCollector;
}

TimingProfileSampleFunction OmbrinDevice::timingProfileEmulator() const {
    std::lock_guard<std::mutex> lock(m_timingMutex);
    return m_timingEmulator;
}

void OmbrinDevice::setTimingProfileCollector(TimingProfileSampleFunction collector) {
    std::lock_guard<std::mutex> lock(m_timingMutex);
    m_timingCollector.swap(collector);
    // The previous collector goes when `collector` does, outside the lock.
}

void OmbrinDevice::setTimingProfileEmulator(TimingProfileSampleFunction emulator) {
    std::lock_guard<std::mutex> lock(m_timingMutex);
    m_timingEmulator.swap(emulator);
    // The previous emulator goes when `emulator` does, outside the lock.
}

// A handler that hands the command's value to a copy of the action member.
template <class C, class T>
void OmbrinDevice::registerSetAction(SetAction<T> OmbrinDevice::*action) {
    registerCmdHandler(cmdClassKey<C>(), [this, action](std::shared_ptr<Cmd> cmd, CmdResultCallbacks callbacks) {
        return traceAndNotifyCmd<C>(cmd, callbacks, [this, action, &cmd](const std::string& typeName) {
            T value = expectCmd<C>(cmd).getValue();
            const SetAction<T> run = this->*action;
            run(typeName, std::move(value));
        });
    });
}

// A handler that lets a copy of the action member fill the result, then stores it.
template <class C, class T>
void OmbrinDevice::registerGetAction(GetAction<T> OmbrinDevice::*action) {
    registerCmdHandler(cmdClassKey<C>(), [this, action](std::shared_ptr<Cmd> cmd, CmdResultCallbacks callbacks) {
        return traceAndNotifyCmd<C>(cmd, callbacks, [this, action, &cmd](const std::string& typeName) {
            C& typed = expectCmd<C>(cmd);
            T result{};
            const GetAction<T> run = this->*action;
            run(typeName, result);
            typed.setResult(std::move(result));
        });
    });
}

template <class C>
void OmbrinDevice::registerRunAction(RunAction OmbrinDevice::*action) {
    registerCmdHandler(cmdClassKey<C>(), [this, action](std::shared_ptr<Cmd> cmd, CmdResultCallbacks callbacks) {
        return traceAndNotifyCmd<C>(cmd, callbacks, [this, action, &cmd](const std::string& typeName) {
            expectCmd<C>(cmd);
            const RunAction run = this->*action;
            run(typeName);
        });
    });
}

namespace {

// A fill: everything drawn is cleared and the internal pattern `code` selected.
template <class C>
void registerFill(OmbrinDevice& device, unsigned code) {
    device.registerCmdHandler(cmdClassKey<C>(), [&device, code](std::shared_ptr<Cmd> cmd,
                                                                CmdResultCallbacks callbacks) {
        return traceAndNotifyCmd<C>(cmd, callbacks, [&device, code, &cmd](const std::string& typeName) {
            const D2::Drawing::Layer layer = expectCmd<C>(cmd).getValue().layer;
            runTimed(device, typeName,
                     [&](Instrumentation&) { Ombrin::Commands::clearAllAndSelectItp(device, typeName, layer, code); });
        });
    });
}

}  // namespace

void OmbrinDevice::installCmdHandlers() {
    using namespace D2::Drawing;
    installCommonCmdHandlers();
    installLensFocusCmdHandlers();
    registerCmdHandler(cmdClassKey<RunUploadImage>(), [this](std::shared_ptr<Cmd> cmd, CmdResultCallbacks callbacks) {
        return traceAndNotifyCmd<RunUploadImage>(cmd, callbacks, [this, &cmd](const std::string& typeName) {
            const UploadImageParameters parameters = expectCmd<RunUploadImage>(cmd).getValue();
            runTimed(*this, typeName,
                     [&](Instrumentation&) { Ombrin::Commands::uploadImage(*this, typeName, parameters); });
        });
    });

    // The bridge's fills give way to the device's own.
    unregisterCmdHandler(cmdClassKey<RunClearTo>());
    unregisterCmdHandler(cmdClassKey<RunFillWhiteTo>());
    unregisterCmdHandler(cmdClassKey<RunFill50GrayTo>());
    unregisterCmdHandler(cmdClassKey<RunFillBlackTo>());
    registerFill<RunClearTo>(*this, 0);
    registerFill<RunFillWhiteTo>(*this, 3);
    registerFill<RunFill50GrayTo>(*this, 4);
    registerFill<RunFillBlackTo>(*this, 5);

    if (modules.isSupported(SupportedModules::sslModuleName(), kMinimumRequiredSSLVersion)) {
        implGetSSLEnabledState = [this](const std::string& typeName, bool& result) {
            result = Ombrin::Commands::sslEnabledState(*this, typeName);
        };
        registerGetAction<D2::GetSSLEnabledState>(&OmbrinDevice::implGetSSLEnabledState);
        implGetSSLRunningState = [this](const std::string& typeName, bool& result) {
            result = Ombrin::Commands::sslRunningState(*this, typeName);
        };
        registerGetAction<D2::GetSSLRunningState>(&OmbrinDevice::implGetSSLRunningState);
        implDoSSLCameraTriggerBlack2Black = [this](const std::string& typeName) {
            Ombrin::Commands::sslCameraTriggerBlack2Black(*this, typeName);
        };
        registerRunAction<D2::DoSSLCameraTriggerBlack2Black>(&OmbrinDevice::implDoSSLCameraTriggerBlack2Black);
        registerCmdHandler(cmdClassKey<D2::SetEnableSSL>(),
                           [this](std::shared_ptr<Cmd> cmd, CmdResultCallbacks callbacks) {
                               return Ombrin::Commands::runEnableSsl(*this, std::move(cmd), callbacks);
                           });
    }

    implCanDrawOnLayer = [this](const std::string&, bool& result, Layer layer) {
        result = Ombrin::Commands::canDrawOnLayer(*this, layer);
    };
    registerCmdHandler(cmdClassKey<CanDrawOnLayer>(), [this](std::shared_ptr<Cmd> cmd, CmdResultCallbacks callbacks) {
        return traceAndNotifyCmd<CanDrawOnLayer>(cmd, callbacks, [this, &cmd](const std::string& typeName) {
            CanDrawOnLayer& typed = expectCmd<CanDrawOnLayer>(cmd);
            bool result = false;
            const auto run = implCanDrawOnLayer;
            run(typeName, result, typed.getParameter());
            typed.setResult(result);
        });
    });

    if (!spriteProcessor || !spriteProcessor->getSupportsSubliminal())
        return;

    implGetFrameDelay = [this](const std::string& typeName, int& result) {
        result = Ombrin::Commands::getFrameDelay(*this, typeName);
    };
    registerGetAction<D2::GetFrameDelay>(&OmbrinDevice::implGetFrameDelay);

    implRunSyncQueueRequests = [this](const std::string& typeName, D2::SyncQueueRequestsParameters parameters) {
        Ombrin::Commands::queueSyncRequests(*this, typeName, parameters);
    };
    registerSetAction<D2::RunSyncQueueRequests>(&OmbrinDevice::implRunSyncQueueRequests);
    implDoSyncClearQueuedRequests = [this](const std::string& typeName) {
        Ombrin::Commands::clearSyncRequests(*this, typeName);
    };
    registerRunAction<D2::DoSyncClearQueuedRequests>(&OmbrinDevice::implDoSyncClearQueuedRequests);
    implRunSyncPrepareToExecute = [this](const std::string& typeName, D2::SyncPrepareToExecuteParameters parameters) {
        Ombrin::Commands::prepareSyncExecution(*this, typeName, parameters);
    };
    registerSetAction<D2::RunSyncPrepareToExecute>(&OmbrinDevice::implRunSyncPrepareToExecute);
    implRunSyncExecute = [this](const std::string& typeName, D2::SyncExecuteParameters parameters) {
        Ombrin::Commands::executeSync(*this, typeName, parameters);
    };
    registerSetAction<D2::RunSyncExecute>(&OmbrinDevice::implRunSyncExecute);
    implGetSyncExecutionResult = [this](const std::string& typeName, std::string& result) {
        result = Ombrin::Commands::syncExecutionResult(*this, typeName);
    };
    registerGetAction<D2::GetSyncExecutionResult>(&OmbrinDevice::implGetSyncExecutionResult);

    installSetWarpCmdHandler();

    implSetITPFps = [this](const std::string& typeName, int fps) { Ombrin::Commands::setItpFps(*this, typeName, fps); };
    registerSetAction<D2::SetITPFps>(&OmbrinDevice::implSetITPFps);
    implGetITPFps = [this](const std::string& typeName, int& result) {
        result = Ombrin::Commands::getItpFps(*this, typeName);
    };
    registerGetAction<D2::GetITPFps>(&OmbrinDevice::implGetITPFps);

    implSetSSLCameraFps = [this](const std::string& typeName, int cameraFps) {
        Ombrin::Commands::setSslCameraFps(*this, typeName, cameraFps, implGetOutputFps);
    };
    registerSetAction<D2::SetSSLCameraFps>(&OmbrinDevice::implSetSSLCameraFps);
    implSetSSLAttachedCameraTriggerAdvanceUs = [this](const std::string& typeName, int microseconds) {
        Ombrin::Commands::setSslTriggerAdvanceUs(*this, typeName, microseconds);
    };
    registerSetAction<D2::SetSSLAttachedCameraTriggerAdvanceUs>(
        &OmbrinDevice::implSetSSLAttachedCameraTriggerAdvanceUs);

    implGetOutputFps = [this](const std::string&, double& result) { result = Ombrin::Commands::getOutputFps(*this); };
    registerGetAction<D2::GetOutputFps>(&OmbrinDevice::implGetOutputFps);
}

void OmbrinDevice::installCommonCmdHandlers() {
    using namespace D2::Drawing;
    installCmdHandlersForCommonD1InterfaceMethods();
    installCmdHandlersForCommonD1ProjectorInterfaceMethods();

    registerCmdHandler(
        cmdClassKey<GetColorFrameRate>(), [this](std::shared_ptr<Cmd> cmd, CmdResultCallbacks callbacks) {
            return traceAndNotifyCmd<GetColorFrameRate>(cmd, callbacks, [this, &cmd](const std::string&) {
                expectCmd<GetColorFrameRate>(cmd).setResult(Halvane::Hertz{Ombrin::Commands::colorFrameRate(*this)});
            });
        });
    registerCmdHandler(
        cmdClassKey<D2::SetTimingProfileCollector>(), [this](std::shared_ptr<Cmd> cmd, CmdResultCallbacks callbacks) {
            return traceAndNotifyCmd<D2::SetTimingProfileCollector>(cmd, callbacks, [this, &cmd](const std::string&) {
                const D2::TimingProfileCallback collector = expectCmd<D2::SetTimingProfileCollector>(cmd).getValue();
                if (collector)
                    setTimingProfileCollector(collector);
                else
                    setTimingProfileCollector(TimingProfileSampleFunction());
            });
        });
    registerCmdHandler(
        cmdClassKey<RunDrawCollection>(), [this](std::shared_ptr<Cmd> cmd, CmdResultCallbacks callbacks) {
            return traceAndNotifyCmd<RunDrawCollection>(cmd, callbacks, [this, &cmd](const std::string& typeName) {
                const DrawCollectionParameters parameters = expectCmd<RunDrawCollection>(cmd).getValue();
                runTimed(*this, typeName, [&](Instrumentation& step) {
                    Ombrin::Commands::drawCollection(*this, typeName, parameters, step);
                });
            });
        });

    implRunTestPatternDrawBoxes = [this](const std::string& typeName, TestPatternDrawBoxesParameters parameters) {
        runTimed(*this, typeName,
                 [&](Instrumentation& step) { Ombrin::Commands::drawBoxes(*this, typeName, parameters, step); });
    };
    registerSetAction<RunTestPatternDrawBoxes>(&OmbrinDevice::implRunTestPatternDrawBoxes);
    implRunTestPatternClearBoxes = [this](const std::string& typeName, TestPatternFlushParameters parameters) {
        runTimed(*this, typeName, [&](Instrumentation&) { Ombrin::Commands::clearBoxes(*this, typeName, parameters); });
    };
    registerSetAction<RunTestPatternClearBoxes>(&OmbrinDevice::implRunTestPatternClearBoxes);
    implRunTestPatternFlush = [this](const std::string& typeName, TestPatternFlushParameters parameters) {
        runTimed(*this, typeName, [&](Instrumentation&) { Ombrin::Commands::flushBoxes(*this, typeName, parameters); });
    };
    registerSetAction<RunTestPatternFlush>(&OmbrinDevice::implRunTestPatternFlush);

    installGeometryCmdHandlers();
}

void OmbrinDevice::installLensFocusCmdHandlers() {
    implSetLensFocus = [this](const std::string& typeName, int value) {
        runTimed(*this, typeName, [&](Instrumentation&) { Ombrin::Commands::setLensFocus(*this, value); });
    };
    registerSetAction<D2::SetLensFocus>(&OmbrinDevice::implSetLensFocus);
    implGetLensFocus = [this](const std::string& typeName, int& result) {
        runTimed(*this, typeName, [&](Instrumentation&) { result = Ombrin::Commands::getLensFocus(*this, typeName); });
    };
    registerGetAction<D2::GetLensFocus>(&OmbrinDevice::implGetLensFocus);
    implGetLensFocusProperties = [this](const std::string& typeName, D2::FocusSettings& result) {
        runTimed(*this, typeName,
                 [&](Instrumentation&) { result = Ombrin::Commands::getLensFocusProperties(*this, typeName); });
    };
    registerGetAction<D2::GetLensFocusProperties>(&OmbrinDevice::implGetLensFocusProperties);
}

}  // namespace Halvane::DeviceFramework2
