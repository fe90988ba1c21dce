// The saves and previews of a projector's geometry on its device, and the proxies prepared
// for the send job.
#include "PlyraControl/projector/PlyraProjector.h"

#include "PlyraControl/blend/BlackLevel.h"
#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/blend/BrightnessUniformity.h"
#include "PlyraControl/projector/DeviceInterfaceAccess.h"
#include "PlyraControl/warp/ForwardMap.h"
#include "PlyraControl/blend/Mask.h"
#include "PlyraControl/document/MemoryLocation.h"
#include "PlyraControl/PlyraException.h"
#include "PlyraControl/document/Set.h"
#include "devflags/Instrumentation.h"
#include "Devices/GeometryInterfaces.h"
#include "Devices/Proxies.h"
#include "DeviceHub/Device.h"
#include "Communicator/DeviceException.h"
#include "Common/Format.h"
#include "Common/RunCatch.h"
#include "Common/Utf.h"

using PlyraControl::interfaceOf;
using PlyraControl::MemoryLocation;
using PlyraControl::requireInterface;
using PlyraControl::Set;

namespace {

// Marked noreturn, so the compiler knows that nothing after a failed check runs and the callers
// need no return of their own.
[[noreturn]] void throwInvalidArgument() {
    PLYRA_THROW(PlyraException::InvalidArgument, L"");
}

// Selects which location checks sendGeometry runs: Warp the warp check alone, Blend the blend
// check alone, WarpThenBlend both, with the warp slot tested first.
enum class SlotCheck { Warp, Blend, WarpThenBlend };

// What a request needs of the set and does besides its device call.
enum RequestFlags : unsigned {
    // The values are single bits, so they combine with |: TilingOff | MeshOnly is 4 + 8 = 12, and
    // has() finds both in it.
    NoFlags = 0,
    NeedsMask = 1,
    NeedsBlend = 2,
    TilingOff = 4,  // switch tiling off before the dimension check
    MeshOnly = 8,   // the call takes the mesh alone
};

// Tiling would spread the warp over a wall of tiles; a warp is sent for this projector alone.
// A device that cannot say or change it keeps what it has.
void switchTilingOff(Device& device) {
    // Whatever is thrown in here ends as a warning, so a failure over tiling does not stop the
    // warp from being sent.
    try {
        // A device without the interface is left alone, and one whose tiling is already off gets
        // no write.
        if (auto* tiling = interfaceOf<TilingInterface>(device); tiling && tiling->getEnabled())
            tiling->setEnabled(false);
    } catch (...) {
        LOG4CXX_WARN(PlyraProjector::log, "Tiling could not be switched off before sending the warp: "
                                              << RunCatch::exceptionText(std::current_exception()));
    }
}

// A device call that takes a slot, the mesh and the four blend layers.
template <class Interface, class R>
auto layersTo(R (Interface::*call)(int, MeshProxy*, BlendProxy*, BlendProxy*, BlendProxy*, BlendProxy*), int slot) {
    // The lambda returns nothing, whatever R is, so a sendGeometry call given such a sender
    // returns void. The slot is captured by value when the sender is made.
    return [call, slot](Device&, Interface& target, auto proxiesFor) {
        // The proxies are made here, at the last moment, and p keeps them alive until the device
        // call has returned. The call gets raw pointers, and a layer that is absent goes out as
        // null.
        const auto p = proxiesFor();
        (target.*call)(slot, p.mesh.get(), p.mask.get(), p.screenMask.get(), p.blend.get(), p.uniformity.get());
    };
}

}  // namespace

// The proxies of one device call. Destroyed in reverse order: uniformity, blend, screen mask,
// mask, then the mesh.
struct PlyraProjector::Proxies {
    std::unique_ptr<MeshProxy> mesh;
    // Each of the four layers may be null: the set has none, or the call takes the mesh alone.
    std::unique_ptr<BlendProxy> mask;
    std::unique_ptr<BlendProxy> screenMask;
    std::unique_ptr<BlendProxy> blend;
    std::unique_ptr<BlendProxy> uniformity;
};

// What one save or preview checks and sends.
struct PlyraProjector::GeometryRequest {
    // Used as the tail of the instrumentation name, as in "PlyraProjector::saveWarp", and passed
    // on when the interface is looked up.
    const char* operation;
    SlotCheck slots;
    // Kept as unsigned because combining two flags with | gives an integer. The default lets a
    // request without needs be written with two members, as saveMasking does.
    unsigned flags = NoFlags;
    bool has(RequestFlags flag) const { return (flags & flag) != 0; }
};

