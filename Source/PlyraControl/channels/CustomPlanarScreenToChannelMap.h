#pragma once

#include "PlyraControl/Export.h"
#include "PlyraControl/channels/ScreenToChannelMap.h"
#include "Common/Point.h"
#include <log4cxx/logger.h>
#include <array>
#include <istream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace PlyraScreen {
class IScreenGeometry;
class OBJScreen;
}  // namespace PlyraScreen

/// The UV of a channel sample that has no screen UV.
inline constexpr Point<double, 2> kInvalidUV{-999.0, -999.0};

/// The custom planar layout of one projector: a flat triangle mesh in the channel's pixel
/// coordinates (a vertex (X, 0, Z) stands for channel pixel (X, Z)) whose texture coordinates
/// are screen UV. Read from an OBJ layout file or text, built from a grid of samples, or
/// resampled from another map onto a new screen; layouts made from data are named "UVLayout"
/// followed by the hash of their OBJ text.
/// Thread rule: complete when constructed; the const mappings may run on many threads at once.
/// Assignment and exportUVMap must not run while others read the map.
class PLYRACONTROL_EXPORT CustomPlanarScreenToChannelMap : public ScreenToChannelMap {
public:
    using Sample = std::pair<Point<double, 2>, Point<double, 2>>;
    using Samples = std::vector<Sample>;

    /// What resampling another map covers and how its UVs are carried to the new screen.
    struct ResampleParams {
        int width = 0;
        int height = 0;
        int spacing = 1;
        /// The point toward which old-screen points are carried onto the new screen;
        /// INVALID_EYEPOINT carries them along the old screen's normal.
        Point<double, 3> eyepoint;
        Point<double, 2> uvCentre;
        Point<double, 2> uvScale{1.0, 1.0};
        Point<double, 2> uvOffset;
    };

    static const Point<double, 3> INVALID_EYEPOINT;

    /// Reads OBJ layout text; loader errors pass through, a text that is no valid layout
    /// raises HalvaneException "Invalid data specified".
    CustomPlanarScreenToChannelMap(std::istream& text, std::shared_ptr<PlyraScreen::IScreenGeometry> screen);
    /// Reads the layout file at once; an empty path reads nothing. A given screen without
    /// parameterisation raises HalvaneException "screen geometry must be parameterized"; a
    /// file that cannot be read or is not a valid layout raises HalvaneException
    /// "Custom Planar file is missing or invalid:\n" + path + " (err: " + the reason + ")".
    /// `readFrom`, when given, is the file the layout is read from while `path` stays its name
    /// (a copy that is made only later).
    CustomPlanarScreenToChannelMap(const std::wstring& path, std::shared_ptr<PlyraScreen::IScreenGeometry> screen,
                                   const std::wstring& readFrom = std::wstring());
    /// A layout from a grid of (channel point, UV) samples, row by row, resolution (columns, rows).
    CustomPlanarScreenToChannelMap(const Samples& samples, const Point<int, 2>& resolution,
                                   std::shared_ptr<PlyraScreen::IScreenGeometry> screen);
    /// Resamples another map on a grid (width / spacing columns, height / spacing rows) and
    /// carries its UVs onto the new screen (none: the transformed old UVs are kept); samples
    /// without UV are extrapolated. The old map needs a parameterised screen
    /// ("screen geometry cannot be null", "screen geometry must be parameterized").
    CustomPlanarScreenToChannelMap(const ScreenToChannelMap& oldMap, const ResampleParams& params,
                                   std::shared_ptr<PlyraScreen::IScreenGeometry> newScreen);
    /// Rebuilds from the samples, or reads the named file again; a map named from data without
    /// samples raises "trying to create a copy of an invalid CustomPlanarScreenToChannelMap".
    CustomPlanarScreenToChannelMap(const CustomPlanarScreenToChannelMap& other);
    /// As the copy; "trying to assign an invalid CustomPlanarScreenToChannelMap".
    CustomPlanarScreenToChannelMap& operator=(const CustomPlanarScreenToChannelMap& other);
    ~CustomPlanarScreenToChannelMap() override;

    std::shared_ptr<PlyraScreen::IScreenGeometry> getScreenGeometry() const override { return m_screen; }
    using ScreenToChannelMap::mapChannel2DToScreen2D;
    using ScreenToChannelMap::mapChannel2DToScreen3D;
    using ScreenToChannelMap::mapScreen2DToChannel2D;
    using ScreenToChannelMap::mapScreen3DToChannel2D;
    /// The layout point whose texture coordinate is the UV.
    bool mapScreen2DToChannel2D(const Point<double, 2>& screen, Point<double, 2>& channel) const override;
    /// The layout UV under the channel point; with a screen, only when the screen has a point there.
    bool mapChannel2DToScreen2D(const Point<double, 2>& channel, Point<double, 2>& screen) const override;
    /// False without a screen or when the point's UV is not strictly inside (0, 1).
    bool mapScreen3DToChannel2D(const Point<double, 3>& world, Point<double, 2>& channel) const override;
    /// False without a screen.
    bool mapChannel2DToScreen3D(const Point<double, 2>& channel, Point<double, 3>& world) const override;
    /// The layout file's path as given, or the data name.
    virtual std::wstring getFilename() const { return m_filename; }
    /// The layout's channel bounding box ((min x, min y), (max x, max y)).
    virtual std::pair<Point<double, 2>, Point<double, 2>> getChannelBounds() const;

    /// Writes the layout's OBJ text to the file and takes its name; false (and a warning) when
    /// there is no text or the file cannot be opened.
    bool exportUVMap(const std::wstring& path);

    /// The layout mesh; empty (nothing loaded) for an empty path.
    const PlyraScreen::OBJScreen& getLayout() const { return *m_layout; }
    /// (columns, rows) of a sample grid; (0, 0) for a layout read from a file or text.
    Point<int, 2> getResolution() const { return m_resolution; }
    const Samples& getSamples() const { return m_samples; }

    /// "UVLayout" followed by each byte of the hash in lower-case hex without leading zeros.
    static std::wstring dataName(const std::array<unsigned char, 20>& hash);

    static log4cxx::LoggerPtr log;

protected:
    bool mapChannelToLayout(const Point<double, 2>& channel, Point<double, 2>& uv) const;
    void sampleScreenToChannelMap(const Point<double, 2>& channel, Point<double, 2>& result,
                                  const ScreenToChannelMap& oldMap, const ResampleParams& params,
                                  PlyraScreen::IScreenGeometry* newScreen) const;
    /// Moves the invalid samples that touch valid ones onto the border of the valid area.
    void cleanUpEdges(int columns, int rows, const ScreenToChannelMap& oldMap, const ResampleParams& params,
                      PlyraScreen::IScreenGeometry* newScreen);

private:
    void checkScreen() const;
    void loadSamples();
    void copyFrom(const CustomPlanarScreenToChannelMap& other, const wchar_t* invalidMessage);

    std::shared_ptr<PlyraScreen::IScreenGeometry> m_screen;
    Point<int, 2> m_resolution;
    std::unique_ptr<PlyraScreen::OBJScreen> m_layout;
    std::wstring m_filename;
    Samples m_samples;
};
