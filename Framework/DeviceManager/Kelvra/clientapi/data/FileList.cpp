#include "DeviceManager/Kelvra/clientapi/data/FileList.h"

#include "DeviceManager/Kelvra/clientapi/data/ListErrors.h"
#include "DeviceManager/Kelvra/clientapi/data/XmlReading.h"

#include <optional>

namespace LibClientApi {

class CFileList::CXmlReaderKit : public CXmlTextHandler {
public:
    explicit CXmlReaderKit(CFileList* target)
        : CXmlTextHandler("CFileList:", "LibClientApi::CFileList::CXmlReaderKit::fatalError"), target(target) {}

protected:
    bool onStart(const QString& name) override {
        if (name == QLatin1String("File"))
            m_entry.emplace();
        return true;
    }
    bool onEnd(const QString& name) override {
        if (name == QLatin1String("Url"))
            target->m_url = text;
        if (!m_entry)
            return true;
        if (name == QLatin1String("Name")) {
            m_entry->name = text;
        } else if (name == QLatin1String("Date")) {
            m_entry->date = text;
        } else if (name == QLatin1String("Size")) {
            m_entry->size = text.toLongLong();
        } else if (name == QLatin1String("Deletable")) {
            m_entry->deletable = text.toInt() != 0;
        } else if (name == QLatin1String("File")) {
            target->m_files.append(*m_entry);
            m_entry.reset();
        }
        return true;
    }

private:
    CFileList* target;
    std::optional<SFile> m_entry;  // the File element being read
};

bool CFileList::fromXml(const QString& text) {
    m_files.clear();
    CXmlReaderKit kit(this);
    return reportListParse(parseXml(text, kit), "CFileList:", "LibClientApi::CFileList::fromXml");
}

QString CFileList::toXml(bool autoFormatting, bool) const {
    CXmlDocWriter writer(autoFormatting, CXmlDocWriter::Version10, QStringLiteral("FileList"));
    writer.textElement(QStringLiteral("Version"), QStringLiteral("1.0"));
    writer.textElement(QStringLiteral("Url"), m_url);
    for (const SFile& file : m_files) {
        writer.begin(QStringLiteral("File"));
        writer.textElement(QStringLiteral("Name"), file.name);
        writer.textElement(QStringLiteral("Size"), QString::number(quint64(file.size)));
        writer.textElement(QStringLiteral("Date"), file.date);
        writer.textElement(QStringLiteral("Deletable"), file.deletable ? 1 : 0);
        writer.end();
    }
    return writer.finish();
}

}  // namespace LibClientApi
