#pragma once

#include "PlyraControl/Export.h"
#include "PlyraControl/blend/PlanarBlendPosition.h"
#include "Common/LoopTeam.h"
#include "Common/ParallelFor.h"
#include "Common/Point.h"
#include <log4cxx/logger.h>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class BlendPixel;
class BlendPixelTile;

namespace PlyraControl {
class Configuration;
}

/// The working-set size in bytes above which the doubling step reports its memory use.
PLYRACONTROL_EXPORT std::uint64_t getWin32MemoryLimit();

/// The engine behind the automatic blend modes: a canvas of blend pixels on which every region
/// (one per projector set) has a weight, smoothed where regions overlap and refined by doubling
/// while memory and the caller's maximum allow. A mode blender derived from it tells which canvas
/// pixels each region covers and how many projectors are stacked on it, fills the regions and
/// calls initialize(); blend() runs the passes.
///
/// Threads: initialize() and blend() run on the caller's thread and spread per-tile work over
/// parallel loops, during which the region tests (isInRegion, isInUndershootRegion,
/// supportsUndershootCompensation, getStackHeight, doResampleOnPixelSplit) are called from several
/// workers at once and must only read, and postAveragingStep runs concurrently for different
/// pixels and may change only the pixel it is given (a hook that reads other pixels answers
/// averagingReadsTheCanvas true); it starts no parallel loop of its own, since the passes' team
/// of threads (Common::LoopTeam) must not be handed to one. Once blend() has returned, the const
/// queries may run on any number of threads at once; none may run during initialize() or blend().
class PLYRACONTROL_EXPORT RasterBlender2 {
public:
    static constexpr int kUserStackHeightOverrideDisabled = -1;

    RasterBlender2();
    virtual ~RasterBlender2();
    RasterBlender2(const RasterBlender2&) = delete;
    RasterBlender2& operator=(const RasterBlender2&) = delete;

    /// Builds the canvas for the regions the mode blender has set up: one row or one column of
    /// 50 x 50 tiles by the aspect ratio, the initial weights and their smooth sums.
    void initialize();
    /// Smooths the blended pixels until the change is small, doubling the canvas while the
    /// memory forecast stays within the limit and the canvas is not above the maxima.
    void blend(int maxHorizResolution, int maxVertResolution);

    /// The weight of a region at a pixel index (u + v x width); 0 outside the canvas.
    double getBlend(int pixelIndex, int region) const;
    /// The smoothed (or raw) weight at a canvas pixel; a negative region sums all regions.
    double getBlendUV(int u, int v, int region) const;
    /// The weight at a canvas position for the blend images, renormalised where the blend may be
    /// bad when edge resampling is on.
    double getBlendXY(double x, double y, int region) const;
    /// out[i] = getBlendXY(x[i], y[i], region) for every i below count, bit for bit. The four
    /// pixels around a position are looked up once for the run of positions that falls between
    /// them (and the two it shares with the next cell to the right are kept); they are read as
    /// this base's tryGetBlendUV reads them, with the region's stack height asked once.
    void getBlendXYMany(const double* x, const double* y, int count, int region, double* out) const;
    /// The weight interpolated over the four pixels around the position, times the stack height;
    /// 1.0 where no pixel lies there or where the region meets another without a blend between.
    double getBlendXYInner(double x, double y, int region, bool& possiblyBadBlend) const;
    /// Whether another region's edge passes through the cell of (u, v) to (u + 1, v + 1).
    bool checkForPossibleBadBlend(int u, int v, int region) const;
    /// Writes the weights of a region (negative: of all) as a plain-text PGM image; a file that
    /// cannot be opened is skipped.
    void outputAsPGM(const std::string& fileName, int region, bool flipVertically);

    void setSmoothed(bool smoothed) {
        m_smoothed = smoothed;
        dropReadGrids();  // they hold the weights of the other kind
    }
    void setBlendEdgeResampling(bool resample) { m_blendEdgeResampling = resample; }

    int numRegions() const { return m_numRegions; }
    int getHorizResolution() const { return m_horizResolution; }
    int getVertResolution() const { return m_vertResolution; }
    int getTileHorizResolution() const { return m_tileHorizResolution; }
    int getTileVertResolution() const { return m_tileVertResolution; }
    Point<int, 2> getTileResolution() const { return {m_tileHorizResolution, m_tileVertResolution}; }
    /// The change of the last averaging pass (per 10,000 blended pixels).
    double getDelta() const { return m_delta; }
    int getMaxStackHeight() const { return m_maxStackHeight; }

