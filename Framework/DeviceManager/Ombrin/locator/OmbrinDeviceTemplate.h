#pragma once

#include "DeviceHub/DeviceTemplate.h"
#include <memory>
#include <string>

class Communicator;
class Connector;
class DeviceType;

/// A projector of the family that the device manager can turn into a device: its type and the
/// description of its link. It completes its details by asking the projector itself with raw
/// JSON-RPC requests over a short-lived connection, apart from any device and its interpreter.
///
/// Threads: not locked; one template is used by one thread at a time. getDetails blocks its
/// caller for the exchanges and holds the communicator's exchange lock meanwhile.
class OmbrinDeviceTemplate : public DeviceTemplate {
public:
    OmbrinDeviceTemplate(const DeviceType& type, const CommunicatorTemplate& communicatorTemplate);
    /// Copies the communicator's description; does not take it.
    OmbrinDeviceTemplate(const DeviceType& type, const Communicator* communicator);
    ~OmbrinDeviceTemplate() override;

    /// Same type and link; the model id is copied.
    std::unique_ptr<DeviceTemplate> clone() const override;
    /// Asks the projector for id, MAC address, model and power, in this order; the description
    /// is always "DESCRPTION". Without a communicator, or when the link cannot be made: empty
    /// texts and the power flag true.
    DeviceTemplateDetails getDetails(Communicator* communicator) const override;

protected:
    /// "get" "NET+HOST".
    std::wstring getId(Connector* connector) const;
    /// "get" "NET+MAC0".
    std::wstring getMac(Connector* connector) const;
    /// "status:getItem" "CONF", key "value". Never raises: "" when the answer has no text there.
    virtual std::wstring getModel(Connector* connector) const;
    /// "get" "PWR": true when the value reads as the whole number 1. `id` is not used.
    bool getPower(Connector* connector, const std::wstring& id) const;
    /// Sends {"id":null, "jsonrpc":"2.0", "method":"<method>", "params":["<parameter>"]} and a
    /// NUL, reads one answer of at most 255 bytes and returns the value after "<resultKey>": (a
    /// quoted text without its quotes, else what stands before the next "}"); "" when there is
    /// no answer, no such key or the link fails.
    std::string queryDevice(Connector* connector, std::string method, std::string parameter,
                            std::string resultKey) const;
    /// The value of queryDevice as text: "" unless it stood in quotes in the answer.
    std::wstring queryText(Connector* connector, const std::string& method, const std::string& parameter,
                           const std::string& resultKey) const;
};

/// A template made by the family's locator with what discovery learnt of the projector. Its
/// first getDetails with a communicator asks for what is missing (the real id when only a
/// placeholder is known, an empty model or MAC address) and keeps it; later calls only ask for
/// the power state.
///
/// Threads: as OmbrinDeviceTemplate; getDetails changes the kept details.
class OmbrinDetailedDeviceTemplate : public OmbrinDeviceTemplate {
public:
    OmbrinDetailedDeviceTemplate(const DeviceType& type, const CommunicatorTemplate& communicatorTemplate,
                                 const DeviceTemplateDetails& details, bool identityPending);
    ~OmbrinDetailedDeviceTemplate() override;

    /// Same type, link and details, identity no longer pending; the model id is copied.
    std::unique_ptr<DeviceTemplate> clone() const override;
    DeviceTemplateDetails getDetails(Communicator* communicator) const override;

    /// Whether the kept id is only a placeholder still to be asked from the projector.
    bool isIdentityPending() const { return identityPending; }

protected:
    mutable DeviceTemplateDetails details;
    mutable bool identityPending;
};
