#pragma once

#include "DeviceManager/PhantomProjector/Export.h"
#include "DeviceHub/DeviceType.h"

/// Makes offline projectors from a stored device element (with the document's projector
/// element beside it, or both inside one wrapper element). Templates and communicators give
/// no offline projector.
class PHANTOMPROJECTOR_EXPORT PhantomProjectorBuilder : public DeviceBuilder {
public:
    PhantomProjectorBuilder();
    ~PhantomProjectorBuilder() override;
    /// HalvaneParseException when the "device" element lacks one of type, name, UID, password
    /// and version, or a "Projector" element lacks Width or Height.
    Device* build(xercesc::DOMNode* node) override;
    /// Null.
    Device* build(const DeviceTemplate& deviceTemplate) override;
    /// Null.
    Device* build(Communicator* communicator) override;
};

/// The offline projector's type: "OFP", version "1.0", category "Projector", no locator.
class PHANTOMPROJECTOR_EXPORT PhantomProjectorType : public DeviceType {
public:
    explicit PhantomProjectorType(DeviceBuilder* builder);
    ~PhantomProjectorType() override;
    std::vector<std::wstring> getKnownModels() const override;
    bool isSameType(const DeviceType* other) const override;
};

/// The type, made on the first call.
PHANTOMPROJECTOR_EXPORT const DeviceType& getPhantomProjectorType();

/// Registers the type for normal use (never for broadcast searches).
PHANTOMPROJECTOR_EXPORT void initializePhantomProjector();
