/*
 * Keeps the projector sets of one document together with their shared blend settings, and converts
 * the whole to and from XML. The sets are owned by a map keyed by their UID, and each one added is
 * tied to the single inter-set object created with the configuration. Changing the blend mode or
 * an overlap lays the sets out again: their canvas positions are grouped into stacks, and each
 * stack is spread over the unit canvas as overlapping tiles. Loading clears the old state, reads
 * the child elements in document order, and only then applies what needs all sets to be present.
 * Saving writes the settings first, then the screen and the sets.
 */
#include "PlyraControl/document/Configuration.h"

#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/document/InterSet.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/document/StoredElement.h"
#include "PlyraControl/document/TextIndent.h"
#include "PlyraScreen/IScreenGeometry.h"
#include "PlyraScreen/ScreenGeometryFactory.h"
#include "PlyraScreen/ScreenGeometryXmlHelper.h"
#include "Common/Format.h"
#include "Common/HalvaneException.h"
#include "Common/Numbers.h"
#include "Common/Utf.h"
#include "Common/XmlText.h"

#include <xercesc/dom/DOM.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <sstream>

using PlyraScreen::IScreenGeometry;
using PlyraScreen::ScreenGeometryFactory;
using PlyraScreen::ScreenGeometryXmlHelper;

using namespace xercesc;

namespace PlyraControl {

log4cxx::LoggerPtr Configuration::log = log4cxx::Logger::getLogger("Plyra.PlyraControl.Configuration");

namespace {

const std::wstring kIndent = L"    ";

std::wstring escaped(const std::wstring& text) {
    return Common::Xml::escape(std::wstring_view(text));
}

int integerContent(const DOMNode& node) {
    return Common::parseInt(Common::Xml::textContent(node));
}

// Starts inverted, with each minimum above its maximum, so the first point added sets all four
// limits and an untouched object can be told from one that holds a single point. Sizes count both
// ends: columns 2 to 4 give 4 - 2 + 1 = 3.
struct Bounds {
    int minColumn = INT_MAX, maxColumn = INT_MIN, minRow = INT_MAX, maxRow = INT_MIN;
    void add(const Point<int, 2>& p) {
        minColumn = std::min(minColumn, p.x);
        maxColumn = std::max(maxColumn, p.x);
        minRow = std::min(minRow, p.y);
        maxRow = std::max(maxRow, p.y);
    }
    bool empty() const { return minColumn > maxColumn; }
    /// (columns, rows); (1, 1) when nothing was added.
    Point<int, 2> size() const {
        if (empty())
            return Point<int, 2>{1, 1};
        return Point<int, 2>{maxColumn - minColumn + 1, maxRow - minRow + 1};
    }
};

Bounds boundsOf(const std::vector<Set*>& sets) {
    Bounds bounds;
    for (const Set* set : sets)
        bounds.add(set->getCanvasPosition());
    return bounds;
}

// Whether the UTF-8 text can be an element name (letters beyond ASCII are taken as letters).
bool isElementName(const std::string& name) {
    if (name.empty())
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        // Plain char may be signed, and a byte of a multi-byte UTF-8 character would then be
        // negative and fail the test against 0x80.
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
        const bool other = (c >= '0' && c <= '9') || c == '-' || c == '.';
        // Digits, '-' and '.' count only after the first character: "site-2" passes and "2site"
        // does not.
        if (!letter && !(i > 0 && other))
            return false;
    }
    return true;
}

// Both kinds of slash separate folders on every platform, so a path stored on Windows is also
// split correctly elsewhere.
bool isSeparator(wchar_t c) {
    return c == L'/' || c == L'\\';
}

}  // namespace

// The inter-set object exists from here on, which lets addSet and setUserStackHeightOverride use
// it without a check.
Configuration::Configuration() : m_interSet(std::make_shared<InterSet>(this)) {}

// Delegates to the default constructor first. The object then counts as constructed, so if reset
// throws on a bad document the destructor still runs and detaches the inter-set state.
Configuration::Configuration(const DOMNode* node, bool predatesMapperMasks, const std::wstring& filename)
    : Configuration() {
    reset(node, predatesMapperMasks, filename, &ScreenGeometryFactory::createScreenGeometry);
}

