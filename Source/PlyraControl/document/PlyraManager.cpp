/*
 * Loads, holds and saves a document of projectors, one configuration and background images, and
 * ties the stored projectors to live devices. load() parses the file, checks its version and hands
 * each known child of the root to the object that reads it; save() gathers the XML of those
 * objects into one byte string before it replaces the file. Projectors and images are owned by
 * lists here and handed out as plain pointers, while the configuration is shared. A projector
 * finds its set in the configuration by its identifier, so replaceProjectorsDevice() updates both.
 */
#include "PlyraControl/document/PlyraManager.h"

#include "PlyraControl/document/AtomicFile.h"
#include "PlyraControl/blend/PendingLayoutCopies.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/MemoryLocationModel.h"
#include "PlyraControl/PlyraException.h"
#include "PlyraControl/projector/PlyraProjector.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/document/TextIndent.h"
#include "PlyraControl/warp/WarpBackgroundImage.h"
#include "PlyraScreen/ScreenGeometryFactory.h"
#include "Devices/ControlInterfaces.h"
#include "Devices/DeviceCasts.h"
#include "DeviceHub/Device.h"
#include "DeviceHub/DeviceManager.h"
#include "Device/AbstractDevice.h"
#include "Common/Format.h"
#include "Common/HalvaneException.h"
#include "Common/Utf.h"
#include "Common/XmlParse.h"
#include "Common/XmlText.h"

#include <xercesc/dom/DOM.hpp>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <system_error>
#include <fstream>
#include <iterator>

using PlyraScreen::ScreenGeometryFactory;

using namespace xercesc;
namespace D2 = Halvane::DeviceFramework2::Device;

log4cxx::LoggerPtr PlyraManager::log = log4cxx::Logger::getLogger("Plyra.PlyraControl.PlyraManager");

const char* const PlyraManager::kBuildText = "2.11.0.4";
const wchar_t* const PlyraManager::kNamespace = L"http://www.halvane.com/warping";

namespace {

// Used for reading and for the end tag; the start tag in documentBytes() spells the name out, so
// the two must be changed together.
const std::wstring kRootName = L"PlyraConfiguration";
const std::wstring kIndent = L"    ";

// The document's root element; HalvaneParseException when it is not one.
const DOMElement& documentRoot(const DOMDocument& document) {
    const DOMElement* root = document.getDocumentElement();
    if (!root || Common::Xml::nodeName(*root) != kRootName)
        HALVANE_THROW(HalvaneParseException, L"Not a plyra document");
    return *root;
}

// The parsed file; PlyraException kind 7 when it cannot be read. The parser refuses DTDs and
// external entities.
Common::Xml::DocumentPtr parseDocumentFile(const std::wstring& path) {
    // Binary mode hands the parser the file's bytes unchanged, line breaks included.
    std::ifstream in(Common::wideToUtf8(path), std::ios::binary);
    if (!in)
        PLYRA_THROW(PlyraException::FileError, L"");
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        PLYRA_THROW(PlyraException::FileError, L"");
    Common::Xml::DocumentPtr document = Common::Xml::parseText(std::string_view(content));
    if (!document)
        PLYRA_THROW(PlyraException::FileError, L"");
    return document;
}

// An unreadable version text: the document's own parse error, naming the text. It is a
// std::invalid_argument as well, the kind the version reading has always raised, so that
// callers that caught that kind still do.
class UnreadableVersion : public HalvaneParseException, public std::invalid_argument {
public:
    UnreadableVersion(std::string file, int line, const std::wstring& text)
        : HalvaneParseException(std::move(file), line, L"Unreadable version " + text), std::invalid_argument(
                                                                                           "Unreadable version " +
                                                                                           Common::wideToUtf8(text)) {}
};

Halvane::Version documentVersion(const std::wstring& text) {
    // std::logic_error covers both std::invalid_argument and std::out_of_range, the two kinds the
    // standard number conversions throw for text without digits and for a number that is too
    // large.
    try {
        return Halvane::Version(Common::wideToUtf8(text));
    } catch (const std::logic_error&) {  // the digits between the dots do not make a number
        throw UnreadableVersion(__FILE__, __LINE__, text);
    }
}

std::tm localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own struct, where localtime would share one static buffer
    // between threads.
    localtime_r(&now, &local);
    return local;
}

