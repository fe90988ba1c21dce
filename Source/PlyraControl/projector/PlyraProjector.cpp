/*
 * Represents a projector: its identity, its stored values and the device it may be bound to.
 * setDevice exchanges the device along with the hold a manager has given on it, and toXml writes
 * either the live device or the description kept from reading. Slot commands check the device and
 * the slot before they ask for the matching interface and send. Warp evaluations run one at a
 * time: beginEvaluateWarp grants a run, evaluateWarp waits for it on its own thread, and
 * cancelEvaluateWarp and the destructor release the waiting jobs, all through m_evaluationMutex
 * and one condition variable.
 */
#include "PlyraControl/projector/PlyraProjector.h"

#include "PlyraControl/projector/DeviceInterfaceAccess.h"
#include "PlyraControl/warp/IForwardMap.h"
#include "PlyraControl/document/MemoryLocation.h"
#include "PlyraControl/document/StoredElement.h"
#include "PlyraControl/PlyraException.h"
#include "devflags/Instrumentation.h"
#include "Devices/ControlInterfaces.h"
#include "Devices/DeviceCasts.h"
#include "Devices/GeometryInterfaces.h"
#include "Devices/PatternInterfaces.h"
#include "DeviceHub/Device.h"
#include "DeviceHub/DeviceManager.h"
#include "DeviceHub/DeviceType.h"
#include "Device/BaseDevice.h"
#include "Device/Commands/DeviceCommands.h"
#include "Common/Format.h"
#include "Common/Numbers.h"
#include "Common/Utf.h"
#include "Common/XmlParse.h"
#include "Common/XmlText.h"

#include <xercesc/dom/DOM.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <vector>

using namespace xercesc;
using PlyraControl::requireInterface;
namespace D2 = Halvane::DeviceFramework2::Device;

log4cxx::LoggerPtr PlyraProjector::log = log4cxx::Logger::getLogger("Plyra.PlyraControl.PlyraProjector");

namespace {

// The buffer of a wide stream that appends to a string, handed over at the end without a
// copy. It grows as far as memory allows; a growth that fails raises std::bad_alloc, which
// the stream passes on when its exceptions include badbit.
class TextBuffer : public std::wstreambuf {
public:
    // Moves the text out, so it is meant for the end, once nothing more is written.
    std::wstring take() { return std::move(m_text); }

protected:
    // The buffer sets up no put area, so each single character arrives here. For eof nothing is
    // appended, and not_eof turns it into a value that reports success.
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            m_text += traits_type::to_char_type(c);
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const wchar_t* text, std::streamsize count) override {
        // Longer pieces are appended in one go. A failing append throws before the count is
        // returned, so no short write is reported.
        m_text.append(text, static_cast<size_t>(count));
        return count;
    }

private:
    std::wstring m_text;
};

// Reads a firmware version "major.minor.patch" with the rules of the wide integer conversion.
struct FirmwareVersion {
    int major = 0, minor = 0, patch = 0;
};

FirmwareVersion parseFirmwareVersion(const std::wstring& text) {
    FirmwareVersion version;
    const size_t first = text.find(L'.');
    if (first == std::wstring::npos) {
        // Without a dot the one number fills all three fields: "7" is read as 7, 7, 7.
        version.major = version.minor = version.patch = Common::parseInt(text);
        return version;
    }
    version.major = Common::parseInt(std::wstring_view(text).substr(0, first));
    const size_t second = text.find(L'.', first + 1);
    if (second == std::wstring::npos) {
        version.minor = Common::parseInt(std::wstring_view(text).substr(first + 1));
        // With a single dot the patch is converted from the whole text, not from a part of it.
        version.patch = Common::parseInt(text);
        return version;
    }
    version.minor = Common::parseInt(std::wstring_view(text).substr(first + 1, second - first - 1));
    // Whatever follows the second dot goes to the conversion, further dots included.
    version.patch = Common::parseInt(std::wstring_view(text).substr(second + 1));
    return version;
}

