#pragma once

#include "PlyraControl/Export.h"
#include "Common/Point.h"
#include <array>
#include <memory>

class BlendPixel;
class RasterBlender2;

/// A square of 50 x 50 canvas pixels of one raster blender. Tile pixel (x, y) is canvas pixel
/// (x + 50 column, y + 50 row). Besides its own pixels the tile sees a one-pixel ring of its
/// neighbours' edge pixels, so that it can average its edge pixels on its own. A tile writes only
/// its own pixels; the blender runs one task per tile and lets every tile finish averaging before
/// any tile takes its averages over (that changes pixels the neighbours read through their rings).
/// The tile keeps its pixels in one block of 50 x 50, column by column (the order in which the
/// blender lists and averages them), and its averages in a second block: a canvas of millions of
/// pixels costs two allocations a tile instead of two a pixel.
class PLYRACONTROL_EXPORT BlendPixelTile {
public:
    static constexpr int kSize = 50;

    /// No pixels, no neighbours. With `resampleOnSplit` set, split decides coverage by the
    /// blender's region test alone. The tile's block is `block` when given (kSize x kSize pixels
    /// of an earlier tile, see takeBlock), taken as it is: the tile places no pixel of it that it
    /// has not written in full first (every fill resets or copies the pixel it places and gives
    /// it its smooth sum), so the block's old contents are never read. Else a new block.
    BlendPixelTile(RasterBlender2* blender, Point<int, 2> position, bool resampleOnSplit,
                   std::unique_ptr<BlendPixel[]> block = nullptr);
    ~BlendPixelTile();
    BlendPixelTile(const BlendPixelTile&) = delete;
    BlendPixelTile& operator=(const BlendPixelTile&) = delete;

    /// Makes a pixel wherever a region covers the canvas, with 1 / stack height per covering
    /// region, normalised; then counts.
    void initializePixels();
    /// Points the ring at the neighbours' edge pixels; ring cells without a neighbour stay.
    void fillNeighborsEdges();
    /// The 3 x 3 average of every blended pixel into its averaged pixel (through the blender's
    /// post-averaging hook, without regions the pixel itself lacks, normalised).
    void averagePixels();
    /// Makes the block of averaged pixels if the tile has blended pixels and none yet; one task
    /// per tile. averagePixel needs it, averagePixels makes it itself.
    void prepareAveraging();
    /// Copies the averages into the blended pixels; answers the summed change.
    double copyAveragedPixels();
    /// The smooth sum of every pixel with the factor.
    void calculatePixelSmoothSum(int factor);
    /// The same for the columns x0 <= x < x1 alone: a pixel's sum depends on nothing but the pixel,
    /// so the task that fills a range of columns sums them too.
    void calculateColumnsSmoothSum(int factor, int x0, int x1);
    /// The same for the blended pixels only: after an averaging pass the others are unchanged.
    void calculateBlendedPixelSmoothSum(int factor);
    /// The same steps a pixel at a time, for loops that spread the pixels of few tiles over many
    /// threads: each touches only the pixel (x, y), 0 <= x, y < 50, and what it is averaged into.
    /// averagePixels for the pixel alone, once prepareAveraging has run.
    void averagePixel(int x, int y);
    /// copyAveragedPixels, then calculateBlendedPixelSmoothSum, for the pixel alone; answers its
    /// change (0 where it is not copied).
    double copyAveragedPixel(int x, int y, int factor);
    /// initializePixels for the columns x0 <= x < x1 alone, without the count.
    void initializeColumns(int x0, int x1);
    /// Gives the tile's block of pixels away (null where it has none), for a tile made later: the
    /// tile is left without pixels and without the ring of its neighbours, whose blocks may go too.
    std::unique_ptr<BlendPixel[]> takeBlock();
    /// Counts the pixels and the blended pixels anew; a tile left without pixels gives its block
    /// back (a later fill of its columns makes it again, one task at a time then).
    void countBlendPixels();
    /// The pixels and the blended pixels of a range of columns.
    struct ColumnCounts {
        int pixels = 0;
        int blended = 0;
    };
    /// Counts the columns x0 <= x < x1 alone, so that the task that fills them counts them while
    /// they are in its cache.
    ColumnCounts countColumns(int x0, int x1) const;
    /// countBlendPixels with counts that the caller summed from countColumns over all columns.
    void takeCounts(const ColumnCounts& counts);

