// The luminance, lens, ECC, lamp and ILS requests of the client.

#include "DeviceManager/Kelvra/clientapi/ClientApi.h"
#include "DeviceManager/Kelvra/clientapi/ClientApiRequests.h"
#include "DeviceManager/Kelvra/clientapi/data/XmlConfigBase.h"

namespace LibClientApi {

using LibKelvra::CPqzMessage;
using LibKelvra::CResultCode;
using namespace Requests;

CResultCode CClientApi::valueWithTwoTrueFlags(std::uint16_t oid, qint32 value) {
    CPqzMessage request = make(oid, Set);
    request.setInt32(0, value);
    request.setBool(1, true);
    request.setBool(2, true);
    return exchange(request);
}

CResultCode CClientApi::twoFlags(std::uint16_t oid, bool flag1, bool flag2) {
    CPqzMessage request = make(oid, Set);
    request.setBool(0, flag1);
    request.setBool(1, flag2);
    return exchange(request);
}

// ILuminanceApi

CResultCode CClientApi::luminanceRequest4019(CXmlConfigBase* document) {
    return sendDocument(4019, document);
}

CResultCode CClientApi::luminanceRequest4020(const QString& text, CXmlConfigBase* document) {
    return requestDocument(4020, &text, document, OnSuccess);
}

CResultCode CClientApi::luminanceRequest8054(QString* text) {
    if (!text)
        return ClientCodes::code(ClientCodes::InvalidParameter);
    CPqzMessage request = make(8054, Get);
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer);
    if (succeeded(result))
        answer.getText(0, *text);
    return result;
}

// ILensApi

CResultCode CClientApi::lensRequest3030(QStringList* texts) {
    CPqzMessage request = make(3030, Get);
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer);
    if (succeeded(result) && texts) {
        QString text;
        answer.getText(0, text);
        *texts = splitList(text);
    }
    return result;
}

CResultCode CClientApi::lensRequest3031(const QString& text1, const QString& text2) {
    CPqzMessage request = make(3031, Set);
    request.setLatin1(0, text1);
    request.setLatin1(1, text2);
    return exchange(request);
}

// IEccApi

CResultCode CClientApi::eccRequest4025(quint8 value1, quint8 value2, quint8 value3) {
    CPqzMessage request = make(4025, Set);
    request.setUInt8(0, value1);
    request.setUInt8(1, value2);
    request.setUInt8(2, value3);
    return exchange(request);
}

CResultCode CClientApi::eccRequest4026(quint8 value1, quint16 value2, qint16 value3, qint16 value4) {
    CPqzMessage request = make(4026, Set);
    request.setUInt8(0, value1);
    request.setUInt16(1, value2);
    request.setInt16(2, value3);
    request.setInt16(3, value4);
    return exchange(request);
}

CResultCode CClientApi::eccRequest4027(quint8 value, QPair<qint16, qint16>* pair1, QPair<qint16, qint16>* pair2,
                                       QPair<qint16, qint16>* pair3) {
    CPqzMessage request = make(4027, Get);
    request.setUInt8(0, value);
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer);
    if (!succeeded(result))
        return result;
    std::int16_t values[6] = {};
    for (std::uint32_t i = 0; i < 6; ++i)
        if (!answer.hasParam(i, Int16Type) || !answer.getInt16(i, values[i]))
            return ClientCodes::code(ClientCodes::GeneralFailure);
    QPair<qint16, qint16>* const pairs[] = {pair1, pair2, pair3};
    for (int i = 0; i < 3; ++i)
        if (pairs[i])
            *pairs[i] = qMakePair(values[2 * i], values[2 * i + 1]);
    return result;
}

CResultCode CClientApi::eccRequest4035(quint8 value1, qint32* value2) {
    CPqzMessage request = make(4035, Get);
    request.setUInt8(0, value1);
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer);
    if (!succeeded(result))
        return result;
    if (!value2 || !answer.hasParam(0, UInt32Type) || !answer.getInt32(0, *value2))
        return ClientCodes::code(ClientCodes::GeneralFailure);
    return result;
}

