/*
 * Builds an offline projector from stored values and answers device queries from them. The
 * constructor splits the UID into model and MAC address and then attaches the virtual interfaces,
 * which take the calls meant for hardware. The two slot-naming methods look those interfaces up
 * again by type name and change their state, with a new blend slot also moving the mask slot.
 * Saving writes the id and leaves the rest to the communicator. On destruction the interfaces go
 * first, because one of them points back at the projector.
 */
#include "DeviceManager/PhantomProjector/PhantomProjector.h"

#include "DeviceManager/PhantomProjector/PhantomProjectorType.h"
#include "DeviceManager/PhantomProjector/VirtualInterfaces.h"
#include "Common/XmlText.h"
#include "DeviceHub/DeviceType.h"

#include <regex>

namespace {

// Longer UIDs are not matched against the MAC expression: its backtracking recursion grows
// with the text and overflows the stack on very long ones.
constexpr std::size_t longestMatchedUid = 256;

}  // namespace

PhantomProjectorCommunicator::PhantomProjectorCommunicator(Communicator* wrapped) : OfflineCommunicator(wrapped) {}

PhantomProjectorCommunicator::~PhantomProjectorCommunicator() = default;

std::wstring PhantomProjectorCommunicator::getTypeDes() const {
    return L"Offline Projector";
}

std::wstring PhantomProjectorCommunicator::getLocationDes() const {
    return getWrapped() ? getWrapped()->getLocationDes() : std::wstring(L"Offline Projector");
}

const std::wstring& getVirtualCommunicatorType() {
    // Static, so the reference and the c_str() pointer that the plug-in entry hands out stay valid
    // after the call.
    static const std::wstring type = OfflineCommunicator::typeName;
    return type;
}

PhantomProjector::PhantomProjector(const std::wstring& id, const std::wstring& uid, const std::wstring& name,
                                   const std::wstring& typeName, const std::wstring& password,
                                   const std::wstring& version, const Point<int, 2>& nativeResolution,
                                   Communicator* communicator)
    : Device2Bridge(new PhantomProjectorCommunicator(communicator)), m_uid(uid), m_description(name),
      m_password(password), m_typeName(typeName), m_nativeResolution(nativeResolution) {
    updateId(id);
    setName(name);
    setVersion(version);
    // Assigned here and not in the initialiser list because one splitUid call yields both values;
    // this is why these two members are not const.
    std::tie(m_model, m_mac) = splitUid(uid);
    addInterface(new VirtualControl(this));
    addInterface(new VirtualStatus(this));
    addInterface(new VirtualTestPattern(this));
    addInterface(new VirtualUserTestPattern(this));
    addInterface(new VirtualMasking(this));
    addInterface(new VirtualBlending(this));
    addInterface(new VirtualWarp(this));
    // Comes after the interfaces are attached and the fields are filled; virtual calls made from
    // here already reach the overrides of this class.
    initialize();
}

PhantomProjector::~PhantomProjector() {
    finishAsyncCommands();
    // Done here and not left to the base destructor: by then m_model and m_nativeResolution, which
    // VirtualStatus reads through its pointer, would already be destroyed.
    deleteInterfaces();  // the status interface reads this projector
}

// Tries the MAC form first, then the "***" form, then the fallback. "AB12 00:11:22:33:44:55" gives
// ("AB12", "00:11:22:33:44:55"), and a bare MAC gives an empty model. "AB12***778" gives ("AB12",
// "778").
std::pair<std::wstring, std::wstring> PhantomProjector::splitUid(const std::wstring& uid) {
    if (uid.size() <= longestMatchedUid) {
        static const std::wregex withMac(L"([A-Za-z0-9-]+)?.*?((?:[0-9A-Fa-f]{2}[:-]){5}[0-9A-Fa-f]{2})",
                                         std::regex::ECMAScript);
        std::wsmatch match;
        // The whole UID has to match, so a MAC followed by further text falls through to the "***"
        // form.
        if (std::regex_match(uid, match, withMac))
            return {match[1].matched ? match[1].str() : std::wstring(), match[2].str()};
    }
    const auto separator = uid.find(L"***");
    // Text must follow the separator: "AB12***" has length 7 and separator + 3 is 7, so it ends up
    // as ("PHQ", "AB12***").
    if (uid.size() >= 3 && separator != std::wstring::npos && separator + 3 < uid.size())
        return {uid.substr(0, separator), uid.substr(separator + 3)};
    return {L"PHQ", uid};
}

std::wstring PhantomProjector::getId() const {
    return Device2Bridge::getId();
}

const DeviceType& PhantomProjector::getType() const {
    // Looked up on each call, so a type registered after this projector was made is still found.
    const DeviceType* named = DeviceTypeManager::getInstance().getType(m_typeName);
    return named ? *named : getPhantomProjectorType();
}

std::wstring PhantomProjector::getUID() const {
    return m_uid;
}

std::wstring PhantomProjector::getModel() const {
    return m_model;
}

std::wstring PhantomProjector::getDescription() const {
    return m_description;
}

std::wstring PhantomProjector::getMac() const {
    return m_mac;
}

bool PhantomProjector::isAlive(int) {
    return true;
}

bool PhantomProjector::canDeviceDoTiling() const {
    return false;
}

std::wstring PhantomProjector::getPassword() const {
    return m_password;
}

// The entry is appended even if the slot is already listed: naming slot 3 "Dome" keeps (3, "VW3")
// and adds (3, "Dome"). Without a VirtualWarp interface the call does nothing.
void PhantomProjector::setWarpMemoryLocation(int slot, std::wstring name) {
    if (auto* warp = dynamic_cast<VirtualWarp*>(getInterface(WarpInterface::interfaceTypeName)))
        warp->addSlot(slot, name);
}

// With the starting warp range (1, 4), slot 6 is added to both lists, becomes the current warp
// slot and widens the range to (1, 6); slot 3 is added to the blend list only and leaves the warp
// selection alone.
void PhantomProjector::setBlendMemoryLocation(int slot, std::wstring name) {
    auto* blending = dynamic_cast<VirtualBlending*>(getInterface(BlendingInterface::interfaceTypeName));
    if (auto* warp = dynamic_cast<VirtualWarp*>(getInterface(WarpInterface::interfaceTypeName))) {
        // Checked before either list is touched, so the throw leaves both as they were.
        if (!blending)
            throw std::runtime_error("expected VirtualBlending interface");
        blending->addSlot(slot, name);
        if (warp->getWarpMemLocRange().second < slot)
            warp->addSlot(slot, name);
    }
    if (blending)
        blending->selectBlend(slot);
    if (auto* masking = dynamic_cast<VirtualMasking*>(getInterface(MaskingInterface::interfaceTypeName)))
        masking->setCurrent(slot);
}

void PhantomProjector::toXmlInternal(std::wostream& out, int indent) const {
    const std::wstring id = getId();
    if (!id.empty()) {
        // A negative indent is clamped to 0, since converting it to size_t would ask for an
        // enormous string.
        out << std::wstring(static_cast<std::size_t>(indent > 0 ? indent : 0), L'\t') << L"<id>"
            << Common::Xml::escape(id) << L"</id>" << std::endl;
    }
    if (Communicator* communicator = getCommunicator())
        communicator->toXml(out, indent);
}

void PhantomProjector::installCmdHandlers() {
    installCmdHandlersForCommonD1InterfaceMethods();
    installCmdHandlersForCommonD1ProjectorInterfaceMethods();
    installCmdHandlersForLegacyDrawingWithD1InterfaceMethods();
}
