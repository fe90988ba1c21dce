/*
 * Keeps the tiling settings of a forward map, meaning the input window, its position, the input
 * resolution and the blend percents, and moves them to and from XML. setTiling derives the window
 * from a tile layout. writeWarpElement and readWarpElement handle the shared part of the element
 * and leave the geometry to a callback, which runs between the tiling and the gain correction when
 * writing and wherever its tag turns up when reading. buildFromText parses a text and passes its
 * root element to build.
 */
#include "PlyraControl/warp/ForwardMap.h"

#include "PlyraControl/warp/ForwardMapProxy.h"
#include "PlyraControl/PlyraException.h"
#include "Common/Format.h"
#include "Common/Numbers.h"
#include "Common/Utf.h"
#include "Common/XmlParse.h"
#include "Common/XmlText.h"
#include "XmlReaderKit/XMLUtil.h"

#include <algorithm>
#include <climits>
#include <cmath>

using namespace xercesc;

namespace {

// Above this the default number format writes an exponent (1e+06), which a whole-number reader
// stops at.
constexpr int kLargestPlainVerticalPercent = 999999;

// A count of 0 or less adds nothing; without the test, a negative one would turn into a huge
// size_t.
void appendTabs(std::wstring& text, int count) {
    if (count > 0)
        text.append(static_cast<std::size_t>(count), L'\t');
}

// Truncates toward zero; a value an int cannot hold is a caller's mistake.
int truncateToInt(double value) {
    // The bounds are one wider than int because the fraction is cut off: 2147483647.5 still gives
    // INT_MAX. Written as a negated test so that NaN, which fails both comparisons, is refused
    // too.
    if (!(value > double(INT_MIN) - 1.0 && value < double(INT_MAX) + 1.0))
        PLYRA_THROW(PlyraException::InvalidArgument, L"Tiling values out of range");
    return static_cast<int>(value);
}

// A required whole-number attribute; negative values give `fallback`.
int sizeAttribute(const DOMElement& element, const wchar_t* elementName, const wchar_t* name, int fallback) {
    const int value =
        Common::Xml::requiredIntAttribute(element, name, Common::Xml::notSpecifiedMessage(elementName, name));
    // Only negative values are replaced; 0 is kept as it stands.
    return value < 0 ? fallback : value;
}

}  // namespace

// The input window starts out as large as the whole input.
ForwardMap::ForwardMap(const Point<int, 2>& resolution)
    : m_inputWindowSize(resolution), m_inputResolution(resolution) {}

// The fields are listed by hand here and again in operator=, so a new field has to be added to
// both.
ForwardMap::ForwardMap(const ForwardMap& other)
    : IForwardMap(other), m_gainCorrected(other.m_gainCorrected), m_tilingEnabled(other.m_tilingEnabled),
      m_applyWarpShift(other.m_applyWarpShift), m_inputWindowSize(other.m_inputWindowSize),
      m_inputWindowPosition(other.m_inputWindowPosition), m_inputResolution(other.getInputResolution()),
      m_hBlendPercent(other.m_hBlendPercent), m_vBlendPercent(other.m_vBlendPercent),
      m_warpLatencyOverride(other.m_warpLatencyOverride) {}

ForwardMap& ForwardMap::operator=(const ForwardMap& other) {
    if (this != &other) {
        m_gainCorrected = other.m_gainCorrected;
        m_tilingEnabled = other.m_tilingEnabled;
        m_applyWarpShift = other.m_applyWarpShift;
        m_inputWindowSize = other.m_inputWindowSize;
        m_inputWindowPosition = other.m_inputWindowPosition;
        m_inputResolution = other.getInputResolution();
        m_hBlendPercent = other.m_hBlendPercent;
        m_vBlendPercent = other.m_vBlendPercent;
        m_warpLatencyOverride = other.m_warpLatencyOverride;
    }
    return *this;
}

ForwardMap::~ForwardMap() = default;

Point<int, 2> ForwardMap::getInputResolution() const {
    return m_inputResolution;
}

std::unique_ptr<MeshProxy> ForwardMap::createProxy(const std::string& name, bool cacheForward,
                                                   bool cacheReverse) const {
    return std::make_unique<ForwardMapProxy>(Common::utf8ToWide(name), *this, cacheForward, cacheReverse);
}

void ForwardMap::setTilingEnabled(bool enabled) {
    m_tilingEnabled = enabled;
}

std::wstring ForwardMap::toXml() const {
    Common::CWStringStream out;
    toXml(out, 0, false, L"0", false);
    return out.str();
}

