/*
 * Decides which projector pictures cover each point of a screen-UV canvas, and turns the resulting
 * weights into one blend image per projector. A single index ties the parallel region lists
 * together: a set's position in the configuration's order. initialize() fills these lists in step
 * before the base class's initialize() runs. A coverage test goes from screen UV through the
 * layout to a channel point, through the warp to a picture position, and last to the blend mask.
 * The images start from a picture position instead and go through the layout to the screen UV
 * whose weight they read.
 */
#include "PlyraControl/channels/CustomPlanarBlender.h"

#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/blend/Mask.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/warp/ForwardMap.h"
#include "Devices/Proxies.h"
#include "Transforms/VectorField.h"
#include <cmath>
#include <limits>

float findNearestMappedChannelPoint(int n, int width, int height, const std::shared_ptr<ScreenToChannelMap>& map,
                                    const Point<double, 2>& p, Point<double, 2>& uv) {
    // The diagonals are scaled to unit length, so k steps mean k pixels in all eight directions:
    // at k = 10 a diagonal probe moves about 7.07 on each axis.
    const float s = std::sqrt(0.5f);
    const float directions[8][2] = {{s, s}, {s, -s}, {-s, s}, {-s, -s}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    int bestStep = std::numeric_limits<int>::max();
    Point<double, 2> sum{0.0, 0.0};
    int kept = 0;
    for (const auto& d : directions) {
        int lastStep = 0;
        Point<double, 2> lastUV;
        // Walks inward from the far end and stops at the first position without a mapping, so
        // lastStep is the near end of the mapped run that begins at step n. With n = 4, hits at 4
        // and 3 and a miss at 2 leave lastStep at 3; a miss at 4 leaves the direction out.
        for (int k = n; k >= 1; --k) {
            float cx = static_cast<float>(p.x) + static_cast<float>(k) * d[0];
            float cy = static_cast<float>(p.y) + static_cast<float>(k) * d[1];
            if (cx < 0.0f)
                cx = 0.0f;
            // A probe past the picture is pulled back to the last column, so the ray goes on
            // testing the border: with width 1920, 1925 becomes 1919.
            if (cx >= static_cast<float>(width))
                cx = static_cast<float>(width - 1);
            if (cy < 0.0f)
                cy = 0.0f;
            if (cy >= static_cast<float>(height))
                cy = static_cast<float>(height - 1);
            Point<double, 2> found;
            if (!map->mapChannel2DToScreen2D(Point<double, 2>{cx, cy}, found))
                break;
            lastStep = k;
            lastUV = found;
        }
        if (lastStep == 0)
            continue;
        // A strictly nearer direction discards the sum so far, and an equal one joins it: steps of
        // 5, 3 and 3 give the average of the two UVs found at step 3.
        if (lastStep < bestStep) {
            bestStep = lastStep;
            sum = lastUV;
            kept = 1;
        } else if (lastStep == bestStep) {
            sum += lastUV;
            ++kept;
        }
    }
    if (kept == 0)
        return 0.0f;
    uv = sum * (1.0 / kept);
    return 1.0f;
}

// The configuration pointer is kept, because initialize() and getImageAdapter() read it again
// later; unless null, it must stay alive as long as they can be called.
CustomPlanarBlender::CustomPlanarBlender(PlyraControl::Configuration* configuration) : m_configuration(configuration) {
    initialize();
}

CustomPlanarBlender::~CustomPlanarBlender() {
    // The qualified call names this class's version outright, since a destructor does not dispatch
    // to overrides further down.
    CustomPlanarBlender::clear();
}

void CustomPlanarBlender::initialize() {
    clear();
    if (m_configuration != nullptr) {
        for (const auto& [uid, set] : m_configuration->getSets()) {
            m_customMaps.push_back(set->getBlend()->getCustomPlanarScreenToChannelMap());
            m_resolutions.push_back(set->getResolution());
            m_forwardMapProxies.push_back(set->getForwardMap()->createProxy("", false, false));
            // m_numRegions is still the index of the entries being pushed, so the stored value
            // selects the same set in every list; it must not be raised before this line.
            m_regionByUID[set->getUID()] = m_numRegions;
            m_blendMaskProxies.push_back(set->getBlendMask()->createProxy(""));
            ++m_numRegions;
        }
        takeSettingsOf(*m_configuration);
    }
    calculateStackHeightForRegions();
    RasterBlender2::initialize();
}

void CustomPlanarBlender::clear() {
    while (!m_forwardMapProxies.empty())
        m_forwardMapProxies.pop_back();
    m_blendMaskProxies.clear();
    m_customMaps.clear();
    m_resolutions.clear();
    m_regionByUID.clear();
    m_numRegions = 0;
    RasterBlender2::clear();
}

void CustomPlanarBlender::calculateStackHeightForRegions() {
    m_stackHeights.clear();
    for (std::size_t r = 0; r < m_customMaps.size(); ++r) {
        // Each region counts itself, so the height is at least 1. Layouts named A, A and B give 2,
        // 2 and 1; a region with no map or an empty name stays at 1 and matches nothing.
        int height = 1;
        const std::wstring name = m_customMaps[r] ? m_customMaps[r]->getFilename() : std::wstring();
        if (!name.empty())
            for (std::size_t i = 0; i < m_customMaps.size(); ++i)
                if (i != r && m_customMaps[i] && m_customMaps[i]->getFilename() == name)
                    ++height;
        m_stackHeights[static_cast<int>(r)] = height;
    }
}

int CustomPlanarBlender::getStackHeightFromDuplicateChannelExtent(int region) const {
    const auto found = m_stackHeights.find(region);
    return found != m_stackHeights.end() ? found->second : 1;
}

bool CustomPlanarBlender::isInRegion(int pixelIndex, int region) const {
    const int cw = getHorizResolution();
    const int ch = getVertResolution();
    // Row-major index to the UV of the pixel's low corner, not its centre: on a 100 by 50 canvas,
    // index 250 is column 50 of row 2, so u = 0.5 and v = 0.04.
    return isInRegion(static_cast<double>(pixelIndex % cw) / cw, static_cast<double>(pixelIndex / cw) / ch, region);
}

bool CustomPlanarBlender::isInRegion(double u, double v, int region) const {
    const int count = static_cast<int>(m_customMaps.size());
    // An index outside the list, such as -1, asks whether at least one region covers the point.
    if (region >= 0 && region < count)
        return covers(u, v, region);
    for (int k = 0; k < count; ++k)
        if (covers(u, v, k))
            return true;
    return false;
}

bool CustomPlanarBlender::covers(double u, double v, int k) const {
    const auto& map = m_customMaps[static_cast<std::size_t>(k)];
    if (!map)
        return false;
    Point<double, 2> p{0.0, 0.0};
    if (!map->mapScreen2DToChannel2D(Point<double, 2>{u, v}, p))
        return false;
    const Halvane::Transforms::VectorField* field = m_forwardMapProxies[static_cast<std::size_t>(k)]->getForwardMap();
    const float px = static_cast<float>(p.x);
    const float py = static_cast<float>(p.y);
    const double x = field->mapX(px, py);
    const double y = field->mapY(px, py);
    const Point<int, 2> size = m_resolutions[static_cast<std::size_t>(k)];
    // The tolerance keeps positions that rounding pushed just over the border: for a width of
    // 1920, x may reach almost 1920.000001. Writing the test as a negated "inside" also rejects
    // NaN, for which every comparison is false.
    if (!(x > -BLEND_BORDER_EPSILON && x < size.x + BLEND_BORDER_EPSILON && y > -BLEND_BORDER_EPSILON &&
          y < size.y + BLEND_BORDER_EPSILON))
        return false;
    return !isBlendMasked(static_cast<float>(x), static_cast<float>(y), k);
}

bool CustomPlanarBlender::isBlendMasked(float x, float y, int region) const {
    const BlendProxy& proxy = *m_blendMaskProxies.at(static_cast<std::size_t>(region));
    const GrayscaleImage* image = proxy.getImage();
    // A proxy without an image hides nothing, and a mask value of exactly 0.5 still counts as
    // shown.
    return image != nullptr && image->getLatticeValue(x, y) < 0.5f;
}

double CustomPlanarBlender::getBlendUV(double u, double v, int region) const {
    // Scales UV to canvas pixels, so u = 0.25 on a 1000 wide canvas becomes 250. The base class
    // must be named here: this class's own getBlendXY() takes a channel point and calls back into
    // this method.
    return RasterBlender2::getBlendXY(getHorizResolution() * u, getVertResolution() * v, region);
}

double CustomPlanarBlender::getBlendXY(double x, double y, int region) const {
    if (region < 0 || region >= static_cast<int>(m_customMaps.size()) ||
        !m_customMaps[static_cast<std::size_t>(region)])
        return std::numeric_limits<double>::quiet_NaN();
    Point<double, 2> q{0.0, 0.0};
    const bool ok = m_customMaps[static_cast<std::size_t>(region)]->mapChannel2DToScreen2D(Point<double, 2>{x, y}, q);
    return ok ? getBlendUV(q.x, q.y, region) : 0.0;
}

std::shared_ptr<CustomPlanarScreenToChannelMap> CustomPlanarBlender::getCustomMap(int region) const {
    return m_customMaps.at(static_cast<std::size_t>(region));
}

GrayscaleImage* CustomPlanarBlender::getImageAdapter(const PlyraProjectorUID& uid, int width, int height) const {
    const auto found = m_regionByUID.find(uid);
    if (found == m_regionByUID.end())
        return nullptr;
    return getImageAdapter(found->second, width, height);
}

GrayscaleImage* CustomPlanarBlender::getImageAdapter(int region, int width, int height) const {
    // Without a configuration the limit is 0, which turns extrapolation off in the image.
    const int limit = m_configuration != nullptr ? m_configuration->getProjectorCentricBlendExtrapolationLimit() : 0;
    return new CustomPlanarBlendImageAdapter(this, region, width, height, limit);
}

// The blender must not be null. The range test comes before the list access, and its result is
// fixed here, while the map itself is fetched from the blender again on each read.
CustomPlanarBlender::CustomPlanarBlendImageAdapter::CustomPlanarBlendImageAdapter(const CustomPlanarBlender* blender,
                                                                                  int region, int width, int height,
                                                                                  int extrapolationLimit)
    : NonIterativeImage(width, height), m_blender(blender),
      m_valid(region >= 0 && region < blender->numRegions() &&
              blender->m_customMaps[static_cast<std::size_t>(region)] != nullptr),
      m_region(region), m_extrapolationLimit(extrapolationLimit), m_imageHeight(height), m_imageWidth(width) {}

CustomPlanarBlender::CustomPlanarBlendImageAdapter::~CustomPlanarBlendImageAdapter() = default;

float CustomPlanarBlender::CustomPlanarBlendImageAdapter::getLatticeValue(float x, float y) const {
    if (!m_valid || x < 0.0f || y < 0.0f || x > static_cast<float>(getHSize()) || y > static_cast<float>(getVSize()))
        return 1.0f;
    const std::shared_ptr<CustomPlanarScreenToChannelMap>& map =
        m_blender->m_customMaps[static_cast<std::size_t>(m_region)];
    Point<double, 2> q{0.0, 0.0};
    if (map->mapChannel2DToScreen2D(Point<double, 2>{x, y}, q))
        return static_cast<float>(m_blender->getBlendUV(q.x, q.y, m_region));
    if (m_extrapolationLimit < 1)
        return 0.0f;
    q = {0.0, 0.0};
    const float found =
        findNearestMappedChannelPoint(m_extrapolationLimit, m_imageWidth, m_imageHeight, map, {x, y}, q);
    // found is 0 or 1 and acts as a switch: when no neighbour was mapped, q is still (0, 0) and
    // the weight read there is multiplied away.
    return static_cast<float>(m_blender->getBlendUV(q.x, q.y, m_region)) * found;
}
