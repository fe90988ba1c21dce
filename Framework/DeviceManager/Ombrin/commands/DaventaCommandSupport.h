#pragma once

#include "DeviceManager/Ombrin/commands/CommandSupport.h"
#include "DeviceManager/Ombrin/device/DaventaDevice.h"
#include "Common/HalvaneException.h"
#include "Device/Exceptions.h"
#include <memory>
#include <string>
#include <utility>

// The run frame of the OEM device's own command handlers, which its camera's handlers share.
namespace Halvane::DeviceFramework2 {

template <class C>
void DaventaDevice::registerGuardedCmdHandler(GuardedBody body) {
    registerCmdHandler(Ombrin::Commands::cmdClassKey<C>(),
                       [body = std::move(body)](std::shared_ptr<Halvane::DeviceFramework2::Device::Cmd> cmd,
                                                Halvane::DeviceFramework2::Device::CmdResultCallbacks callbacks) {
                           try {
                               return Ombrin::Commands::traceAndNotifyCmd<C>(
                                   cmd, callbacks, [&body, &cmd](const std::string& typeName) { body(cmd, typeName); });
                           } catch (const HalvaneExceptionBase& e) {
                               // Only the message crosses into the command framework.
                               throw Halvane::DeviceFramework2::Device::Exceptions::WrappedD1Exception(e.getMessage());
                           }
                       });
}

}  // namespace Halvane::DeviceFramework2