CResultCode CClientApi::eccRequest4028(quint8 value1, quint8 value2) {
    CPqzMessage request = make(4028, Set);
    request.setUInt8(0, value1);
    request.setUInt8(1, value2);
    return exchange(request);
}

// ILampApi

CResultCode CClientApi::lampRequest3001(CXmlConfigBase* document) {
    return requestDocument(3001, nullptr, document, AnyResultText);
}

CResultCode CClientApi::lampRequest3011(const QString& text1, qint32 value, const QString& text2) {
    CPqzMessage request = make(3011, Set);
    request.setLatin1(0, text1);
    request.setInt32(1, value);
    request.setLatin1(2, text2);
    return exchange(request);
}

CResultCode CClientApi::lampRequest3005(CXmlConfigBase* document) {
    return requestDocument(3005, nullptr, document, AnyResultText);
}

CResultCode CClientApi::lampRequest3018(const QString& text, CXmlConfigBase* document) {
    return requestDocument(3018, &text, document, OnSuccess);
}

CResultCode CClientApi::lampRequest3019(QString* text) {
    CPqzMessage request = make(3019, Get);
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer);
    if (succeeded(result) && text)
        answer.getText(0, *text);
    return result;
}

CResultCode CClientApi::lampRequest3006(quint8 value) {
    CPqzMessage request = make(3006, Set);
    request.setUInt8(0, value);
    return exchange(request);
}

CResultCode CClientApi::lampRequest1040(bool flag) {
    CPqzMessage request = make(1040, Set);
    request.setBool(0, flag);
    return exchange(request);
}

CResultCode CClientApi::lampRequest1041() {
    CPqzMessage request = make(1041, Set);
    return exchange(request);
}

CResultCode CClientApi::lampRequest1045(bool flag1, bool flag2) {
    return twoFlags(1045, flag1, flag2);
}

CResultCode CClientApi::lampRequest1046(bool flag1, bool flag2) {
    return twoFlags(1046, flag1, flag2);
}

CResultCode CClientApi::lampRequest1047(bool flag1, bool flag2) {
    return twoFlags(1047, flag1, flag2);
}

CResultCode CClientApi::lampRequest1042(qint32 value) {
    return valueWithTwoTrueFlags(1042, value);
}

CResultCode CClientApi::lampRequest1043(qint32 value) {
    return valueWithTwoTrueFlags(1043, value);
}

CResultCode CClientApi::lampRequest1044(qint32 value) {
    return valueWithTwoTrueFlags(1044, value);
}

// IILSApi

CResultCode CClientApi::ilsRequest1064(bool flag1, bool flag2) {
    return twoFlags(1064, flag1, flag2);
}

CResultCode CClientApi::ilsRequest1065(bool flag1, bool flag2) {
    return twoFlags(1065, flag1, flag2);
}

CResultCode CClientApi::ilsRequest1066(bool flag1, bool flag2) {
    return twoFlags(1066, flag1, flag2);
}

CResultCode CClientApi::ilsRequest1067(bool flag1, bool flag2) {
    return twoFlags(1067, flag1, flag2);
}

CResultCode CClientApi::ilsRequest1068() {
    CPqzMessage request = make(1068, Set);
    return exchange(request);
}

CResultCode CClientApi::ilsRequest1069() {
    CPqzMessage request = make(1069, Set);
    return exchange(request);
}

CResultCode CClientApi::ilsRequest1060(qint32 value) {
    return valueWithTwoTrueFlags(1060, value);
}

CResultCode CClientApi::ilsRequest1061(qint32 value) {
    return valueWithTwoTrueFlags(1061, value);
}

CResultCode CClientApi::ilsRequest1062(qint32 value) {
    return valueWithTwoTrueFlags(1062, value);
}

CResultCode CClientApi::ilsRequest1063(qint32 value) {
    return valueWithTwoTrueFlags(1063, value);
}

}  // namespace LibClientApi