    /// False, with nothing written, where the pixel does not exist or `blend` is null. Otherwise
    /// `blend` gets getBlendUV's answer and `isValid` whether the region covers the pixel and its
    /// stack is at least as high as the number of regions there.
    virtual bool tryGetBlendUV(int u, int v, int region, double* blend, bool* isValid) const;
    /// The pixel exists and the region's raw weight there is positive.
    virtual bool hasBlendContribution(int u, int v, int region) const;
    /// Whether the region covers the normalised canvas position (fractions of the canvas).
    virtual bool isInRegion(double x, double y, int region) const = 0;
    /// Whether the region covers the canvas pixel u + v x width.
    virtual bool isInRegion(int pixelIndex, int region) const = 0;
    /// The region's stack height (the override when one is set), at least 1.
    virtual int getStackHeight(int region) const;
    /// Called for every freshly averaged pixel with its canvas pixel; does nothing here.
    virtual void postAveragingStep(int u, int v, BlendPixel* averaged);
    virtual bool isInUndershootRegion(int pixelIndex, int region) const;
    virtual bool supportsUndershootCompensation() const;
    virtual bool getPlanarBlendExtent(PlanarBlendPosition& extent) const;
    virtual int getNumBlendPixels();
    virtual int getNumBlendedBlendPixels();
    virtual int getNumBlendPixelTiles() const;
    virtual bool doResampleOnPixelSplit() const;

protected:
    /// The pixel at (u, v); null outside the canvas or where nothing covers it.
    virtual BlendPixel* getPixel(int u, int v) const;
    /// Deletes every tile, last first.
    virtual void clear();
    /// The process's resident memory in bytes; 0 when it cannot be read.
    virtual std::uint64_t getWorkingMemorySize();
    /// Canvas width over height; 1.0 here.
    virtual double calculateAspectRatio() const;
    /// Whether postAveragingStep reads canvas pixels other than the one it is given: then every
    /// averaging pass averages all pixels before any takes its average over, so that the hook
    /// reads the last pass's pixels through getPixel. False here: the passes read one side of
    /// the pixels and write the other, a loop a pass.
    virtual bool averagingReadsTheCanvas() const;

public:
    /// The stack height of a region from the geometry.
    virtual int getStackHeightFromDuplicateChannelExtent(int region) const = 0;

protected:
    std::uint64_t getBlendPixelMemoryLimit() const { return m_blendPixelMemoryLimit; }
    void setBlendPixelMemoryLimit(std::uint64_t limit) { m_blendPixelMemoryLimit = limit; }
    /// A value below 1 switches the override off.
    void setUserStackHeightOverride(int height) { m_userStackHeightOverride = height; }
    /// Takes the configuration's blend pixel memory limit, edge resampling and stack-height override.
    void takeSettingsOf(const PlyraControl::Configuration& configuration);
    const std::vector<std::unique_ptr<BlendPixelTile>>& getTileArray() const { return m_tiles; }
    void addBlendPixelTile(std::unique_ptr<BlendPixelTile> tile);

    /// Splits a canvas position into a pixel and the fraction towards the next, clamped to the canvas.
    void calcPixelMapLocation(double x, double y, int& u, int& v, double& fu, double& fv) const;
    /// Whether the canvas may double now; logs every check.
    bool calculateShouldDoubleResolution(int maxHorizResolution, int maxVertResolution);
    /// Splits every tile into four.
    void doubleResolution();

    int m_numRegions = 0;
    std::uint64_t m_blendPixelMemoryLimit;
    bool m_blendEdgeResampling = false;
    int m_horizResolution = 0;
    int m_vertResolution = 0;
    int m_tileHorizResolution = 0;
    int m_tileVertResolution = 0;
    int m_numBlendPixels = 0;
    int m_numBlendedBlendPixels = 0;
    std::vector<std::unique_ptr<BlendPixelTile>> m_tiles;  // column c, row r at c + r x columns
    // The blocks of pixels of tiles gone since the last blend() ended (the canvas of the last
    // calculation, the resolutions before this one), for the next tiles: a canvas is made from the
    // memory of the last one rather than from new pages. blend() frees what its canvas did not take.
    std::vector<std::unique_ptr<BlendPixel[]>> m_spareBlocks;
    // Whether every tile's count of blended pixels holds: set where the canvas is made or
    // doubled, cleared by the list that the passes follow.
    bool m_tilesCounted = false;
    double m_delta = 0.0;
    bool m_smoothed = true;
    int m_maxStackHeight = 1;
    int m_userStackHeightOverride = kUserStackHeightOverrideDisabled;

