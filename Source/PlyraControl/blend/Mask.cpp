/*
 * Holds a mask outline as a ring of heap-allocated curves and turns it into XML, an image or a
 * device snapshot. Each curve refers to its successor by a raw pointer, so code that puts new
 * curves into the list must call relink() before the outline is evaluated. Reading from a node,
 * from text or from a paste ends in readElement(), which swaps in a finished list. Rendering first
 * asks whether the outline still covers the whole frame and computes a real image only when it
 * does not. Control points are identified by address, so replacing the curves invalidates the
 * pointers handed out before.
 */
#include "PlyraControl/blend/Mask.h"

#include "PlyraControl/blend/MaskingImage.h"
#include "PlyraControl/blend/XmlValues.h"
#include "Devices/Images.h"
#include "Common/HalvaneException.h"
#include "Common/Numbers.h"
#include "Common/Utf.h"
#include "Common/XmlParse.h"
#include "Common/XmlText.h"

#include <cfloat>
#include <cmath>

using PlyraMasking::MaskCurve;

namespace {

const wchar_t* const kFailedToParse = L"Failed to parse xml into mask";

}  // namespace

Mask::Mask(PlyraControl::Set* set, Point<int, 2> resolution, bool withOutline, Type type)
    : m_set(set), m_resolution(resolution), m_type(type) {
    // A virtual call inside a constructor runs Mask's own reset(), even while a derived object is
    // being built.
    if (withOutline)
        reset();
}

Mask::Mask(PlyraControl::Set* set, const xercesc::DOMNode* node, Point<int, 2> resolution, Type type)
    : m_set(set), m_resolution(resolution), m_type(type) {
    readElement(node);
}

Mask::Mask(PlyraControl::Set* set, const std::string& xmlText, Point<int, 2> resolution, Type type)
    : m_set(set), m_resolution(resolution), m_type(type) {
    Common::Xml::DocumentPtr document;
    try {
        document = Common::Xml::parseText(std::string_view(xmlText));
    } catch (const HalvaneParseException&) {
        // The parser's own error is replaced, so callers have a single message to handle.
        HALVANE_THROW(HalvaneParseException, kFailedToParse);
    }
    // The document is a local that stays alive during this call; the curves take over numbers and
    // names and keep no reference to the nodes.
    readElement(document->getDocumentElement());
}

// Rebuilds each curve point by point instead of using MaskCurve's copy constructor, which would
// also carry over the next pointer into the other mask's ring. The final relink() closes the ring
// among the new curves.
Mask::Mask(const Mask& other)
    : m_set(other.m_set), m_resolution(other.m_resolution), m_inverted(other.m_inverted), m_type(other.m_type) {
    for (const auto& curve : other.m_curves) {
        auto copy = std::make_unique<MaskCurve>();
        for (int i = 0; i < curve->numPoints(); ++i)
            copy->addPoint(curve->getT(i), *curve->getPos(i));
        m_curves.push_back(std::move(copy));
    }
    relink();
}

Mask& Mask::operator=(const Mask& other) {
    if (this != &other) {
        // Copying first means that an exception leaves this mask as it was. The swapped curves are
        // already linked to each other and do not move on the heap, so no relink() is needed; the
        // old curves and their point objects die with the local copy.
        Mask copy(other);
        m_curves.swap(copy.m_curves);
        m_set = other.m_set;
        m_resolution = other.m_resolution;
        m_inverted = other.m_inverted;
        m_type = other.m_type;
    }
    return *this;
}

Mask::~Mask() = default;

void Mask::reset() {
    const double w = m_resolution.x;
    const double h = m_resolution.y;
    // Each row holds a corner and the middle of the edge that leaves it. The end of the edge is
    // not stored, because the next curve's first point supplies it at t = 1. For 1920 x 1080 the
    // first curve stores (0, 0) and (960, 0) and closes at (1920, 0). isEmptyMask() depends on
    // this order of edges and on two points per curve.
    const Point<double, 2> corners[4][2] = {
        {{0.0, 0.0}, {w * 0.5, 0.0}},
        {{w, 0.0}, {w, h * 0.5}},
        {{w, h}, {w * 0.5, h}},
        {{0.0, h}, {0.0, h * 0.5}},
    };
    CurveList curves;
    for (const auto& edge : corners) {
        auto curve = std::make_unique<MaskCurve>();
        curve->addPoint(0.0, edge[0]);
        curve->addPoint(0.5, edge[1]);
        curves.push_back(std::move(curve));
    }
    m_curves.swap(curves);
    relink();
}

