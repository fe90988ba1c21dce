/*
 * Holds the correspondence between a projector's channel pixels and screen UVs as a flat mesh, and
 * answers lookups in both directions. Channel x and y are stored as the mesh's X and Z, and its
 * texture coordinates are the screen UVs, so one direction is an intersection along Y and the
 * other a UV lookup. The mesh comes from a stream, a file, a sample grid or the resampling of
 * another map. Where samples exist they are the source from which the mesh and its name are
 * rebuilt, which is also how copies are made. The optional screen geometry adds 3D points and
 * confirms that a UV lies on the screen.
 */
#include "PlyraControl/channels/CustomPlanarScreenToChannelMap.h"

#include "PlyraControl/channels/UVExtrapolation.h"
#include "PlyraScreen/OBJScreen.h"
#include "PlyraScreen/ScreenGeometry.h"
#include "Common/HalvaneException.h"
#include "Common/Utf.h"
#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

using PlyraScreen::IScreenGeometry;
using PlyraScreen::OBJScreen;
using PlyraScreen::ScreenDataHash;

log4cxx::LoggerPtr CustomPlanarScreenToChannelMap::log =
    log4cxx::Logger::getLogger("Plyra.PlyraControl.CustomPlanarScreenToChannelMap");

const Point<double, 3> CustomPlanarScreenToChannelMap::INVALID_EYEPOINT{0.0, 0.0, 0.0};

namespace {

// The constructors that load data and copyFrom() start from this same setup, so a rebuilt mesh has
// the same axes and scale as its source.
std::unique_ptr<OBJScreen> newLayout() {
    return std::make_unique<OBJScreen>(L"Y", L"Z", 1.0f);
}

std::string text(const Point<double, 2>& p) {
    std::wostringstream stream;
    stream << L"(" << p.x << L"," << p.y << L")";
    return Common::wideToUtf8(stream.str());
}

std::string text(const Point<double, 3>& p) {
    std::wostringstream stream;
    stream << L"(" << p.x << L"," << p.y << L"," << p.z << L")";
    return Common::wideToUtf8(stream.str());
}

// Exact comparison is enough because the marker is copied into samples and never computed.
bool isInvalidUV(const Point<double, 2>& uv) {
    return uv.x == kInvalidUV.x && uv.y == kInvalidUV.y;
}

double squaredLength(const Point<double, 2>& p) {
    return p.x * p.x + p.y * p.y;
}

}  // namespace

// The eight-character prefix marks names made from data rather than file paths; copyFrom() tests
// for it. Bytes 0x1f and 0xa0 at the start of the hash give "UVLayout1fa0" and so on.
std::wstring CustomPlanarScreenToChannelMap::dataName(const std::array<unsigned char, 20>& hash) {
    std::wostringstream name;
    name << L"UVLayout" << std::hex;
    for (unsigned char byte : hash)
        name << static_cast<unsigned>(byte);
    return name.str();
}

// A null screen passes: the map then still works between channel and UV, while the 3D lookups
// answer false.
void CustomPlanarScreenToChannelMap::checkScreen() const {
    if (m_screen && !m_screen->hasParameterization())
        HALVANE_THROW(HalvaneException, L"screen geometry must be parameterized");
}

// A map read from a stream keeps no samples, and its name is not a path, so copying it throws
// until exportUVMap() has given it a file to be read from.
CustomPlanarScreenToChannelMap::CustomPlanarScreenToChannelMap(std::istream& text,
                                                               std::shared_ptr<IScreenGeometry> screen)
    : m_screen(std::move(screen)), m_resolution(0, 0), m_layout(newLayout()) {
    checkScreen();
    m_layout->deserialize(text);
    if (!m_layout->isValid())
        HALVANE_THROW(HalvaneException, L"Invalid data specified");
    m_filename = dataName(m_layout->getUniqueDataHash());
}

