// The client's request operations: each builds one request, exchanges it and reads the answer.

#include "DeviceManager/Kelvra/clientapi/ClientApi.h"

#include "DeviceManager/Kelvra/clientapi/ClientApiCodes.h"
#include "DeviceManager/Kelvra/clientapi/ClientApiRequests.h"
#include "DeviceManager/Kelvra/clientapi/data/FileList.h"
#include "DeviceManager/Kelvra/clientapi/data/XmlConfigBase.h"

namespace LibClientApi {

using LibKelvra::CPqzMessage;
using LibKelvra::CResultCode;
using LibKelvra::CStatusItem;
using LibKelvra::CStatusList;

using namespace Requests;

namespace {

/// A request of a file type and a file name at 0 and 1.
CPqzMessage fileRequest(std::uint16_t oid, qint32 fileType, const QString& fileName) {
    CPqzMessage request = make(oid, Set);
    request.setInt32(0, fileType);
    request.setLatin1(1, fileName);
    return request;
}

}  // namespace

// Requests of the projector device.

CResultCode CClientApi::drawTestPatternBoxes(const QList<QPoint>& points, quint16 width, quint16 height, quint32 colour,
                                             bool flag) {
    QString text;
    for (const QPoint& point : points)
        text += QStringLiteral("%1,%2|").arg(point.x()).arg(point.y());
    CPqzMessage request = make(1039, Set);
    request.setLatin1(0, text);
    request.setUInt16(1, width);
    request.setUInt16(2, height);
    request.setUInt8(3, static_cast<std::uint8_t>(colour >> 16));
    request.setUInt8(4, static_cast<std::uint8_t>(colour >> 8));
    request.setUInt8(5, static_cast<std::uint8_t>(colour));
    request.setBool(6, flag);
    return exchange(request);
}

CResultCode CClientApi::request4029(quint8* value) {
    CPqzMessage request = make(4029, Get);
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer);
    if (succeeded(result) && value)
        answer.getUInt8(0, *value);
    return result;
}

CResultCode CClientApi::request1063(qint32 value, bool flag) {
    CPqzMessage request = make(1063, Set);
    request.setInt32(0, value);
    request.setBool(1, false);
    request.setBool(2, flag);
    return exchange(request);
}

CResultCode CClientApi::request8060() {
    CPqzMessage request = make(8060, Set);
    return exchange(request);
}

CResultCode CClientApi::request4030(const QString& first, const QString& second) {
    CPqzMessage request = make(4030, Set);
    request.setLatin1(0, first);
    request.setLatin1(1, second);
    return exchange(request);
}

CResultCode CClientApi::lampRequest3003(QString first, QString second, QString third, qint32 value1, qint32 value2) {
    CPqzMessage request = make(3003, Set);
    request.setLatin1(0, first);
    request.setLatin1(1, second);
    request.setLatin1(2, third);
    request.setInt32(3, value1);
    request.setInt32(4, value2);
    return exchange(request);
}

CResultCode CClientApi::lampRequest3013(QString first, QString second) {
    CPqzMessage request = make(3013, Set);
    request.setLatin1(0, first);
    request.setLatin1(1, second);
    return exchange(request);
}

CResultCode CClientApi::lampRequest3007(bool mode, qint32 value1, qint32 value2) {
    CPqzMessage request = make(3007, Set);
    request.setBool(0, mode);
    request.setInt32(1, value1);
    request.setInt32(2, value2);
    return exchange(request);
}

CResultCode CClientApi::testPatternRequest1028(bool flag1, bool flag2, bool flag3, quint32 value1, quint32 value2,
                                               bool flag4, bool flag5) {
    CPqzMessage request = make(1028, Set);
    request.setBool(0, flag1);
    request.setBool(1, flag2);
    request.setBool(2, flag3);
    request.setUInt32(3, value1);
    request.setUInt32(4, value2);
    request.setBool(5, flag4);
    request.setBool(6, flag5);
    return exchange(request);
}

CResultCode CClientApi::testPatternRequest1035(quint8 selector, QMap<QString, int>* values) {
    CPqzMessage request = make(1035, Set);
    request.setUInt8(0, selector);
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer);
    if (!succeeded(result) || !values)
        return result;
    std::int32_t count = 0;
    if (!answer.getInt32(0, count) || count <= 0)
        return result;
    // Each pair takes two parameters: a pair the answer cannot hold is not looked for.
    count = Requests::boundedCount(count, (static_cast<int>(answer.paramIndexes().size()) - 1) / 2);
    for (std::int32_t i = 0; i < count; ++i) {
        QString name;
        std::int32_t value = 0;
        const auto nameIndex = static_cast<std::uint32_t>(2 * i + 1);
        if (answer.getText(nameIndex, name) && answer.getInt32(nameIndex + 1, value))
            values->insert(name, value);
    }
    return result;
}

