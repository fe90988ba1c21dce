// The ingest, content, diagnostic and remote-device requests of the client.

#include "DeviceManager/Kelvra/clientapi/AddressText.h"
#include "DeviceManager/Kelvra/clientapi/ClientApi.h"
#include "DeviceManager/Kelvra/clientapi/ClientApiRequests.h"
#include "DeviceManager/Kelvra/clientapi/LogManager.h"
#include "DeviceManager/Kelvra/clientapi/data/Fans.h"
#include "DeviceManager/Kelvra/clientapi/data/XmlConfigBase.h"

#include <QDateTime>
#include <QDebug>

namespace LibClientApi {

using LibKelvra::CLogManager;
using LibKelvra::CPqzMessage;
using LibKelvra::CResultCode;
using namespace Requests;

namespace {

enum : std::uint8_t { DocumentType = 15, CountType = 6 };
constexpr int kContentWaitMs = 10000;

/// A request with the list joined at `index` and nothing before it.
CPqzMessage listRequest(std::uint16_t oid, std::uint32_t index, const QStringList& texts) {
    CPqzMessage request = make(oid, Set);
    request.setLatin1(index, joinList(texts));
    return request;
}

/// The counted documents of a fan answer, each parsed into a fresh `Entry` and appended to
/// `entries`; a count the answer cannot hold is cut to the documents present.
template <typename Entry, typename Container>
void readCountedDocuments(CPqzMessage& answer, Container& entries, const char* function, const char* sizeError,
                          const char* xmlError) {
    std::int32_t count = 0;
    if (!answer.hasParam(0, CountType) || !answer.getInt32(0, count)) {
        CLogManager::instance().log(__FILE__, function, __LINE__, 0, 0, CLogManager::Error, "%s", sizeError);
        count = 0;
    }
    const int present = static_cast<int>(answer.paramIndexes().size()) - 1;
    const int last = boundedCount(count, present);
    for (int i = 1; i <= last; ++i) {
        const auto index = static_cast<std::uint32_t>(i);
        if (!answer.hasParam(index, DocumentType)) {
            CLogManager::instance().log(__FILE__, function, __LINE__, 0, 0, CLogManager::Error, "%s", xmlError);
            continue;
        }
        Entry entry;
        QString text;
        answer.getUtf8Text(index, text);
        entry.fromXml(text);
        entries.append(entry);
    }
}

}  // namespace

// IIngestApi

CResultCode CClientApi::ingestRequest147(const QString& text) {
    return sendText(147, Set, text, kContentWaitMs);
}

CResultCode CClientApi::ingestRequest166(const QString& address, const QString& text1, const QString& text2,
                                         qint32 value1, const QString& text3, qint32 value2) {
    CPqzMessage request = make(166, Get);
    request.setLatin1(1, normalizeAddress(address));
    request.setLatin1(2, text1);
    request.setLatin1(3, text2);
    request.setInt32(4, value1);
    request.setLatin1(6, text3);
    request.setInt32(7, value2);
    return exchange(request, kContentWaitMs);
}

CResultCode CClientApi::ingestRequest52(CXmlConfigBase* document) {
    CPqzMessage request = make(52, Set);
    return objectOut(request, document, kDefaultTimeoutMs, 5);
}

CResultCode CClientApi::ingestRequest167(CXmlConfigBase* document) {
    CPqzMessage request = make(167, Get);
    return objectOut(request, document, kContentWaitMs, 5);
}

CResultCode CClientApi::ingestRequest53(const QString& text1, const QString& text2) {
    CPqzMessage request = make(53, Set);
    request.setLatin1(1, text1);
    request.setLatin1(2, text2);
    return exchange(request, kContentWaitMs);
}

CResultCode CClientApi::ingestRequest168(const QString& address, const QString& text1, const QString& text2,
                                         qint32 value1, const QString& text3, const QString& text4, qint32 value2) {
    CPqzMessage request = make(168, Set);
    request.setLatin1(1, normalizeAddress(address));
    request.setLatin1(2, text1);
    request.setLatin1(3, text2);
    request.setInt32(4, value1);
    request.setLatin1(6, text3);
    request.setUtf8(7, text4);
    request.setInt32(8, value2);
    return exchange(request, kContentWaitMs);
}

CResultCode CClientApi::ingestRequest56() {
    return plainRequest(56, Set);
}

CResultCode CClientApi::ingestRequest55(const QString& text) {
    CPqzMessage request = make(55, Set);
    request.setLatin1(1, text);
    return exchange(request);
}

CResultCode CClientApi::ingestRequest46(const QStringList& texts) {
    CPqzMessage request = listRequest(46, 1, texts);
    return exchange(request, kContentWaitMs);
}

CResultCode CClientApi::ingestRequest47(const QStringList& texts) {
    CPqzMessage request = listRequest(47, 1, texts);
    return exchange(request, kContentWaitMs);
}

CResultCode CClientApi::ingestRequest54(CXmlConfigBase* document) {
    CPqzMessage request = make(54, Get);
    return objectOut(request, document, kContentWaitMs, 5);
}

CResultCode CClientApi::ingestRequest169(CXmlConfigBase* document) {
    CPqzMessage request = make(169, Get);
    return objectOut(request, document, kDefaultTimeoutMs, 0, AnyTextReader);
}

// IContentApi

CResultCode CClientApi::contentRequest41(qint32 value, CXmlConfigBase* document) {
    CPqzMessage request = make(41, Set);
    request.setInt32(1, value);
    return objectOut(request, document, kContentWaitMs, 5);
}

CResultCode CClientApi::contentRequest45() {
    return plainRequest(45, Set);
}

CResultCode CClientApi::contentRequest42(const QString& text) {
    CPqzMessage request = make(42, Set);
    request.setLatin1(1, text);
    return exchange(request, 6000);
}

CResultCode CClientApi::contentRequest58(const QString& text, CXmlConfigBase* document) {
    CPqzMessage request = make(58, Get);
    request.setLatin1(1, text);
    return objectOut(request, document, kDefaultTimeoutMs, 5, AnyTextReader);
}

CResultCode CClientApi::contentRequest60(const QString& id, CXmlConfigBase* document) {
    CPqzMessage request = make(60, Get);
    if (protocolVersion() == 1) {
        request.setUtf16(1, id);
        qDebug().noquote() << QStringLiteral("Get CPL ") + id;
    } else {
        request.setLatin1(1, id);
    }
    CPqzMessage answer;
    const CResultCode result = exchangeInProtocolVersion(request, answer);
    if (succeeded(result) && document) {
        QString text;
        answer.getText(5, text);
        document->fromXml(text);
    }
    return result;
}

CResultCode CClientApi::contentFlag(std::uint16_t oid, const QString& text, bool* flag) {
    CPqzMessage request = make(oid, Get);
    request.setLatin1(1, text);
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer);
    if (succeeded(result) && flag)
        answer.getBool(5, *flag);
    return result;
}