// Changes a to z and leaves other characters alone, so the result does not depend on the process
// locale.
std::wstring asciiUpper(std::wstring text) {
    for (wchar_t& c : text)
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
    return text;
}

// Appends `text` to the file's bytes: UTF-8 with CR LF line breaks, and `prefix` before the
// first character of every line that has one (the rule of indentNonEmptyLines). It goes a piece at
// a time, so that a part of hundreds of millions of characters needs no indented wide copy.
void appendFileBytes(std::string& bytes, std::wstring_view text, std::wstring_view prefix = {}) {
    constexpr size_t kPiece = 1 << 16;
    std::wstring piece;
    // Reserves room for a line break every 16 characters, each adding the prefix and a CR: with
    // the four-space indent that is 65536 + 4096 * 5 = 86016 characters. Text with shorter lines
    // still works, as the string then grows.
    piece.reserve(kPiece + kPiece / 16 * (prefix.size() + 1));
    // Carried from piece to piece, so that a cut in the middle of a line does not put the prefix
    // there. It starts as true on each call, so a text must begin on a new line of the file: the
    // part appended before it has to end with its line break.
    bool lineStart = true;
    for (size_t at = 0; at < text.size(); at += kPiece) {
        piece.clear();
        PlyraControl::appendNonEmptyLinesIndented(piece, text.substr(at, kPiece), prefix, lineStart, L"\r\n");
        bytes += Common::wideToUtf8(piece);
    }
}

}  // namespace

PlyraManager::PlyraManager() : m_configuration(std::make_shared<PlyraControl::Configuration>()) {}

// The order is spelled out because the implicit one is the reverse of the member declarations,
// which would destroy the projectors last. Resetting the configuration gives up this document's
// share; a holder of getConfiguration() keeps the object alive.
PlyraManager::~PlyraManager() {
    m_projectors.clear();
    m_qxrClient.reset();
    m_warpBackgroundImages.clear();
    m_configuration.reset();
}

const Halvane::Version& PlyraManager::getFileFormatVersion() {
    // Created on the first call, so it can be used while other static objects are still being
    // initialised.
    static const Halvane::Version version("2.10");
    return version;
}

const Halvane::Version& PlyraManager::getMinimumSupportedFileFormatVersion() {
    static const Halvane::Version version("2.0");
    return version;
}

const Halvane::Version& PlyraManager::getFirstMapperMaskVersion() {
    static const Halvane::Version version("2.5");
    return version;
}

const std::wstring& PlyraManager::getPlyraFilenameExtension() {
    static const std::wstring extension = L".plyrax";
    return extension;
}

// Runs `work` for the document file at `path`: what runs short meanwhile (memory, a thread that
// does not start, in oneTBB's pool too, a stream that fails) fails it as a file that cannot be
// read or written does, with PlyraException kind 7 and the reason in the log. The document's
// own exceptions pass unchanged.
template <class Work>
auto resourceFailuresAsFileError(const char* doing, const std::wstring& path, Work&& work) -> decltype(work()) {
    // The handler for the document's own exceptions comes first, so that none of the later ones
    // can convert them. std::length_error needs its own handler because it is a std::logic_error,
    // not a std::runtime_error. The handlers that log fall through to the throw at the end, and
    // exceptions of other kinds leave unchanged.
    try {
        return work();
    } catch (const HalvaneExceptionBase&) {
        throw;
    } catch (const std::bad_alloc&) {
        LOG4CXX_ERROR(PlyraManager::log, doing << " " << Common::wideToUtf8(path) << ": out of memory");
    } catch (const std::length_error&) {
        LOG4CXX_ERROR(PlyraManager::log, doing << " " << Common::wideToUtf8(path) << ": the document is too long");
    } catch (const std::runtime_error& e) {  // std::system_error among them
        LOG4CXX_ERROR(PlyraManager::log, doing << " " << Common::wideToUtf8(path) << ": " << e.what());
    }
    PLYRA_THROW(PlyraException::FileError, L"");
}

