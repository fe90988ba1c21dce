#pragma once

#include "Devices/FeatureInterfaces.h"
#include <memory>

namespace Jaydev {
class JsonInterpreter;
}

/// Switches the projector's on-screen menu on or off ("OSD"). It cannot tell whether the menu
/// shows.
///
/// Thread rule: any thread may call it; each call is one exchange, serialised by the shared
/// interpreter; it keeps no state.
class OmbrinOSD : public OSDInterface {
public:
    OmbrinOSD(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter);
    ~OmbrinOSD() override;

    /// False; nothing is sent.
    bool isMenuDisplayed() override;
    /// An error answer is logged at warn.
    void enableMenu(bool enable) override;

private:
    std::shared_ptr<Jaydev::JsonInterpreter> m_interpreter;
};
