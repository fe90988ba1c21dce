#pragma once

#include "DeviceManager/Kelvra/clientapi/ResultCode.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace LibClientApi {

class CXmlConfigBase;

/// Schedules of shows.
class IScheduleApi {
public:
    virtual ~IScheduleApi() = default;
    virtual LibKelvra::CResultCode scheduleRequest205(const QDateTime& dateTime1, const QDateTime& dateTime2) = 0;
    virtual LibKelvra::CResultCode scheduleRequest200(const QDateTime& dateTime1, const QDateTime& dateTime2,
                                                      CXmlConfigBase* document, bool flag) = 0;
    virtual LibKelvra::CResultCode scheduleRequest204(const QDateTime& dateTime, const QDate& date,
                                                      const QStringList& texts, quint8 value1, quint8 value2,
                                                      quint8 value3, const QString& text1, const QString& text2,
                                                      const QString& text3, const QString& text4, bool flag) = 0;
    virtual LibKelvra::CResultCode scheduleRequest206(const QDate& date1, const QDate& date2, const QDate& date3) = 0;
    virtual LibKelvra::CResultCode scheduleRequest206(const QDate& date1, const QDate& date2, const QDate& date3,
                                                      const QStringList& texts) = 0;
    virtual LibKelvra::CResultCode scheduleRequest207(CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode scheduleRequest208(bool flag) = 0;
    virtual LibKelvra::CResultCode scheduleRequest203(const QString& text) = 0;
};

}  // namespace LibClientApi
