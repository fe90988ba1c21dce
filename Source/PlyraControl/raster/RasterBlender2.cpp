#include "PlyraControl/raster/RasterBlender2.h"

#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/raster/BlendMemoryCalculator.h"
#include "PlyraControl/raster/BlendPixel.h"
#include "PlyraControl/raster/BlendPixelTile.h"
#include "PlyraControl/raster/PlainPgm.h"
#include "PlyraControl/raster/TileSums.h"
#include "devflags/DeveloperSettings.h"
#include "Common/Format.h"
#include "Common/Numbers.h"
#include "Common/ParallelFor.h"
#include "Common/Prefetch.h"
#include "Common/Utf.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

log4cxx::LoggerPtr RasterBlender2::log = log4cxx::Logger::getLogger("Plyra.PlyraControl.RasterBlender2");
log4cxx::LoggerPtr RasterBlender2::logExtra = log4cxx::Logger::getLogger("Plyra.PlyraControl.RasterBlender2Extra");

namespace {

constexpr int kTile = BlendPixelTile::kSize;
constexpr double kMinAspectRatio = 1.0 / 512.0;
constexpr double kMaxAspectRatio = 512.0;

// The averaging passes one resolution may take before it counts as settled.
const DeveloperSettings::Integer maxAveragingPasses("rasterBlenderMaxAveragingPasses", 10000);

// The diagnostic images go to the image folder of the developer settings when one is set,
// else to the current folder.
std::string dumpPath(const std::string& name) {
    const std::string folder = DeveloperSettings::loggingImageDirectory.value();
    if (folder.empty())
        return name;
    return (std::filesystem::path(folder) / name).string();
}

// Runs body(i) for every tile index: on the calling thread for a single tile, else in parallel.
template <typename Body>
void forEachTile(std::size_t count, const Body& body) {
    if (count == 1) {
        body(0);
        return;
    }
    Common::parallelFor(0, static_cast<int>(count), body);
}

// Columns of a tile per task where tiles are filled pixel by pixel: a tile of the first canvases
// holds a good part of the work.
constexpr int kBandColumns = 10;
static_assert(kTile % kBandColumns == 0, "the bands cover a tile");
// Tasks per thread that the bands of a fill should make at least: the canvas of a few tiles that
// initialize() makes gives 25 bands of 10 columns, three or four a thread on eight, and the
// threads with four finish a third after the others.
constexpr int kBandsPerThread = 16;

// The columns of a band for a fill of `tiles` tiles: kBandColumns, or fewer (5 or 2, so that the
// bands still cover a tile) where that gives the threads too few bands to share evenly.
int bandColumnsFor(std::size_t tiles) {
    const std::size_t wanted =
        static_cast<std::size_t>(kBandsPerThread) * static_cast<std::size_t>(Common::parallelism());
    for (const int columns : {kBandColumns, 5})
        if (tiles * static_cast<std::size_t>(kTile / columns) >= wanted)
            return columns;
    return 2;
}

// The bands of `columns` columns (a divisor of the tile's size) of every tile, band b of tile i
// the task i (kTile / columns) + b.
class TileBands {
public:
    TileBands(std::size_t tiles, int columns) : m_columns(columns), m_perTile(kTile / columns), m_tiles(tiles) {}
    std::size_t count() const { return m_tiles * static_cast<std::size_t>(m_perTile); }
    int columns() const { return m_columns; }
    int perTile() const { return m_perTile; }

private:
    int m_columns;
    int m_perTile;
    std::size_t m_tiles;
};

// Runs body(tile, x0, x1) for every band of every tile, in parallel.
template <typename Body>
void forEachTileBand(const TileBands& bands, const Body& body) {
    Common::parallelFor(0, static_cast<int>(bands.count()), [&](int i) {
        const int band = i % bands.perTile();
        body(static_cast<std::size_t>(i / bands.perTile()), band * bands.columns(), (band + 1) * bands.columns());
    });
}

// The counts of every band of every tile, which the band's task takes while the band's pixels
// are in its cache.
class BandCounts {
public:
    explicit BandCounts(const TileBands& bands) : m_bands(bands.count()), m_layout(bands) {}
    BlendPixelTile::ColumnCounts& at(std::size_t tile, int x0) {
        return m_bands[first(tile) + static_cast<std::size_t>(x0 / m_layout.columns())];
    }
    // The tile's counts, summed from those of its bands.
    BlendPixelTile::ColumnCounts ofTile(std::size_t tile) const {
        BlendPixelTile::ColumnCounts counts;
        for (std::size_t b = first(tile); b < first(tile + 1); ++b) {
            counts.pixels += m_bands[b].pixels;
            counts.blended += m_bands[b].blended;
        }
        return counts;
    }

private:
    std::size_t first(std::size_t tile) const { return tile * static_cast<std::size_t>(m_layout.perTile()); }

    std::vector<BlendPixelTile::ColumnCounts> m_bands;
    TileBands m_layout;
};

// Blended pixels per task of an averaging pass (a pixel costs some 100 ns).
constexpr int kPixelGrain = 64;
// Fewer blended pixels than this average on the calling thread: a pass over some 650 took
// 42 µs there and 60 µs on 8 threads, where handing the loops over and back costs more than
// the threads gain (1400 took 110 µs on one, 60 µs on 8).
constexpr int kParallelPassPixels = 1024;
// The pixels per task of the passes' team: kPixelGrain, or fewer on a short list, so that the
// team's threads get as many tasks each (the team gives every thread a block of whole tasks,
// and 22 tasks of 64 pixels give three to some of eight threads and two to others).
int passGrain(int count) {
    constexpr int kTasksPerThread = 4;
    const int tasks = kTasksPerThread * Common::parallelism();
    return std::clamp((count + tasks - 1) / tasks, 8, kPixelGrain);
}
// How many listed pixels ahead of the one being averaged the passes ask for lines: a pixel
// takes some 70 ns, a line from another core's cache up to 250 ns here.
constexpr int kPrefetchAhead = 4;
// Canvases whose read grids would take more than this are read from their pixels.
constexpr std::uint64_t kReadGridBytesLimit = 256u << 20;

}  // namespace

std::uint64_t getWin32MemoryLimit() {
    return 1650000000u;
}

RasterBlender2::RasterBlender2() : m_blendPixelMemoryLimit(PlyraControl::Configuration::kBlendPixelMemoryLimit) {}