// Makes fresh proxies from the set and leaves the prepared ones in the members untouched. Layers
// the set lacks stay null.
PlyraProjector::Proxies PlyraProjector::buildProxies(const std::string& name, const Set& set, bool meshOnly) const {
    Proxies proxies;
    // The forward map is used without a null check here; sendGeometry has already refused a set
    // that has none.
    proxies.mesh = set.getForwardMap()->createProxy(name, true, false);
    if (meshOnly)
        return proxies;
    if (const Mask* mask = set.getMask())
        proxies.mask = mask->createProxy(name);
    if (const Mask* screenMask = set.getScreenMask())
        proxies.screenMask = screenMask->createProxy(name);
    if (const Blend* blend = set.getBlend())
        proxies.blend = blend->createProxy(name);
    if (const BrightnessUniformity* uniformity = set.getBrightnessUniformity())
        proxies.uniformity = uniformity->createProxy(name);
    return proxies;
}

// Moves the proxies that saveProxys stored out of the members, which are null afterwards. A
// prepared proxy therefore serves one call, and another call with prepared proxies needs
// saveProxys to run again first.
PlyraProjector::Proxies PlyraProjector::takePreparedProxies(bool meshOnly) {
    Proxies proxies;
    proxies.mesh = std::move(m_meshProxy);
    // A call for the mesh alone leaves the four layers in their members, where a later call can
    // still take them.
    if (meshOnly)
        return proxies;
    proxies.mask = std::move(m_maskProxy);
    proxies.screenMask = std::move(m_screenMaskProxy);
    proxies.blend = std::move(m_blendProxy);
    proxies.uniformity = std::move(m_uniformityProxy);
    return proxies;
}

// The common path of the geometry saves and previews, apart from the black level: check the
// request, find the interface, then let `send` make the device call. The return type is deduced
// from `send`, so previewAll gets its int while the others get void; for the same reason this
// definition must stand before its callers.
template <class Interface, class Send>
auto PlyraProjector::sendGeometry(const GeometryRequest& request, const MemoryLocation& location, const Set& set,
                                  bool usePrepared, Send send) {
    Instrumentation scope(std::string("PlyraProjector::") + request.operation, true);
    Device& device = requireDevice();
    const bool warpSlot = request.slots != SlotCheck::Blend;
    const bool blendSlot = request.slots != SlotCheck::Warp;
    // The two flags switch off the test that does not concern the request. A Blend request passes
    // with a location whose warp slot is not valid, because that slot is never looked at.
    if ((warpSlot && !isValidWarpMemoryLocation(location)) || (blendSlot && !isValidBlendMemoryLocation(location)))
        throwInvalidArgument();
    const ForwardMap* warp = set.getForwardMap();
    // Every request needs the forward map, even one that stores only a blend layer, since the mesh
    // goes with it and its dimensions are compared below. Mask and blend are required only where
    // the request says so.
    if (!warp || (request.has(NeedsMask) && !set.getMask()) || (request.has(NeedsBlend) && !set.getBlend()))
        throwInvalidArgument();
    // The interface is looked up before tiling is touched, so a device that fails this step keeps
    // its tiling as it was.
    Interface& target = requireInterface<Interface>(device, request.operation, log);
    if (request.has(TilingOff))
        switchTilingOff(device);
    // This comes after the tiling step, so a warp of the wrong size throws with tiling already
    // switched off.
    if (!(warp->getScreenDimensions() == m_screenDimensions))
        PLYRA_THROW(PlyraException::ResolutionMismatch, L"");
    // The proxies are passed as a function rather than as objects. They are built or taken only
    // when `send` calls it, so a request refused by a check above costs no proxy work and leaves
    // the prepared proxies in place. `send` should call it once, because a second call would find
    // the prepared members empty.
    return send(device, target, [&] {
        const std::string name = Common::wideToUtf8(location.name());
        return usePrepared ? takePreparedProxies(request.has(MeshOnly))
                           : buildProxies(name, set, request.has(MeshOnly));
    });
}

void PlyraProjector::saveWarp(const MemoryLocation& location, const Set& set, bool usePrepared) {
    // MeshOnly keeps the prepared blend layers in their members for a save that follows.
    const GeometryRequest request{"saveWarp", SlotCheck::Warp, TilingOff | MeshOnly};
    sendGeometry<WarpInterface>(
        request, location, set, usePrepared, [&](Device&, WarpInterface& warp, auto proxiesFor) {
            const Proxies proxies = proxiesFor();
            const int result = warp.saveWarp(location.warpLocation(), proxies.mesh.get(), false);
            // The device reports a failure through its result, where 0 is success; it becomes an
            // exception here, so callers need not look at a code.
            if (result != 0)
                HALVANE_THROW(DeviceException, formatWString(L"Failed to save warp (%d)", result));
        });
}