CResultCode CClientApi::playbackRequest63(quint64 value) {
    CPqzMessage request = make(63, Set);
    request.setUInt64(1, value);
    return exchange(request);
}

// IBasicProjectorControlApi

namespace {

CPqzMessage flagRequest(std::uint16_t oid, bool flag) {
    CPqzMessage request = make(oid, Set);
    request.setBool(0, flag);
    return request;
}

CPqzMessage textRequest(std::uint16_t oid, std::uint8_t type, const QString& text) {
    CPqzMessage request = make(oid, type);
    request.setLatin1(0, text);
    return request;
}

}  // namespace

CResultCode CClientApi::basicControlRequest30(bool flag) {
    CPqzMessage request = flagRequest(30, flag);
    return exchange(request, 30000);
}

CResultCode CClientApi::setLampPower(bool on) {
    CPqzMessage request = flagRequest(3000, on);
    return exchange(request);
}

CResultCode CClientApi::setShutter(bool closed) {
    CPqzMessage request = flagRequest(1030, closed);
    return exchange(request);
}

CResultCode CClientApi::basicControlRequest1029() {
    CPqzMessage request = make(1029, Set);
    return exchange(request);
}

CResultCode CClientApi::basicControlRequest1036(const QString& text) {
    CPqzMessage request = textRequest(1036, Set, text);
    return exchange(request);
}

// IStatusApi: the cache is touched only under its mutex, never while a request waits.

CResultCode CClientApi::signalCachedStatusItem(int id) {
    CStatusList list;
    {
        std::lock_guard<std::mutex> lock(m_statusMutex);
        CStatusItem item;
        if (m_statusCache.getItem(id, item))
            list.setItem(id, item);
    }
    Q_EMIT updateStatus(list);
    return ClientCodes::code(ClientCodes::Success);
}

CResultCode CClientApi::statusRequest1305(const QString& text) {
    CPqzMessage request = textRequest(1305, Set, text);
    return exchange(request);
}

CResultCode CClientApi::getStatusList(CStatusList* list) {
    CPqzMessage request = make(2010, Get);
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer);
    if (!succeeded(result))
        return result;
    QString text;
    answer.getUtf8Text(0, text);
    if (list)
        list->fromXml(text);
    CStatusList whole;
    whole.fromXml(text);
    {
        std::lock_guard<std::mutex> lock(m_statusMutex);
        m_statusCache = whole;
    }
    if (!m_statusListSignalled.exchange(true))
        Q_EMIT updateStatus(whole);
    return result;
}

CResultCode CClientApi::getStatusItem(int id, CStatusItem* item, bool cachedOnly) {
    if (!item)
        return ClientCodes::code(ClientCodes::NullPointer);
    CResultCode result = ClientCodes::code(ClientCodes::Success);
    if (!m_statusListSignalled.load())
        getStatusList(nullptr);
    if (!cachedOnly) {
        CPqzMessage request = make(2012, Get);
        request.setUInt32(0, static_cast<std::uint32_t>(id));
        CPqzMessage answer;
        result = exchange(request, answer);
        if (succeeded(result)) {
            QString text;
            answer.getUtf8Text(0, text);
            CStatusList received;
            received.fromXml(text);
            std::lock_guard<std::mutex> lock(m_statusMutex);
            m_statusCache.update(received);
        }
    }
    std::lock_guard<std::mutex> lock(m_statusMutex);
    if (!m_statusCache.getItem(id, *item))
        result = ClientCodes::code(ClientCodes::StatusItemNotFound);
    return result;
}

// IUserAccessControlApi

CResultCode CClientApi::login(const QString& user, const QString& password, qint32* answerValue) {
    const int version = protocolVersion();
    CPqzMessage request;
    request.setMessageType(Set);
    if (version == 1) {
        request.setOid(1);
        request.setUtf16(1, user);
        request.setUtf16(2, password);
    } else {
        request.setOid(1002);
        request.setLatin1(0, user);
        request.setLatin1(1, password);
    }
    send(request, static_cast<CPqzMessage::EVERSION>(version), false);
    CPqzMessage answer;
    const CResultCode result = sendAndWait(request, answer, kDefaultTimeoutMs);
    if (succeeded(result) && answerValue)
        answer.getInt32(0, *answerValue);
    return result;
}

CResultCode CClientApi::accessCall1003() {
    CPqzMessage request = make(1003, Set);
    return exchange(request);
}

CResultCode CClientApi::accessCall1006(const QString& first, const QString& second, qint32* answerValue) {
    if (answerValue)
        *answerValue = 0;
    CPqzMessage request = make(1006, Set);
    request.setLatin1(0, first);
    request.setLatin1(1, second);
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer);
    if (succeeded(result) && answerValue)
        answer.getInt32(0, *answerValue);
    return result;
}