namespace {

// Deletes the tiles, in parallel: freeing millions of pixels is a good part of a doubling.
void deleteTiles(std::vector<std::unique_ptr<BlendPixelTile>>& tiles) {
    forEachTile(tiles.size(), [&tiles](int i) { tiles[static_cast<std::size_t>(i)].reset(); });
    tiles.clear();
}

}  // namespace

RasterBlender2::~RasterBlender2() {
    endPassTeam();
    deleteTiles(m_tiles);
    dropSpareBlocks();
}

void RasterBlender2::clear() {
    dropReadGrids();
    dropPassSide();
    retireTiles(m_tiles);
}

std::unique_ptr<BlendPixel[]> RasterBlender2::retireTile(std::unique_ptr<BlendPixelTile>& tile) {
    if (!tile)
        return nullptr;
    std::unique_ptr<BlendPixel[]> block = tile->takeBlock();
    tile.reset();
    return block;
}

void RasterBlender2::keepSpareBlocks(std::vector<std::unique_ptr<BlendPixel[]>>& blocks) {
    for (std::unique_ptr<BlendPixel[]>& block : blocks)
        if (block)
            m_spareBlocks.push_back(std::move(block));
    blocks.clear();
}

void RasterBlender2::retireTiles(std::vector<std::unique_ptr<BlendPixelTile>>& tiles) {
    std::vector<std::unique_ptr<BlendPixel[]>> blocks(tiles.size());
    forEachTile(tiles.size(),
                [&](int i) { blocks[static_cast<std::size_t>(i)] = retireTile(tiles[static_cast<std::size_t>(i)]); });
    tiles.clear();
    keepSpareBlocks(blocks);
}

std::vector<std::unique_ptr<BlendPixel[]>> RasterBlender2::takeSpareBlocks(std::size_t count) {
    std::vector<std::unique_ptr<BlendPixel[]>> blocks(count);
    for (std::size_t i = 0; i < count && !m_spareBlocks.empty(); ++i) {
        blocks[i] = std::move(m_spareBlocks.back());
        m_spareBlocks.pop_back();
    }
    return blocks;
}

void RasterBlender2::dropSpareBlocks() {
    forEachTile(m_spareBlocks.size(), [&](int i) { m_spareBlocks[static_cast<std::size_t>(i)].reset(); });
    m_spareBlocks.clear();
}

void RasterBlender2::takeSettingsOf(const PlyraControl::Configuration& configuration) {
    m_blendPixelMemoryLimit = configuration.getBlendPixelMemoryLimit();
    m_blendEdgeResampling = configuration.getBlendEdgeResampling();
    m_userStackHeightOverride = configuration.getUserStackHeightOverride();
}

void RasterBlender2::addBlendPixelTile(std::unique_ptr<BlendPixelTile> tile) {
    m_tilesCounted = false;
    m_tiles.push_back(std::move(tile));
}

int RasterBlender2::getStackHeight(int region) const {
    // The override itself, not the largest height: the tiles ask while initialize() is still
    // computing that.
    const int height =
        hasStackHeightOverride() ? m_userStackHeightOverride : getStackHeightFromDuplicateChannelExtent(region);
    return height < 1 ? 1 : height;
}

void RasterBlender2::postAveragingStep(int, int, BlendPixel*) {}

bool RasterBlender2::isInUndershootRegion(int, int) const {
    return false;
}

bool RasterBlender2::supportsUndershootCompensation() const {
    return false;
}

bool RasterBlender2::getPlanarBlendExtent(PlanarBlendPosition&) const {
    return false;
}

int RasterBlender2::getNumBlendPixels() {
    return m_numBlendPixels;
}

int RasterBlender2::getNumBlendedBlendPixels() {
    return m_numBlendedBlendPixels;
}

int RasterBlender2::getNumBlendPixelTiles() const {
    return static_cast<int>(m_tiles.size());
}

bool RasterBlender2::doResampleOnPixelSplit() const {
    return false;
}

double RasterBlender2::calculateAspectRatio() const {
    return 1.0;
}

std::uint64_t RasterBlender2::getWorkingMemorySize() {
    // One read of the file, the numbers taken with from_chars: every doubling waits for this on
    // one thread, and a stream with its locale took a third longer than the kernel's answer.
    const int file = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return 0;
    char text[128];
    const ssize_t length = ::read(file, text, sizeof text - 1);
    ::close(file);
    if (length <= 0)
        return 0;
    const char* const end = text + length;
    const char* at = text;
    unsigned long long counts[2] = {0, 0};  // total pages, resident pages
    for (unsigned long long& count : counts) {
        while (at < end && *at == ' ')
            ++at;
        const std::from_chars_result read = std::from_chars(at, end, count);
        if (read.ec != std::errc() || read.ptr == at)
            return 0;
        at = read.ptr;
    }
    const unsigned long long resident = counts[1];
    const long page = ::sysconf(_SC_PAGESIZE);
    if (page <= 0)
        return 0;
    return static_cast<std::uint64_t>(resident) * static_cast<std::uint64_t>(page);
}

BlendPixel* RasterBlender2::getPixel(int u, int v) const {
    if (u < 0 || u >= m_horizResolution || v < 0 || v >= m_vertResolution)
        return nullptr;
    const std::size_t index = static_cast<std::size_t>(m_tileHorizResolution) * static_cast<std::size_t>(v / kTile) +
                              static_cast<std::size_t>(u / kTile);
    if (index >= m_tiles.size() || !m_tiles[index])
        return nullptr;
    return m_tiles[index]->getPixel(u % kTile, v % kTile);
}

void RasterBlender2::linkTiles(std::vector<std::unique_ptr<BlendPixelTile>>& tiles, int columns, int rows) const {
    const auto at = [&](int c, int r) { return tiles[static_cast<std::size_t>(c + r * columns)].get(); };
    for (int c = 0; c < columns; ++c) {
        for (int r = 0; r < rows; ++r) {
            BlendPixelTile* tile = at(c, r);
            if (c > 0)
                tile->setLeftTile(at(c - 1, r));
            if (r > 0)
                tile->setUpTile(at(c, r - 1));
            if (c < columns - 1)
                tile->setRightTile(at(c + 1, r));
            if (r < rows - 1)
                tile->setDownTile(at(c, r + 1));
        }
    }
    // A tile's ring takes pointers to its neighbours' own pixels and writes nothing else: a task
    // a tile.
    forEachTile(tiles.size(), [&tiles](int i) { tiles[static_cast<std::size_t>(i)]->fillNeighborsEdges(); });
}

