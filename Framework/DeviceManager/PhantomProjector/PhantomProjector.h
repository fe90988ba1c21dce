#pragma once

#include "DeviceManager/PhantomProjector/Export.h"
#include "Communicator/OfflineCommunicator.h"
#include "Common/Point.h"
#include "Devices/Device2Bridge.h"
#include <string>

/// The communicator of an offline projector: an offline communicator over the projector's
/// stored connection (which may be null), described as "Offline Projector".
class PHANTOMPROJECTOR_EXPORT PhantomProjectorCommunicator : public OfflineCommunicator {
public:
    /// Takes ownership of `wrapped`, which may be null.
    explicit PhantomProjectorCommunicator(Communicator* wrapped);
    ~PhantomProjectorCommunicator() override;
    /// "Offline Projector".
    std::wstring getTypeDes() const override;
    /// The stored connection's location, else "Offline Projector".
    std::wstring getLocationDes() const override;
};

/// The communicator type of every offline device, "OFFLINE": a device whose communicator
/// reports it is offline.
PHANTOMPROJECTOR_EXPORT const std::wstring& getVirtualCommunicatorType();

/// A stand-in for a projector that cannot be reached, so that a document can still be edited,
/// saved and reloaded with it. It answers every interface call itself, keeps the memory slots,
/// the current warp, blend and mask slots, the internal test pattern and whether a user test
/// pattern is shown, and never talks to hardware.
///
/// Thread rule: no lock; calls on one device come from one thread at a time.
class PHANTOMPROJECTOR_EXPORT PhantomProjector : public Device2Bridge {
public:
    /// `communicator` is the stored connection (owned from now on; may be null). The UID is
    /// split into model and MAC address.
    PhantomProjector(const std::wstring& id, const std::wstring& uid, const std::wstring& name,
                     const std::wstring& typeName, const std::wstring& password, const std::wstring& version,
                     const Point<int, 2>& nativeResolution, Communicator* communicator);
    ~PhantomProjector() override;

    std::wstring getId() const override;
    /// The type registered under the stored type name; the offline type when none is.
    const DeviceType& getType() const override;
    std::wstring getUID() const override;
    std::wstring getModel() const override;
    std::wstring getDescription() const override;
    std::wstring getMac() const override;
    /// Always: an offline projector has no connection state.
    bool isAlive(int attempts) override;
    bool canDeviceDoTiling() const override;
    std::wstring getPassword() const override;
    /// (width, height); (-1, -1) when the document had none.
    Point<int, 2> getNativeResolution() const { return m_nativeResolution; }

    /// Adds (slot, name) to the warp slots, makes the slot current and widens the warp range.
    void setWarpMemoryLocation(int slot, std::wstring name);
    /// Adds (slot, name) to the blend slots (and to the warp slots when it lies above them),
    /// and makes it the current blend and mask slot.
    void setBlendMemoryLocation(int slot, std::wstring name);

    /// The model and MAC address a UID names: "<model>[anything]<MAC>" with a MAC of six
    /// hexadecimal pairs joined by ':' or '-'; else "<model>***<serial>"; else "PHQ" and the
    /// whole UID.
    static std::pair<std::wstring, std::wstring> splitUid(const std::wstring& uid);

protected:
    /// The "id" child (when there is an id), then the stored connection's element.
    void toXmlInternal(std::wostream& out, int indent) const override;
    void installCmdHandlers() override;

private:
    const std::wstring m_uid;
    std::wstring m_model;
    const std::wstring m_description;
    std::wstring m_mac;
    const std::wstring m_password;
    const std::wstring m_typeName;
    const Point<int, 2> m_nativeResolution;
};