// IUsersApi

CResultCode CClientApi::usersCall1004(CXmlConfigBase* document) {
    CPqzMessage request = make(1004, Get);
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer);
    if (succeeded(result) && document) {
        QString text;
        answer.getUtf8Text(0, text);
        document->fromXml(text);
    }
    return result;
}

CResultCode CClientApi::usersCall1000(const QString& first, const QString& second, qint32 value) {
    CPqzMessage request = make(1000, Set);
    request.setLatin1(0, first);
    request.setLatin1(1, second);
    request.setInt32(2, value);
    return exchange(request);
}

CResultCode CClientApi::usersCall1005(const QString& first, const QString& second, const QString& third, qint32 value) {
    CPqzMessage request = make(1005, Set);
    request.setLatin1(0, first);
    request.setLatin1(1, second);
    request.setLatin1(2, third);
    request.setInt32(3, value);
    return exchange(request);
}

CResultCode CClientApi::usersCall1001(const QString& text) {
    CPqzMessage request = textRequest(1001, Set, text);
    return exchange(request);
}

// IBackupRestoreApi

CResultCode CClientApi::backupRequest1012(quint64 value, bool flag) {
    CPqzMessage request = make(1012, Set);
    request.setUInt64(0, value);
    request.setBool(1, flag);
    return exchange(request);
}

CResultCode CClientApi::backupRequest1013(const QString& text) {
    CPqzMessage request = textRequest(1013, Set, text);
    return exchange(request);
}

CResultCode CClientApi::backupRequest1014(const QString& text, quint64 value) {
    CPqzMessage request = textRequest(1014, Set, text);
    request.setUInt64(1, value);
    return exchange(request);
}

CResultCode CClientApi::backupRequest1015(const QString& text, qint64* value) {
    CPqzMessage request = textRequest(1015, Get, text);
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer);
    if (succeeded(result) && value) {
        std::int64_t read = *value;
        if (answer.getInt64(0, read))
            *value = read;
    }
    return result;
}

CResultCode CClientApi::backupRequest2200(const QString& text) {
    CPqzMessage request = textRequest(2200, Get, text);
    return exchange(request);
}

CResultCode CClientApi::backupRequest2201(bool flag, const QString& text, bool* firstFlag, bool* secondFlag,
                                          QString* firstText, QString* secondText) {
    if (!firstFlag || !secondFlag || !firstText || !secondText)
        return ClientCodes::code(ClientCodes::InvalidParameter);
    CPqzMessage request = make(2201, Get);
    request.setBool(0, flag);
    request.setLatin1(1, text);
    CPqzMessage answer;
    CResultCode result = exchange(request, answer);
    if (!succeeded(result))
        return result;
    enum : std::uint8_t { BoolType = 9, TextType = 12 };
    if (!answer.hasParam(0, BoolType) || !answer.hasParam(1, BoolType) || !answer.hasParam(2, TextType) ||
        !answer.hasParam(3, TextType))
        return ClientCodes::code(ClientCodes::GeneralFailure);
    answer.getBool(0, *firstFlag);
    answer.getBool(1, *secondFlag);
    answer.getText(2, *firstText);
    answer.getText(3, *secondText);
    return result;
}

// IFileManagementApi

CResultCode CClientApi::fileRequest3514(qint32 fileType, const QString& text, bool* listed, CFileList* list) {
    if (!listed || !list)
        return ClientCodes::code(ClientCodes::InvalidParameter);
    *listed = false;
    CPqzMessage request = fileRequest(3514, fileType, text);
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer);
    if (succeeded(result)) {
        QString xml;
        answer.getUtf8Text(0, xml);
        list->fromXml(xml);
        *listed = !list->files().isEmpty();
    }
    return result;
}

CResultCode CClientApi::getFileList(qint32 fileType, CFileList* list) {
    CPqzMessage request = make(1020, Set);
    request.setInt32(0, fileType);
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer, 15000);
    if (succeeded(result) && list) {
        QString xml;
        answer.getUtf8Text(0, xml);
        // A list that was refused (an entity declared in it, for one) is no list of the files.
        if (!list->fromXml(xml))
            return ClientCodes::code(ClientCodes::GeneralFailure);
    }
    return result;
}

CResultCode CClientApi::deleteFile(qint32 fileType, const QString& fileName) {
    CPqzMessage request = fileRequest(1023, fileType, fileName);
    return exchange(request);
}

CResultCode CClientApi::saveFile(qint32 fileType, const QString& fileName) {
    CPqzMessage request = fileRequest(1021, fileType, fileName);
    return exchange(request);
}