void PlyraProjector::saveAll(const MemoryLocation& location, const Set& set, bool usePrepared) {
    // The mask is required, while screen mask, blend and uniformity may be missing and are then
    // sent as null.
    const GeometryRequest request{"saveAll", SlotCheck::WarpThenBlend, NeedsMask};
    sendGeometry<WarpInterface>(
        request, location, set, usePrepared, [&](Device&, WarpInterface& warp, auto proxiesFor) {
            const Proxies p = proxiesFor();
            const int blendSlot = location.blendLocation();
            // The five slot arguments after the warp slot all get the same blend slot, so the
            // layers of one location are stored under one number.
            const int result = warp.saveAll(location.warpLocation(), blendSlot, blendSlot, blendSlot, blendSlot,
                                            blendSlot, p.mesh.get(), p.mask.get(), p.screenMask.get(), p.blend.get(),
                                            p.uniformity.get(), nullptr);
            if (result != 0)
                HALVANE_THROW(DeviceException, formatWString(L"Failed to save all (%d)", result));
        });
}

void PlyraProjector::saveBlend(const MemoryLocation& location, const Set& set, bool usePrepared) {
    const auto store = layersTo(&BlendingInterface::saveBlend, location.blendLocation());
    sendGeometry<BlendingInterface>({"saveBlend", SlotCheck::Blend, NeedsBlend}, location, set, usePrepared,
                                    [&](Device& device, BlendingInterface& blending, auto proxiesFor) {
                                        // The device refreshes its list of stored blends when asked; the list itself is not needed.
                                        WarpInterface* warp = interfaceOf<WarpInterface>(device);
                                        // A device without the warp interface still stores its
                                        // blend; only the two refreshes are left out.
                                        if (warp)
                                            warp->getBlendNamesAndLocations();
                                        store(device, blending, proxiesFor);
                                        // Asked again after the store, so that the refreshed list
                                        // covers the new blend. If the store throws, this second
                                        // refresh does not happen.
                                        if (warp)
                                            warp->getBlendNamesAndLocations();
                                    });
}

int PlyraProjector::previewAll(const MemoryLocation& location, const Set& set) {
    // Checks the same things as saveAll, but builds its proxies from the set each time and hands
    // the device's result back unjudged, where saveAll throws on a value other than 0.
    const GeometryRequest request{"previewAll", SlotCheck::WarpThenBlend, NeedsMask};
    return sendGeometry<WarpInterface>(
        request, location, set, false, [&](Device&, WarpInterface& warp, auto proxiesFor) {
            const Proxies p = proxiesFor();
            const int blendSlot = location.blendLocation();
            return warp.previewAll(location.warpLocation(), blendSlot, blendSlot, blendSlot, blendSlot, blendSlot,
                                   p.mesh.get(), p.mask.get(), p.screenMask.get(), p.blend.get(), p.uniformity.get(),
                                   nullptr);
        });
}

void PlyraProjector::saveMasking(const MemoryLocation& location, const Set& set, bool usePrepared) {
    sendGeometry<MaskingInterface>({"saveMasking", SlotCheck::Blend}, location, set, usePrepared,
                                   layersTo(&MaskingInterface::saveMask, location.blendLocation()));
}

void PlyraProjector::saveUniformity(const MemoryLocation& location, const Set& set, bool usePrepared) {
    sendGeometry<BlendingInterface>({"saveUniformity", SlotCheck::Blend}, location, set, usePrepared,
                                    layersTo(&BlendingInterface::saveUniformity, location.blendLocation()));
}

void PlyraProjector::previewWarp(const MemoryLocation& location, const Set& set) {
    // Unlike saveWarp this has no MeshOnly, so the blend layers of the set go along with the mesh.
    sendGeometry<WarpInterface>({"previewWarp", SlotCheck::Warp, TilingOff}, location, set, false,
                                layersTo(&WarpInterface::previewWarp, location.warpLocation()));
}

void PlyraProjector::previewBlend(const MemoryLocation& location, const Set& set) {
    sendGeometry<BlendingInterface>({"previewBlend", SlotCheck::Blend}, location, set, false,
                                    layersTo(&BlendingInterface::previewBlend, location.blendLocation()));
}

void PlyraProjector::previewMasking(const MemoryLocation& location, const Set& set) {
    sendGeometry<MaskingInterface>({"previewMasking", SlotCheck::Blend}, location, set, false,
                                   layersTo(&MaskingInterface::previewMask, location.blendLocation()));
}

