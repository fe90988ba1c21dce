#pragma once

#include "DeviceManager/Previsor/Export.h"
#include "DeviceHub/DeviceType.h"
#include <chrono>

/// Makes Previsor devices; every build that fails answers null and frees the communicator.
class PREVISOR_EXPORT PrevisorBuilder : public DeviceBuilder {
public:
    /// Devices whose calls wait the device's default time-out.
    PrevisorBuilder();
    /// Devices whose calls wait at most `callTimeout` each.
    explicit PrevisorBuilder(std::chrono::milliseconds callTimeout);
    ~PrevisorBuilder() override;
    /// From a stored "device" element: its last "connection" child and its "name";
    /// HalvaneParseException "Device name is invalid" without the name, null without a connection.
    Device* build(xercesc::DOMNode* node) override;
    Device* build(const DeviceTemplate& deviceTemplate) override;
    /// Owns `communicator` from now on.
    Device* build(Communicator* communicator) override;

private:
    const std::chrono::milliseconds m_callTimeout;
};

/// "PVS", version "1.0", category "Projector"; devices of it also take SetPointOfView.
class PREVISOR_EXPORT PrevisorType : public DeviceType {
public:
    PrevisorType(DeviceFramework1Locator* locator, DeviceBuilder* builder);
    ~PrevisorType() override;
    std::vector<std::wstring> getKnownModels() const override;
    bool supports(const Halvane::DeviceFramework2::Device::Cmd& cmd) const override;
    bool isSameType(const DeviceType* other) const override;
};

/// The type, made on the first call with its locator and builder.
PREVISOR_EXPORT const DeviceType& getPrevisorType();

/// Registers the type for broadcast searches and for normal use.
PREVISOR_EXPORT void initializePrevisor();