Configuration::~Configuration() {
    // Waits for a calculation of another thread before anything goes; the inter-set state may
    // outlive the configuration in a set's weak reference and must not point back to it.
    CriticalSectionLock::Scope lock(m_blendLock);
    m_interSet->detach();
    reset();
    m_screenGeometry.reset();
    m_unreadScreenElement.clear();
    m_authorAttributes.clear();
    m_filename.clear();
    m_qxrAddress.clear();
    m_interSet.reset();
    m_sets.clear();
}

bool Configuration::precalcFullResBlend(bool takeBlendLock) {
    return m_interSet->precalcFullResBlend(takeBlendLock);
}

// Destroys the sets and returns the blend settings named here to their defaults, a fixed blend
// mode included. The mode and overlaps are assigned directly instead of through their setters,
// since with no sets left there is nothing to lay out.
void Configuration::reset() {
    m_sets.clear();
    m_memoryLocation = MemoryLocation::kInvalidMemoryLocation;
    m_blendMode = BlendModeNone;
    m_planarHOverlap = DEFAULT_PLANAR_OVERLAP_PERCENT;
    m_planarVOverlap = DEFAULT_PLANAR_OVERLAP_PERCENT;
    m_fixedBlendMode = -1;
    m_filename.clear();
    m_qxrAddress.clear();
    m_userStackHeightOverride = -1;
    m_poseBlenderIgnoresOcclusions = false;
}

// Takes ownership of the set; null is ignored. A different set already stored under the same UID
// is destroyed and replaced. The planar layout is not recalculated here.
void Configuration::addSet(Set* set) {
    if (!set)
        return;
    set->setInterSet(m_interSet);
    std::unique_ptr<Set>& slot = m_sets[set->getUID()];
    // Adding a set that is already stored must not reach the reset: a unique_ptr reset to its own
    // pointer deletes the object and keeps the dangling address.
    if (slot.get() != set)
        slot.reset(set);
}

void Configuration::addSet(std::unique_ptr<Set> set) {
    addSet(set.release());
}

void Configuration::removeSet(const PlyraProjectorUID& uid) {
    m_sets.erase(uid);
}

// The map keeps ownership, so the pointer is good only until the set is removed, replaced under
// its UID, or cleared by a reset. An unknown UID gives null.
Set* Configuration::getSet(const PlyraProjectorUID& uid) const {
    const auto it = m_sets.find(uid);
    return it == m_sets.end() ? nullptr : it->second.get();
}

// The map key and the UID inside the set must agree, so the set is taken out, renamed and stored
// again under the new key. The set object itself stays at its address. If another set already has
// the new UID, it is destroyed; an unknown old UID changes nothing.
void Configuration::replaceUIDForSet(const PlyraProjectorUID& oldUid, const PlyraProjectorUID& newUid) {
    auto it = m_sets.find(oldUid);
    if (it == m_sets.end())
        return;
    std::unique_ptr<Set> set = std::move(it->second);
    m_sets.erase(it);
    set->setUID(newUid);
    m_sets[newUid] = std::move(set);
}

const SetMap& Configuration::getSets() const {
    return m_sets;
}

int Configuration::getSetCount() const {
    return static_cast<int>(m_sets.size());
}

BlendMode Configuration::getBlendMode() const {
    // Read once, so that the test against -1 (not fixed) and the returned value cannot disagree if
    // the field changes in between.
    const int fixed = m_fixedBlendMode;
    return static_cast<BlendMode>(fixed != -1 ? fixed : m_blendMode.load());
}

// While a mode is fixed, this still changes the underlying mode and the layout, but getBlendMode
// goes on returning the fixed one until fixBlendMode(false).
void Configuration::setBlendMode(BlendMode mode) {
    if (m_blendMode == mode)
        return;
    m_blendMode = mode;
    calculatePlanarBlendPositions();
}

void Configuration::fixBlendMode(bool fix) {
    m_fixedBlendMode = fix ? m_blendMode.load() : -1;
}

// An unchanged value skips the recalculation. The percentage is stored as given, even when it is
// out of range; usableOverlap limits it only for the layout.
void Configuration::setPlanarHOverlapPercent(double percent) {
    if (percent == m_planarHOverlap)
        return;
    m_planarHOverlap = percent;
    calculatePlanarBlendPositions();
}

void Configuration::setPlanarVOverlapPercent(double percent) {
    if (percent == m_planarVOverlap)
        return;
    m_planarVOverlap = percent;
    calculatePlanarBlendPositions();
}