void RasterBlender2::recount() {
    m_numBlendPixels = 0;
    m_numBlendedBlendPixels = 0;
    for (const auto& tile : m_tiles) {
        m_numBlendPixels += tile->getNumBlendPixels();
        m_numBlendedBlendPixels += tile->getNumBlendedBlendPixels();
    }
}

void RasterBlender2::initialize() {
    m_delta = 99999.0;

    double aspect = calculateAspectRatio();
    if (!std::isfinite(aspect) || aspect <= 0.0) {
        LOG4CXX_WARN(log, "RasterBlender2::initialize: the aspect ratio " + Common::numberToString(aspect) +
                              " is not a positive number; 1 is used");
        aspect = 1.0;
    }
    aspect = std::clamp(aspect, kMinAspectRatio, kMaxAspectRatio);
    const float a = static_cast<float>(aspect);
    int columns = 1;
    int rows = 1;
    if (a > 1.0f)
        columns = static_cast<int>(std::lround(a));
    else
        rows = static_cast<int>(std::lround(1.0f / a));
    m_tileHorizResolution = columns;
    m_tileVertResolution = rows;
    m_horizResolution = kTile * columns;
    m_vertResolution = kTile * rows;

    dropReadGrids();
    dropPassSide();
    retireTiles(m_tiles);
    m_tiles.resize(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
    const bool resample = doResampleOnPixelSplit();
    std::vector<std::unique_ptr<BlendPixel[]>> blocks = takeSpareBlocks(m_tiles.size());
    forEachTile(m_tiles.size(), [&](int i) {
        const std::size_t at = static_cast<std::size_t>(i);
        m_tiles[at] = std::make_unique<BlendPixelTile>(this, Point<int, 2>(i % columns, i / columns), resample,
                                                       std::move(blocks[at]));
    });
    // The heights come from the regions' geometry, not from the tiles.
    if (hasStackHeightOverride()) {
        m_maxStackHeight = m_userStackHeightOverride;
    } else {
        m_maxStackHeight = 1;
        for (int r = 0; r < m_numRegions; ++r)
            m_maxStackHeight = std::max(m_maxStackHeight, getStackHeightFromDuplicateChannelExtent(r));
    }
    // A few tiles at first: their columns are spread over the threads, and the task that fills
    // a band of columns gives its pixels their smooth sums and counts them too (a tile a task
    // would keep five tasks for eight threads).
    const TileBands bands(m_tiles.size(), bandColumnsFor(m_tiles.size()));
    BandCounts bandCounts(bands);
    forEachTileBand(bands, [&](std::size_t i, int x0, int x1) {
        m_tiles[i]->initializeColumns(x0, x1);
        m_tiles[i]->calculateColumnsSmoothSum(m_maxStackHeight, x0, x1);
        bandCounts.at(i, x0) = m_tiles[i]->countColumns(x0, x1);
    });
    for (std::size_t i = 0; i < m_tiles.size(); ++i)
        m_tiles[i]->takeCounts(bandCounts.ofTile(i));
    linkTiles(m_tiles, columns, rows);
    recount();
    m_tilesCounted = true;
}

std::string RasterBlender2::statusLine(int maxH, int maxV) const {
    return "RasterBlender2::Blend(" + std::to_string(maxH) + "," + std::to_string(maxV) + ")" +
           " #Blended BlendPixels = " + std::to_string(m_numBlendedBlendPixels) +
           " resolution=" + std::to_string(m_horizResolution) + "," + std::to_string(m_vertResolution) +
           " delta = " + Common::numberToString(m_delta);
}

bool RasterBlender2::averagingReadsTheCanvas() const {
    return false;
}

void RasterBlender2::listBlendedPixels() {
    endPassTeam();
    const bool inTiles = averagingReadsTheCanvas();
    // Every tile writes its blended pixels straight into its place in the list, which its count
    // gives. The counts of a canvas just made or doubled hold; after passes, which make pixels
    // leave the blend, the tiles count anew.
    const std::size_t tileCount = m_tiles.size();
    std::vector<int> firstOfTile(tileCount + 1, 0);
    const auto countBlended = [&](const BlendPixelTile& tile) {
        if (m_tilesCounted || tile.hasNoBlendedBlendPixels())
            return tile.getNumBlendedBlendPixels();
        int blended = 0;
        for (int x = 0; x < kTile; ++x)
            for (int y = 0; y < kTile; ++y)
                if (const BlendPixel* pixel = tile.getPixel(x, y); pixel && pixel->bInBlend())
                    ++blended;
        return blended;
    };
    if (m_tilesCounted) {
        for (std::size_t t = 0; t < tileCount; ++t)
            firstOfTile[t + 1] = countBlended(*m_tiles[t]);
    } else {
        forEachTile(tileCount, [&](int t) {
            firstOfTile[static_cast<std::size_t>(t) + 1] = countBlended(*m_tiles[static_cast<std::size_t>(t)]);
        });
    }
    m_tilesCounted = false;  // the passes come next
    for (std::size_t t = 0; t < tileCount; ++t)
        firstOfTile[t + 1] += firstOfTile[t];
    const int count = firstOfTile[tileCount];
    const bool withSide = !inTiles && count > 0;
    // The list index of every listed pixel of a tile with listed pixels at [tile 2500 + x 50 + y],
    // -1 for the others.
    constexpr std::size_t kTilePixels = static_cast<std::size_t>(kTile) * kTile;
    if (withSide && m_listedIndex.size() < tileCount * kTilePixels)
        m_listedIndex.resize(tileCount * kTilePixels);
    // The old list points into the canvas as it was; its entries are all written anew.
    m_passParity = 0;
    m_blendedPixels.resize(static_cast<std::size_t>(count));
    forEachTile(tileCount, [&](int t) {
        const std::size_t first = static_cast<std::size_t>(firstOfTile[static_cast<std::size_t>(t)]);
        const std::size_t last = static_cast<std::size_t>(firstOfTile[static_cast<std::size_t>(t) + 1]);
        if (first == last)
            return;
        BlendPixelTile* tile = m_tiles[static_cast<std::size_t>(t)].get();
        if (inTiles)
            tile->prepareAveraging();
        int* index = withSide ? &m_listedIndex[static_cast<std::size_t>(t) * kTilePixels] : nullptr;
        if (index)
            std::fill(index, index + kTilePixels, -1);
        std::size_t at = first;
        for (int x = 0; x < kTile; ++x) {
            for (int y = 0; y < kTile; ++y) {
                BlendPixel* pixel = tile->getPixel(x, y);
                if (!pixel || !pixel->bInBlend())
                    continue;
                if (index)
                    index[x * kTile + y] = static_cast<int>(at);
                m_blendedPixels[at++] = {tile, pixel, t, x, y};
            }
        }
    });
    m_changes.assign(m_blendedPixels.size(), 0.0);
    m_listedTileEnds.clear();
    for (std::size_t t = 0; t < tileCount; ++t)
        if (firstOfTile[t + 1] > firstOfTile[t])
            m_listedTileEnds.push_back(firstOfTile[t + 1]);
    if (!withSide)
        return;

    // The other side of the passes, and every listed pixel's 3 x 3 neighbourhood on both sides:
    // the tiles' pixels, where the listed ones are read from their side pixel on odd passes. The
    // side pixels and the neighbourhoods are kept for the next list, which is as long or longer
    // at the next resolution and about as long in the next calculation: a canvas of this size
    // makes them once.
    if (m_passSideCapacity < static_cast<std::size_t>(count)) {
        m_passSide.reset();
        m_passSide = std::make_unique<BlendPixel[]>(static_cast<std::size_t>(count));
        m_passSideCapacity = static_cast<std::size_t>(count);
    }
    if (m_neighbours.size() < static_cast<std::size_t>(count))
        m_neighbours.resize(static_cast<std::size_t>(count));
    const auto listedIndex = [&](int tileIndex, int x, int y) {
        // The tile of (x, y), -1 <= x, y <= 50 around tileIndex, and the pixel's place in it.
        const int column = tileIndex % m_tileHorizResolution + (x < 0 ? -1 : x >= kTile ? 1 : 0);
        const int row = tileIndex / m_tileHorizResolution + (y < 0 ? -1 : y >= kTile ? 1 : 0);
        if (column < 0 || column >= m_tileHorizResolution || row < 0 || row >= m_tileVertResolution)
            return -1;
        const std::size_t t = static_cast<std::size_t>(column + row * m_tileHorizResolution);
        if (firstOfTile[t] == firstOfTile[t + 1])
            return -1;  // its part of the index is not written
        return m_listedIndex[t * kTilePixels +
                             static_cast<std::size_t>(((x + kTile) % kTile) * kTile + (y + kTile) % kTile)];
    };
    // On several threads, the lines of the side pixel and the neighbourhood are asked for a few
    // pixels ahead of their writing: an older list left them in other cores' caches.
    const bool prefetch = Common::parallelism() > 1;
    Common::parallelForRanges(0, count, kPixelGrain, [&](const Common::IndexRange& range) {
        for (int i = range.begin(); i < range.end(); ++i) {
            if (prefetch && i + kPrefetchAhead < range.end()) {
                const std::size_t ahead = static_cast<std::size_t>(i + kPrefetchAhead);
                Common::prefetchForWrite(&m_passSide[ahead]);
                Common::prefetchLinesForWrite(&m_neighbours[ahead], &m_neighbours[ahead] + 1);
            }
            const BlendedPixel& p = m_blendedPixels[static_cast<std::size_t>(i)];
            m_passSide[static_cast<std::size_t>(i)].reset(0);  // as made, also where an older list used it
            Neighbourhood& around = m_neighbours[static_cast<std::size_t>(i)];
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int k = (dy + 1) * 3 + (dx + 1);
                    const BlendPixel* pixel = p.tile->getPixel(p.x + dx, p.y + dy);
                    around.tiles[k] = pixel;
                    const int j = pixel ? listedIndex(p.tileIndex, p.x + dx, p.y + dy) : -1;
                    around.side[k] = j >= 0 ? &m_passSide[static_cast<std::size_t>(j)] : pixel;
                }
            }
        }
    });
}

