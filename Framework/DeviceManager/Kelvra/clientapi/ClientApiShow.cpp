// The schedule, playlist, playback, automation, colour and preference requests of the client.

#include "DeviceManager/Kelvra/clientapi/ClientApi.h"
#include "DeviceManager/Kelvra/clientapi/ClientApiRequests.h"
#include "DeviceManager/Kelvra/clientapi/data/IMBList.h"
#include "DeviceManager/Kelvra/clientapi/data/XmlConfigBase.h"

namespace LibClientApi {

using LibKelvra::CPqzMessage;
using LibKelvra::CResultCode;
using namespace Requests;

namespace {

QString dateTimeText(const QDateTime& dateTime) {
    return dateTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString dateText(const QDate& date) {
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

/// Each text followed by "|".
QString scheduleList(const QStringList& texts) {
    QString text;
    for (const QString& part : texts)
        text += part + QLatin1Char('|');
    return text;
}

CPqzMessage threeDates(const QDate& date1, const QDate& date2, const QDate& date3) {
    CPqzMessage request = make(206, Get);
    request.setLatin1(0, dateText(date1));
    request.setLatin1(1, dateText(date2));
    request.setLatin1(2, dateText(date3));
    return request;
}

}  // namespace

CResultCode CClientApi::sendText(std::uint16_t oid, std::uint8_t type, const QString& text, int timeoutMs) {
    CPqzMessage request = make(oid, type);
    request.setLatin1(0, text);
    return exchange(request, timeoutMs);
}

CResultCode CClientApi::plainRequest(std::uint16_t oid, std::uint8_t type, int timeoutMs) {
    CPqzMessage request = make(oid, type);
    return exchange(request, timeoutMs);
}

CResultCode CClientApi::objectOutText(std::uint16_t oid, std::uint8_t type, CXmlConfigBase* document) {
    if (!document)
        return ClientCodes::code(ClientCodes::InvalidParameter);
    CPqzMessage request = make(oid, type);
    return objectOut(request, document, kDefaultTimeoutMs, 0, AnyTextReader);
}

// IScheduleApi

CResultCode CClientApi::scheduleRequest205(const QDateTime& dateTime1, const QDateTime& dateTime2) {
    CPqzMessage request = make(205, Set);
    request.setLatin1(0, dateTimeText(dateTime1));
    request.setLatin1(1, dateTimeText(dateTime2));
    return exchange(request, 30000);
}

CResultCode CClientApi::scheduleRequest200(const QDateTime& dateTime1, const QDateTime& dateTime2,
                                           CXmlConfigBase* document, bool flag) {
    CPqzMessage request = make(200, Get);
    request.setLatin1(0, dateTimeText(dateTime1));
    request.setLatin1(1, dateTimeText(dateTime2));
    request.setBool(2, flag);
    return objectOut(request, document, 10000);
}

CResultCode CClientApi::scheduleRequest204(const QDateTime& dateTime, const QDate& date, const QStringList& texts,
                                           quint8 value1, quint8 value2, quint8 value3, const QString& text1,
                                           const QString& text2, const QString& text3, const QString& text4,
                                           bool flag) {
    CPqzMessage request = make(204, Set);
    request.setLatin1(0, dateTimeText(dateTime));
    request.setLatin1(1, dateText(date));
    request.setLatin1(2, scheduleList(texts));
    // Sent as signed octets: the values' bits travel unchanged.
    request.setInt8(3, static_cast<std::int8_t>(value1));
    request.setInt8(4, static_cast<std::int8_t>(value2));
    request.setInt8(5, static_cast<std::int8_t>(value3));
    request.setLatin1(6, text1);
    request.setUtf8(7, text2);
    request.setLatin1(8, text3);
    request.setUtf8(9, text4);
    request.setBool(10, flag);
    return exchange(request);
}

CResultCode CClientApi::scheduleRequest206(const QDate& date1, const QDate& date2, const QDate& date3) {
    CPqzMessage request = threeDates(date1, date2, date3);
    return exchange(request);
}

CResultCode CClientApi::scheduleRequest206(const QDate& date1, const QDate& date2, const QDate& date3,
                                           const QStringList& texts) {
    CPqzMessage request = threeDates(date1, date2, date3);
    request.setLatin1(3, scheduleList(texts));
    return exchange(request);
}

CResultCode CClientApi::scheduleRequest207(CXmlConfigBase* document) {
    CPqzMessage request = make(207, Get);
    return objectOut(request, document);
}

CResultCode CClientApi::scheduleRequest208(bool flag) {
    CPqzMessage request = make(208, Set);
    request.setBool(0, flag);
    return exchange(request);
}

CResultCode CClientApi::scheduleRequest203(const QString& text) {
    return sendText(203, Get, text);
}

// IPlaylistApi

CResultCode CClientApi::playlistRequest148(CXmlConfigBase* document) {
    if (!document)
        return ClientCodes::code(ClientCodes::InvalidParameter);
    CPqzMessage request = make(148, Get);
    return readIntoDocument(request, document, Utf8Reader);
}

CResultCode CClientApi::playlistRequest43(const QString& text, CXmlConfigBase* document) {
    if (!document)
        return ClientCodes::code(ClientCodes::InvalidParameter);
    CPqzMessage request = make(43, Get);
    request.setLatin1(0, text);
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer);
    if (succeeded(result)) {
        QString xml;
        answer.getText(0, xml);
        document->fromXml(xml);
    }
    return result;
}

CResultCode CClientApi::playlistRequest44(CXmlConfigBase* document, bool flag) {
    if (!document)
        return ClientCodes::code(ClientCodes::InvalidParameter);
    CPqzMessage request = make(44, Set);
    request.setXml(0, document->toXml(false, true));
    request.setBool(1, flag);
    return exchange(request);
}

CResultCode CClientApi::playlistRequest42(const QString& text) {
    return contentRequest42(text);
}

// IPlaybackApi

CResultCode CClientApi::playbackRequest64() {
    return plainRequest(64, Set);
}

CResultCode CClientApi::playbackRequest65() {
    return plainRequest(65, Get, 20000);
}

CResultCode CClientApi::playbackRequest66(quint64 value) {
    CPqzMessage request = make(66, Set);
    request.setUInt64(1, value);
    return exchange(request, 20000);
}

CResultCode CClientApi::playbackRequest111() {
    return plainRequest(111, Set);
}

CResultCode CClientApi::playbackRequest110(bool flag) {
    CPqzMessage request = make(110, Set);
    request.setBool(0, flag);
    return exchange(request);
}

CResultCode CClientApi::playbackRequest61(const QString& text, qint32 value) {
    CPqzMessage request = make(61, Set);
    request.setLatin1(1, text);
    request.setInt32(2, value);
    return exchange(request);
}

CResultCode CClientApi::playbackRequest69() {
    return plainRequest(69, Get);
}

// IAutomationApi: besides set and get, automation reads use type 3 and named items type 5.

namespace {
enum : std::uint8_t { AutomationRead = 3, AutomationItem = 5 };
constexpr int kAutomationWaitMs = 20000;
}  // namespace

CResultCode CClientApi::automationRequest301(CXmlConfigBase* document) {
    CPqzMessage request = make(301, AutomationRead);
    return objectOut(request, document);
}

CResultCode CClientApi::automationRequest306(CXmlConfigBase* document, bool flag) {
    if (!document)
        return ClientCodes::code(ClientCodes::InvalidParameter);
    CPqzMessage request = make(306, Set);
    request.setXml(0, document->toXml(false, true));
    request.setBool(1, flag);
    return exchange(request, kAutomationWaitMs);
}

CResultCode CClientApi::automationRequest322(const QString& text, QStringList* texts) {
    CPqzMessage request = make(322, Get);
    request.setLatin1(0, text);
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer);
    QString list;
    if (succeeded(result) && texts && answer.getText(0, list) && !list.isEmpty())
        *texts = splitList(list);
    return result;
}

CResultCode CClientApi::automationRequest311(CXmlConfigBase* document) {
    return objectOutText(311, Get, document);
}

CResultCode CClientApi::automationRequest302(CXmlConfigBase* document) {
    CPqzMessage request = make(302, AutomationRead);
    return objectOut(request, document);
}

CResultCode CClientApi::automationRequest310(const QString& text) {
    return sendText(310, AutomationItem, text, kAutomationWaitMs);
}

CResultCode CClientApi::automationRequest325(const QString& text) {
    return sendText(325, AutomationItem, text, kAutomationWaitMs);
}

CResultCode CClientApi::automationRequest303(CXmlConfigBase* document) {
    return objectOutText(303, Get, document);
}

CResultCode CClientApi::automationRequest308(CXmlConfigBase* document) {
    if (!document)
        return ClientCodes::code(ClientCodes::GeneralFailure);
    return sendDocumentWaiting(308, document, kAutomationWaitMs);
}

CResultCode CClientApi::automationRequest300(CXmlConfigBase* document) {
    CPqzMessage request = make(300, AutomationRead);
    return objectOut(request, document);
}

CResultCode CClientApi::automationRequest327(const QString& text) {
    return sendText(327, AutomationItem, text, kAutomationWaitMs);
}

CResultCode CClientApi::automationRequest305(CXmlConfigBase* document) {
    return sendDocumentWaiting(305, document, kAutomationWaitMs);
}

CResultCode CClientApi::automationRequest312(const QString& text1, const QString& text2, const QString& text3) {
    CPqzMessage request = make(312, Set);
    request.setLatin1(0, text1);
    request.setLatin1(1, text2);
    request.setLatin1(2, text3);
    return exchange(request);
}

CResultCode CClientApi::automationRequest304(CXmlConfigBase* document) {
    return objectOutText(304, Get, document);
}

// IColourApi

CResultCode CClientApi::colourRequest4012(const QString& text, CXmlConfigBase* document) {
    return requestDocument(4012, &text, document, OnSuccess);
}

CResultCode CClientApi::colourRequest4013(const QString& text, CXmlConfigBase* document) {
    return requestDocument(4013, &text, document, OnSuccess);
}

CResultCode CClientApi::colourRequest4000(CXmlConfigBase* document, quint8 value) {
    if (!document)
        return ClientCodes::code(ClientCodes::InvalidParameter);
    CPqzMessage request = make(4000, Set);
    request.setXml(0, document->toXml(false, true));
    request.setUInt8(1, value);
    return exchange(request);
}

CResultCode CClientApi::colourRequest4001(CXmlConfigBase* document) {
    return sendDocument(4001, document);
}

CResultCode CClientApi::colourRequest4022(const QString& text, CXmlConfigBase* document) {
    return requestDocument(4022, &text, document, OnSuccess);
}

// IPreferenceApi

CResultCode CClientApi::preferenceRequest4007(qint32 value, const QString& text) {
    CPqzMessage request = make(4007, Set);
    request.setInt32(0, value);
    request.setLatin1(1, text);
    return exchange(request);
}

CResultCode CClientApi::preferenceRequest4006(qint32 value1, qint32 value2) {
    CPqzMessage request = make(4006, Set);
    request.setInt32(0, value1);
    request.setInt32(1, value2);
    return exchange(request);
}

CResultCode CClientApi::preferenceRequest1139(qint32 value) {
    CPqzMessage request = make(1139, Set);
    request.setInt32(1, value);
    return exchange(request);
}

CResultCode CClientApi::preferenceRequest1140(qint32* value) {
    if (!value)
        return ClientCodes::code(ClientCodes::InvalidParameter);
    CPqzMessage request = make(1140, Get);
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer);
    if (succeeded(result))
        answer.getInt32(1, *value);
    return result;
}

CResultCode CClientApi::preferenceRequest1141(QMap<int, QString>* names) {
    CPqzMessage request = make(1141, Get);
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer);
    if (!names)
        return result;
    QString text;
    answer.getUtf8Text(0, text);
    CIMBList list;
    list.fromXml(text);  // a document that does not parse is logged by its reader
    *names = list.getDevices();
    return result;
}

CResultCode CClientApi::preferenceRequest4216(bool flag) {
    CPqzMessage request = make(4216, Set);
    request.setBool(0, flag);
    return exchange(request);
}

CResultCode CClientApi::preferenceRequest4217(const QString& text) {
    return sendText(4217, Set, text);
}

CResultCode CClientApi::preferenceRequest4218(qint32 value) {
    CPqzMessage request = make(4218, Set);
    request.setInt32(0, value);
    return exchange(request);
}

}  // namespace LibClientApi
