/*
 * Converts parameters to and from child elements through one field shape, a tag plus a pointer to
 * the caller's variable, which writing reads from and reading stores into.
 */
#include "PlyraScreen/ParameterElements.h"

#include "PlyraScreen/ScreenGeometryXmlHelper.h"
#include "PlyraScreen/XmlHelper.h"
#include "Common/Format.h"
#include "Common/XmlText.h"

namespace PlyraScreen {

namespace ParameterElements {

void write(std::wostream& stream, int indent, const std::string& type, std::initializer_list<Field> fields) {
    ScreenGeometryXmlHelper::serializeOpenTag(stream, indent, type, true);
    for (const Field& field : fields) {
        // A field without a point must carry a number, because that pointer is then dereferenced.
        if (field.point)
            XmlHelper::writePointElement(indent + 1, stream, field.tag, *field.point);
        else
            XmlHelper::writeElement(indent + 1, stream, field.tag, formatWString(L"%.15e", *field.number));
    }
    ScreenGeometryXmlHelper::serializeCloseTag(stream, indent, true);
}

void read(xercesc::DOMNode* element, std::initializer_list<Field> fields) {
    // Values are stored as children are met, so an exception at the third child leaves the first
    // two already replaced.
    for (xercesc::DOMNode* child = element->getFirstChild(); child; child = child->getNextSibling()) {
        const std::wstring name = Common::Xml::nodeName(*child);
        // The search goes on after a match, so two fields sharing a tag both receive the value.
        for (const Field& field : fields) {
            if (name != field.tag)
                continue;
            const std::wstring message = ScreenGeometryXmlHelper::makeParseExceptionMsg(name);
            if (field.point)
                *field.point = XmlHelper::parsePoint3(child, message);
            else
                *field.number = XmlHelper::parseDouble(child, message);
        }
    }
}

}  // namespace ParameterElements

}  // namespace PlyraScreen
