// The test-pattern, channel, 3D, network, SNMP, time, audio and Atmos requests of the client.

#include "DeviceManager/Kelvra/clientapi/AddressText.h"
#include "DeviceManager/Kelvra/clientapi/ClientApi.h"
#include "DeviceManager/Kelvra/clientapi/ClientApiRequests.h"
#include "DeviceManager/Kelvra/clientapi/data/SupportedSettingsList.h"
#include "DeviceManager/Kelvra/clientapi/data/XmlConfigBase.h"

namespace LibClientApi {

using LibKelvra::CPqzMessage;
using LibKelvra::CResultCode;
using namespace Requests;

// ITestPatternApi

CResultCode CClientApi::testPatternRequest1025(const QString& text) {
    CPqzMessage request = make(1025, Set);
    request.setLatin1(0, text);
    return exchange(request, 30000);
}

CResultCode CClientApi::testPatternRequest1033(quint8 value1, quint8 value2, bool flag1, bool flag2, bool flag3,
                                               double value3, quint32 value4, quint32 value5) {
    CPqzMessage request = make(1033, Set);
    request.setUInt8(0, value1);
    request.setUInt8(1, value2);
    request.setBool(2, flag1);
    request.setBool(3, flag2);
    request.setBool(4, flag3);
    request.setDouble(5, value3);
    request.setUInt32(6, value4);
    request.setUInt32(7, value5);
    return exchange(request, 10000);
}

CResultCode CClientApi::testPatternRequest1037(quint8 value, STestPatternValues* values) {
    CPqzMessage request = make(1037, Get);
    request.setUInt8(0, value);
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer);
    if (!succeeded(result) || !values)
        return result;
    answer.getUInt8(0, values->first);
    answer.getUInt8(1, values->second);
    answer.getBool(2, values->flag1);
    answer.getBool(3, values->flag2);
    answer.getBool(4, values->flag3);
    answer.getDouble(5, values->value);
    answer.getInt32(6, values->integer1);
    answer.getInt32(7, values->integer2);
    return result;
}

// IChannelApi

CResultCode CClientApi::channelRequest220(CXmlConfigBase* document) {
    CPqzMessage request = make(220, Get);
    return objectOut(request, document);
}

CResultCode CClientApi::channelRequest221(const QString& text, CXmlConfigBase* document, bool flag) {
    if (!document)
        return ClientCodes::code(ClientCodes::InvalidParameter);
    CPqzMessage request = make(221, Set);
    request.setLatin1(0, text);
    request.setXml(1, document->toXml(false, true));
    request.setBool(2, flag);
    return exchange(request);
}

CResultCode CClientApi::channelRequest222(const QString& text, CXmlConfigBase* document) {
    return requestDocument(222, &text, document, OnSuccess);
}

CResultCode CClientApi::channelRequest223(const QString& text, quint32 value) {
    CPqzMessage request = make(223, Set);
    request.setLatin1(0, text);
    request.setUInt32(1, value);
    return exchange(request);
}

// I3DApi

CResultCode CClientApi::getSupported3DSettings(QStringList* frameRates, QStringList* syncPolarities) {
    if (!frameRates || !syncPolarities)
        return ClientCodes::code(ClientCodes::InvalidParameter);
    CPqzMessage request = make(1026, Set);
    request.setInt32(0, 13);
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer);
    if (!succeeded(result)) {
        frameRates->clear();
        syncPolarities->clear();
        return result;
    }
    QString text;
    answer.getUtf8Text(0, text);
    CSupportedSettingsList settings;
    settings.fromXml(text);  // a document that does not parse is logged by its reader
    *frameRates = settings.settings().value(QStringLiteral("FrameRate"));
    *syncPolarities = settings.settings().value(QStringLiteral("SyncPolarity"));
    return result;
}

CResultCode CClientApi::threeDRequest1032(const QString& text, CXmlConfigBase* document) {
    return requestDocument(1032, &text, document, OnSuccess);
}

CResultCode CClientApi::threeDRequest4002(CXmlConfigBase* document) {
    return sendDocument(4002, document);
}

// INetworkApi

CResultCode CClientApi::networkRequest1090(CXmlConfigBase* document) {
    CPqzMessage request = make(1090, Get);
    return readIntoDocument(request, document, Utf8Reader, true);
}

CResultCode CClientApi::networkRequest1091(CXmlConfigBase* document) {
    if (!document)
        return ClientCodes::code(ClientCodes::GeneralFailure);
    return sendDocument(1091, document);
}

CResultCode CClientApi::networkRequest1092(CXmlConfigBase* document) {
    CPqzMessage request = make(1092, Get);
    return readIntoDocument(request, document, Utf8Reader, true);
}

// ISNMPApi

CResultCode CClientApi::snmpRequest4017(CXmlConfigBase* document) {
    CPqzMessage request = make(4017, Get);
    return objectOut(request, document);
}

CResultCode CClientApi::snmpRequest4016(CXmlConfigBase* document) {
    return sendDocumentWaiting(4016, document, 30000);
}

