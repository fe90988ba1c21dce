#pragma once

#include "PlyraControl/Export.h"
#include <xercesc/dom/DOMNode.hpp>
#include <string>

/// A named picture shown behind a projector's warp while it is edited. The document owns it
/// and stores it; sets name the one they show. The image text (the main window stores the
/// Base64 text of a PNG picture) is opaque here.
class PLYRACONTROL_EXPORT WarpBackgroundImage {
public:
    WarpBackgroundImage(const std::wstring& name, const std::string& imageText, int width, int height);
    /// Reads a document-level WarpBackgroundImage element; missing attributes raise
    /// HalvaneParseException. The image text is the element's first child's text without the
    /// white space around it.
    explicit WarpBackgroundImage(const xercesc::DOMNode* node);
    ~WarpBackgroundImage();

    const std::wstring& getImgName() const { return m_name; }
    void setImgName(const std::wstring& name) { m_name = name; }
    const std::string& getImgData() const { return m_imageText; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }

    /// The element: start tag with the escaped name and the size, the image text on its own
    /// line, the end tag; every line ended by "\n".
    std::wstring toXml() const;

private:
    std::wstring m_name;
    std::string m_imageText;
    int m_height;
    int m_width;
};
