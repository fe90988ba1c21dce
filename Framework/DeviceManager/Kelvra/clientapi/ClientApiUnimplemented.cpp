// The operations of the interfaces whose requests come later: each returns 3 "The command
// requested is not implemented yet." and sends nothing.

#include "DeviceManager/Kelvra/clientapi/ClientApi.h"

#include "DeviceManager/Kelvra/clientapi/ClientApiCodes.h"

namespace LibClientApi {

using LibKelvra::CResultCode;

namespace {

// All the operations below return through this one helper, so their shared result is built in a
// single place. An operation that gets a real body stops calling it, and the others are not
// affected.
CResultCode notImplemented() {
    return ClientCodes::code(ClientCodes::NotImplemented);
}

}  // namespace

// Parameters here and below are unnamed because the bodies read none of them. A null pointer
// therefore does no harm, and a config object comes back exactly as the caller passed it.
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
// The list is neither cleared nor filled, so the result code must be tested before the list is
// read. A list that was empty before the call is still empty after it, which says nothing about
// the devices.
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
// The three outputs keep what they held before the call: variables passed in uninitialized are
// still uninitialized afterwards.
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