CustomPlanarScreenToChannelMap::CustomPlanarScreenToChannelMap(const std::wstring& path,
                                                               std::shared_ptr<IScreenGeometry> screen,
                                                               const std::wstring& readFrom)
    : m_screen(std::move(screen)), m_resolution(0, 0), m_layout(newLayout()), m_filename(path) {
    checkScreen();
    // An empty path is accepted and leaves an empty layout with an empty name, a state that
    // copyFrom() can reproduce.
    if (path.empty())
        return;
    const std::wstring failure = L"Custom Planar file is missing or invalid:\n" + path;
    try {
        // readFrom lets the contents come from another place while the map goes on carrying path
        // as its name.
        m_layout->deserializeFromFile(readFrom.empty() ? path : readFrom);
        if (!m_layout->isValid())
            HALVANE_THROW(HalvaneException, failure);
    } catch (const HalvaneException& e) {
        // Read errors and the invalid-layout error just above both arrive here, so callers get one
        // message that names the path.
        HALVANE_THROW(HalvaneException, failure + L" (err: " + e.getMessage() + L")");
    }
}

// The samples are expected row by row, with resolution giving columns and rows. They are kept
// beside the mesh so that copies can be rebuilt without a file.
CustomPlanarScreenToChannelMap::CustomPlanarScreenToChannelMap(const Samples& samples, const Point<int, 2>& resolution,
                                                               std::shared_ptr<IScreenGeometry> screen)
    : m_screen(std::move(screen)), m_resolution(resolution), m_layout(newLayout()), m_samples(samples) {
    checkScreen();
    ScreenDataHash hash{};
    std::stringstream text = OBJScreen::generateOBJLayoutFormat(m_samples, m_resolution, hash);
    m_layout->deserialize(text);
    if (!m_layout->isValid())
        HALVANE_THROW(HalvaneException, L"Invalid data specified");
    m_filename = dataName(hash);
}

// The map first takes the old map's screen, because sampleScreenToChannelMap() lifts the old UVs
// into 3D through m_screen; newScreen replaces it only once the sampling is done.
CustomPlanarScreenToChannelMap::CustomPlanarScreenToChannelMap(const ScreenToChannelMap& oldMap,
                                                               const ResampleParams& params,
                                                               std::shared_ptr<IScreenGeometry> newScreen)
    : m_screen(oldMap.getScreenGeometry()), m_resolution(0, 0), m_layout(newLayout()) {
    if (!m_screen)
        HALVANE_THROW(HalvaneException, L"screen geometry cannot be null");
    if (!m_screen->hasParameterization())
        HALVANE_THROW(HalvaneException, L"screen geometry must be parameterized");
    if (params.spacing < 1)
        HALVANE_THROW(HalvaneException, L"resampling needs a spacing of at least 1");
    const int columns = params.width / params.spacing;
    const int rows = params.height / params.spacing;
    // Two is the minimum because the grid step below divides by columns - 1 and rows - 1.
    if (columns < 2 || rows < 2)
        HALVANE_THROW(HalvaneException, L"resampling needs at least two columns and two rows");
    m_samples.reserve(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // Spreads the points so that the last ones land exactly on the far edges, which makes
            // the real step a little wider than the spacing. Width 1920 with spacing 100 gives 19
            // columns, 1920 / 18 = 106.67 apart, and column 18 falls on 1920.
            const Point<double, 2> p{static_cast<double>(c) * params.width / (columns - 1),
                                     static_cast<double>(r) * params.height / (rows - 1)};
            Point<double, 2> uv = kInvalidUV;
            // uv keeps the invalid marker when the point cannot be mapped, so every grid position
            // gets an entry and the row-major order holds.
            sampleScreenToChannelMap(p, uv, oldMap, params, newScreen.get());
            m_samples.emplace_back(p, uv);
        }
    }
    // Must follow the loop, which still needs the old screen in m_screen and reads newScreen
    // through its raw pointer.
    if (newScreen)
        m_screen = std::move(newScreen);
    // Wrong UVs are marked invalid first, so that the extrapolation after it fills them in instead
    // of building on them.
    UVExtrapolation::invalidateErroneousUVPoints(m_samples, columns, rows, kInvalidUV);
    UVExtrapolation::extrapolateInvalidUVPoints(m_samples, columns, rows);
    m_resolution = {columns, rows};
    loadSamples();
}

