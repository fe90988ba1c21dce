/*
 * Implements a warp whose geometry is a radial basis function, a set of control points joined by a
 * thin plate spline. The warp holds the function together with a forward and a reverse field built
 * over it, and assign replaces all three as a unit. Resampling and clean approximation start from
 * a 2 × 2 function or a given grid fitted to an existing warp. The point-by-point variants then
 * repeat one cycle: compare the fields, add a control point where they differ most, solve the
 * spline and compare again.
 */
#include "PlyraControl/warp/ForwardMapRBF.h"

#include "PlyraControl/PlyraException.h"
#include "Common/Format.h"
#include "Common/HalvaneException.h"
#include "Common/ParallelFor.h"
#include "Common/Utf.h"
#include "Common/XmlParse.h"
#include "Common/XmlText.h"
#include "Transforms/ControlPoint.h"
#include "XmlReaderKit/XMLUtil.h"
#include "devflags/DeveloperSettings.h"

#include <cmath>
#include <vector>

using Halvane::Transforms::ControlPoint;
using Halvane::Transforms::IRadialBasisFunction;
using Halvane::Transforms::RadialBasisFunction;
using Halvane::Transforms::VectorField;

log4cxx::LoggerPtr ForwardMapRBF::log = log4cxx::Logger::getLogger("Plyra.PlyraControl.ForwardMapRBF");

namespace {

// Each step of a clean approximation solves the spline again; this bounds the work when the
// tolerance cannot be met.
const DeveloperSettings::Integer maxCleanApproximationPoints("maxCleanApproximationPoints", 256);

// Steps per axis; both edges are sampled, so one comparison takes 251 × 251 = 63001 positions in
// each field.
constexpr int kComparisonSteps = 250;
// Points added in a row without beating the best RMS error before a clean approximation gives up.
constexpr int kStalledStepsToGiveUp = 8;

// Moves every point of `function` to where `warp` puts its original position.
void fitFunction(IRadialBasisFunction& function, const IForwardMap& warp) {
    // The original position is the input and the current position the output, so only the latter
    // is changed. The spline is solved once, after the last point has moved, because each solution
    // depends on all points.
    const int count = function.numPoints();
    for (int i = 0; i < count; ++i) {
        ControlPoint* point = function.getPointAt(i);
        const Point<double, 2> target = warp.map(point->getOriginalX(), point->getOriginalY());
        point->setX(static_cast<float>(target.x));
        point->setY(static_cast<float>(target.y));
    }
    function.doThinPlateSpline();
}

// Adds the point (current = `target`, original = `sample`); false when the function refuses it.
bool addSample(IRadialBasisFunction& function, const Point<float, 2>& sample, const Point<double, 2>& target) {
    auto point = std::make_unique<ControlPoint>(static_cast<float>(target.x), static_cast<float>(target.y), sample.x,
                                                sample.y, ControlPoint::CreateUID());
    // A refusal returns before the spline is solved again.
    if (!function.addPoint(point.release(), false))
        return false;
    function.doThinPlateSpline();
    return true;
}

// Parses `xml` for setRadialBasisFunction; nothing when the text is no XML document.
Common::Xml::DocumentPtr parseFunctionText(const std::wstring& xml, const log4cxx::LoggerPtr& log) {
    XMLUtil& xmlUtil = XMLUtil::getInstance();
    xmlUtil.initializeXML();
    try {
        // Only a parse failure is turned into null; other exceptions pass through to the caller.
        return Common::Xml::DocumentPtr(xmlUtil.parse(XMLUtil::toXMLCh(xml), "tmpSrc"));
    } catch (const HalvaneParseException& e) {
        LOG4CXX_INFO(log, "No radial basis function in the text: " + e.fullMessageUtf8());
        return nullptr;
    }
}

// The node and its following siblings, then the first child of the first of them, level by level.
const xercesc::DOMNode* findFunctionElement(const xercesc::DOMNode* level) {
    // Only the first node of a level is descended into. If A holds B and C, and C holds F, the
    // levels searched are A, then B and C, then the children of B; F is not reached.
    for (; level; level = level->getFirstChild()) {
        for (const xercesc::DOMNode* node = level; node; node = node->getNextSibling())
            if (node->getNodeType() == xercesc::DOMNode::ELEMENT_NODE &&
                Common::Xml::nodeName(*node) == RadialBasisFunction::rbfTag())
                return node;
    }
    return nullptr;
}

}  // namespace