void RasterBlender2::dropPassSide() {
    endPassTeam();
    m_blendedPixels.clear();
    m_listedTileEnds.clear();
    m_passParity = 0;
}

void RasterBlender2::settlePasses() {
    endPassTeam();
    if (m_passParity == 0)
        return;
    // The last pass wrote the side pixels: the tiles take them over.
    const int count = static_cast<int>(m_blendedPixels.size());
    const auto settle = [&](const Common::IndexRange& range) {
        for (int i = range.begin(); i < range.end(); ++i)
            m_blendedPixels[static_cast<std::size_t>(i)].pixel->assign(m_passSide[static_cast<std::size_t>(i)]);
    };
    if (count < kParallelPassPixels)
        settle(Common::IndexRange(0, count));
    else
        Common::parallelForRanges(0, count, kPixelGrain, m_passAffinity, settle);
    m_passParity = 0;
}

double RasterBlender2::averageInto(int i, int parity, BlendPixel& averaged) {
    const BlendedPixel& p = m_blendedPixels[static_cast<std::size_t>(i)];
    BlendPixel& side = m_passSide[static_cast<std::size_t>(i)];
    const BlendPixel& from = parity == 0 ? *p.pixel : side;
    BlendPixel& to = parity == 0 ? side : *p.pixel;
    to.assign(from);
    if (!from.bInBlend())
        return 0.0;
    // BlendPixelTile::averagePixel and copyAveragedPixel in one step.
    const Neighbourhood& around = m_neighbours[static_cast<std::size_t>(i)];
    const BlendPixel* const* neighbours = parity == 0 ? around.tiles : around.side;
    averaged.ClearValues();
    for (int k = 0; k < 9; ++k)
        averaged.addin(neighbours[k]);
    const Point<int, 2> tile = p.tile->getPosition();
    postAveragingStep(p.x + kTile * tile.x, p.y + kTile * tile.y, &averaged);
    for (int r = 0; r < m_numRegions; ++r)
        if (from.getvalue(r) == 0.0)
            averaged.setvalue(r, 0.0);
    averaged.normalize();
    const double change = from.difference(&averaged);
    to.copy(&averaged);
    if (to.bInBlend())
        to.calculateSmoothSum(m_maxStackHeight);
    return change;
}

