#pragma once

#include "PlyraControl/Export.h"
#include "PlyraControl/projector/PlyraProjectorUID.h"
#include "Common/Point.h"
#include "Devices/Values.h"
#include <log4cxx/logger.h>
#include <xercesc/dom/DOMNode.hpp>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

class BlackLevelProxy;
class BlendProxy;
class Device;
class IDeviceManager;
class IForwardMap;
class MeshProxy;

namespace PlyraControl {
class MemoryLocation;
class Set;
}  // namespace PlyraControl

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
    /// Releases the jobs waiting in evaluateWarp, waits for a running evaluation to end and
    /// gives the device's hold back to the manager that handed it over.
    virtual ~PlyraProjector();
    PlyraProjector(const PlyraProjector&) = delete;
    PlyraProjector& operator=(const PlyraProjector&) = delete;

    virtual const PlyraProjectorUID& getUID() const { return m_uid; }
    virtual Device* getDevice() const { return m_device; }
    /// One more hold on the bound device, from the manager that holds it, given back when the
    /// last copy goes (on the thread that drops it): work that outlives this projector keeps
    /// the device alive with it. Null without a device; without a manager the pointer holds
    /// nothing (whoever owns the device keeps it).
    std::shared_ptr<Device> holdDevice() const;
    /// Binds the device the manager holds under the device's identifier (else the given one),
    /// takes identifier and description from it and, when it has a warp interface, the slot
    /// range. The previous device's hold is given back (to the manager that gave it, or to
    /// the process-wide one when that adopted the device since) only after the new one is
    /// bound, and not at all when it is the same device. The manager is remembered and must
    /// outlive the hold; without a manager nothing is held or given back.
    /// A null device raises PlyraException kind 5.
    virtual void setDevice(Device* device, IDeviceManager* manager);
    /// The Projector element, lines ended by "\n". Without a bound device the stored device
    /// description is written, so the projector keeps its identity. A stored description that
    /// cannot be read again, or a part the text cannot take, raises PlyraException kind 7.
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

    // Geometry to the device. Each save or preview checks, in this order, that a device is
    // bound, that the location's slots are valid, that the set has what the operation sends
    // and that the device has the interface it calls (PlyraException kind 5 otherwise), then
    // that the warp has the projector's screen dimensions (kind 6); only then is anything
    // sent. With `usePrepared` a save sends the proxies saveProxys prepared and takes them
    // over; without, it builds them from the set. The proxies are named by the location's
    // name. Device failures pass to the caller unless said otherwise.

    /// Stores the warp in the location's warp slot, with tiling switched off first.
    /// A device result other than 0 raises DeviceException "Failed to save warp (<result>)".
    void saveWarp(const PlyraControl::MemoryLocation& location, const PlyraControl::Set& set, bool usePrepared);
    /// Stores warp, masks, blend and uniformity: the warp slot, then the blend slot for each
    /// layer. The set needs a mask. Non-zero results raise DeviceException "Failed to save all (<result>)".
    void saveAll(const PlyraControl::MemoryLocation& location, const PlyraControl::Set& set, bool usePrepared);
    /// Stores the blend in the blend slot; the set needs a blend.
    void saveBlend(const PlyraControl::MemoryLocation& location, const PlyraControl::Set& set, bool usePrepared);
    void saveMasking(const PlyraControl::MemoryLocation& location, const PlyraControl::Set& set, bool usePrepared);
    void saveUniformity(const PlyraControl::MemoryLocation& location, const PlyraControl::Set& set, bool usePrepared);
    /// Stores the black level in the black-level slot. A device without a black-level
    /// interface gets nothing; a device failure of the HalvaneException family is logged and
    /// dropped.
    void saveBlackLevelBlend(const PlyraControl::MemoryLocation& location, const PlyraControl::Set& set,
                             bool usePrepared);
    /// Prepares the proxies the saves send with `usePrepared`, from the set's layers named by
    /// `layers`: 0x02 blend, 0x04 mask, 0x08 uniformity, 0x40 mapper mask (as the mask),
    /// 0x80 screen mask; 0x04 or 0x08 also the black level. The mesh is prepared whenever the
    /// set has a warp; layers 0 prepares a constant full-intensity blend of the projector's
    /// size instead of the layers. Each prepared proxy replaces the one before. Needs no device.
    void saveProxys(const PlyraControl::MemoryLocation& location, const PlyraControl::Set& set, int layers);

    /// Shows the geometry without storing it, from proxies built now; tiling is switched off
    /// first. The device's result is not looked at.
    void previewWarp(const PlyraControl::MemoryLocation& location, const PlyraControl::Set& set);
    /// Shows all geometry; answers the device's code as it is. The set needs a mask.
    int previewAll(const PlyraControl::MemoryLocation& location, const PlyraControl::Set& set);
    void previewBlend(const PlyraControl::MemoryLocation& location, const PlyraControl::Set& set);
    void previewMasking(const PlyraControl::MemoryLocation& location, const PlyraControl::Set& set);
    void previewUniformity(const PlyraControl::MemoryLocation& location, const PlyraControl::Set& set);
    /// Shows the black level; a device without a black-level interface gets nothing.
    void previewBlackLevel(const PlyraControl::MemoryLocation& location, const PlyraControl::Set& set);

    // Warp evaluation on the device. A background job calls evaluateWarp, which waits until
    // the user interface asks with beginEvaluateWarp; evaluations of one projector run one at
    // a time. Each request is taken by one job. Thread rule: these four may be called from any
    // thread; cancelEvaluateWarp (and the destructor) release every job still waiting.
    using WarpSegmentsCallback = std::function<void(WarpLineSegmentList)>;
    using WarpErrorCallback = std::function<void(std::wstring)>;

    /// Asks for one evaluation and wakes the jobs waiting for one. Does not wait.
    void beginEvaluateWarp();
    /// Waits for a request and its turn, then has the device evaluate the warp; the device
    /// reports through the callbacks on this thread and gives up as soon as `*currentJob`
    /// differs from `job`. Without a device, a warp interface or a warp: PlyraException kind 5
    /// (the request is used up). Device failures pass to the caller. Returns false, having
    /// evaluated nothing, when the wait was cancelled; true after an evaluation.
    bool evaluateWarp(IForwardMap* warp, WarpSegmentsCallback segments, WarpErrorCallback error, int job,
                      const std::atomic<int>* currentJob);
    /// Releases every job waiting in evaluateWarp now (they return false) and drops the
    /// requests still open; later requests and jobs work as before. A running evaluation goes
    /// on.
    void cancelEvaluateWarp();
    /// The jobs inside evaluateWarp now, waiting or evaluating.
    int evaluateWarpJobs() const;
    /// Returns when no evaluation runs and no request waits to be taken (a job that has been
    /// asked for but has not started counts as running). Returns at once when there are none,
    /// also when no evaluation ever completed.
    void waitFinishedEvaluateWarp();
    /// Whether an evaluation has completed since the projector was made.
    bool isEvaluateWarpFinished() const;

    // Memory slots on the device. Without a device, or without the interface the operation
    // calls, PlyraException kind 5.

    /// Selects the warp slot: -2 (disabled) or a valid warp slot, else kind 5. Slot 0 is
    /// selected after the first slot of the range, so the device shows it afresh.
    virtual void selectWarp(const PlyraControl::MemoryLocation& location);
    /// The same for the blend slot.
    virtual void selectBlend(const PlyraControl::MemoryLocation& location);
    /// The mask and the uniformity use the blend slot.
    void selectMasking(const PlyraControl::MemoryLocation& location);
    void selectUniformity(const PlyraControl::MemoryLocation& location);
    /// The black-level slot (-2 allowed); device failures of the HalvaneException family are
    /// logged and dropped.
    void selectBlackLevel(const PlyraControl::MemoryLocation& location);
    /// Gives the slot the location's name; the slot must be valid (kind 5).
    void nameWarp(const PlyraControl::MemoryLocation& location);
    void nameBlend(const PlyraControl::MemoryLocation& location);
    void nameMasking(const PlyraControl::MemoryLocation& location);
    void nameUniformity(const PlyraControl::MemoryLocation& location);
    /// The slot the device shows now.
    int getWarpLocation();
    int getBlendLocation();
    int getUniformityLocation();
    int getMaskingLocation();
    /// -1 when the device fails with the HalvaneException family.
    int getBlackLevelLocation();

    static log4cxx::LoggerPtr log;

