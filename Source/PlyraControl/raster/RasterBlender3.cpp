/*
 * Computes a smooth surface through scattered fixed values by relaxation, working in place on one
 * lattice from a coarse grid to finer ones. At each grid, blending alternates between imprinting
 * the fixed values and replacing points by the mean of their neighbourhood, until the summed
 * change settles. The view decides how many points the current grid has, and the steps ask it for
 * that size again before touching the lattice. Smoothing and the value queries work on the grid
 * that the last blend left, while the image adapter shares the lattice itself and reports its
 * native size.
 */
#include "PlyraControl/raster/RasterBlender3.h"

#include "PlyraControl/raster/BlendConstraint.h"
#include "PlyraControl/raster/LatticeViewScaler.h"
#include "Common/HalvaneException.h"

#include <cmath>
#include <new>

namespace Blending {

namespace {

// 1 / n for the n points of a 3 x 3 neighbourhood that exist (4 in a corner, 6 on an edge, 9 inside).
constexpr double kMeanWeight[10] = {0.0,       1.0,       1.0 / 2.0, 1.0 / 3.0, 1.0 / 4.0,
                                    1.0 / 5.0, 1.0 / 6.0, 1.0 / 7.0, 1.0 / 8.0, 1.0 / 9.0};

}  // namespace

// The size is read from the pointer before it is moved into the member, because the base class is
// initialised first. A null lattice gives a 0 x 0 image.
RasterBlender3::RasterImageAdapter::RasterImageAdapter(std::shared_ptr<const Lattice::BaseLattice<double>> lattice)
    : NonIterativeImage(lattice ? static_cast<int>(lattice->getParams().width) : 0,
                        lattice ? static_cast<int>(lattice->getParams().height) : 0),
      m_lattice(std::move(lattice)) {}

RasterBlender3::RasterImageAdapter::~RasterImageAdapter() = default;

float RasterBlender3::RasterImageAdapter::getLatticeValue(float x, float y) const {
    double value = 0.0;
    if (!m_lattice || !m_lattice->getValue(x, y, value))
        return 0.0f;
    return static_cast<float>(value);
}

RasterBlender3::RasterBlender3(const IBlendConstraint* constraint, std::uint32_t maxIterations, double tolerance)
    : m_constraint(constraint), m_maxIterations(maxIterations), m_tolerance(tolerance) {
    if (!constraint)
        HALVANE_THROW(HalvaneException, L"Cannot blend without constraints ");
    // The null check has to come before this first use of the constraint.
    const Point<int, 2> resolution = constraint->getResolution();
    // A zero size is let through here so that the lattice's own constructor reports it, not the
    // narrower-than-2 message.
    const bool zero = resolution.x == 0 || resolution.y == 0;
    if (!zero && (resolution.x < 2 || resolution.y < 2))
        HALVANE_THROW(HalvaneException, L"Cannot blend a lattice narrower or lower than 2 points ");
    // With a size such as (-3, 0) the zero exempts the pair from the check above, so the negative
    // side is set to 0 here instead of wrapping to a huge unsigned number.
    m_width = resolution.x > 0 ? static_cast<std::size_t>(resolution.x) : 0;
    m_height = resolution.y > 0 ? static_cast<std::size_t>(resolution.y) : 0;
    // The lattice refuses a zero size itself.
    m_lattice = std::make_shared<Lattice::BaseLattice<double>>(m_width, m_height, m_width, 0, 0);
    try {
        m_view = std::make_shared<Lattice::LatticeViewScaler>();
    } catch (const std::bad_alloc&) {
        HALVANE_THROW(HalvaneException, L"Failed to allocate lattice scaler");
    }
    if (!m_view->setLattice(m_lattice))
        HALVANE_THROW(HalvaneException, L"Failed to allocate lattice scaler");
    try {
        m_scratch = std::make_unique<double[]>(2 * m_width);
    } catch (const std::bad_alloc&) {
        HALVANE_THROW(HalvaneException, L"Failed to allocate scratch buffer");
    }
}

RasterBlender3::~RasterBlender3() = default;

Point<int, 2> RasterBlender3::getSamplingResolution() const {
    Point<int, 2> resolution;
    m_view->getSamplingResolution(resolution);
    return resolution;
}

bool RasterBlender3::blend(std::uint64_t width, std::uint64_t height) {
    const std::size_t targetWidth = width != 0 && width <= m_width ? static_cast<std::size_t>(width) : m_width;
    const std::size_t targetHeight = height != 0 && height <= m_height ? static_cast<std::size_t>(height) : m_height;

    // A pass carries a value only one grid point further, so the coarse grids spread the
    // constraints over long distances cheaply and the finer ones only add detail.
    m_view->setToMinimumResolution();
    applyConstraints();
    for (;;) {
        std::size_t before = 0;
        std::size_t beforeHeight = 0;
        m_view->getSamplingResolution(before, beforeHeight);
        m_view->increaseSamplingResolution(targetWidth, targetHeight);
        std::size_t cw = 0;
        std::size_t ch = 0;
        m_view->getSamplingResolution(cw, ch);
        // The change is a sum over the grid, so the tolerance is scaled by the number of points:
        // 20 x 10 points at 0.001 give a threshold of 0.2.
        const double threshold = static_cast<double>(cw) * m_tolerance * static_cast<double>(ch);

        double previous = 0.0;
        for (std::int32_t pass = 0;;) {
            // Averaging has moved the constrained points too, so they are put back before the next
            // pass reads them as neighbours.
            applyConstraints();
            const double change = averageAndCalcDeltasInBuffer();
            // With a threshold of 0.2, changes of 5.0 and then 4.9 stop here, since the gain is
            // only 0.1. The first pass has no predecessor to compare with.
            if (pass > 0 && threshold > previous - change)
                break;  // the pass improved by less than the threshold, or got worse
            if (threshold > change)
                break;
            ++pass;
            // The counter is tested after the increment, so a limit of 3 allows up to four
            // averaging passes per grid.
            if (pass > static_cast<std::int32_t>(m_maxIterations))
                break;
            previous = change;
        }
        // The loop ends right after an averaging, so without this the grid would be left with its
        // constrained points blurred.
        applyConstraints();

        if (cw >= targetWidth && ch >= targetHeight)
            break;
        // Without this exit, a view that stays below the target would keep the loop running
        // forever.
        if (cw == before && ch == beforeHeight)
            break;  // the view cannot refine further
    }
    return true;
}

double RasterBlender3::applyConstraints() {
    std::size_t cw = 0;
    std::size_t ch = 0;
    m_view->getSamplingResolution(cw, ch);
    // The cheaper direction is chosen: with fewer constraints than grid points the constraints are
    // walked, otherwise each point looks up its nearest one.
    if (m_constraint->getNumConstraints() < cw * ch)
        return m_constraint->applyAllConstraints(m_view);

    const Point<double, 2> span = m_view->calcNativeSpan();
    // The search reaches as far as the diagonal of the view's native span; a span of 3 x 4 gives a
    // radius of 5.
    const double radius = std::sqrt(span.x * span.x + span.y * span.y);
    double change = 0.0;
    for (std::size_t x = 0; x < cw; ++x) {
        for (std::size_t y = 0; y < ch; ++y) {
            const Point<double, 2> native =
                m_view->calcNativeUVFromCurrent({static_cast<double>(x), static_cast<double>(y)});
            const double value = m_constraint->getNearestConstraintValue(native, radius);
            // NaN means that no constraint applies to this point, which keeps its averaged value.
            if (std::isnan(value))
                continue;
            // The constraint is looked up in native coordinates, but the point is stored at its
            // grid index: the current grid lies packed in the first rows and columns of the
            // lattice.
            double* cell = m_lattice->row(static_cast<int>(y)) + x;
            change += std::fabs(*cell - value);
            *cell = value;
        }
    }
    return change;
}

// The edges are recognised by pointer equality, so callers must pass the row itself for a missing
// neighbour. The output must not overlap the input rows, because the next point still reads the
// old value of this one. In a top left corner with 1 at the point and 0 at its three neighbours,
// the mean is 0.25 and the change 0.75.
double RasterBlender3::computeRowValuesToBuffer(std::uint64_t count, const double* above, const double* row,
                                                const double* below, double* out) const {
    const bool top = above == row;
    const bool bottom = below == row;
    double change = 0.0;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t first = i > 0 ? i - 1 : i;
        const std::uint64_t last = i + 1 < count ? i + 1 : i;
        double sum = 0.0;
        int points = 0;
        for (std::uint64_t j = first; j <= last; ++j) {
            if (!top)
                sum += above[j];
            sum += row[j];
            if (!bottom)
                sum += below[j];
            points += 1 + int(!top) + int(!bottom);
        }
        out[i] = sum * kMeanWeight[points];
        change += std::fabs(row[i] - out[i]);
    }
    return change;
}