std::unique_ptr<PlyraManager> PlyraManager::load(const std::wstring& path, unsigned flags) {
    // A thread that cannot be started while the document is read (a screen's mesh is built
    // in parallel) fails the load as an unreadable file does.
    return resourceFailuresAsFileError("Cannot open", path, [&] {
        std::unique_ptr<PlyraManager> document(new PlyraManager());
        // Must come before the elements are read: loadConfiguration() passes m_filename on to the
        // configuration.
        document->setFilename(path);
        // Reading writes nothing: the layout copies the blends ask for are made once the whole
        // document has been read, and a load that fails leaves the folder as it was.
        PlyraControl::PendingLayoutCopies layoutCopies;

        const Common::Xml::DocumentPtr xml = parseDocumentFile(path);
        const DOMElement& root = documentRoot(*xml);
        const std::wstring versionText = Common::Xml::requiredAttribute(root, L"version", L"Version missing");
        const Halvane::Version version = documentVersion(versionText);
        // Both limits are checked before any child element is read, so a refused version is
        // reported as such and not as a parse error from content this code does not know. The
        // limits themselves are accepted: 2.0 and 2.10 pass with both flags set.
        if ((flags & RejectOlderThanSupported) && version < getMinimumSupportedFileFormatVersion())
            PLYRA_THROW(PlyraException::FileVersionTooOld, L"");
        if ((flags & RejectNewerThanCurrent) && getFileFormatVersion() < version)
            PLYRA_THROW(PlyraException::FileVersionTooNew, L"");
        // True for a file of version 2.4, false for 2.5 itself.
        const bool predatesMapperMasks = version < getFirstMapperMaskVersion();

        // Children with other names, among them the text nodes between the elements, are passed
        // over without an error. Projectors and images keep the order of the file, because each
        // one is appended.
        for (const DOMNode* child = root.getFirstChild(); child; child = child->getNextSibling()) {
            const std::wstring name = Common::Xml::nodeName(*child);
            if (name == L"Projector") {
                if (!(flags & SkipProjectors))
                    document->addProjector(std::make_unique<PlyraProjector>(child));
            } else if (name == L"Configuration") {
                document->loadConfiguration(child, predatesMapperMasks);
            } else if (name == L"WarpBackgroundImage") {
                document->addWarpBackgroundImage(std::make_unique<WarpBackgroundImage>(child));
            }
        }
        // Reached once the loop has finished; an exception from any reader skips it.
        layoutCopies.commit();
        return document;
    });
}

void PlyraManager::loadConfiguration(const DOMNode* node, bool predatesMapperMasks) {
    // The geometry factory is passed in as a function from a type name to a geometry, so the
    // configuration gets its screen geometries through this callback.
    m_configuration->reset(node, predatesMapperMasks, m_filename,
                           [](const std::string& type) { return ScreenGeometryFactory::createScreenGeometry(type); });
}

void PlyraManager::save(const std::wstring& path, std::wstring lastModifier) {
    // The whole text is made before the file is touched: whatever runs short while it is made
    // (memory, a thread that cannot start) fails the save and leaves the old file as it was.
    const std::string bytes =
        resourceFailuresAsFileError("Cannot save", path, [&] { return documentBytes(lastModifier); });
    // The writing itself needs a little memory too (names, messages).
    resourceFailuresAsFileError("Cannot save", path,
                                [&] { PlyraControl::writeFileAtomically(Common::wideToUtf8(path), bytes); });
    m_filename = path;
}