void Mask::clear() {
    m_curves.clear();
}

int Mask::getNumCurves() const {
    return static_cast<int>(m_curves.size());
}

// Ignores null, so that the other methods can dereference every entry of the list without a check.
void Mask::addCurve(std::unique_ptr<MaskCurve> curve) {
    if (!curve)
        return;
    m_curves.push_back(std::move(curve));
    relink();
}

const MaskCurve* Mask::getCurve(int index) const {
    if (index < 0 || index >= getNumCurves())
        return nullptr;
    return m_curves[static_cast<std::size_t>(index)].get();
}

// Curve i gets curve i + 1 as its successor and the last one gets the first: with four curves, 3
// leads to 0. A single curve becomes its own successor. The pointers survive growth of the vector,
// since only the unique_ptrs move.
void Mask::relink() {
    const std::size_t n = m_curves.size();
    for (std::size_t i = 0; i < n; ++i)
        m_curves[i]->setNextCurve(m_curves[(i + 1) % n].get());
}

bool Mask::isEmptyMask() const {
    if (m_curves.size() != 4)
        return false;
    for (const auto& curve : m_curves) {
        if (curve->numPoints() != 2)
            return false;
    }
    const double w = m_resolution.x;
    const double h = m_resolution.y;
    auto p = [this](int curve, int point) { return *m_curves[static_cast<std::size_t>(curve)]->getPos(point); };
    // Tests the edges in the order reset() writes them, against the limits y = 0, x = w, y = h and
    // x = 0. Points beyond the frame still pass, while moving the first edge's midpoint from y = 0
    // to y = 5 fails the test.
    return p(0, 0).x <= 0 && p(0, 0).y <= 0 && p(0, 1).y <= 0 && p(1, 0).x >= w && p(1, 0).y <= 0 && p(1, 1).x >= w &&
           p(2, 0).x >= w && p(2, 0).y >= h && p(2, 1).y >= h && p(3, 0).x <= 0 && p(3, 0).y >= h && p(3, 1).x <= 0;
}

Point<double, 2> Mask::eval(int curve, double t) {
    if (curve < 0 || curve >= getNumCurves())
        return {0.0, 0.0};
    return m_curves[static_cast<std::size_t>(curve)]->eval(t);
}

bool Mask::isPointOnCurve(const Point<double, 2>* point, int curve) const {
    if (curve < 0 || curve >= getNumCurves())
        return false;
    return m_curves[static_cast<std::size_t>(curve)]->isPointOnCurve(point);
}

double Mask::getTForPoint(const Point<double, 2>* point) const {
    for (int i = 0; i < getNumCurves(); ++i) {
        if (!isPointOnCurve(point, i))
            continue;
        const double t = m_curves[static_cast<std::size_t>(i)]->getT(point);
        // A curve also reports its successor's first point as lying on it, but cannot give a t for
        // it and answers -1. The search then goes on to the owner: for the corner that starts
        // curve 1, curve 0 yields -1 and curve 1 yields 0 in the default outline.
        if (t >= 0.0)
            return t;
    }
    return -1.0;
}

bool Mask::isPointACusp(const Point<double, 2>* point) const {
    for (const auto& curve : m_curves) {
        // Compares addresses, not coordinates. The count is checked first because getPos(0) is
        // null for an empty curve and would match a null argument.
        if (curve->numPoints() > 0 && curve->getPos(0) == point)
            return true;
    }
    return false;
}

