#include "DeviceManager/Kelvra/clientapi/data/IngestStatus.h"

#include "DeviceManager/Kelvra/clientapi/data/XmlReading.h"

#include <optional>

namespace LibClientApi {

class CIngestStatus::CXmlReaderKit : public CXmlTextHandler {
public:
    explicit CXmlReaderKit(CIngestStatus* target) : target(target) {}

protected:
    bool onStart(const QString& name) override {
        if (name == QLatin1String("IngestStatusItem"))
            m_item.emplace();
        return true;
    }
    bool onEnd(const QString& name) override {
        if (!m_item)
            return true;
        SItem& item = *m_item;
        if (name == QLatin1String("id"))
            item.id = text;
        else if (name == QLatin1String("ingestTitle"))
            item.ingestTitle = text;
        else if (name == QLatin1String("ingestSubTitle"))
            item.ingestSubTitle = text;
        else if (name == QLatin1String("ingestType"))
            item.ingestType = text;
        else if (name == QLatin1String("ingestID"))
            item.ingestID = text;
        else if (name == QLatin1String("Details"))
            item.details = text;
        else if (name == QLatin1String("ingestState"))
            item.ingestState = text.toInt();
        else if (name == QLatin1String("totalbytes"))
            item.totalbytes = text.toLongLong();
        else if (name == QLatin1String("ingestedbytes"))
            item.ingestedbytes = text.toLongLong();
        else if (name == QLatin1String("errorCode"))
            item.errorCode = LibKelvra::CResultCode(text.toInt(), "Undefined");
        else if (name == QLatin1String("IngestStatusItem")) {
            target->m_items.append(item);
            m_item.reset();
        }
        return true;
    }

private:
    CIngestStatus* target;
    std::optional<SItem> m_item;  // the IngestStatusItem element being read
};

CIngestStatus::~CIngestStatus() = default;

bool CIngestStatus::fromXml(const QString& text) {
    m_items.clear();
    CXmlReaderKit kit(this);
    return parseXml(text, kit);
}

QString CIngestStatus::toXml(bool autoFormatting, bool withDeclaration) const {
    CXmlDocWriter writer(autoFormatting, CXmlDocWriter::declaration(withDeclaration), QStringLiteral("IngestStatus"));
    for (const SItem& item : m_items) {
        writer.begin(QStringLiteral("IngestStatusItem"));
        writer.textElement(QStringLiteral("id"), item.id);
        writer.textElement(QStringLiteral("ingestTitle"), item.ingestTitle);
        writer.textElement(QStringLiteral("ingestSubTitle"), item.ingestSubTitle);
        writer.textElement(QStringLiteral("ingestState"), item.ingestState);
        writer.textElement(QStringLiteral("ingestType"), item.ingestType);
        writer.textElement(QStringLiteral("totalbytes"), item.totalbytes);
        writer.textElement(QStringLiteral("ingestedbytes"), item.ingestedbytes);
        writer.textElement(QStringLiteral("ingestID"), item.ingestID);
        writer.textElement(QStringLiteral("Details"), item.details);
        writer.textElement(QStringLiteral("errorCode"), item.errorCode.toInt());
        writer.end();
    }
    return writer.finish();
}

QString CIngestStatus::toShortXml(bool autoFormatting, bool withDeclaration) const {
    CXmlDocWriter writer(autoFormatting, withDeclaration ? CXmlDocWriter::Version10 : CXmlDocWriter::WriterDefault,
                         QStringLiteral("IngestStatus"));
    for (const SItem& item : m_items) {
        QString id = item.id;
        if (id.startsWith(QLatin1Char('{')))
            id.remove(0, 1);
        if (id.endsWith(QLatin1Char('}')))
            id.chop(1);
        writer.begin(QStringLiteral("IngestStatusItem"));
        writer.textElement(QStringLiteral("id"), id);
        writer.textElement(QStringLiteral("totalbytes"), item.totalbytes);
        writer.textElement(QStringLiteral("ingestedbytes"), item.ingestedbytes);
        writer.textElement(QStringLiteral("ingestTitle"), item.ingestTitle);
        writer.textElement(QStringLiteral("ingestSubTitle"), item.ingestSubTitle);
        writer.textElement(QStringLiteral("ingestState"), item.ingestState);
        writer.textElement(QStringLiteral("ingestType"), item.ingestType);
        writer.end();
    }
    return writer.finish();
}

}  // namespace LibClientApi