void RasterBlender2::prefetchPass(int i, int parity) const {
    const Neighbourhood& around = m_neighbours[static_cast<std::size_t>(i)];
    const BlendPixel* const* neighbours = parity == 0 ? around.tiles : around.side;
    for (int k = 0; k < 9; ++k)
        if (neighbours[k])
            __builtin_prefetch(neighbours[k]);
    Common::prefetchForWrite(parity == 0 ? &m_passSide[static_cast<std::size_t>(i)]
                                         : m_blendedPixels[static_cast<std::size_t>(i)].pixel);
}

double RasterBlender2::averagingPass() {
    const int count = static_cast<int>(m_blendedPixels.size());
    if (!averagingReadsTheCanvas()) {
        // Each pass reads one side and writes the other, so that one loop a pass does what the
        // two below do: every pixel reads its neighbours as the last pass left them.
        const int parity = m_passParity;
        const auto pass = [&](const Common::IndexRange& range, bool prefetch) {
            BlendPixel averaged(m_numRegions);
            if (!prefetch) {
                for (int i = range.begin(); i < range.end(); ++i)
                    m_changes[static_cast<std::size_t>(i)] = averageInto(i, parity, averaged);
                return;
            }
            // The caller has read the range's changes since the last pass: their lines are taken
            // back for writing at once, rather than one in every eight pixels holding up a write.
            Common::prefetchLinesForWrite(m_changes.data() + range.begin(), m_changes.data() + range.end());
            for (int i = range.begin(); i < range.end(); ++i) {
                if (i + kPrefetchAhead < range.end())
                    prefetchPass(i + kPrefetchAhead, parity);
                m_changes[static_cast<std::size_t>(i)] = averageInto(i, parity, averaged);
            }
        };
        // The passes of a resolution follow each other closely, a few tens of microseconds each
        // on several threads: one team of threads takes them all, each thread its own pixels.
        // Where a team shares the pixels, each asks for the lines of the pixel a few ahead:
        // those along the edges of the threads' shares are in other cores' caches.
        if (count < kParallelPassPixels) {
            pass(Common::IndexRange(0, count), false);
        } else {
            if (!m_passTeam)
                m_passTeam = std::make_unique<Common::LoopTeam>(0, count, passGrain(count));
            const bool prefetch = m_passTeam->threads() > 1;
            m_passTeam->run([&](const Common::IndexRange& range) { pass(range, prefetch); });
        }
        m_passParity = count > 0 ? 1 - parity : 0;
        return sumChanges();
    }
    // Every pixel averages before any takes its average over: the take-over changes the pixels
    // that the neighbours read, also through the tiles' rings.
    const auto average = [&](const Common::IndexRange& range) {
        for (int i = range.begin(); i < range.end(); ++i) {
            const BlendedPixel& p = m_blendedPixels[static_cast<std::size_t>(i)];
            p.tile->averagePixel(p.x, p.y);
        }
    };
    const auto takeOver = [&](const Common::IndexRange& range) {
        for (int i = range.begin(); i < range.end(); ++i) {
            const BlendedPixel& p = m_blendedPixels[static_cast<std::size_t>(i)];
            m_changes[static_cast<std::size_t>(i)] = p.tile->copyAveragedPixel(p.x, p.y, m_maxStackHeight);
        }
    };
    if (count < kParallelPassPixels) {
        average(Common::IndexRange(0, count));
        takeOver(Common::IndexRange(0, count));
    } else {
        Common::parallelForRanges(0, count, kPixelGrain, m_passAffinity, average);
        Common::parallelForRanges(0, count, kPixelGrain, m_passAffinity, takeOver);
    }
    return sumChanges();
}

double RasterBlender2::sumChanges() const {
    // Summed as the tiles always summed it: each tile's changes in its order, then the tiles in
    // theirs.
    return TileSums::sumInTileOrder(m_changes.data(), m_listedTileEnds);
}

void RasterBlender2::blend(int maxH, int maxV) {
    if (m_tiles.empty()) {
        LOG4CXX_WARN(log, "RasterBlender2::Blend(" + std::to_string(maxH) + "," + std::to_string(maxV) +
                              ") has no canvas: initialize() has not run");
        return;
    }
    dropReadGrids();
    const int passLimit = std::max(1, maxAveragingPasses.value());
    if (logExtra->isTraceEnabled())
        outputAsPGM(dumpPath("rasterblender_initial.pgm"), 0, false);

    int passes = 0;
    bool settled = false;  // the pass limit of this resolution was reached
    // However blend() ends, the passes' threads end with it.
    struct EndTeam {
        RasterBlender2& blender;
        ~EndTeam() { blender.endPassTeam(); }
    } const endTeam{*this};
    listBlendedPixels();
    for (;;) {
        if (log->isTraceEnabled())
            LOG4CXX_TRACE(log, statusLine(maxH, maxV));
        if (m_delta < 1.0 || settled) {
            settlePasses();
            if (logExtra->isTraceEnabled())
                outputAsPGM(dumpPath("rasterblender_" + std::to_string(m_tileHorizResolution) + "_beforedoubling.pgm"),
                            0, false);
            if (!calculateShouldDoubleResolution(maxH, maxV))
                break;
            doubleResolution();
            listBlendedPixels();
            if (logExtra->isTraceEnabled())
                outputAsPGM(dumpPath("rasterblender_" + std::to_string(m_tileHorizResolution) + "_afterdoubling.pgm"),
                            0, false);
            passes = 0;
            settled = false;
        }

        const double change = averagingPass();
        ++passes;
        m_delta = change;
        const int blended = getNumBlendedBlendPixels();
        if (change > 0.0 && blended >= 1)
            m_delta = (10000.0 / blended) * change;
        if (!std::isfinite(m_delta)) {
            settlePasses();
            dropSpareBlocks();
            m_spareReadGrids.clear();
            // A NaN never falls below 1: the loop would not end.
            LOG4CXX_ERROR(log,
                          statusLine(maxH, maxV) + " Blend stopped: the change of an averaging pass is not finite.");
            return;
        }
        if (passes >= passLimit && m_delta >= 1.0) {
            LOG4CXX_WARN(log, statusLine(maxH, maxV) + " Blend reached " + std::to_string(passLimit) +
                                  " averaging passes at this resolution without settling; it counts as settled.");
            settled = true;
        }
        if (log->isTraceEnabled())
            LOG4CXX_TRACE(log, statusLine(maxH, maxV));
    }

    LOG4CXX_INFO(log, "RasterBlender2::Blend(" + std::to_string(maxH) + "," + std::to_string(maxV) + ")" +
                          " Blend Finished. " + "#Blended BlendPixels = " + std::to_string(m_numBlendedBlendPixels) +
                          " resolution=" + std::to_string(m_horizResolution) + "," + std::to_string(m_vertResolution) +
                          " delta = " + Common::numberToString(m_delta));
    if (log->isTraceEnabled())
        for (int i = 0; i < m_numRegions; ++i)
            outputAsPGM(dumpPath("rasterblender_final" + std::to_string(i) + ".pgm"), i, false);
    dropSpareBlocks();
    buildReadGrids();
}

