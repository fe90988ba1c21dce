#pragma once

#include "Common/XmlParse.h"
#include <xercesc/dom/DOM.hpp>
#include <string>
#include <string_view>

// Reading rules shared by the element readers of blends, masks, curves and brightness maps.
namespace PlyraControl::XmlValues {

/// A decimal number as the C library reads it in the C locale (leading blanks skipped, reading
/// stops where a number cannot go on, no number gives 0). NaN and infinities read as 0, so that
/// no non-finite value reaches a stored object.
double finiteNumber(std::wstring_view text);

/// `value` held in a float: beyond the float range it saturates at +-FLT_MAX (NaN gives 0),
/// so that a float field is written back as a number that reads the same, never as "inf".
float saturatedFloat(double value);

/// finiteNumber held in a float field, saturated as saturatedFloat does.
float floatNumber(std::wstring_view text);

/// The leading whole number of an attribute; 0 when the attribute is missing or holds no number.
int intAttribute(const xercesc::DOMElement& element, std::wstring_view name);

/// The value text of the node's first child (the element's text); empty when there is none.
std::wstring firstChildText(const xercesc::DOMNode& node);

/// The scale from a size an element was written for to the reader's own size; a written size
/// of 0 or less stands for the reader's own.
double scaleFromWrittenSize(int own, int written);

/// The paste search: the document element and its following siblings, then the first child of
/// the document element and that child's following siblings, and so on down the chain of first
/// children. The first node with the name wins; null when there is none.
xercesc::DOMNode* findInFirstChildChain(const xercesc::DOMDocument& document, std::wstring_view name);

/// A pasted text parsed with the safe settings (a DOCTYPE is refused) and its first element of
/// that name found by the paste search; null when the text does not parse or holds none. The
/// element lives as long as `document`.
xercesc::DOMElement* findPastedElement(const std::wstring& text, std::wstring_view name,
                                       Common::Xml::DocumentPtr& document);

/// A node's value read as a truth value ("true", "t", "1", "yes", "y" / "false", "f", "0",
/// "no", "n", any letter case); a missing node, no value or any other text give the default.
bool booleanValue(const xercesc::DOMNode* node, bool defaultValue);

/// `value` limited to [low, high]; NaN gives `low`.
float clampNaNSafe(float value, float low, float high);
double clampNaNSafe(double value, double low, double high);

}  // namespace PlyraControl::XmlValues