// Supported from firmware 1.`minimumMinor`.0 on, and for the development versions 0.x.
bool firmwareAtLeast(const FirmwareVersion& version, int minimumMinor) {
    if (version.major < 0)
        return false;
    // These major numbers decide alone; the minor and patch numbers matter for major 1 only.
    if (version.major == 0 || version.major >= 2)
        return true;
    // With a minimumMinor of 5, 1.5.0 and 1.6.0 pass and 1.4.9 does not. A negative patch fails
    // just at the minimum minor itself.
    return version.minor > minimumMinor || (version.minor == minimumMinor && version.patch >= 0);
}

bool hasInterfaces(const Device& device, std::initializer_list<const std::wstring*> typeNames) {
    for (const std::wstring* typeName : typeNames)
        if (!device.getInterface(*typeName))
            return false;
    return true;
}

// The last part of an IPv4 address in the device's description: the text after the last of
// at least three dots between "<address>" and "</address>" on one line. Found by plain
// searching; nullopt when the description has no such address.
std::optional<std::wstring> lastAddressPart(const std::wstring& description) {
    static const std::wstring open = L"<address>";
    static const std::wstring close = L"</address>";
    for (size_t start = description.find(open); start != std::wstring::npos;
         start = description.find(open, start + 1)) {
        const size_t contentStart = start + open.size();
        const size_t end = description.find(close, contentStart);
        // With no closing tag after this opening one, there is none after a later one either, so
        // the search ends.
        if (end == std::wstring::npos)
            return std::nullopt;
        const std::wstring content = description.substr(contentStart, end - contentStart);
        // A pair that spans lines is skipped, and the search goes on behind its opening tag.
        if (content.find_first_of(L"\r\n\u2028\u2029") != std::wstring::npos)
            continue;
        size_t dots = 0;
        for (wchar_t c : content)
            dots += c == L'.' ? 1 : 0;
        if (dots < 3)
            continue;
        // A content of a.b.c.d gives d, while a.b.c has too few dots and is passed over. A content
        // that ends in a dot gives an empty text, which differs from nullopt for the caller.
        return content.substr(content.rfind(L'.') + 1);
    }
    return std::nullopt;
}

}  // namespace

PlyraProjector::PlyraProjector(const std::wstring& uid) : m_uid(uid) {}

PlyraProjector::PlyraProjector(const std::wstring& uid, const Point<int, 2>& screenDimensions)
    : m_uid(uid), m_screenDimensions(screenDimensions) {}

PlyraProjector::PlyraProjector(const DOMNode* node) {
    // The node type is tested before the cast below, which does no check of its own. This
    // constructor binds no device; it keeps the description for toXml.
    if (!node || node->getNodeType() != DOMNode::ELEMENT_NODE)
        HALVANE_THROW(HalvaneParseException, L"Not a Projector DOM element");
    const auto& element = static_cast<const DOMElement&>(*node);
    const int width = Common::Xml::requiredIntAttribute(element, L"Width", L"Projector Width not specified");
    const int height = Common::Xml::requiredIntAttribute(element, L"Height", L"Projector Height not specified");
    m_screenDimensions = Point<int, 2>{width, height};
    m_warpContinuityMode = Common::Xml::boolAttribute(element, L"WarpContinuityMode", false);
    const int orientation =
        Common::Xml::requiredIntAttribute(element, L"PortraitMode", L"Projector Orientation not specified");
    // An orientation outside -1..1 is replaced by 0 instead of failing the load: a stored 3
    // becomes 0.
    m_orientation = (orientation >= -1 && orientation <= 1) ? orientation : 0;

    for (const DOMNode* child = element.getFirstChild(); child; child = child->getNextSibling()) {
        if (child->getNodeType() != DOMNode::ELEMENT_NODE)
            continue;
        const auto& childElement = static_cast<const DOMElement&>(*child);
        const std::wstring name = Common::Xml::nodeName(childElement);
        if (name == L"device") {
            m_uid = PlyraProjectorUID(
                Common::Xml::requiredAttribute(childElement, L"UID", L"No UID for the associated device"));
            // The levels inside `device`.
            if (PlyraControl::elementDepth(childElement) - 1 > PlyraControl::kMaximumStoredDepth)
                HALVANE_THROW(HalvaneParseException, L"The device description is nested more than " +
                                                         std::to_wstring(PlyraControl::kMaximumStoredDepth) +
                                                         L" levels deep");
            // Kept as text so that toXml can write the device back while none is bound. The depth
            // test comes first, so that a description nested too deeply is refused before it is
            // serialized.
            m_deviceSnippet = PlyraControl::serializeElement(childElement);
        } else if (name == L"GlobalIntensity") {
            // Stored values are brought into range, 1.4 to 1.0 and -0.2 to 0.0, whereas
            // setGlobalIntensity throws for them. NaN needs its own test because it would slip
            // through both comparisons.
            const double intensity = Common::parseDouble(Common::Xml::textContent(childElement));
            if (std::isnan(intensity))
                LOG4CXX_WARN(log, "GlobalIntensity is not a number; 1.0 is used");
            else
                m_globalIntensity = static_cast<float>(intensity < 0.0 ? 0.0 : (intensity > 1.0 ? 1.0 : intensity));
        }
    }
}