// Both points hold the row in x and the column in y, and tile counts from 1. Everything that can
// throw is computed before the first member changes, so refused values leave the map as it was.
void ForwardMap::setTiling(const Point<int, 2>& tiles, const Point<int, 2>& tile, const Point<int, 2>& inputResolution,
                           double vBlendPercent, double hBlendPercent) {
    const int rows = tiles.x;
    const int columns = tiles.y;
    const double fh = hBlendPercent / 100.0;
    const double fv = vBlendPercent / 100.0;
    // Neighbours overlap by the fraction fh, so n columns span n - (n - 1) * fh tile widths: 2
    // columns at 25 percent span 1.75, and a single column spans 1 whatever the percent.
    const double tilesAcross = columns + fh - columns * fh;
    const double tilesDown = rows + fv - rows * fv;
    // Large overlaps can push the span to 0 or below: 3 columns at 200 percent give 3 + 2 - 6 =
    // -1. The negated comparisons catch NaN as well, before the span is used as a divisor.
    if (rows < 1 || columns < 1 || !(tilesAcross > 0.0) || !(tilesDown > 0.0) || !std::isfinite(tilesAcross) ||
        !std::isfinite(tilesDown))
        PLYRA_THROW(PlyraException::InvalidArgument, L"Invalid tiling specified for forward map");

    // Adding 0.5 before truncating rounds a positive size to the nearest pixel: 1750 pixels over
    // 1.75 tiles gives a tile width of 1000.
    const int tileWidth = truncateToInt(inputResolution.x / tilesAcross + 0.5);
    const int tileHeight = truncateToInt(inputResolution.y / tilesDown + 0.5);
    // The distance between the starts of two neighbouring tiles, which is the tile less its
    // overlap: 1000 at 25 percent gives 750. It stays a double so that rounding happens once per
    // position and does not add up over the columns.
    const double stepX = tileWidth - tileWidth * fh;
    const double stepY = tileHeight - tileHeight * fv;
    const Point<int, 2> position(truncateToInt((tile.y - 1) * stepX + 0.5), truncateToInt((tile.x - 1) * stepY + 0.5));
    // Start of the last column, found with the same rounding as the position, so the two agree for
    // the last tile.
    const int lastX = truncateToInt((columns - 1) * stepX + 0.5);
    const int lastY = truncateToInt((rows - 1) * stepY + 0.5);

    m_hBlendPercent = hBlendPercent;
    m_vBlendPercent = vBlendPercent;
    setTilingEnabled(true);
    m_applyWarpShift = false;
    m_inputResolution = inputResolution;
    // Measured from the last tile's start instead of taken from tileWidth, so the last window ends
    // exactly at the input's edge. For 1000 pixels in 3 columns without overlap, tileWidth is 333,
    // the last start 666 and the window 334.
    m_inputWindowSize = Point<int, 2>(inputResolution.x - lastX, inputResolution.y - lastY);
    m_inputWindowPosition = position;
}

void ForwardMap::writeWarpElement(std::wostream& out, int indent, const std::wstring& tag, const std::wstring& version,
                                  bool writeVersion, const GeometryWriter& writeGeometry) const {
    using Common::formatWString;
    using Common::Xml::boolText;
    const Point<int, 2> resolution = getInputResolution();

    std::wstring head;
    appendTabs(head, indent);
    // The same tag closes the element in the tail, so opening and closing names always match.
    head += writeVersion ? L"<" + tag + L" version='" + version + L"'>\n" : L"<" + tag + L">\n";
    appendTabs(head, indent + 1);
    head += formatWString(L"<Tiling enabled=\"%s\" applyWarpShift=\"%s\">\n", boolText(m_tilingEnabled),
                          boolText(m_applyWarpShift));
    appendTabs(head, indent + 2);
    head += formatWString(L"<InputWindowSize width=\"%d\" height=\"%d\"/>\n", m_inputWindowSize.x, m_inputWindowSize.y);
    appendTabs(head, indent + 2);
    head +=
        formatWString(L"<InputWindowPosition x=\"%d\" y=\"%d\"/>\n", m_inputWindowPosition.x, m_inputWindowPosition.y);
    appendTabs(head, indent + 2);
    head += L"<BlendPercent horizontal=\"" + Common::numberToWString(m_hBlendPercent) + L"\" vertical=\"" +
            Common::numberToWString(m_vBlendPercent) + L"\"/>\n";
    appendTabs(head, indent + 2);
    head += formatWString(L"<InputResolution width=\"%d\" height=\"%d\"/>\n", resolution.x, resolution.y);
    appendTabs(head, indent + 1);
    head += L"</Tiling>\n";
    // The head must reach the stream before writeGeometry runs, since that writes to the same
    // stream; otherwise the geometry would come ahead of its opening tag.
    out << head;

    writeGeometry(out, indent + 1);

    std::wstring tail;
    appendTabs(tail, indent + 1);
    tail += formatWString(L"<GainCorrection value=\"%s\"/>\n", boolText(m_gainCorrected));
    appendTabs(tail, indent);
    tail += L"</" + tag + L">\n";
    out << tail;
}

