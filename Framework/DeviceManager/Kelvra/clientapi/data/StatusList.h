#pragma once

#include "DeviceManager/Kelvra/clientapi/data/StatusItem.h"

#include <QMap>
#include <QMetaType>
#include <QString>

namespace LibKelvra {

/// The projector's status items by id, at most one per id. A value without a lock: copies
/// share the map until one of them changes it, so a copy may be handed to another thread.
class CStatusList {
public:
    CStatusList() = default;
    CStatusList(const CStatusList&) = default;
    virtual ~CStatusList();
    virtual CStatusList& operator=(const CStatusList& other);
    /// Stores a copy under `id`, whatever the item's own id.
    virtual void setItem(int id, const CStatusItem& item);
    /// Copies the entry for `id` into `item`; false (and `item` unchanged) when there is none.
    virtual bool getItem(int id, CStatusItem& item) const;
    virtual void setItems(const QMap<int, CStatusItem>& items);
    /// Takes the other list's alarm states, values and timestamps; adds its new ids whole.
    virtual void update(const CStatusList& other);
    /// Adds the items of a status-list text to those held; always true.
    virtual bool fromXml(const QString& text);
    virtual QString toXml() const;

    const QMap<int, CStatusItem>& items() const { return m_items; }

private:
    QMap<int, CStatusItem> m_items;
};

}  // namespace LibKelvra

Q_DECLARE_METATYPE(LibKelvra::CStatusList)