// A value below the minimum is ignored and the former one stays, which also holds for a value read
// from a document.
void Configuration::setBlendUndershootCompensation(int pixels) {
    if (pixels >= MIN_BLEND_UNDERSHOOT_COMPENSATION)
        m_blendUndershootCompensation = pixels;
}

bool Configuration::getBlendEdgeResampling() const {
    return m_blendEdgeResampling;
}

void Configuration::setBlendEdgeResampling(bool resample) {
    m_blendEdgeResampling = resample;
}

std::uint64_t Configuration::getBlendPixelMemoryLimit() const {
    return m_blendPixelMemoryLimit;
}

void Configuration::setBlendPixelMemoryLimit(std::uint64_t limit) {
    m_blendPixelMemoryLimit = limit;
}

int Configuration::getProjectorCentricBlendExtrapolationLimit() const {
    return m_projectorCentricBlendExtrapolationLimit;
}

void Configuration::setProjectorCentricBlendExtrapolationLimit(int limit) {
    m_projectorCentricBlendExtrapolationLimit = limit;
}

// Accepts 0 up to the number of sets; anything else becomes -1, which means no override. With 4
// sets, 4 is kept and 5 turns into -1. As the range depends on the sets, they must be added before
// this is called.
void Configuration::setUserStackHeightOverride(int height) {
    if (height < 0 || height > getSetCount())
        height = -1;
    m_userStackHeightOverride = height;
    m_interSet->setUserStackHeightOverride(height);
}

std::string Configuration::getAuthorAttributeValue(const std::string& name) const {
    const auto it = m_authorAttributes.find(name);
    return it == m_authorAttributes.end() ? std::string() : it->second;
}

// The name is not checked here. One that cannot be an element name stays readable through
// getAuthorAttributeValue, but toXml leaves it out with a warning.
void Configuration::setAuthorAttribute(const std::string& name, const std::string& value) {
    m_authorAttributes[name] = value;
}

std::wstring Configuration::processPath(const std::wstring& path) const {
    return placePath(m_filename, path);
}

// Places a stored file beside the document, whatever folder it was stored with: for the document
// "/data/show/a.xml", the stored path "C:\old\geo.obj" becomes "/data/show/geo.obj". A document
// path that is not absolute yields the bare file name.
std::wstring Configuration::placePath(const std::wstring& documentPath, const std::wstring& storedPath) {
    // The base of the reverse iterator points just behind the last separator, or at the start of
    // the text when there is none, so a plain name is kept whole.
    const auto nameStart = std::find_if(storedPath.rbegin(), storedPath.rend(), isSeparator).base();
    std::wstring name(nameStart, storedPath.end());
    // These two name folders, not files, and ".." would lead out of the document's folder; with
    // the name cleared the result is the folder alone.
    if (name == L"." || name == L"..")
        name.clear();
    const bool absolute =
        (!documentPath.empty() && documentPath[0] == L'/') || (documentPath.size() >= 2 && documentPath[1] == L':' &&
                                                               ((documentPath[0] >= L'A' && documentPath[0] <= L'Z') ||
                                                                (documentPath[0] >= L'a' && documentPath[0] <= L'z')));
    if (!absolute)
        return name;
    const auto folderEnd = std::find_if(documentPath.rbegin(), documentPath.rend(), isSeparator).base();
    std::wstring folder(documentPath.begin(), folderEnd);
    if (folder.empty())  // "C:name": the drive alone
        folder = documentPath.substr(0, 2);
    return folder + name;
}

// ---- Planar layout ----