PlyraProjector::PlyraProjector(Device* device, IDeviceManager* manager) {
    // Has to come first, since the pointer is used before setDevice checks it again.
    validateDevice(device);
    if (auto* status = dynamic_cast<StatusInterface*>(device->getInterface(StatusInterface::interfaceTypeName))) {
        const std::vector<int> resolution = status->getNativeResolution();
        // A shorter answer leaves the dimensions untouched rather than reading past its end.
        if (resolution.size() >= 2)
            m_screenDimensions = Point<int, 2>{resolution[0], resolution[1]};
    }
    setDevice(device, manager);
}

PlyraProjector::~PlyraProjector() {
    // No job may wait on (or run against) a projector that is going away.
    {
        // Closing makes the waiting jobs give up. A job that is already running is not
        // interrupted, so the destructor blocks until its warp call has returned; after that no
        // job uses the mutex or the condition variable any more.
        std::unique_lock<std::mutex> lock(m_evaluationMutex);
        m_evaluationClosed = true;
        m_evaluationRequests = 0;
        m_evaluationChanged.notify_all();
        m_evaluationChanged.wait(lock, [this] { return m_evaluationWaiters == 0; });
    }
    // Does nothing for a device that was bound without a manager, as m_deviceManager is null then.
    releaseHold(m_device, m_deviceManager);
    m_blackLevelProxy.reset();
    m_uniformityProxy.reset();
    m_screenMaskProxy.reset();
    m_maskProxy.reset();
    m_blendProxy.reset();
    m_meshProxy.reset();
}

void PlyraProjector::validateDevice(const Device* device) const {
    if (!device)
        PLYRA_THROW(PlyraException::InvalidArgument, L"");
}

Device& PlyraProjector::requireDevice() const {
    // Throws for a null device, so the reference returned below refers to a bound one.
    validateDevice(m_device);
    return *m_device;
}

void PlyraProjector::takeIdentityFrom(Device* device) {
    // These are cached copies. The slot checks use the cached range and do not ask the device
    // again.
    m_uid = PlyraProjectorUID(device->getUID());
    m_deviceSnippet = device->toXml();
    if (auto* warp = dynamic_cast<WarpInterface*>(device->getInterface(WarpInterface::interfaceTypeName)))
        m_warpSlotRange = warp->getWarpMemLocRange();
}

void PlyraProjector::setDevice(Device* device, IDeviceManager* manager) {
    validateDevice(device);
    // Binding the same device again refreshes the cached identity but takes no second hold, and
    // the manager passed in is ignored.
    if (device == m_device) {
        takeIdentityFrom(device);
        return;
    }
    // The manager looks the device up by identifier and may return another object than the one
    // passed in; that one is bound then. If it knows none, the caller's device is bound without a
    // hold and m_deviceManager stays null, so nothing is released later.
    Device* held = manager ? manager->getDevice(device->getUID()) : nullptr;
    Device* bound = held ? held : device;
    Device* previous = m_device;
    IDeviceManager* previousManager = m_deviceManager;
    m_device = bound;
    m_deviceManager = held ? manager : nullptr;
    takeIdentityFrom(bound);
    // Only now, with the new device bound, is the old hold given back, to the manager that
    // gave it: when it was the last one, that manager may delete the old device.
    releaseHold(previous, previousManager);
}