std::string PlyraManager::documentBytes(const std::wstring& lastModifier) const {
    // Without a clock from setClock() the system's local time is used. The time is read once, so
    // all parts of the stamp belong to the same moment.
    const std::tm time = m_clock ? m_clock() : localNow();
    // std::tm counts years from 1900 and months from 0, so tm_year 100 and tm_mon 0 are written as
    // 2000 and 01. The fixed widths make the stamps sort by time as plain text.
    const std::wstring timeText = formatWString(
        L"%04u-%02u-%02u_%02u-%02u-%02u", static_cast<unsigned>(time.tm_year + 1900),
        static_cast<unsigned>(time.tm_mon + 1), static_cast<unsigned>(time.tm_mday),
        static_cast<unsigned>(time.tm_hour), static_cast<unsigned>(time.tm_min), static_cast<unsigned>(time.tm_sec));

    std::string bytes;
    appendFileBytes(bytes,
                    L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    L"<!-- If you hand-modify this file, you may want to update the lastModifiedBy and "
                    L"lastModifiedTime fields -->\n");
    // The modifier's name is free text and is escaped for use inside the quotes; the other values
    // are constants or formatted digits.
    appendFileBytes(bytes, formatWString(L"<PlyraConfiguration version=\"%s\" build=\"%s\" xmlns=\"%s\" "
                                         L"lastModifiedTime=\"%s\" lastModifiedBy=\"%s\">\n",
                                         getFileFormatVersion().toString(), kBuildText, kNamespace, timeText,
                                         Common::Xml::escape(std::wstring_view(lastModifier))));
    // Each toXml() gives unindented text, and the four spaces are added here, one level below the
    // root. The header and the end tag are appended without a prefix.
    for (const auto& projector : m_projectors)
        appendFileBytes(bytes, projector->toXml(), kIndent);
    appendFileBytes(bytes, L"\n");
    appendFileBytes(bytes, m_configuration->toXml(), kIndent);
    appendFileBytes(bytes, L"\n");
    for (const auto& image : m_warpBackgroundImages)
        appendFileBytes(bytes, image->toXml(), kIndent);
    appendFileBytes(bytes, L"\n");
    appendFileBytes(bytes, L"</" + kRootName + L">");
    return bytes;
}

bool PlyraManager::checkLastModifier(const std::wstring& path, std::wstring& lastModifier,
                                     std::wstring& lastModifiedTime) {
    const Common::Xml::DocumentPtr xml = parseDocumentFile(path);
    const DOMElement& root = documentRoot(*xml);
    // Both attributes are read into locals first, so when the second is missing and throws,
    // neither of the caller's strings has changed. The file's version is not looked at.
    std::wstring modifier = Common::Xml::requiredAttribute(root, L"lastModifiedBy", L"Last Modifier Missing");
    std::wstring time = Common::Xml::requiredAttribute(root, L"lastModifiedTime", L"Last Modified Time Missing");
    lastModifier = std::move(modifier);
    lastModifiedTime = std::move(time);
    return true;
}

void PlyraManager::newConfiguration() {
    // Empties the existing object instead of making a new one, so pointers obtained from
    // getConfiguration() still refer to the document's configuration.
    m_configuration->reset();
}

void PlyraManager::addProjector(PlyraProjector* projector) {
    if (!projector)
        return;
    // The list owns its entries, so a second entry for the same object would destroy it twice.
    // Objects are compared by address; two different projectors with equal identifiers are both
    // kept.
    for (const auto& held : m_projectors)
        if (held.get() == projector)
            return;
    m_projectors.emplace_back(projector);
}

void PlyraManager::addProjector(std::unique_ptr<PlyraProjector> projector) {
    // Ownership is released before the duplicate check. If the object is already in the list, the
    // list remains its one owner; an empty pointer arrives as null and is ignored.
    addProjector(projector.release());
}

PlyraProjector* PlyraManager::newProjector(Device* device) {
    m_projectors.push_back(std::make_unique<PlyraProjector>(device, &DeviceManager::getInstance()));
    // The returned pointer stays valid when the list grows, since only the owning pointers move
    // and not the projectors. It ends with removeProjector() or the document.
    return m_projectors.back().get();
}

void PlyraManager::removeProjector(PlyraProjector* projector) {
    const auto it = std::find_if(m_projectors.begin(), m_projectors.end(),
                                 [projector](const auto& held) { return held.get() == projector; });
    // Erasing the entry destroys the projector, so pointers to it from getProjectors() or the
    // lookups must not be used afterwards. A pointer that is not in the list changes nothing.
    if (it != m_projectors.end())
        m_projectors.erase(it);
}

std::vector<PlyraProjector*> PlyraManager::getProjectors() const {
    std::vector<PlyraProjector*> projectors;
    projectors.reserve(m_projectors.size());
    for (const auto& projector : m_projectors)
        projectors.push_back(projector.get());
    return projectors;
}