CResultCode CClientApi::snmpRequest4018(QString* text) {
    CPqzMessage request = make(4018, Get);
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer);
    if (succeeded(result) && text)
        answer.getText(0, *text);
    return result;
}

CResultCode CClientApi::snmpRequest4021(const QString& text, QMap<qint32, QVector<qint32>>* table) {
    if (!table)
        return ClientCodes::code(ClientCodes::InvalidParameter);
    table->clear();
    CPqzMessage request = make(4021, Get);
    request.setLatin1(0, text);
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer);
    if (!succeeded(result))
        return result;
    std::int32_t count = 0;
    if (!answer.getInt32(0, count))
        return result;
    // Each entry takes five parameters: an entry the answer cannot hold is not looked for.
    const int entries = boundedCount(count, static_cast<int>(answer.paramIndexes().size()) / 5);
    for (int i = 0; i < entries; ++i) {
        const auto base = static_cast<std::uint32_t>(1 + 5 * i);
        std::int32_t key = 0;
        QVector<qint32> values(4);
        bool complete = answer.getInt32(base, key);
        for (std::uint32_t k = 0; k < 4 && complete; ++k)
            complete = answer.getInt32(base + 1 + k, values[static_cast<int>(k)]);
        if (complete)
            table->insert(key, values);
    }
    return result;
}

// ITimeApi

CResultCode CClientApi::timeRequest1111(CXmlConfigBase* document) {
    CPqzMessage request = make(1111, Get);
    return readIntoDocument(request, document, Utf8Reader, true);
}

CResultCode CClientApi::timeRequest1110(CXmlConfigBase* document) {
    CPqzMessage request = make(1110, Get);
    return readIntoDocument(request, document, Utf8Reader, true);
}

CResultCode CClientApi::timeRequest1114(CXmlConfigBase* document) {
    CPqzMessage request = make(1114, Get);
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer);
    QString text;
    if (document && answer.getUtf8Text(0, text) && !document->fromXml(text))
        return ClientCodes::code(ClientCodes::GeneralFailure);
    return result;
}

CResultCode CClientApi::timeRequest1113(CXmlConfigBase* document) {
    if (!document)
        return ClientCodes::code(ClientCodes::GeneralFailure);
    return sendDocument(1113, document);
}

CResultCode CClientApi::timeRequest1115(qint64 value) {
    CPqzMessage request = make(1115, Set);
    request.setInt64(0, value);
    return exchange(request);
}

CResultCode CClientApi::timeRequest1112(QDateTime* first, QDateTime* second, QDateTime* third) {
    CPqzMessage request = make(1112, Get);
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer);
    if (!succeeded(result))
        return result;
    QDateTime* const outputs[] = {first, second, third};
    for (std::uint32_t i = 0; i < 3; ++i) {
        if (!outputs[i])
            continue;
        QString text;
        *outputs[i] = answer.getText(i, text) ? QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"))
                                              : QDateTime();
        if (i != 1)
            outputs[i]->setTimeSpec(Qt::UTC);
    }
    return result;
}

CResultCode CClientApi::timeRequest1116(const QString& address) {
    CPqzMessage request = make(1116, Set);
    request.setLatin1(0, normalizeAddress(address));
    return exchange(request);
}

CResultCode CClientApi::timeRequest1117() {
    CPqzMessage request = make(1117, Set);
    return exchange(request);
}

// IAudioApi

CResultCode CClientApi::audioRequest2104(const QString& text, CXmlConfigBase* document) {
    return requestDocument(2104, &text, document, OnSuccess);
}

CResultCode CClientApi::audioRequest2105(const QString& text, CXmlConfigBase* document) {
    if (!document)
        return ClientCodes::code(ClientCodes::GeneralFailure);
    CPqzMessage request = make(2105, Set);
    request.setLatin1(0, text);
    request.setXml(1, document->toXml(false, true));
    return exchange(request);
}

CResultCode CClientApi::audioRequest2102(CXmlConfigBase* document) {
    CPqzMessage request = make(2102, Get);
    return readIntoDocument(request, document, Utf8Reader, true);
}

CResultCode CClientApi::audioRequest2103(CXmlConfigBase* document) {
    return sendDocument(2103, document);
}

CResultCode CClientApi::audioRequest2106(quint8 value) {
    CPqzMessage request = make(2106, Set);
    request.setUInt8(0, value);
    return exchange(request);
}

CResultCode CClientApi::audioRequest2100(CXmlConfigBase* document) {
    CPqzMessage request = make(2100, Get);
    return readIntoDocument(request, document, Utf8Reader, true);
}

CResultCode CClientApi::audioRequest2101(CXmlConfigBase* document) {
    return sendDocument(2101, document);
}

// IAtmosApi

CResultCode CClientApi::atmosRequest1306(bool flag, const QString& address1, const QString& address2) {
    CPqzMessage request = make(1306, Set);
    request.setBool(0, flag);
    request.setLatin1(1, normalizeAddress(address1));
    request.setLatin1(2, normalizeAddress(address2));
    return exchange(request);
}

CResultCode CClientApi::atmosRequest1307() {
    CPqzMessage request = make(1307, Set);
    return exchange(request);
}

}  // namespace LibClientApi
