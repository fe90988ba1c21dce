#pragma once

#include "Communicator/Export.h"
#include <string>

class Communicator;

/// The description of a link, from which ClientFactory makes a new communicator: the kind,
/// the location text and the "connection" element.
class PLATFORMCOMMUNICATOR_EXPORT CommunicatorTemplate {
public:
    CommunicatorTemplate();
    CommunicatorTemplate(std::wstring type, std::wstring location, std::wstring xml);
    /// The kind, location and XML text of `communicator` (all empty for null).
    explicit CommunicatorTemplate(const Communicator* communicator);

    const std::wstring& getType() const { return m_type; }
    const std::wstring& getLocationDes() const { return m_location; }
    const std::wstring& getXml() const { return m_xml; }

private:
    std::wstring m_type;
    std::wstring m_location;
    std::wstring m_xml;
};
