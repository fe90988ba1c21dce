#pragma once

#include "DeviceManager/Kelvra/clientapi/ResultCode.h"
#include "DeviceManager/Kelvra/clientapi/data/Fans.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

namespace LibClientApi {

class CXmlConfigBase;

/// Diagnostic documents, fans and closed-loop control.
class IDiagnosticApi {
public:
    virtual ~IDiagnosticApi() = default;
    virtual LibKelvra::CResultCode diagnosticRequest1081(const QDate& firstDate, const QDate& lastDate, quint32 value,
                                                         QString* text, const QStringList& texts1,
                                                         const QStringList& texts2) = 0;
    virtual LibKelvra::CResultCode diagnosticRequest1080(quint32 value1, quint32 value2, const QString& text1,
                                                         const QString& text2) = 0;
    virtual LibKelvra::CResultCode diagnosticRequest1082() = 0;
    virtual LibKelvra::CResultCode diagnosticRequest5003(const QStringList& texts) = 0;
    virtual LibKelvra::CResultCode diagnosticRequest5004(QStringList* texts) = 0;
    virtual LibKelvra::CResultCode diagnosticRequest3102(bool* flag) = 0;
    virtual LibKelvra::CResultCode diagnosticRequest3103(bool flag) = 0;
    virtual LibKelvra::CResultCode diagnosticRequest3104(bool* flag) = 0;
    virtual LibKelvra::CResultCode diagnosticRequest3105(bool flag) = 0;
    virtual LibKelvra::CResultCode diagnosticRequest3106(bool* flag) = 0;
    virtual LibKelvra::CResultCode diagnosticRequest3107(bool flag) = 0;
    virtual LibKelvra::CResultCode diagnosticRequest3108(qint32 value1, qint32 value2, CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode diagnosticRequest4023(qint32 value1, qint32 value2, qint32 value3,
                                                         qint32 value4) = 0;
    virtual LibKelvra::CResultCode getFanInformation(QVector<CFanDeviceDetail>* fans) = 0;
    virtual LibKelvra::CResultCode getClosedLoopInformation(QList<CClosedFanControl>* controls) = 0;
    virtual LibKelvra::CResultCode diagnosticRequest4032(CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode diagnosticRequest4033(quint32 value) = 0;
    virtual LibKelvra::CResultCode diagnosticRequest4034(bool flag) = 0;
};

}  // namespace LibClientApi
