// The laser and laser-bank requests of the client.

#include "DeviceManager/Kelvra/clientapi/AddressText.h"
#include "DeviceManager/Kelvra/clientapi/ClientApi.h"
#include "DeviceManager/Kelvra/clientapi/ClientApiRequests.h"
#include "DeviceManager/Kelvra/clientapi/data/LmDevInfo.h"
#include "DeviceManager/Kelvra/clientapi/data/StatusList.h"
#include "DeviceManager/Kelvra/clientapi/data/XmlConfigBase.h"

namespace LibClientApi {

using LibKelvra::CPqzMessage;
using LibKelvra::CResultCode;
using namespace Requests;

namespace {

constexpr int kLbmXmlInvalid = 672;
constexpr std::uint16_t kModuleOid = 3064;

}  // namespace

CResultCode CClientApi::textDocumentFlag(std::uint16_t oid, const QString& text, CXmlConfigBase* document, bool flag) {
    if (!document)
        return ClientCodes::code(ClientCodes::InvalidParameter);
    CPqzMessage request = make(oid, Set);
    request.setUtf8(0, text);
    request.setXml(1, document->toXml(false, true));
    request.setBool(2, flag);
    return exchange(request);
}

CResultCode CClientApi::flagIntoDocument(std::uint16_t oid, CXmlConfigBase* document, bool flag) {
    CPqzMessage request = make(oid, Get);
    request.setBool(0, flag);
    return readIntoDocument(request, document, Utf8Reader);
}

CResultCode CClientApi::sendModule(const CLmDevInfo& module) {
    CPqzMessage request = make(kModuleOid, Set);
    request.setXml(0, module.toXml(false, true));
    return exchange(request);
}

// ILaserApi

CResultCode CClientApi::laserRequest4210(CXmlConfigBase* document) {
    CPqzMessage request = make(4210, Get);
    return readIntoDocument(request, document, Utf8Reader);
}

CResultCode CClientApi::laserRequest4211(const QString& text, LibKelvra::CStatusList* list) {
    CPqzMessage request = make(4211, Get);
    request.setLatin1(1, text);
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer);
    QString xml;
    if (succeeded(result) && list && answer.getUtf8Text(0, xml))
        list->fromXml(xml);
    return result;
}

CResultCode CClientApi::laserRequest4212(CXmlConfigBase* document) {
    CPqzMessage request = make(4212, Get);
    return readIntoDocument(request, document, Utf8Reader);
}

CResultCode CClientApi::laserRequest4200(const QString& text, CXmlConfigBase* document, bool flag) {
    return textDocumentFlag(4200, text, document, flag);
}

CResultCode CClientApi::laserRequest4201(CXmlConfigBase* document, bool flag) {
    return flagIntoDocument(4201, document, flag);
}

CResultCode CClientApi::laserRequest4213(const QString& text) {
    return sendText(4213, Get, text);
}

CResultCode CClientApi::laserRequest4214(const QString& text, CXmlConfigBase* document, bool flag) {
    return textDocumentFlag(4214, text, document, flag);
}

CResultCode CClientApi::laserRequest4215(CXmlConfigBase* document, bool flag) {
    return flagIntoDocument(4215, document, flag);
}

CResultCode CClientApi::laserRequest4202() {
    return plainRequest(4202, Get);
}

CResultCode CClientApi::laserRequest4203(const QString& text, bool flag) {
    CPqzMessage request = make(4203, Set);
    request.setLatin1(0, text);
    request.setBool(1, flag);
    return exchange(request);
}

CResultCode CClientApi::laserRequest4204(const QString& text) {
    return sendText(4204, Get, text);
}

// ILaserBankApi

CResultCode CClientApi::laserBankRequest3061(const QString& address, const QString& text1, const QString& text2) {
    CPqzMessage request = make(3061, Set);
    request.setLatin1(0, normalizeAddress(address));
    request.setLatin1(1, text1);
    request.setLatin1(2, text2);
    return exchange(request);
}

CResultCode CClientApi::laserBankRequest3062(const QString& text) {
    return sendText(3062, Set, text);
}