std::shared_ptr<Device> PlyraProjector::holdDevice() const {
    if (!m_device)
        return nullptr;
    // The empty deleter makes this a plain borrowed pointer: it does not keep the device alive.
    const auto unheld = [this] { return std::shared_ptr<Device>(m_device, [](Device*) {}); };
    if (!m_deviceManager)
        return unheld();
    // The manager that holds the device now: a temporary one hands its devices on to the
    // process-wide one when the opened document is kept.
    IDeviceManager* manager = m_deviceManager;
    IDeviceManager& processWide = DeviceManager::getInstance();
    if (manager != &processWide) {
        const std::vector<Device*> held = manager->getDevices();
        if (std::find(held.begin(), held.end(), m_device) == held.end())
            manager = &processWide;
    }
    // Takes a further hold, separate from the projector's own; the deleter of the returned pointer
    // gives it back.
    Device* held = manager->getDevice(m_device->getUID());
    if (held != m_device) {
        // Another device is found under the identifier; the bound one cannot be held by name.
        if (held)
            manager->releaseDevice(held);
        LOG4CXX_WARN(log, "The device of " << Common::wideToUtf8(m_uid.asString()) << " could not be held again");
        return unheld();
    }
    // The deleter captures the manager and not the projector, so the pointer may outlive this
    // object. releaseHold looks the device up again at that time, in case it has moved to the
    // process-wide manager meanwhile.
    return std::shared_ptr<Device>(m_device, [manager](Device* device) { releaseHold(device, manager); });
}

void PlyraProjector::releaseHold(Device* device, IDeviceManager* manager) {
    // A missing manager marks a borrowed device, for which there is no hold to give back.
    if (!device || !manager)
        return;
    // A temporary manager's devices move to the process-wide one when the opened document is
    // kept; the hold moved with them.
    IDeviceManager& processWide = DeviceManager::getInstance();
    if (manager != &processWide) {
        const std::vector<Device*> held = manager->getDevices();
        if (std::find(held.begin(), held.end(), device) == held.end())
            manager = &processWide;
    }
    manager->releaseDevice(device);
}

void PlyraProjector::setGlobalIntensity(float intensity) {
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused too.
    if (!(intensity >= 0.0f && intensity <= 1.0f))
        PLYRA_THROW(PlyraException::GeneralError, L"Out of bounds global intensity - must be between 0.0 and 1.0");
    m_globalIntensity = intensity;
}

std::wstring PlyraProjector::toXml() const {
    TextBuffer buffer;
    std::wostream out(&buffer);
    // The classic locale keeps numbers that are streamed into the text free of digit grouping and
    // with a point as decimal separator, whatever the global locale is.
    out.imbue(std::locale::classic());
    // Whatever the writers cannot add fails the whole text instead of leaving a part out.
    out.exceptions(std::ios::badbit | std::ios::failbit);
    out << formatWString(L"<Projector Width=\"%d\" Height=\"%d\" WarpContinuityMode=\"%s\" PortraitMode=\"%d\">\n",
                         m_screenDimensions.x, m_screenDimensions.y, Common::Xml::boolText(m_warpContinuityMode),
                         m_orientation);
    if (m_device) {
        // A bound device describes itself afresh; the stored snippet is used only without one.
        m_device->toXml(out, 1);
    } else if (!m_deviceSnippet.empty()) {
        // The stored description is written again as it was read; one that cannot be read
        // now (memory runs short, say) fails the text rather than losing the device.
        Common::Xml::DocumentPtr document;
        // A library exception from the parser is logged with its details and replaced by a
        // FileError, the same kind that a document without a root element gives below.
        try {
            document = Common::Xml::parseText(std::wstring_view(m_deviceSnippet));
        } catch (const HalvaneExceptionBase& e) {
            LOG4CXX_ERROR(log, "The stored device description of " << Common::wideToUtf8(m_uid.asString())
                                                                   << " cannot be read: " << e.fullMessageUtf8());
            PLYRA_THROW(PlyraException::FileError, L"");
        }
        if (!document || !document->getDocumentElement()) {
            LOG4CXX_ERROR(log, "The stored device description of " << Common::wideToUtf8(m_uid.asString())
                                                                   << " cannot be read");
            PLYRA_THROW(PlyraException::FileError, L"");
        }
        PlyraControl::writeElement(out, *document->getDocumentElement(), 1, L"\t");
    }
    out << formatWString(L"    <GlobalIntensity>%f</GlobalIntensity>\n", m_globalIntensity);
    out << L"</Projector>\n";
    if (!out)
        PLYRA_THROW(PlyraException::FileError, L"");
    return buffer.take();
}

