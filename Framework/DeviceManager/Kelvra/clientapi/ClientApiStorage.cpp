// The storage, certificate, convergence, interrogator and rental-mode requests of the client.

#include "DeviceManager/Kelvra/clientapi/AddressText.h"
#include "DeviceManager/Kelvra/clientapi/ClientApi.h"
#include "DeviceManager/Kelvra/clientapi/ClientApiRequests.h"
#include "DeviceManager/Kelvra/clientapi/data/XmlConfigBase.h"

namespace LibClientApi {

using LibKelvra::CPqzMessage;
using LibKelvra::CResultCode;
using namespace Requests;

QString normalizeAddress(QString text) {
    QStringList parts = text.split(QLatin1Char('.'));
    for (QString& part : parts) {
        int zeros = 0;
        while (zeros + 1 < part.size() && part.at(zeros) == QLatin1Char('0'))
            ++zeros;
        part.remove(0, zeros);
    }
    return parts.join(QLatin1Char('.'));
}

CResultCode CClientApi::objectOut(CPqzMessage& request, CXmlConfigBase* document, int timeoutMs, std::uint32_t index,
                                  ETextReader reader) {
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer, timeoutMs);
    if (succeeded(result) && document) {
        QString text;
        if (reader == Utf8Reader)
            answer.getUtf8Text(index, text);
        else
            answer.getText(index, text);
        document->fromXml(text);
    }
    return result;
}

CResultCode CClientApi::exchangeInProtocolVersion(CPqzMessage& request, CPqzMessage& answer) {
    send(request, static_cast<CPqzMessage::EVERSION>(protocolVersion()), false);
    return sendAndWait(request, answer, kDefaultTimeoutMs);
}

CResultCode CClientApi::readIntoDocument(CPqzMessage& request, CXmlConfigBase* document, ETextReader reader,
                                         bool anyResult, bool* parsed) {
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer);
    if (parsed)
        *parsed = false;
    if ((!anyResult && !succeeded(result)) || !document)
        return result;
    QString text;
    const bool read = reader == Utf16Reader  ? answer.getUtf16(0, text)
                      : reader == Utf8Reader ? answer.getUtf8Text(0, text)
                                             : answer.getText(0, text);
    if (read) {
        const bool took = document->fromXml(text);
        if (parsed)
            *parsed = took;
    }
    return result;
}

CResultCode CClientApi::sendDocumentWaiting(std::uint16_t oid, CXmlConfigBase* document, int timeoutMs) {
    if (!document)
        return ClientCodes::code(ClientCodes::InvalidParameter);
    CPqzMessage request = make(oid, Set);
    request.setXml(0, document->toXml(false, true));
    return exchange(request, timeoutMs);
}

// IStorageApi

CResultCode CClientApi::storageRequest1130(CXmlConfigBase* document) {
    CPqzMessage request = make(1130, Get);
    return objectOut(request, document);
}

CResultCode CClientApi::storageRequest1131(CXmlConfigBase* document) {
    if (!document)
        return ClientCodes::code(ClientCodes::GeneralFailure);
    CPqzMessage request = make(1131, Set);
    request.setXml(0, document->toXml(false, true));
    return exchange(request);
}

CResultCode CClientApi::storageRequest1132(CXmlConfigBase* document) {
    CPqzMessage request = make(1132, Get);
    return objectOut(request, document);
}

CResultCode CClientApi::storageRequest1133(const QString& address, const QString& text1, const QString& text2,
                                           const QString& text3, QStringList* texts) {
    if (!texts)
        return ClientCodes::code(ClientCodes::GeneralFailure);
    CPqzMessage request = make(1133, Get);
    request.setLatin1(0, normalizeAddress(address));
    request.setLatin1(1, text1);
    request.setLatin1(2, text2);
    request.setLatin1(3, text3);
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer, 15000);
    if (!succeeded(result))
        return result;
    for (const std::uint32_t index : answer.paramIndexes()) {
        QString text;
        answer.getText(index, text);
        texts->append(text);
    }
    return result;
}

CResultCode CClientApi::storageRequest1134(CXmlConfigBase* document) {
    CPqzMessage request = make(1134, Get);
    return objectOut(request, document);
}

CResultCode CClientApi::storageRequest1135(const QString& address, const QString& text1, const QString& text2,
                                           const QString& text3, const QString& text4) {
    CPqzMessage request = make(1135, Get);
    request.setLatin1(0, normalizeAddress(address));
    request.setUtf8(1, text1);
    request.setLatin1(2, text2);
    request.setLatin1(3, text3);
    request.setLatin1(4, text4);
    return exchange(request, 30000);
}

CResultCode CClientApi::storageRequest1308(const QString& address, qint32 value, const QString& text1,
                                           const QString& text2, const QString& text3) {
    CPqzMessage request = make(1308, Get);
    request.setLatin1(0, normalizeAddress(address));
    request.setInt32(1, value);
    request.setLatin1(2, text1);
    request.setLatin1(3, text2);
    request.setLatin1(4, text3);
    return exchange(request, 30000);
}

CResultCode CClientApi::storageRequest1137() {
    CPqzMessage request = make(1137, Set);
    return exchange(request);
}