CResultCode CClientApi::contentRequest136(const QString& text, bool* flag) {
    return contentFlag(136, text, flag);
}

CResultCode CClientApi::contentRequest135(const QString& text, bool* flag) {
    return contentFlag(135, text, flag);
}

CResultCode CClientApi::contentRequest62(const QString& text, qint32* value) {
    if (!value)
        return ClientCodes::code(ClientCodes::InvalidParameter);
    CPqzMessage request = make(62, Get);
    request.setLatin1(0, text);
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer);
    if (succeeded(result))
        answer.getInt32(0, *value);
    return result;
}

CResultCode CClientApi::contentRequest48(const QStringList& texts) {
    CPqzMessage request = listRequest(48, 1, texts);
    return exchange(request, kContentWaitMs);
}

CResultCode CClientApi::contentRequest49(const QStringList& texts) {
    CPqzMessage request = listRequest(49, 1, texts);
    return exchange(request, kContentWaitMs);
}

CResultCode CClientApi::contentRequest50(const QString& text) {
    CPqzMessage request = make(50, Get);
    request.setLatin1(1, text);
    return exchange(request);
}

CResultCode CClientApi::contentRequest51() {
    CPqzMessage request = make(51, Get);
    CPqzMessage answer;
    CResultCode result = exchangeInProtocolVersion(request, answer);
    if (succeeded(result))
        result.assign(answer.resultCode());
    return result;
}

CResultCode CClientApi::contentRequest50() {
    return contentRequest50(QString());
}

CResultCode CClientApi::contentRequest144() {
    return plainRequest(144, Set);
}

CResultCode CClientApi::contentRequest170() {
    return plainRequest(170, Set);
}

CResultCode CClientApi::contentRequest171() {
    return plainRequest(171, Set);
}

CResultCode CClientApi::contentRequest172(CXmlConfigBase* document) {
    CPqzMessage request = make(172, Get);
    return objectOut(request, document, kDefaultTimeoutMs, 5, AnyTextReader);
}

CResultCode CClientApi::contentRequest173() {
    return plainRequest(173, Set);
}

// IDiagnosticApi

CResultCode CClientApi::diagnosticRequest1081(const QDate& firstDate, const QDate& lastDate, quint32 value,
                                              QString* text, const QStringList& texts1, const QStringList& texts2) {
    if (!text)
        return ClientCodes::code(ClientCodes::InvalidParameter);
    CPqzMessage request = make(1081, Get);
    request.setLatin1(0, firstDate.toString(QStringLiteral("yyyyMMdd")));
    request.setLatin1(1, lastDate.toString(QStringLiteral("yyyyMMdd")));
    request.setUInt32(2, value);
    request.setLatin1(3, joinList(texts1));
    request.setLatin1(4, joinList(texts2));
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer);
    if (succeeded(result))
        answer.getText(0, *text);
    return result;
}

CResultCode CClientApi::diagnosticRequest1080(quint32 value1, quint32 value2, const QString& text1,
                                              const QString& text2) {
    CPqzMessage request = make(1080, Set);
    request.setUInt64(0, static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch()));
    request.setUInt32(1, value1);
    request.setUInt32(2, value2);
    request.setLatin1(3, text1);
    request.setLatin1(4, text2);
    send(request, CPqzMessage::VERSION_2, false);  // a message: no answer is awaited
    return ClientCodes::code(ClientCodes::Success);
}