// Needs m_samples and m_resolution set beforehand. Both callers hand it a freshly made layout.
void CustomPlanarScreenToChannelMap::loadSamples() {
    ScreenDataHash hash{};
    std::stringstream text = OBJScreen::generateOBJLayoutFormat(m_samples, m_resolution, hash);
    m_layout->deserialize(text);
    m_filename = dataName(hash);
}

CustomPlanarScreenToChannelMap::CustomPlanarScreenToChannelMap(const CustomPlanarScreenToChannelMap& other)
    : ScreenToChannelMap(other), m_resolution(0, 0) {
    copyFrom(other, L"trying to create a copy of an invalid CustomPlanarScreenToChannelMap");
}

CustomPlanarScreenToChannelMap& CustomPlanarScreenToChannelMap::operator=(const CustomPlanarScreenToChannelMap& other) {
    // The guard matters because copyFrom() replaces m_layout and would otherwise needlessly
    // regenerate or reread the map's own data.
    if (this != &other)
        copyFrom(other, L"trying to assign an invalid CustomPlanarScreenToChannelMap");
    return *this;
}

void CustomPlanarScreenToChannelMap::copyFrom(const CustomPlanarScreenToChannelMap& other,
                                              const wchar_t* invalidMessage) {
    m_screen = other.m_screen;
    m_resolution = other.m_resolution;
    m_samples = other.m_samples;
    m_layout = newLayout();
    // Negative sizes are raised to 0 before the cast, since they would turn into huge unsigned
    // values.
    const std::size_t expected =
        static_cast<std::size_t>(std::max(m_resolution.x, 0)) * static_cast<std::size_t>(std::max(m_resolution.y, 0));
    // A complete grid is rebuilt from memory. The copy then gets a name generated from the data,
    // even if the source had been exported under a path.
    if (!m_samples.empty() && m_samples.size() == expected) {
        loadSamples();
        return;
    }
    // Without usable samples the data can only come from a file, and a generated name does not
    // point to one.
    if (other.m_filename.compare(0, 8, L"UVLayout") == 0)
        HALVANE_THROW(HalvaneException, invalidMessage);
    if (!other.m_filename.empty())
        m_layout->deserializeFromFile(other.m_filename);
    m_samples.clear();
    m_filename = other.m_filename;
}

CustomPlanarScreenToChannelMap::~CustomPlanarScreenToChannelMap() = default;

// Finds the new UV for channel point p: through the old map, then the UV adjustment, then, if a
// new screen is given, from the old surface onto that screen. result is written only on success,
// so callers preset it with the invalid marker.
void CustomPlanarScreenToChannelMap::sampleScreenToChannelMap(const Point<double, 2>& p, Point<double, 2>& result,
                                                              const ScreenToChannelMap& oldMap,
                                                              const ResampleParams& params,
                                                              IScreenGeometry* newScreen) const {
    Point<double, 2> q{0.0, 0.0};
    if (!oldMap.mapChannel2DToScreen2D(p, q)) {
        LOG4CXX_INFO(log, text(p) << " doesn't map to the screen");
        return;
    }
    // Scales about uvCentre, then shifts. With centre 0.5, scale 2 and offset 0.1, a UV of 0.6
    // becomes 0.5 + 0.2 + 0.1 = 0.8.
    const Point<double, 2> moved{params.uvCentre.x + (q.x - params.uvCentre.x) * params.uvScale.x + params.uvOffset.x,
                                 params.uvCentre.y + (q.y - params.uvCentre.y) * params.uvScale.y + params.uvOffset.y};
    if (newScreen == nullptr) {
        result = moved;
        return;
    }
    Point<double, 3> P{0.0, 0.0, 0.0};
    if (!m_screen->mapInto3D(moved, P, false)) {
        LOG4CXX_WARN(log, "Valid UV point " << text(moved) << " doesn't have matching 3D point");
        return;
    }
    // The origin stands for "no eyepoint", so an eye placed exactly there is treated as absent and
    // the projection follows the old screen's normal at P instead.
    const bool noEye = params.eyepoint.x == INVALID_EYEPOINT.x && params.eyepoint.y == INVALID_EYEPOINT.y &&
                       params.eyepoint.z == INVALID_EYEPOINT.z;
    const Point<double, 3> direction = noEye ? m_screen->getScreenNormal(P) : params.eyepoint - P;
    PlyraScreen::Intersection hit;
    // A hit without UV is no use to the layout and is treated as a miss.
    if (PlyraScreen::ScreenGeometry::getClosestIntersection(P, direction, newScreen, hit, false) && hit.hasUV) {
        result = hit.uv;
        return;
    }
    LOG4CXX_INFO(log, text(p) << " Hits the old screen at " << text(P) << " but doesn't map to the new screen");
}

