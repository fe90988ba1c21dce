#pragma once

#include "DeviceManager/Kelvra/clientapi/LogManager.h"
#include "DeviceManager/Kelvra/clientapi/PqzClientBase.h"
#include "DeviceManager/Kelvra/clientapi/api/IBackupRestoreApi.h"
#include "DeviceManager/Kelvra/clientapi/api/IBasicProjectorControlApi.h"
#include "DeviceManager/Kelvra/clientapi/api/IFileManagementApi.h"
#include "DeviceManager/Kelvra/clientapi/api/IMarriageApi.h"
#include "DeviceManager/Kelvra/clientapi/api/IMultiProjectorApi.h"
#include "DeviceManager/Kelvra/clientapi/api/IScreenApi.h"
#include "DeviceManager/Kelvra/clientapi/api/ISourceApi.h"
#include "DeviceManager/Kelvra/clientapi/api/IStatusApi.h"
#include "DeviceManager/Kelvra/clientapi/api/IUpgradeApi.h"
#include "DeviceManager/Kelvra/clientapi/api/IUserAccessControlApi.h"
#include "DeviceManager/Kelvra/clientapi/api/IUsersApi.h"
#include "DeviceManager/Kelvra/clientapi/data/3DSetup.h"
#include "DeviceManager/Kelvra/clientapi/data/AutomationStatus.h"
#include "DeviceManager/Kelvra/clientapi/data/ColourGamut.h"
#include "DeviceManager/Kelvra/clientapi/data/IngestStatus.h"
#include "DeviceManager/Kelvra/clientapi/data/Lamp.h"
#include "DeviceManager/Kelvra/clientapi/data/Luminance.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QPoint>
#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>

class QIODevice;

