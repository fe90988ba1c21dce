#pragma once

#include "PlyraControl/Export.h"
#include "PlyraControl/raster/Lattice.h"
#include "Common/Point.h"
#include <cstddef>
#include <memory>

namespace Lattice {

/// A ladder of coarser grids over one lattice of doubles at native resolution. The current
/// grid lives in the top-left corner of the native lattice (its first columns of its first
/// rows); changing the grid resamples the lattice in place with one scratch row. Values outside
/// the current grid are scratch space. Copies share the lattice and keep their own sizes.
class PLYRACONTROL_EXPORT LatticeViewScaler {
public:
    /// No lattice: every operation answers false or nothing.
    LatticeViewScaler();
    /// A new zero-filled lattice of that shape.
    explicit LatticeViewScaler(const LatticeParams& params);
    explicit LatticeViewScaler(std::shared_ptr<ILattice2D<double>> lattice);
    LatticeViewScaler(const LatticeViewScaler& other);
    LatticeViewScaler& operator=(const LatticeViewScaler& other);
    virtual ~LatticeViewScaler();

    /// Takes the lattice and goes to its native size; false (nothing taken) for none or a
    /// lattice narrower or lower than 2.
    virtual bool setLattice(std::shared_ptr<ILattice2D<double>> lattice);
    virtual std::shared_ptr<ILattice2D<double>> getLattice() const;
    virtual bool isAtNativeResolution() const;
    /// The current grid; false without a lattice.
    virtual bool getSamplingResolution(Point<int, 2>& resolution) const;
    virtual bool getSamplingResolution(std::size_t& width, std::size_t& height) const;
    /// Interpolates down to the coarsest grid allowed.
    virtual bool setToMinimumResolution();
    virtual bool setToNativeResolution();
    /// One step up the ladder 2^k + 1 toward the final size (width, height), where a value below
    /// 2 counts as not given: doubling on the ladder, interpolation to leave or reach it.
    virtual bool increaseSamplingResolution(std::size_t width = 0, std::size_t height = 0);
    /// One step down the ladder.
    virtual bool decreaseSamplingResolution();
    /// Whether (x, y) lies in the current grid.
    virtual bool isPointValid(std::size_t x, std::size_t y) const;
    virtual bool setLatticeValue(std::size_t x, std::size_t y, double value);
    virtual bool getValueCopy(std::size_t x, std::size_t y, double& value) const;
    /// Half the distance between neighbouring current grid points, in native units.
    virtual Point<double, 2> calcNativeSpan() const;
    virtual Point<double, 2> calcNativeUVFromCurrent(const Point<double, 2>& point) const;
    virtual Point<double, 2> calcCurrentUVFromNative(const Point<double, 2>& point) const;
    /// From a grid of a x b points to the current grid.
    virtual Point<double, 2> calcCurrentUVFromIntermediate(const Point<double, 2>& point, std::size_t a,
                                                           std::size_t b) const;

    Point<int, 2> getMinimumResolution() const {
        return {static_cast<int>(m_minimumWidth), static_cast<int>(m_minimumHeight)};
    }

    /// The largest power of two strictly below n (its low 63 bits); 0 for n of 0 or 1.
    static std::size_t calcLargestBase2Integer(std::size_t n);

protected:
    virtual bool setSamplingResolution(std::size_t width, std::size_t height);
    /// Doubles the grid in place from (W, H) to (2W - 1, 2H - 1) by midpoint averaging.
    virtual bool upSamplePoints(std::size_t width, std::size_t height);
    /// Halves the grid in place by keeping every second point.
    virtual bool downSamplePoints(std::size_t width, std::size_t height);
    /// One bilinearly resampled row: fraction f between rows a and b, from `sourceWidth` to
    /// `targetWidth` values.
    virtual void interpolateRowToBuffer(double f, std::size_t sourceWidth, std::size_t targetWidth, const double* a,
                                        const double* b, double* out) const;
    /// Bilinear resampling of the current grid in place to (width, height).
    virtual bool interpolateLattice(std::size_t width, std::size_t height);

private:
    std::size_t nativeWidth() const;
    std::size_t nativeHeight() const;
    bool allocateScratch();

    std::shared_ptr<ILattice2D<double>> m_lattice;
    std::size_t m_currentWidth = 0;
    std::size_t m_currentHeight = 0;
    std::size_t m_minimumWidth = 0;
    std::size_t m_minimumHeight = 0;
    std::unique_ptr<double[]> m_scratch;  // one row of native width
};

}  // namespace Lattice
