#include "DeviceManager/Kelvra/clientapi/data/MultiProjStatus.h"

#include "DeviceManager/Kelvra/clientapi/data/XmlReading.h"

#include <optional>

namespace LibClientApi {

class CMultiProjStatus::CXmlReaderKit : public CXmlTextHandler {
public:
    explicit CXmlReaderKit(CMultiProjStatus* target) : target(target) {}

protected:
    bool onStart(const QString& name) override {
        if (name == QLatin1String("slavestatus"))
            m_entry.emplace();
        return true;
    }
    bool onEnd(const QString& name) override {
        if (!m_entry)
            return true;
        if (name == QLatin1String("ip")) {
            m_entry->ip = text;
        } else if (name == QLatin1String("online")) {
            m_entry->online = text.toInt() == 1;
        } else if (name == QLatin1String("slavestatus")) {
            target->m_secondaries.append(*m_entry);
            m_entry.reset();
        }
        return true;
    }

private:
    CMultiProjStatus* target;
    std::optional<SSecondary> m_entry;  // the slavestatus element being read
};

bool CMultiProjStatus::fromXml(const QString& text) {
    m_secondaries.clear();
    setXmlText(text);
    CXmlReaderKit kit(this);
    return parseXml(text, kit);
}

QString CMultiProjStatus::toXml(bool autoFormatting, bool withDeclaration) const {
    CXmlDocWriter writer(autoFormatting, CXmlDocWriter::declaration(withDeclaration),
                         QStringLiteral("multiprojectorstatus"));
    for (const SSecondary& entry : m_secondaries) {
        writer.begin(QStringLiteral("slavestatus"));
        writer.textElement(QStringLiteral("ip"), entry.ip);
        writer.textElement(QStringLiteral("online"), entry.online ? 1 : 0);
        writer.end();
    }
    return writer.finish();
}

}  // namespace LibClientApi