namespace LibClientApi {

class CWebDownload;
class CWebUpload;

/// The kind of a file that the projector pushes; the projector's number, passed on unchanged.
enum EFileTypes : int {};

/// The second projector family's client: the PQZ transport and the projector's remote API in
/// one object. Every operation is one request and answer and returns a result code; nothing
/// throws. Unsolicited updates become the signals below, delivered from the event loop.
///
/// Thread rule: the object, its socket and its HTTP transfers belong to the thread it lives on,
/// and with this class alone every operation is called there. A derived class whose `send` and
/// `sendAndWait` hand their call to that thread (blocking until it ran) may call operations
/// from any thread: the status cache is guarded by its own mutex and the flags are atomic.
class CClientApi : public LibKelvra::CPqzClientBase,
                   public IBasicProjectorControlApi,
                   public IStatusApi,
                   public IUserAccessControlApi,
                   public IUsersApi,
                   public IBackupRestoreApi,
                   public IFileManagementApi,
                   public IMarriageApi,
                   public IUpgradeApi,
                   public IMultiProjectorApi,
                   public IScreenApi,
                   public ISourceApi {
    Q_OBJECT
public:
    /// Time limit of a request unless its operation names another.
    static constexpr int kDefaultTimeoutMs = 5000;

    explicit CClientApi(QObject* parent = nullptr);
    ~CClientApi() override;

    /// Waits for the answer to `request`, sent just before with `send`, and counts requests
    /// left unanswered: above five in a row it reports the client as not responsive.
    virtual LibKelvra::CResultCode sendAndWait(LibKelvra::CPqzMessage& request, LibKelvra::CPqzMessage& answer,
                                               int timeoutMs);
    /// Attaches or detaches; the next status read fetches and signals the whole list again.
    void setIODevice(QIODevice* device) override;
    /// Queues the update for its handler; an OID without one is logged and dropped.
    void onProcessUpdateMessage(const LibKelvra::CPqzMessage& message) override;

    /// The protocol version of the login request and its frame (2 from construction).
    int protocolVersion() const { return m_protocolVersion.load(); }
    void setProtocolVersion(int version) { m_protocolVersion.store(version); }
    /// The OIDs of pushed messages that have a handler.
    QList<int> updateOids() const;
    /// A copy of the status cache.
    LibKelvra::CStatusList statusCache() const;
    CWebUpload* webUpload() const { return m_webUpload; }
    CWebDownload* webDownload() const { return m_webDownload; }

    /// Posts `device`'s content as `fileName` to the projector's upload script at `url` and waits
    /// (in a local event loop) for the end: 301 when it does not start, 300 when it fails.
    /// Called on the client's thread.
    LibKelvra::CResultCode httpUploadData(const QString& url, const QString& location, QIODevice* device,
                                          const QString& fileName);

    // Requests that the projector device calls directly.
    /// Boxes at `points` of `width` x `height` in the colour 0xRRGGBB.
    LibKelvra::CResultCode drawTestPatternBoxes(const QList<QPoint>& points, quint16 width, quint16 height,
                                                quint32 colour, bool flag);
    /// `value` may be null.
    LibKelvra::CResultCode request4029(quint8* value);
    LibKelvra::CResultCode request1063(qint32 value, bool flag);
    LibKelvra::CResultCode request8060();
    LibKelvra::CResultCode request4030(const QString& first, const QString& second);
    LibKelvra::CResultCode lampRequest3003(QString first, QString second, QString third, qint32 value1, qint32 value2);
    LibKelvra::CResultCode lampRequest3013(QString first, QString second);
    LibKelvra::CResultCode lampRequest3007(bool mode, qint32 value1, qint32 value2);
    /// The mode on with the two values.
    LibKelvra::CResultCode lampRequest3007(qint32 value1, qint32 value2) {
        return lampRequest3007(true, value1, value2);
    }
    /// The mode off.
    LibKelvra::CResultCode lampRequest3007() { return lampRequest3007(false, 0, 0); }
    LibKelvra::CResultCode testPatternRequest1028(bool flag1, bool flag2, bool flag3, quint32 value1, quint32 value2,
                                                  bool flag4, bool flag5);
    /// With 0 as the first value.
    LibKelvra::CResultCode testPatternRequest1028(bool flag1, bool flag2, bool flag3, quint32 value, bool flag4,
                                                  bool flag5) {
        return testPatternRequest1028(flag1, flag2, flag3, 0, value, flag4, flag5);
    }
    /// Adds the answer's named values to `values` (may be null), replacing those of the same name.
    LibKelvra::CResultCode testPatternRequest1035(quint8 selector, QMap<QString, int>* values);
    LibKelvra::CResultCode testPatternRequest1035Kind2(QMap<QString, int>* values) {
        return testPatternRequest1035(2, values);
    }
    LibKelvra::CResultCode testPatternRequest1035Kind3(QMap<QString, int>* values) {
        return testPatternRequest1035(3, values);
    }
    LibKelvra::CResultCode playbackRequest63(quint64 value);
    LibKelvra::CResultCode playbackRequest63() { return playbackRequest63(0); }

    // IBasicProjectorControlApi
    LibKelvra::CResultCode basicControlRequest30(bool flag) override;
    LibKelvra::CResultCode setLampPower(bool on) override;
    LibKelvra::CResultCode setShutter(bool closed) override;
    LibKelvra::CResultCode basicControlRequest1029() override;
    LibKelvra::CResultCode basicControlRequest1036(const QString& text) override;
    // IStatusApi
    LibKelvra::CResultCode signalCachedStatusItem(int id) override;
    LibKelvra::CResultCode statusRequest1305(const QString& text) override;
    LibKelvra::CResultCode getStatusItem(int id, LibKelvra::CStatusItem* item, bool cachedOnly) override;
    LibKelvra::CResultCode getStatusList(LibKelvra::CStatusList* list) override;
    // IUserAccessControlApi
    LibKelvra::CResultCode login(const QString& user, const QString& password, qint32* answer = nullptr) override;
    LibKelvra::CResultCode accessCall1003() override;
    LibKelvra::CResultCode accessCall1006(const QString& first, const QString& second,
                                          qint32* answer = nullptr) override;
    // IUsersApi
    LibKelvra::CResultCode usersCall1004(CXmlConfigBase* document) override;
    LibKelvra::CResultCode usersCall1000(const QString& first, const QString& second, qint32 value) override;
    LibKelvra::CResultCode usersCall1005(const QString& first, const QString& second, const QString& third,
                                         qint32 value) override;
    LibKelvra::CResultCode usersCall1001(const QString& text) override;
    // IBackupRestoreApi
    LibKelvra::CResultCode backupRequest1012(quint64 value, bool flag) override;
    LibKelvra::CResultCode backupRequest1013(const QString& text) override;
    LibKelvra::CResultCode backupRequest1014(const QString& text, quint64 value) override;
    LibKelvra::CResultCode backupRequest1015(const QString& text, qint64* value) override;
    LibKelvra::CResultCode backupRequest2200(const QString& text) override;
    LibKelvra::CResultCode backupRequest2201(bool flag, const QString& text, bool* firstFlag, bool* secondFlag,
                                             QString* firstText, QString* secondText) override;
    // IFileManagementApi
    LibKelvra::CResultCode fileRequest3514(qint32 fileType, const QString& text, bool* listed,
                                           CFileList* list) override;
    LibKelvra::CResultCode getFileList(qint32 fileType, CFileList* list) override;
    LibKelvra::CResultCode deleteFile(qint32 fileType, const QString& fileName) override;
    LibKelvra::CResultCode saveFile(qint32 fileType, const QString& fileName) override;
    LibKelvra::CResultCode uploadFile(qint32 fileType, const QString& fileName, const QByteArray& content) override;
    LibKelvra::CResultCode selectFile(qint32 fileType, const QString& fileName) override;
    LibKelvra::CResultCode fileRequest1049(qint32 fileType, const QString& fileName) override;
    LibKelvra::CResultCode fileRequest1018(qint32 fileType, const QString& fileName, bool* flag) override;
    LibKelvra::CResultCode revertFile(const QString& fileName) override;
    // IMarriageApi
    LibKelvra::CResultCode marriageRequest1210(const QString& first, const QString& second) override;
    LibKelvra::CResultCode marriageRequest1211() override;
    // IUpgradeApi
    LibKelvra::CResultCode upgradeRequest3500(const QString& package, qint32 value) override;
    LibKelvra::CResultCode getUpgradeStatus(CUpgradeStatusItems* status) override;
    LibKelvra::CResultCode getUpgradeDetails(const QString& package, CUpgradeDetails* details) override;
    LibKelvra::CResultCode upgradeRequest3506() override;
    // IMultiProjectorApi
    LibKelvra::CResultCode multiProjectorRequest4003(CXmlConfigBase* document) override;
    LibKelvra::CResultCode multiProjectorRequest4004(CXmlConfigBase* document) override;
    LibKelvra::CResultCode multiProjectorRequest4005(CXmlConfigBase* document) override;
    // IScreenApi
    LibKelvra::CResultCode getScreenFileSetup(const QString& name, CScreenFileSetup* setup) override;
    LibKelvra::CResultCode screenRequest4009(CXmlConfigBase* document) override;
    // ISourceApi
    LibKelvra::CResultCode sourceRequest4014(const QString& name, CXmlConfigBase* document) override;
    LibKelvra::CResultCode sourceRequest4008(CXmlConfigBase* document) override;

Q_SIGNALS:
    void updateIngestStatus(LibClientApi::CIngestStatus statusItems);
    void updateUpgradeStatus(LibClientApi::CUpgradeStatusItems upgradestatusItems) override;
    void updateStatus(LibKelvra::CStatusList statusItems) override;
    void updateLampChange(LibClientApi::CLamp newlamp);
    void updateSource(LibClientApi::CSource data) override;
    void updateMcgd(LibClientApi::CMcgd data);
    void updateTcgd(LibClientApi::CTcgd data);
    void update3DSetup(LibClientApi::C3DSetup data);
    void updateScreenFileSetupData(const LibClientApi::CScreenFileSetup& data) override;
    void updateMultiProjStatus(LibClientApi::CMultiProjStatus status) override;
    void updateSerialApiMsg(QString stMessage) override;
    void updateLog(LibKelvra::CLogManager::SLogEntry logEntry);
    void updateFile(LibClientApi::EFileTypes type, QByteArray file, QString name);
    void updateAutomationStatus(LibClientApi::CAutomationStatus status);
    void updateLuminance(LibClientApi::CLuminance luminance);
    /// Every pushed message that has a handler, before the handler runs.
    void update(LibKelvra::CPqzMessage msg);
    void newWarpFileAdded(QString filename);

public Q_SLOTS:
    /// For the socket's owner: the next status read fetches and signals the whole list again.
    void disconnected();

private Q_SLOTS:
    void delayedUpdate(LibKelvra::CPqzMessage msg);

private:
    using Handler = std::function<void(LibKelvra::CPqzMessage&)>;

    /// A handler that reads parameter 0 into a fresh `Document` and emits `signal` with it when
    /// it parsed.
    template <typename Document, typename Signal>
    Handler documentHandler(Signal signal);
    Handler memberHandler(void (CClientApi::*handler)(LibKelvra::CPqzMessage&));

    /// One request without answer parameters read: send, wait, the result.
    LibKelvra::CResultCode exchange(LibKelvra::CPqzMessage& request, LibKelvra::CPqzMessage& answer,
                                    int timeoutMs = kDefaultTimeoutMs);
    LibKelvra::CResultCode exchange(LibKelvra::CPqzMessage& request, int timeoutMs = kDefaultTimeoutMs);
    /// When an answer's document is read into the caller's: after a success only (the caller's
    /// document may then be null), or after any exchange whose answer carries it as text (any
    /// text type, or those that `getUtf8Text` reads); the last two require the document.
    enum EDocumentRead { OnSuccess, AnyResultText, AnyResultUtf8 };
    /// A get request of `oid` (with `name` at 0 when given) whose answer's document goes to
    /// `document` by `rule`.
    LibKelvra::CResultCode requestDocument(std::uint16_t oid, const QString* name, CXmlConfigBase* document,
                                           EDocumentRead rule);
    /// A set request of `oid` carrying the required `document` at 0.
    LibKelvra::CResultCode sendDocument(std::uint16_t oid, CXmlConfigBase* document);

    void handleLog(LibKelvra::CPqzMessage& message);
    void handleStatus(LibKelvra::CPqzMessage& message);
    void handleFile(LibKelvra::CPqzMessage& message);
    void handleMultiProjStatus(LibKelvra::CPqzMessage& message);
    void handleSerialApiMsg(LibKelvra::CPqzMessage& message);

    std::atomic<int> m_protocolVersion{2};
    CWebUpload* m_webUpload;      // child
    CWebDownload* m_webDownload;  // child
    // Standard mutex rather than Qt's, so that the thread checker sees it; held around the cache
    // alone, never while waiting for an answer.
    mutable std::mutex m_statusMutex;
    LibKelvra::CStatusList m_statusCache;  // guarded by m_statusMutex
    std::atomic<bool> m_statusListSignalled{false};
    std::map<int, Handler> m_updateHandlers;  // filled at construction, then only read
};

}  // namespace LibClientApi

Q_DECLARE_METATYPE(LibKelvra::SLogEntryData)
Q_DECLARE_METATYPE(LibClientApi::EFileTypes)