void RasterBlender2::buildReadGrids() {
    dropReadGrids();
    const std::uint64_t count = static_cast<std::uint64_t>(m_horizResolution) * m_vertResolution;
    if (m_numRegions <= 0 || m_tiles.empty() || count * m_numRegions * 9u > kReadGridBytesLimit) {
        m_spareReadGrids.clear();
        return;
    }
    // The grids of the last calculation where they have the size: freeing megabytes gives them
    // back to the system, which stops every thread of the process to forget the pages.
    std::vector<ReadGrid> grids;
    if (m_spareReadGrids.size() == static_cast<std::size_t>(m_numRegions) && m_spareReadGridPixels == count)
        grids = std::move(m_spareReadGrids);
    m_spareReadGrids.clear();
    const bool reused = !grids.empty();
    if (!reused)
        grids.resize(static_cast<std::size_t>(m_numRegions));
    std::vector<int> stackHeights(grids.size());
    for (std::size_t r = 0; r < grids.size(); ++r) {
        // Every entry is written below: the tiles cover the canvas.
        if (!reused) {
            grids[r].weights = std::unique_ptr<double[]>(new double[count]);
            grids[r].flags = std::unique_ptr<unsigned char[]>(new unsigned char[count]);
        }
        stackHeights[r] = getStackHeight(static_cast<int>(r));
    }
    const std::size_t width = static_cast<std::size_t>(m_horizResolution);
    // On several threads, each row's lines of the grids are asked for while the row before is
    // written: the grids of the last calculation are in other cores' caches.
    const bool prefetch = Common::parallelism() > 1;
    forEachTile(m_tiles.size(), [&](int i) {
        const BlendPixelTile& tile = *m_tiles[static_cast<std::size_t>(i)];
        const Point<int, 2> position = tile.getPosition();
        for (int y = 0; y < kTile; ++y) {
            const std::size_t row =
                static_cast<std::size_t>(position.y * kTile + y) * width + static_cast<std::size_t>(position.x * kTile);
            if (prefetch && y + 1 < kTile) {
                const std::size_t next = row + width;
                for (const ReadGrid& grid : grids) {
                    // The row's own lines, none of the next tile's.
                    Common::prefetchLinesForWrite(&grid.weights[next], &grid.weights[next] + kTile);
                    Common::prefetchLinesForWrite(&grid.flags[next], &grid.flags[next] + kTile);
                }
            }
            for (int x = 0; x < kTile; ++x) {
                const BlendPixel* pixel = tile.getPixel(x, y);
                const std::size_t at = row + static_cast<std::size_t>(x);
                for (std::size_t r = 0; r < grids.size(); ++r) {
                    const int region = static_cast<int>(r);
                    // tryGetBlendUV's answer.
                    grids[r].flags[at] =
                        !pixel ? 0
                               : static_cast<unsigned char>(
                                     kPixelExists |
                                     (pixel->getvalue(region) > 0.0 && stackHeights[r] >= pixel->numChannelsInUse()
                                          ? kPixelValid
                                          : 0));
                    grids[r].weights[at] = pixel ? weightOf(*pixel, region) : 0.0;
                }
            }
        }
    });
    m_readGrids = std::move(grids);
    m_readGridPixels = count;
}

void RasterBlender2::dropReadGrids() {
    if (m_readGrids.empty())
        return;
    m_spareReadGrids = std::move(m_readGrids);
    m_spareReadGridPixels = m_readGridPixels;
    m_readGrids.clear();
}

bool RasterBlender2::calculateShouldDoubleResolution(int maxH, int maxV) {
    bool answer = true;
    const std::uint64_t estimate = BlendMemoryCalculator::getEstimatedMemoryUsageForDoubleResolution(this);
    LOG4CXX_INFO(log,
                 "RasterBlender::calculateShouldDoubleResolution(..) doubling resolution would result in raster "
                 "blender going to " +
                     std::to_string(estimate) + " bytes.");
    if (m_blendPixelMemoryLimit < estimate) {
        LOG4CXX_WARN(log, "The configured pixel limit has been reached. Blending resolution will not increase.");
        answer = false;
    }
    if (m_horizResolution > maxH) {
        LOG4CXX_INFO(log, "Horizontal resolution (" + std::to_string(m_horizResolution) + ") is over its maximum (" +
                              std::to_string(maxH) + "). Blending resolution will not increase.");
        answer = false;
    }
    if (m_vertResolution > maxV) {
        LOG4CXX_INFO(log, "Vertical resolution (" + std::to_string(m_vertResolution) + ") is over its maximum (" +
                              std::to_string(maxV) + "). Blending resolution will not increase.");
        answer = false;
    }
    return answer;
}

