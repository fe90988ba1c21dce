#pragma once

#include "DeviceManager/Ombrin/camera/DaventaCameraProtocol.h"
#include "Device/Cmd.h"

// The OEM device's own commands of its camera's auto colour matching. Each brings back the
// camera's answer; before a command has run, its result is the default one (client result 2).
namespace DaventaCamera {

/// The projectors of a selection and the stored result to select for them.
struct SelectAutoColorMatchingParams {
    AutoColorMatching::Projectors projectors;
    AutoColorMatching::Slot slot = AutoColorMatching::Slot::Factory;
};

/// Matches the colours of the projectors; waits up to `oculon_acmRunTimeoutMs` per projector.
class RunAutoColorMatching
    : public Halvane::DeviceFramework2::Device::GetWithParameterCmd<AutoColorMatching::Result,
                                                                    AutoColorMatching::Projectors> {
public:
    using GetWithParameterCmd::GetWithParameterCmd;
};

/// Cancels a running match, on a connection of its own.
class CancelAutoColorMatching
    : public Halvane::DeviceFramework2::Device::GetWithParameterCmd<AutoColorMatching::Result,
                                                                    AutoColorMatching::Projectors> {
public:
    using GetWithParameterCmd::GetWithParameterCmd;
};

/// Selects a stored result for the projectors.
class SelectAutoColorMatching
    : public Halvane::DeviceFramework2::Device::GetWithParameterCmd<AutoColorMatching::Result,
                                                                    SelectAutoColorMatchingParams> {
public:
    using GetWithParameterCmd::GetWithParameterCmd;
};

}  // namespace DaventaCamera