// A corner shared by two curves appears once, under the curve that starts there, so the default
// outline yields 8 pointers. They remain owned by the curves.
std::vector<Point<double, 2>*> Mask::getCtrlPts() {
    std::vector<Point<double, 2>*> points;
    for (const auto& curve : m_curves) {
        for (int i = 0; i < curve->numPoints(); ++i)
            points.push_back(curve->getPos(i));
    }
    return points;
}

Point<double, 2>* Mask::addPoint(Point<double, 2> p, int curve, double t) {
    if (curve >= 0 && curve < getNumCurves() && t >= 0.0 && t <= 1.0)
        return m_curves[static_cast<std::size_t>(curve)]->addPoint(t, p);

    // Without a usable curve and t, the nearest sample on the outline decides, and the new point
    // is placed on that sample rather than at p.
    double best = FLT_MAX;
    int bestCurve = -1;
    double bestT = 0.0;
    Point<double, 2> bestPosition;
    for (int i = 0; i < getNumCurves(); ++i) {
        // Samples run from t = 0 to 0.99; t = 1 is left out because the curve closes there on its
        // successor's first point.
        for (int j = 0; j < 100; ++j) {
            const double sampleT = j * 0.01;
            const Point<double, 2> sample = m_curves[static_cast<std::size_t>(i)]->eval(sampleT);
            const double distance = (sample - p).length();
            if (distance < best) {
                best = distance;
                bestCurve = i;
                bestT = sampleT;
                bestPosition = sample;
            }
        }
    }
    if (bestCurve < 0)
        return nullptr;
    // A sample at exactly the t of an existing point replaces that point object, so a pointer to
    // the old one must not be used afterwards.
    return m_curves[static_cast<std::size_t>(bestCurve)]->addPoint(bestT, bestPosition);
}

// Offers the pointer to every curve, and those that do not own it ignore it. Corners stay, because
// a curve never deletes its first point.
void Mask::deletePoint(Point<double, 2>* point) {
    for (const auto& curve : m_curves)
        curve->deletePoint(point);
}

// Passing half the size as the axis turns y into h - y and x into w - x; at height 1080, y = 100
// becomes 980. One flag alone reverses the direction in which the ring runs, both together turn
// the outline by 180 degrees.
void Mask::mirrorPoints(bool vertical, bool horizontal) {
    for (const auto& curve : m_curves) {
        if (vertical)
            curve->mirrorVert(m_resolution.y * 0.5);
        if (horizontal)
            curve->mirrorHoriz(m_resolution.x * 0.5);
    }
}

std::wstring Mask::tagOfType(int type) {
    switch (type) {
    case ProjectorMask: return maskTag();
    case BlendMask: return blendMaskTag();
    case MapperMask: return mapperMaskTag();
    case ScreenMask: return screenMaskTag();
    default: return L"UnknownMaskType";
    }
}

std::wstring Mask::getTag() const {
    return tagOfType(m_type);
}

const std::wstring& Mask::maskTag() {
    static const std::wstring tag = L"Mask";
    return tag;
}

const std::wstring& Mask::blendMaskTag() {
    static const std::wstring tag = L"BlendMask";
    return tag;
}

const std::wstring& Mask::mapperMaskTag() {
    static const std::wstring tag = L"MapperMask";
    return tag;
}

const std::wstring& Mask::screenMaskTag() {
    static const std::wstring tag = L"ScreenMask";
    return tag;
}

void Mask::toXml(std::wostream& out, int indent, std::wstring version, bool withSize) const {
    const std::wstring tabs(static_cast<std::size_t>(indent > 0 ? indent : 0), L'\t');
    const std::wstring tag = getTag();
    out << tabs << L'<' << tag;
    if (withSize) {
        out << L" width='" << std::to_wstring(m_resolution.x) << L"' height='" << std::to_wstring(m_resolution.y)
            << L"' version='" << Common::Xml::escape(version) << L"'>";
    } else {
        out << L'>';
    }
    out << L'\n';
    // The element is written only for an inverted mask.
    if (m_inverted)
        out << tabs << L"\t<Inverted value=\"true\" />\n";
    for (const auto& curve : m_curves)
        PlyraMasking::writeMaskCurve(*curve, out, indent + 1);
    out << tabs << L"</" << tag << L">\n";
}

