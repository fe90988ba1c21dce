#pragma once

#include "DeviceManager/Kelvra/clientapi/ResultCode.h"

#include <QMetaType>
#include <QString>
#include <QVector>

namespace LibClientApi {

/// The progress of the projector's content ingests. A plain value without a lock: one thread
/// at a time uses one object.
class CIngestStatus {
public:
    struct SItem {
        QString id;
        QString ingestTitle;
        QString ingestSubTitle;
        qint32 ingestState = 3;
        QString ingestType;
        qint64 totalbytes = 0;
        qint64 ingestedbytes = 0;
        QString ingestID;
        QString details;
        LibKelvra::CResultCode errorCode{0, "Undefined"};
    };

    CIngestStatus() = default;
    CIngestStatus(const CIngestStatus&) = default;
    CIngestStatus& operator=(const CIngestStatus&) = default;
    virtual ~CIngestStatus();
    /// Replaces the items with the document's; false when the text is not well-formed.
    virtual bool fromXml(const QString& text);
    virtual QString toXml(bool autoFormatting, bool withDeclaration) const;
    /// Always with a declaration; ids without their braces, no ingestID, Details or errorCode.
    virtual QString toShortXml(bool autoFormatting, bool withDeclaration) const;

    QVector<SItem>& items() { return m_items; }
    const QVector<SItem>& items() const { return m_items; }

private:
    class CXmlReaderKit;
    QVector<SItem> m_items;
};

}  // namespace LibClientApi

Q_DECLARE_METATYPE(LibClientApi::CIngestStatus)
