/*
 * Decides which projectors light a point of the screen's UV canvas and serves their blend weights
 * as images. initialize() gives each set a region number, which is the index into the parallel
 * lists of maps, viewports, resolutions, warp proxies and mask proxies. A coverage query takes a
 * UV point through the region's pose map into the channel, through the warp, and then tests the
 * picture's bounds and the mask. The image adapters go the other way, from a channel position to a
 * UV point whose weight they read. The configuration is not owned and is read again after
 * initialize(), so it must outlive the blender's use.
 */
#include "PlyraControl/channels/BasicPoseBlender.h"

#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/blend/Mask.h"
#include "PlyraControl/channels/CustomPlanarBlender.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/warp/ForwardMap.h"
#include "PlyraScreen/ScreenUtils.h"
#include "Devices/Proxies.h"
#include "Transforms/VectorField.h"

BasicPoseBlender::BasicPoseBlender(PlyraControl::Configuration* configuration) : m_configuration(configuration) {
    initialize();
}

BasicPoseBlender::~BasicPoseBlender() {
    BasicPoseBlender::clear();
}

void BasicPoseBlender::initialize() {
    clear();
    if (m_configuration != nullptr) {
        const auto screen = m_configuration->getScreenGeometryInterface();
        const bool checkOcclusions = !m_configuration->getPoseBlenderIgnoresOcclusions();
        for (const auto& [uid, set] : m_configuration->getSets()) {
            const std::shared_ptr<ProjectionModel> model = set->getBlend()->getPoseBlendProjectionModel();
            // The map refuses a missing screen or model before anything is kept.
            auto map = std::make_shared<ProjectorCentricScreenToChannelMap>(screen, model, checkOcclusions);
            m_viewports.push_back(model->getViewport());
            m_resolutions.push_back(set->getResolution());
            m_poseMaps.push_back(std::move(map));
            m_forwardMapProxies.push_back(set->getForwardMap()->createProxy("", false, false));
            // m_numRegions is still the index of the entries being added; it may grow only once
            // each list has its entry.
            m_regionByUID[set->getUID()] = m_numRegions;
            m_blendMaskProxies.push_back(set->getBlendMask()->createProxy(""));
            ++m_numRegions;
        }
        takeSettingsOf(*m_configuration);
    }
    calculateStackHeightForRegions();
    RasterBlender2::initialize();
}

void BasicPoseBlender::clear() {
    m_viewports.clear();
    // Removes the proxies from last to first, an order that vector::clear() does not promise.
    while (!m_forwardMapProxies.empty())
        m_forwardMapProxies.pop_back();
    m_blendMaskProxies.clear();
    m_resolutions.clear();
    m_poseMaps.clear();
    m_regionByUID.clear();
    m_numRegions = 0;
    RasterBlender2::clear();
}

// Counts how many regions share a viewport, the region itself included: viewports A, B, A give
// heights 2, 1, 2. The table is rebuilt here and not emptied by clear(), so this must run after
// the viewports change.
void BasicPoseBlender::calculateStackHeightForRegions() {
    m_stackHeights.clear();
    for (std::size_t i = 0; i < m_viewports.size(); ++i) {
        int height = 1;
        for (std::size_t j = 0; j < m_viewports.size(); ++j)
            if (j != i && m_viewports[j] == m_viewports[i])
                ++height;
        m_stackHeights[static_cast<int>(i)] = height;
    }
}

int BasicPoseBlender::getStackHeightFromDuplicateChannelExtent(int region) const {
    const auto found = m_stackHeights.find(region);
    // A known region has a height of at least 1, so 0 marks an unknown one.
    return found != m_stackHeights.end() ? found->second : 0;
}

double BasicPoseBlender::calculateAspectRatio() const {
    if (m_configuration == nullptr)
        return 1.0;
    const auto screen = m_configuration->getScreenGeometryInterface();
    return screen ? PlyraScreen::ScreenUtils::estimateAspectRatioUV(*screen) : 1.0;
}

void BasicPoseBlender::getPosition(int index, Point<int, 2>& pixel, Point<double, 2>& uv) const {
    const int w = getHorizResolution();
    const int h = getVertResolution();
    // Indices run row by row, and uv is the pixel's upper left corner, not its centre. With w =
    // 100 and h = 50, index 250 gives pixel (50, 2) and uv (0.5, 0.04).
    pixel = {index % w, index / w};
    uv = {static_cast<double>(pixel.x) / w, static_cast<double>(pixel.y) / h};
}