void Configuration::determineStacks(StackMap& stacks, Point<int, 2>& layout, int mode) const {
    // Mode -1 stands for the configuration's own mode. For any mode but planar the layout is 1 by
    // 1 and the stacks are left as they were passed in.
    const int effective = mode == -1 ? m_blendMode.load() : mode;
    if (effective != BlendModePlanar) {
        layout = Point<int, 2>{1, 1};
        return;
    }
    // Keyed by canvas position, so where several sets share one position the last of them in map
    // order stands for it in the grouping below.
    PositionMap positions;
    for (const auto& entry : m_sets)
        positions[entry.second->getCanvasPosition()] = entry.second.get();
    // Each round starts at the first position left, gathers everything connected to it into one
    // stack and removes it. The start itself is always gathered, so the map shrinks each time and
    // the loop ends.
    for (int number = 0; !positions.empty(); ++number) {
        std::vector<Set*>& stack = stacks[number];
        std::vector<Point<int, 2>> visited;
        addAdjacentProjectorsToStack(positions, positions.begin()->first, stack, visited);
        for (const Point<int, 2>& position : visited)
            positions.erase(position);
    }
    // Stacks count as layers of one picture only if they have the same shape. Sets at columns 0,
    // 1, 5 and 6 of one row give two stacks of 2 by 1; without the one at column 6 the shapes
    // differ, and all sets form a single stack of 6 by 1.
    if (!allStacksHaveSameLayout(stacks, layout))
        collectAllSetsInASingleStack(stacks, layout);
}

// Flood fill over neighbouring cells, diagonal ones included: (0,0), (1,1) and (2,1) end up in one
// stack, while (4,1) is two columns from the nearest and stays out. Each new position is searched
// from in turn, and the visited list keeps two neighbours from calling each other without end. The
// map must not change during the recursion, as the references passed down point into it.
void Configuration::addAdjacentProjectorsToStack(const PositionMap& positions, const Point<int, 2>& from,
                                                 std::vector<Set*>& stack, std::vector<Point<int, 2>>& visited) const {
    for (const auto& [position, set] : positions) {
        // In 64 bits: canvas positions read from a file may lie at the ends of the int range.
        const bool adjacent = std::llabs(static_cast<long long>(position.x) - from.x) <= 1 &&
                              std::llabs(static_cast<long long>(position.y) - from.y) <= 1;
        if (!stack.empty() && !adjacent)
            continue;
        if (std::find(visited.begin(), visited.end(), position) != visited.end())
            continue;
        visited.push_back(position);
        stack.push_back(set);
        addAdjacentProjectorsToStack(positions, position, stack, visited);
    }
}

// Compares the stacks by shape, wherever they lie on the canvas. The layout is taken from the
// first stack, even if a later one makes the result false, and is left unchanged when there are no
// stacks.
bool Configuration::allStacksHaveSameLayout(const StackMap& stacks, Point<int, 2>& layout) const {
    bool first = true;
    Point<int, 2> referenceSize{1, 1};
    std::set<Point<int, 2>> referenceCells;
    for (const auto& entry : stacks) {
        const std::vector<Set*>& stack = entry.second;
        if (stack.empty())
            return false;
        const Bounds bounds = boundsOf(stack);
        std::set<Point<int, 2>> cells;
        for (const Set* set : stack) {
            const Point<int, 2> p = set->getCanvasPosition();
            // Counted from the stack's own top left corner, so {(0,0), (1,0)} and {(5,3), (6,3)}
            // both become {(0,0), (1,0)}. The cells are compared as well as the size, because two
            // stacks of 2 by 2 may have their gaps in different places.
            cells.insert(Point<int, 2>{p.x - bounds.minColumn, p.y - bounds.minRow});
        }
        if (first) {
            referenceSize = bounds.size();
            referenceCells = std::move(cells);
            layout = referenceSize;
            first = false;
        } else if (!(bounds.size() == referenceSize) || cells != referenceCells) {
            return false;
        }
    }
    return true;
}

// Goes through all sets again, not the position map, so sets that share a position are all
// included. Gaps between them count as columns and rows of the layout.
void Configuration::collectAllSetsInASingleStack(StackMap& stacks, Point<int, 2>& layout) const {
    stacks.clear();
    std::vector<Set*>& stack = stacks[0];
    for (const auto& entry : m_sets)
        stack.push_back(entry.second.get());
    layout = boundsOf(stack).size();
}

// Limits an overlap so that the tile size in calculatePlanarBlendPositions stays positive and
// finite. The stored percentage is not changed. Finite negative values pass and leave gaps: -50 %
// with two tiles gives a width of 1 / 2.5 = 0.4 and a step of 0.6.
double Configuration::usableOverlap(double percent, int count, const char* direction) const {
    if (count <= 1)
        return 0.0;  // a single tile covers the canvas whatever the overlap
    if (std::isnan(percent) || percent == -std::numeric_limits<double>::infinity()) {
        LOG4CXX_WARN(log, "The " << direction << " planar overlap is not a number; 0 % is used for the layout");
        return 0.0;
    }
    // At this overlap the tiles would need no size at all (and beyond it a negative one).
    const double bound = 100.0 * count / (count - 1);
    if (percent >= bound) {
        const double held = bound * (1.0 - 1e-6);
        LOG4CXX_WARN(log, "The " << direction << " planar overlap of " << Common::numberToString(percent)
                                 << " % leaves no room for " << count << " tiles; " << Common::numberToString(held)
                                 << " % is used for the layout");
        return held;
    }
    return percent;
}

