/*
 * Turns a saved XML element, a discovered template or a bare communicator into a new OmbrinDevice.
 * The three build overloads gather a name, an id and a communicator and meet in newDevice, which
 * supplies no interpreter and leaves the interfaces to the base class. The XML path fills a
 * SavedDevice first, so a refused element raises before a device is constructed.
 */
#include "DeviceManager/Ombrin/device/OmbrinDeviceBuilder.h"

#include "DeviceManager/Ombrin/device/OmbrinDevice.h"
#include "Common/HalvaneException.h"
#include "Common/XmlText.h"
#include "Communicator/ClientFactory.h"
#include "Communicator/Communicator.h"
#include "DeviceHub/DeviceTemplate.h"
#include <xercesc/dom/DOMElement.hpp>
#include <memory>
#include <string>

namespace {
const wchar_t* const kTemplateDeviceName = L"Q6M";

Device* newDevice(const std::wstring& name, Communicator* communicator, const std::wstring& id) {
    return new Halvane::DeviceFramework2::OmbrinDevice(name, communicator, id, nullptr, false);
}
}  // namespace

namespace Ombrin {

std::optional<SavedDevice> readSavedDevice(xercesc::DOMNode* node) {
    if (!node || node->getNodeType() != xercesc::DOMNode::ELEMENT_NODE)
        return std::nullopt;
    SavedDevice saved;
    for (xercesc::DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling()) {
        const std::wstring childName = Common::Xml::nodeName(*child);
        if (childName == L"id") {
            // An "id" element without content has no child node and is refused here, before later
            // siblings are read.
            const xercesc::DOMNode* text = child->getFirstChild();
            if (!text)
                HALVANE_THROW(HalvaneParseException, L"Device id incorrect");
            // The parser has resolved the escapes that the saved form writes.
            saved.id = Common::Xml::toWString(text->getNodeValue());
        } else if (childName == L"connection") {
            saved.communicator = ClientFactory::buildCommunicator(child);
        }
    }
    // The cast relies on the ELEMENT_NODE check above. A missing name is accepted as empty, unlike
    // a missing id or connection.
    const auto* element = static_cast<const xercesc::DOMElement*>(node);
    saved.name = Common::Xml::attribute(*element, L"name").value_or(std::wstring());
    // Covers both an absent "id" child and one whose text is empty. An empty id must not get
    // through: OmbrinDevice would take it as a request to ask the projector.
    if (saved.id.empty())
        HALVANE_THROW(HalvaneParseException, L"Device id incorrect");
    if (!saved.communicator)
        HALVANE_THROW(HalvaneParseException, L"Device communicator invalid");
    return saved;
}

}  // namespace Ombrin

OmbrinDeviceBuilder* OmbrinDeviceBuilder::getInstance() {
    // Made once for the process (the function-local static is initialised thread-safely).
    static OmbrinDeviceBuilder* const instance = new OmbrinDeviceBuilder();
    return instance;
}

OmbrinDeviceBuilder::~OmbrinDeviceBuilder() = default;

Device* OmbrinDeviceBuilder::build(xercesc::DOMNode* node) {
    std::optional<Ombrin::SavedDevice> saved = Ombrin::readSavedDevice(node);
    if (!saved)
        return nullptr;
    return newDevice(saved->name, saved->communicator.release(), saved->id);
}

Device* OmbrinDeviceBuilder::build(const DeviceTemplate& deviceTemplate) {
    return newDevice(kTemplateDeviceName, deviceTemplate.createCommunicator().release(), std::wstring());
}

Device* OmbrinDeviceBuilder::build(Communicator* communicator) {
    return newDevice(kTemplateDeviceName, communicator, std::wstring());
}
