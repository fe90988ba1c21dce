/*
 * Turns stored connection descriptions into communicators. buildCommunicator reads the type
 * attribute of an XML element and passes it to the builder for that kind; createCommunicator
 * parses a template's XML and ends up there too, or reads a "host:port" location. copyCommunicator
 * goes through a template, except for offline communicators, which it copies by recursion.
 * Incomplete or malformed descriptions give null and not an exception, so callers must test the
 * result.
 */
#include "Communicator/ClientFactory.h"

#include "Communicator/CommunicatorTemplate.h"
#include "Communicator/EthernetCommunicator.h"
#include "Communicator/NamedPipeCommunicator.h"
#include "Communicator/OfflineCommunicator.h"
#include "Communicator/TessalyCommunicator.h"
#include "Common/HalvaneException.h"
#include "Common/Numbers.h"
#include "Common/Utf.h"
#include "Common/XmlParse.h"
#include "Common/XmlText.h"

#include <log4cxx/logger.h>

#include <cstdint>
#include <cwctype>
#include <optional>

using namespace xercesc;

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Communicator.ClientFactory");

std::wstring trimmed(const std::wstring& text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && std::iswspace(static_cast<wint_t>(text[first])))
        ++first;
    // Stopping at first keeps text made up entirely of spaces from running past the start; it
    // yields an empty string.
    while (last > first && std::iswspace(static_cast<wint_t>(text[last - 1])))
        --last;
    return text.substr(first, last - first);
}