bool PlyraProjector::isSlotInRange(int slot, const PlyraControl::MemoryLocation& location) const {
    // Both ends of the range belong to it: with 1..8, slot 8 is valid and slot 9 is not. A
    // location without a name is refused whatever its slot.
    return m_warpSlotRange.first <= slot && slot <= m_warpSlotRange.second && !location.name().empty();
}

bool PlyraProjector::isValidWarpMemoryLocation(const PlyraControl::MemoryLocation& location) const {
    // -1 at either end means that no range is known. Without this test a range of -1..-1 would
    // accept slot -1.
    if (m_warpSlotRange.first == -1 || m_warpSlotRange.second == -1)
        return false;
    return isSlotInRange(location.warpLocation(), location);
}

bool PlyraProjector::isValidBlendMemoryLocation(const PlyraControl::MemoryLocation& location) const {
    if (m_warpSlotRange.first == -1 || m_warpSlotRange.second == -1)
        return false;
    // Blend slots are measured against the range reported for the warp slots.
    return isSlotInRange(location.blendLocation(), location);
}

void PlyraProjector::validateWarpMemoryLocation(const PlyraControl::MemoryLocation& location,
                                                bool allowDisabled) const {
    // The disabled slot -2 is accepted before the range test, so it needs neither a known range
    // nor a name.
    if (allowDisabled && location.warpLocation() == -2)
        return;
    if (!isValidWarpMemoryLocation(location))
        PLYRA_THROW(PlyraException::InvalidArgument, L"");
}

void PlyraProjector::validateBlendMemoryLocation(const PlyraControl::MemoryLocation& location,
                                                 bool allowDisabled) const {
    if (allowDisabled && location.blendLocation() == -2)
        return;
    if (!isValidBlendMemoryLocation(location))
        PLYRA_THROW(PlyraException::InvalidArgument, L"");
}

void PlyraProjector::validateBlackLevelBlendMemoryLocation(const PlyraControl::MemoryLocation& location,
                                                           bool allowDisabled) const {
    if (allowDisabled && location.blackLevelLocation() == -2)
        return;
    if (!isSlotInRange(location.blackLevelLocation(), location))
        PLYRA_THROW(PlyraException::InvalidArgument, L"");
}

std::wstring PlyraProjector::suggestNameForChannel(Device* device) {
    std::wstring name = L"Projector";
    if (!device)
        return name;
    // The name is built up in steps, so an exception leaves the best one reached: "Projector" if
    // the external name cannot be read, the bare model if the description fails.
    try {
        D2::AbstractDevice* commands = D2::abstractDeviceFromDevice(device);
        // A device that can tell its external name gets exactly that, without a suffix.
        if (commands && commands->supports(D2::GetExternalName())) {
            const auto done = D2::execSync(*commands, D2::GetExternalName());
            if (!done)
                D2::throwResultNotAvailable(D2::GetExternalName());
            name = Common::utf8ToWide(done->getResult());
            return name;
        }
        name = device->getModel();
        if (const auto part = lastAddressPart(device->toXml())) {
            // An address whose last part is empty adds nothing, and the identifier is not used
            // instead.
            if (!part->empty())
                name += L"_" + *part;
        } else {
            const std::wstring& uid = device->getUID();
            // The last two characters of the identifier: one ending in 4711 adds "_11". An
            // identifier of one character adds nothing.
            if (uid.size() > 1)
                name += L"_" + uid.substr(uid.size() - 2);
        }
    } catch (...) {
        LOG4CXX_DEBUG(log, "Name suggestion stopped at " << Common::wideToUtf8(name));
    }
    return name;
}