void ForwardMap::readWarpElement(const DOMElement& element, const Point<int, 2>& resolution,
                                 const std::wstring& geometryTag, const GeometryReader& readGeometry) {
    using namespace Common::Xml;
    // Collected in locals and stored after the loop. A part that is absent from the element
    // therefore gets the value set here, not the one the map held before: the full resolution,
    // position (0, 0) or 25 percent.
    Point<int, 2> windowSize = resolution;
    Point<int, 2> windowPosition(0, 0);
    Point<int, 2> inputResolution = resolution;
    double hPercent = 25.0;
    double vPercent = 25.0;

    // Children may come in any order and unknown names are passed over. If Tiling or
    // GainCorrection is absent, its flags keep their present values, because they are set directly
    // and not through the locals.
    for (const DOMElement* child = firstChildElement(element); child; child = nextSiblingElement(*child)) {
        const std::wstring name = nodeName(*child);
        if (name == geometryTag) {
            readGeometry(*child);
        } else if (name == L"Tiling") {
            setTilingEnabled(boolAttribute(*child, L"enabled", false));
            m_applyWarpShift = boolAttribute(*child, L"applyWarpShift", false);
            for (const DOMElement* item = firstChildElement(*child); item; item = nextSiblingElement(*item)) {
                const std::wstring itemName = nodeName(*item);
                if (itemName == L"InputWindowSize") {
                    // A negative width or height stands for the resolution passed in, each on its
                    // own: width -1 and height 600 give the full width and 600.
                    windowSize.x = sizeAttribute(*item, L"InputWindowSize", L"width", resolution.x);
                    windowSize.y = sizeAttribute(*item, L"InputWindowSize", L"height", resolution.y);
                } else if (itemName == L"InputWindowPosition") {
                    // Unlike the sizes, a negative position is kept.
                    windowPosition.x =
                        requiredIntAttribute(*item, L"x", notSpecifiedMessage(L"InputWindowPosition", L"x"));
                    windowPosition.y =
                        requiredIntAttribute(*item, L"y", notSpecifiedMessage(L"InputWindowPosition", L"y"));
                } else if (itemName == L"BlendPercent") {
                    // Stored files hold the vertical percent as a whole number: its fraction is dropped.
                    const float horizontal = static_cast<float>(requiredDoubleAttribute(
                        *item, L"horizontal", notSpecifiedMessage(L"BlendPercent", L"horizontal")));
                    // Read as an integer while the horizontal percent goes through float, so 12.5
                    // survives as horizontal but not as vertical.
                    const int vertical =
                        requiredIntAttribute(*item, L"vertical", notSpecifiedMessage(L"BlendPercent", L"vertical"));
                    hPercent = horizontal < 0.0f ? 0.0 : double(horizontal);
                    // Clamped to the largest whole number the writer writes in plain digits, so
                    // that a saved file reads back to the same percent.
                    vPercent = vertical < 0 ? 0.0 : double(std::min(vertical, kLargestPlainVerticalPercent));
                } else if (itemName == L"InputResolution") {
                    inputResolution.x = sizeAttribute(*item, L"InputResolution", L"width", resolution.x);
                    inputResolution.y = sizeAttribute(*item, L"InputResolution", L"height", resolution.y);
                }
            }
        } else if (name == L"GainCorrection") {
            m_gainCorrected = boolAttribute(*child, L"value", true);
        }
    }

    // Reached only once the whole element has been read, so an exception in the loop leaves these
    // five members unchanged.
    m_inputWindowSize = windowSize;
    m_inputWindowPosition = windowPosition;
    m_hBlendPercent = hPercent;
    m_vBlendPercent = vPercent;
    m_inputResolution = inputResolution;
}

// The node type is tested before the static_cast, which checks nothing itself. A null pointer or
// another kind of node, such as text or a comment, gives nullptr.
const DOMElement* ForwardMap::asElement(const DOMNode* node) {
    if (!node || node->getNodeType() != DOMNode::ELEMENT_NODE)
        return nullptr;
    return static_cast<const DOMElement*>(node);
}

void ForwardMap::buildFromText(const std::string& xml, const Point<int, 2>& resolution) {
    XMLUtil& xmlUtil = XMLUtil::getInstance();
    // Xerces has to be initialised before it can parse, so this comes ahead of parseUtf8.
    xmlUtil.initializeXML();
    // Holds the document for this call only. The root element passed to build belongs to it, so
    // build must copy what it needs and keep no DOM pointers.
    const Common::Xml::DocumentPtr document(xmlUtil.parseUtf8(xml));
    build(document->getDocumentElement(), resolution);
}