protected:
    explicit PlyraProjector(const std::wstring& uid = std::wstring());
    PlyraProjector(const std::wstring& uid, const Point<int, 2>& screenDimensions);

private:
    struct Proxies;
    struct GeometryRequest;

    void validateDevice(const Device* device) const;
    bool isSlotInRange(int slot, const PlyraControl::MemoryLocation& location) const;
    void takeIdentityFrom(Device* device);

    /// The bound device; kind 5 without one.
    Device& requireDevice() const;
    /// The common checks and steps of the saves and previews up to the device call.
    template <class Interface, class Send>
    auto sendGeometry(const GeometryRequest& request, const PlyraControl::MemoryLocation& location,
                      const PlyraControl::Set& set, bool usePrepared, Send send);
    Proxies buildProxies(const std::string& name, const PlyraControl::Set& set, bool meshOnly) const;
    Proxies takePreparedProxies(bool meshOnly);
    void sendBlackLevel(const char* operation, const PlyraControl::MemoryLocation& location,
                        const PlyraControl::Set& set, bool usePrepared, bool store);

    /// Gives one hold of `device` back to `manager` (see setDevice); nothing when either is null.
    static void releaseHold(Device* device, IDeviceManager* manager);

    void sendSelectWarp(int slot);
    void sendSelectBlend(int slot);
    void sendSelectMask(int slot);
    void sendSelectUniformity(int slot);
    void sendSelectBlackLevelBlend(int slot);

    std::pair<int, int> m_warpSlotRange{-1, -1};
    // The warp evaluation's state, guarded by m_evaluationMutex.
    int m_evaluationRequests = 0;           // asked for, not yet taken by a job
    bool m_evaluationRunning = false;       // a job is evaluating on the device
    bool m_evaluationFinished = false;      // an evaluation has completed; never cleared
    std::uint64_t m_evaluationCancels = 0;  // counts cancels: a job waits while it stays
    bool m_evaluationClosed = false;        // the projector is going away: no job waits
    int m_evaluationWaiters = 0;            // jobs inside evaluateWarp (waiting or running)
    std::condition_variable m_evaluationChanged;
    mutable std::mutex m_evaluationMutex;
    PlyraProjectorUID m_uid;
    std::wstring m_deviceSnippet;
    Device* m_device = nullptr;                 // held through m_deviceManager
    IDeviceManager* m_deviceManager = nullptr;  // the manager holding m_device; null: not held
    Point<int, 2> m_screenDimensions{0, 0};
    bool m_warpContinuityMode = false;
    int m_orientation = 0;
    float m_globalIntensity = 1.0f;
    // Prepared by saveProxys, taken over by the saves that use them.
    std::unique_ptr<MeshProxy> m_meshProxy;
    std::unique_ptr<BlendProxy> m_blendProxy;
    std::unique_ptr<BlendProxy> m_maskProxy;
    std::unique_ptr<BlendProxy> m_screenMaskProxy;
    std::unique_ptr<BlendProxy> m_uniformityProxy;
    std::unique_ptr<BlackLevelProxy> m_blackLevelProxy;
};