bool PlyraProjector::doesProjectorFirmwareSupportPlyra() const {
    if (!m_device) {
        LOG4CXX_WARN(log, "Firmware support asked of a projector without a device");
        return false;
    }
    // The rule depends on the device type. V-Line needs at least 1.5.0 and Tivolo 1.0.0, both by
    // firmwareAtLeast; Q6M and Velkor are judged by the interfaces they offer, and other types are
    // accepted as they are.
    const DeviceType& type = m_device->getType();
    if (type.isOfNamedType(L"V-Line"))
        return firmwareAtLeast(parseFirmwareVersion(m_device->getVersion()), 5);
    if (type.isOfNamedType(L"Tivolo"))
        return firmwareAtLeast(parseFirmwareVersion(m_device->getVersion()), 0);
    if (type.isOfNamedType(L"Q6M") || type.isOfNamedType(L"Velkor"))
        return hasInterfaces(*m_device,
                             {&WarpInterface::interfaceTypeName, &BlendingInterface::interfaceTypeName,
                              &TestPatternInterface::interfaceTypeName, &UserTestPatternInterface::interfaceTypeName});
    return true;
}

namespace {

// Runs its action when the scope ends, however it ends.
template <class Action>
class AtScopeEnd {
public:
    explicit AtScopeEnd(Action action) : m_action(std::move(action)) {}
    // Destructors are noexcept by default, so an action that throws would end the program. Copying
    // is deleted below so that the action runs once.
    ~AtScopeEnd() { m_action(); }
    AtScopeEnd(const AtScopeEnd&) = delete;
    AtScopeEnd& operator=(const AtScopeEnd&) = delete;

private:
    Action m_action;
};

}  // namespace

void PlyraProjector::beginEvaluateWarp() {
    {
        std::lock_guard<std::mutex> lock(m_evaluationMutex);
        // Each call grants one evaluation, and the grant is kept if no job is waiting yet. Two
        // calls let two jobs run, one after the other.
        ++m_evaluationRequests;
    }
    m_evaluationChanged.notify_all();
}

void PlyraProjector::cancelEvaluateWarp() {
    {
        std::lock_guard<std::mutex> lock(m_evaluationMutex);
        // A counter instead of a flag: a job compares it with the value it saw on entry, so a
        // cancel reaches the jobs already waiting but not those that come later. Open grants are
        // dropped as well, so a later job needs a new beginEvaluateWarp. A running evaluation goes
        // on.
        ++m_evaluationCancels;
        m_evaluationRequests = 0;
    }
    m_evaluationChanged.notify_all();
}

bool PlyraProjector::evaluateWarp(IForwardMap* warp, WarpSegmentsCallback segments, WarpErrorCallback error, int job,
                                  const std::atomic<int>* currentJob) {
    Instrumentation scope("PlyraProjector::evaluateWarp", true);
    {
        std::unique_lock<std::mutex> lock(m_evaluationMutex);
        // Counted before the wait, so that the destructor knows of this job from the moment it can
        // block.
        ++m_evaluationWaiters;
        const std::uint64_t cancels = m_evaluationCancels;
        const auto cancelled = [this, cancels] { return m_evaluationClosed || m_evaluationCancels != cancels; };
        // Cancellation is part of the condition; otherwise a job without a grant would sleep on
        // after a cancel.
        m_evaluationChanged.wait(
            lock, [this, &cancelled] { return cancelled() || (m_evaluationRequests > 0 && !m_evaluationRunning); });
        // Tested first, so a cancelled job leaves a grant given since then to the next one.
        if (cancelled()) {
            --m_evaluationWaiters;
            // Under the lock: a destructor waiting for the last job must not destroy the
            // condition variable while it is being notified.
            m_evaluationChanged.notify_all();
            return false;
        }
        // The grant is used up and the running mark set under the lock of the wait, so no second
        // job can pass in between.
        --m_evaluationRequests;
        m_evaluationRunning = true;
    }
    // However the evaluation ends, it ends for everyone waiting: the jobs waiting for their
    // turn, the callers waiting for the end and a destructor waiting for the jobs.
    bool completed = false;
    // Set up before the checks below, so that their exceptions also clear the running mark and the
    // job count. completed is true only if the warp call returned normally; m_evaluationFinished,
    // once set, is not taken back by a later failure.
    const AtScopeEnd ended([this, &completed] {
        std::lock_guard<std::mutex> lock(m_evaluationMutex);
        m_evaluationRunning = false;
        m_evaluationFinished = m_evaluationFinished || completed;
        --m_evaluationWaiters;
        m_evaluationChanged.notify_all();  // under the lock, for the same reason
    });
    // A failure from here on has already used up its grant, so another attempt needs a new
    // beginEvaluateWarp.
    if (!m_device || !warp)
        PLYRA_THROW(PlyraException::InvalidArgument, L"");
    auto& warpInterface = requireInterface<WarpInterface>(*m_device, "evaluateWarp", log);
    // The mesh is freed when this method ends, so the pointer passed on below is good just for the
    // duration of the call.
    const std::unique_ptr<MeshProxy> mesh = warp->createProxy(std::string(), true, false);
    warpInterface.evaluateWarp(mesh.get(), segments, error, job, currentJob);
    completed = true;
    return true;
}

