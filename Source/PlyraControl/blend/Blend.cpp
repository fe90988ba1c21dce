/*
 * Keeps one projector's blend settings, converts them to and from BlendInfo XML, and turns them
 * into a greyscale image or a proxy for a device. Reading fills a separate Reading first, and
 * commit() then moves it into the members. Images are made in two stages: imageParts() gathers
 * what it needs under the blend lock and the set's lock, and finishImage() builds the result after
 * both are released. The blend mode is not stored here but asked of the owning set, so the same
 * settings can give different images and XML.
 */
#include "PlyraControl/blend/Blend.h"

#include "PlyraControl/channels/CustomPlanarScreenToChannelMap.h"
#include "PlyraControl/blend/PendingLayoutCopies.h"
#include "PlyraControl/blend/EdgeBlend.h"
#include "PlyraControl/blend/EdgeImage.h"
#include "PlyraControl/blend/IBlendOwner.h"
#include "PlyraControl/blend/Mask.h"
#include "PlyraControl/blend/MaskCurve.h"
#include "PlyraControl/channels/ProjectionModel.h"
#include "PlyraControl/document/InterSet.h"
#include "PlyraControl/PlyraException.h"
#include "PlyraControl/warp/ForwardMap.h"
#include "PlyraControl/warp/ForwardMapProxy.h"
#include "PlyraControl/warp/WarpedImage.h"
#include "PlyraControl/blend/XmlValues.h"
#include "Devices/Images.h"
#include "Common/CriticalSectionLock.h"
#include "Common/HalvaneException.h"
#include "Common/Numbers.h"
#include "Common/ParallelFor.h"
#include "Common/Utf.h"
#include "Common/XmlParse.h"
#include "Common/XmlText.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>

using PlyraMasking::MaskCurve;

log4cxx::LoggerPtr Blend::log = log4cxx::Logger::getLogger("Plyra.PlyraControl.Blend");