double RasterBlender3::averageAndCalcDeltasInBuffer() {
    std::size_t cw = 0;
    std::size_t ch = 0;
    m_view->getSamplingResolution(cw, ch);
    // The steps below need at least two rows, as they read row 1 and write back row ch - 2.
    if (cw < 2 || ch < 2)
        return 0.0;
    double* buffers[2] = {m_scratch.get(), m_scratch.get() + m_width};
    const auto rowAt = [this](std::size_t r) { return m_lattice->row(static_cast<int>(r)); };
    const auto writeBack = [&](std::size_t r) {
        const double* from = buffers[r % 2];
        double* to = rowAt(r);
        for (std::size_t i = 0; i < cw; ++i)
            to[i] = from[i];
    };

    // Every new value comes from old values only: a row is written back once no later row needs
    // its old values.
    double change = computeRowValuesToBuffer(cw, rowAt(0), rowAt(0), rowAt(1), buffers[0]);
    // In a grid of two rows, row 1 is also the last, so it is passed as its own lower neighbour.
    change += computeRowValuesToBuffer(cw, rowAt(0), rowAt(1), rowAt(ch > 2 ? 2 : 1), buffers[1]);
    for (std::size_t r = 2; r < ch; ++r) {
        // Row r reads only rows r - 1 to r + 1, so row r - 2 can be stored now, and must be, since
        // row r reuses its buffer. For r = 2, row 0 leaves buffer 0 before row 2 fills it.
        writeBack(r - 2);
        const double* below = r + 1 < ch ? rowAt(r + 1) : rowAt(r);
        change += computeRowValuesToBuffer(cw, rowAt(r - 1), rowAt(r), below, buffers[r % 2]);
    }
    writeBack(ch - 2);
    writeBack(ch - 1);
    return change;
}

