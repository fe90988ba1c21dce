#pragma once

#include "DeviceManager/Kelvra/clientapi/data/XmlConfigBase.h"

#include <QMetaType>
#include <QVector>

namespace LibClientApi {

/// Which secondary projectors of a multi-projector group are on line. A value without a lock
/// (the rule of the base).
class CMultiProjStatus : public CXmlConfigBase {
public:
    struct SSecondary {
        QString ip;
        bool online = false;
        bool operator==(const SSecondary& o) const { return ip == o.ip && online == o.online; }
    };

    /// Replaces the entries and keeps the text as `xmlText`, whatever the outcome.
    bool fromXml(const QString& text) override;
    QString toXml(bool autoFormatting, bool withDeclaration) const override;

    QVector<SSecondary>& secondaries() { return m_secondaries; }
    const QVector<SSecondary>& secondaries() const { return m_secondaries; }

private:
    class CXmlReaderKit;
    QVector<SSecondary> m_secondaries;
};

}  // namespace LibClientApi

Q_DECLARE_METATYPE(LibClientApi::CMultiProjStatus)