void RasterBlender2::doubleResolution() {
    dropReadGrids();
    const int oldColumns = m_tileHorizResolution;
    const std::size_t oldCount = m_tiles.size();
    std::vector<std::unique_ptr<BlendPixelTile>> tiles(4 * oldCount);
    m_tileHorizResolution *= 2;
    m_tileVertResolution *= 2;
    m_horizResolution *= 2;
    m_vertResolution *= 2;
    const int columns = m_tileHorizResolution;

    // Splitting only reads the old tiles and writes the new ones, each band of a new tile's columns
    // by one task. The new tiles' blocks are the doubling's largest allocations: a task makes one
    // tile, so that the first doublings of a few tiles spread them over the threads too.
    const auto parentOf = [&](std::size_t i, int& k) {
        const int column = static_cast<int>(i) % columns;
        const int row = static_cast<int>(i) / columns;
        k = (column % 2) + 2 * (row % 2);
        return static_cast<std::size_t>(column / 2 + (row / 2) * oldColumns);
    };
    std::vector<std::unique_ptr<BlendPixel[]>> blocks = takeSpareBlocks(tiles.size());
    forEachTile(tiles.size(), [&](int i) {
        int k = 0;
        const std::size_t parent = parentOf(static_cast<std::size_t>(i), k);
        tiles[static_cast<std::size_t>(i)] =
            m_tiles[parent]->makeChild(k, std::move(blocks[static_cast<std::size_t>(i)]));
    });
    // The new pixels' smooth sums (the passes renew only those of blended pixels) and counts by
    // the task that split their columns.
    const TileBands bands(tiles.size(), bandColumnsFor(tiles.size()));
    BandCounts bandCounts(bands);
    // On several threads, the new pixels' lines are asked for ahead of their writing: the blocks
    // are those of earlier canvases, whose lines other cores' caches hold.
    const bool prefetch = Common::parallelism() > 1;
    forEachTileBand(bands, [&](std::size_t i, int x0, int x1) {
        int k = 0;
        const std::size_t parent = parentOf(i, k);
        m_tiles[parent]->splitColumns(*tiles[i], k, x0, x1, prefetch);
        tiles[i]->calculateColumnsSmoothSum(m_maxStackHeight, x0, x1);
        bandCounts.at(i, x0) = tiles[i]->countColumns(x0, x1);
    });
    // Nothing reads the old tiles any more: the task of each top-left child deletes its parent,
    // keeping the block.
    std::vector<std::unique_ptr<BlendPixel[]>> oldBlocks(oldCount);
    forEachTile(tiles.size(), [&](int i) {
        tiles[static_cast<std::size_t>(i)]->takeCounts(bandCounts.ofTile(static_cast<std::size_t>(i)));
        int k = 0;
        const std::size_t parent = parentOf(static_cast<std::size_t>(i), k);
        if (k == 0)
            oldBlocks[parent] = retireTile(m_tiles[parent]);
    });
    keepSpareBlocks(oldBlocks);
    // Old and new pixels are alive together here: the working set is at its largest.
    if (getWorkingMemorySize() > getWin32MemoryLimit()) {
        LOG4CXX_INFO(log, Common::wideToUtf8(formatWString(L"64-bit blend memory size has exceeded the 32-bit blend "
                                                           L"memory limit of %u when creating %u Blend Tiles",
                                                           getWin32MemoryLimit(), tiles.size())));
    }
    linkTiles(tiles, m_tileHorizResolution, m_tileVertResolution);
    m_tiles = std::move(tiles);
    recount();
    m_tilesCounted = true;
}

namespace {

// One axis of calcPixelMapLocation.
inline void splitPosition(double p, int size, int& whole, double& fraction) {
    if (!(p >= 0.0)) {  // NaN too
        whole = 0;
        fraction = 0.0;
    } else if (p >= size - 1) {
        whole = size - 1;
        fraction = 0.0;
    } else {
        whole = static_cast<int>(p);
        fraction = p - whole;
    }
}

}  // namespace

void RasterBlender2::calcPixelMapLocation(double x, double y, int& u, int& v, double& fu, double& fv) const {
    splitPosition(x, m_horizResolution, u, fu);
    splitPosition(y, m_vertResolution, v, fv);
}

double RasterBlender2::weightOf(const BlendPixel& pixel, int region) const {
    return m_smoothed ? pixel.getsmooth(region) : pixel.getvalue(region);
}

double RasterBlender2::getBlendUV(int u, int v, int region) const {
    const BlendPixel* pixel = getPixel(u, v);
    if (!pixel)
        return 0.0;
    if (region >= 0)
        return weightOf(*pixel, region);
    double total = 0.0;
    for (int r = 0; r < m_numRegions; ++r)
        total += weightOf(*pixel, r);
    return total;
}

double RasterBlender2::getBlend(int pixelIndex, int region) const {
    if (m_horizResolution <= 0 || pixelIndex < 0 ||
        static_cast<long long>(pixelIndex) >=
            static_cast<long long>(m_horizResolution) * static_cast<long long>(m_vertResolution))
        return 0.0;
    return getBlendUV(pixelIndex % m_horizResolution, pixelIndex / m_horizResolution, region);
}

bool RasterBlender2::tryGetBlendUV(int u, int v, int region, double* blend, bool* isValid) const {
    const BlendPixel* pixel = getPixel(u, v);
    if (!pixel || !blend)
        return false;
    if (isValid)
        *isValid = pixel->getvalue(region) > 0.0 && getStackHeight(region) >= pixel->numChannelsInUse();
    *blend = region >= 0 ? weightOf(*pixel, region) : getBlendUV(u, v, region);
    return true;
}

bool RasterBlender2::hasBlendContribution(int u, int v, int region) const {
    const BlendPixel* pixel = getPixel(u, v);
    return pixel && pixel->getvalue(region) > 0.0;
}

bool RasterBlender2::checkForPossibleBadBlend(int u, int v, int region) const {
    for (int i = 0; i < m_numRegions; ++i) {
        if (i == region)
            continue;
        const int count = int(hasBlendContribution(u, v, i)) + int(hasBlendContribution(u + 1, v, i)) +
                          int(hasBlendContribution(u, v + 1, i)) + int(hasBlendContribution(u + 1, v + 1, i));
        if (count > 0 && count < 4)
            return true;
    }
    return false;
}

double RasterBlender2::getBlendXYInner(double x, double y, int region, bool& possiblyBadBlend) const {
    possiblyBadBlend = false;
    int u = 0;
    int v = 0;
    double fu = 0.0;
    double fv = 0.0;
    calcPixelMapLocation(x, y, u, v, fu, fv);

    const int cu[4] = {u, u + 1, u, u + 1};
    const int cv[4] = {v, v, v + 1, v + 1};
    const double share[4] = {(1 - fu) * (1 - fv), fu * (1 - fv), (1 - fu) * fv, fu * fv};
    bool exists[4];
    double weight[4] = {0, 0, 0, 0};
    bool valid[4] = {false, false, false, false};
    bool anyExists = false;
    for (int i = 0; i < 4; ++i) {
        exists[i] = tryGetBlendUV(cu[i], cv[i], region, &weight[i], &valid[i]);
        anyExists = anyExists || exists[i];
    }
    if (!anyExists)
        return 1.0;

    // Where the region meets pixels of other regions only, with no blended pixel between, it
    // keeps its full weight instead of fading across the cell.
    bool someZero = false;
    bool someValid = false;
    bool someNonZeroInvalid = false;
    for (int i = 0; i < 4; ++i) {
        if (!exists[i])
            continue;
        someZero = someZero || weight[i] == 0.0;
        someValid = someValid || valid[i];
        someNonZeroInvalid = someNonZeroInvalid || (weight[i] != 0.0 && !valid[i]);
    }
    if (someZero && someValid && !someNonZeroInvalid)
        return 1.0;

    double p = 0.0;
    double n = 0.0;
    for (int i = 0; i < 4; ++i) {
        if (!exists[i])
            continue;
        p += share[i];
        n += share[i] * weight[i];
    }
    if (p <= 0.0)
        return 0.0;
    const double result = getStackHeight(region) * n / p;
    if (m_blendEdgeResampling && result > 0.0)
        possiblyBadBlend = checkForPossibleBadBlend(u, v, region);
    return result;
}

