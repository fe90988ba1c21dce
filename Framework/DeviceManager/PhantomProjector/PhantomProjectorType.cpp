/*
 * Turns stored XML into offline projectors and provides the device type under which they are
 * registered. The builder walks the DOM, collects what it finds in a StoredProjector and only then
 * constructs the projector, so a parse error leaves no half-built device behind. The type and its
 * builder are single static objects: registration and the fallback in PhantomProjector::getType
 * use the same instance.
 */
#include "DeviceManager/PhantomProjector/PhantomProjectorType.h"

#include "DeviceManager/PhantomProjector/PhantomProjector.h"
#include "Common/Numbers.h"
#include "Communicator/ClientFactory.h"
#include "XmlReaderKit/XMLUtil.h"

#include <log4cxx/logger.h>

#include <memory>

namespace {

std::wstring nameOf(const xercesc::DOMNode* node) {
    return XMLUtil::fromXMLCh(node->getNodeName());
}

// Gives null for text, comments and other non-element nodes; the node type check is what makes the
// static_cast valid.
const xercesc::DOMElement* asElement(const xercesc::DOMNode* node) {
    return node->getNodeType() == xercesc::DOMNode::ELEMENT_NODE ? static_cast<const xercesc::DOMElement*>(node)
                                                                 : nullptr;
}

// What the stored elements tell of an offline projector.
struct StoredProjector {
    std::wstring id, uid, name, type, password, version;
    int width = -1, height = -1;
    // Owned here until the projector takes it, so it is freed if a later element throws, such as a
    // "Projector" without Width.
    std::unique_ptr<Communicator> communicator;

    void readDevice(const xercesc::DOMElement* device) {
        type = XMLUtil::requiredAttribute(device, L"type", L"Device type is invalid");
        name = XMLUtil::requiredAttribute(device, L"name", L"Device name is invalid");
        uid = XMLUtil::requiredAttribute(device, L"UID", L"Device UID is invalid");
        password = XMLUtil::requiredAttribute(device, L"password", L"Device password is invalid");
        version = XMLUtil::requiredAttribute(device, L"version", L"Device version is invalid");
        // Whitespace between the elements shows up here as text nodes; their name matches neither
        // branch, so they are passed over.
        for (const xercesc::DOMNode* child = device->getFirstChild(); child; child = child->getNextSibling()) {
            const std::wstring childName = nameOf(child);
            if (childName == L"connection")
                communicator = ClientFactory::buildCommunicator(child);  // the last one wins
            else if (childName == L"id")
                id = XMLUtil::fromXMLCh(child->getTextContent());
        }
    }

    void readProjector(const xercesc::DOMElement* projector) {
        width = Common::parseInt(XMLUtil::requiredAttribute(projector, L"Width", L"Projector width is invalid"));
        height = Common::parseInt(XMLUtil::requiredAttribute(projector, L"Height", L"Projector height is invalid"));
    }
};

}  // namespace

PhantomProjectorBuilder::PhantomProjectorBuilder() = default;

PhantomProjectorBuilder::~PhantomProjectorBuilder() = default;

// For a wrapper holding "device" and "Projector", the first pass sees the wrapper, the second sees
// both elements as siblings, and the third sees the children of the first node. Elements may come
// in either order. What is not found keeps its default: without a "Projector" element the
// resolution stays (-1, -1).
Device* PhantomProjectorBuilder::build(xercesc::DOMNode* node) {
    StoredProjector stored;
    // Level by level: the node and its siblings, then the first node's children, and so on.
    for (const xercesc::DOMNode* level = node; level; level = level->getFirstChild()) {
        for (const xercesc::DOMNode* current = level; current; current = current->getNextSibling()) {
            const xercesc::DOMElement* element = asElement(current);
            if (!element)
                continue;
            const std::wstring name = nameOf(element);
            if (name == L"device")
                stored.readDevice(element);
            else if (name == L"Projector")
                stored.readProjector(element);
        }
    }
    // release() passes ownership on to the projector, whose constructor wraps the communicator.
    return new PhantomProjector(stored.id, stored.uid, stored.name, stored.type, stored.password, stored.version,
                                Point<int, 2>{stored.width, stored.height}, stored.communicator.release());
}

Device* PhantomProjectorBuilder::build(const DeviceTemplate&) {
    return nullptr;
}

Device* PhantomProjectorBuilder::build(Communicator*) {
    return nullptr;
}

PhantomProjectorType::PhantomProjectorType(DeviceBuilder* builder)
    : DeviceType(DeviceTypeManager::phantomProjectorTypeName, L"1.0", L"Projector", nullptr, builder) {}

PhantomProjectorType::~PhantomProjectorType() = default;

// Empty because the model of an offline projector comes from its stored UID and not from a fixed
// list.
std::vector<std::wstring> PhantomProjectorType::getKnownModels() const {
    return {};
}

// Compares the class and not the instance; a null argument gives false, as dynamic_cast of null is
// null.
bool PhantomProjectorType::isSameType(const DeviceType* other) const {
    return dynamic_cast<const PhantomProjectorType*>(other) != nullptr;
}

const DeviceType& getPhantomProjectorType() {
    // Declared before the type that points to it: static locals are destroyed in reverse order, so
    // the builder outlives the type.
    static PhantomProjectorBuilder builder;
    static const PhantomProjectorType type(&builder);
    return type;
}

void initializePhantomProjector() {
    static const log4cxx::LoggerPtr logger =
        log4cxx::Logger::getLogger("Framework.PhantomProjector.PhantomProjectorLoader");
    LOG4CXX_INFO(logger, "Initializing phantom projector support...");
    DeviceTypeManager::getInstance().addDeviceType(getPhantomProjectorType());
}
