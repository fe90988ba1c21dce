#pragma once

#include "Devices/Export.h"
#include <memory>

/// One colour value: red, green and blue, 0 (nothing shown) to 1 (full).
struct RGBValue {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
};

/// A colour image handed to devices, read pixel by pixel. Every const read is safe for
/// concurrent readers.
class PLATFORMDEVICES_EXPORT RGBImage {
public:
    RGBImage();
    RGBImage(const RGBImage&);
    RGBImage& operator=(const RGBImage&);
    virtual ~RGBImage();

    /// The width.
    virtual int getHSize() const = 0;
    /// The height.
    virtual int getVSize() const = 0;
    /// The colour of pixel (col, row).
    virtual RGBValue getCenterValue(int col, int row) const = 0;
};

/// A colour image over width x height pixels of three floats each (red, green, blue), row by
/// row from the top. Reads clamp the position to the image; pixels may be written by several
/// threads at once as long as no two write the same pixel, and reads of other pixels go on.
class PLATFORMDEVICES_EXPORT RasterRGBImage : public RGBImage {
public:
    /// `rgb` holds 3 x width x height floats. With `takeOwnership` the image deletes them
    /// (delete[]), otherwise they stay the caller's and must outlive the image. Null gives an
    /// image of zeros that owns its values. A negative size counts as 0.
    RasterRGBImage(int width, int height, float* rgb, bool takeOwnership);
    ~RasterRGBImage() override;
    RasterRGBImage(const RasterRGBImage&) = delete;
    RasterRGBImage& operator=(const RasterRGBImage&) = delete;

    int getHSize() const override;
    int getVSize() const override;
    /// Black for an empty image.
    RGBValue getCenterValue(int col, int row) const override;

    /// Write one channel of one pixel; positions outside the image are ignored.
    void setRedValue(int col, int row, float value);
    void setGreenValue(int col, int row, float value);
    void setBlueValue(int col, int row, float value);

private:
    float* channel(int col, int row, int index);

    int m_width;
    int m_height;
    float* m_values;
    std::unique_ptr<float[]> m_owned;  // m_values when the image owns them, else empty
};
