/*
 * Changes the sampling resolution of a lattice in place: the current samples occupy the first
 * m_currentWidth cells of the first m_currentHeight rows, while the lattice keeps its native size.
 * Steps between sizes of the form 2^k + 1 can drop or insert every second sample; other sizes go
 * through the bilinear interpolateLattice. The resampling methods read the current size as their
 * source, so setSamplingResolution must record the new size only after the cells have been
 * rewritten. The calc methods convert positions between grids by mapping corners onto corners.
 */
#include "PlyraControl/raster/LatticeViewScaler.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace Lattice {

LatticeViewScaler::LatticeViewScaler() = default;

LatticeViewScaler::LatticeViewScaler(const LatticeParams& params) {
    std::shared_ptr<ILattice2D<double>> lattice;
    try {
        // BaseLattice reports its own lack of memory as a HalvaneException; the catch below covers
        // the allocation of the object around it.
        lattice = std::make_shared<BaseLattice<double>>(params);
    } catch (const std::bad_alloc&) {
        HALVANE_THROW(HalvaneException, L"Failed to allocate lattice data");
    }
    if (!setLattice(std::move(lattice)))
        HALVANE_THROW(HalvaneException, L"Failed to initialize painter from LatticeParams");
}

LatticeViewScaler::LatticeViewScaler(std::shared_ptr<ILattice2D<double>> lattice) {
    if (!setLattice(std::move(lattice)))
        HALVANE_THROW(HalvaneException, L"Failed to initialize painter from LatticeParams");
}

// The copy shares the lattice and its cells with the other scaler, but has its own current size
// and its own scratch row.
LatticeViewScaler::LatticeViewScaler(const LatticeViewScaler& other)
    : m_lattice(other.m_lattice), m_currentWidth(other.m_currentWidth), m_currentHeight(other.m_currentHeight),
      m_minimumWidth(other.m_minimumWidth), m_minimumHeight(other.m_minimumHeight) {
    if (m_lattice && !allocateScratch())
        HALVANE_THROW(HalvaneException, L"Failed to allocate scratch buffer");
}

LatticeViewScaler& LatticeViewScaler::operator=(const LatticeViewScaler& other) {
    if (this != &other) {
        // The copy allocates first, so a failure throws while this object is still unchanged.
        LatticeViewScaler copy(other);
        m_lattice = std::move(copy.m_lattice);
        m_currentWidth = copy.m_currentWidth;
        m_currentHeight = copy.m_currentHeight;
        m_minimumWidth = copy.m_minimumWidth;
        m_minimumHeight = copy.m_minimumHeight;
        m_scratch = std::move(copy.m_scratch);
    }
    return *this;
}

LatticeViewScaler::~LatticeViewScaler() = default;

std::size_t LatticeViewScaler::nativeWidth() const {
    return m_lattice ? m_lattice->getParams().width : 0;
}

std::size_t LatticeViewScaler::nativeHeight() const {
    return m_lattice ? m_lattice->getParams().height : 0;
}

// One row of native width is enough, because interpolateLattice refuses wider targets. The nothrow
// form makes a failure a null pointer that the callers can report.
bool LatticeViewScaler::allocateScratch() {
    m_scratch.reset(new (std::nothrow) double[nativeWidth()]());
    return m_scratch != nullptr;
}

// The largest power of two strictly below n: 5 gives 4, but 4 gives 2; 0 and 1 give 0. Adding 1 to
// the result thus leaves a size of 2^k + 1 as it is.
std::size_t LatticeViewScaler::calcLargestBase2Integer(std::size_t n) {
    // Without the top bit, power * 2 cannot overflow in the loop.
    n &= ~(std::size_t(1) << 63);
    if (n <= 1)
        return 0;
    std::size_t power = 1;
    while (power * 2 < n)
        power *= 2;
    return power;
}

// Refuses lattices under 2 x 2, leaving the old state alone, since the grid conversions divide by
// size minus 1. A new lattice starts at its native size.
bool LatticeViewScaler::setLattice(std::shared_ptr<ILattice2D<double>> lattice) {
    if (!lattice || lattice->getParams().width < 2 || lattice->getParams().height < 2)
        return false;
    m_lattice = std::move(lattice);
    m_currentWidth = nativeWidth();
    m_currentHeight = nativeHeight();
    const std::size_t p = calcLargestBase2Integer(m_currentWidth);
    const std::size_t q = calcLargestBase2Integer(m_currentHeight);
    // The smaller power is divided out of both sides, so the shorter side shrinks to 2 and the
    // longer keeps the proportion. For 1025 x 513 the powers are 1024 and 512, which gives a
    // minimum of 3 x 2.
    std::size_t m = std::min(p, q);
    if (m == 0)
        m = 1;
    m_minimumWidth = p / m + 1;
    m_minimumHeight = q / m + 1;
    return allocateScratch();
}