// Rows come before columns here, unlike in the ForwardMapMesh constructor.
ForwardMapRBF::ForwardMapRBF(const Point<int, 2>& resolution, int rows, int columns) : ForwardMap(resolution) {
    assign(std::make_shared<RadialBasisFunction>(resolution.x, resolution.y, rows, columns, true));
}

ForwardMapRBF::ForwardMapRBF(const xercesc::DOMNode* element, const Point<int, 2>& resolution)
    : ForwardMap(resolution) {
    build(element, resolution);
}

ForwardMapRBF::ForwardMapRBF(const std::string& xml, const Point<int, 2>& resolution) : ForwardMap(resolution) {
    buildFromText(xml, resolution);
}

ForwardMapRBF::ForwardMapRBF(const ForwardMapRBF& other) : ForwardMap(other), IForwardMapRBF(other) {
    // The fields are not copied, since they belong to the other warp's function; assign builds new
    // ones over the cloned function.
    if (other.m_function)
        assign(std::shared_ptr<IRadialBasisFunction>(other.m_function->clone()));
}

ForwardMapRBF& ForwardMapRBF::operator=(const ForwardMapRBF& other) {
    if (this != &other) {
        ForwardMap::operator=(other);
        if (other.m_function) {
            // Assignment shares the function but gives this warp fields of its own. A later rotate
            // or mirror through either warp therefore shows in both, which a clone avoids.
            assign(other.m_function);
        } else {
            m_forwardField.reset();
            m_reverseField.reset();
            m_function.reset();
        }
    }
    return *this;
}

ForwardMapRBF::~ForwardMapRBF() = default;

std::unique_ptr<ForwardMap> ForwardMapRBF::clone() const {
    return std::make_unique<ForwardMapRBF>(*this);
}

Point<int, 2> ForwardMapRBF::getResolution() const {
    return {m_function->getCols(), m_function->getRows()};
}

Point<int, 2> ForwardMapRBF::getScreenDimensions() const {
    return {m_function->getWidth(), m_function->getHeight()};
}

Point<double, 2> ForwardMapRBF::map(float x, float y) const {
    // Evaluates the function directly, without going through the forward field.
    return m_function->mapForward(Point<double, 2>(x, y));
}

VectorField& ForwardMapRBF::getForwardMap() {
    return *m_forwardField;
}
const VectorField& ForwardMapRBF::getForwardMap() const {
    return *m_forwardField;
}
VectorField& ForwardMapRBF::getReverseMap() {
    return *m_reverseField;
}
const VectorField& ForwardMapRBF::getReverseMap() const {
    return *m_reverseField;
}

void ForwardMapRBF::rotate(float angle, float centreX, float centreY) {
    // Changes the function in place without calling assign, so field references handed out earlier
    // stay valid. The same holds for both mirror methods.
    m_function->rotate(angle, centreX, centreY);
}
void ForwardMapRBF::mirrorHorizontal(float x) {
    m_function->mirrorHorizontal(x);
}
void ForwardMapRBF::mirrorVertical(float y) {
    m_function->mirrorVertical(y);
}
void ForwardMapRBF::enforceWarpContinuity() {}

int ForwardMapRBF::numMovedPoints() const {
    return m_function->numMovedPoints();
}

std::shared_ptr<IRadialBasisFunction> ForwardMapRBF::getRadialBasisFunction() const {
    return m_function;
}

void ForwardMapRBF::assign(std::shared_ptr<IRadialBasisFunction> function) {
    // Rejected before anything is reset, so a null argument leaves the warp as it was.
    if (!function)
        PLYRA_THROW(PlyraException::InvalidArgument, L"No radial basis function given");
    // The fields go before the function they were built over is replaced. References from
    // getForwardMap and getReverseMap end here and must be fetched again.
    m_forwardField.reset();
    m_reverseField.reset();
    m_function = std::move(function);
    m_forwardField = std::make_unique<RBFVectorField<1>>(m_function);
    m_reverseField = std::make_unique<RBFVectorField<0>>(m_function);
}

void ForwardMapRBF::resample(std::shared_ptr<IRadialBasisFunction> function, int rows, int columns) {
    if (!function) {
        const Point<int, 2> size = functionSize();
        function = std::make_shared<RadialBasisFunction>(size.x, size.y, rows, columns, true);
    }
    // The fit reads this warp's present mapping, so it must come before assign puts the new
    // function in its place.
    fitFunction(*function, *this);
    assign(std::move(function));
}