bool BasicPoseBlender::isInRegion(double u, double v, int region) const {
    // at() throws for a region that does not exist; the unchecked accesses below rely on this and
    // on the lists having equal length.
    const auto& map = m_poseMaps.at(static_cast<std::size_t>(region));
    Point<double, 2> c;
    if (!map->mapScreen2DToChannel2D(Point<double, 2>{u, v}, c))
        return false;
    const Halvane::Transforms::VectorField* field =
        m_forwardMapProxies[static_cast<std::size_t>(region)]->getForwardMap();
    const float cx = static_cast<float>(c.x);
    const float cy = static_cast<float>(c.y);
    const float e = field->mapX(cx, cy);
    const float f = field->mapY(cx, cy);
    const Point<int, 2> size = m_resolutions[static_cast<std::size_t>(region)];
    // The small tolerance at the lower edges keeps points that rounding pushed just below 0; at
    // the upper edges the size itself is already outside.
    if (e < -1e-5f || e >= static_cast<float>(size.x) || f < -1e-5f || f >= static_cast<float>(size.y))
        return false;
    return !isBlendMasked(e, f, region);
}

bool BasicPoseBlender::isInRegion(int pixelIndex, int region) const {
    Point<int, 2> pixel;
    Point<double, 2> uv;
    getPosition(pixelIndex, pixel, uv);
    // While the number of warp proxies differs from the number of regions, the pixel counts as
    // covered without a look at the map.
    if (static_cast<int>(m_forwardMapProxies.size()) != m_numRegions)
        return true;
    return isInRegion(uv.x, uv.y, region);
}

bool BasicPoseBlender::isBlendMasked(float x, float y, int region) const {
    const BlendProxy& proxy = *m_blendMaskProxies.at(static_cast<std::size_t>(region));
    const GrayscaleImage* image = proxy.getImage();
    // A mask without an image hides nothing, and a value of exactly 0.5 still counts as visible.
    return image != nullptr && image->getValue(x, y) < 0.5f;
}

double BasicPoseBlender::getBlendByUV(double u, double v, int region) const {
    // Scales the fractions to canvas pixels: u = 0.5 on a canvas 1000 wide reads at x = 500.
    return getBlendXY(u * getHorizResolution(), v * getVertResolution(), region);
}

std::shared_ptr<ProjectorCentricScreenToChannelMap> BasicPoseBlender::getPoseMap(int region) const {
    return m_poseMaps.at(static_cast<std::size_t>(region));
}

GrayscaleImage* BasicPoseBlender::getImageAdapter(const PlyraProjectorUID& uid, int width, int height) const {
    const auto found = m_regionByUID.find(uid);
    if (found == m_regionByUID.end())
        return nullptr;
    return getImageAdapter(found->second, width, height);
}

GrayscaleImage* BasicPoseBlender::getImageAdapter(int region, int width, int height) const {
    // Without a configuration the limit is 0, which turns extrapolation off in the adapter.
    const int limit = m_configuration != nullptr ? m_configuration->getProjectorCentricBlendExtrapolationLimit() : 0;
    return new BasicPoseBlendImageAdapter(this, region, width, height, limit);
}

BasicPoseBlender::BasicPoseBlendImageAdapter::BasicPoseBlendImageAdapter(const BasicPoseBlender* blender, int region,
                                                                         int width, int height, int extrapolationLimit)
    : NonIterativeImage(width, height), m_blender(blender), m_region(region), m_imageWidth(width),
      m_imageHeight(height), m_extrapolationLimit(extrapolationLimit),
      m_valid(region >= 0 && region < blender->numRegions()) {}

BasicPoseBlender::BasicPoseBlendImageAdapter::~BasicPoseBlendImageAdapter() = default;

float BasicPoseBlender::BasicPoseBlendImageAdapter::getLatticeValue(float x, float y) const {
    if (!m_valid)
        return 1.0f;
    const std::shared_ptr<ProjectorCentricScreenToChannelMap> map = m_blender->getPoseMap(m_region);
    Point<double, 2> q;
    if (map->mapChannel2DToScreen2D(Point<double, 2>{x, y}, q))
        return static_cast<float>(m_blender->getBlendByUV(q.x, q.y, m_region));
    if (m_extrapolationLimit < 1)
        return 0.0f;
    // Drops whatever the failed mapping left in q before the search is given it.
    q = {0.0, 0.0};
    const float found =
        findNearestMappedChannelPoint(m_extrapolationLimit, m_imageWidth, m_imageHeight, map, {x, y}, q);
    // The search result scales the weight, so a result of 0 gives 0 whatever weight is read at q.
    return static_cast<float>(m_blender->getBlendByUV(q.x, q.y, m_region)) * found;
}