CResultCode CClientApi::uploadFile(qint32 fileType, const QString& fileName, const QByteArray& content) {
    if (content.size() > kMaxUploadSize)
        return ClientCodes::code(ClientCodes::FileTooLarge);
    CPqzMessage request = fileRequest(1024, fileType, fileName);
    request.setLatin1(2, QString::fromLatin1(content.toBase64()));
    return exchange(request, 10000);
}

CResultCode CClientApi::selectFile(qint32 fileType, const QString& fileName) {
    CPqzMessage request = fileRequest(1022, fileType, fileName);
    return exchange(request, 15000);
}

CResultCode CClientApi::fileRequest1049(qint32 fileType, const QString& fileName) {
    CPqzMessage request = fileRequest(1049, fileType, fileName);
    return exchange(request, 10000);
}

CResultCode CClientApi::fileRequest1018(qint32 fileType, const QString& fileName, bool* flag) {
    if (!flag)
        return ClientCodes::code(ClientCodes::InvalidParameter);
    *flag = false;
    CPqzMessage request = fileRequest(1018, fileType, fileName);
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer);
    if (succeeded(result))
        answer.getBool(0, *flag);
    return result;
}

CResultCode CClientApi::revertFile(const QString& fileName) {
    CPqzMessage request = textRequest(1048, Set, fileName);
    return exchange(request, 15000);
}

// IMarriageApi

CResultCode CClientApi::marriageRequest1210(const QString& first, const QString& second) {
    CPqzMessage request = make(1210, Set);
    request.setLatin1(0, first);
    request.setLatin1(1, second);
    return exchange(request);
}

CResultCode CClientApi::marriageRequest1211() {
    CPqzMessage request = make(1211, Set);
    return exchange(request);
}

// IUpgradeApi

CResultCode CClientApi::upgradeRequest3500(const QString& package, qint32 value) {
    CPqzMessage request = textRequest(3500, Set, package);
    request.setInt32(1, value);
    return exchange(request, 60000);
}

CResultCode CClientApi::getUpgradeStatus(CUpgradeStatusItems* status) {
    CPqzMessage request = make(3503, Get);
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer);
    if (succeeded(result) && status) {
        QString text;
        answer.getUtf8Text(0, text);
        status->fromXml(text);
    }
    return result;
}

CResultCode CClientApi::getUpgradeDetails(const QString& package, CUpgradeDetails* details) {
    CPqzMessage request = textRequest(3504, Get, package);
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer);
    if (succeeded(result) && details) {
        QString text;
        answer.getUtf8Text(0, text);
        CUpgradeDetails::read(*details, text);
    }
    return result;
}

CResultCode CClientApi::upgradeRequest3506() {
    CPqzMessage request = make(3506, Get);
    return exchange(request);
}

// Documents out and in.

CResultCode CClientApi::sendDocument(std::uint16_t oid, CXmlConfigBase* document) {
    if (!document)
        return ClientCodes::code(ClientCodes::InvalidParameter);
    CPqzMessage request = make(oid, Set);
    request.setXml(0, document->toXml(false, true));
    return exchange(request);
}

CResultCode CClientApi::requestDocument(std::uint16_t oid, const QString* name, CXmlConfigBase* document,
                                        EDocumentRead rule) {
    if (!document && rule != OnSuccess)
        return ClientCodes::code(ClientCodes::InvalidParameter);
    CPqzMessage request = make(oid, Get);
    if (name)
        request.setLatin1(0, *name);
    CPqzMessage answer;
    const CResultCode result = exchange(request, answer);
    if (!document || (rule == OnSuccess && !succeeded(result)))
        return result;
    QString text;
    const bool read = rule == AnyResultText ? answer.getText(0, text) : answer.getUtf8Text(0, text);
    if (read)
        document->fromXml(text);
    return result;
}

CResultCode CClientApi::multiProjectorRequest4003(CXmlConfigBase* document) {
    return requestDocument(4003, nullptr, document, AnyResultText);
}

CResultCode CClientApi::multiProjectorRequest4004(CXmlConfigBase* document) {
    return sendDocument(4004, document);
}

CResultCode CClientApi::multiProjectorRequest4005(CXmlConfigBase* document) {
    return requestDocument(4005, nullptr, document, AnyResultUtf8);
}

CResultCode CClientApi::getScreenFileSetup(const QString& name, CScreenFileSetup* setup) {
    return requestDocument(4015, &name, setup, OnSuccess);
}

CResultCode CClientApi::screenRequest4009(CXmlConfigBase* document) {
    return sendDocument(4009, document);
}

CResultCode CClientApi::sourceRequest4014(const QString& name, CXmlConfigBase* document) {
    return requestDocument(4014, &name, document, OnSuccess);
}

CResultCode CClientApi::sourceRequest4008(CXmlConfigBase* document) {
    return sendDocument(4008, document);
}

}  // namespace LibClientApi