CResultCode CClientApi::diagnosticRequest1082() {
    return plainRequest(1082, Set);
}

CResultCode CClientApi::diagnosticRequest5003(const QStringList& texts) {
    CPqzMessage request = listRequest(5003, 0, texts);
    return exchange(request);
}

CResultCode CClientApi::diagnosticRequest5004(QStringList* texts) {
    CPqzMessage request = make(5004, Set);
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer);
    if (succeeded(result) && texts) {
        QString text;
        answer.getText(0, text);
        *texts = splitList(text);
    }
    return result;
}

CResultCode CClientApi::readSwitch(std::uint16_t oid, bool* flag) {
    CPqzMessage request = make(oid, Get);
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer);
    if (!succeeded(result))
        return result;
    if (!answer.hasParam(0, BoolType))
        return ClientCodes::code(ClientCodes::GeneralFailure);
    if (flag)
        answer.getBool(0, *flag);
    return result;
}

CResultCode CClientApi::writeSwitch(std::uint16_t oid, bool flag) {
    CPqzMessage request = make(oid, Set);
    request.setBool(0, flag);
    return exchange(request);
}

CResultCode CClientApi::diagnosticRequest3102(bool* flag) {
    return readSwitch(3102, flag);
}

CResultCode CClientApi::diagnosticRequest3103(bool flag) {
    return writeSwitch(3103, flag);
}

CResultCode CClientApi::diagnosticRequest3104(bool* flag) {
    return readSwitch(3104, flag);
}

CResultCode CClientApi::diagnosticRequest3105(bool flag) {
    return writeSwitch(3105, flag);
}

CResultCode CClientApi::diagnosticRequest3106(bool* flag) {
    return readSwitch(3106, flag);
}

CResultCode CClientApi::diagnosticRequest3107(bool flag) {
    return writeSwitch(3107, flag);
}

CResultCode CClientApi::diagnosticRequest3108(qint32 value1, qint32 value2, CXmlConfigBase* document) {
    CPqzMessage request = make(3108, Get);
    request.setInt32(1, value1);
    request.setInt32(2, value2);
    return objectOut(request, document, kDefaultTimeoutMs, 5, AnyTextReader);
}

CResultCode CClientApi::diagnosticRequest4023(qint32 value1, qint32 value2, qint32 value3, qint32 value4) {
    CPqzMessage request = make(4023, Set);
    const qint32 values[] = {value1, value2, value3, value4};
    for (std::uint32_t i = 0; i < 4; ++i)
        request.setInt32(i, values[i]);
    return exchange(request);
}

CResultCode CClientApi::getFanInformation(QVector<CFanDeviceDetail>* fans) {
    if (!fans)
        return ClientCodes::code(ClientCodes::InvalidParameter);
    CPqzMessage request = make(4024, Get);
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer);
    fans->clear();
    if (succeeded(result))
        readCountedDocuments<CFanDeviceDetail>(answer, *fans, "LibClientApi::CClientApi::getFanInformation",
                                               "Failed to parse the size from a getFanInformation package",
                                               "Failed to parse the xml from a getFanInformation package");
    return result;
}

CResultCode CClientApi::getClosedLoopInformation(QList<CClosedFanControl>* controls) {
    if (!controls)
        return ClientCodes::code(ClientCodes::InvalidParameter);
    CPqzMessage request = make(4031, Get);
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer);
    controls->clear();
    if (succeeded(result))
        readCountedDocuments<CClosedFanControl>(answer, *controls, "LibClientApi::CClientApi::getClosedLoopInformation",
                                                "Failed to parse the size from a getClosedLoopInformation package",
                                                "Failed to parse the xml from a getClosedLoopInformation package");
    return result;
}

CResultCode CClientApi::diagnosticRequest4032(CXmlConfigBase* document) {
    return sendDocument(4032, document);
}

CResultCode CClientApi::diagnosticRequest4033(quint32 value) {
    CPqzMessage request = make(4033, Set);
    request.setUInt32(0, value);
    return exchange(request);
}

CResultCode CClientApi::diagnosticRequest4034(bool flag) {
    return writeSwitch(4034, flag);
}

// IRemoteDevicesApi

CResultCode CClientApi::remoteDevicesRequest3015(CXmlConfigBase* document) {
    CPqzMessage request = make(3015, Get);
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer);
    if (!succeeded(result) || !document)
        return result;
    QString text;
    answer.getText(0, text);
    if (!document->fromXml(text))
        return ClientCodes::code(ClientCodes::GeneralFailure);
    return result;
}

CResultCode CClientApi::remoteDevicesRequest3016(CXmlConfigBase* document) {
    return sendDocument(3016, document);
}

CResultCode CClientApi::remoteDevicesRequest3017(const QString& text) {
    return sendText(3017, Set, text);
}

}  // namespace LibClientApi
