#pragma once

#include "PlyraControl/Export.h"
#include "PlyraControl/PlyraProjectorUID.h"
#include "Common/Point.h"
#include <log4cxx/logger.h>
#include <xercesc/dom/DOMNode.hpp>
#include <string>
#include <utility>

class Device;
class IDeviceManager;

namespace PlyraControl {
class MemoryLocation;
}

/// The document's record of one projector: its identifier, native resolution and display
/// settings, the stored description that finds its device again, and, while the device is
/// reachable, the device itself. The device belongs to its device manager; the projector holds
/// it and gives its hold back when it goes.
class PLYRACONTROL_EXPORT PlyraProjector {
public:
    /// The allow-disabled choice of the validate operations.
    static constexpr bool kAllowDisabledMemoryLocation = true;

    /// Reads a Projector element. No device is bound; identifier and description come from
    /// the element's "device" child. Missing attributes raise HalvaneParseException.
    explicit PlyraProjector(const xercesc::DOMNode* node);
    /// A projector over a found device: the native resolution of its status interface, then
    /// setDevice(device, manager).
    PlyraProjector(Device* device, IDeviceManager* manager);
    /// Gives the device's hold back to the process-wide device manager.
    virtual ~PlyraProjector();
    PlyraProjector(const PlyraProjector&) = delete;
    PlyraProjector& operator=(const PlyraProjector&) = delete;

    virtual const PlyraProjectorUID& getUID() const { return m_uid; }
    virtual Device* getDevice() const { return m_device; }
    /// Binds the device the manager holds under the device's identifier (else the given one),
    /// takes identifier and description from it and, when it has a warp interface, the slot
    /// range. The previous device's hold is given back only after the new one is bound, and
    /// not at all when it is the same device. A null device raises PlyraException kind 5.
    virtual void setDevice(Device* device, IDeviceManager* manager);
    /// The Projector element, lines ended by "\n". Without a bound device the stored device
    /// description is written, so the projector keeps its identity.
    virtual std::wstring toXml() const;

    /// The stored description of the device (XML), as the device manager rebuilds it.
    std::wstring getDeviceSnippet() const { return m_deviceSnippet; }
    Point<int, 2> getScreenDimensions() const { return m_screenDimensions; }
    int getScreenWidth() const { return m_screenDimensions.x; }
    int getScreenHeight() const { return m_screenDimensions.y; }
    std::pair<int, int> getWarpMemoryLocationRange() const { return m_warpSlotRange; }
    bool isWarpContinuityMode() const { return m_warpContinuityMode; }
    void setWarpContinuityMode(bool on) { m_warpContinuityMode = on; }
    int getOrientation() const { return m_orientation; }
    void setOrientation(int orientation) { m_orientation = orientation; }
    float getGlobalIntensity() const { return m_globalIntensity; }
    /// Outside [0, 1] (or NaN): PlyraException kind 0, intensity unchanged.
    void setGlobalIntensity(float intensity);

    /// Whether the location's warp slot lies in the device's slot range and it has a name;
    /// false while the range is unknown (-1).
    bool isValidWarpMemoryLocation(const PlyraControl::MemoryLocation& location) const;
    bool isValidBlendMemoryLocation(const PlyraControl::MemoryLocation& location) const;
    /// PlyraException kind 5 unless the slot is valid (or disabled, -2, when allowed).
    void validateWarpMemoryLocation(const PlyraControl::MemoryLocation& location, bool allowDisabled) const;
    void validateBlendMemoryLocation(const PlyraControl::MemoryLocation& location, bool allowDisabled) const;
    void validateBlackLevelBlendMemoryLocation(const PlyraControl::MemoryLocation& location, bool allowDisabled) const;

    /// A name for the set of a projector being added: the device's own name when it has one,
    /// else its model with the last part of its address (or of its identifier). Never fails.
    static std::wstring suggestNameForChannel(Device* device);

    /// Whether the bound device's family and firmware can be used; false without a device.
    bool doesProjectorFirmwareSupportPlyra() const;

    static log4cxx::LoggerPtr log;

protected:
    explicit PlyraProjector(const std::wstring& uid = std::wstring());
    PlyraProjector(const std::wstring& uid, const Point<int, 2>& screenDimensions);

private:
    void validateDevice(const Device* device) const;
    bool isSlotInRange(int slot, const PlyraControl::MemoryLocation& location) const;
    void takeIdentityFrom(Device* device);

    std::pair<int, int> m_warpSlotRange{-1, -1};
    PlyraProjectorUID m_uid;
    std::wstring m_deviceSnippet;
    Device* m_device = nullptr;  // held through its device manager
    Point<int, 2> m_screenDimensions{0, 0};
    bool m_warpContinuityMode = false;
    int m_orientation = 0;
    float m_globalIntensity = 1.0f;
};