    static log4cxx::LoggerPtr log;
    static log4cxx::LoggerPtr logExtra;  // its trace level switches the diagnostic images on

private:
    bool hasStackHeightOverride() const { return m_userStackHeightOverride >= 1; }
    /// The smoothed or raw weight of one region at a pixel.
    double weightOf(const BlendPixel& pixel, int region) const;
    void linkTiles(std::vector<std::unique_ptr<BlendPixelTile>>& tiles, int columns, int rows) const;
    /// Deletes the tiles, in parallel, and keeps their blocks of pixels for the tiles made next.
    void retireTiles(std::vector<std::unique_ptr<BlendPixelTile>>& tiles);
    /// Deletes one tile (if any) and answers its block; touches nothing else, so tasks may call
    /// it for different tiles at once.
    static std::unique_ptr<BlendPixel[]> retireTile(std::unique_ptr<BlendPixelTile>& tile);
    /// Keeps the given blocks (nulls skipped) for the tiles made next; empties the list.
    void keepSpareBlocks(std::vector<std::unique_ptr<BlendPixel[]>>& blocks);
    /// `count` entries, as many as there are filled with kept blocks, the others null.
    std::vector<std::unique_ptr<BlendPixel[]>> takeSpareBlocks(std::size_t count);
    /// Frees the kept blocks, in parallel.
    void dropSpareBlocks();
    void recount();
    /// One averaging pass over all tiles; answers the summed change.
    double averagingPass();
    /// The changes of the last pass, summed in the order of the tiles.
    double sumChanges() const;
    /// Listed pixel i averaged from the side `parity` names (0: the tiles' pixels, 1: the side
    /// pixels) into the other, with `averaged` as scratch; answers its change.
    double averageInto(int i, int parity, BlendPixel& averaged);
    /// Asks for the lines that averageInto(i, parity) reads, and the one it writes.
    void prefetchPass(int i, int parity) const;
    /// Where the last pass wrote the side pixels, the tiles' pixels take them over.
    void settlePasses();
    /// Forgets the listed pixels (before the tiles they point into go). The side pixels, the
    /// neighbourhoods and the index keep their memory for the next list; nothing reads them
    /// before that list writes them.
    void dropPassSide();
    /// Lists the blended pixels of every tile for the passes of this resolution.
    void listBlendedPixels();

    // A blended pixel of a tile: the passes spread these over the threads, so that the few tiles
    // a blend band crosses keep them all busy. Pixels leave a blend but never join one while the
    // canvas stays, so the list of a resolution holds every pixel its passes average.
    struct BlendedPixel {
        BlendPixelTile* tile;
        BlendPixel* pixel;  // the tile's pixel (x, y)
        int tileIndex;
        int x;
        int y;
    };
    std::vector<BlendedPixel> m_blendedPixels;  // by tile, then column, then row: the order of the sums
    std::vector<double> m_changes;              // one per listed pixel, the change of the last pass
    std::vector<int> m_listedTileEnds;          // for every tile with listed pixels, the end of its own
    // The pixels' 3 x 3 neighbourhoods (null where no pixel), in the order the averaging adds them:
    // as the tiles hold them, and with the listed pixels' side pixels in place of theirs.
    struct Neighbourhood {
        const BlendPixel* tiles[9];
        const BlendPixel* side[9];
    };
    std::unique_ptr<BlendPixel[]> m_passSide;  // one per listed pixel, written by every other pass
    std::size_t m_passSideCapacity = 0;        // the pixels m_passSide holds, at least the listed ones
    std::vector<Neighbourhood> m_neighbours;   // one per listed pixel (and kept beyond the list)
    std::vector<int> m_listedIndex;            // scratch of listBlendedPixels, kept with its memory
    int m_passParity = 0;                      // 1 while the side pixels are the latest
    // What getBlendXYMany reads of every canvas pixel, one grid per region, at u + v x width:
    // tryGetBlendUV's weight and whether the pixel exists and is valid. Made at the end of
    // blend() (so read-only while the queries run), dropped whenever the canvas changes; without
    // them the reads ask the pixels.
    struct ReadGrid {
        std::unique_ptr<double[]> weights;
        std::unique_ptr<unsigned char[]> flags;  // kPixelExists | kPixelValid
    };
    static constexpr unsigned char kPixelExists = 1;
    static constexpr unsigned char kPixelValid = 2;
    std::vector<ReadGrid> m_readGrids;
    std::uint64_t m_readGridPixels = 0;  // the pixels of every grid
    // The grids dropped since the last were made, kept for the next grids of their size (the
    // next calculation of the canvas); freed when the next grids are made.
    std::vector<ReadGrid> m_spareReadGrids;
    std::uint64_t m_spareReadGridPixels = 0;
    /// Drops the read grids, keeping their memory for the next.
    void dropReadGrids();
    /// Makes the read grids of every region from the tiles, a tile per task.
    void buildReadGrids();
    // Which thread averaged which pixels in the last pass: both loops of every pass give them to
    // the same threads again, so that a pixel and its neighbours stay in that thread's cache.
    Common::LoopAffinity m_passAffinity;
    // The threads of the passes of one resolution over its listed pixels, kept from its first
    // pass to the settling of its last; none while any other parallel loop of the blender runs.
    std::unique_ptr<Common::LoopTeam> m_passTeam;
    /// Ends the passes' team, if any.
    void endPassTeam() { m_passTeam.reset(); }
    std::string statusLine(int maxHorizResolution, int maxVertResolution) const;
};
