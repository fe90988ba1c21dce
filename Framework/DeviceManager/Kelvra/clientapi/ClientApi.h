#pragma once

#include "DeviceManager/Kelvra/clientapi/LogManager.h"
#include "DeviceManager/Kelvra/clientapi/PqzClientBase.h"
#include "DeviceManager/Kelvra/clientapi/api/I3DApi.h"
#include "DeviceManager/Kelvra/clientapi/api/IAtmosApi.h"
#include "DeviceManager/Kelvra/clientapi/api/IAudioApi.h"
#include "DeviceManager/Kelvra/clientapi/api/IAutomationApi.h"
#include "DeviceManager/Kelvra/clientapi/api/IBackupRestoreApi.h"
#include "DeviceManager/Kelvra/clientapi/api/IBasicProjectorControlApi.h"
#include "DeviceManager/Kelvra/clientapi/api/ICertificateApi.h"
#include "DeviceManager/Kelvra/clientapi/api/IChannelApi.h"
#include "DeviceManager/Kelvra/clientapi/api/IColourApi.h"
#include "DeviceManager/Kelvra/clientapi/api/IContentApi.h"
#include "DeviceManager/Kelvra/clientapi/api/IConvergenceApi.h"
#include "DeviceManager/Kelvra/clientapi/api/IDiagnosticApi.h"
#include "DeviceManager/Kelvra/clientapi/api/IEccApi.h"
#include "DeviceManager/Kelvra/clientapi/api/IFileManagementApi.h"
#include "DeviceManager/Kelvra/clientapi/api/IILSApi.h"
#include "DeviceManager/Kelvra/clientapi/api/IIngestApi.h"
#include "DeviceManager/Kelvra/clientapi/api/IInterrogatorApi.h"
#include "DeviceManager/Kelvra/clientapi/api/ILampApi.h"
#include "DeviceManager/Kelvra/clientapi/api/ILaserApi.h"
#include "DeviceManager/Kelvra/clientapi/api/ILaserBankApi.h"
#include "DeviceManager/Kelvra/clientapi/api/ILensApi.h"
#include "DeviceManager/Kelvra/clientapi/api/ILuminanceApi.h"
#include "DeviceManager/Kelvra/clientapi/api/IMarriageApi.h"
#include "DeviceManager/Kelvra/clientapi/api/IMultiProjectorApi.h"
#include "DeviceManager/Kelvra/clientapi/api/INetworkApi.h"
#include "DeviceManager/Kelvra/clientapi/api/IPlaybackApi.h"
#include "DeviceManager/Kelvra/clientapi/api/IPlaylistApi.h"
#include "DeviceManager/Kelvra/clientapi/api/IPreferenceApi.h"
#include "DeviceManager/Kelvra/clientapi/api/IRemoteDevicesApi.h"
#include "DeviceManager/Kelvra/clientapi/api/IRentalModeApi.h"
#include "DeviceManager/Kelvra/clientapi/api/ISNMPApi.h"
#include "DeviceManager/Kelvra/clientapi/api/IScheduleApi.h"
#include "DeviceManager/Kelvra/clientapi/api/IScreenApi.h"
#include "DeviceManager/Kelvra/clientapi/api/ISourceApi.h"
#include "DeviceManager/Kelvra/clientapi/api/IStatusApi.h"
#include "DeviceManager/Kelvra/clientapi/api/IStorageApi.h"
#include "DeviceManager/Kelvra/clientapi/api/ITestPatternApi.h"
#include "DeviceManager/Kelvra/clientapi/api/ITimeApi.h"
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
                   public INetworkApi,
                   public IBackupRestoreApi,
                   public IFileManagementApi,
                   public IILSApi,
                   public ILampApi,
                   public IAtmosApi,
                   public IAudioApi,
                   public ISNMPApi,
                   public IMarriageApi,
                   public ITestPatternApi,
                   public IChannelApi,
                   public I3DApi,
                   public ITimeApi,
                   public IUpgradeApi,
                   public IMultiProjectorApi,
                   public IScreenApi,
                   public ISourceApi,
                   public ICertificateApi,
                   public IConvergenceApi,
                   public IInterrogatorApi,
                   public IStorageApi,
                   public IAutomationApi,
                   public IScheduleApi,
                   public IPlaylistApi,
                   public IPlaybackApi,
                   public IColourApi,
                   public IIngestApi,
                   public IContentApi,
                   public IPreferenceApi,
                   public IRemoteDevicesApi,
                   public IDiagnosticApi,
                   public ILaserApi,
                   public ILaserBankApi,
                   public ILuminanceApi,
                   public ILensApi,
                   public IRentalModeApi,
                   public IEccApi {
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
    LibKelvra::CResultCode lampRequest3003(QString first, QString second, QString third, qint32 value1,
                                           qint32 value2) override;
    LibKelvra::CResultCode lampRequest3013(QString first, QString second) override;
    LibKelvra::CResultCode lampRequest3007(bool mode, qint32 value1, qint32 value2);
    /// The mode on with the two values.
    LibKelvra::CResultCode lampRequest3007(qint32 value1, qint32 value2) override {
        return lampRequest3007(true, value1, value2);
    }
    /// The mode off.
    LibKelvra::CResultCode lampRequest3007() override { return lampRequest3007(false, 0, 0); }
    LibKelvra::CResultCode testPatternRequest1028(bool flag1, bool flag2, bool flag3, quint32 value1, quint32 value2,
                                                  bool flag4, bool flag5);
    /// With 0 as the first value.
    LibKelvra::CResultCode testPatternRequest1028(bool flag1, bool flag2, bool flag3, quint32 value, bool flag4,
                                                  bool flag5) override {
        return testPatternRequest1028(flag1, flag2, flag3, 0, value, flag4, flag5);
    }
    /// Adds the answer's named values to `values` (may be null), replacing those of the same name.
    LibKelvra::CResultCode testPatternRequest1035(quint8 selector, QMap<QString, int>* values);
    LibKelvra::CResultCode testPatternRequest1035Kind2(QMap<QString, int>* values) override {
        return testPatternRequest1035(2, values);
    }
    LibKelvra::CResultCode testPatternRequest1035Kind3(QMap<QString, int>* values) override {
        return testPatternRequest1035(3, values);
    }
    LibKelvra::CResultCode playbackRequest63(quint64 value);
    LibKelvra::CResultCode playbackRequest63() override { return playbackRequest63(0); }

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

    // IStorageApi
    LibKelvra::CResultCode storageRequest1130(CXmlConfigBase* document) override;
    LibKelvra::CResultCode storageRequest1131(CXmlConfigBase* document) override;
    LibKelvra::CResultCode storageRequest1132(CXmlConfigBase* document) override;
    LibKelvra::CResultCode storageRequest1133(const QString& address, const QString& text1, const QString& text2,
                                              const QString& text3, QStringList* texts) override;
    LibKelvra::CResultCode storageRequest1134(CXmlConfigBase* document) override;
    LibKelvra::CResultCode storageRequest1135(const QString& address, const QString& text1, const QString& text2,
                                              const QString& text3, const QString& text4) override;
    LibKelvra::CResultCode storageRequest1308(const QString& address, qint32 value, const QString& text1,
                                              const QString& text2, const QString& text3) override;
    LibKelvra::CResultCode storageRequest1137() override;
    LibKelvra::CResultCode storageRequest1136(const QString& text) override;
    LibKelvra::CResultCode storageRequest1138(bool* flag, qint32* value1, qint32* value2, qint64* value3,
                                              qint64* value4) override;
    LibKelvra::CResultCode storageRequest1031(CXmlConfigBase* document, qint32 value) override;
    // ICertificateApi
    LibKelvra::CResultCode certificateRequest1202(QByteArray* bytes) override;
    LibKelvra::CResultCode certificateRequest1200(QByteArray* bytes) override;
    LibKelvra::CResultCode certificateRequest1203(QByteArray* bytes) override;
    LibKelvra::CResultCode certificateRequest1204(QByteArray* bytes) override;
    // IConvergenceApi
    LibKelvra::CResultCode convergenceRequest3100(QPoint point1, QPoint point2, QPoint point3) override;
    LibKelvra::CResultCode convergenceRequest3101(QPoint* point1, QPoint* point2, QPoint* point3) override;
    // IInterrogatorApi
    LibKelvra::CResultCode interrogatorRequest1010(qint32 value) override;
    LibKelvra::CResultCode interrogatorRequest1011() override;
    // IRentalModeApi
    LibKelvra::CResultCode rentalModeRequest1220(const QString& text) override;
    LibKelvra::CResultCode rentalModeRequest1221(CXmlConfigBase* document) override;
    LibKelvra::CResultCode rentalModeRequest1222(const QString& text) override;
    LibKelvra::CResultCode rentalModeRequest1223(const QString& text) override;
    LibKelvra::CResultCode rentalModeRequest1224(CXmlConfigBase* document) override;
    LibKelvra::CResultCode rentalModeRequest1225(CXmlConfigBase* document) override;
    // ILuminanceApi
    LibKelvra::CResultCode luminanceRequest4019(CXmlConfigBase* document) override;
    LibKelvra::CResultCode luminanceRequest4020(const QString& text, CXmlConfigBase* document) override;
    LibKelvra::CResultCode luminanceRequest8054(QString* text) override;
    // ILensApi
    LibKelvra::CResultCode lensRequest3030(QStringList* texts) override;
    LibKelvra::CResultCode lensRequest3031(const QString& text1, const QString& text2) override;
    // IEccApi
    LibKelvra::CResultCode eccRequest4025(quint8 value1, quint8 value2, quint8 value3) override;
    LibKelvra::CResultCode eccRequest4026(quint8 value1, quint16 value2, qint16 value3, qint16 value4) override;
    LibKelvra::CResultCode eccRequest4027(quint8 value, QPair<qint16, qint16>* pair1, QPair<qint16, qint16>* pair2,
                                          QPair<qint16, qint16>* pair3) override;
    LibKelvra::CResultCode eccRequest4035(quint8 value1, qint32* value2) override;
    LibKelvra::CResultCode eccRequest4028(quint8 value1, quint8 value2) override;
    // ILampApi
    LibKelvra::CResultCode lampRequest3001(CXmlConfigBase* document) override;
    LibKelvra::CResultCode lampRequest3011(const QString& text1, qint32 value, const QString& text2) override;
    LibKelvra::CResultCode lampRequest3005(CXmlConfigBase* document) override;
    LibKelvra::CResultCode lampRequest3018(const QString& text, CXmlConfigBase* document) override;
    LibKelvra::CResultCode lampRequest3019(QString* text) override;
    LibKelvra::CResultCode lampRequest3006(quint8 value) override;
    LibKelvra::CResultCode lampRequest1040(bool flag) override;
    LibKelvra::CResultCode lampRequest1041() override;
    LibKelvra::CResultCode lampRequest1045(bool flag1, bool flag2) override;
    LibKelvra::CResultCode lampRequest1046(bool flag1, bool flag2) override;
    LibKelvra::CResultCode lampRequest1047(bool flag1, bool flag2) override;
    LibKelvra::CResultCode lampRequest1042(qint32 value) override;
    LibKelvra::CResultCode lampRequest1043(qint32 value) override;
    LibKelvra::CResultCode lampRequest1044(qint32 value) override;
    // IILSApi
    LibKelvra::CResultCode ilsRequest1064(bool flag1, bool flag2) override;
    LibKelvra::CResultCode ilsRequest1065(bool flag1, bool flag2) override;
    LibKelvra::CResultCode ilsRequest1066(bool flag1, bool flag2) override;
    LibKelvra::CResultCode ilsRequest1067(bool flag1, bool flag2) override;
    LibKelvra::CResultCode ilsRequest1068() override;
    LibKelvra::CResultCode ilsRequest1069() override;
    LibKelvra::CResultCode ilsRequest1060(qint32 value) override;
    LibKelvra::CResultCode ilsRequest1061(qint32 value) override;
    LibKelvra::CResultCode ilsRequest1062(qint32 value) override;
    LibKelvra::CResultCode ilsRequest1063(qint32 value) override;
    // ITestPatternApi
    LibKelvra::CResultCode testPatternRequest1025(const QString& text) override;
    LibKelvra::CResultCode testPatternRequest1033(quint8 value1, quint8 value2, bool flag1, bool flag2, bool flag3,
                                                  double value3, quint32 value4, quint32 value5) override;
    LibKelvra::CResultCode testPatternRequest1037(quint8 value, STestPatternValues* values) override;
    // IChannelApi
    LibKelvra::CResultCode channelRequest220(CXmlConfigBase* document) override;
    LibKelvra::CResultCode channelRequest221(const QString& text, CXmlConfigBase* document, bool flag) override;
    LibKelvra::CResultCode channelRequest222(const QString& text, CXmlConfigBase* document) override;
    LibKelvra::CResultCode channelRequest223(const QString& text, quint32 value) override;
    // I3DApi
    LibKelvra::CResultCode getSupported3DSettings(QStringList* frameRates, QStringList* syncPolarities) override;
    LibKelvra::CResultCode threeDRequest1032(const QString& text, CXmlConfigBase* document) override;
    LibKelvra::CResultCode threeDRequest4002(CXmlConfigBase* document) override;
    // INetworkApi
    LibKelvra::CResultCode networkRequest1090(CXmlConfigBase* document) override;
    LibKelvra::CResultCode networkRequest1091(CXmlConfigBase* document) override;
    LibKelvra::CResultCode networkRequest1092(CXmlConfigBase* document) override;
    // ISNMPApi
    LibKelvra::CResultCode snmpRequest4017(CXmlConfigBase* document) override;
    LibKelvra::CResultCode snmpRequest4016(CXmlConfigBase* document) override;
    LibKelvra::CResultCode snmpRequest4018(QString* text) override;
    LibKelvra::CResultCode snmpRequest4021(const QString& text, QMap<qint32, QVector<qint32>>* table) override;
    // ITimeApi
    LibKelvra::CResultCode timeRequest1111(CXmlConfigBase* document) override;
    LibKelvra::CResultCode timeRequest1110(CXmlConfigBase* document) override;
    LibKelvra::CResultCode timeRequest1114(CXmlConfigBase* document) override;
    LibKelvra::CResultCode timeRequest1113(CXmlConfigBase* document) override;
    LibKelvra::CResultCode timeRequest1115(qint64 value) override;
    LibKelvra::CResultCode timeRequest1112(QDateTime* first, QDateTime* second, QDateTime* third) override;
    LibKelvra::CResultCode timeRequest1116(const QString& address) override;
    LibKelvra::CResultCode timeRequest1117() override;
    // IAudioApi
    LibKelvra::CResultCode audioRequest2104(const QString& text, CXmlConfigBase* document) override;
    LibKelvra::CResultCode audioRequest2105(const QString& text, CXmlConfigBase* document) override;
    LibKelvra::CResultCode audioRequest2102(CXmlConfigBase* document) override;
    LibKelvra::CResultCode audioRequest2103(CXmlConfigBase* document) override;
    LibKelvra::CResultCode audioRequest2106(quint8 value) override;
    LibKelvra::CResultCode audioRequest2100(CXmlConfigBase* document) override;
    LibKelvra::CResultCode audioRequest2101(CXmlConfigBase* document) override;
    // IAtmosApi
    LibKelvra::CResultCode atmosRequest1306(bool flag, const QString& address1, const QString& address2) override;
    LibKelvra::CResultCode atmosRequest1307() override;
    // IScheduleApi
    LibKelvra::CResultCode scheduleRequest205(const QDateTime& dateTime1, const QDateTime& dateTime2) override;
    LibKelvra::CResultCode scheduleRequest200(const QDateTime& dateTime1, const QDateTime& dateTime2,
                                              CXmlConfigBase* document, bool flag) override;
    LibKelvra::CResultCode scheduleRequest204(const QDateTime& dateTime, const QDate& date, const QStringList& texts,
                                              quint8 value1, quint8 value2, quint8 value3, const QString& text1,
                                              const QString& text2, const QString& text3, const QString& text4,
                                              bool flag) override;
    LibKelvra::CResultCode scheduleRequest206(const QDate& date1, const QDate& date2, const QDate& date3) override;
    LibKelvra::CResultCode scheduleRequest206(const QDate& date1, const QDate& date2, const QDate& date3,
                                              const QStringList& texts) override;
    LibKelvra::CResultCode scheduleRequest207(CXmlConfigBase* document) override;
    LibKelvra::CResultCode scheduleRequest208(bool flag) override;
    LibKelvra::CResultCode scheduleRequest203(const QString& text) override;
    // IPlaylistApi
    LibKelvra::CResultCode playlistRequest148(CXmlConfigBase* document) override;
    LibKelvra::CResultCode playlistRequest43(const QString& text, CXmlConfigBase* document) override;
    LibKelvra::CResultCode playlistRequest44(CXmlConfigBase* document, bool flag) override;
    LibKelvra::CResultCode playlistRequest42(const QString& text) override;
    // IPlaybackApi
    LibKelvra::CResultCode playbackRequest64() override;
    LibKelvra::CResultCode playbackRequest65() override;
    LibKelvra::CResultCode playbackRequest66(quint64 value) override;
    LibKelvra::CResultCode playbackRequest111() override;
    LibKelvra::CResultCode playbackRequest110(bool flag) override;
    LibKelvra::CResultCode playbackRequest61(const QString& text, qint32 value) override;
    LibKelvra::CResultCode playbackRequest69() override;
    // IAutomationApi
    LibKelvra::CResultCode automationRequest301(CXmlConfigBase* document) override;
    LibKelvra::CResultCode automationRequest306(CXmlConfigBase* document, bool flag) override;
    LibKelvra::CResultCode automationRequest322(const QString& text, QStringList* texts) override;
    LibKelvra::CResultCode automationRequest311(CXmlConfigBase* document) override;
    LibKelvra::CResultCode automationRequest302(CXmlConfigBase* document) override;
    LibKelvra::CResultCode automationRequest310(const QString& text) override;
    LibKelvra::CResultCode automationRequest325(const QString& text) override;
    LibKelvra::CResultCode automationRequest303(CXmlConfigBase* document) override;
    LibKelvra::CResultCode automationRequest308(CXmlConfigBase* document) override;
    LibKelvra::CResultCode automationRequest300(CXmlConfigBase* document) override;
    LibKelvra::CResultCode automationRequest327(const QString& text) override;
    LibKelvra::CResultCode automationRequest305(CXmlConfigBase* document) override;
    LibKelvra::CResultCode automationRequest312(const QString& text1, const QString& text2,
                                                const QString& text3) override;
    LibKelvra::CResultCode automationRequest304(CXmlConfigBase* document) override;
    // IColourApi
    LibKelvra::CResultCode colourRequest4012(const QString& text, CXmlConfigBase* document) override;
    LibKelvra::CResultCode colourRequest4013(const QString& text, CXmlConfigBase* document) override;
    LibKelvra::CResultCode colourRequest4000(CXmlConfigBase* document, quint8 value) override;
    LibKelvra::CResultCode colourRequest4001(CXmlConfigBase* document) override;
    LibKelvra::CResultCode colourRequest4022(const QString& text, CXmlConfigBase* document) override;
    // IPreferenceApi
    LibKelvra::CResultCode preferenceRequest4007(qint32 value, const QString& text) override;
    LibKelvra::CResultCode preferenceRequest4006(qint32 value1, qint32 value2) override;
    LibKelvra::CResultCode preferenceRequest1139(qint32 value) override;
    LibKelvra::CResultCode preferenceRequest1140(qint32* value) override;
    LibKelvra::CResultCode preferenceRequest1141(QMap<int, QString>* names) override;
    LibKelvra::CResultCode preferenceRequest4216(bool flag) override;
    LibKelvra::CResultCode preferenceRequest4217(const QString& text) override;
    LibKelvra::CResultCode preferenceRequest4218(qint32 value) override;
    // IIngestApi
    LibKelvra::CResultCode ingestRequest147(const QString& text) override;
    LibKelvra::CResultCode ingestRequest166(const QString& address, const QString& text1, const QString& text2,
                                            qint32 value1, const QString& text3, qint32 value2) override;
    LibKelvra::CResultCode ingestRequest52(CXmlConfigBase* document) override;
    LibKelvra::CResultCode ingestRequest167(CXmlConfigBase* document) override;
    LibKelvra::CResultCode ingestRequest53(const QString& text1, const QString& text2) override;
    LibKelvra::CResultCode ingestRequest168(const QString& address, const QString& text1, const QString& text2,
                                            qint32 value1, const QString& text3, const QString& text4,
                                            qint32 value2) override;
    LibKelvra::CResultCode ingestRequest56() override;
    LibKelvra::CResultCode ingestRequest55(const QString& text) override;
    LibKelvra::CResultCode ingestRequest46(const QStringList& texts) override;
    LibKelvra::CResultCode ingestRequest47(const QStringList& texts) override;
    LibKelvra::CResultCode ingestRequest54(CXmlConfigBase* document) override;
    LibKelvra::CResultCode ingestRequest169(CXmlConfigBase* document) override;
    // IContentApi
    LibKelvra::CResultCode contentRequest41(qint32 value, CXmlConfigBase* document) override;
    LibKelvra::CResultCode contentRequest45() override;
    LibKelvra::CResultCode contentRequest42(const QString& text) override;
    LibKelvra::CResultCode contentRequest58(const QString& text, CXmlConfigBase* document) override;
    LibKelvra::CResultCode contentRequest60(const QString& id, CXmlConfigBase* document) override;
    LibKelvra::CResultCode contentRequest136(const QString& text, bool* flag) override;
    LibKelvra::CResultCode contentRequest135(const QString& text, bool* flag) override;
    LibKelvra::CResultCode contentRequest62(const QString& text, qint32* value) override;
    LibKelvra::CResultCode contentRequest48(const QStringList& texts) override;
    LibKelvra::CResultCode contentRequest49(const QStringList& texts) override;
    LibKelvra::CResultCode contentRequest50(const QString& text) override;
    LibKelvra::CResultCode contentRequest51() override;
    LibKelvra::CResultCode contentRequest50() override;
    LibKelvra::CResultCode contentRequest144() override;
    LibKelvra::CResultCode contentRequest170() override;
    LibKelvra::CResultCode contentRequest171() override;
    LibKelvra::CResultCode contentRequest172(CXmlConfigBase* document) override;
    LibKelvra::CResultCode contentRequest173() override;
    // IDiagnosticApi
    LibKelvra::CResultCode diagnosticRequest1081(const QDate& firstDate, const QDate& lastDate, quint32 value,
                                                 QString* text, const QStringList& texts1,
                                                 const QStringList& texts2) override;
    LibKelvra::CResultCode diagnosticRequest1080(quint32 value1, quint32 value2, const QString& text1,
                                                 const QString& text2) override;
    LibKelvra::CResultCode diagnosticRequest1082() override;
    LibKelvra::CResultCode diagnosticRequest5003(const QStringList& texts) override;
    LibKelvra::CResultCode diagnosticRequest5004(QStringList* texts) override;
    LibKelvra::CResultCode diagnosticRequest3102(bool* flag) override;
    LibKelvra::CResultCode diagnosticRequest3103(bool flag) override;
    LibKelvra::CResultCode diagnosticRequest3104(bool* flag) override;
    LibKelvra::CResultCode diagnosticRequest3105(bool flag) override;
    LibKelvra::CResultCode diagnosticRequest3106(bool* flag) override;
    LibKelvra::CResultCode diagnosticRequest3107(bool flag) override;
    LibKelvra::CResultCode diagnosticRequest3108(qint32 value1, qint32 value2, CXmlConfigBase* document) override;
    LibKelvra::CResultCode diagnosticRequest4023(qint32 value1, qint32 value2, qint32 value3, qint32 value4) override;
    LibKelvra::CResultCode getFanInformation(QVector<CFanDeviceDetail>* fans) override;
    LibKelvra::CResultCode getClosedLoopInformation(QList<CClosedFanControl>* controls) override;
    LibKelvra::CResultCode diagnosticRequest4032(CXmlConfigBase* document) override;
    LibKelvra::CResultCode diagnosticRequest4033(quint32 value) override;
    LibKelvra::CResultCode diagnosticRequest4034(bool flag) override;
    // IRemoteDevicesApi
    LibKelvra::CResultCode remoteDevicesRequest3015(CXmlConfigBase* document) override;
    LibKelvra::CResultCode remoteDevicesRequest3016(CXmlConfigBase* document) override;
    LibKelvra::CResultCode remoteDevicesRequest3017(const QString& text) override;
    // ILaserApi
    LibKelvra::CResultCode laserRequest4210(CXmlConfigBase* document) override;
    LibKelvra::CResultCode laserRequest4211(const QString& text, LibKelvra::CStatusList* list) override;
    LibKelvra::CResultCode laserRequest4212(CXmlConfigBase* document) override;
    LibKelvra::CResultCode laserRequest4200(const QString& text, CXmlConfigBase* document, bool flag) override;
    LibKelvra::CResultCode laserRequest4201(CXmlConfigBase* document, bool flag) override;
    LibKelvra::CResultCode laserRequest4213(const QString& text) override;
    LibKelvra::CResultCode laserRequest4214(const QString& text, CXmlConfigBase* document, bool flag) override;
    LibKelvra::CResultCode laserRequest4215(CXmlConfigBase* document, bool flag) override;
    LibKelvra::CResultCode laserRequest4202() override;
    LibKelvra::CResultCode laserRequest4203(const QString& text, bool flag) override;
    LibKelvra::CResultCode laserRequest4204(const QString& text) override;
    // ILaserBankApi
    LibKelvra::CResultCode laserBankRequest3061(const QString& address, const QString& text1,
                                                const QString& text2) override;
    LibKelvra::CResultCode laserBankRequest3062(const QString& text) override;
    LibKelvra::CResultCode getLmDeviceList(QVector<CLmDevInfo>* devices) override;
    LibKelvra::CResultCode laserBankRequest3066(const QString& text1, const QString& text2,
                                                CXmlConfigBase* document) override;
    LibKelvra::CResultCode laserBankRequest3078(QMap<QString, int>* values) override;
    LibKelvra::CResultCode setLmDeviceRackPosition(const QString& mac, qint32 value) override;
    LibKelvra::CResultCode setLmDeviceName(const QString& mac, const QString& text) override;
    LibKelvra::CResultCode getLowerLimits(qint32* value1, qint32* value2, qint32* value3) override;
    LibKelvra::CResultCode laserBankRequest3070(QString* text) override;
    LibKelvra::CResultCode setLmDeviceEnabled(const QString& mac, quint8 value) override;
    LibKelvra::CResultCode laserBankRequest3077(const QString& text, CXmlConfigBase* document) override;
    LibKelvra::CResultCode laserBankRequest3080(CXmlConfigBase* document) override;

Q_SIGNALS:
    void updateIngestStatus(LibClientApi::CIngestStatus statusItems) override;
    void updateUpgradeStatus(LibClientApi::CUpgradeStatusItems upgradestatusItems) override;
    void updateStatus(LibKelvra::CStatusList statusItems) override;
    void updateLampChange(LibClientApi::CLamp newlamp) override;
    void updateSource(LibClientApi::CSource data) override;
    void updateMcgd(LibClientApi::CMcgd data) override;
    void updateTcgd(LibClientApi::CTcgd data) override;
    void update3DSetup(LibClientApi::C3DSetup data) override;
    void updateScreenFileSetupData(const LibClientApi::CScreenFileSetup& data) override;
    void updateMultiProjStatus(LibClientApi::CMultiProjStatus status) override;
    void updateSerialApiMsg(QString stMessage) override;
    void updateLog(LibKelvra::CLogManager::SLogEntry logEntry);
    void updateFile(LibClientApi::EFileTypes type, QByteArray file, QString name);
    void updateAutomationStatus(LibClientApi::CAutomationStatus status) override;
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

    /// A request whose answer's parameter `index` goes to `document` (may be null) after a
    /// success, read by `reader`: the empty text when it cannot be read.
    enum ETextReader { AnyTextReader, Utf8Reader, Utf16Reader };
    LibKelvra::CResultCode objectOut(LibKelvra::CPqzMessage& request, CXmlConfigBase* document,
                                     int timeoutMs = kDefaultTimeoutMs, std::uint32_t index = 0,
                                     ETextReader reader = Utf8Reader);
    /// `request` exchanged in the frame of `protocolVersion`.
    LibKelvra::CResultCode exchangeInProtocolVersion(LibKelvra::CPqzMessage& request, LibKelvra::CPqzMessage& answer);
    /// A request whose answer's parameter 0 goes to `document` (may be null) only when `reader`
    /// can read it: after a success, or with `anyResult` after any exchange. `parsed`, when
    /// given, tells whether the document took the text.
    LibKelvra::CResultCode readIntoDocument(LibKelvra::CPqzMessage& request, CXmlConfigBase* document,
                                            ETextReader reader, bool anyResult = false, bool* parsed = nullptr);
    /// `sendDocument` with its own time limit.
    LibKelvra::CResultCode sendDocumentWaiting(std::uint16_t oid, CXmlConfigBase* document, int timeoutMs);
    LibKelvra::CResultCode certificateItem(std::uint16_t oid, QByteArray* bytes);
    /// A set request of `oid` with `value` at 0 and true at 1 and 2.
    LibKelvra::CResultCode valueWithTwoTrueFlags(std::uint16_t oid, qint32 value);
    /// A set request of `oid` with the two flags at 0 and 1.
    LibKelvra::CResultCode twoFlags(std::uint16_t oid, bool flag1, bool flag2);

    /// A request of `oid` with `text` at 0 (Latin-1), result only.
    LibKelvra::CResultCode sendText(std::uint16_t oid, std::uint8_t type, const QString& text,
                                    int timeoutMs = kDefaultTimeoutMs);
    /// A request of `oid` without parameters, result only.
    LibKelvra::CResultCode plainRequest(std::uint16_t oid, std::uint8_t type, int timeoutMs = kDefaultTimeoutMs);
    /// A request of `oid` without parameters whose answer's parameter 0, read with `getText`
    /// (the empty text when it cannot be read), goes to the required `document` after a success.
    LibKelvra::CResultCode objectOutText(std::uint16_t oid, std::uint8_t type, CXmlConfigBase* document);

    /// A get of `oid` with `text` at 1 whose answer's flag at 5 goes to `flag` (may be null).
    LibKelvra::CResultCode contentFlag(std::uint16_t oid, const QString& text, bool* flag);
    /// A diagnostic switch read (refused unless parameter 0 is a flag) and written.
    LibKelvra::CResultCode readSwitch(std::uint16_t oid, bool* flag);
    LibKelvra::CResultCode writeSwitch(std::uint16_t oid, bool flag);

    /// A set of `oid` with `text` (UTF-8) at 0, the required `document` at 1 and `flag` at 2.
    LibKelvra::CResultCode textDocumentFlag(std::uint16_t oid, const QString& text, CXmlConfigBase* document,
                                            bool flag);
    /// A get of `oid` with `flag` at 0 whose answer's document goes to `document` when readable.
    LibKelvra::CResultCode flagIntoDocument(std::uint16_t oid, CXmlConfigBase* document, bool flag);
    /// A laser module's document sent as its change.
    LibKelvra::CResultCode sendModule(const CLmDevInfo& module);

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