void PlyraProjector::waitFinishedEvaluateWarp() {
    std::unique_lock<std::mutex> lock(m_evaluationMutex);
    // Also waits for grants that no job has taken yet: after a beginEvaluateWarp without a job
    // this blocks until a job uses the grant or cancelEvaluateWarp drops it.
    m_evaluationChanged.wait(lock, [this] { return m_evaluationRequests == 0 && !m_evaluationRunning; });
}

int PlyraProjector::evaluateWarpJobs() const {
    std::lock_guard<std::mutex> lock(m_evaluationMutex);
    // Includes the running job as well as the waiting ones, since the count goes down only when a
    // job leaves.
    return m_evaluationWaiters;
}

bool PlyraProjector::isEvaluateWarpFinished() const {
    std::lock_guard<std::mutex> lock(m_evaluationMutex);
    return m_evaluationFinished;
}

namespace {

// The selections take the disabled slot -2 and the slots that are valid for the projector.
void requireSelectable(int slot, bool valid) {
    if (slot != -2 && !valid)
        PLYRA_THROW(PlyraException::InvalidArgument, L"");
}

// Slot 0 is selected after the first slot of the range: a device that shows slot 0 already
// would otherwise not load it afresh. The disabled slot -2 goes to the device as it is.
template <class Select>
void selectAfresh(int slot, int firstSlot, Select select) {
    // With a range starting at 1, slot 0 sends 1 and then 0, and slot 5 sends just 5.
    if (slot == 0)
        select(firstSlot);
    select(slot);
}

}  // namespace

void PlyraProjector::selectWarp(const PlyraControl::MemoryLocation& location) {
    // Called for its check alone, so that a missing device is reported before the slot is looked
    // at.
    requireDevice();
    requireSelectable(location.warpLocation(), isValidWarpMemoryLocation(location));
    sendSelectWarp(location.warpLocation());
}

void PlyraProjector::selectBlend(const PlyraControl::MemoryLocation& location) {
    requireDevice();
    requireSelectable(location.blendLocation(), isValidBlendMemoryLocation(location));
    sendSelectBlend(location.blendLocation());
}

void PlyraProjector::selectMasking(const PlyraControl::MemoryLocation& location) {
    requireDevice();
    // Masks have no slot of their own in a location; they share the blend slot, and so does the
    // uniformity below.
    requireSelectable(location.blendLocation(), isValidBlendMemoryLocation(location));
    sendSelectMask(location.blendLocation());
}

void PlyraProjector::selectUniformity(const PlyraControl::MemoryLocation& location) {
    requireDevice();
    requireSelectable(location.blendLocation(), isValidBlendMemoryLocation(location));
    sendSelectUniformity(location.blendLocation());
}

void PlyraProjector::selectBlackLevel(const PlyraControl::MemoryLocation& location) {
    requireDevice();
    // An invalid slot throws here, while a device that refuses a valid one is merely logged by
    // sendSelectBlackLevelBlend.
    validateBlackLevelBlendMemoryLocation(location, kAllowDisabledMemoryLocation);
    sendSelectBlackLevelBlend(location.blackLevelLocation());
}

void PlyraProjector::sendSelectWarp(int slot) {
    auto& warp = requireInterface<WarpInterface>(requireDevice(), "selectWarp", log);
    // The interface takes an unsigned slot, so the disabled slot -2 goes out as its wrapped value,
    // 4294967294 for 32 bits.
    selectAfresh(slot, m_warpSlotRange.first, [&](int s) { warp.selectWarp(static_cast<unsigned>(s)); });
}

