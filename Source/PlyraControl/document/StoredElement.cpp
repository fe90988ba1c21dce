#include "PlyraControl/document/StoredElement.h"

#include "Common/Utf.h"
#include "Common/XmlText.h"

#include <algorithm>
#include <sstream>
#include <vector>

using namespace xercesc;

namespace PlyraControl {

namespace {

// Levels written on lines of their own, one indentation each; deeper elements follow on the line
// of the last indented one, so that deep nesting does not grow the file with the square of its
// depth.
constexpr int kIndentedLevels = 32;

bool isBlank(const std::wstring& text) {
    return text.find_first_not_of(L" \t\r\n") == std::wstring::npos;
}

std::wstring trimmed(const std::wstring& text) {
    const size_t first = text.find_first_not_of(L" \t\r\n");
    if (first == std::wstring::npos)
        return std::wstring();
    const size_t last = text.find_last_not_of(L" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool isText(const DOMNode& node) {
    return node.getNodeType() == DOMNode::TEXT_NODE || node.getNodeType() == DOMNode::CDATA_SECTION_NODE;
}

// Writes a value escaped, a piece at a time: a value of hundreds of millions of characters
// then needs no wide copy and no escaped copy of its own beside the text being built.
void writeEscaped(std::wostream& out, const XMLCh* value) {
    if (!value)
        return;
    const std::u16string_view text(reinterpret_cast<const char16_t*>(value));
    constexpr size_t kPiece = 1 << 16;
    for (size_t at = 0; at < text.size();) {
        size_t length = std::min(kPiece, text.size() - at);
        // A surrogate pair stays in one piece.
        if (at + length < text.size() && text[at + length - 1] >= 0xD800 && text[at + length - 1] <= 0xDBFF)
            ++length;
        out << Common::Xml::escape(std::wstring_view(Common::utf16ToWide(text.substr(at, length))));
        at += length;
    }
}

void writeStartTag(std::wostream& out, const DOMElement& element) {
    out << L"<" << Common::Xml::nodeName(element);
    if (const DOMNamedNodeMap* attributes = element.getAttributes()) {
        for (XMLSize_t i = 0; i < attributes->getLength(); ++i) {
            const DOMNode* attribute = attributes->item(i);
            out << L" " << Common::Xml::toWString(attribute->getNodeName()) << L"=\"";
            writeEscaped(out, attribute->getNodeValue());
            out << L"\"";
        }
    }
}

}  // namespace

int elementDepth(const DOMElement& root) {
    int depth = 1, deepest = 1;
    const DOMNode* node = &root;
    for (;;) {
        const DOMNode* next = node->getFirstChild();
        while (next && next->getNodeType() != DOMNode::ELEMENT_NODE)
            next = next->getNextSibling();
        if (next) {
            node = next;
            deepest = std::max(deepest, ++depth);
            continue;
        }
        // Up until a later element sibling is found.
        for (;;) {
            if (node == &root)
                return deepest;
            next = node->getNextSibling();
            while (next && next->getNodeType() != DOMNode::ELEMENT_NODE)
                next = next->getNextSibling();
            if (next) {
                node = next;
                break;
            }
            node = node->getParentNode();
            --depth;
        }
    }
}

std::wstring serializeElement(const DOMElement& root) {
    std::wostringstream out;
    struct Open {
        const DOMElement* element;
        const DOMNode* next;  // the next child to write
    };
    std::vector<Open> open;
    writeStartTag(out, root);
    if (!root.getFirstChild()) {
        out << L"/>";
        return out.str();
    }
    out << L">";
    open.push_back({&root, root.getFirstChild()});
    while (!open.empty()) {
        Open& top = open.back();
        const DOMNode* child = top.next;
        if (!child) {
            out << L"</" << Common::Xml::nodeName(*top.element) << L">";
            open.pop_back();
            continue;
        }
        top.next = child->getNextSibling();
        if (child->getNodeType() == DOMNode::ELEMENT_NODE) {
            const auto& element = static_cast<const DOMElement&>(*child);
            writeStartTag(out, element);
            if (element.getFirstChild()) {
                out << L">";
                open.push_back({&element, element.getFirstChild()});
            } else {
                out << L"/>";
            }
        } else if (isText(*child)) {
            // White space between elements stays as it stands; any other text is escaped.
            const std::wstring text = Common::Xml::toWString(child->getNodeValue());
            out << (isBlank(text) ? text : Common::Xml::escape(std::wstring_view(text)));
        }
    }
    return out.str();
}

void writeElement(std::wostream& out, const DOMElement& root, int rootLevel, std::wstring_view indent) {
    struct Open {
        const DOMElement* element;
        const DOMNode* next;  // the next child to write
        int level;
    };
    std::vector<Open> open;
    const auto lineStart = [&out, indent](int level) {
        if (level <= kIndentedLevels)
            for (int i = 0; i < level; ++i)
                out << indent;
    };
    const auto lineEnd = [&out](int level) {
        if (level <= kIndentedLevels)
            out << L"\n";
    };
    // Writes the start of an element; true when its children follow (it has element children).
    const auto start = [&](const DOMElement& element, int level) {
        lineStart(level);
        writeStartTag(out, element);
        bool hasElements = false;
        std::wstring text;
        for (const DOMNode* child = element.getFirstChild(); child; child = child->getNextSibling()) {
            if (child->getNodeType() == DOMNode::ELEMENT_NODE)
                hasElements = true;
            else if (isText(*child))
                text += Common::Xml::toWString(child->getNodeValue());
        }
        if (hasElements) {
            out << L">";
            // The children of the last indented level follow on its line.
            if (level < kIndentedLevels)
                out << L"\n";
            return true;
        }
        if (isBlank(text))
            out << L"/>";
        else
            out << L">" << Common::Xml::escape(std::wstring_view(text)) << L"</" << Common::Xml::nodeName(element)
                << L">";
        lineEnd(level);
        return false;
    };
    const auto close = [&](const DOMElement& element, int level) {
        // The last indented level closes on the line its children are on.
        if (level < kIndentedLevels)
            lineStart(level);
        out << L"</" << Common::Xml::nodeName(element) << L">";
        lineEnd(level);
    };

    if (start(root, rootLevel))
        open.push_back({&root, root.getFirstChild(), rootLevel});
    while (!open.empty()) {
        Open& top = open.back();
        const DOMNode* child = top.next;
        if (!child) {
            close(*top.element, top.level);
            open.pop_back();
            continue;
        }
        top.next = child->getNextSibling();
        const int level = top.level + 1;
        if (child->getNodeType() == DOMNode::ELEMENT_NODE) {
            const auto& element = static_cast<const DOMElement&>(*child);
            if (start(element, level))
                open.push_back({&element, element.getFirstChild(), level});
        } else if (isText(*child)) {
            const std::wstring part = trimmed(Common::Xml::toWString(child->getNodeValue()));
            if (!part.empty()) {
                lineStart(level);
                out << Common::Xml::escape(std::wstring_view(part));
                lineEnd(level);
            }
        }
    }
}

}  // namespace PlyraControl
