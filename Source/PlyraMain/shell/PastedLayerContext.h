#pragma once

#include "PlyraMain/Export.h"
#include "PlyraMain/canvas/ProjectorLayer.h"
#include "Common/Version.h"

#include <memory>
#include <string>

/// One layer of a projector as text on the clipboard: the text kept unchanged, the layer its
/// root element names and the document format version stamped on it (0.0.0 without one). The
/// widget parses the clipboard once per paste and hands the context to the model's applier, so
/// the text applied is the text the user confirmed. Immutable after construction.
class PLYRAMAIN_EXPORT PastedLayerContext {
public:
    /// Parses the text (DOCTYPE refused, so no external entity is read). Raises
    /// std::runtime_error "No layer found in text" when it holds no layer, the parser's
    /// exception when it is not well-formed XML.
    explicit PastedLayerContext(const std::wstring& text);

    /// A new context, or null when the text holds no layer for any reason.
    static std::unique_ptr<PastedLayerContext> create(const std::wstring& text);

    ProjectorLayer layer() const { return m_layer; }
    /// The layer's display name; empty for a value without one.
    std::wstring layerString() const { return layerString(m_layer); }
    static std::wstring layerString(ProjectorLayer layer);
    const std::wstring& layerXml() const { return m_layerXml; }
    Halvane::Version fileVersion() const { return m_fileVersion; }
    /// The element name the mask appliers read for the pasted layer: "Mask", "BlendMask",
    /// "MapperMask", "ScreenMask", else "TheNonMask".
    std::wstring maskTagName() const;

private:
    std::wstring m_layerXml;
    ProjectorLayer m_layer = static_cast<ProjectorLayer>(0);
    Halvane::Version m_fileVersion{0, 0, 0};
};