void ForwardMapRBF::resample(int count) {
    const Point<int, 2> size = functionSize();
    auto function = std::make_shared<RadialBasisFunction>(size.x, size.y, 2, 2, true);
    fitFunction(*function, *this);
    const RBFVectorField<1> approximation(function);
    // Refers to the field that assign destroys, so it may be used only up to the end of the loop.
    const VectorField& present = getForwardMap();
    FieldDifference difference;
    if (count > 4 && compareFields(approximation, present, difference)) {
        // The 2 × 2 start counts as the first four points: a count of 10 adds up to six, and a
        // count of 4 or less adds none.
        for (int i = 4; i < count; ++i) {
            const Point<float, 2> sample = difference.worstSample;
            // The target comes from the present warp, so the new point pins the approximation to
            // it at the place of greatest distance.
            const Point<double, 2> target(present.map(sample.x, sample.y));
            // A refused point leaves the function as it was: every later round would refuse it again.
            if (!addSample(*function, sample, target)) {
                LOG4CXX_WARN(log, Common::formatString("Resampling stopped after %d of %d points: a point was refused",
                                                       function->numPoints(), count));
                break;
            }
            compareFields(approximation, present, difference);
        }
    }
    assign(std::move(function));
}

bool ForwardMapRBF::setRadialBasisFunction(const std::wstring& xml) {
    const Common::Xml::DocumentPtr document = parseFunctionText(xml, log);
    if (!document || !document->getDocumentElement())
        return false;
    const xercesc::DOMNode* element = findFunctionElement(document->getDocumentElement());
    if (!element)
        return false;
    const Point<int, 2> size = functionSize();
    // The new function is complete before assign runs, so an exception while reading it keeps the
    // present one, as do the false returns above. `element` points into `document`, which must
    // stay alive until here.
    assign(std::make_shared<RadialBasisFunction>(
        Halvane::Transforms::makeRadialBasisFunctionFromXmlNode(element, size.x, size.y)));
    return true;
}

void ForwardMapRBF::toXml(std::wostream& out, int indent, bool innerFlag, const std::wstring& version,
                          bool writeVersion) const {
    writeWarpElement(out, indent, rbfWarpTag(), version, writeVersion, [&](std::wostream& stream, int geometryIndent) {
        m_function->toXml(stream, geometryIndent, innerFlag);
    });
}

const std::wstring& ForwardMapRBF::rbfWarpTag() {
    static const std::wstring tag = L"RBFWarp";
    return tag;
}

std::unique_ptr<ForwardMapRBF> ForwardMapRBF::CreateCleanApproximation(const ForwardMap& source, double tolerance) {
    // Only the geometry is approximated: the result starts with default settings, and its input
    // resolution is the source's screen size.
    auto result = std::make_unique<ForwardMapRBF>(source.getScreenDimensions(), 2, 2);
    IRadialBasisFunction& function = *result->m_function;
    fitFunction(function, source);

    FieldDifference difference;
    // Fields of different size cannot be compared, so the plain 2 × 2 fit is returned.
    if (!compareFields(result->getForwardMap(), source.getForwardMap(), difference))
        return result;
    const int maxPoints = maxCleanApproximationPoints();
    double bestError = difference.rmsError;
    int stalledSteps = 0;
    int added = 0;
    // The tolerance applies to the RMS error, not to the greatest distance. An RMS error that is
    // not a number fails this test and ends the loop as well.
    while (difference.rmsError > tolerance) {
        // Tested before adding, and the 2 × 2 start is not counted: a limit of 256 allows 260
        // points in all. Points added so far stay in the result on every exit.
        if (added >= maxPoints) {
            LOG4CXX_WARN(log,
                         Common::formatString("Clean approximation stopped at %d added points with an RMS error of %g",
                                              added, difference.rmsError));
            break;
        }
        const Point<float, 2> sample = difference.worstSample;
        if (!addSample(function, sample, source.map(sample.x, sample.y))) {
            LOG4CXX_WARN(log, Common::formatString("Clean approximation stopped: the point at (%g, %g) was refused",
                                                   sample.x, sample.y));
            break;
        }
        ++added;
        // Refreshes the error and the worst sample; without it the next round would add a point at
        // the same position again.
        compareFields(result->getForwardMap(), source.getForwardMap(), difference);
        // A single point may raise the error before the next ones lower it; only a run of
        // points that never beat the best error so far ends the search.
        if (difference.rmsError < bestError) {
            // Starting from an error of 5, the steps 6 and 5.5 raise the count to 2, and a step to
            // 4 sets it back to 0 with 4 as the new best. Eight steps in a row that do not fall
            // below 4 then end the search.
            bestError = difference.rmsError;
            stalledSteps = 0;
        } else if (++stalledSteps >= kStalledStepsToGiveUp || !std::isfinite(difference.rmsError)) {
            // An error that is infinite or not a number gets here at once, without waiting for a
            // full run of stalled steps.
            LOG4CXX_WARN(log,
                         Common::formatString("Clean approximation stopped at %d added points: the RMS error of %g "
                                              "no longer falls",
                                              added, difference.rmsError));
            break;
        }
    }
    return result;
}

