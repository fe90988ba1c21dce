#pragma once

// The reading and writing helpers of the document classes. Only their own sources include it:
// it brings in Qt's event-driven reader, which those sources compile with
// QT_NO_DEPRECATED_WARNINGS.

#include <QString>
#include <QXmlDefaultHandler>
#include <QXmlStreamWriter>

namespace LibClientApi {

/// Deeper documents are refused before a reader sees them: Qt's readers recurse per element,
/// and the projector's documents are a few levels deep.
constexpr int kMaxXmlNesting = 256;

/// Whether every element of the text (entities expanded) lies at most `limit` levels deep. A
/// text that is not well-formed counts as within the limit up to its error; the reader then
/// reports the error itself.
bool xmlNestingWithin(const QString& text, int limit = kMaxXmlNesting);

/// The handler every document reader derives from: the start of an element empties the text,
/// character data replaces it (the last piece wins), the end of an element hands the text on.
/// Nothing outside the text is ever fetched.
class CXmlTextHandler : public QXmlDefaultHandler {
public:
    /// With a `tag`, `fatalError` writes its error line under `fatalFunction`.
    explicit CXmlTextHandler(const char* tag = nullptr, const char* fatalFunction = nullptr);

    bool startElement(const QString& namespaceUri, const QString& localName, const QString& qName,
                      const QXmlAttributes& attributes) override;
    bool endElement(const QString& namespaceUri, const QString& localName, const QString& qName) override;
    bool characters(const QString& characters) override;
    bool fatalError(const QXmlParseException& exception) override;
    bool resolveEntity(const QString& publicId, const QString& systemId, QXmlInputSource*& source) override;

protected:
    virtual bool onStart(const QString& name);
    virtual bool onEnd(const QString& name) = 0;

    QString text;

private:
    const char* m_tag;
    const char* m_fatalFunction;
};

/// The index of `name` in a table of element names; -1 when it has none.
int fieldIndex(const char* const* names, int count, const QString& name);

/// A reader of documents whose elements each hold one integer of a table, in the table's order.
class CNamedIntegerReader : public CXmlTextHandler {
public:
    CNamedIntegerReader(const char* const* names, qint32* values, int count);

protected:
    bool onEnd(const QString& name) override;

private:
    const char* const* m_names;
    qint32* m_values;  // the target's fields, `m_count` of them
    int m_count;
};

/// Parses the text with the handler as content and error handler; the parser's result. A text
/// nested too deeply or declaring an entity is refused before the parser sees it (the latter
/// through the handler's `fatalError`).
bool parseXml(const QString& text, CXmlTextHandler& handler);

/// Writes one document into a text.
class CXmlDocWriter {
public:
    enum EDeclaration { NoDeclaration, Version10, WriterDefault };

    CXmlDocWriter(bool autoFormatting, EDeclaration declaration, const QString& root);
    void textElement(const QString& name, const QString& value) { m_writer.writeTextElement(name, value); }
    void textElement(const QString& name, qint64 value) { textElement(name, QString::number(value)); }
    void begin(const QString& name) { m_writer.writeStartElement(name); }
    void end() { m_writer.writeEndElement(); }
    /// Ends the root and the document and returns the text.
    QString finish();

    /// One text element per entry of a table of names and integers.
    void integerElements(const char* const* names, const qint32* values, int count) {
        for (int i = 0; i < count; ++i)
            textElement(QLatin1String(names[i]), values[i]);
    }

    static EDeclaration declaration(bool withDeclaration) { return withDeclaration ? Version10 : NoDeclaration; }

private:
    QString m_text;
    QXmlStreamWriter m_writer;
};

/// Number texts of the documents.
inline QString generalText(double value) {
    return QString::number(value, 'g', 6);
}
inline QString fixedText(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

}  // namespace LibClientApi
