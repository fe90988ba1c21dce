#pragma once

#include <QMetaType>
#include <QString>
#include <QVector>

namespace LibClientApi {

/// The progress of a running firmware upgrade, one item per component. The projector only
/// sends it. A plain value without a lock: one thread at a time uses one object.
class CUpgradeStatusItems {
public:
    struct SItem {
        QString id;  // kept as text: leading zeros survive
        QString name;
        qint32 percent = 0;
        qint32 state = 0;
        QString errorDetail;
        QString systemVersion;
        QString upgradeVersion;
    };

    CUpgradeStatusItems() = default;
    CUpgradeStatusItems(const CUpgradeStatusItems&) = default;
    CUpgradeStatusItems& operator=(const CUpgradeStatusItems&) = default;
    virtual ~CUpgradeStatusItems();
    /// Replaces the items; UpgradeState stays unless the text sets it.
    bool fromXml(const QString& text);

    QVector<SItem> items;
    bool upgradeState = false;

private:
    class CXmlReaderKit;
};

/// What an upgrade package would change, one entry per component. A plain value.
class CUpgradeDetails {
public:
    struct SComponent {
        qint32 id = 0;
        QString name;
        QString systemVersion;
        QString upgradeVersion;
    };

    /// Reads a details text into `target` after emptying its components (IsSupported stays
    /// unless the text sets it); the parser's result.
    static bool read(CUpgradeDetails& target, const QString& text);

    QVector<SComponent> components;
    bool isSupported = false;

    class CXmlReaderKit;
};

}  // namespace LibClientApi

Q_DECLARE_METATYPE(LibClientApi::CUpgradeStatusItems)
Q_DECLARE_METATYPE(LibClientApi::CUpgradeDetails)