void PlyraProjector::sendSelectBlend(int slot) {
    auto& blending = requireInterface<BlendingInterface>(requireDevice(), "selectBlend", log);
    selectAfresh(slot, m_warpSlotRange.first, [&](int s) { blending.selectBlend(s); });
}

void PlyraProjector::sendSelectMask(int slot) {
    auto& masking = requireInterface<MaskingInterface>(requireDevice(), "selectMasking", log);
    selectAfresh(slot, m_warpSlotRange.first, [&](int s) { masking.selectMask(s); });
}

void PlyraProjector::sendSelectUniformity(int slot) {
    auto& blending = requireInterface<BlendingInterface>(requireDevice(), "selectUniformity", log);
    selectAfresh(slot, m_warpSlotRange.first, [&](int s) { blending.selectUniformity(s); });
}

void PlyraProjector::sendSelectBlackLevelBlend(int slot) {
    // Outside the try block: a device without this interface still throws, whereas a failing
    // selection below leaves a warning and returns normally.
    auto& blackLevel = requireInterface<BlackLevelInterface>(requireDevice(), "selectBlackLevel", log);
    try {
        selectAfresh(slot, m_warpSlotRange.first, [&](int s) { blackLevel.selectBlackLevel(s); });
    } catch (const HalvaneException& e) {
        LOG4CXX_WARN(log, "The device " << Common::wideToUtf8(m_uid.asString()) << " did not select black level "
                                        << slot << ": " << e.fullMessageUtf8());
    }
}

void PlyraProjector::nameWarp(const PlyraControl::MemoryLocation& location) {
    Device& device = requireDevice();
    // false excludes the disabled slot -2, which can be selected but not named. The check runs
    // before the interface is looked up, so nothing is sent for a bad slot.
    validateWarpMemoryLocation(location, false);
    requireInterface<WarpInterface>(device, "nameWarp", log).nameWarp(location.warpLocation(), location.name());
}

void PlyraProjector::nameBlend(const PlyraControl::MemoryLocation& location) {
    Device& device = requireDevice();
    validateBlendMemoryLocation(location, false);
    requireInterface<BlendingInterface>(device, "nameBlend", log).nameBlend(location.blendLocation(), location.name());
}

void PlyraProjector::nameMasking(const PlyraControl::MemoryLocation& location) {
    Device& device = requireDevice();
    // The name goes to the mask in the blend slot, the same slot that selectMasking uses.
    validateBlendMemoryLocation(location, false);
    requireInterface<MaskingInterface>(device, "nameMasking", log).nameMask(location.blendLocation(), location.name());
}

void PlyraProjector::nameUniformity(const PlyraControl::MemoryLocation& location) {
    Device& device = requireDevice();
    validateBlendMemoryLocation(location, false);
    requireInterface<BlendingInterface>(device, "nameUniformity", log)
        .nameUniformity(location.blendLocation(), location.name());
}

int PlyraProjector::getWarpLocation() {
    // The slot is asked of the device at each call and not cached, so a missing device or
    // interface throws here.
    return requireInterface<WarpInterface>(requireDevice(), "getWarpLocation", log).getWarpLocation();
}

int PlyraProjector::getBlendLocation() {
    return requireInterface<BlendingInterface>(requireDevice(), "getBlendLocation", log).getBlendLocation();
}

int PlyraProjector::getUniformityLocation() {
    return requireInterface<BlendingInterface>(requireDevice(), "getUniformityLocation", log).getUniformityLocation();
}

int PlyraProjector::getMaskingLocation() {
    return requireInterface<MaskingInterface>(requireDevice(), "getMaskingLocation", log).getMaskLocation();
}

int PlyraProjector::getBlackLevelLocation() {
    auto& blackLevel = requireInterface<BlackLevelInterface>(requireDevice(), "getBlackLevelLocation", log);
    // A library exception from the query becomes -1, so callers have to treat -1 as an unknown
    // slot. A missing device or interface has already thrown above.
    try {
        return blackLevel.getBlackLevelLocation();
    } catch (const HalvaneException& e) {
        LOG4CXX_WARN(log, "The device " << Common::wideToUtf8(m_uid.asString())
                                        << " did not tell its black-level slot: " << e.fullMessageUtf8());
        return -1;
    }
}
