// The operations of the interfaces whose requests come later: each returns 3 "The command
// requested is not implemented yet." and sends nothing.

#include "DeviceManager/Kelvra/clientapi/ClientApi.h"

#include "DeviceManager/Kelvra/clientapi/ClientApiCodes.h"

namespace LibClientApi {

using LibKelvra::CResultCode;

namespace {

CResultCode notImplemented() {
    return ClientCodes::code(ClientCodes::NotImplemented);
}

}  // namespace

CResultCode CClientApi::scheduleRequest205(const QDateTime&, const QDateTime&) {
    return notImplemented();
}
CResultCode CClientApi::scheduleRequest200(const QDateTime&, const QDateTime&, CXmlConfigBase*, bool) {
    return notImplemented();
}
CResultCode CClientApi::scheduleRequest204(const QDateTime&, const QDate&, const QStringList&, quint8, quint8, quint8,
                                           const QString&, const QString&, const QString&, const QString&, bool) {
    return notImplemented();
}
CResultCode CClientApi::scheduleRequest206(const QDate&, const QDate&, const QDate&) {
    return notImplemented();
}
CResultCode CClientApi::scheduleRequest206(const QDate&, const QDate&, const QDate&, const QStringList&) {
    return notImplemented();
}
CResultCode CClientApi::scheduleRequest207(CXmlConfigBase*) {
    return notImplemented();
}
CResultCode CClientApi::scheduleRequest208(bool) {
    return notImplemented();
}
CResultCode CClientApi::scheduleRequest203(const QString&) {
    return notImplemented();
}
CResultCode CClientApi::playlistRequest148(CXmlConfigBase*) {
    return notImplemented();
}
CResultCode CClientApi::playlistRequest43(const QString&, CXmlConfigBase*) {
    return notImplemented();
}
CResultCode CClientApi::playlistRequest44(CXmlConfigBase*, bool) {
    return notImplemented();
}
CResultCode CClientApi::playlistRequest42(const QString&) {
    return notImplemented();
}
CResultCode CClientApi::playbackRequest64() {
    return notImplemented();
}
CResultCode CClientApi::playbackRequest65() {
    return notImplemented();
}
CResultCode CClientApi::playbackRequest66(quint64) {
    return notImplemented();
}
CResultCode CClientApi::playbackRequest111() {
    return notImplemented();
}
CResultCode CClientApi::playbackRequest110(bool) {
    return notImplemented();
}
CResultCode CClientApi::playbackRequest61(const QString&, qint32) {
    return notImplemented();
}
CResultCode CClientApi::playbackRequest69() {
    return notImplemented();
}
CResultCode CClientApi::automationRequest301(CXmlConfigBase*) {
    return notImplemented();
}
CResultCode CClientApi::automationRequest306(CXmlConfigBase*, bool) {
    return notImplemented();
}
CResultCode CClientApi::automationRequest322(const QString&, QStringList*) {
    return notImplemented();
}
CResultCode CClientApi::automationRequest311(CXmlConfigBase*) {
    return notImplemented();
}
CResultCode CClientApi::automationRequest302(CXmlConfigBase*) {
    return notImplemented();
}
CResultCode CClientApi::automationRequest310(const QString&) {
    return notImplemented();
}
CResultCode CClientApi::automationRequest325(const QString&) {
    return notImplemented();
}
CResultCode CClientApi::automationRequest303(CXmlConfigBase*) {
    return notImplemented();
}
CResultCode CClientApi::automationRequest308(CXmlConfigBase*) {
    return notImplemented();
}
CResultCode CClientApi::automationRequest300(CXmlConfigBase*) {
    return notImplemented();
}
CResultCode CClientApi::automationRequest327(const QString&) {
    return notImplemented();
}
CResultCode CClientApi::automationRequest305(CXmlConfigBase*) {
    return notImplemented();
}
CResultCode CClientApi::automationRequest312(const QString&, const QString&, const QString&) {
    return notImplemented();
}
CResultCode CClientApi::automationRequest304(CXmlConfigBase*) {
    return notImplemented();
}
CResultCode CClientApi::colourRequest4012(const QString&, CXmlConfigBase*) {
    return notImplemented();
}
CResultCode CClientApi::colourRequest4013(const QString&, CXmlConfigBase*) {
    return notImplemented();
}
CResultCode CClientApi::colourRequest4000(CXmlConfigBase*, quint8) {
    return notImplemented();
}
CResultCode CClientApi::colourRequest4001(CXmlConfigBase*) {
    return notImplemented();
}
CResultCode CClientApi::colourRequest4022(const QString&, CXmlConfigBase*) {
    return notImplemented();
}
CResultCode CClientApi::preferenceRequest4007(qint32, const QString&) {
    return notImplemented();
}
CResultCode CClientApi::preferenceRequest4006(qint32, qint32) {
    return notImplemented();
}
CResultCode CClientApi::preferenceRequest1139(qint32) {
    return notImplemented();
}
CResultCode CClientApi::preferenceRequest1140(qint32*) {
    return notImplemented();
}
CResultCode CClientApi::preferenceRequest1141(QMap<int, QString>*) {
    return notImplemented();
}
CResultCode CClientApi::preferenceRequest4216(bool) {
    return notImplemented();
}
CResultCode CClientApi::preferenceRequest4217(const QString&) {
    return notImplemented();
}
CResultCode CClientApi::preferenceRequest4218(qint32) {
    return notImplemented();
}
CResultCode CClientApi::ingestRequest147(const QString&) {
    return notImplemented();
}
CResultCode CClientApi::ingestRequest166(const QString&, const QString&, const QString&, qint32, const QString&,
                                         qint32) {
    return notImplemented();
}
CResultCode CClientApi::ingestRequest52(CXmlConfigBase*) {
    return notImplemented();
}
CResultCode CClientApi::ingestRequest167(CXmlConfigBase*) {
    return notImplemented();
}
CResultCode CClientApi::ingestRequest53(const QString&, const QString&) {
    return notImplemented();
}
CResultCode CClientApi::ingestRequest168(const QString&, const QString&, const QString&, qint32, const QString&,
                                         const QString&, qint32) {
    return notImplemented();
}
CResultCode CClientApi::ingestRequest56() {
    return notImplemented();
}
CResultCode CClientApi::ingestRequest55(const QString&) {
    return notImplemented();
}
CResultCode CClientApi::ingestRequest46(const QStringList&) {
    return notImplemented();
}
CResultCode CClientApi::ingestRequest47(const QStringList&) {
    return notImplemented();
}
CResultCode CClientApi::ingestRequest54(CXmlConfigBase*) {
    return notImplemented();
}
CResultCode CClientApi::ingestRequest169(CXmlConfigBase*) {
    return notImplemented();
}
CResultCode CClientApi::contentRequest41(qint32, CXmlConfigBase*) {
    return notImplemented();
}
CResultCode CClientApi::contentRequest45() {
    return notImplemented();
}
CResultCode CClientApi::contentRequest42(const QString&) {
    return notImplemented();
}
CResultCode CClientApi::contentRequest58(const QString&, CXmlConfigBase*) {
    return notImplemented();
}
CResultCode CClientApi::contentRequest60(const QString&, CXmlConfigBase*) {
    return notImplemented();
}
CResultCode CClientApi::contentRequest136(const QString&, bool*) {
    return notImplemented();
}
CResultCode CClientApi::contentRequest135(const QString&, bool*) {
    return notImplemented();
}
CResultCode CClientApi::contentRequest62(const QString&, qint32*) {
    return notImplemented();
}
CResultCode CClientApi::contentRequest48(const QStringList&) {
    return notImplemented();
}
CResultCode CClientApi::contentRequest49(const QStringList&) {
    return notImplemented();
}
CResultCode CClientApi::contentRequest50(const QString&) {
    return notImplemented();
}
CResultCode CClientApi::contentRequest51() {
    return notImplemented();
}
CResultCode CClientApi::contentRequest50() {
    return notImplemented();
}
CResultCode CClientApi::contentRequest144() {
    return notImplemented();
}
CResultCode CClientApi::contentRequest170() {
    return notImplemented();
}
CResultCode CClientApi::contentRequest171() {
    return notImplemented();
}
CResultCode CClientApi::contentRequest172(CXmlConfigBase*) {
    return notImplemented();
}
CResultCode CClientApi::contentRequest173() {
    return notImplemented();
}
CResultCode CClientApi::diagnosticRequest1081(const QDate&, const QDate&, quint32, QString*, const QStringList&,
                                              const QStringList&) {
    return notImplemented();
}
CResultCode CClientApi::diagnosticRequest1080(quint32, quint32, const QString&, const QString&) {
    return notImplemented();
}
CResultCode CClientApi::diagnosticRequest1082() {
    return notImplemented();
}
CResultCode CClientApi::diagnosticRequest5003(const QStringList&) {
    return notImplemented();
}
CResultCode CClientApi::diagnosticRequest5004(QStringList*) {
    return notImplemented();
}
CResultCode CClientApi::diagnosticRequest3102(bool*) {
    return notImplemented();
}
CResultCode CClientApi::diagnosticRequest3103(bool) {
    return notImplemented();
}
CResultCode CClientApi::diagnosticRequest3104(bool*) {
    return notImplemented();
}
CResultCode CClientApi::diagnosticRequest3105(bool) {
    return notImplemented();
}
CResultCode CClientApi::diagnosticRequest3106(bool*) {
    return notImplemented();
}
CResultCode CClientApi::diagnosticRequest3107(bool) {
    return notImplemented();
}
CResultCode CClientApi::diagnosticRequest3108(qint32, qint32, CXmlConfigBase*) {
    return notImplemented();
}
CResultCode CClientApi::diagnosticRequest4023(qint32, qint32, qint32, qint32) {
    return notImplemented();
}
CResultCode CClientApi::getFanInformation(QVector<CFanDeviceDetail>*) {
    return notImplemented();
}
CResultCode CClientApi::getClosedLoopInformation(QList<CClosedFanControl>*) {
    return notImplemented();
}
CResultCode CClientApi::diagnosticRequest4032(CXmlConfigBase*) {
    return notImplemented();
}
CResultCode CClientApi::diagnosticRequest4033(quint32) {
    return notImplemented();
}
CResultCode CClientApi::diagnosticRequest4034(bool) {
    return notImplemented();
}
CResultCode CClientApi::remoteDevicesRequest3015(CXmlConfigBase*) {
    return notImplemented();
}
CResultCode CClientApi::remoteDevicesRequest3016(CXmlConfigBase*) {
    return notImplemented();
}
CResultCode CClientApi::remoteDevicesRequest3017(const QString&) {
    return notImplemented();
}
CResultCode CClientApi::laserRequest4210(CXmlConfigBase*) {
    return notImplemented();
}
CResultCode CClientApi::laserRequest4211(const QString&, LibKelvra::CStatusList*) {
    return notImplemented();
}
CResultCode CClientApi::laserRequest4212(CXmlConfigBase*) {
    return notImplemented();
}
CResultCode CClientApi::laserRequest4200(const QString&, CXmlConfigBase*, bool) {
    return notImplemented();
}
CResultCode CClientApi::laserRequest4201(CXmlConfigBase*, bool) {
    return notImplemented();
}
CResultCode CClientApi::laserRequest4213(const QString&) {
    return notImplemented();
}
CResultCode CClientApi::laserRequest4214(const QString&, CXmlConfigBase*, bool) {
    return notImplemented();
}
CResultCode CClientApi::laserRequest4215(CXmlConfigBase*, bool) {
    return notImplemented();
}
CResultCode CClientApi::laserRequest4202() {
    return notImplemented();
}
CResultCode CClientApi::laserRequest4203(const QString&, bool) {
    return notImplemented();
}
CResultCode CClientApi::laserRequest4204(const QString&) {
    return notImplemented();
}
CResultCode CClientApi::laserBankRequest3061(const QString&, const QString&, const QString&) {
    return notImplemented();
}
CResultCode CClientApi::laserBankRequest3062(const QString&) {
    return notImplemented();
}
CResultCode CClientApi::getLmDeviceList(QVector<CLmDevInfo>*) {
    return notImplemented();
}
CResultCode CClientApi::laserBankRequest3066(const QString&, const QString&, CXmlConfigBase*) {
    return notImplemented();
}
CResultCode CClientApi::laserBankRequest3078(QMap<QString, int>*) {
    return notImplemented();
}
CResultCode CClientApi::setLmDeviceRackPosition(const QString&, qint32) {
    return notImplemented();
}
CResultCode CClientApi::setLmDeviceName(const QString&, const QString&) {
    return notImplemented();
}
CResultCode CClientApi::getLowerLimits(qint32*, qint32*, qint32*) {
    return notImplemented();
}
CResultCode CClientApi::laserBankRequest3070(QString*) {
    return notImplemented();
}
CResultCode CClientApi::setLmDeviceEnabled(const QString&, quint8) {
    return notImplemented();
}
CResultCode CClientApi::laserBankRequest3077(const QString&, CXmlConfigBase*) {
    return notImplemented();
}
CResultCode CClientApi::laserBankRequest3080(CXmlConfigBase*) {
    return notImplemented();
}

}  // namespace LibClientApi
