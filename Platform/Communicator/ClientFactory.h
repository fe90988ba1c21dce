#pragma once

#include "Communicator/Communicator.h"
#include "Communicator/Export.h"
#include <xercesc/dom/DOMNode.hpp>
#include <memory>
#include <string>

class CommunicatorTemplate;

/// Makes communicators. Every communicator returned is new and owned by the caller.
namespace ClientFactory {

/// The communicator a stored "connection" element describes: ETHERNET (with its "address"
/// and "port" children) and OFFLINE; null for any other kind or an incomplete element.
PLATFORMCOMMUNICATOR_EXPORT std::unique_ptr<Communicator> buildCommunicator(const xercesc::DOMNode* connectionElement);
/// A communicator of the same kind and target with a link of its own; an offline one copies
/// the communicator it wraps too. Null for null.
PLATFORMCOMMUNICATOR_EXPORT std::unique_ptr<Communicator> copyCommunicator(const Communicator* communicator);
/// A TCP communicator; `connectTimeoutMs` -1 means 4000 ms.
PLATFORMCOMMUNICATOR_EXPORT std::unique_ptr<Communicator> createEthernetCommunicator(const std::wstring& host, int port,
                                                                                     int connectTimeoutMs = -1);
/// From the template's XML when it has one; else an ETHERNET template's "host:port" location.
/// Null when neither describes a communicator.
PLATFORMCOMMUNICATOR_EXPORT std::unique_ptr<Communicator> createCommunicator(
    const CommunicatorTemplate& communicatorTemplate);

}  // namespace ClientFactory
