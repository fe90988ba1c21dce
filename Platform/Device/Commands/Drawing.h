#pragma once

#include "Common/Point.h"
#include "Device/Cmd.h"
#include "Device/Values.h"
#include <array>
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

class image_t;

// The drawing commands: filling and clearing a picture layer, uploading images, drawing
// collections and boxes.
namespace Halvane::DeviceFramework2::Device::Drawing {

/// A picture layer of the device: 2 is before the warp, 4 to 6 after it, 6 the subliminal one.
enum Layer : int32_t { NoLayer = 0, Layer1 = 1, PreWarp = 2, Layer3 = 3, PostWarp = 4, Layer5 = 5, Subliminal = 6 };

struct FillParameters {
    Layer layer = NoLayer;
};
class RunClearTo : public SetCmd<FillParameters> {
public:
    using SetCmd::SetCmd;
};
class RunFillWhiteTo : public SetCmd<FillParameters> {
public:
    using SetCmd::SetCmd;
};
class RunFill50GrayTo : public SetCmd<FillParameters> {
public:
    using SetCmd::SetCmd;
};
class RunFillBlackTo : public SetCmd<FillParameters> {
public:
    using SetCmd::SetCmd;
};

/// Boxes of one size and colour (0-255) centred on the points; `flush` shows them at once.
struct TestPatternDrawBoxesParameters {
    Layer layer = NoLayer;
    std::vector<Point<int, 2>> points;
    int w = 0, h = 0, r = 0, g = 0, b = 0;
    bool flush = false;
};
class RunTestPatternDrawBoxes : public SetCmd<TestPatternDrawBoxesParameters> {
public:
    using SetCmd::SetCmd;
};

struct TestPatternFlushParameters {
    bool wait = false;
    Layer layer = NoLayer;
};
class RunTestPatternClearBoxes : public SetCmd<TestPatternFlushParameters> {
public:
    using SetCmd::SetCmd;
};
class RunTestPatternFlush : public SetCmd<TestPatternFlushParameters> {
public:
    using SetCmd::SetCmd;
};

class HaveDrawnBoxes : public GetCmd<bool> {};
/// How many boxes the device accepts in one pattern.
class GetBoxLimit : public GetCmd<uint32_t> {};
/// Whether the device can draw on the given layer.
class CanDrawOnLayer : public GetWithParameterCmd<bool, Layer> {
public:
    using GetWithParameterCmd::GetWithParameterCmd;
};

/// Shows an image on a layer; `synchronous` waits until the device shows it.
struct UploadImageParameters {
    bool synchronous = false;
    Layer layer = NoLayer;
    std::shared_ptr<image_t> image;
};
class RunUploadImage : public SetCmd<UploadImageParameters> {
public:
    using SetCmd::SetCmd;
};

/// Colours are red, green, blue, alpha from 0 to 1.
using RGBA = std::array<float, 4>;

/// An image drawn at each location, repeated as a tile when `repeat` is set.
struct ImageDrawable {
    std::shared_ptr<image_t> image;
    bool repeat = false;
};
/// A box of W x H with a frame B wide.
struct FramedBoxDrawable {
    float width = 0, height = 0, border = 0;
    RGBA frame{};
    RGBA fill{};
};
struct BoxDrawable {
    float width = 0, height = 0;
    RGBA color{};
};
using Drawable = std::variant<ImageDrawable, FramedBoxDrawable, BoxDrawable>;

struct DrawItem {
    Drawable what;
    std::vector<Point<int, 2>> locations;
};
struct DrawCollectionParameters {
    Layer layer = NoLayer;
    std::vector<DrawItem> items;
};
class RunDrawCollection : public SetCmd<DrawCollectionParameters> {
public:
    using SetCmd::SetCmd;
};

/// The rate at which the device shows colour frames.
class GetColorFrameRate : public GetCmd<Halvane::Hertz> {};

}  // namespace Halvane::DeviceFramework2::Device::Drawing
