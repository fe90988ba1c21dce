#pragma once

#include "DeviceManager/Kelvra/clientapi/data/XmlConfigBase.h"

#include <QMap>
#include <QMetaType>
#include <QStringList>

namespace LibClientApi {

/// For each named setting, the values the projector supports. A value without a lock (the rule
/// of the base).
class CSupportedSettingsList : public CXmlConfigBase {
public:
    /// Replaces the settings with the document's; the Url stays unless the text names one.
    bool fromXml(const QString& text) override;
    /// Always with the declaration.
    QString toXml(bool autoFormatting, bool withDeclaration) const override;

    const QMap<QString, QStringList>& settings() const { return m_settings; }
    void setSettings(const QMap<QString, QStringList>& settings) { m_settings = settings; }
    const QString& url() const { return m_url; }
    void setUrl(const QString& url) { m_url = url; }

private:
    class CXmlReaderKit;
    QMap<QString, QStringList> m_settings;
    QString m_url;
};

}  // namespace LibClientApi

Q_DECLARE_METATYPE(LibClientApi::CSupportedSettingsList)