std::vector<PlyraProjectorUID> PlyraManager::getProjectorUIDs() const {
    std::vector<PlyraProjectorUID> uids;
    uids.reserve(m_projectors.size());
    for (const auto& projector : m_projectors)
        uids.push_back(projector->getUID());
    return uids;
}

PlyraProjector* PlyraManager::getProjectorByUID(const PlyraProjectorUID& uid) const {
    // With equal identifiers the projector added first is found.
    for (const auto& projector : m_projectors)
        if (projector->getUID() == uid)
            return projector.get();
    return nullptr;
}

PlyraProjector* PlyraManager::getProjectorByMac(const std::wstring& mac) const {
    // Both sides are upper-cased, the wanted one just once. Separators are compared as they stand,
    // so the same digits written with colons and with hyphens do not match. Projectors without a
    // device are skipped.
    const std::wstring wanted = asciiUpper(mac);
    for (const auto& projector : m_projectors) {
        const Device* device = projector->getDevice();
        if (device && asciiUpper(device->getMac()) == wanted)
            return projector.get();
    }
    return nullptr;
}

int PlyraManager::getNumberOfProjectors() const {
    return static_cast<int>(m_projectors.size());
}

void PlyraManager::addWarpBackgroundImage(WarpBackgroundImage* image) {
    // Unlike addProjector(), this does not search the list for the object, so a pointer may be
    // handed over only once.
    if (image)
        m_warpBackgroundImages.emplace_back(image);
}

void PlyraManager::addWarpBackgroundImage(std::unique_ptr<WarpBackgroundImage> image) {
    addWarpBackgroundImage(image.release());
}

WarpBackgroundImage* PlyraManager::getWarpBkgndImgByName(const std::wstring& name) const {
    // The comparison is exact, letter case included, and of several images with one name the first
    // added is returned.
    for (const auto& image : m_warpBackgroundImages)
        if (image->getImgName() == name)
            return image.get();
    return nullptr;
}

std::vector<WarpBackgroundImage*> PlyraManager::getWarpBackgroundImages() const {
    std::vector<WarpBackgroundImage*> images;
    for (const auto& image : m_warpBackgroundImages)
        images.push_back(image.get());
    return images;
}

void PlyraManager::setFilename(const std::wstring& filename) {
    m_filename = filename;
    // Keeps the configuration's copy of the name in step with the document's.
    m_configuration->setFilename(filename);
}

std::wstring PlyraManager::filename(const std::wstring& path) {
    // A slash takes precedence over any backslash: "a/b\c" gives "b\c", and "a\b" gives "b". A
    // path that ends with its separator gives an empty name.
    const size_t slash = path.rfind(L'/');
    if (slash != std::wstring::npos)
        return path.substr(slash + 1);
    const size_t backslash = path.rfind(L'\\');
    if (backslash != std::wstring::npos)
        return path.substr(backslash + 1);
    return path;
}

std::wstring PlyraManager::makePlyraFilename(const std::wstring& path) {
    const std::wstring& extension = getPlyraFilenameExtension();
    // The length test comes first because the subtraction is unsigned and would wrap for a path
    // shorter than the extension. "wall.plyrax" is returned as it is, while "wall.PLYRAX" becomes
    // "wall.PLYRAX.plyrax".
    if (path.size() >= extension.size() &&
        path.compare(path.size() - extension.size(), extension.size(), extension) == 0)
        return path;
    return path + extension;
}

void PlyraManager::setQxrAddress(const std::wstring& address) {
    m_configuration->setQXRAddress(address);
}

