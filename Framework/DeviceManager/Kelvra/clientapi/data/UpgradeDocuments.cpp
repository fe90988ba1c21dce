#include "DeviceManager/Kelvra/clientapi/data/UpgradeDocuments.h"

#include "DeviceManager/Kelvra/clientapi/data/XmlReading.h"

#include <optional>

namespace LibClientApi {

class CUpgradeStatusItems::CXmlReaderKit : public CXmlTextHandler {
public:
    explicit CXmlReaderKit(CUpgradeStatusItems* target) : target(target), items(target->items) {}

protected:
    bool onStart(const QString& name) override {
        if (name == QLatin1String("UpgradeStatusItem"))
            m_item.emplace();
        return true;
    }
    bool onEnd(const QString& name) override {
        if (name == QLatin1String("UpgradeState")) {
            target->upgradeState = text.toInt() == 1;
            return true;
        }
        if (!m_item)
            return true;
        if (name == QLatin1String("Id"))
            m_item->id = text;
        else if (name == QLatin1String("Name"))
            m_item->name = text;
        else if (name == QLatin1String("ErrorDetail"))
            m_item->errorDetail = text;
        else if (name == QLatin1String("SystemVersion"))
            m_item->systemVersion = text;
        else if (name == QLatin1String("UpgradeVersion"))
            m_item->upgradeVersion = text;
        else if (name == QLatin1String("Percent"))
            m_item->percent = text.toInt();
        else if (name == QLatin1String("State"))
            m_item->state = text.toInt();
        else if (name == QLatin1String("UpgradeStatusItem")) {
            items.append(*m_item);
            m_item.reset();
        }
        return true;
    }

private:
    CUpgradeStatusItems* target;
    QVector<SItem>& items;
    std::optional<SItem> m_item;  // the UpgradeStatusItem element being read
};

CUpgradeStatusItems::~CUpgradeStatusItems() = default;

bool CUpgradeStatusItems::fromXml(const QString& text) {
    items.clear();
    CXmlReaderKit kit(this);
    return parseXml(text, kit);
}

class CUpgradeDetails::CXmlReaderKit : public CXmlTextHandler {
public:
    explicit CXmlReaderKit(CUpgradeDetails* target) : target(target), components(target->components) {}

protected:
    bool onStart(const QString& name) override {
        if (name == QLatin1String("UpgradeComponent"))
            m_component.emplace();
        return true;
    }
    bool onEnd(const QString& name) override {
        if (name == QLatin1String("IsSupported")) {
            target->isSupported = text.toInt() == 1;
            return true;
        }
        if (!m_component)
            return true;
        if (name == QLatin1String("Id"))
            m_component->id = text.toInt();
        else if (name == QLatin1String("Name"))
            m_component->name = text;
        else if (name == QLatin1String("SystemVersion"))
            m_component->systemVersion = text;
        else if (name == QLatin1String("UpgradeVersion"))
            m_component->upgradeVersion = text;
        else if (name == QLatin1String("UpgradeComponent")) {
            components.append(*m_component);
            m_component.reset();
        }
        return true;
    }

private:
    CUpgradeDetails* target;
    QVector<SComponent>& components;
    std::optional<SComponent> m_component;  // the UpgradeComponent element being read
};

bool CUpgradeDetails::read(CUpgradeDetails& target, const QString& text) {
    target.components.clear();
    CXmlReaderKit kit(&target);
    return parseXml(text, kit);
}

}  // namespace LibClientApi