    /// Four new tiles of the doubled canvas at (2c, 2r), (2c + 1, 2r), (2c, 2r + 1), (2c + 1, 2r + 1),
    /// filled from this tile, which stays as it is. The blender has doubled its canvas already.
    void split(BlendPixelTile** topLeft, BlendPixelTile** topRight, BlendPixelTile** bottomLeft,
               BlendPixelTile** bottomRight) const;
    /// The same, owned.
    std::array<std::unique_ptr<BlendPixelTile>, 4> split() const;
    /// The same a part at a time: child k of split() (0 top-left, 1 top-right, 2 bottom-left,
    /// 3 bottom-right) made empty, then its columns x0 <= x < x1 filled (each range by one task),
    /// then counted by the caller. With `prefetch`, the child's pixels are asked for a few ahead
    /// of their writing (for blocks whose lines are in other cores' caches).
    std::unique_ptr<BlendPixelTile> makeChild(int k, std::unique_ptr<BlendPixel[]> block = nullptr) const;
    void splitColumns(BlendPixelTile& child, int k, int x0, int x1, bool prefetch = false) const;

    /// The pixel at (x, y), -1 <= x, y <= 50 (the ring included); null outside or where nothing
    /// covers the canvas.
    BlendPixel* getPixel(int x, int y) const {
        if (x < -1 || x > kSize || y < -1 || y > kSize)
            return nullptr;
        return m_pixels[static_cast<std::size_t>(gridIndex(x, y))];
    }

    void setLeftTile(BlendPixelTile* tile) { m_left = tile; }
    void setRightTile(BlendPixelTile* tile) { m_right = tile; }
    void setUpTile(BlendPixelTile* tile) { m_up = tile; }
    void setDownTile(BlendPixelTile* tile) { m_down = tile; }

    Point<int, 2> getPosition() const { return m_position; }
    int getNumBlendPixels() const { return m_numBlendPixels; }
    int getNumBlendedBlendPixels() const { return m_numBlendedBlendPixels; }
    bool hasNoBlendedBlendPixels() const { return m_numBlendedBlendPixels == 0; }

protected:
    BlendPixelTile* getUpTile() const { return m_up; }
    BlendPixelTile* getDownTile() const { return m_down; }

private:
    static constexpr int kGrid = kSize + 2;
    static int gridIndex(int x, int y) { return (y + 1) * kGrid + (x + 1); }
    static int blockIndex(int x, int y) { return x * kSize + y; }
    /// Whether a region covers the canvas pixel, the undershoot area included where the blender has one.
    bool covers(int pixelIndex, int region) const;
    /// Fills `pixel`, the block's (as an earlier tile may have left it), as the pixel at (X, Y) of
    /// this tile's doubled raster, all but its smooth sum; false, leaving it as it is, where
    /// nothing covers that pixel.
    bool splitPixel(int X, int Y, BlendPixel& pixel) const;
    /// The block's pixel for the inner cell (x, y), the block made first where it was given back.
    BlendPixel& slot(int x, int y);
    /// Points the inner cell (x, y) at its pixel of the block: the pixel exists from now on.
    void place(int x, int y);
    /// The average made for the inner cell (x, y) by the last averagePixel; null before any.
    const BlendPixel* madeAverage(int x, int y) const;
    void setRingPixel(int x, int y, BlendPixel* pixel) { m_pixels[static_cast<std::size_t>(gridIndex(x, y))] = pixel; }

    // The ring cells borrow the neighbours' pixels; the inner cells (rows and columns 0..49) point
    // into the tile's own block, or are null where no pixel exists.
    std::array<BlendPixel*, kGrid * kGrid> m_pixels{};
    std::unique_ptr<BlendPixel[]> m_own;       // [x 50 + y], made with the tile
    std::unique_ptr<BlendPixel[]> m_averaged;  // [x 50 + y], made by prepareAveraging; an average
                                               // without channels has not been made
    Point<int, 2> m_position;
    int m_numBlendPixels = 0;
    int m_numBlendedBlendPixels = 0;
    RasterBlender2* m_blender;
    bool m_resampleOnSplit;
    BlendPixelTile* m_left = nullptr;
    BlendPixelTile* m_right = nullptr;
    BlendPixelTile* m_up = nullptr;
    BlendPixelTile* m_down = nullptr;
};
