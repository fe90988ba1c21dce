/*
 * Keeps status items in a map by id, and reads and writes them as one XML text. The list itself is
 * cut up by plain text search, and each piece is then parsed by CStatusItem::fromXml. Reading and
 * update both merge into the items already held, while setItems replaces them all.
 */
#include "DeviceManager/Kelvra/clientapi/data/StatusList.h"

namespace LibKelvra {

CStatusList::~CStatusList() = default;

CStatusList& CStatusList::operator=(const CStatusList& other) {
    m_items = other.m_items;
    return *this;
}

void CStatusList::setItem(int id, const CStatusItem& item) {
    m_items.insert(id, item);
}

bool CStatusList::getItem(int id, CStatusItem& item) const {
    const auto found = m_items.constFind(id);
    if (found == m_items.constEnd())
        return false;
    item = found.value();
    return true;
}

void CStatusList::setItems(const QMap<int, CStatusItem>& items) {
    m_items = items;
}

void CStatusList::update(const CStatusList& other) {
    for (auto it = other.m_items.constBegin(); it != other.m_items.constEnd(); ++it) {
        auto mine = m_items.find(it.key());
        if (mine == m_items.end()) {
            m_items.insert(it.key(), it.value());
            continue;
        }
        // For an id already held, the name, type and category stay as they are; only the changing
        // parts are taken over.
        mine->setAlarmState(it->alarmState());
        mine->setValue(it->value());
        mine->setTimestamp(it->timestamp());
    }
}

bool CStatusList::fromXml(const QString& text) {
    static const QString kOpenList = QStringLiteral("<StatusItems>");
    static const QString kCloseList = QStringLiteral("</StatusItems>");
    static const QString kOpenItem = QStringLiteral("<StatusItem>");
    static const QString kCloseItem = QStringLiteral("</StatusItem>");
    // A text without the list's own tags is searched whole.
    const int open = text.indexOf(kOpenList);
    // Starts just behind the opening list tag, so the search for the closing tag cannot hit
    // anything before it.
    const int from = open < 0 ? 0 : open + kOpenList.size();
    const int close = text.indexOf(kCloseList, from);
    const QStringRef rest = text.midRef(from, close < 0 ? -1 : close - from);
    int position = 0;
    while (true) {
        // The search text includes the closing bracket, so it does not match the list's own tag,
        // which has one more letter.
        const int start = rest.indexOf(kOpenItem, position);
        if (start < 0)
            break;
        const int end = rest.indexOf(kCloseItem, start);
        // An item without its end tag takes the rest of the text. The position then equals the
        // size, and the next search ends the loop.
        const int stop = end < 0 ? rest.size() : end + kCloseItem.size();
        CStatusItem item;
        item.fromXml(rest.mid(start, stop - start).toString());
        // A repeated id replaces the whole earlier item, unlike update, which keeps part of it.
        m_items.insert(item.id(), item);
        position = stop;
    }
    return true;
}

QString CStatusList::toXml() const {
    QString out = QStringLiteral("<StatusItems>");
    // Items come out in ascending key order, but each writes its own id. One stored by setItem
    // under another key is therefore read back under its own id.
    for (const CStatusItem& item : m_items)
        out += item.toXml();
    out += QStringLiteral("</StatusItems>");
    return out;
}

}  // namespace LibKelvra
