/*
 * Computes a trapezoid-shaped perspective and its inverse with closed formulas in pixel
 * coordinates. One field class maps forward and another undoes it, and both take their size and
 * two shape values from a common base. The warp and the device proxy each hold one field per
 * direction, built from the same four arguments; the two undo each other only while size and shape
 * agree. The forward field also writes the XML element that both holders give out.
 */
#include "PlyraControl/warp/StarWarsForwardMap.h"

#include "Common/Format.h"
#include "Common/Numbers.h"
#include "Transforms/ControlPoint.h"

using Halvane::Transforms::ControlPoint;
using Halvane::Transforms::ControlPointList;
using Halvane::Transforms::VectorField;

namespace {
// Serves as the XML element's tag and as the proxy's name, so a change here alters both.
const wchar_t* const kCrawlName = L"StarWarsHolidaySpecial";
}

StarWarsFieldShape::StarWarsFieldShape(int width, int height, float widthScaleTarget, float topOffset)
    : m_width(width), m_height(height), m_widthScaleTarget(widthScaleTarget), m_topOffset(topOffset) {}

// The formulas divide by width and height, so both must be nonzero before mapping. The shape
// scales with the size: a top offset of 0.2 puts the top row at 100 for height 500 and at 200 for
// height 1000.
void StarWarsFieldShape::setResolution(int width, int height) {
    m_width = width;
    m_height = height;
}

StarWarsVectorField::StarWarsVectorField(int width, int height, float widthScaleTarget, float topOffset)
    : StarWarsFieldShape(width, height, widthScaleTarget, topOffset) {}

float StarWarsVectorField::mapX(float x, float y) const {
    const float w = static_cast<float>(m_width);
    const float h = static_cast<float>(m_height);
    // The row factor depends on the unmapped y. With height 500 and a target of 0.5, y = 0 gives
    // 0.5, y = 250 gives 0.75 and y = 500 gives 1.
    const float s = y / h * (1.0f - m_widthScaleTarget) + m_widthScaleTarget;
    // Half of the lost width is added on the left, which keeps the row centred. With s = 0.5 and
    // width 1000, x = 0 goes to 250, 500 stays and 1000 goes to 750.
    return (x / w * s + (1.0f - s) * 0.5f) * w;
}

float StarWarsVectorField::mapY(float, float y) const {
    const float h = static_cast<float>(m_height);
    // With height 500 and offset 0.2, y = 0 goes to 100, y = 250 to 300 and y = 500 stays at 500.
    return (y / h * (1.0f - m_topOffset) + m_topOffset) * h;
}

// Both halves take the unmapped y; handing mapX the shifted one would pick another row's factor.
Point<float, 2> StarWarsVectorField::map(float x, float y) const {
    return {mapX(x, y), mapY(x, y)};
}

bool StarWarsVectorField::tryMap(float x, float y, Point<float, 2>& out) const {
    out = map(x, y);
    return true;
}

ControlPointList StarWarsVectorField::getControlPoints() const {
    const float w = static_cast<float>(m_width);
    const float h = static_cast<float>(m_height);
    const Point<float, 2> corners[] = {{0.0f, 0.0f}, {w, 0.0f}, {0.0f, h}, {w, h}};
    ControlPointList points;
    for (const Point<float, 2>& corner : corners) {
        const Point<float, 2> mapped = map(corner.x, corner.y);
        // The mapped position goes in first and the unmapped corner second.
        points.emplace_back(mapped.x, mapped.y, corner.x, corner.y, ControlPoint::CreateUID());
    }
    return points;
}

std::wstring StarWarsVectorField::toXml() const {
    return Common::formatWString(L"<%s width = \"%d\" height = \"%d\" scaleTarget = \"%s\" topOffset = \"%s\"/>",
                                 kCrawlName, m_width, m_height, Common::numberToWString(m_widthScaleTarget),
                                 Common::numberToWString(m_topOffset));
}

InverseStarWarsVectorField::InverseStarWarsVectorField(int width, int height, float widthScaleTarget, float topOffset)
    : StarWarsFieldShape(width, height, widthScaleTarget, topOffset) {}

float InverseStarWarsVectorField::mapX(float x, float y) const {
    const float w = static_cast<float>(m_width);
    const float h = static_cast<float>(m_height);
    // The y given here is already shifted, so the offset is undone first to find the row's
    // original factor. With height 500, offset 0.2 and target 0.5, y = 300 leads back to 0.5 of
    // the height and v = 0.75.
    const float v = (y / h - m_topOffset) / (1.0f - m_topOffset) * (1.0f - m_widthScaleTarget) + m_widthScaleTarget;
    // Removes the left margin, then stretches by 1 / v: with v = 0.75 and width 1000, x = 125
    // returns to 0 and x = 875 to 1000.
    return w * ((x / w - (1.0f - v) * 0.5f) * (1.0f / v));
}

