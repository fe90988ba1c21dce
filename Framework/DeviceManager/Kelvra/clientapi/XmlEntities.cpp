#include "XmlEntities.h"

namespace LibKelvra {

namespace {

const QLatin1String kEntityDeclaration("<!ENTITY");

bool declaresEntity(const QXmlStreamReader& reader) {
    // The declaration's own text holds its internal subset; entities declared there only in a
    // parameter entity's value are declared by a "<!ENTITY" of that subset too.
    return !reader.entityDeclarations().isEmpty() || reader.text().contains(kEntityDeclaration);
}

}  // namespace

QXmlStreamReader::TokenType readNextRefusingEntities(QXmlStreamReader& reader) {
    const QXmlStreamReader::TokenType token = reader.readNext();
    if ((token == QXmlStreamReader::DTD && declaresEntity(reader)) || token == QXmlStreamReader::EntityReference)
        reader.raiseError(QStringLiteral("Documents declaring entities are not read."));
    return reader.tokenType();
}

bool declaresXmlEntity(const QString& text) {
    if (!text.contains(kEntityDeclaration))
        return false;
    QXmlStreamReader reader(text);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            if (declaresEntity(reader))
                return true;
            break;
        case QXmlStreamReader::StartElement: return false;  // no declaration follows the first element
        case QXmlStreamReader::Invalid: return true;
        default: break;
        }
    }
    return false;
}

}  // namespace LibKelvra
