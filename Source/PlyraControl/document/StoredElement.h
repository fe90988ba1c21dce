#pragma once

#include <xercesc/dom/DOMElement.hpp>
#include <ostream>
#include <string>
#include <string_view>

// Elements of the document that this build keeps as they were read and writes back, without
// knowing what they hold: the description of a device, a screen of a kind it cannot read. Every
// step works without recursion, whatever the depth.
namespace PlyraControl {

/// Kept elements whose elements nest more levels deep than this inside them are refused when
/// read: nothing a device or a screen describes comes near it.
constexpr int kMaximumStoredDepth = 16384;

/// The levels of elements in the tree under `root` (1 for an element without element children).
int elementDepth(const xercesc::DOMElement& root);

/// The element as it stands, without added white space: the white space between its elements
/// stays as it was, any other text is escaped.
std::wstring serializeElement(const xercesc::DOMElement& root);

/// Writes an element tree with `indent` once per level from `rootLevel` on, each element on a
/// line of its own, without the white space between elements, so that writing what was read
/// gives the same text again. Elements more than 32 levels deep follow each other on the line of
/// the 32nd.
void writeElement(std::wostream& out, const xercesc::DOMElement& root, int rootLevel, std::wstring_view indent);

}  // namespace PlyraControl