// Measures the distance between two fields on an even grid over their common size and reports the
// greatest distance, its position and the RMS error. When the sizes differ it returns false and
// leaves `difference` untouched. The divisor of the mean makes a uniform distance of 1 come out as
// 251/250 = 1.004.
bool ForwardMapRBF::compareFields(const VectorField& a, const VectorField& b, FieldDifference& difference) {
    const int width = a.getWidth();
    const int height = a.getHeight();
    if (width != b.getWidth() || height != b.getHeight())
        return false;

    // One column of samples per task; the columns are combined in order, so the result does
    // not depend on how the work was split.
    struct Column {
        // Below any real distance, so that a column in which the fields agree exactly still
        // records its first sample.
        float maxError = -1.0f;
        Point<float, 2> worst{0, 0};
        double sumOfSquares = 0.0;
    };
    std::vector<Column> columns(kComparisonSteps + 1);
    // Each task writes only its own column, so no lock is needed. Both map functions are called
    // from several tasks and must tolerate that.
    Common::parallelFor(0, kComparisonSteps + 1, [&](int i) {
        Column& column = columns[static_cast<std::size_t>(i)];
        // For a width of 1920 the samples are 7.68 apart: i = 125 gives 960 and i = 250 gives
        // 1920, the far edge itself.
        const float x = static_cast<float>(double(i) / kComparisonSteps * width);
        for (int j = 0; j <= kComparisonSteps; ++j) {
            const float y = static_cast<float>(double(j) / kComparisonSteps * height);
            const Point<float, 2> pa = a.map(x, y);
            const Point<float, 2> pb = b.map(x, y);
            const float dx = pa.x - pb.x;
            const float dy = pa.y - pb.y;
            const float distance = std::sqrt(dx * dx + dy * dy);
            // The strict comparison keeps the first of equal distances. A distance that is not a
            // number never becomes the worst sample, but it does carry through the sum into the
            // RMS error.
            if (distance > column.maxError) {
                column.maxError = distance;
                column.worst = Point<float, 2>(x, y);
            }
            column.sumOfSquares += double(distance) * double(distance);
        }
    });

    FieldDifference result;
    double sum = 0.0;
    // Runs in index order on one thread, so rounding is the same each time, and between equal
    // columns the one with the smaller x wins.
    for (const Column& column : columns) {
        if (column.maxError > result.maxError) {
            result.maxError = column.maxError;
            result.worstSample = column.worst;
        }
        sum += column.sumOfSquares;
    }
    // Divided by 250², not by the 251² samples taken.
    result.rmsError = std::sqrt(sum / (double(kComparisonSteps) * kComparisonSteps));
    difference = result;
    return true;
}

void ForwardMapRBF::build(const xercesc::DOMNode* node, const Point<int, 2>& resolution) {
    const xercesc::DOMElement* element = asElement(node);
    if (!element)
        HALVANE_THROW(HalvaneParseException, L"Failed to parse xml into ForwardMapRBF");
    readWarpElement(*element, resolution, RadialBasisFunction::rbfTag(), [&](const xercesc::DOMElement& child) {
        if (m_function)
            PLYRA_THROW(PlyraException::InvalidDocumentContent, L"RBF specified multiple times in plyra file");
        // Assigned before the size check because the size is read from the function itself. A
        // mismatch throws, so a warp under construction never comes into being.
        assign(std::make_shared<RadialBasisFunction>(
            Halvane::Transforms::makeRadialBasisFunctionFromXmlNode(&child, 0, 0)));
        if (m_function->getWidth() != resolution.x || m_function->getHeight() != resolution.y)
            HALVANE_THROW(HalvaneParseException, L"The projector resolution does not match.");
    });
    // Can be decided only after all children have been visited.
    if (!m_function)
        PLYRA_THROW(PlyraException::InvalidDocumentContent, L"RBF not specified in plyra file");
}

Point<int, 2> ForwardMapRBF::functionSize() const {
    // Falls back to the input resolution while no function is held, so setRadialBasisFunction has
    // a size to pass on even then.
    return m_function ? getScreenDimensions() : getInputResolution();
}
