#pragma once

#include <xercesc/dom/DOM.hpp>

#include <array>
#include <initializer_list>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

// The shared parts of the layer's XML forms: an element with whole-number attributes and a
// text of point lines ("x y ..." with an optional identifier per point).
namespace Halvane::Transforms::detail {

/// One point line as read: up to four numbers and, when the form has them, the identifier.
struct PointLine {
    std::array<float, 4> values{};
    std::wstring uid;
};

/// Reads one element of a point form. Every failure raises HalvaneParseException with the
/// form's message ("Failed to parse xml into <tag>", "<tag>::<attr> not specified", ...).
class PointElementReader {
public:
    /// Checks that `node` is an element named `tag`.
    PointElementReader(const xercesc::DOMNode* node, std::wstring tag);

    /// A required whole-number attribute within [minimum, maximum].
    int wholeAttribute(std::wstring_view name, int minimum, int maximum) const;
    /// A truth-value attribute (the system's rule), `defaultValue` when absent.
    bool boolAttribute(std::wstring_view name, bool defaultValue) const;
    /// The element's text as `count` lines of `numbers` numbers each, followed by an
    /// identifier when `withUids` (identifiers must be pairwise distinct).
    std::vector<PointLine> pointLines(int count, int numbers, bool withUids) const;

    [[noreturn]] void fail(const std::wstring& message) const;

private:
    const xercesc::DOMElement* m_element = nullptr;
    std::wstring m_tag;
};

/// `indent` tabs, "<tag", the attributes as name="value" in order, ` uids="true"` when
/// `withUids`, then ">" and a line feed.
void appendStartTag(std::wstring& out, int indent, const std::wstring& tag,
                    std::initializer_list<std::pair<const wchar_t*, long long>> attributes, bool withUids);
/// `indent` tabs, "</tag>" and a line feed.
void appendEndTag(std::wstring& out, int indent, const std::wstring& tag);
/// One point line: `indent` tabs, the numbers separated by spaces, then " uid" when `uid` is
/// given, and a line feed.
void appendPointLine(std::wstring& out, int indent, std::initializer_list<float> numbers, const std::wstring* uid);
/// `count` tab characters.
void appendTabs(std::wstring& out, int count);
/// An identifier as element text (XML-special characters escaped).
void appendUid(std::wstring& out, const std::wstring& uid);

}  // namespace Halvane::Transforms::detail