CResultCode CClientApi::getLmDeviceList(QVector<CLmDevInfo>* devices) {
    if (!devices)
        return ClientCodes::code(ClientCodes::InvalidParameter);
    devices->clear();
    CPqzMessage request = make(3063, Get);
    request.setLatin1(0, QStringLiteral("All"));
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer);
    if (!succeeded(result))
        return result;
    std::int32_t count = 0;
    answer.getInt32(0, count);
    // The modules come last index first; a count beyond the parameters present reads those.
    const int present = static_cast<int>(answer.paramIndexes().size()) - 1;
    for (int i = boundedCount(count, present); i >= 1; --i) {
        QString text;
        answer.getUtf8Text(static_cast<std::uint32_t>(i), text);
        CLmDevInfo module;
        if (module.fromXml(text))  // a module that does not parse is logged by its reader
            devices->append(module);
    }
    return result;
}

CResultCode CClientApi::laserBankRequest3066(const QString& text1, const QString& text2, CXmlConfigBase* document) {
    if (!document || text1.isEmpty() || text2.isEmpty())
        return ClientCodes::code(ClientCodes::InvalidParameter);
    CPqzMessage request = make(3066, Get);
    request.setLatin1(0, text1);
    request.setLatin1(1, text2);
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer);
    if (!succeeded(result))
        return result;
    QString text;
    answer.getUtf8Text(0, text);
    if (!document->fromXml(text))
        return ClientCodes::code(kLbmXmlInvalid);
    return result;
}

CResultCode CClientApi::laserBankRequest3078(QMap<QString, int>* values) {
    if (!values)
        return ClientCodes::code(ClientCodes::InvalidParameter);
    values->clear();
    CPqzMessage request = make(3078, Get);
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer);
    if (!succeeded(result))
        return result;
    std::int32_t count = 0;
    answer.getInt32(0, count);
    // Each pair takes two parameters: a pair the answer cannot hold is not looked for.
    const int pairs = boundedCount(count, (static_cast<int>(answer.paramIndexes().size()) - 1) / 2);
    std::int32_t value = 0;
    for (int k = 0; k < pairs; ++k) {
        const auto nameIndex = static_cast<std::uint32_t>(2 * k + 1);
        QString name;
        answer.getText(nameIndex, name);
        answer.getInt32(nameIndex + 1, value);  // an unreadable value repeats the previous pair's
        values->insert(name, value);
    }
    return result;
}

CResultCode CClientApi::setLmDeviceRackPosition(const QString& mac, qint32 value) {
    if (value < 0)
        return ClientCodes::code(ClientCodes::InvalidParameter);
    CLmDevInfo module(mac);
    module.setRackPosition(static_cast<quint32>(value));
    return sendModule(module);
}

CResultCode CClientApi::setLmDeviceName(const QString& mac, const QString& text) {
    CLmDevInfo module(mac);
    module.setText(CLmDevInfo::Name, text);
    return sendModule(module);
}

CResultCode CClientApi::getLowerLimits(qint32* value1, qint32* value2, qint32* value3) {
    CPqzMessage request = make(3074, Get);
    request.setLatin1(0, QStringLiteral("LowerLimit"));
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer);
    if (!succeeded(result))
        return result;
    qint32* const outputs[] = {value1, value2, value3};
    for (std::uint32_t i = 0; i < 3; ++i) {
        std::uint32_t raw = 0;
        if (outputs[i] && answer.getType10(i, raw))
            *outputs[i] = static_cast<qint32>(raw);
    }
    return result;
}

CResultCode CClientApi::laserBankRequest3070(QString* text) {
    if (!text)
        return ClientCodes::code(ClientCodes::InvalidParameter);
    CPqzMessage request = make(3070, Get);
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer);
    if (succeeded(result))
        answer.getText(0, *text);
    return result;
}

CResultCode CClientApi::setLmDeviceEnabled(const QString& mac, quint8 value) {
    CLmDevInfo module(mac);
    module.setEnabled(value);
    return sendModule(module);
}

CResultCode CClientApi::laserBankRequest3077(const QString& text, CXmlConfigBase* document) {
    if (!document)
        return ClientCodes::code(ClientCodes::InvalidParameter);
    return requestDocument(3077, &text, document, OnSuccess);
}

CResultCode CClientApi::laserBankRequest3080(CXmlConfigBase* document) {
    if (!document)
        return ClientCodes::code(ClientCodes::InvalidParameter);
    CPqzMessage request = make(3080, Set);
    request.setLatin1(0, document->toXml(false, true));
    return exchange(request);
}

}  // namespace LibClientApi