// Does nothing unless the underlying mode is planar and there are sets, so the setters can call it
// after any change.
void Configuration::calculatePlanarBlendPositions() {
    if (m_blendMode != BlendModePlanar || m_sets.empty())
        return;
    StackMap stacks;
    Point<int, 2> layout{1, 1};
    determineStacks(stacks, layout, -1);
    // Each stack covers the whole canvas by itself, from 0 to 1 in both directions, so sets at the
    // same place in different stacks get the same position.
    for (const auto& entry : stacks) {
        const std::vector<Set*>& stack = entry.second;
        const Bounds bounds = boundsOf(stack);
        const Point<int, 2> size = bounds.size();
        const double h = usableOverlap(m_planarHOverlap, size.x, "horizontal");
        const double v = usableOverlap(m_planarVOverlap, size.y, "vertical");
        // The overlap is a share of the tile, and the tiles together must span exactly 1. Two
        // columns at 20 % give a width of 1 / 1.8 = 0.5556 and a step of 0.8 * 0.5556 = 0.4444, so
        // the tiles run from 0 to 0.5556 and from 0.4444 to 1.
        const double tileWidth = 1.0 / (size.x - (size.x - 1) * h / 100.0);
        const double columnStep = (1.0 - h / 100.0) * tileWidth;
        const double tileHeight = 1.0 / (size.y - (size.y - 1) * v / 100.0);
        const double rowStep = (1.0 - v / 100.0) * tileHeight;
        for (Set* set : stack) {
            const Point<int, 2> p = set->getCanvasPosition();
            PlanarBlendPosition position;
            position.left = (p.x - bounds.minColumn) * columnStep;
            position.right = position.left + tileWidth;
            position.top = (p.y - bounds.minRow) * rowStep;
            position.bottom = position.top + tileHeight;
            set->getBlend()->setPlanarBlendPosition(position);
        }
    }
}

// Tells which grid the given mode would produce without switching to it or moving any set. Modes
// that have no grid, and configurations with at most one set, give 1 by 1.
Point<int, 2> Configuration::previewPlanarLayout(BlendMode mode) const {
    if (getSetCount() <= 1)
        return Point<int, 2>{1, 1};
    if (mode == BlendModePlanar) {
        StackMap stacks;
        Point<int, 2> layout{1, 1};
        determineStacks(stacks, layout, BlendModePlanar);
        return layout;
    }
    if (mode == BlendModeAdvancedPlanar)
        return getAdvancedPlanarLayout();
    return Point<int, 2>{1, 1};
}

Point<int, 2> Configuration::getPlanarLayout() const {
    return previewPlanarLayout(static_cast<BlendMode>(m_blendMode.load()));
}

// Estimates the grid from the mean tile size, since freely placed tiles need not follow canvas
// positions. Overlap makes tiles larger than an even share, so the count is rounded up: a mean
// width of 0.55 gives 1 / 0.55 = 1.82, hence 2 columns.
Point<int, 2> Configuration::getAdvancedPlanarLayout() const {
    if (m_sets.empty())
        return Point<int, 2>{1, 1};
    double widths = 0.0;
    double heights = 0.0;
    for (const auto& entry : m_sets) {
        const PlanarBlendPosition p = entry.second->getBlend()->getPlanarBlendPosition();
        // The absolute value lets a tile with swapped edges add to the sum instead of cancelling
        // another.
        widths += std::abs(p.right - p.left);
        heights += std::abs(p.bottom - p.top);
    }
    const double count = static_cast<double>(m_sets.size());
    // A mean extent of 0 (or one that is not finite) has no tile count; it counts as one tile.
    const auto tiles = [](double mean) {
        // Written as a negated comparison so that NaN is caught too. An infinite mean would
        // otherwise give 0 tiles.
        if (!(mean > 0.0) || !std::isfinite(mean))
            return 1;
        const double n = std::ceil(1.0 / mean);
        // Compared before the cast, because converting a double beyond the int range is undefined.
        return n >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(n);
    };
    return Point<int, 2>{tiles(widths / count), tiles(heights / count)};
}