// A TCP port written in decimal digits only, 1 to 65535.
std::optional<int> portNumber(const std::wstring& text) {
    // Five characters are enough for 65535, and the limit keeps the number given to parseInt
    // small.
    if (text.empty() || text.size() > 5)
        return std::nullopt;
    for (wchar_t c : text)
        if (c < L'0' || c > L'9')
            return std::nullopt;
    const int port = Common::parseInt(text);
    // Five digits still allow values such as 70000, so the range needs a test of its own.
    if (port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

// Tells a missing child (no value) from an empty one (empty text); the builders refuse both.
std::optional<std::wstring> childText(const DOMElement& element, const wchar_t* name) {
    const DOMElement* child = Common::Xml::firstChildElement(element, name);
    if (!child)
        return std::nullopt;
    return trimmed(Common::Xml::textContent(*child));
}

std::unique_ptr<Communicator> buildEthernet(const DOMElement& element) {
    const auto host = childText(element, L"address");
    const auto portText = childText(element, L"port");
    if (!host || host->empty() || !portText)
        return nullptr;
    const auto port = portNumber(*portText);
    if (!port)
        return nullptr;
    return std::make_unique<EthernetCommunicator>(*host, *port);
}

std::unique_ptr<Communicator> buildNamedPipe(const DOMElement& element) {
    const auto name = childText(element, L"namedpipe");
    if (!name || name->empty())
        return nullptr;
    return std::make_unique<NamedPipeCommunicator>(*name);
}

// A whole decimal number that fits 32 bits, signs allowed.
std::optional<int32_t> integerAttribute(const DOMElement& element, const wchar_t* name) {
    const auto text = Common::Xml::attribute(element, name);
    if (!text)
        return std::nullopt;
    const std::wstring value = trimmed(*text);
    // Index of the first digit: 1 after a sign, otherwise 0.
    size_t first = !value.empty() && (value[0] == L'-' || value[0] == L'+') ? 1 : 0;
    // Refuses a lone sign or an empty text, and more than ten digits. Ten digits cannot overflow
    // the long long below.
    if (value.size() <= first || value.size() > first + 10)
        return std::nullopt;
    long long number = 0;
    for (size_t i = first; i < value.size(); ++i) {
        if (value[i] < L'0' || value[i] > L'9')
            return std::nullopt;
        number = number * 10 + (value[i] - L'0');
    }
    // The sign is applied before the range test, so -2147483648 is accepted while 2147483648 is
    // refused.
    if (value[0] == L'-')
        number = -number;
    if (number < INT32_MIN || number > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(number);
}

// All four values come from attributes of the element itself, unlike the Ethernet and pipe
// builders, which read child elements. Zero and negative numbers are accepted.
std::unique_ptr<Communicator> buildTessaly(const DOMElement& element) {
    const auto address = Common::Xml::attribute(element, L"address");
    const auto domain = integerAttribute(element, L"domain");
    const auto site = integerAttribute(element, L"site");
    const auto device = integerAttribute(element, L"device");
    if (!address || address->empty() || !domain || !site || !device)
        return nullptr;
    return std::make_unique<TessalyCommunicator>(
        TessalyConnectionInfo{*address, *domain, TessalyDmxTag{*site, *device}});
}

}  // namespace

namespace ClientFactory {

std::unique_ptr<Communicator> buildCommunicator(const DOMNode* connectionElement) {
    // The node type must be checked before the cast below, which does no checking itself.
    if (!connectionElement || connectionElement->getNodeType() != DOMNode::ELEMENT_NODE)
        return nullptr;
    const auto& element = static_cast<const DOMElement&>(*connectionElement);
    // A missing type attribute is treated as an empty type. Names are compared exactly, including
    // case.
    const std::wstring type = Common::Xml::attribute(element, L"type").value_or(std::wstring());
    if (type == EthernetCommunicator::typeName)
        return buildEthernet(element);
    if (type == OfflineCommunicator::typeName)
        return std::make_unique<OfflineCommunicator>(nullptr);
    if (type == NamedPipeCommunicator::typeName)
        return buildNamedPipe(element);
    if (type == TessalyConnectionInfo::type())
        return buildTessaly(element);
    LOG4CXX_DEBUG(logger, "No communicator for the connection type \"" << Common::wideToUtf8(type) << "\"");
    return nullptr;
}

std::unique_ptr<Communicator> copyCommunicator(const Communicator* communicator) {
    if (!communicator)
        return nullptr;
    // The inner communicator is copied first and handed over by release. If it is null or cannot
    // be rebuilt, the copy wraps nothing but is still returned.
    if (const auto* offline = dynamic_cast<const OfflineCommunicator*>(communicator))
        return std::make_unique<OfflineCommunicator>(copyCommunicator(offline->getWrapped()).release());
    return createCommunicator(CommunicatorTemplate(communicator));
}

// Host and port are passed on as given; the 1 to 65535 check of portNumber applies to ports read
// from text.
std::unique_ptr<Communicator> createEthernetCommunicator(const std::wstring& host, int port, int connectTimeoutMs) {
    return std::make_unique<EthernetCommunicator>(host, port, connectTimeoutMs);
}

std::unique_ptr<Communicator> createCommunicator(const CommunicatorTemplate& communicatorTemplate) {
    // XML takes precedence: if it is present but unreadable or incomplete, the result is null and
    // the location is not tried.
    if (!communicatorTemplate.getXml().empty()) {
        try {
            const auto document = Common::Xml::parseText(std::wstring_view(communicatorTemplate.getXml()));
            // The parsed document dies on return, so a communicator must not keep nodes from it;
            // the builders pass on only strings and numbers.
            return buildCommunicator(document->getDocumentElement());
        } catch (const HalvaneParseException& e) {
            LOG4CXX_WARN(logger, "Unreadable connection description: " << e.fullMessageUtf8());
            return nullptr;
        }
    }
    if (communicatorTemplate.getType() == EthernetCommunicator::typeName) {
        const std::wstring& location = communicatorTemplate.getLocationDes();
        // The last colon separates the port, so a host may contain colons itself: "::1:5000" gives
        // host "::1" and port 5000.
        const size_t colon = location.rfind(L':');
        if (colon == std::wstring::npos || colon == 0)
            return nullptr;
        const auto port = portNumber(location.substr(colon + 1));
        if (!port)
            return nullptr;
        return std::make_unique<EthernetCommunicator>(location.substr(0, colon), *port);
    }
    return nullptr;
}

}  // namespace ClientFactory