bool CustomPlanarScreenToChannelMap::mapChannelToLayout(const Point<double, 2>& p, Point<double, 2>& uv) const {
    // The two points differ only in Y, so the query runs at right angles to the layout plane
    // through channel point p.
    const PlyraScreen::IntersectionSet hits = m_layout->intersect({p.x, 0.0, p.y}, {p.x, 1.0, p.y});
    if (hits.empty())
        return false;
    const auto& first = hits.first();
    if (first.hasUV) {
        uv = first.uv;
        return true;
    }
    if (!m_screen)
        return false;
    // A hit that carries no UV gets one from the screen, which is why this fallback needs a
    // screen.
    uv = m_screen->mapInto2D(first.point, false);
    return true;
}

bool CustomPlanarScreenToChannelMap::mapChannel2DToScreen2D(const Point<double, 2>& channel,
                                                            Point<double, 2>& screen) const {
    Point<double, 2> q;
    if (!mapChannelToLayout(channel, q))
        return false;
    if (m_screen) {
        Point<double, 3> ignored;
        // The 3D point is not used; the call only checks that the UV lies on the screen. The
        // output is written after that, so a failed lookup leaves it untouched.
        if (!m_screen->mapInto3D(q, ignored, false))
            return false;
    }
    screen = q;
    return true;
}

bool CustomPlanarScreenToChannelMap::mapChannel2DToScreen3D(const Point<double, 2>& channel,
                                                            Point<double, 3>& world) const {
    if (!m_screen)
        return false;
    Point<double, 2> q;
    if (!mapChannelToLayout(channel, q))
        return false;
    return m_screen->mapInto3D(q, world, false);
}

// The inverse of mapChannelToLayout(): finds the mesh point with this UV and drops its Y. The
// screen is not consulted, so this works without one.
bool CustomPlanarScreenToChannelMap::mapScreen2DToChannel2D(const Point<double, 2>& screen,
                                                            Point<double, 2>& channel) const {
    Point<double, 3> layoutPoint;
    if (!m_layout->mapInto3D(screen, layoutPoint, false))
        return false;
    channel = {layoutPoint.x, layoutPoint.z};
    return true;
}

bool CustomPlanarScreenToChannelMap::mapScreen3DToChannel2D(const Point<double, 3>& world,
                                                            Point<double, 2>& channel) const {
    if (!m_screen)
        return false;
    const Point<double, 2> uv = m_screen->mapInto2D(world, false);
    // The unit square is open: a UV of exactly 0 or 1 is rejected, as is NaN, because the test is
    // written as a negated "inside".
    if (!(uv.x > 0.0 && uv.x < 1.0 && uv.y > 0.0 && uv.y < 1.0))
        return false;
    return mapScreen2DToChannel2D(uv, channel);
}

std::pair<Point<double, 2>, Point<double, 2>> CustomPlanarScreenToChannelMap::getChannelBounds() const {
    Point<double, 3> low;
    Point<double, 3> high;
    m_layout->getBounds(&low, &high);
    return {{low.x, low.z}, {high.x, high.z}};
}

