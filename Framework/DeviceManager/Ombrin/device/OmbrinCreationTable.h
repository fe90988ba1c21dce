#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

class BaseInterface;
class OmbrinSpriteProcessor;
class OmbrinWarpImpl;
namespace Jaydev {
class JsonInterpreter;
}
namespace Halvane::DeviceFramework2 {
class OmbrinDevice;
}

namespace Ombrin {

/// The interfaces a projector device of the family can carry, in the order the device adds
/// them: the fixed set first, then those that depend on the module table.
enum class InterfaceRow : std::size_t {
    Color,
    Control,
    Menu,
    OSD,
    Firmware,
    LampLOC,
    DynamicStatus,
    Status,
    Interrogator,
    IdentifyProjectorTestPattern,
    Language,
    Network,
    ProjectorBusyPatternGenerator,
    Lamp,
    Lens,
    RelativeLens,
    Warp,
    Blending,
    BlackLevelBlending,
    TestPattern,
    UserTestPattern,
    WarpPreview,
    UploadTestPattern,
    CheckPattern,
    Count
};
constexpr std::size_t kInterfaceRowCount = static_cast<std::size_t>(InterfaceRow::Count);

/// The name of the row's class, for logs and tests ("OmbrinColor", ...).
const char* interfaceRowName(InterfaceRow row);
/// The interface type name under which the row's object is filed.
const std::wstring& interfaceRowTypeName(InterfaceRow row);

/// Makes one interface of a device: (device, its interpreter, its sprite processor) -> a new
/// object that the device then owns, or null for none.
using InterfaceCreator = std::function<BaseInterface*(Halvane::DeviceFramework2::OmbrinDevice& device,
                                                      const std::shared_ptr<Jaydev::JsonInterpreter>& interpreter,
                                                      const std::shared_ptr<OmbrinSpriteProcessor>& spriteProcessor)>;
/// Makes the warp encoder and sender of a device, or null.
using WarpImplCreator = std::function<std::shared_ptr<OmbrinWarpImpl>(
    Halvane::DeviceFramework2::OmbrinDevice& device, const std::shared_ptr<Jaydev::JsonInterpreter>& interpreter,
    const std::shared_ptr<OmbrinSpriteProcessor>& spriteProcessor)>;

/// How a device makes its warp implementation and its interfaces. An empty creator makes
/// nothing.
struct CreationTable {
    WarpImplCreator warpImpl;
    std::array<InterfaceCreator, kInterfaceRowCount> interfaces;

    InterfaceCreator& operator[](InterfaceRow row) { return interfaces[static_cast<std::size_t>(row)]; }
    const InterfaceCreator& operator[](InterfaceRow row) const { return interfaces[static_cast<std::size_t>(row)]; }
};

/// The process-wide table that devices read when they are built.
///
/// Thread rule: any thread may read or replace it; a device takes one snapshot when its
/// construction starts and keeps to it, so a replacement counts from the next device.
class CreationTables {
public:
    /// The table of the plug-in's own classes.
    static CreationTable defaults();
    /// The table in use now.
    static std::shared_ptr<const CreationTable> current();
    /// Replaces the table in use and answers the one it replaced.
    static std::shared_ptr<const CreationTable> install(std::shared_ptr<const CreationTable> table);
};

}  // namespace Ombrin
