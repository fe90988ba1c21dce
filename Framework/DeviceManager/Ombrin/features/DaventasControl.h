#pragma once

#include "DeviceManager/Ombrin/features/OmbrinControl.h"
#include <memory>

/// The control interface of the OEM-built projectors: the family's, except that the power
/// state is the plain value "PWR" ("get" and "set"), its number passed on unchanged.
///
/// Thread rule: as the family's control.
class DaventasControl : public OmbrinControl {
public:
    using OmbrinControl::OmbrinControl;
    ~DaventasControl() override;

    /// "get" of "PWR" as an integer; -1 when the projector does not answer or answers an error.
    /// A value that is no 32-bit integer raises the JSON library's error.
    int getPower() override;
    /// "set" of "PWR" to `state`; false when the projector answers an error.
    bool setPower(unsigned state) override;
};