std::shared_ptr<ILattice2D<double>> LatticeViewScaler::getLattice() const {
    return m_lattice;
}

bool LatticeViewScaler::isAtNativeResolution() const {
    return m_lattice && m_currentWidth == nativeWidth() && m_currentHeight == nativeHeight();
}

bool LatticeViewScaler::getSamplingResolution(Point<int, 2>& resolution) const {
    if (!m_lattice)
        return false;
    resolution = {static_cast<int>(m_currentWidth), static_cast<int>(m_currentHeight)};
    return true;
}

bool LatticeViewScaler::getSamplingResolution(std::size_t& width, std::size_t& height) const {
    if (!m_lattice)
        return false;
    width = m_currentWidth;
    height = m_currentHeight;
    return true;
}

// Records the size only and touches no cell; callers that want the samples to follow must resample
// first.
bool LatticeViewScaler::setSamplingResolution(std::size_t width, std::size_t height) {
    if (width < m_minimumWidth || width > nativeWidth() || height < m_minimumHeight || height > nativeHeight())
        return false;
    m_currentWidth = width;
    m_currentHeight = height;
    return true;
}

bool LatticeViewScaler::setToMinimumResolution() {
    if (!m_lattice)
        return false;
    if (!interpolateLattice(m_minimumWidth, m_minimumHeight))
        return false;
    return setSamplingResolution(m_minimumWidth, m_minimumHeight);
}

bool LatticeViewScaler::setToNativeResolution() {
    if (!m_lattice)
        return false;
    if (!interpolateLattice(nativeWidth(), nativeHeight()))
        return false;
    return setSamplingResolution(nativeWidth(), nativeHeight());
}

bool LatticeViewScaler::decreaseSamplingResolution() {
    if (!m_lattice || (m_currentWidth == m_minimumWidth && m_currentHeight == m_minimumHeight))
        return false;
    // Rounds each side down to 2^k + 1: 1000 x 700 becomes 513 x 513. If both sides have that form
    // already, the step halves the intervals instead, so 513 goes to 257.
    std::size_t w = calcLargestBase2Integer(m_currentWidth) + 1;
    std::size_t h = calcLargestBase2Integer(m_currentHeight) + 1;
    if (w == m_currentWidth && h == m_currentHeight) {
        w = calcLargestBase2Integer(m_currentWidth) / 2 + 1;
        h = calcLargestBase2Integer(m_currentHeight) / 2 + 1;
    }
    if (w < m_minimumWidth || h < m_minimumHeight)
        return false;
    // Native samples are interpolated, because a native side may have any length.
    if (isAtNativeResolution()) {
        if (!interpolateLattice(w, h))
            return false;
        return setSamplingResolution(w, h);
    }
    return downSamplePoints(w, h);
}

// Sample (j, i) takes the value of (2j, 2i), so 513 columns become 257 and the last one reads
// column 512. Ascending order is needed in place: a cell is overwritten only once its own value
// has been read or is not wanted.
bool LatticeViewScaler::downSamplePoints(std::size_t width, std::size_t height) {
    for (std::size_t i = 0; i < height; ++i) {
        for (std::size_t j = 0; j < width; ++j) {
            const double value = *m_lattice->checkedValueAt(static_cast<double>(2 * j), static_cast<double>(2 * i));
            m_lattice->setValue(static_cast<int>(j), static_cast<int>(i), value);
        }
    }
    return setSamplingResolution(width, height);
}