// ---- Writing ----

std::wstring Configuration::toXml() const {
    Common::CWStringStream out;
    out.exceptions(std::ios::badbit);  // a part that cannot be added fails the save
    // This text has to open the Configuration element: the closing tag is written at the end, and
    // no opening one is written here.
    out << m_memoryLocation.toXml();
    if (!m_authorAttributes.empty()) {
        out << kIndent << L"<AuthorAttributes>\n";
        for (const auto& [name, value] : m_authorAttributes) {
            // The name becomes a tag and, unlike the value, cannot be escaped; a bad one would
            // make the whole document unreadable.
            if (!isElementName(name)) {
                LOG4CXX_WARN(log, "The author attribute '" << name << "' has no name XML allows and is not written");
                continue;
            }
            const std::string line =
                "<" + name + ">" + Common::Xml::escape(std::string_view(value)) + "</" + name + ">";
            const std::wstring wide = Common::utf8ToWide(line);
            // Converting there and back changes text that is not valid UTF-8, which shows that the
            // attribute could not be stored faithfully.
            if (Common::wideToUtf8(wide) != line) {
                LOG4CXX_WARN(log, "The author attribute " << name << " is not UTF-8 text and is not written");
                continue;
            }
            out << kIndent << kIndent << wide << L"\n";
        }
        out << kIndent << L"</AuthorAttributes>\n";
    }
    out << kIndent << formatWString(L"<QxrAddress>%s</QxrAddress>\n", escaped(m_qxrAddress));

    BlendMode written = static_cast<BlendMode>(m_blendMode.load());
    if (written == BlendModePlanar) {
        const Point<int, 2> layout = previewPlanarLayout(BlendModePlanar);
        // Planar is written only if the grid has exactly one cell per set. Two stacks of 2 by 1
        // have 2 cells for 4 sets and are saved as advanced planar, while a full 2 by 2 grid stays
        // planar. The mode in memory does not change. The product is taken in 64 bits because
        // widely scattered sets can make both sides large.
        if (static_cast<long long>(layout.x) * layout.y != getSetCount())
            written = BlendModeAdvancedPlanar;  // stacked layers or empty grid cells
    }
    std::string modeName;
    MarshalEnumToStringMap<BlendMode>::lookup(written, modeName);

    const std::wstring level2 = kIndent + kIndent;
    out << kIndent << L"<" << Blend::blendTag() << L">\n";
    out << level2 << formatWString(L"<Mode>%s</Mode>\n", modeName);
    out << level2 << formatWString(L"<PlanarHOverlap>%f</PlanarHOverlap>\n", m_planarHOverlap);
    out << level2 << formatWString(L"<PlanarVOverlap>%f</PlanarVOverlap>\n", m_planarVOverlap);
    out << level2
        << formatWString(L"<UseBlendUndershootCompensation>%d</UseBlendUndershootCompensation>\n",
                         m_useBlendUndershootCompensation ? 1 : 0);
    out << level2
        << formatWString(L"<PoseBlenderIgnoresOcclusions>%s</PoseBlenderIgnoresOcclusions>\n",
                         Common::Xml::boolText(m_poseBlenderIgnoresOcclusions));
    // Written under the other name on purpose: reading it back restores the flag but, unlike
    // BlendToMask, does not ask for the masks to be copied again.
    if (m_deprecatedBlendToMask)
        out << level2 << L"<BlendToMask_Deprecated>1</BlendToMask_Deprecated>\n";
    out << level2
        << formatWString(L"<BlendUndershootCompensation>%d</BlendUndershootCompensation>\n",
                         m_blendUndershootCompensation);
    out << level2 << formatWString(L"<BlendEdgeResampling>%d</BlendEdgeResampling>\n", m_blendEdgeResampling ? 1 : 0);
    // Left out when there is no override; the reader starts from -1, so a missing element gives
    // the same state back.
    if (m_userStackHeightOverride != -1)
        out << level2
            << formatWString(L"<UserStackHeightOverride>%d</UserStackHeightOverride>\n", m_userStackHeightOverride);
    out << kIndent << L"</" << Blend::blendTag() << L">\n";

    // A valid screen takes precedence. Otherwise the element kept by keepUnreadScreenElement goes
    // out as it is, already indented for this level.
    if (m_screenGeometry && m_screenGeometry->isValid())
        m_screenGeometry->serialize(out, 1);
    else
        out << m_unreadScreenElement;
    // The sets come after the blend element, so when this text is read back the mode is set while
    // there are no sets, and no positions are calculated over those the sets bring.
    for (const auto& entry : m_sets)
        out << indentAllLines(entry.second->toXml(), kIndent);
    out << L"</Configuration>\n";
    return out.str();
}