CResultCode CClientApi::storageRequest1136(const QString& text) {
    CPqzMessage request = make(1136, Set);
    request.setLatin1(0, text);
    return exchange(request);
}

CResultCode CClientApi::storageRequest1138(bool* flag, qint32* value1, qint32* value2, qint64* value3, qint64* value4) {
    CPqzMessage request = make(1138, Get);
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer);
    if (!succeeded(result))
        return result;
    if (flag)
        answer.getBool(0, *flag);
    std::int32_t* const integers[] = {value1, value2};
    for (std::uint32_t i = 0; i < 2; ++i)
        if (integers[i])
            answer.getInt32(1 + i, *integers[i]);
    qint64* const longs[] = {value3, value4};
    for (std::uint32_t i = 0; i < 2; ++i) {
        std::int64_t read = 0;
        if (longs[i] && answer.getInt64(3 + i, read))
            *longs[i] = read;
    }
    return result;
}

CResultCode CClientApi::storageRequest1031(CXmlConfigBase* document, qint32 value) {
    CPqzMessage request = make(1031, Get);
    request.setInt32(0, value);
    return objectOut(request, document);
}

// ICertificateApi: each item's octets, whatever the parameter's type.

CResultCode CClientApi::certificateItem(std::uint16_t oid, QByteArray* bytes) {
    CPqzMessage request = make(oid, Get);
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer);
    if (succeeded(result) && bytes)
        answer.getBytes(0, *bytes);
    return result;
}

CResultCode CClientApi::certificateRequest1202(QByteArray* bytes) {
    return certificateItem(1202, bytes);
}

CResultCode CClientApi::certificateRequest1200(QByteArray* bytes) {
    return certificateItem(1200, bytes);
}

CResultCode CClientApi::certificateRequest1203(QByteArray* bytes) {
    return certificateItem(1203, bytes);
}

CResultCode CClientApi::certificateRequest1204(QByteArray* bytes) {
    return certificateItem(1204, bytes);
}

// IConvergenceApi: the coordinates travel as signed octets; one that does not fit is refused
// rather than sent wrapped.

CResultCode CClientApi::convergenceRequest3100(QPoint point1, QPoint point2, QPoint point3) {
    const int coordinates[] = {point1.x(), point1.y(), point2.x(), point2.y(), point3.x(), point3.y()};
    for (const int coordinate : coordinates)
        if (!fits<std::int8_t>(coordinate))
            return ClientCodes::code(ClientCodes::InvalidParameter);
    CPqzMessage request = make(3100, Set);
    for (std::uint32_t i = 0; i < 6; ++i)
        request.setInt8(i, static_cast<std::int8_t>(coordinates[i]));
    return exchange(request);
}

CResultCode CClientApi::convergenceRequest3101(QPoint* point1, QPoint* point2, QPoint* point3) {
    CPqzMessage request = make(3101, Get);
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer);
    if (!succeeded(result))
        return result;
    std::int8_t values[6] = {};
    for (std::uint32_t i = 0; i < 6; ++i)
        if (!answer.hasParam(i, Int8Type) || !answer.getInt8(i, values[i]))
            return ClientCodes::code(ClientCodes::GeneralFailure);
    QPoint* const points[] = {point1, point2, point3};
    for (int i = 0; i < 3; ++i)
        if (points[i])
            *points[i] = QPoint(values[2 * i], values[2 * i + 1]);
    return result;
}

// IInterrogatorApi

CResultCode CClientApi::interrogatorRequest1010(qint32 value) {
    CPqzMessage request = make(1010, Get);
    request.setInt32(0, value);
    return exchange(request, 20000);
}

CResultCode CClientApi::interrogatorRequest1011() {
    CPqzMessage request = make(1011, Set);
    return exchange(request);
}

// IRentalModeApi: texts in UTF-16 code units.

CResultCode CClientApi::rentalModeRequest1220(const QString& text) {
    CPqzMessage request = make(1220, Set);
    request.setUtf16(0, text);
    return exchange(request);
}

CResultCode CClientApi::rentalModeRequest1221(CXmlConfigBase* document) {
    if (!document)
        return ClientCodes::code(ClientCodes::InvalidParameter);
    CPqzMessage request = make(1221, Get);
    return readIntoDocument(request, document, Utf16Reader);
}

CResultCode CClientApi::rentalModeRequest1222(const QString& text) {
    CPqzMessage request = make(1222, Set);
    request.setUtf16(0, text);
    return exchange(request);
}

CResultCode CClientApi::rentalModeRequest1223(const QString& text) {
    CPqzMessage request = make(1223, Set);
    request.setUtf16(0, text);
    return exchange(request);
}

CResultCode CClientApi::rentalModeRequest1224(CXmlConfigBase* document) {
    if (!document)
        return ClientCodes::code(ClientCodes::InvalidParameter);
    CPqzMessage request = make(1224, Get);
    return readIntoDocument(request, document, Utf16Reader);
}

CResultCode CClientApi::rentalModeRequest1225(CXmlConfigBase* document) {
    if (!document)
        return ClientCodes::code(ClientCodes::InvalidParameter);
    CPqzMessage request = make(1225, Get);
    return readIntoDocument(request, document, Utf8Reader);
}

}  // namespace LibClientApi
