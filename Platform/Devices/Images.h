#pragma once

#include "Devices/Export.h"
#include <memory>
#include <vector>

/// A grey-level image handed to devices: values from 0 (nothing shown) to 1 (full), read at
/// positions in pixel units. Every const read is safe for concurrent readers.
class PLATFORMDEVICES_EXPORT GrayscaleImage {
public:
    GrayscaleImage();
    GrayscaleImage(const GrayscaleImage&);
    GrayscaleImage& operator=(const GrayscaleImage&);
    virtual ~GrayscaleImage();

    /// A walk over the image; the base does nothing.
    virtual void it(float, float, int, int, float, float);
    /// The width.
    virtual int getHSize() const = 0;
    /// The height.
    virtual int getVSize() const = 0;
    /// The value at (x, y): pixel (i, j) covers [i, i+1) x [j, j+1).
    virtual float getLatticeValue(float x, float y) const = 0;
    /// The value at the centre of pixel (col, row); the base reads getLatticeValue(col + 0.5, row + 0.5).
    virtual float getCenterValue(int col, int row) const;
    /// The same as getLatticeValue: no interpolation, so masks read the same through both.
    float getValue(float x, float y) const { return getLatticeValue(x, y); }
};

/// The base of the system's own images: it knows its size.
class PLATFORMDEVICES_EXPORT NonIterativeImage : public GrayscaleImage {
public:
    /// A negative size counts as 0.
    NonIterativeImage(int width, int height);
    NonIterativeImage(const NonIterativeImage&);
    NonIterativeImage& operator=(const NonIterativeImage&);
    ~NonIterativeImage() override;

    int getHSize() const override;
    int getVSize() const override;

private:
    int m_width;
    int m_height;
};

/// Every value is the same.
class PLATFORMDEVICES_EXPORT ConstantImage : public NonIterativeImage {
public:
    ConstantImage(float value, int width, int height);
    ~ConstantImage() override;
    float getLatticeValue(float x, float y) const override;

private:
    float m_value;
};

/// An image over width x height floats, row by row from the top. Reads take the pixel a
/// position falls in, clamped to the image; rows may be written by several threads at once.
class PLATFORMDEVICES_EXPORT RasterGrayscaleImage : public NonIterativeImage {
public:
    /// Takes over `values` (allocated with new[]); null gives an image of zeros.
    RasterGrayscaleImage(int width, int height, float* values);
    ~RasterGrayscaleImage() override;
    RasterGrayscaleImage(const RasterGrayscaleImage&) = delete;
    RasterGrayscaleImage& operator=(const RasterGrayscaleImage&) = delete;

    float getLatticeValue(float x, float y) const override;
    float getCenterValue(int col, int row) const override;
    /// Writes one value; positions outside the image are ignored.
    void setValue(int col, int row, float value);

private:
    float at(int col, int row) const;
    std::unique_ptr<float[]> m_values;
};

template <class ImagePtr>
class GroupImage;

/// Several images of one size seen as one: each value is the product of the members' values,
/// clamped to [0, 1]; an empty group reads 1.
template <>
class PLATFORMDEVICES_EXPORT GroupImage<GrayscaleImage*> : public NonIterativeImage {
public:
    /// Takes ownership of the images; null entries are skipped.
    GroupImage(std::vector<GrayscaleImage*> images, int width, int height);
    /// With `owning` false the images stay with their owners, who keep them alive while the group is read.
    GroupImage(std::vector<GrayscaleImage*> images, int width, int height, bool owning);
    ~GroupImage() override;
    GroupImage(const GroupImage&) = delete;
    GroupImage& operator=(const GroupImage&) = delete;

    float getLatticeValue(float x, float y) const override;
    float getCenterValue(int col, int row) const override;
    const std::vector<GrayscaleImage*>& getImages() const { return m_images; }
    bool isOwning() const { return m_owning; }

private:
    std::vector<GrayscaleImage*> m_images;
    bool m_owning;
};

using GroupGrayscaleImage = GroupImage<GrayscaleImage*>;
