#pragma once

#include "DeviceManager/Ombrin/patterns/DrawingTypes.h"
#include "DeviceManager/Ombrin/patterns/OmbrinSpriteProcessor.h"
#include "Devices/GeometryInterfaces.h"
#include <memory>
#include <string>
#include <vector>

namespace Jaydev {
class JsonInterpreter;
}

/// Markers over the warp control points while they are dragged: 5 x 5 boxes drawn after the
/// warp ("post"), loaded the first time and only moved afterwards (redrawn where the engine
/// cannot move sprites).
///
/// Thread rule: one thread at a time (the application's preview thread); the members are not
/// guarded. The requests go through the shared interpreter and processor, which other threads
/// may use at the same time.
class OmbrinWarpPreview : public WarpPreviewInterface {
public:
    /// Makes a processor of its own on the interpreter (which asks the engine's version).
    OmbrinWarpPreview(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter);
    /// Uses `sprites`, or makes one on the interpreter when it is null.
    OmbrinWarpPreview(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter,
                      std::shared_ptr<OmbrinSpriteProcessor> sprites);
    ~OmbrinWarpPreview() override;

    void showPreview(const std::vector<Point<int, 2>>& points, int red, int green, int blue) override;
    /// Clears the "post" pixmaps; not displayed once that succeeded.
    void hidePreview() override;
    /// Loads or moves the collected boxes, then forgets them.
    void flushPreview() override;
    bool isPreviewDisplayed() const override { return m_displayed; }

    /// A cross of `size` x `size` pixels through row and column size / 2 in the colour, the rest
    /// transparent; hexadecimal when the developer settings ask for it, else RGB5551 base64.
    static Ombrin::BoxToDraw getPointPixmap(int size, int red, int green, int blue);
    static Ombrin::BoxToDraw getPointPixmapHex(int size, int red, int green, int blue);
    static Ombrin::BoxToDraw getPointPixmapRGB5551(int size, int red, int green, int blue);

protected:
    /// Adds a box at the points; a kind of box that is neither collected nor loaded hides what is
    /// displayed first. The location
    /// is not used: the preview is always drawn after the warp.
    void addBoxesToDrawList(const std::vector<Point<int, 2>>& points, int width, int height, int red, int green,
                            int blue, const std::string& location);
    /// The points moved by -width / 2 in x and y.
    static std::vector<Point<int, 2>> adjustDrawLocations(const std::vector<Point<int, 2>>& points, int width);
    /// True when the pixmaps were loaded.
    bool loadPreview(int count);
    void movePreview(int count);

private:
    std::shared_ptr<Jaydev::JsonInterpreter> m_interpreter;
    std::shared_ptr<OmbrinSpriteProcessor> m_sprites;
    bool m_supportsMove = false;
    int m_firstSpriteId = 0;
    Ombrin::BoxMap m_drawList;
    std::vector<Ombrin::BoxToDraw> m_loadedBoxes;  // the kinds of box whose pixmaps are loaded
    bool m_displayed = false;
};
