#pragma once

#include "DeviceManager/Ombrin/codec/CodecFormat.h"
#include "DeviceManager/Ombrin/codec/Vento4Codec.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The warp encoding: a vector field into the horizontal rows (start and 2-bit step changes per
// input row) and the vertical columns (start per column, step blocks per DMD row).
namespace Vento4CodecLib {

/// The root of g between a and b by Brent's method: |g| ≤ 0.001 or 10 iterations. Without a
/// sign change it answers an end whose |g| is below 0.001, else raises SolverException
/// "Invalid root search".
double findRoot(const std::function<double(double)>& g, double a, double b);

/// Whether the rows' crossings are taken four at a time in AVX2 lanes, where the processor has
/// them (the default there), or two at a time in SSE2 lanes: the same encoded bytes either way.
/// Answers whether four at a time is used now. For tests, which compare the two ways; call it
/// only while no encode runs.
bool crossFourAtATime(bool wanted);

/// The smallest pixel area and the latency (largest rise plus 4 lines) of a field, 16.16.
void measureField(const Halvane::Transforms::VectorField& field, std::uint32_t& area, std::uint32_t& latency);

/// The lanes the column pass works each cell's own column in: 4 where the processor runs AVX2,
/// 2 on other x86-64 ones, 1 elsewhere. Every width (1 is the scalar arithmetic) gives the same
/// bytes.
int widestColumnLanes();

/// Narrows the column pass of the encodes that start afterwards, on every thread, to `lanes`
/// (at most the widest); 0 gives the widest again. For tests that compare the widths' bytes.
void useColumnLanes(int lanes);

/// What one warp encode produced.
struct WarpEncoding {
    Words horizontal;  ///< framed section
    Words vertical;    ///< framed section
    std::vector<Halvane::DeviceFramework2::Device::Geometry::WarpEncodeSegment> segments;
    std::uint32_t area = 0;     ///< measureField's, 16.16
    std::uint32_t latency = 0;  ///< measureField's, 16.16
};

/// Encodes the field (input size equal to the output size, checked by the caller; other sizes
/// raise std::invalid_argument) and measures it as measureField does. The rows are solved in
/// parallel, each asking the field for every point it needs once, both coordinates in one
/// `map` call (the field's mapX and mapY are the components of its map); the columns follow as
/// a pipeline of bands of DMD rows, each a chunk of columns behind the band above, while one task
/// beside them measures the field and makes the horizontal section from the solved rows. Answers
/// false when `cancelled` turned true (called from the pool's threads); raises the encoder's errors.
bool encodeWarpSections(const Halvane::Transforms::VectorField& field, bool horizontalVariant,
                        const Constraints& constraints, const std::function<bool()>& cancelled, WarpEncoding& out);

}  // namespace Vento4CodecLib
