/*
 * Implements grey-level images that are read by position: one constant, one backed by a float
 * array, and one that multiplies other images together. Reads enter through getLatticeValue or
 * getCenterValue. The raster turns a position into a clamped array index, while a group passes the
 * same position to its members and clamps the product. Sizes are fixed to non-negative values in
 * the shared base, and the index arithmetic relies on that.
 */
#include "Devices/Images.h"

#include <algorithm>

namespace {

int nonNegative(int size) {
    return size > 0 ? size : 0;
}

// The pixel index a position falls in, clamped to [0, size - 1]; NaN reads as 0.
int pixelIndex(float position, int size) {
    // The negated test also catches NaN, for which position < 0 would be false.
    if (!(position >= 0.0f))
        return 0;
    // Tested before the cast, since converting a float beyond int's range is undefined. With size
    // 4, 3.7 gives 3 and 9.0 also gives 3.
    if (position >= static_cast<float>(size))
        return size - 1;
    return std::min(static_cast<int>(position), size - 1);
}

float clamped(float value) {
    return std::clamp(value, 0.0f, 1.0f);
}

}  // namespace

GrayscaleImage::GrayscaleImage() = default;
GrayscaleImage::GrayscaleImage(const GrayscaleImage&) = default;
GrayscaleImage& GrayscaleImage::operator=(const GrayscaleImage&) = default;
GrayscaleImage::~GrayscaleImage() = default;

void GrayscaleImage::it(float, float, int, int, float, float) {}

// Goes through the virtual getLatticeValue, so a subclass such as ConstantImage needs no override;
// column 2 is read at 2.5.
float GrayscaleImage::getCenterValue(int col, int row) const {
    return getLatticeValue(static_cast<float>(col) + 0.5f, static_cast<float>(row) + 0.5f);
}

NonIterativeImage::NonIterativeImage(int width, int height)
    : m_width(nonNegative(width)), m_height(nonNegative(height)) {}
NonIterativeImage::NonIterativeImage(const NonIterativeImage&) = default;
NonIterativeImage& NonIterativeImage::operator=(const NonIterativeImage&) = default;
NonIterativeImage::~NonIterativeImage() = default;

int NonIterativeImage::getHSize() const {
    return m_width;
}

int NonIterativeImage::getVSize() const {
    return m_height;
}

ConstantImage::ConstantImage(float value, int width, int height) : NonIterativeImage(width, height), m_value(value) {}
ConstantImage::~ConstantImage() = default;

float ConstantImage::getLatticeValue(float, float) const {
    return m_value;
}

RasterGrayscaleImage::RasterGrayscaleImage(int width, int height, float* values)
    : NonIterativeImage(width, height), m_values(values) {
    // The trailing () zeroes the array. Using the getters instead of the raw arguments keeps a
    // negative size from reaching new[], and widening to size_t first avoids int overflow in the
    // product.
    if (!m_values)
        m_values.reset(new float[static_cast<size_t>(getHSize()) * static_cast<size_t>(getVSize())]());
}

RasterGrayscaleImage::~RasterGrayscaleImage() = default;

// Unchecked: callers must pass indices already inside the image. With width 4, column 1 of row 2
// is element 9.
float RasterGrayscaleImage::at(int col, int row) const {
    return m_values[static_cast<size_t>(row) * static_cast<size_t>(getHSize()) + static_cast<size_t>(col)];
}

float RasterGrayscaleImage::getLatticeValue(float x, float y) const {
    if (getHSize() == 0 || getVSize() == 0)
        return 0.0f;
    return at(pixelIndex(x, getHSize()), pixelIndex(y, getVSize()));
}

float RasterGrayscaleImage::getCenterValue(int col, int row) const {
    // Must come before the clamps, because std::clamp with an upper bound of -1 is undefined.
    if (getHSize() == 0 || getVSize() == 0)
        return 0.0f;
    return at(std::clamp(col, 0, getHSize() - 1), std::clamp(row, 0, getVSize() - 1));
}

void RasterGrayscaleImage::setValue(int col, int row, float value) {
    if (col < 0 || row < 0 || col >= getHSize() || row >= getVSize())
        return;
    // The value is stored as given; nothing here limits it to [0, 1].
    m_values[static_cast<size_t>(row) * static_cast<size_t>(getHSize()) + static_cast<size_t>(col)] = value;
}

GroupImage<GrayscaleImage*>::GroupImage(std::vector<GrayscaleImage*> images, int width, int height)
    : GroupImage(std::move(images), width, height, true) {}

GroupImage<GrayscaleImage*>::GroupImage(std::vector<GrayscaleImage*> images, int width, int height, bool owning)
    : NonIterativeImage(width, height), m_owning(owning) {
    // Dropping nulls here lets the reads and the destructor use every entry unchecked.
    for (GrayscaleImage* image : images)
        if (image)
            m_images.push_back(image);
}

GroupImage<GrayscaleImage*>::~GroupImage() {
    // An owning group needs distinct pointers allocated with new, as each entry is deleted once.
    if (m_owning)
        for (GrayscaleImage* image : m_images)
            delete image;
}

float GroupImage<GrayscaleImage*>::getLatticeValue(float x, float y) const {
    float product = 1.0f;
    for (const GrayscaleImage* image : m_images)
        product *= image->getLatticeValue(x, y);
    // Clamped once, after the whole product: members reading 2.0 and 0.4 give 0.8, not 0.4.
    return clamped(product);
}

float GroupImage<GrayscaleImage*>::getCenterValue(int col, int row) const {
    float product = 1.0f;
    // Asks for the members' centre values so that their own overrides are used.
    for (const GrayscaleImage* image : m_images)
        product *= image->getCenterValue(col, row);
    return clamped(product);
}