// ---- Reading ----

void Configuration::reset(const DOMNode* node, bool predatesMapperMasks, const std::wstring& filename,
                          const ScreenFactory& screenFactory) {
    // Clearing comes first because it also empties the file name, which each set read below
    // receives. If the node is then rejected, the previous content is already gone.
    reset();
    m_filename = filename;
    if (!node || node->getNodeType() != DOMNode::ELEMENT_NODE || Common::Xml::nodeName(*node) != L"Configuration")
        HALVANE_THROW(HalvaneParseException, L"Not a Configuration DOM element");
    m_memoryLocation = MemoryLocation(node);

    // Both are only collected while the children are read and applied after the loop, since the
    // sets they concern may follow later in the document.
    bool blendToMaskRequested = false;
    int stackHeightOverride = -1;
    for (const DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling()) {
        const std::wstring name = Common::Xml::nodeName(*child);
        if (name == L"Set") {
            // A second set with the same UID replaces the first.
            addSet(std::make_unique<Set>(child, m_interSet, m_filename));
        } else if (name == L"AuthorAttributes") {
            // A repeated element replaces the earlier attributes instead of adding to them.
            m_authorAttributes.clear();
            for (const DOMNode* attribute = child->getFirstChild(); attribute;
                 attribute = attribute->getNextSibling()) {
                const std::string attributeName = Common::wideToUtf8(Common::Xml::nodeName(*attribute));
                // DOM gives nodes that are not elements names such as "#text" and "#comment"; this
                // skips the white space between the attributes.
                if (attributeName.empty() || attributeName[0] == '#')
                    continue;
                m_authorAttributes[attributeName] = Common::wideToUtf8(Common::Xml::textContent(*attribute));
            }
        } else if (name == L"QxrAddress") {
            m_qxrAddress = Common::Xml::textContent(*child);
        } else if (name == Blend::blendTag()) {
            readBlendElement(*child, blendToMaskRequested, stackHeightOverride);
        } else if (name == ScreenGeometryXmlHelper::rootNodeName() && screenFactory) {
            // Without a factory the screen element falls through to the unknown elements and is
            // only logged.
            readScreenElement(*child, screenFactory);
        } else {
            LOG4CXX_DEBUG(log, "Unknown element found; '" << Common::wideToUtf8(name) << "'");
        }
    }

    // Needs all sets in place. A BlendToMask request causes both copies, blend masks first; an
    // older document without that request gets only the mapper masks.
    if (blendToMaskRequested)
        m_interSet->copyMasksToBlendMasks();
    if (predatesMapperMasks || blendToMaskRequested)
        m_interSet->copyMasksToMapperMasks();
    setUserStackHeightOverride(stackHeightOverride);
}

