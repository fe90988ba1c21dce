#pragma once

#include "DeviceManager/Kelvra/clientapi/data/XmlConfigBase.h"

#include <QMetaType>
#include <QVector>

namespace LibClientApi {

/// A listing of the projector's files in one place. A value without a lock (the rule of the
/// base).
class CFileList : public CXmlConfigBase {
public:
    struct SFile {
        QString name;
        qint64 size = 0;
        QString date;
        bool deletable = false;
        bool operator==(const SFile& o) const {
            return name == o.name && size == o.size && date == o.date && deletable == o.deletable;
        }
    };

    /// Replaces the entries with the document's; the Url stays unless the text names one.
    bool fromXml(const QString& text) override;
    /// Always with the declaration.
    QString toXml(bool autoFormatting, bool withDeclaration) const override;

    QVector<SFile>& files() { return m_files; }
    const QVector<SFile>& files() const { return m_files; }
    const QString& url() const { return m_url; }
    void setUrl(const QString& url) { m_url = url; }

private:
    class CXmlReaderKit;
    QVector<SFile> m_files;
    QString m_url;
};

}  // namespace LibClientApi

Q_DECLARE_METATYPE(LibClientApi::CFileList)
