/*
 * Handles the client side of a connection to a projector: requests that wait for an answer, file
 * uploads over HTTP, and messages the projector pushes. A pushed message is looked up by its OID,
 * queued through the update signal, and picked up by delayedUpdate, which runs the handler from
 * the table filled in the constructor. That handler parses the message and emits one typed signal.
 * Requests go through sendAndWait, which also watches for a projector that has stopped answering.
 * The status cache is shared between handleStatus and its readers under a mutex.
 */
#include "DeviceManager/Kelvra/clientapi/ClientApi.h"

#include "DeviceManager/Kelvra/clientapi/ClientApiCodes.h"
#include "DeviceManager/Kelvra/clientapi/data/DataMetaTypes.h"
#include "DeviceManager/Kelvra/clientapi/data/MultiProjStatus.h"
#include "DeviceManager/Kelvra/clientapi/data/ScreenFileSetup.h"
#include "DeviceManager/Kelvra/clientapi/data/Source.h"
#include "DeviceManager/Kelvra/clientapi/web/WebDownload.h"
#include "DeviceManager/Kelvra/clientapi/web/WebUpload.h"

#include <QDebug>
#include <QEventLoop>

namespace LibClientApi {

using LibKelvra::CLogManager;
using LibKelvra::CPqzMessage;
using LibKelvra::CResultCode;
using LibKelvra::CStatusList;

namespace {

/// Reads parameter 0 as text into a fresh document; true with the document when it parsed.
template <typename Document>
bool readDocument(CPqzMessage& message, Document& document) {
    // A missing parameter and text that does not parse look the same to the caller, which drops
    // the message in both cases.
    QString text;
    if (!message.getText(0, text))
        return false;
    return document.fromXml(text);
}

}  // namespace

// Builds a handler that parses into a new document for each message, so nothing carries over from
// an earlier push, and emits the given signal only when parsing succeeded. The lambda captures
// this and must not outlive the client.
template <typename Document, typename Signal>
CClientApi::Handler CClientApi::documentHandler(Signal signal) {
    return [this, signal](CPqzMessage& message) {
        Document document;
        if (readDocument(message, document))
            Q_EMIT(this->*signal)(document);
    };
}

// Wraps a member function in the table's handler type, for messages that need more than parsing
// one document.
CClientApi::Handler CClientApi::memberHandler(void (CClientApi::*handler)(CPqzMessage&)) {
    return [this, handler](CPqzMessage& message) { (this->*handler)(message); };
}

// The table decides which pushes are understood: OID 3004, for example, is parsed as a CLamp and
// leaves as updateLampChange. An OID without a row is logged and dropped, so supporting a new push
// starts with a row here.
CClientApi::CClientApi(QObject* parent)
    : CPqzClientBase(parent, EventMode), m_webUpload(new CWebUpload(this)), m_webDownload(new CWebDownload(this)),
      m_updateHandlers{
          {9000, memberHandler(&CClientApi::handleLog)},
          {2011, memberHandler(&CClientApi::handleStatus)},
          {3004, documentHandler<CLamp>(&CClientApi::updateLampChange)},
          {3505, documentHandler<CUpgradeStatusItems>(&CClientApi::updateUpgradeStatus)},
          {54, documentHandler<CIngestStatus>(&CClientApi::updateIngestStatus)},
          {9005, documentHandler<CMcgd>(&CClientApi::updateMcgd)},
          {9004, documentHandler<CTcgd>(&CClientApi::updateTcgd)},
          {9006, documentHandler<C3DSetup>(&CClientApi::update3DSetup)},
          {9007, memberHandler(&CClientApi::handleFile)},
          {9009, documentHandler<CScreenFileSetup>(&CClientApi::updateScreenFileSetupData)},
          {9008, documentHandler<CSource>(&CClientApi::updateSource)},
          {9010, documentHandler<CAutomationStatus>(&CClientApi::updateAutomationStatus)},
          {9011, memberHandler(&CClientApi::handleMultiProjStatus)},
          {9012, memberHandler(&CClientApi::handleSerialApiMsg)},
          {9013, documentHandler<CLuminance>(&CClientApi::updateLuminance)},
      } {
    m_noResponseCount = 0;
    // A queued connection stores copies of its arguments through Qt's meta-type system, so the
    // types are registered before any such signal can be emitted.
    registerDataObjectMetaTypes();
    qRegisterMetaType<CPqzMessage>("LibKelvra::CPqzMessage");
    qRegisterMetaType<LibKelvra::SLogEntryData>("LibKelvra::CLogManager::SLogEntry");
    qRegisterMetaType<EFileTypes>("LibClientApi::EFileTypes");
    // Queued, so handlers run later from the event loop of this object's thread and not inside the
    // code that received the message. Without a running event loop there, no update signal comes
    // out.
    connect(this, &CClientApi::update, this, &CClientApi::delayedUpdate, Qt::QueuedConnection);
}

CClientApi::~CClientApi() = default;

// Taken from the handler table, so the list cannot drift from what is really handled.
QList<int> CClientApi::updateOids() const {
    QList<int> oids;
    for (const auto& entry : m_updateHandlers)
        oids.append(entry.first);
    return oids;
}

// Returns a copy made under the lock, which callers can read at leisure while handleStatus goes on
// merging.
CStatusList CClientApi::statusCache() const {
    std::lock_guard<std::mutex> lock(m_statusMutex);
    return m_statusCache;
}

CResultCode CClientApi::sendAndWait(CPqzMessage& request, CPqzMessage& answer, int timeoutMs) {
    const CResultCode result = sendAndWaitForResponse(request, answer, timeoutMs);
    if (result == ClientCodes::NoResponse) {
        // Counts failures in a row. The first five are silent; the sixth, and each further one,
        // emits clientNonResponsive. Any other result, even an error, sets the count back to 0,
        // because it is not a missing answer.
        if (++m_noResponseCount > 5) {
            qDebug().noquote() << QStringLiteral("Mesg got no response 5 times: %1").arg(request.oid());
            Q_EMIT clientNonResponsive();
        }
    } else {
        m_noResponseCount = 0;
    }
    return result;
}

void CClientApi::setIODevice(QIODevice* device) {
    // Cleared before the base class takes the device, so nothing that call sets off sees the flag
    // of the previous connection.
    m_statusListSignalled = false;
    CPqzClientBase::setIODevice(device);
}

void CClientApi::disconnected() {
    m_statusListSignalled = false;
}

void CClientApi::onProcessUpdateMessage(const CPqzMessage& message) {
    // Filters before queueing, so an unknown OID costs one lookup and a debug entry.
    if (m_updateHandlers.find(message.oid()) == m_updateHandlers.end()) {
        CLogManager::instance().log(__FILE__, "LibClientApi::CClientApi::onProcessUpdateMessage", __LINE__, 0, 0,
                                    CLogManager::Debug, "No client receive handler is registered for OID [%d].",
                                    static_cast<int>(message.oid()));
        return;
    }
    Q_EMIT update(message);
}

// Takes its own copy because handlers want a modifiable message. The lookup is repeated since only
// the message travels through the signal, not the handler found earlier.
void CClientApi::delayedUpdate(CPqzMessage msg) {
    const auto handler = m_updateHandlers.find(msg.oid());
    if (handler != m_updateHandlers.end())
        handler->second(msg);
}

CResultCode CClientApi::exchange(CPqzMessage& request, CPqzMessage& answer, int timeoutMs) {
    send(request, CPqzMessage::VERSION_2, false);
    // Uses sendAndWait, not the base class call, so that unanswered exchanges count towards
    // clientNonResponsive.
    return sendAndWait(request, answer, timeoutMs);
}

CResultCode CClientApi::exchange(CPqzMessage& request, int timeoutMs) {
    // For requests where only the result code matters; the answer is discarded.
    CPqzMessage answer;
    return exchange(request, answer, timeoutMs);
}

// Blocks the caller until the upload ends, with no time-out of its own. The local event loop keeps
// delivering events meanwhile, so queued updates and other slots can run before this returns. The
// device must stay valid for the whole call.
CResultCode CClientApi::httpUploadData(const QString& url, const QString& location, QIODevice* device,
                                       const QString& fileName) {
    const QByteArray name = fileName.toLatin1();
    QEventLoop loop;
    if (!m_webUpload->upload(url, location, device, fileName)) {
        CLogManager::instance().log(__FILE__, "LibClientApi::CClientApi::httpUploadData", __LINE__, 0, 0,
                                    CLogManager::Debug, "Error in starting the upload of file: %s", name.constData());
        return ClientCodes::code(ClientCodes::UploadNotStarted);
    }
    connect(m_webUpload, &CWebUpload::finished, &loop, &QEventLoop::quit);
    // The state is tested before the loop is entered, so an upload that finished before the
    // connection was made does not leave the loop waiting for a signal already gone. It is tested
    // again after each quit.
    while (!m_webUpload->isFinished())
        loop.exec();
    if (m_webUpload->hasError()) {
        CLogManager::instance().log(__FILE__, "LibClientApi::CClientApi::httpUploadData", __LINE__, 0, 0,
                                    CLogManager::Debug, "Error in uploading the file: %s", name.constData());
        CLogManager::instance().log(__FILE__, "LibClientApi::CClientApi::httpUploadData", __LINE__, 0, 0,
                                    CLogManager::Debug, "Upload failure: %s",
                                    m_webUpload->errorString().toUtf8().constData());
        return ClientCodes::code(ClientCodes::UploadFailed);
    }
    return ClientCodes::code(ClientCodes::Success);
}

// Update handlers: each reads the pushed message and emits one signal with a copy.

void CClientApi::handleLog(CPqzMessage& message) {
    // Parameters 0 to 5 are time, function, line, type, level and message. The getters' results
    // are not checked, so an entry is emitted in any case, and the numbers start at 0 for that
    // reason.
    LibKelvra::SLogEntryData entry;
    std::int64_t time = 0;
    std::int32_t line = 0, typeId = 0, level = 0;
    message.getInt64(0, time);
    message.getStdString(1, entry.function);
    message.getInt32(2, line);
    message.getInt32(3, typeId);
    message.getInt32(4, level);
    message.getStdString(5, entry.message);
    entry.time = time;
    entry.line = line;
    entry.typeId = static_cast<std::uint32_t>(typeId);
    entry.level = level;
    Q_EMIT updateLog(entry);
}

void CClientApi::handleStatus(CPqzMessage& message) {
    QString text;
    message.getUtf8Text(0, text);
    CStatusList received;
    // Text that does not parse leaves the cache untouched and emits nothing.
    if (!received.fromXml(text))
        return;
    {
        std::lock_guard<std::mutex> lock(m_statusMutex);
        m_statusCache.update(received);
    }
    // Emitted after the lock is released: a directly connected slot may call statusCache(), which
    // would deadlock on the same mutex. The signal carries only the items just received, not the
    // merged cache.
    Q_EMIT updateStatus(received);
}

void CClientApi::handleFile(CPqzMessage& message) {
    // The name is the projector's and is passed on as data: it is never opened as a path here.
    std::int32_t type = 0;
    QString content;
    QString name;
    if (!message.getInt32(0, type) || !message.getText(1, content) || !message.getText(2, name))
        return;
    // The content arrives as Base64, so "SGk=" is passed on as the two bytes "Hi". The type is
    // cast without a range check, and receivers must expect values that match no enumerator.
    Q_EMIT updateFile(static_cast<EFileTypes>(type), QByteArray::fromBase64(content.toLatin1()), name);
}

void CClientApi::handleMultiProjStatus(CPqzMessage& message) {
    QString text;
    if (!message.getUtf8Text(0, text))
        return;
    CMultiProjStatus document;
    // Emptied first so that the list holds only secondaries found in this message. The document is
    // also given the raw text before it is parsed.
    document.secondaries().clear();
    document.setXmlText(text);
    if (document.fromXml(text))
        Q_EMIT updateMultiProjStatus(document);
}

void CClientApi::handleSerialApiMsg(CPqzMessage& message) {
    qDebug() << "CCLient processMsg_UpdateSerialApiMsg";
    QString text;
    if (message.getText(0, text))
        Q_EMIT updateSerialApiMsg(text);
}

}  // namespace LibClientApi
