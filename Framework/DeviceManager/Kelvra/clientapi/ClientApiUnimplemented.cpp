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
