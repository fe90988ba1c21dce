#pragma once

#include "PlyraControl/Export.h"
#include "PlyraControl/raster/Lattice.h"
#include "Common/Point.h"
#include "Devices/Images.h"
#include <cstdint>
#include <memory>

class IBlendConstraint;
namespace Lattice {
class LatticeViewScaler;
}

namespace Blending {

/// Fills a lattice from a sparse set of constraint values so that it takes every constraint's
/// value and varies smoothly between them: repeated 3 x 3 averaging with the constraints imprinted
/// again after every pass, coarse to fine through the lattice view's grids.
///
/// Threads: everything runs on the caller's thread; one blender is used by one thread at a time.
class PLYRACONTROL_EXPORT RasterBlender3 {
public:
    /// The blended lattice as a grey-level image of the lattice's native size; it shares the
    /// lattice, so it outlives its blender. Reads from any number of threads at once, but not
    /// while a blend of the same lattice runs.
    class PLYRACONTROL_EXPORT RasterImageAdapter : public NonIterativeImage {
    public:
        explicit RasterImageAdapter(std::shared_ptr<const Lattice::BaseLattice<double>> lattice);
        ~RasterImageAdapter() override;
        /// Lattice element ((int)x, (int)y); 0 outside the lattice.
        float getLatticeValue(float x, float y) const override;

    private:
        std::shared_ptr<const Lattice::BaseLattice<double>> m_lattice;
    };

    /// A lattice of the constraint's resolution, all 0. The constraint is borrowed and must
    /// outlive the blender. HalvaneException "Cannot create a lattice of zero size " for a
    /// resolution of 0, and "Cannot blend a lattice narrower or lower than 2 points " for one of 1
    /// (or negative) in either direction.
    RasterBlender3(const IBlendConstraint* constraint, std::uint32_t maxIterations, double tolerance);
    virtual ~RasterBlender3();
    RasterBlender3(const RasterBlender3&) = delete;
    RasterBlender3& operator=(const RasterBlender3&) = delete;

    /// Computes the lattice up to the grid (width, height); 0, or more than the native size,
    /// means the native size. Always true.
    virtual bool blend(std::uint64_t width, std::uint64_t height);
    /// The ease-in-out curve (2v² up to 0.5, 1 - 2(1 - v)² above) on every sampled point.
    virtual bool applySmoothing();
    /// A new image over the lattice.
    virtual std::unique_ptr<GrayscaleImage> getImageAdapter();
    /// The value of grid point (x, y) (truncated toward zero); false outside the current grid.
    virtual bool getBlendValue(double x, double y, double& value) const;
    /// The bilinear value at (x, y) of the current grid; false when a corner lies outside.
    virtual bool getInterpolatedBlendValue(double x, double y, double& value) const;

    /// The current sampling grid.
    Point<int, 2> getSamplingResolution() const;

protected:
    /// Imprints the constraint values into the current grid; answers the summed change.
    virtual double applyConstraints();
    /// One simultaneous 3 x 3 averaging pass over the current grid; answers the summed change.
    virtual double averageAndCalcDeltasInBuffer();
    /// The 3 x 3 means of one row into `out` (above == row marks the top edge, below == row the
    /// bottom edge); answers the summed change.
    double computeRowValuesToBuffer(std::uint64_t count, const double* above, const double* row, const double* below,
                                    double* out) const;

private:
    std::shared_ptr<Lattice::LatticeViewScaler> m_view;
    std::shared_ptr<Lattice::BaseLattice<double>> m_lattice;
    const IBlendConstraint* m_constraint;
    std::uint32_t m_maxIterations;
    double m_tolerance;
    std::unique_ptr<double[]> m_scratch;  // two rows of the native width
    std::size_t m_width = 0;
    std::size_t m_height = 0;
};

}  // namespace Blending