// Works in two steps that fail differently. If no screen object can be created, the element is
// kept as text and loading goes on; if the created object cannot read its data, the whole load
// fails.
void Configuration::readScreenElement(const DOMNode& node, const ScreenFactory& screenFactory) {
    std::shared_ptr<IScreenGeometry> screen;
    try {
        if (node.getNodeType() != DOMNode::ELEMENT_NODE)
            HALVANE_THROW(HalvaneParseException, L"");
        const std::string type = Common::wideToUtf8(Common::Xml::requiredAttribute(
            static_cast<const DOMElement&>(node), ScreenGeometryXmlHelper::classTypeNodeName(), L""));
        screen = screenFactory(type);
        if (!screen)
            HALVANE_THROW(HalvaneParseException, L"");
    } catch (...) {
        // A screen of a kind this build does not know gives no screen, and the rest of the
        // document reads. Its element is kept as it stands and written back, so that a save
        // does not drop a screen a later build reads.
        LOG4CXX_ERROR(log, "Caught unknown exception deserializing "
                               << Common::wideToUtf8(ScreenGeometryXmlHelper::rootNodeName())
                               << " node; expected malformed XML or incompatible version");
        if (node.getNodeType() == DOMNode::ELEMENT_NODE)
            keepUnreadScreenElement(static_cast<const DOMElement&>(node));
        return;
    }
    // A screen the reader cannot read fails the load with the reader's message: a half-read
    // screen would report itself valid and be saved back as a different one. It is read into
    // its own object and only taken once the read succeeded.
    try {
        screen->deserialize(const_cast<DOMNode*>(&node));
    } catch (const std::exception& e) {  // a reader's slip outside the family still fails the load in it
        // Any standard exception leaves as a HalvaneParseException with the same message, so
        // callers have one type to handle.
        HALVANE_THROW(HalvaneParseException, Common::utf8ToWide(e.what()));
    }
    m_screenGeometry = std::move(screen);
    // Drops text kept from an earlier screen element, which would otherwise be written out if this
    // screen later stopped being valid.
    m_unreadScreenElement.clear();
}

// Turns the element into text that toXml can insert unchanged. It is called from within a catch
// block, so the exception for too deep nesting leaves readScreenElement and fails the load.
void Configuration::keepUnreadScreenElement(const DOMElement& element) {
    if (elementDepth(element) - 1 > kMaximumStoredDepth)  // the levels inside the screen element
        HALVANE_THROW(HalvaneParseException, L"The screen description is nested more than " +
                                                 std::to_wstring(kMaximumStoredDepth) + L" levels deep");
    std::wostringstream out;
    // A new stream takes the global locale, which could put grouping marks into numbers.
    out.imbue(std::locale::classic());
    writeElement(out, element, 1, kIndent);
    m_unreadScreenElement = out.str();
}

void Configuration::readBlendElement(const DOMNode& blend, bool& blendToMaskRequested, int& stackHeightOverride) {
    for (const DOMNode* child = blend.getFirstChild(); child; child = child->getNextSibling()) {
        const std::wstring name = Common::Xml::nodeName(*child);
        if (name == L"Mode") {
            BlendMode mode = BlendModeNone;
            MarshalEnumFromStringMapInsensitive<BlendMode>::lookup(Common::wideToUtf8(Common::Xml::textContent(*child)),
                                                                   mode);
            setBlendMode(mode);
        } else if (name == L"PlanarHOverlap") {
            // Assigned directly, so no layout is calculated here. The value is rounded to float
            // precision: 0.1 is held as about 0.10000000149.
            m_planarHOverlap = static_cast<float>(Common::parseDouble(Common::Xml::textContent(*child)));
        } else if (name == L"PlanarVOverlap") {
            m_planarVOverlap = static_cast<float>(Common::parseDouble(Common::Xml::textContent(*child)));
        } else if (name == L"UseBlendUndershootCompensation") {
            // Only 1 switches the option on; any other number means off.
            m_useBlendUndershootCompensation = integerContent(*child) == 1;
        } else if (name == L"BlendUndershootCompensation") {
            setBlendUndershootCompensation(integerContent(*child));
        } else if (name == L"BlendToMask") {
            m_deprecatedBlendToMask = integerContent(*child) == 1;
            // Once made, the request stands: a later BlendToMask of 0 clears the flag but not the
            // request.
            blendToMaskRequested = blendToMaskRequested || m_deprecatedBlendToMask;
        } else if (name == L"BlendToMask_Deprecated") {
            m_deprecatedBlendToMask = integerContent(*child) == 1;
        } else if (name == L"BlendEdgeResampling") {
            m_blendEdgeResampling = integerContent(*child) == 1;
        } else if (name == L"UserStackHeightOverride") {
            // Handed back unchecked, because the valid range depends on how many sets the document
            // has; the caller passes it to setUserStackHeightOverride at the end.
            stackHeightOverride = integerContent(*child);
        } else if (name == L"PoseBlenderIgnoresOcclusions") {
            m_poseBlenderIgnoresOcclusions = Common::Xml::parseBool(Common::Xml::textContent(*child), false);
        } else {
            LOG4CXX_DEBUG(log, "Unknown element found; '" << Common::wideToUtf8(name) << "'");
        }
    }
}

}  // namespace PlyraControl
