/*
 * Registers one creator function per drawing interface in the device's creation table. When a
 * creator is called, it builds the matching pattern object on the given device and passes on the
 * shared sprite processor, so these patterns can work through the same one. Each creator returns a
 * new object as a raw pointer and keeps no reference to it, so ownership goes to the caller.
 */
#include "DeviceManager/Ombrin/patterns/PatternCreators.h"

#include "DeviceManager/Ombrin/device/OmbrinDevice.h"
#include "DeviceManager/Ombrin/patterns/OmbrinIdentifyPatterns.h"
#include "DeviceManager/Ombrin/patterns/OmbrinTestPattern.h"
#include "DeviceManager/Ombrin/patterns/OmbrinUserTestPattern.h"
#include "DeviceManager/Ombrin/patterns/OmbrinWarpPreview.h"

namespace Ombrin {

void addPatternCreators(CreationTable& table) {
    // The interpreter parameter is unnamed because this pattern takes only the processor, but it
    // must stay in the signature that the rows share.
    table[InterfaceRow::IdentifyProjectorTestPattern] =
        [](Halvane::DeviceFramework2::OmbrinDevice& device, const std::shared_ptr<Jaydev::JsonInterpreter>&,
           const std::shared_ptr<OmbrinSpriteProcessor>& sprites) -> BaseInterface* {
        return new OmbrinIdentifyProjectorTestPattern(&device, sprites);
    };
    table[InterfaceRow::ProjectorBusyPatternGenerator] =
        [](Halvane::DeviceFramework2::OmbrinDevice& device, const std::shared_ptr<Jaydev::JsonInterpreter>&,
           const std::shared_ptr<OmbrinSpriteProcessor>& sprites) -> BaseInterface* {
        return new OmbrinProjectorBusyPatternGenerator(&device, sprites);
    };
    table[InterfaceRow::TestPattern] = [](Halvane::DeviceFramework2::OmbrinDevice& device,
                                          const std::shared_ptr<Jaydev::JsonInterpreter>& interpreter,
                                          const std::shared_ptr<OmbrinSpriteProcessor>& sprites) -> BaseInterface* {
        return new OmbrinTestPattern(&device, interpreter, sprites);
    };
    // A null processor is accepted here: the pattern then makes its own on the interpreter.
    table[InterfaceRow::UserTestPattern] = [](Halvane::DeviceFramework2::OmbrinDevice& device,
                                              const std::shared_ptr<Jaydev::JsonInterpreter>& interpreter,
                                              const std::shared_ptr<OmbrinSpriteProcessor>& sprites) -> BaseInterface* {
        return new OmbrinUserTestPattern(&device, interpreter, sprites);
    };
    // Passing the processor on avoids the two-argument constructor, which would create a separate
    // one for the preview.
    table[InterfaceRow::WarpPreview] = [](Halvane::DeviceFramework2::OmbrinDevice& device,
                                          const std::shared_ptr<Jaydev::JsonInterpreter>& interpreter,
                                          const std::shared_ptr<OmbrinSpriteProcessor>& sprites) -> BaseInterface* {
        return new OmbrinWarpPreview(&device, interpreter, sprites);
    };
}

}  // namespace Ombrin