float InverseStarWarsVectorField::mapY(float, float y) const {
    const float h = static_cast<float>(m_height);
    // Rows above the offset come out negative, which tryMap refuses: with height 500 and offset
    // 0.2, y = 50 gives −62.5.
    return h * ((y / h - m_topOffset) / (1.0f - m_topOffset));
}

Point<float, 2> InverseStarWarsVectorField::map(float x, float y) const {
    return {mapX(x, y), mapY(x, y)};
}

bool InverseStarWarsVectorField::tryMap(float x, float y, Point<float, 2>& out) const {
    out = map(x, y);
    // Comparisons with NaN are false and an infinity breaks one of the bounds, so this test needs
    // no separate check for finite values.
    return out.x >= 0.0f && out.x <= static_cast<float>(m_width) && out.y >= 0.0f &&
           out.y <= static_cast<float>(m_height);
}

StarWarsForwardMap::StarWarsForwardMap(const Point<int, 2>& resolution, float widthScaleTarget, float topOffset)
    : ForwardMap(resolution), m_forward(resolution.x, resolution.y, widthScaleTarget, topOffset),
      m_reverse(resolution.x, resolution.y, widthScaleTarget, topOffset) {}

StarWarsForwardMap::~StarWarsForwardMap() = default;

Point<int, 2> StarWarsForwardMap::getScreenDimensions() const {
    return {m_forward.getWidth(), m_forward.getHeight()};
}

Point<double, 2> StarWarsForwardMap::map(float x, float y) const {
    // The mapping is done in float; widening the result adds no precision.
    return Point<double, 2>(m_forward.map(x, y));
}

Point<int, 2> StarWarsForwardMap::getResolution() const {
    // Read from the forward field, so it follows a size set later by build.
    return getScreenDimensions();
}

std::unique_ptr<ForwardMap> StarWarsForwardMap::clone() const {
    // Constructing anew from size and shape, instead of copying, is what leaves the settings
    // behind.
    return std::make_unique<StarWarsForwardMap>(getResolution(), m_forward.getWidthScaleTarget(),
                                                m_forward.getTopOffset());
}

void StarWarsForwardMap::rotate(float, float, float) {}
void StarWarsForwardMap::mirrorHorizontal(float) {}
void StarWarsForwardMap::mirrorVertical(float) {}
void StarWarsForwardMap::enforceWarpContinuity() {}

// The references handed out here and below point into this object and must not outlive it.
VectorField& StarWarsForwardMap::getForwardMap() {
    return m_forward;
}
const VectorField& StarWarsForwardMap::getForwardMap() const {
    return m_forward;
}
VectorField& StarWarsForwardMap::getReverseMap() {
    return m_reverse;
}
const VectorField& StarWarsForwardMap::getReverseMap() const {
    return m_reverse;
}

void StarWarsForwardMap::toXml(std::wostream& out, int, bool, const std::wstring&, bool) const {
    out << m_forward.toXml();
}

// The scale target and top offset keep their constructor values; only the size changes.
void StarWarsForwardMap::build(const xercesc::DOMNode*, const Point<int, 2>& resolution) {
    // Both directions keep one size.
    m_forward.setResolution(resolution.x, resolution.y);
    m_reverse.setResolution(resolution.x, resolution.y);
}

StarWarsMeshProxy::StarWarsMeshProxy(int width, int height, float widthScaleTarget, float topOffset)
    : m_forward(width, height, widthScaleTarget, topOffset), m_reverse(width, height, widthScaleTarget, topOffset),
      m_name(kCrawlName) {}

// The base holds nothing to copy.
StarWarsMeshProxy::StarWarsMeshProxy(const StarWarsMeshProxy& other)
    : MeshProxy(), m_forward(other.m_forward), m_reverse(other.m_reverse), m_name(other.m_name) {}

StarWarsMeshProxy& StarWarsMeshProxy::operator=(const StarWarsMeshProxy& other) {
    m_forward = other.m_forward;
    m_reverse = other.m_reverse;
    m_name = other.m_name;
    return *this;
}

// The fields are copied and only the name is moved, so the source keeps its mapping but its name
// is unspecified afterwards.
StarWarsMeshProxy::StarWarsMeshProxy(StarWarsMeshProxy&& other) noexcept
    : MeshProxy(), m_forward(other.m_forward), m_reverse(other.m_reverse), m_name(std::move(other.m_name)) {}

StarWarsMeshProxy& StarWarsMeshProxy::operator=(StarWarsMeshProxy&& other) noexcept {
    m_forward = other.m_forward;
    m_reverse = other.m_reverse;
    m_name = std::move(other.m_name);
    return *this;
}

StarWarsMeshProxy::~StarWarsMeshProxy() = default;
