#include "DeviceManager/Kelvra/clientapi/data/XmlReading.h"

#include "DeviceManager/Kelvra/clientapi/LogManager.h"
#include "DeviceManager/Kelvra/clientapi/XmlEntities.h"

#include <QXmlInputSource>
#include <QXmlSimpleReader>
#include <QXmlStreamReader>

namespace LibClientApi {

bool xmlNestingWithin(const QString& text, int limit) {
    // Without a document type no entity can add elements, and a text of few tags cannot nest
    // deeply: most documents need no reading here.
    if (!text.contains(QLatin1String("<!DOCTYPE")) && text.count(QLatin1Char('<')) <= limit)
        return true;
    QXmlStreamReader reader(text);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > limit)
                return false;
            break;
        case QXmlStreamReader::EndElement: --depth; break;
        default: break;
        }
    }
    return true;
}

CXmlTextHandler::CXmlTextHandler(const char* tag, const char* fatalFunction)
    : m_tag(tag), m_fatalFunction(fatalFunction) {}

bool CXmlTextHandler::startElement(const QString&, const QString& localName, const QString&, const QXmlAttributes&) {
    text.clear();
    return onStart(localName);
}

bool CXmlTextHandler::endElement(const QString&, const QString& localName, const QString&) {
    return onEnd(localName);
}

bool CXmlTextHandler::characters(const QString& characters) {
    text = characters;
    return true;
}

bool CXmlTextHandler::fatalError(const QXmlParseException& exception) {
    if (m_tag)
        LibKelvra::CLogManager::instance().log(__FILE__, m_fatalFunction, __LINE__, 0, 0, LibKelvra::CLogManager::Error,
                                               "%s An error occurred while processing XML [%s] Line %d, Column %d.",
                                               m_tag, exception.message().toLatin1().constData(),
                                               exception.lineNumber(), exception.columnNumber());
    return true;
}

bool CXmlTextHandler::resolveEntity(const QString&, const QString&, QXmlInputSource*& source) {
    source = nullptr;  // an external entity stays unread
    return true;
}

bool CXmlTextHandler::onStart(const QString&) {
    return true;
}

int fieldIndex(const char* const* names, int count, const QString& name) {
    for (int i = 0; i < count; ++i)
        if (name == QLatin1String(names[i]))
            return i;
    return -1;
}

CNamedIntegerReader::CNamedIntegerReader(const char* const* names, qint32* values, int count)
    : m_names(names), m_values(values), m_count(count) {}

bool CNamedIntegerReader::onEnd(const QString& name) {
    const int field = fieldIndex(m_names, m_count, name);
    if (field >= 0)
        m_values[field] = text.toInt();
    return true;
}

bool parseXml(const QString& text, CXmlTextHandler& handler) {
    if (LibKelvra::declaresXmlEntity(text)) {
        handler.fatalError(QXmlParseException(QStringLiteral("Documents declaring entities are not read."), 1, 1));
        return false;
    }
    if (!xmlNestingWithin(text))
        return false;
    QXmlInputSource source;
    source.setData(text);
    QXmlSimpleReader reader;
    reader.setContentHandler(&handler);
    reader.setErrorHandler(&handler);
    reader.setEntityResolver(&handler);
    return reader.parse(&source, false);
}

CXmlDocWriter::CXmlDocWriter(bool autoFormatting, EDeclaration declaration, const QString& root) : m_writer(&m_text) {
    m_writer.setAutoFormatting(autoFormatting);
    if (declaration == Version10)
        m_writer.writeStartDocument(QStringLiteral("1.0"));
    else if (declaration == WriterDefault)
        m_writer.writeStartDocument();
    m_writer.writeStartElement(root);
}

QString CXmlDocWriter::finish() {
    m_writer.writeEndDocument();
    return m_text;
}

}  // namespace LibClientApi