double RasterBlender2::getBlendXY(double x, double y, int region) const {
    bool possiblyBad = false;
    const double value = getBlendXYInner(x, y, region, possiblyBad);
    if (!m_blendEdgeResampling || !possiblyBad)
        return value;
    double sum = value;
    for (int i = 0; i < m_numRegions; ++i) {
        if (i == region)
            continue;
        if (isInRegion(x / m_horizResolution, y / m_vertResolution, i))
            sum += getBlendXYInner(x, y, i, possiblyBad);
    }
    if (sum > 0.0 && sum < m_maxStackHeight - 1e-6)
        return m_maxStackHeight * value / sum;
    return value;
}

namespace {

// One of the four pixels around a canvas position, as tryGetBlendUV answers it.
struct Corner {
    bool exists = false;
    double weight = 0.0;
    bool valid = false;
};

}  // namespace

void RasterBlender2::getBlendXYMany(const double* x, const double* y, int count, int region, double* out) const {
    if (m_blendEdgeResampling) {
        // Positions near another region's edge read the other regions too: no run to share.
        for (int i = 0; i < count; ++i)
            out[i] = getBlendXY(x[i], y[i], region);
        return;
    }
    const int stackHeight = getStackHeight(region);
    const ReadGrid* grid = region >= 0 && static_cast<std::size_t>(region) < m_readGrids.size()
                               ? &m_readGrids[static_cast<std::size_t>(region)]
                               : nullptr;
    // tryGetBlendUV's answer, with the stack height asked once.
    const auto fetch = [&](Corner& corner, int u, int v) {
        corner = Corner();
        if (grid) {
            if (u < 0 || u >= m_horizResolution || v < 0 || v >= m_vertResolution)
                return;
            const std::size_t at =
                static_cast<std::size_t>(u) + static_cast<std::size_t>(v) * static_cast<std::size_t>(m_horizResolution);
            const unsigned char flags = grid->flags[at];
            corner.exists = (flags & kPixelExists) != 0;
            corner.valid = (flags & kPixelValid) != 0;
            corner.weight = grid->weights[at];
            return;
        }
        const BlendPixel* pixel = getPixel(u, v);
        if (!pixel)
            return;
        corner.exists = true;
        corner.valid = pixel->getvalue(region) > 0.0 && stackHeight >= pixel->numChannelsInUse();
        corner.weight = m_smoothed ? pixel->getsmooth(region) : pixel->getvalue(region);
    };
    Corner corners[4];  // (u, v), (u + 1, v), (u, v + 1), (u + 1, v + 1), as getBlendXYInner orders them
    bool haveCell = false;
    int cellU = 0;
    int cellV = 0;
    bool cellReadsOne = false;  // the cell answers 1.0 wherever in it the position lies
    for (int i = 0; i < count; ++i) {
        int u = 0;
        int v = 0;
        double fu = 0.0;
        double fv = 0.0;
        splitPosition(x[i], m_horizResolution, u, fu);
        splitPosition(y[i], m_vertResolution, v, fv);
        if (!haveCell || u != cellU || v != cellV) {
            if (haveCell && v == cellV && u == cellU + 1) {
                corners[0] = corners[1];
                corners[2] = corners[3];
            } else {
                fetch(corners[0], u, v);
                fetch(corners[2], u, v + 1);
            }
            fetch(corners[1], u + 1, v);
            fetch(corners[3], u + 1, v + 1);
            haveCell = true;
            cellU = u;
            cellV = v;
            // The same tests as getBlendXYInner, which depend on the cell alone.
            bool anyExists = false;
            bool someZero = false;
            bool someValid = false;
            bool someNonZeroInvalid = false;
            for (const Corner& c : corners) {
                if (!c.exists)
                    continue;
                anyExists = true;
                someZero = someZero || c.weight == 0.0;
                someValid = someValid || c.valid;
                someNonZeroInvalid = someNonZeroInvalid || (c.weight != 0.0 && !c.valid);
            }
            cellReadsOne = !anyExists || (someZero && someValid && !someNonZeroInvalid);
            // Four corners of weight 1 under a single projector: n adds the shares exactly as p
            // does, p is above 0 ((1 - fu) (1 - fv) is), so 1 x n / p is 1.0 at every position.
            if (stackHeight == 1) {
                bool allFull = true;
                for (const Corner& c : corners)
                    allFull = allFull && c.exists && c.weight == 1.0;
                cellReadsOne = cellReadsOne || allFull;
            }
        }
        if (cellReadsOne) {
            out[i] = 1.0;
            continue;
        }
        const double share[4] = {(1 - fu) * (1 - fv), fu * (1 - fv), (1 - fu) * fv, fu * fv};
        double p = 0.0;
        double n = 0.0;
        for (int k = 0; k < 4; ++k) {
            if (!corners[k].exists)
                continue;
            p += share[k];
            n += share[k] * corners[k].weight;
        }
        out[i] = p <= 0.0 ? 0.0 : stackHeight * n / p;
    }
}

void RasterBlender2::outputAsPGM(const std::string& fileName, int region, bool flipVertically) {
    std::vector<long long> levels;
    levels.reserve(static_cast<std::size_t>(m_horizResolution) * static_cast<std::size_t>(m_vertResolution));
    for (int row = 0; row < m_vertResolution; ++row) {
        const int v = flipVertically ? m_vertResolution - 1 - row : row;
        for (int u = 0; u < m_horizResolution; ++u)
            levels.push_back(PlyraControl::pgmLevel(getBlendUV(u, v, region) * 65535.0));
    }
    PlyraControl::writePlainPgm(fileName, m_horizResolution, m_vertResolution, levels);
}