bool PlyraManager::connectToDevices(std::vector<PlyraProjector*>& failed, IDeviceManager* manager) {
    // The caller's list may already hold entries, so success is judged by whether it grew, not by
    // whether it is empty.
    const size_t before = failed.size();
    for (const auto& projector : m_projectors) {
        // Each projector is tried on its own, so an exception from one does not keep the others
        // from being connected. Only a complete success reaches the continue; a null manager, no
        // device, a device that is not alive, a refused binding and a logged exception all lead to
        // the push_back below.
        try {
            Device* device =
                manager ? manager->createDevice(projector->getDeviceSnippet(), true, std::wstring()) : nullptr;
            if (device && device->isAlive(1) && replaceProjectorsDevice(projector->getUID(), device, manager))
                continue;
        } catch (const HalvaneExceptionBase& e) {
            LOG4CXX_WARN(log, "Projector " << Common::wideToUtf8(projector->getUID().asString())
                                           << " cannot be connected: " << e.fullMessageUtf8());
        } catch (const std::exception& e) {
            LOG4CXX_WARN(log, "Projector " << Common::wideToUtf8(projector->getUID().asString())
                                           << " cannot be connected: " << e.what());
        } catch (...) {
            LOG4CXX_WARN(log,
                         "Projector " << Common::wideToUtf8(projector->getUID().asString()) << " cannot be connected");
        }
        failed.push_back(projector.get());
    }
    return failed.size() == before;
}

bool PlyraManager::replaceProjectorsDevice(const PlyraProjectorUID& uid, Device* device, IDeviceManager* manager) {
    PlyraProjector* projector = getProjectorByUID(uid);
    if (!projector || !device || !m_configuration->getSet(uid))
        return false;
    // The resolution can refuse a device only when it is known. A device without this interface,
    // or one that reports fewer than two values, is accepted.
    if (auto* status = dynamic_cast<StatusInterface*>(device->getInterface(StatusInterface::interfaceTypeName))) {
        const std::vector<int> resolution = status->getNativeResolution();
        if (resolution.size() >= 2) {
            const Point<int, 2> dimensions = projector->getScreenDimensions();
            // Width and height must both match exactly: for a 1920x1200 projector, a device with
            // 1920x1080 or 1200x1920 is refused.
            if (resolution[0] != dimensions.x || resolution[1] != dimensions.y) {
                LOG4CXX_INFO(log, "The device " << Common::wideToUtf8(device->getUID()) << " has " << resolution[0]
                                                << "x" << resolution[1] << " pixels, the projector " << dimensions.x
                                                << "x" << dimensions.y);
                return false;
            }
        } else {
            LOG4CXX_DEBUG(log, "The device " << Common::wideToUtf8(device->getUID())
                                             << " does not know its native resolution; it is accepted");
        }
    }
    // No refusal comes after this point. The set is moved to the identifier of the very device the
    // projector is bound to next; doing one without the other would leave the set filed under the
    // wrong device.
    m_configuration->replaceUIDForSet(uid, PlyraProjectorUID(device->getUID()));
    projector->setDevice(device, manager);
    return true;
}

int PlyraManager::getBlendUndershootHandlingMaximum() const {
    if (m_projectors.empty())
        return kSmartUndershootMaxDefault;
    int largest = 0;
    for (const auto& projector : m_projectors) {
        const Point<int, 2> dimensions = projector->getScreenDimensions();
        // Takes the short side of each projector and keeps the largest: 1920x1200 and 1024x768
        // give 1200, and the result is 480. The cast below drops the fraction, so 1024x768 alone
        // gives 307.
        largest = std::max(largest, std::min(dimensions.x, dimensions.y));
    }
    return static_cast<int>(static_cast<float>(largest) * 0.4f);
}

std::shared_ptr<IAbstractListModel> PlyraManager::createMemoryLocationModel(bool offerDisabledSlot) {
    PlyraControl::DeviceList devices;
    for (const auto& projector : m_projectors) {
        D2::AbstractDevice* device = D2::abstractDeviceFromDevice(projector->getDevice());
        // The deleter that does nothing keeps the shared pointer from destroying a device it does
        // not own. A null device stays in the list as an empty entry, which is skipped when the
        // ranges are read; if no entry is left, the model offers slot 1.
        devices.emplace_back(device, [](D2::AbstractDevice*) {});  // the manager keeps the devices
    }
    return PlyraControl::createMemoryLocationModel(devices, offerDisabledSlot);
}

void PlyraManager::setClock(Clock clock) {
    // An empty function brings back the local time, because documentBytes() tests the clock before
    // calling it.
    m_clock = std::move(clock);
}
