#pragma once

#include "PlyraControl/Export.h"
#include <string>

/// The identifier of a projector in the document: the unique identifier its device reports.
/// Texts compare as UTF-16 code units, case-sensitively; a prefix sorts first. The sets of a
/// configuration and every other per-projector map are ordered this way.
class PLYRACONTROL_EXPORT PlyraProjectorUID {
public:
    PlyraProjectorUID() = default;
    explicit PlyraProjectorUID(std::wstring text) : m_text(std::move(text)) {}

    const std::wstring& asString() const { return m_text; }
    bool empty() const { return m_text.empty(); }

    bool operator==(const PlyraProjectorUID& other) const { return m_text == other.m_text; }
    bool operator!=(const PlyraProjectorUID& other) const { return !(*this == other); }
    /// Code unit by code unit as unsigned 16-bit values (characters beyond the basic plane
    /// count as their surrogate pairs, so they sort between U+D7FF and U+E000).
    bool operator<(const PlyraProjectorUID& other) const;

private:
    std::wstring m_text;
};
