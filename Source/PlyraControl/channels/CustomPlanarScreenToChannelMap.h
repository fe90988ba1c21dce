#pragma once

#include "PlyraControl/Export.h"
#include "Common/Point.h"
#include <log4cxx/logger.h>
#include <memory>
#include <string>

namespace PlyraScreen {
class IScreenGeometry;
class OBJScreen;
}  // namespace PlyraScreen

/// The custom planar layout of one projector: a flat triangle mesh in the channel's pixel
/// coordinates whose texture coordinates are screen UV, read from an OBJ layout file. This is
/// the part a blend holds and copies (the file and its loaded layout); the channel-to-screen
/// lookups come with the screen-to-channel maps of the custom planar blender.
class PLYRACONTROL_EXPORT CustomPlanarScreenToChannelMap {
public:
    /// Reads the layout file at once; an empty path reads nothing. A given screen without
    /// parameterisation raises HalvaneException "screen geometry must be parameterized"; a
    /// file that cannot be read or is not a valid layout raises HalvaneException
    /// "Custom Planar file is missing or invalid:\n" + path + " (err: " + the reason + ")".
    /// `readFrom`, when given, is the file the layout is read from while `path` stays its name
    /// (a copy that is made only later).
    CustomPlanarScreenToChannelMap(const std::wstring& path, std::shared_ptr<PlyraScreen::IScreenGeometry> screen,
                                   const std::wstring& readFrom = std::wstring());
    CustomPlanarScreenToChannelMap(const CustomPlanarScreenToChannelMap&) = delete;
    CustomPlanarScreenToChannelMap& operator=(const CustomPlanarScreenToChannelMap&) = delete;
    virtual ~CustomPlanarScreenToChannelMap();

    virtual std::shared_ptr<PlyraScreen::IScreenGeometry> getScreenGeometry() const { return m_screen; }
    /// The layout file's path as given.
    virtual std::wstring getFilename() const { return m_filename; }
    /// The layout mesh; empty (nothing loaded) for an empty path.
    const PlyraScreen::OBJScreen& getLayout() const { return *m_layout; }
    /// (columns, rows) of a sample grid; (0, 0) for a layout read from a file.
    Point<int, 2> getResolution() const { return m_resolution; }

    static log4cxx::LoggerPtr log;

private:
    std::shared_ptr<PlyraScreen::IScreenGeometry> m_screen;
    Point<int, 2> m_resolution;
    std::unique_ptr<PlyraScreen::OBJScreen> m_layout;
    std::wstring m_filename;
};