namespace {

// Angles are held in radians and written in degrees. The default right edge, 0.5235987755982988,
// is written as about 30 and read back through the second factor.
constexpr double kRadiansToDegrees = 57.29577951308232;
constexpr double kDegreesToRadians = 0.017453292519943295;
const wchar_t* const kFailedToParse = L"Failed to parse xml into blend";

// The default field of view: 60 degrees wide, 40 degrees high, about the viewing axis.
constexpr double kDefaultLeft = -0.5235987755982988;
// Edges are signed offsets from the viewing axis: left and bottom are negative, right and top
// positive. Right minus left is about 1.047 radians, the 60 degrees of width.
constexpr double kDefaultRight = 0.5235987755982988;
constexpr double kDefaultTop = 0.3490658503988659;
constexpr double kDefaultBottom = -0.3490658503988659;

// The last component of a stored path, with either kind of separator.
std::wstring fileNameOf(const std::wstring& path) {
    // Both separators are searched for by hand because a backslash is an ordinary character to
    // std::filesystem on POSIX systems. "maps\wall.obj" and "maps/wall.obj" both give "wall.obj";
    // a path that ends in a separator gives the empty text.
    const auto separator = path.find_last_of(L"/\\");
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

// A set name made fit to be part of a file name: blanks become "_" as documents expect, and so
// does every character that would change the folder or end the name.
std::wstring safeNamePart(const std::wstring& name) {
    // Characters are replaced one for one, so the length stays the same: "Left Wall/2" becomes
    // "Left_Wall_2". An empty name stays empty.
    std::wstring safe = name;
    for (wchar_t& c : safe) {
        if (c == L' ' || c == L'/' || c == L'\\' || c < 0x20 || c == 0x7f)
            c = L'_';
    }
    return safe;
}

// Paths are built from UTF-8 bytes; the code below that turns a path back into wide text uses
// utf8ToWide, and the two conversions must stay paired.
std::filesystem::path pathOf(const std::wstring& text) {
    return std::filesystem::path(Common::wideToUtf8(text));
}

void writeValue(std::wostream& out, const std::wstring& tabs, const wchar_t* name, double value) {
    out << tabs << L'<' << name << L'>' << Common::numberToWString(value) << L"</" << name << L">\n";
}

}  // namespace

/// What reading an element gives, kept apart until the whole element has been read.
struct Blend::Reading {
    Point<double, 3> sphericalOrientation;
    // The order is left, right, top, bottom, in radians. The name table in read() and the
    // constructor calls in commit() both index by it; poseAngles uses the same order.
    double sphericalAngles[4] = {};
    Point<double, 3> poseOffset;
    Point<double, 3> poseOrientation;
    double poseAngles[4] = {};
    PlanarBlendPosition planar;
    // Holds just the edge blends found in the element, whereas read() starts the other fields from
    // the blend's present values.
    std::vector<std::unique_ptr<EdgeBlend>> edgeBlends;
    std::shared_ptr<CustomPlanarScreenToChannelMap> customPlanarMap;
};

// The resolution has to be set before reset() runs, because both default views are built from it.
Blend::Blend(PlyraControl::IBlendOwner* set, Point<int, 2> resolution) : m_set(set), m_resolution(resolution) {
    reset();
}

Blend::Blend(PlyraControl::IBlendOwner* set, const xercesc::DOMNode* node, Point<int, 2> resolution)
    : m_set(set), m_resolution(resolution) {
    // The defaults come first because read() starts from the members: an element missing from the
    // XML then keeps its default value.
    reset();
    build(node, false);
}

Blend::Blend(PlyraControl::IBlendOwner* set, const std::string& xmlText, Point<int, 2> resolution)
    : m_set(set), m_resolution(resolution) {
    reset();
    // Declared outside the try block because the nodes that build() walks belong to this document
    // and must live until it returns.
    Common::Xml::DocumentPtr document;
    try {
        document = Common::Xml::parseText(std::string_view(xmlText));
    } catch (const HalvaneParseException&) {
        HALVANE_THROW(HalvaneParseException, kFailedToParse);
    }
    // Appending is enough here, as reset() has left no edge blends to replace.
    build(document->getDocumentElement(), false);
}

Blend::Blend(const Blend& other)
    : m_set(other.m_set), m_sphericalExtents(other.m_sphericalExtents), m_planarPosition(other.m_planarPosition),
      m_resolution(other.m_resolution) {
    // The copy gets its own pose model, planar map and edge blends, but refers to the same set as
    // the original. It therefore asks the same owner for its mode, which createProxy() relies on
    // when it takes XML and image from a copy.
    if (other.m_poseModel) {
        m_poseModel =
            createProjectionModel(other.m_poseModel->getViewport(), other.m_poseModel->getProjectionMapScript(),
                                  other.m_poseModel->getProjectionMapFilename());
    }
    if (other.m_customPlanarMap)
        m_customPlanarMap = createCustomPlanarScreenToChannelMap(other.m_customPlanarMap->getFilename());
    for (const auto& edgeBlend : other.m_edgeBlends)
        m_edgeBlends.push_back(std::make_unique<EdgeBlend>(*edgeBlend));
}

Blend& Blend::operator=(const Blend& other) {
    if (this != &other) {
        // The edge blends are copied into a local list first, so an exception from copying one
        // leaves this blend as it was.
        std::vector<std::unique_ptr<EdgeBlend>> edgeBlends;
        for (const auto& edgeBlend : other.m_edgeBlends)
            edgeBlends.push_back(std::make_unique<EdgeBlend>(*edgeBlend));
        m_set = other.m_set;
        m_sphericalExtents = other.m_sphericalExtents;
        // Assignment shares the model and the map, where the copy constructor builds new ones.
        // Neither reset() nor commit() alters the shared objects; they put new ones in their
        // place, so the other blend keeps its own view.
        m_poseModel = other.m_poseModel;
        m_customPlanarMap = other.m_customPlanarMap;
        m_planarPosition = other.m_planarPosition;
        m_resolution = other.m_resolution;
        while (!m_edgeBlends.empty())
            m_edgeBlends.pop_back();
        m_edgeBlends = std::move(edgeBlends);
    }
    return *this;
}

Blend::~Blend() {
    // A vector does not promise in which order it destroys its elements, so the loop fixes the
    // order by hand. The other places that empty the list do the same.
    while (!m_edgeBlends.empty())
        m_edgeBlends.pop_back();  // last one first
}

void Blend::reset() {
    m_sphericalExtents = Frustum({0, 0, 0}, {0, 0, 0}, kDefaultLeft, kDefaultRight, kDefaultTop, kDefaultBottom,
                                 m_resolution.x, m_resolution.y);
    m_poseModel =
        std::make_shared<PlanarProjectionModel>(Viewport({0, 0, 0}, {0, 0, 0}, kDefaultLeft, kDefaultRight, kDefaultTop,
                                                         kDefaultBottom, m_resolution.x, m_resolution.y));
    // The file name is empty, so toXml() writes an empty CustomLayoutFile element, just as it does
    // for a null map.
    m_customPlanarMap = std::make_shared<CustomPlanarScreenToChannelMap>(std::wstring(), nullptr);
    m_planarPosition = PlanarBlendPosition();
    while (!m_edgeBlends.empty())
        m_edgeBlends.pop_back();
}

int Blend::getNumEdgeBlends() const {
    return static_cast<int>(m_edgeBlends.size());
}

// The blend keeps ownership. The pointer dangles once the edge blend is deleted, or when the list
// is emptied by a reset, an assignment or a paste in manual mode. An index outside the list,
// negative ones included, gives null.
EdgeBlend* Blend::getEdgeBlend(int index) const {
    if (index < 0 || index >= getNumEdgeBlends())
        return nullptr;
    return m_edgeBlends[static_cast<std::size_t>(index)].get();
}

void Blend::addEdgeBlend(EdgeBlend* edgeBlend) {
    addEdgeBlend(std::unique_ptr<EdgeBlend>(edgeBlend));
}

void Blend::addEdgeBlend(std::unique_ptr<EdgeBlend> edgeBlend) {
    // Null is dropped at the door because the loops that copy, mirror, write and draw the edge
    // blends dereference each entry without a test.
    if (edgeBlend)
        m_edgeBlends.push_back(std::move(edgeBlend));
}

void Blend::deleteEdgeBlend(EdgeBlend* edgeBlend) {
    // The match is by address, not by content, and an unknown or null pointer changes nothing.
    // Erasing destroys the edge blend, so the caller's pointer is dead afterwards, and the indexes
    // of later entries drop by one.
    for (auto it = m_edgeBlends.begin(); it != m_edgeBlends.end(); ++it) {
        if (it->get() == edgeBlend) {
            m_edgeBlends.erase(it);
            return;
        }
    }
}

// Mirrors the edge blends alone; the spherical, pose and planar values and the custom layout stay
// as they are.
void Blend::flipConfiguration(bool vertical, bool horizontal) {
    for (const auto& edgeBlend : m_edgeBlends)
        edgeBlend->mirrorPosition(vertical, horizontal);
}

// Without a set the mode is BlendModeNone, for which imageParts() answers the constant image.
BlendMode Blend::getMode() const {
    return m_set ? m_set->getBlendMode() : BlendModeNone;
}

// The tag is built on the first call, so it can be used even while static objects of other source
// files are being initialised.
const std::wstring& Blend::blendTag() {
    static const std::wstring tag = L"Blend";
    return tag;
}

const std::wstring& Blend::blendInfoTag() {
    static const std::wstring tag = L"BlendInfo";
    return tag;
}

const std::wstring& Blend::blankManualBlendTag() {
    static const std::wstring tag = L"BlankManualBlend";
    return tag;
}

const std::wstring& Blend::sphericalBlendTag() {
    static const std::wstring tag = L"Spherical";
    return tag;
}

const std::wstring& Blend::planarBlendTag() {
    static const std::wstring tag = L"Planar";
    return tag;
}

std::shared_ptr<ProjectionModel> Blend::createProjectionModel(const Viewport& viewport, const std::wstring&,
                                                              const std::wstring&) {
    return std::make_shared<PlanarProjectionModel>(viewport);
}

std::shared_ptr<CustomPlanarScreenToChannelMap> Blend::createCustomPlanarScreenToChannelMap(const std::wstring& path) {
    // While a document opens, a copy that is still to be made is read from its source.
    if (const PlyraControl::PendingLayoutCopies* pending = PlyraControl::PendingLayoutCopies::current()) {
        // The lookup goes by the destination of the copy, which resolveCustomLayoutFileNames()
        // registered together with its source. The destination is still passed as the path, so the
        // map is not tied by name to the temporary source.
        if (const auto source = pending->sourceOf(pathOf(path)))
            return std::make_shared<CustomPlanarScreenToChannelMap>(path, nullptr,
                                                                    Common::utf8ToWide(source->string()));
    }
    return std::make_shared<CustomPlanarScreenToChannelMap>(path, nullptr);
}

void Blend::toXml(std::wostream& out, int indent, bool allGroups, const std::wstring& version,
                  bool withAttributes) const {
    // A negative indent counts as zero; converted to an unsigned size it would ask for an enormous
    // string.
    const std::wstring tabs(static_cast<std::size_t>(indent > 0 ? indent : 0), L'\t');
    const std::wstring inner = tabs + L'\t';
    const BlendMode mode = getMode();

    out << tabs << L"<BlendInfo";
    if (withAttributes) {
        // The written width and height let read() scale mask curves to another resolution. The
        // mode is written but not read back there, since it belongs to the set.
        out << L" width='" << std::to_wstring(m_resolution.x) << L"' height='" << std::to_wstring(m_resolution.y)
            << L"' version='" << Common::Xml::escape(version) << L"' mode='"
            << Common::Xml::escape(blendModeEnumToStdWString(mode)) << L"'>";
    } else {
        out << L'>';
    }
    out << L'\n';

    if (allGroups || mode == BlendModeSpherical) {
        // The orientation's x, y and z are yaw, pitch and roll in that order; read() fills them by
        // the same pairing.
        const Point<double, 3> orientation = m_sphericalExtents.getOrientation();
        writeValue(out, inner, L"SphericalYaw", orientation.x * kRadiansToDegrees);
        writeValue(out, inner, L"SphericalPitch", orientation.y * kRadiansToDegrees);
        writeValue(out, inner, L"SphericalRoll", orientation.z * kRadiansToDegrees);
        writeValue(out, inner, L"SphericalFOVLeft", m_sphericalExtents.getLeftFov() * kRadiansToDegrees);
        writeValue(out, inner, L"SphericalFOVRight", m_sphericalExtents.getRightFov() * kRadiansToDegrees);
        writeValue(out, inner, L"SphericalFOVTop", m_sphericalExtents.getTopFov() * kRadiansToDegrees);
        writeValue(out, inner, L"SphericalFOVBottom", m_sphericalExtents.getBottomFov() * kRadiansToDegrees);
    }
    // The pose group depends on allGroups alone, whatever the mode is, unlike the groups around
    // it.
    if (allGroups && m_poseModel) {
        const Viewport& pose = m_poseModel->getViewport();
        const Point<double, 3> position = pose.getPosition();
        const Point<double, 3> orientation = pose.getOrientation();
        // The offsets take the same factor as the angles, and read() applies the inverse to them.
        // An offset of 2 is written as about 114.59; changing one side alone would rescale the
        // offsets of stored documents.
        writeValue(out, inner, L"PoseOffsetX", position.x * kRadiansToDegrees);
        writeValue(out, inner, L"PoseOffsetY", position.y * kRadiansToDegrees);
        writeValue(out, inner, L"PoseOffsetZ", position.z * kRadiansToDegrees);
        writeValue(out, inner, L"PoseYaw", orientation.x * kRadiansToDegrees);
        writeValue(out, inner, L"PosePitch", orientation.y * kRadiansToDegrees);
        writeValue(out, inner, L"PoseRoll", orientation.z * kRadiansToDegrees);
        writeValue(out, inner, L"PoseFOVLeft", pose.getLeftFov() * kRadiansToDegrees);
        writeValue(out, inner, L"PoseFOVRight", pose.getRightFov() * kRadiansToDegrees);
        writeValue(out, inner, L"PoseFOVTop", pose.getTopFov() * kRadiansToDegrees);
        writeValue(out, inner, L"PoseFOVBottom", pose.getBottomFov() * kRadiansToDegrees);
    }
    if (allGroups || mode == BlendModePlanar || mode == BlendModeAdvancedPlanar) {
        // Planar positions are written as they are, without the degree factor, and read() keeps
        // them in a table of their own for that reason.
        writeValue(out, inner, L"PlanarLeft", m_planarPosition.left);
        writeValue(out, inner, L"PlanarRight", m_planarPosition.right);
        writeValue(out, inner, L"PlanarTop", m_planarPosition.top);
        writeValue(out, inner, L"PlanarBottom", m_planarPosition.bottom);
    }
    if (allGroups || mode == BlendModeManual) {
        if (m_edgeBlends.empty()) {
            // Character data that readers ignore: it marks a blank manual blend for a text search.
            out << blankManualBlendTag() << tabs;
        }
        for (const auto& edgeBlend : m_edgeBlends) {
            // Both attributes must be written, because read() throws when either is missing.
            out << inner << L'<' << EdgeBlend::edgeBlendTag() << L" sharpness=\""
                << Common::numberToWString(edgeBlend->getSharpness()) << L"\" brightness=\""
                << Common::numberToWString(edgeBlend->getBrightness()) << L"\">\n";
            // Nothing around the curve says whether it is the white or the black one: read()
            // decides by the curve's own name. A curve that is null is left out.
            if (edgeBlend->getWhiteCurve())
                PlyraMasking::writeMaskCurve(*edgeBlend->getWhiteCurve(), out, indent + 2);
            if (edgeBlend->getBlackCurve())
                PlyraMasking::writeMaskCurve(*edgeBlend->getBlackCurve(), out, indent + 2);
            out << inner << L"</" << EdgeBlend::edgeBlendTag() << L">\n";
        }
    }
    if (allGroups || mode == BlendModeCustomPlanar) {
        // The folder is cut off, as read() looks for the layout beside the document. With no map
        // or no file name the element is empty, and read() then keeps the map it already has.
        const std::wstring name = m_customPlanarMap ? fileNameOf(m_customPlanarMap->getFilename()) : std::wstring();
        out << L"<CustomLayoutFile>" << Common::Xml::escape(name) << L"</CustomLayoutFile>\n";
    }
    out << tabs << L"</BlendInfo>\n";
}

std::wstring Blend::resolveCustomLayoutFileNames(const std::wstring& documentFile,
                                                 const std::wstring& layoutFile) const {
    namespace fs = std::filesystem;
    // Dropping the folder means that the source is looked for in the document's own folder,
    // wherever the stored path pointed. The names "." and ".." are returned untouched below
    // because they stand for folders, not files.
    const std::wstring layoutName = fileNameOf(layoutFile);
    if (documentFile.empty() || layoutName.empty() || layoutName == L"." || layoutName == L"..")
        return layoutName;

    std::error_code error;
    const fs::path document = fs::absolute(pathOf(documentFile), error);
    if (error)
        return layoutName;
    const fs::path folder = document.parent_path();
    const std::wstring base = Common::utf8ToWide(document.stem().string());
    // Each set gets a file name of its own: document "dome" with set "Left Wall" gives
    // "dome_Left_Wall.obj", and without a set it is "dome_.obj".
    const std::wstring localName = base + L"_" + safeNamePart(m_set ? m_set->getName() : std::wstring()) + L".obj";
    const fs::path local = folder / pathOf(localName);
    // A local file that is already there is kept and not overwritten. When the stored name is
    // already the local one, a second reading therefore finds the file and copies nothing.
    if (!fs::exists(local, error)) {
        const fs::path source = folder / pathOf(layoutName);
        if (PlyraControl::PendingLayoutCopies* pending = PlyraControl::PendingLayoutCopies::current()) {
            // A document that opens writes nothing until it has been read whole.
            if (fs::is_regular_file(source, error))
                pending->add(source, local);
        } else if (!fs::copy_file(source, local, fs::copy_options::skip_existing, error) || error) {
            // A copy that did not happen is logged and does not stop the reading; the local name
            // is returned all the same.
            LOG4CXX_WARN(log, "Blend::resolveCustomLayoutFileNames: could not copy " << source.string() << " to "
                                                                                     << local.string());
        }
    }
    // The answer is a bare file name without a folder; read() passes it to the set's processPath()
    // to place it.
    return localName;
}

Blend::Reading Blend::read(const xercesc::DOMNode& node) const {
    using PlyraControl::XmlValues::finiteNumber;
    using PlyraControl::XmlValues::firstChildText;

    Reading r;
    // Every field starts from the present value, so an element that is missing from the XML leaves
    // its setting unchanged when the reading is committed.
    r.sphericalOrientation = m_sphericalExtents.getOrientation();
    r.sphericalAngles[0] = m_sphericalExtents.getLeftFov();
    r.sphericalAngles[1] = m_sphericalExtents.getRightFov();
    r.sphericalAngles[2] = m_sphericalExtents.getTopFov();
    r.sphericalAngles[3] = m_sphericalExtents.getBottomFov();
    const Viewport pose = m_poseModel ? m_poseModel->getViewport()
                                      : Viewport({0, 0, 0}, {0, 0, 0}, kDefaultLeft, kDefaultRight, kDefaultTop,
                                                 kDefaultBottom, m_resolution.x, m_resolution.y);
    r.poseOffset = pose.getPosition();
    r.poseOrientation = pose.getOrientation();
    r.poseAngles[0] = pose.getLeftFov();
    r.poseAngles[1] = pose.getRightFov();
    r.poseAngles[2] = pose.getTopFov();
    r.poseAngles[3] = pose.getBottomFov();
    r.planar = m_planarPosition;
    r.customPlanarMap = m_customPlanarMap;

    // Both sizes stay 0 when the node is not an element and so has no attributes.
    int writtenWidth = 0;
    int writtenHeight = 0;
    if (node.getNodeType() == xercesc::DOMNode::ELEMENT_NODE) {
        const auto& element = static_cast<const xercesc::DOMElement&>(node);
        writtenWidth = PlyraControl::XmlValues::intAttribute(element, L"width");
        writtenHeight = PlyraControl::XmlValues::intAttribute(element, L"height");
    }
    // These factors are used for mask curves alone; angles and planar positions do not depend on
    // the resolution they were written at.
    const double sx = PlyraControl::XmlValues::scaleFromWrittenSize(m_resolution.x, writtenWidth);
    const double sy = PlyraControl::XmlValues::scaleFromWrittenSize(m_resolution.y, writtenHeight);

    struct AngleTarget {
        const wchar_t* name;
        double* value;
    };
    // Each entry points straight into r, so a match stores its value with no further code. All of
    // these are multiplied by the degree factor, the pose offsets included, to undo what toXml()
    // did.
    const AngleTarget angles[] = {
        {L"SphericalYaw", &r.sphericalOrientation.x},
        {L"SphericalPitch", &r.sphericalOrientation.y},
        {L"SphericalRoll", &r.sphericalOrientation.z},
        {L"SphericalFOVLeft", &r.sphericalAngles[0]},
        {L"SphericalFOVRight", &r.sphericalAngles[1]},
        {L"SphericalFOVTop", &r.sphericalAngles[2]},
        {L"SphericalFOVBottom", &r.sphericalAngles[3]},
        {L"PoseOffsetX", &r.poseOffset.x},
        {L"PoseOffsetY", &r.poseOffset.y},
        {L"PoseOffsetZ", &r.poseOffset.z},
        {L"PoseYaw", &r.poseOrientation.x},
        {L"PosePitch", &r.poseOrientation.y},
        {L"PoseRoll", &r.poseOrientation.z},
        {L"PoseFOVLeft", &r.poseAngles[0]},
        {L"PoseFOVRight", &r.poseAngles[1]},
        {L"PoseFOVTop", &r.poseAngles[2]},
        {L"PoseFOVBottom", &r.poseAngles[3]},
    };
    const AngleTarget planar[] = {
        {L"PlanarTop", &r.planar.top},
        {L"PlanarBottom", &r.planar.bottom},
        {L"PlanarLeft", &r.planar.left},
        {L"PlanarRight", &r.planar.right},
    };

    // Elements are taken in document order and may come in any sequence. If a value is given twice
    // the later one wins, and an element with an unknown name is passed over.
    for (xercesc::DOMNode* child = node.getFirstChild(); child; child = child->getNextSibling()) {
        if (child->getNodeType() != xercesc::DOMNode::ELEMENT_NODE)
            continue;
        auto& element = static_cast<xercesc::DOMElement&>(*child);
        const std::wstring name = Common::Xml::nodeName(element);
        bool matched = false;
        for (const AngleTarget& target : angles) {
            if (name == target.name) {
                *target.value = finiteNumber(firstChildText(element)) * kDegreesToRadians;
                matched = true;
                break;
            }
        }
        if (matched)
            continue;
        for (const AngleTarget& target : planar) {
            if (name == target.name) {
                *target.value = finiteNumber(firstChildText(element));
                matched = true;
                break;
            }
        }
        if (matched)
            continue;

        if (name == EdgeBlend::edgeBlendTag()) {
            // Made at the blend's own resolution, not the written one; the curves read into it
            // below are scaled by sx and sy to suit.
            auto edgeBlend = std::make_unique<EdgeBlend>(m_resolution.x, m_resolution.y);
            // A missing attribute throws out of read() before anything is committed, so the blend
            // keeps its former settings and the edge blends read so far are freed.
            const auto brightness = Common::Xml::attribute(element, L"brightness");
            if (!brightness)
                HALVANE_THROW(HalvaneParseException, L"brightness not defined");
            const auto sharpness = Common::Xml::attribute(element, L"sharpness");
            if (!sharpness)
                HALVANE_THROW(HalvaneParseException, L"sharpness not defined");
            edgeBlend->setBrightness(PlyraControl::XmlValues::floatNumber(*brightness));
            edgeBlend->setSharpness(PlyraControl::XmlValues::floatNumber(*sharpness));
            for (xercesc::DOMNode* curveNode = element.getFirstChild(); curveNode;
                 curveNode = curveNode->getNextSibling()) {
                if (curveNode->getNodeType() != xercesc::DOMNode::ELEMENT_NODE ||
                    Common::Xml::nodeName(*curveNode) != L"Curve")
                    continue;
                auto curve = std::make_unique<MaskCurve>();
                PlyraMasking::readMaskCurve(static_cast<const xercesc::DOMElement&>(*curveNode), *curve, sx, sy);
                // The name is copied because release() gives the curve away in the branches below.
                // A curve with any other name stays with its unique pointer and is freed at the
                // end of the round.
                const std::wstring curveName = curve->getName();
                if (curveName == L"white")
                    edgeBlend->setWhiteCurve(curve.release());
                else if (curveName == L"black")
                    edgeBlend->setBlackCurve(curve.release());
            }
            r.edgeBlends.push_back(std::move(edgeBlend));
        } else if (name == L"CustomLayoutFile") {
            // An empty element has no child node, so the present map is kept.
            xercesc::DOMNode* text = element.getFirstChild();
            if (!text)
                continue;
            const std::wstring stored = Common::Xml::toWString(text->getNodeValue());
            const std::wstring resolved =
                resolveCustomLayoutFileNames(m_set ? m_set->getPlyraFileName() : std::wstring(), stored);
            // This changes the caller's document: the text node now holds the local name instead
            // of the stored one, although the node was passed as const.
            text->setNodeValue(Common::Xml::XStr(resolved));
            std::wstring path = resolved;
            if (m_set) {
                // The set may decline to place the name, and then the bare name is used as the
                // path.
                if (const auto placed = m_set->processPath(resolved))
                    path = *placed;
            }
            r.customPlanarMap = createCustomPlanarScreenToChannelMap(path);
        }
    }
    return r;
}

void Blend::commit(Reading&& r, bool replaceEdgeBlends) {
    // Without the flag the edge blends that were read are added after the present ones, in
    // document order.
    if (replaceEdgeBlends) {
        while (!m_edgeBlends.empty())
            m_edgeBlends.pop_back();
    }
    for (auto& edgeBlend : r.edgeBlends)
        m_edgeBlends.push_back(std::move(edgeBlend));
    m_planarPosition = r.planar;
    m_customPlanarMap = std::move(r.customPlanarMap);
    // The spherical view sits at the origin, so only its orientation and angles come from the
    // reading. The blend's own resolution is used, not the written one.
    m_sphericalExtents = Frustum({0, 0, 0}, r.sphericalOrientation, r.sphericalAngles[0], r.sphericalAngles[1],
                                 r.sphericalAngles[2], r.sphericalAngles[3], m_resolution.x, m_resolution.y);
    // The XML carries neither the script nor the file name of the pose model, so both are taken
    // over from the present model before it is replaced.
    const std::wstring script = m_poseModel ? m_poseModel->getProjectionMapScript() : std::wstring();
    const std::wstring fileName = m_poseModel ? m_poseModel->getProjectionMapFilename() : std::wstring();
    m_poseModel = createProjectionModel(Viewport(r.poseOffset, r.poseOrientation, r.poseAngles[0], r.poseAngles[1],
                                                 r.poseAngles[2], r.poseAngles[3], m_resolution.x, m_resolution.y),
                                        script, fileName);
}

void Blend::build(const xercesc::DOMNode* node, bool replaceEdgeBlends) {
    if (!node)
        HALVANE_THROW(HalvaneParseException, kFailedToParse);
    // read() runs to its end before commit() starts, so an exception while reading leaves the
    // members untouched. Files copied and text nodes rewritten along the way are not undone.
    commit(read(*node), replaceEdgeBlends);
}

bool Blend::setBlend(const std::wstring& xmlText, BlendMode mode) {
    Common::Xml::DocumentPtr document;
    // The element belongs to the document, which is declared out here so that it lives until
    // build() is done. False means that no element was found and nothing changed.
    const xercesc::DOMNode* element = PlyraControl::XmlValues::findPastedElement(xmlText, blendInfoTag(), document);
    if (!element)
        return false;
    // The mode is the caller's, not the set's. In manual mode the pasted edge blends take the
    // place of the present ones; in other modes they are added to them.
    build(element, mode == BlendModeManual);
    return true;
}

// Either image is set, or source and warp are filled together. finishImage() tests image alone to
// tell the two cases apart.
struct Blend::ImageParts {
    std::unique_ptr<GrayscaleImage> image;   // the answer as it is, or
    std::unique_ptr<GrayscaleImage> source;  // seen through
    std::unique_ptr<ForwardMap> warp;
};

Blend::ImageParts Blend::imageParts(bool skipCalculation) const {
    const BlendMode mode = getMode();
    // Held as a shared pointer for the whole call, and declared before the locks so that it is
    // released after them: the blend lock is reached through it.
    std::shared_ptr<PlyraControl::InterSet> interSet = m_set ? m_set->getInterSet().lock() : nullptr;
    // One lock order everywhere: the blend lock before the set's lock (the renderer and the
    // blend dialogs hold the blend lock when they come here).
    std::unique_lock<CriticalSectionLock> blendLock;
    if (CriticalSectionLock* lock = interSet ? interSet->getBlendLock() : nullptr)
        blendLock = std::unique_lock<CriticalSectionLock>(*lock);
    // On the heap so that the scope exists only when there is a set to lock. Being declared after
    // the blend lock, it is released before it.
    std::unique_ptr<CriticalSectionLock::Scope> setLock;
    if (m_set)
        setLock = std::make_unique<CriticalSectionLock::Scope>(m_set->getLock());

    // This comes before the switch so that the failure check and the adapters are asked after the
    // calculation. With skipCalculation they are asked about the state as it stands.
    if (!skipCalculation && interSet)
        interSet->precalcFullResBlend(true);

    ImageParts parts;
    // The parts are captured by reference, so they must be moved out explicitly; they are empty
    // after the call, which is why it is used only in return statements.
    const auto constant = [this, &parts] {
        parts.image = std::make_unique<ConstantImage>(1.0f, m_resolution.x, m_resolution.y);
        return std::move(parts);
    };
    std::unique_ptr<GrayscaleImage> adapter;
    switch (mode) {
    case BlendModeManual: {
        // A manual blend without edges has nothing to combine, so it gives the value 1 everywhere.
        if (m_edgeBlends.empty())
            return constant();
        std::vector<GrayscaleImage*> images;
        for (const auto& edgeBlend : m_edgeBlends)
            images.push_back(edgeBlend->createImage().release());
        parts.image = std::make_unique<EdgeImageGroup>(std::move(images), m_resolution.x, m_resolution.y);
        return parts;
    }
    case BlendModeSpherical:
    case BlendModePlanar:
    case BlendModeAdvancedPlanar:
    case BlendModeBasicCentric:
    case BlendModeCustomPlanar: {
        // Covers a blend without a set as well as a set whose inter set has gone. Past this point
        // m_set cannot be null, because the inter set was obtained through it.
        if (!interSet)
            return constant();
        // A blend that was never computed is not sent as the constant one.
        if (const std::optional<std::wstring> failure = interSet->getCalculationFailure(mode))
            PLYRA_THROW(PlyraException::GeneralError, *failure);
        const PlyraProjectorUID& uid = m_set->getUID();
        // The last branch serves both BlendModePlanar and BlendModeAdvancedPlanar.
        if (mode == BlendModeSpherical)
            adapter = interSet->getSphericalImageAdapter(uid, m_resolution.x, m_resolution.y);
        else if (mode == BlendModeBasicCentric)
            adapter = interSet->getBasicPoseImageAdapter(uid, m_resolution.x, m_resolution.y);
        else if (mode == BlendModeCustomPlanar)
            adapter = interSet->getCustomPlanarImageAdapter(uid, m_resolution.x, m_resolution.y);
        else
            adapter = interSet->getPlanarImageAdapter(uid, m_resolution.x, m_resolution.y);
        break;
    }
    default: return constant();
    }

    // Reached only by modes that left the switch through break, which need an inter set and
    // therefore a set, so m_set needs no test here.
    const ForwardMap* warp = m_set->getForwardMap();
    if (!adapter || !warp)
        return constant();
    // The copy is private: its cached field is filled after the locks are left.
    parts.warp = warp->clone();
    parts.source = std::move(adapter);
    return parts;
}

// Needs no lock: the parts own everything they hold, and the warp is a private copy. An image that
// is already whole is passed through; otherwise the warped image receives both the proxy of the
// warp and the source.
std::unique_ptr<GrayscaleImage> Blend::finishImage(ImageParts&& parts) {
    if (parts.image)
        return std::move(parts.image);
    auto proxy = std::make_unique<ForwardMapProxy>(std::wstring(), std::move(parts.warp), false, true);
    return std::make_unique<WarpedImage>(proxy.release(), parts.source.release());
}

std::unique_ptr<GrayscaleImage> Blend::getBlendImageAdapter(bool skipCalculation) const {
    // The locks end when imageParts() returns, before finishImage() begins its work.
    return finishImage(imageParts(skipCalculation));
}

std::unique_ptr<GrayscaleImage> Blend::getBlendImageAdapter(bool skipCalculation, bool& standsAlone) const {
    // Has to be read before finishImage(), which moves the image out of the parts and leaves the
    // pointer null.
    ImageParts parts = imageParts(skipCalculation);
    // Only the warped image reads the blender's adapter; the others are made whole here.
    standsAlone = parts.image != nullptr;
    return finishImage(std::move(parts));
}

std::vector<Blend::ImageAnswer> Blend::getBlendImageAdapters(const std::vector<ImageRequest>& requests) {
    const std::size_t count = requests.size();
    // Both lists get their full size up front, so the parallel tasks write to separate entries and
    // need no lock. Answers keep the order of the requests.
    std::vector<ImageParts> parts(count);
    std::vector<ImageAnswer> answers(count);
    // The parts are gathered one request after another, since this stage takes the locks. A
    // failure is stored with its own request, and the others go on.
    for (std::size_t i = 0; i < count; ++i) {
        try {
            parts[i] = requests[i].blend->imageParts(requests[i].skipCalculation);
        } catch (...) {
            answers[i].failure = std::current_exception();
        }
    }
    // Each task finishes its own request; the fills of the cached fields share the threads.
    Common::parallelFor(0, static_cast<int>(count), [&](int i) {
        const std::size_t at = static_cast<std::size_t>(i);
        // A request that failed in the first stage has no parts to finish, so its image stays null
        // and its first failure is kept.
        if (answers[at].failure)
            return;
        try {
            answers[at].image = finishImage(std::move(parts[at]));
        } catch (...) {
            // Caught inside the task so that one failed image neither stops the others nor leaves
            // parallelFor() as an exception.
            answers[at].failure = std::current_exception();
        }
    });
    return answers;
}

std::unique_ptr<BlendProxy> Blend::createProxy(const std::string& name) const {
    // The proxy gets copies of the blend and the mask, so later edits to this blend or to the
    // set's mask do not change a proxy already handed out.
    auto copy = std::make_unique<Blend>(*this);
    std::unique_ptr<Mask> mask;
    if (m_set) {
        if (const Mask* blendMask = m_set->getBlendMask())
            mask = std::make_unique<Mask>(*blendMask);
    }
    Common::CWStringStream xml;
    // Only the group of the current mode is written, without attributes; the mask's text, if there
    // is a mask, follows in the same string.
    copy->toXml(xml, 0, false, L"0", false);
    if (mask)
        mask->toXml(xml, 0, L"0", false);
    // Made in a statement of its own because copy is moved into the proxy below, and the order in
    // which arguments are evaluated is not fixed. Skipping the calculation keeps a proxy from
    // starting one.
    auto image = copy->getBlendImageAdapter(true);
    return std::make_unique<BlendObjectProxy>(Common::multiByteToWString(name, Common::CodePageUtf8), std::move(copy),
                                              std::move(mask), xml.str(), std::move(image));
}

// Stands for no blend at all: blend and mask are null, the XML is empty and the image is 1
// everywhere. The size is passed on explicitly, as there is no blend to ask for a resolution.
std::unique_ptr<BlendProxy> Blend::createEmptyProxy(const std::string& name, int width, int height) {
    return std::make_unique<BlendObjectProxy>(Common::multiByteToWString(name, Common::CodePageUtf8), nullptr, nullptr,
                                              std::wstring(), std::make_unique<ConstantImage>(1.0f, width, height),
                                              width, height);
}

// Takes over every part it is given. The blend and the mask may be null, so users of the proxy
// have to allow for that.
BlendObjectProxy::BlendObjectProxy(std::wstring name, std::unique_ptr<Blend> blend, std::unique_ptr<Mask> blendMask,
                                   std::wstring xmlText, std::unique_ptr<GrayscaleImage> image, int width, int height)
    : m_name(std::move(name)), m_blend(std::move(blend)), m_blendMask(std::move(blendMask)),
      m_xmlText(std::move(xmlText)), m_width(width), m_height(height), m_image(std::move(image)) {}

BlendObjectProxy::~BlendObjectProxy() = default;
