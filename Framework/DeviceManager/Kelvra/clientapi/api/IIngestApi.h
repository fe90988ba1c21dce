#pragma once

#include "DeviceManager/Kelvra/clientapi/ResultCode.h"
#include "DeviceManager/Kelvra/clientapi/data/IngestStatus.h"

#include <QString>
#include <QStringList>

namespace LibClientApi {

class CXmlConfigBase;

/// Ingest of content and the pushed ingest status.
class IIngestApi {
public:
    virtual ~IIngestApi() = default;
    virtual LibKelvra::CResultCode ingestRequest147(const QString& text) = 0;
    virtual LibKelvra::CResultCode ingestRequest166(const QString& address, const QString& text1, const QString& text2,
                                                    qint32 value1, const QString& text3, qint32 value2) = 0;
    virtual LibKelvra::CResultCode ingestRequest52(CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode ingestRequest167(CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode ingestRequest53(const QString& text1, const QString& text2) = 0;
    virtual LibKelvra::CResultCode ingestRequest168(const QString& address, const QString& text1, const QString& text2,
                                                    qint32 value1, const QString& text3, const QString& text4,
                                                    qint32 value2) = 0;
    virtual LibKelvra::CResultCode ingestRequest56() = 0;
    virtual LibKelvra::CResultCode ingestRequest55(const QString& text) = 0;
    virtual LibKelvra::CResultCode ingestRequest46(const QStringList& texts) = 0;
    virtual LibKelvra::CResultCode ingestRequest47(const QStringList& texts) = 0;
    virtual LibKelvra::CResultCode ingestRequest54(CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode ingestRequest169(CXmlConfigBase* document) = 0;
    /// A signal of the client.
    virtual void updateIngestStatus(CIngestStatus statusItems) = 0;
};

}  // namespace LibClientApi