void PlyraProjector::previewUniformity(const MemoryLocation& location, const Set& set) {
    sendGeometry<BlendingInterface>({"previewUniformity", SlotCheck::Blend}, location, set, false,
                                    layersTo(&BlendingInterface::previewUniformity, location.blendLocation()));
}

// The black level does not go through sendGeometry because a device may lack it: that is logged
// and passed over, not an error. A missing forward map or a size mismatch still throws, even for
// such a device.
void PlyraProjector::sendBlackLevel(const char* operation, const MemoryLocation& location, const Set& set,
                                    bool usePrepared, bool store) {
    Device& device = requireDevice();
    validateBlackLevelBlendMemoryLocation(location, false);
    const ForwardMap* warp = set.getForwardMap();
    if (!warp)
        throwInvalidArgument();
    if (!(warp->getScreenDimensions() == m_screenDimensions))
        PLYRA_THROW(PlyraException::ResolutionMismatch, L"");
    auto* blackLevel = interfaceOf<BlackLevelInterface>(device);
    // Returning here comes before the prepared proxy is moved, so m_blackLevelProxy keeps it.
    if (!blackLevel) {
        LOG4CXX_DEBUG(log, operation << ": the device " << Common::wideToUtf8(m_uid.asString())
                                     << " has no black level; nothing is sent");
        return;
    }
    // Stays null when the set has no black level or nothing was prepared, and the device call is
    // then made with null.
    std::unique_ptr<BlackLevelProxy> proxy;
    if (usePrepared)
        proxy = std::move(m_blackLevelProxy);
    else if (const BlackLevel* level = set.getBlackLevel())
        proxy = level->createProxy(Common::wideToUtf8(location.name()));
    // A preview is outside the try below, so a refusal by the device reaches the caller.
    if (!store) {
        blackLevel->previewBlacklevel(location.blackLevelLocation(), proxy.get());
        return;
    }
    try {
        blackLevel->saveBlacklevel(location.blackLevelLocation(), proxy.get());
    } catch (const HalvaneException& e) {
        // Devices without black-level memory refuse the store; the rest of the geometry stands.
        LOG4CXX_WARN(log, operation << ": the device " << Common::wideToUtf8(m_uid.asString())
                                    << " did not store the black level: " << e.fullMessageUtf8());
    }
}

void PlyraProjector::saveBlackLevelBlend(const MemoryLocation& location, const Set& set, bool usePrepared) {
    sendBlackLevel("saveBlackLevelBlend", location, set, usePrepared, true);
}

void PlyraProjector::previewBlackLevel(const MemoryLocation& location, const Set& set) {
    sendBlackLevel("previewBlackLevel", location, set, false, false);
}

// Fills the proxy members that a later save takes with usePrepared. `layers` is a bit set: 0x02
// blend, 0x04 mask, 0x08 uniformity, 0x40 mapper mask, 0x80 screen mask. A member whose bit is not
// set, or whose layer the set lacks, is not written and keeps what it held.
void PlyraProjector::saveProxys(const MemoryLocation& location, const Set& set, int layers) {
    const std::string name = Common::wideToUtf8(location.name());
    if (const ForwardMap* warp = set.getForwardMap())
        m_meshProxy = warp->createProxy(name, true, false);
    // With no layer chosen, an empty blend of the projector's own screen size is prepared beside
    // the mesh.
    if (layers == 0) {
        m_blendProxy = Blend::createEmptyProxy(name, m_screenDimensions.x, m_screenDimensions.y);
        return;
    }
    // The mapper mask and the mask share m_maskProxy, so this must stay ahead of the mask. With
    // layers 0x44 and both present, this proxy is made first and then replaced.
    if ((layers & 0x40) && set.getMapperMask())
        m_maskProxy = set.getMapperMask()->createProxy(name);
    if ((layers & 0x80) && set.getScreenMask())
        m_screenMaskProxy = set.getScreenMask()->createProxy(name);
    if ((layers & 0x04) && set.getMask())
        m_maskProxy = set.getMask()->createProxy(name);  // the mask wins over the mapper mask
    if ((layers & 0x02) && set.getBlend())
        m_blendProxy = set.getBlend()->createProxy(name);
    if ((layers & 0x08) && set.getBrightnessUniformity())
        m_uniformityProxy = set.getBrightnessUniformity()->createProxy(name);
    // The black level has no bit of its own. It follows the mask or uniformity bit, and only when
    // the set has a uniformity too: 0x04 alone can prepare it without preparing the uniformity.
    if ((layers & (0x04 | 0x08)) && set.getBrightnessUniformity() && set.getBlackLevel())
        m_blackLevelProxy = set.getBlackLevel()->createProxy(name);
}