// Raises the resolution to the next step or towards a requested size a x b, where a side below 2
// means no request. The size is chosen first, then the cells are resampled and the size is
// recorded.
bool LatticeViewScaler::increaseSamplingResolution(std::size_t a, std::size_t b) {
    if (!m_lattice || isAtNativeResolution())
        return false;
    const bool haveWidth = a >= 2;
    const bool haveHeight = b >= 2;
    const std::size_t c = calcLargestBase2Integer(m_currentWidth);
    const std::size_t d = calcLargestBase2Integer(m_currentHeight);
    // The next step on each side: both 257 and 300 lie above 256 and lead to 513.
    const std::size_t e = c == 0 ? 2 : 2 * c + 1;
    const std::size_t f = d == 0 ? 2 : 2 * d + 1;
    const std::size_t nw = nativeWidth();
    const std::size_t nh = nativeHeight();
    // A missing side follows the native proportions, rounded down: for a native 1000 x 500, a
    // height of 100 gives a width of 200.
    auto deriveWidth = [&] { a = b * nw / nh; };
    auto deriveHeight = [&] { b = a * nh / nw; };

    std::size_t targetWidth;
    std::size_t targetHeight;
    if (m_currentWidth == c + 1 || m_currentHeight == d + 1) {
        if ((!haveWidth || a >= e) && (!haveHeight || b >= f)) {
            // Inserting samples is used only while both sides stay below the native size. From 513
            // x 513 in a 1000 x 700 lattice the step of 1025 does not fit, so the native size is
            // taken.
            if (e < nw && f < nh)
                return upSamplePoints(e, f);
            return setToNativeResolution();
        }
        // At least one given side lies below its next step here, so the request itself is the
        // target.
        if (!haveWidth)
            deriveWidth();
        else if (!haveHeight)
            deriveHeight();
        targetWidth = a;
        targetHeight = b;
    } else if (haveWidth && a != e) {
        if (!haveHeight)
            deriveHeight();
        targetWidth = a;
        targetHeight = b;
    } else if (!haveHeight || b == f) {
        targetWidth = e;
        targetHeight = f;
        // If either side of the step passes the native size, both become native.
        if (e > nw || f > nh) {
            targetWidth = nw;
            targetHeight = nh;
        }
    } else {
        if (!haveWidth)
            deriveWidth();
        targetWidth = a;
        targetHeight = b;
    }
    if (targetWidth > nw || targetHeight > nh || targetWidth < 2 || targetHeight < 2)
        return false;  // a request beyond the lattice, which the resampling cannot hold
    if (!interpolateLattice(targetWidth, targetHeight))
        return false;
    return setSamplingResolution(targetWidth, targetHeight);
}

// Doubles the intervals in place and therefore accepts only 2w - 1 by 2h - 1. The old samples move
// to even rows and columns, and the gaps are filled with means.
bool LatticeViewScaler::upSamplePoints(std::size_t width, std::size_t height) {
    const std::size_t w = m_currentWidth;
    const std::size_t h = m_currentHeight;
    if (width != 2 * w - 1 || height != 2 * h - 1 || width > nativeWidth() || height > nativeHeight())
        return false;
    // Rows and columns run from last to first, because sample j of row r moves to 2j of row 2r and
    // would otherwise overwrite samples not yet moved. The odd columns wait until the even ones
    // are in place: 10, 20, 40 becomes 10, 15, 20, 30, 40.
    for (std::size_t r = h; r-- > 0;) {
        const double* source = m_lattice->row(static_cast<int>(r));
        double* target = m_lattice->row(static_cast<int>(2 * r));
        for (std::size_t j = w; j-- > 0;)
            target[2 * j] = source[j];
        for (std::size_t j = 0; j + 1 < w; ++j)
            target[2 * j + 1] = 0.5 * (target[2 * j] + target[2 * j + 2]);
    }
    // The odd rows need the finished even rows on both sides; at odd columns this yields the mean
    // of four old samples.
    for (std::size_t r = 0; r + 1 < h; ++r) {
        const double* above = m_lattice->row(static_cast<int>(2 * r));
        const double* below = m_lattice->row(static_cast<int>(2 * r + 2));
        double* middle = m_lattice->row(static_cast<int>(2 * r + 1));
        for (std::size_t j = 0; j < width; ++j)
            middle[j] = 0.5 * (above[j] + below[j]);
    }
    return setSamplingResolution(width, height);
}

// Blends rows a and b with weights 1 - f and f, and stretches the result so that the first and
// last samples stay at the ends. From 3 to 5 samples the step is 0.5, so out[1] lies halfway
// between samples 0 and 1.
void LatticeViewScaler::interpolateRowToBuffer(double f, std::size_t sourceWidth, std::size_t targetWidth,
                                               const double* a, const double* b, double* out) const {
    const double step =
        targetWidth > 1 ? static_cast<double>(sourceWidth - 1) / static_cast<double>(targetWidth - 1) : 0.0;
    const std::size_t last = sourceWidth - 1;
    for (std::size_t i = 0; i < targetWidth; ++i) {
        const double p = static_cast<double>(i) * step;
        // The cap keeps a position that rounding has pushed past the end from reading beyond the
        // last sample.
        const std::size_t l = std::min(static_cast<std::size_t>(std::floor(p)), last);
        const std::size_t k = std::min(static_cast<std::size_t>(std::ceil(p)), last);
        const double t = p - std::floor(p);
        out[i] = t * (1.0 - f) * a[k] + (1.0 - t) * (1.0 - f) * a[l] + (1.0 - t) * f * b[l] + t * f * b[k];
    }
}