bool RasterBlender3::applySmoothing() {
    std::size_t cw = 0;
    std::size_t ch = 0;
    m_view->getSamplingResolution(cw, ch);
    for (std::size_t y = 0; y < ch; ++y) {
        double* row = m_lattice->row(static_cast<int>(y));
        for (std::size_t x = 0; x < cw; ++x) {
            const double v = row[x];
            // The curve keeps 0, 0.5 and 1 and pushes other values between them outwards: 0.25
            // becomes 0.125 and 0.75 becomes 0.875. It overwrites the lattice, so a second call
            // steepens the result again.
            row[x] = v <= 0.5 ? 2.0 * v * v : 4.0 * v - 2.0 * v * v - 1.0;
        }
    }
    return true;
}

std::unique_ptr<GrayscaleImage> RasterBlender3::getImageAdapter() {
    return std::make_unique<RasterImageAdapter>(m_lattice);
}

namespace {

// A grid index from a coordinate truncated toward zero: false for -1 or less, NaN and sizes
// beyond any grid.
bool gridIndex(double coordinate, std::size_t& index) {
    // The comparisons are negated so that NaN, which fails both, is rejected.
    if (!(coordinate > -1.0) || !(coordinate < 9.0e15))
        return false;
    index = static_cast<std::size_t>(coordinate < 0.0 ? 0.0 : coordinate);
    return true;
}

}  // namespace

bool RasterBlender3::getBlendValue(double x, double y, double& value) const {
    std::size_t gx = 0;
    std::size_t gy = 0;
    if (!gridIndex(x, gx) || !gridIndex(y, gy))
        return false;
    return m_view->getValueCopy(gx, gy, value);
}

bool RasterBlender3::getInterpolatedBlendValue(double x, double y, double& value) const {
    std::size_t gx = 0;
    std::size_t gy = 0;
    if (!gridIndex(x, gx) || !gridIndex(y, gy))
        return false;
    std::size_t cw = 0;
    std::size_t ch = 0;
    m_view->getSamplingResolution(cw, ch);
    // In the last column or row the point stands in for its missing neighbour, so the value stays
    // constant there: on 10 columns, x = 9.7 gives the value of column 9.
    const std::size_t right = gx + 1 == cw ? gx : gx + 1;
    const std::size_t lower = gy + 1 == ch ? gy : gy + 1;
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    double d = 0.0;
    if (!m_view->getValueCopy(gx, gy, a) || !m_view->getValueCopy(right, gy, b) ||
        !m_view->getValueCopy(gx, lower, c) || !m_view->getValueCopy(right, lower, d))
        return false;
    const double fx = x - static_cast<double>(gx);
    const double fy = y - static_cast<double>(gy);
    // Blends vertically in both columns, then horizontally between them: with 0 on the left, 1 on
    // the right and fx = 0.25, the result is 0.25.
    value = ((1 - fy) * a + fy * c) * (1 - fx) + ((1 - fy) * b + fy * d) * fx;
    return true;
}

}  // namespace Blending