bool CustomPlanarScreenToChannelMap::exportUVMap(const std::wstring& path) {
    const std::string& contents = m_layout->getLoadedFileContents();
    // Writes out the text the layout was loaded from, so a map that has loaded nothing has nothing
    // to export.
    if (contents.empty())
        return false;
    std::ofstream file(Common::wideToUtf8(path), std::ios::out | std::ios::trunc | std::ios::binary);
    if (!file) {
        LOG4CXX_WARN(log, "Couldn't open " << Common::wideToUtf8(path) << " for UV export ");
        return false;
    }
    file << contents;
    // The name changes only once the file is open, and from then on copyFrom() can read a map
    // without samples from this path.
    m_filename = path;
    return true;
}

// Gives invalid grid samples next to valid ones a position and UV found along the segment to a
// neighbour. When newScreen is given, m_screen must still be the old map's screen, as in the
// resampling constructor. Only m_samples changes; the mesh keeps its contents until loadSamples()
// runs.
void CustomPlanarScreenToChannelMap::cleanUpEdges(int columns, int rows, const ScreenToChannelMap& oldMap,
                                                  const ResampleParams& params, IScreenGeometry* newScreen) {
    // Halves the segment from a (valid) toward z (invalid) until it is shorter than the
    // tolerance, keeping the last valid point met; answers its squared distance from a.
    std::function<double(Point<double, 2>, Point<double, 2>, Point<double, 2>&, Point<double, 2>&)> bisect =
        [&](Point<double, 2> a, Point<double, 2> z, Point<double, 2>& pos, Point<double, 2>& uv) -> double {
        // The limit is on the squared length, so halving stops at about 0.032 pixels: a segment of
        // 100 pixels takes 12 halvings.
        if (squaredLength(z - a) < 0.001)
            return 0.0;
        const Point<double, 2> m = (a + z) * 0.5;
        Point<double, 2> w = kInvalidUV;
        sampleScreenToChannelMap(m, w, oldMap, params, newScreen);
        if (isInvalidUV(w)) {
            // The results of the inner calls are ignored; pos and uv travel by reference, and the
            // outermost call measures the distance from its own starting point.
            bisect(a, m, pos, uv);
        } else {
            pos = m;
            uv = w;
            bisect(m, z, pos, uv);
        }
        return squaredLength(pos - a);
    };

    // Changes are collected and applied after the scan. Writing them at once would make a repaired
    // sample look like a valid neighbour to the ones visited later.
    std::vector<std::pair<std::size_t, Sample>> moves;
    const auto index = [columns](int c, int r) { return static_cast<std::size_t>(c + r * columns); };
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const Sample& sample = m_samples[index(c, r)];
            if (!isInvalidUV(sample.second))
                continue;
            const int neighbours[4][2] = {{c, r - 1}, {c + 1, r}, {c, r + 1}, {c - 1, r}};
            bool tried = false;
            double best = 0.0;
            Sample chosen;
            for (const auto& n : neighbours) {
                if (n[0] < 0 || n[0] >= columns || n[1] < 0 || n[1] >= rows)
                    continue;
                const Sample& neighbour = m_samples[index(n[0], n[1])];
                if (isInvalidUV(neighbour.second))
                    continue;
                Point<double, 2> pos{0.0, 0.0};
                Point<double, 2> uv{0.0, 0.0};
                const double t = bisect(neighbour.first, sample.first, pos, uv);
                // The smallest distance from a valid neighbour wins, and on a tie the earlier
                // neighbour in the list stays. Samples with no valid neighbour are left as they
                // are.
                if (!tried || t < best) {
                    best = t;
                    chosen = {pos, uv};
                }
                tried = true;
            }
            if (tried)
                moves.emplace_back(index(c, r), chosen);
        }
    }
    for (const auto& move : moves)
        m_samples[move.first] = move.second;
}