// Resamples the current grid to the given size but leaves m_currentWidth and m_currentHeight to
// the caller. From 3 rows to 5, s is 0.5 and target row 3 sits at 1.5, half of row 1 and half of
// row 2.
bool LatticeViewScaler::interpolateLattice(std::size_t width, std::size_t height) {
    if (!m_lattice || width < 1 || height < 1 || width > nativeWidth() || height > nativeHeight())
        return false;
    const std::size_t sourceWidth = m_currentWidth;
    const std::size_t sourceHeight = m_currentHeight;
    const double s = height > 1 ? static_cast<double>(sourceHeight - 1) / static_cast<double>(height - 1) : 0.0;
    const bool growing = sourceHeight < height;
    const std::size_t lastSource = sourceHeight - 1;
    // Growing, every target row reads rows at or above itself, so the rows are done from the
    // last up; shrinking, rows at or below itself, so from the first down. Either way a row is
    // written only when no later target row still needs it.
    for (std::size_t n = 0; n < height; ++n) {
        const std::size_t r = growing ? height - 1 - n : n;
        const double position = static_cast<double>(r) * s;
        const std::size_t upper = std::min(static_cast<std::size_t>(std::floor(position)), lastSource);
        const std::size_t lower = std::min(static_cast<std::size_t>(std::ceil(position)), lastSource);
        const double fraction = position - std::floor(position);
        // The row is built in the scratch buffer because the target may be one of its own source
        // rows, as row 0 is.
        interpolateRowToBuffer(fraction, sourceWidth, width, m_lattice->row(static_cast<int>(upper)),
                               m_lattice->row(static_cast<int>(lower)), m_scratch.get());
        std::copy_n(m_scratch.get(), width, m_lattice->row(static_cast<int>(r)));
    }
    return true;
}

// Checked against the current size, not the native one: cells beyond it are not samples of the
// current grid.
bool LatticeViewScaler::isPointValid(std::size_t x, std::size_t y) const {
    return x < m_currentWidth && y < m_currentHeight;
}

bool LatticeViewScaler::setLatticeValue(std::size_t x, std::size_t y, double value) {
    if (!m_lattice || !isPointValid(x, y))
        return false;
    return m_lattice->setValue(static_cast<int>(x), static_cast<int>(y), value);
}

bool LatticeViewScaler::getValueCopy(std::size_t x, std::size_t y, double& value) const {
    if (!m_lattice || !isPointValid(x, y))
        return false;
    return m_lattice->getValue(static_cast<double>(x), static_cast<double>(y), value);
}

// Half the distance between neighbouring current samples, in native cells: native 1025 and current
// 257 give 1024 * 0.5 / 256 = 2.
Point<double, 2> LatticeViewScaler::calcNativeSpan() const {
    return {(static_cast<double>(nativeWidth()) - 1.0) * 0.5 / (static_cast<double>(m_currentWidth) - 1.0),
            (static_cast<double>(nativeHeight()) - 1.0) * 0.5 / (static_cast<double>(m_currentHeight) - 1.0)};
}

// Scales by intervals, not by sample counts, so the last sample meets the last cell: with 257 of
// 1025, x = 64 becomes 256.
Point<double, 2> LatticeViewScaler::calcNativeUVFromCurrent(const Point<double, 2>& point) const {
    return {(static_cast<double>(nativeWidth()) - 1.0) * point.x / (static_cast<double>(m_currentWidth) - 1.0),
            (static_cast<double>(nativeHeight()) - 1.0) * point.y / (static_cast<double>(m_currentHeight) - 1.0)};
}

Point<double, 2> LatticeViewScaler::calcCurrentUVFromNative(const Point<double, 2>& point) const {
    return {(static_cast<double>(m_currentWidth) - 1.0) * point.x / (static_cast<double>(nativeWidth()) - 1.0),
            (static_cast<double>(m_currentHeight) - 1.0) * point.y / (static_cast<double>(nativeHeight()) - 1.0)};
}

// The point lies on a grid of a x b samples, both of which must differ from 1 to avoid a zero
// divisor. With a = 513 and a current width of 257, x = 128 becomes 64.
Point<double, 2> LatticeViewScaler::calcCurrentUVFromIntermediate(const Point<double, 2>& point, std::size_t a,
                                                                  std::size_t b) const {
    return {(static_cast<double>(m_currentWidth) - 1.0) * point.x / (static_cast<double>(a) - 1.0),
            (static_cast<double>(m_currentHeight) - 1.0) * point.y / (static_cast<double>(b) - 1.0)};
}

}  // namespace Lattice