Mask::CurveList Mask::readCurves(const xercesc::DOMNode& element, Point<int, 2> resolution, bool& inverted) {
    int writtenWidth = 0;
    int writtenHeight = 0;
    if (element.getNodeType() == xercesc::DOMNode::ELEMENT_NODE) {
        const auto& asElement = static_cast<const xercesc::DOMElement&>(element);
        writtenWidth = PlyraControl::XmlValues::intAttribute(asElement, L"width");
        writtenHeight = PlyraControl::XmlValues::intAttribute(asElement, L"height");
    }
    // One scale per axis is derived from the mask's resolution and the size written in the
    // element, which stays 0 when the node is not an element.
    const double sx = PlyraControl::XmlValues::scaleFromWrittenSize(resolution.x, writtenWidth);
    const double sy = PlyraControl::XmlValues::scaleFromWrittenSize(resolution.y, writtenHeight);

    CurveList curves;
    for (const xercesc::DOMNode* child = element.getFirstChild(); child; child = child->getNextSibling()) {
        // Skips the line breaks and tabs that toXml() puts between the child elements.
        if (child->getNodeType() != xercesc::DOMNode::ELEMENT_NODE)
            continue;
        const auto& childElement = static_cast<const xercesc::DOMElement&>(*child);
        const std::wstring name = Common::Xml::nodeName(childElement);
        if (name == L"Curve") {
            auto curve = std::make_unique<MaskCurve>();
            PlyraMasking::readMaskCurve(childElement, *curve, sx, sy);
            curves.push_back(std::move(curve));
        } else if (name == L"Inverted") {
            const xercesc::DOMNode* value = childElement.getAttributeNode(Common::Xml::XStr(L"value"));
            inverted = PlyraControl::XmlValues::booleanValue(value, false);
        }
    }
    return curves;
}

void Mask::readElement(const xercesc::DOMNode* node) {
    if (!node)
        HALVANE_THROW(HalvaneParseException, kFailedToParse);
    // Flag and curves are read into locals and taken over only after reading has succeeded, so an
    // exception leaves the mask unchanged. Without an Inverted child the flag keeps its present
    // value.
    bool inverted = m_inverted;
    CurveList curves = readCurves(*node, m_resolution, inverted);
    m_curves.swap(curves);
    m_inverted = inverted;
    relink();
}

bool Mask::setMask(const std::wstring& xmlText, const std::wstring& elementName) {
    // Declared out here so that the parsed tree lives until readElement() has finished with the
    // element.
    Common::Xml::DocumentPtr document;
    const xercesc::DOMNode* element = PlyraControl::XmlValues::findPastedElement(xmlText, elementName, document);
    if (!element)
        return false;
    readElement(element);
    return true;
}

std::unique_ptr<GrayscaleImage> Mask::getGrayscaleImage() {
    // A full-frame outline needs no rendering. A mask without curves does not count as empty here,
    // since isEmptyMask() requires four, and goes to the masking image.
    if (isEmptyMask())
        return std::make_unique<ConstantImage>(m_inverted ? 0.0f : 1.0f, m_resolution.x, m_resolution.y);
    auto image = std::make_unique<MaskingImage>(this);
    image->render(1);
    return image;
}

// The copy is made during this call, so it has to run where the mask is not being edited at the
// same time. The name is taken as UTF-8.
std::unique_ptr<BlendProxy> Mask::createProxy(const std::string& name) const {
    return std::make_unique<MaskObjectProxy>(Common::multiByteToWString(name, Common::CodePageUtf8),
                                             std::make_unique<Mask>(*this));
}

MaskObjectProxy::MaskObjectProxy(std::wstring name, std::unique_ptr<Mask> mask)
    : SnapshotProxy(std::move(name), std::move(mask), [](Mask& copy) { return copy.getGrayscaleImage(); }) {}

MaskObjectProxy::~MaskObjectProxy() = default;
