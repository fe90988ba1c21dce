#include "PlyraControl/channels/CustomPlanarScreenToChannelMap.h"

#include "PlyraScreen/OBJScreen.h"
#include "Common/HalvaneException.h"

using PlyraScreen::IScreenGeometry;
using PlyraScreen::OBJScreen;

log4cxx::LoggerPtr CustomPlanarScreenToChannelMap::log =
    log4cxx::Logger::getLogger("Plyra.PlyraControl.CustomPlanarScreenToChannelMap");

CustomPlanarScreenToChannelMap::CustomPlanarScreenToChannelMap(const std::wstring& path,
                                                               std::shared_ptr<IScreenGeometry> screen,
                                                               const std::wstring& readFrom)
    : m_screen(std::move(screen)), m_resolution(0, 0), m_layout(std::make_unique<OBJScreen>(L"Y", L"Z", 1.0f)),
      m_filename(path) {
    if (m_screen && !m_screen->hasParameterization())
        HALVANE_THROW(HalvaneException, L"screen geometry must be parameterized");
    if (path.empty())
        return;
    const std::wstring failure = L"Custom Planar file is missing or invalid:\n" + path;
    try {
        m_layout->deserializeFromFile(readFrom.empty() ? path : readFrom);
        if (!m_layout->isValid())
            HALVANE_THROW(HalvaneException, failure);
    } catch (const HalvaneException& e) {
        HALVANE_THROW(HalvaneException, failure + L" (err: " + e.getMessage() + L")");
    }
}

CustomPlanarScreenToChannelMap::~CustomPlanarScreenToChannelMap() = default;
