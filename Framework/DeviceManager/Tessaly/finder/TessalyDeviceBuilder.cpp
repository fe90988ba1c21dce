/*
 * Turns a stored XML element, a found template or a bare communicator into a new TessalyDevice.
 * Each route ends in makeDevice, which hands the communicator over as a raw pointer. While an
 * element is being parsed a unique_ptr holds the communicator, so a parse error frees it.
 */
#include "DeviceManager/Tessaly/finder/TessalyDeviceBuilder.h"

#include "DeviceManager/Tessaly/device/TessalyDevice.h"
#include "Common/HalvaneException.h"
#include "Common/Utf.h"
#include "Communicator/ClientFactory.h"
#include "DeviceHub/DeviceTemplate.h"
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/util/XMLString.hpp>
#include <memory>
#include <string>

namespace Halvane {

namespace {

// A null text gives an empty string, since a string view must not be built from a null pointer.
std::wstring wideOf(const XMLCh* text) {
    return text ? Common::utf16ToWide(std::u16string_view(text)) : std::wstring();
}

bool named(const xercesc::DOMNode* node, const char16_t* name) {
    return node->getNodeName() && std::u16string_view(node->getNodeName()) == name;
}

// The device takes the communicator first thing; when its construction throws after that, its
// framework base frees the communicator.
Device* makeDevice(const std::wstring& name, std::unique_ptr<Communicator> communicator) {
    return new TessalyDevice(name, communicator.release());
}

}  // namespace

TessalyDeviceBuilder::TessalyDeviceBuilder() = default;

TessalyDeviceBuilder::~TessalyDeviceBuilder() = default;

TessalyDeviceBuilder& TessalyDeviceBuilder::instance() {
    static TessalyDeviceBuilder builder;
    return builder;
}

Device* TessalyDeviceBuilder::build(xercesc::DOMNode* node) {
    if (!node || node->getNodeType() != xercesc::DOMNode::ELEMENT_NODE)
        return nullptr;
    std::wstring id;
    std::unique_ptr<Communicator> communicator;
    // The children may come in any order, and when an element is repeated the last one counts.
    for (xercesc::DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling()) {
        if (named(child, u"id")) {
            if (!child->getFirstChild())
                HALVANE_THROW(HalvaneParseException, L"Device id incorrect");
            // Only the first child node is read; if it carries no text value, the id stays empty
            // and the check after the loop throws.
            id = wideOf(child->getFirstChild()->getNodeValue());
        } else if (named(child, u"connection")) {
            communicator = ClientFactory::buildCommunicator(child);  // an earlier one is freed
        }
    }
    // The cast relies on the ELEMENT_NODE test at the top. Xerces answers an empty string for a
    // missing attribute, so an element without a name is accepted.
    const auto* element = static_cast<const xercesc::DOMElement*>(node);
    const std::wstring name = wideOf(element->getAttribute(u"name"));
    if (id.empty())
        HALVANE_THROW(HalvaneParseException, L"Device id incorrect");
    if (!communicator)
        HALVANE_THROW(HalvaneParseException, L"Device communicator invalid");
    return makeDevice(name, std::move(communicator));
}

Device* TessalyDeviceBuilder::build(const DeviceTemplate& deviceTemplate) {
    // The released pointer selects the Communicator overload, which puts it under a unique_ptr
    // again.
    return build(deviceTemplate.createCommunicator().release());
}

Device* TessalyDeviceBuilder::build(Communicator* communicator) {
    return makeDevice(L"", std::unique_ptr<Communicator>(communicator));
}

}  // namespace Halvane
