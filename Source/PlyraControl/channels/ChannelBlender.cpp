/*
 * Decides which channels cover a viewing direction on a full-sphere canvas and serves their blend
 * weights as images or a PGM file. initialize() numbers the sets as regions, and that number
 * indexes the frustums, warp proxies and mask proxies alike. Both isInRegion() forms turn a canvas
 * position into a heading and leave the decision to isHeadingInRegion(), which projects it into
 * the frustum, applies the warp and tests bounds and mask. The adapters and the PGM writer run the
 * opposite way, from a picture position through the frustum to a direction whose weight they read.
 */
#include "PlyraControl/channels/ChannelBlender.h"

#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/blend/Mask.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/raster/PlainPgm.h"
#include "PlyraControl/warp/ForwardMap.h"
#include "Transforms/VectorField.h"

#include <cmath>

log4cxx::LoggerPtr ChannelBlender::log = log4cxx::Logger::getLogger("Plyra.ChannelBlender");

namespace {

// Measured in fractions of the picture: on a width of 1000 pixels it amounts to 0.001 pixel.
constexpr double kFractionTolerance = 1e-6;

Point<double, 3> normalised(const Point<double, 3>& v) {
    // A zero vector has no direction and is returned as it is, because dividing by its length
    // would give NaN.
    if (v.x == 0.0 && v.y == 0.0 && v.z == 0.0)
        return v;
    return v / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

}  // namespace

ChannelBlender::ChannelBlender(PlyraControl::Configuration* configuration) : FullSphereBlender() {
    initialize(configuration);
}

ChannelBlender::~ChannelBlender() {
    // The proxies go before the canvas; the base destructor deletes the tiles.
    ChannelBlender::clear();
}

void ChannelBlender::clear() {
    m_channels.clear();
    // Removes the proxies from last to first, an order that vector::clear() does not promise.
    while (!m_forwardMapProxies.empty())
        m_forwardMapProxies.pop_back();
    m_blendMaskProxies.clear();
    m_regionByUID.clear();
    m_numRegions = 0;
    FullSphereBlender::clear();
}

void ChannelBlender::initialize(PlyraControl::Configuration* configuration) {
    clear();
    if (configuration) {
        for (const auto& [uid, set] : configuration->getSets()) {
            // A skipped set uses up no region number, so numbers can differ from positions in the
            // configuration's list.
            if (!set)
                continue;
            m_channels.push_back(set->getBlend()->getSphericalBlendExtents());
            m_forwardMapProxies.push_back(set->getForwardMap()->createProxy("", false, false));
            m_regionByUID[set->getUID()] = m_numRegions;
            const Mask* mask = set->getBlendMask();
            // A set without a mask still gets an entry, a null one, so that later regions keep
            // their index.
            m_blendMaskProxies.push_back(mask ? mask->createProxy("") : nullptr);
            ++m_numRegions;
        }
        takeSettingsOf(*configuration);
    }
    calculateStackHeightForRegions();
    FullSphereBlender::initialize();
}

// Counts the regions with an equal frustum, the region itself included: frustums A, A, B give
// heights 2, 2, 1. It reads m_channels, so it must run after the loop in initialize() has filled
// them.
void ChannelBlender::calculateStackHeightForRegions() {
    m_stackHeights.clear();
    const int count = static_cast<int>(m_channels.size());
    for (int i = 0; i < count; ++i) {
        int height = 1;
        for (int j = 0; j < count; ++j)
            if (j != i && m_channels[std::size_t(i)] == m_channels[std::size_t(j)])
                ++height;
        m_stackHeights[i] = height;
    }
}

int ChannelBlender::getStackHeightFromDuplicateChannelExtent(int region) const {
    const auto it = m_stackHeights.find(region);
    // 0 stands for an unknown region; a known one has at least 1.
    return it == m_stackHeights.end() ? 0 : it->second;
}

Frustum ChannelBlender::getChannel(int region) const {
    if (region < 0 || region >= static_cast<int>(m_channels.size()))
        return Frustum();
    return m_channels[static_cast<std::size_t>(region)];
}

// Compares orientation and the four field-of-view angles, the angles exactly; the frustum's width
// and height play no part. Among stacked channels the lowest region number is returned, and -1
// means no match.
int ChannelBlender::getChannelIndexFromExtents(Frustum extents) const {
    for (std::size_t i = 0; i < m_channels.size(); ++i) {
        const Frustum& f = m_channels[i];
        if (arePointsEqual(f.getOrientation(), extents.getOrientation()) && f.getLeftFov() == extents.getLeftFov() &&
            f.getRightFov() == extents.getRightFov() && f.getTopFov() == extents.getTopFov() &&
            f.getBottomFov() == extents.getBottomFov())
            return static_cast<int>(i);
    }
    return -1;
}

bool ChannelBlender::isBlendMasked(float x, float y, int region) const {
    const BlendProxy* proxy = m_blendMaskProxies.at(static_cast<std::size_t>(region)).get();
    // Both a missing proxy and a proxy without an image mean that nothing is masked.
    const GrayscaleImage* image = proxy ? proxy->getImage() : nullptr;
    return image && image->getValue(x, y) < 0.5f;
}

bool ChannelBlender::isHeadingInRegion(const Point<double, 3>& heading, int region) const {
    if (region < 0 || region >= static_cast<int>(m_channels.size()))
        return false;
    const Frustum& frustum = m_channels[static_cast<std::size_t>(region)];
    Point<double, 2> fraction;
    if (!frustum.projectPoint(heading, fraction))
        return false;
    // A heading on the frustum's border may land slightly outside through rounding, so 1.0000005
    // still passes and the warped position decides. The negated form also refuses NaN.
    if (!(fraction.x >= -kFractionTolerance && fraction.x <= 1.0 + kFractionTolerance &&
          fraction.y >= -kFractionTolerance && fraction.y <= 1.0 + kFractionTolerance))
        return false;
    if (static_cast<int>(m_forwardMapProxies.size()) != m_numRegions)
        return true;  // no warp or mask to test against
    const double width = frustum.getWidth();
    const double height = frustum.getHeight();
    // The warp works in pixels of the frustum's own size: a fraction of 0.25 on a width of 1000
    // gives x = 250.
    const float x = static_cast<float>(fraction.x * width);
    const float y = static_cast<float>(fraction.y * height);
    const Halvane::Transforms::VectorField* field =
        m_forwardMapProxies[static_cast<std::size_t>(region)]->getForwardMap();
    const float e = field->mapX(x, y);
    const float f = field->mapY(x, y);
    // No tolerance at the picture's edges; a warp that cannot map the point (NaN) does not cover it.
    if (!(e >= 0.0f && e < width && f >= 0.0f && f < height))
        return false;
    return !isBlendMasked(e, f, region);
}

bool ChannelBlender::isInRegion(int pixelIndex, int region) const {
    return isHeadingInRegion(indexToHeading(pixelIndex), region);
}

bool ChannelBlender::isInRegion(double x, double y, int region) const {
    // x and y are fractions of the canvas and become canvas pixels here, the unit
    // imageLocationToHeading() is given.
    const Point<double, 2> location{x * m_horizResolution, y * m_vertResolution};
    return isHeadingInRegion(imageLocationToHeading(location), region);
}

std::unique_ptr<GrayscaleImage> ChannelBlender::getImageAdapter(const PlyraProjectorUID& uid, int width,
                                                                int height) const {
    const auto it = m_regionByUID.find(uid);
    if (it == m_regionByUID.end())
        return nullptr;
    return getImageAdapter(it->second, width, height);
}

std::unique_ptr<GrayscaleImage> ChannelBlender::getImageAdapter(int region, int width, int height) const {
    // The adapter keeps a plain pointer to this blender, so it must not be used after the blender
    // is gone.
    return std::make_unique<SphericalBlendImageAdapter>(this, region, width, height);
}

void ChannelBlender::outputChannelAsPGM(const std::string& fileName, int region, int width, int height) const {
    const Frustum frustum = getChannel(region);
    std::vector<long long> levels;
    levels.reserve(static_cast<std::size_t>(width > 0 ? width : 0) * static_cast<std::size_t>(height > 0 ? height : 0));
    // Levels are stored in the order the file lists them, starting with the highest n. Width 3 and
    // height 2 ask for (1, 0), (1, 1), (1, 2), then (0, 0), (0, 1), (0, 2).
    for (int n = height - 1; n >= 0; --n) {
        for (int i = 0; i < width; ++i) {
            // The row counter walks the picture's horizontal axis, the column counter its vertical one.
            const Point<double, 3> direction = normalised(frustum.pixelToDirection(n, i));
            // Weights are scaled to the file's maximum of 255, so a weight of 1 gives 255.
            levels.push_back(PlyraControl::pgmLevel(getBlendValue(direction, region) * 255.0));
        }
    }
    PlyraControl::writePlainPgm(fileName, width, height, levels, 255);
}

// The initialiser of m_frustum reads m_valid, so the class must declare m_valid first, since
// members are initialised in declaration order. Validity and frustum are taken once here; a later
// initialize() of the blender does not update them.
ChannelBlender::SphericalBlendImageAdapter::SphericalBlendImageAdapter(const ChannelBlender* blender, int region,
                                                                       int width, int height)
    : NonIterativeImage(width, height), m_blender(blender),
      m_valid(blender && region >= 0 && region < blender->numRegions()),
      m_frustum(m_valid ? blender->getChannel(region) : Frustum()), m_region(region), m_imageWidth(width),
      m_imageHeight(height) {}

ChannelBlender::SphericalBlendImageAdapter::~SphericalBlendImageAdapter() = default;

float ChannelBlender::SphericalBlendImageAdapter::getLatticeValue(float x, float y) const {
    // An adapter without a valid region leaves the picture at full weight.
    if (!m_valid)
        return 1.0f;
    // x and y are used as pixels of the channel's frustum; the adapter's own width and height do
    // not rescale them.
    const Point<double, 3> direction = normalised(m_frustum.pixelToDirection(x, y));
    return static_cast<float>(m_blender->getBlendValue(direction, m_region));
}
