/*
 * Recognises which projector layer a piece of XML text holds. The constructor parses the text,
 * reads the version from the root element and lets layerOf choose the layer from the root's name
 * and, for warps and blends, its content. create wraps this for callers that want null instead of
 * an exception, and the name functions only map a layer to text.
 */
#include "PlyraMain/shell/PastedLayerContext.h"

#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/blend/BrightnessUniformity.h"
#include "PlyraControl/blend/EdgeBlend.h"
#include "PlyraControl/blend/Mask.h"
#include "PlyraControl/warp/ForwardMapMesh.h"
#include "PlyraControl/warp/ForwardMapRBF.h"
#include "Common/Utf.h"
#include "Common/XmlParse.h"
#include "Common/XmlText.h"
#include "Transforms/RadialBasisFunction.h"

#include <xercesc/dom/DOM.hpp>

#include <optional>
#include <stdexcept>

namespace {

bool hasChildElement(const xercesc::DOMElement& root, const std::wstring& name) {
    return Common::Xml::firstChildElement(root, name) != nullptr;
}

// Warp and blend roots need more than the right name. A warp root without the radial basis
// function child enters its branch but returns nothing there, so it drops to the throw at the end,
// just like an unknown root name.
ProjectorLayer layerOf(const xercesc::DOMElement& root) {
    const std::wstring name = Common::Xml::nodeName(root);
    if (name == ForwardMapRBF::rbfWarpTag() || name == ForwardMapMesh::warpTag()) {
        if (hasChildElement(root, Halvane::Transforms::RadialBasisFunction::rbfTag()))
            return ProjectorLayer::Warp;
    } else if (name == Blend::blendInfoTag()) {
        // Either sign is enough: the blank manual blend is searched for within the root's text
        // content, while the edge blend is looked up as a child element.
        if (Common::Xml::textContent(root).find(Blend::blankManualBlendTag()) != std::wstring::npos ||
            hasChildElement(root, EdgeBlend::edgeBlendTag()))
            return ProjectorLayer::Blend;
    } else if (name == Mask::maskTag()) {
        return ProjectorLayer::Mask;
    } else if (name == Mask::blendMaskTag()) {
        return ProjectorLayer::BlendMask;
    } else if (name == Mask::mapperMaskTag()) {
        return ProjectorLayer::MapperMask;
    } else if (name == Mask::screenMaskTag()) {
        return ProjectorLayer::ScreenMask;
    } else if (name == BrightnessUniformity::brightnessTag()) {
        return ProjectorLayer::BrightnessUniformity;
    }
    throw std::runtime_error("No layer found in text");
}

}  // namespace

PastedLayerContext::PastedLayerContext(const std::wstring& text) : m_layerXml(text) {
    const Common::Xml::DocumentPtr document = Common::Xml::parseText(std::wstring_view(text));
    // The root is borrowed from the parsed document, which therefore has to live until layerOf has
    // finished at the end of the constructor.
    const xercesc::DOMElement* root = document ? document->getDocumentElement() : nullptr;
    if (!root)
        throw std::runtime_error("No layer found in text");
    const std::optional<std::wstring> version = Common::Xml::attribute(*root, L"version");
    // A missing and an empty attribute are treated alike and leave the default version in place.
    if (version && !version->empty())
        m_fileVersion = Halvane::Version(Common::wideToUtf8(*version));
    m_layer = layerOf(*root);
}

std::unique_ptr<PastedLayerContext> PastedLayerContext::create(const std::wstring& text) {
    try {
        return std::make_unique<PastedLayerContext>(text);
    } catch (...) {
        return nullptr;
    }
}

std::wstring PastedLayerContext::layerString(ProjectorLayer layer) {
    switch (layer) {
    case ProjectorLayer::Warp: return L"Warp";
    case ProjectorLayer::Blend: return L"Blend";
    case ProjectorLayer::Mask: return L"Mask";
    case ProjectorLayer::BrightnessUniformity: return L"Brightness Uniformity";
    case ProjectorLayer::BlendMask: return L"Blend Mask";
    case ProjectorLayer::MapperMask: return L"Mapper Mask";
    case ProjectorLayer::ScreenMask: return L"Screen Mask";
    default: return {};
    }
}

std::wstring PastedLayerContext::maskTagName() const {
    switch (m_layer) {
    case ProjectorLayer::Mask: return Mask::maskTag();
    case ProjectorLayer::BlendMask: return Mask::blendMaskTag();
    case ProjectorLayer::MapperMask: return Mask::mapperMaskTag();
    case ProjectorLayer::ScreenMask: return Mask::screenMaskTag();
    default: return L"TheNonMask";
    }
}
