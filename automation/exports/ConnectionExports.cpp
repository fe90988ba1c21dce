/*
 * Forwards a flat set of exported calls to the one object that AU_Output::Instance() returns, so
 * callers hold no handle and all work on the same state. Nothing is stored or checked here:
 * addresses, names and domains go on as they came, null pointers included. Where the object gives
 * an answer, it comes back unchanged.
 */
#include "automation/exports/AutomationExports.h"

#include "automation/client/AU_Output.h"

TESSALY_AUTOMATION_API bool AutoInitializeTCP(const char* address, int32_t domain, bool inBackground) {
    return AU_Output::Instance().InitializeTcp(address, domain, inBackground);
}

TESSALY_AUTOMATION_API bool AutoInitialize(const char* address, int32_t domain) {
    return AU_Output::Instance().InitializeUdp(address, domain);
}

TESSALY_AUTOMATION_API bool AutoUnInitialize() {
    AU_Output::Instance().UnInitialize();
    // UnInitialize's outcome is not looked at, so true means only that the call came back.
    return true;
}

TESSALY_AUTOMATION_API bool AutoWaitForConnection() {
    return AU_Output::Instance().StartBackgroundConnection();
}

TESSALY_AUTOMATION_API bool AutoStopWaitingForConnection() {
    return AU_Output::Instance().StopBackgroundConnection();
}

TESSALY_AUTOMATION_API bool AutoSetPassiveMode(bool on) {
    AU_Output::Instance().SetPassiveMode(on);
    return false;
}

TESSALY_AUTOMATION_API bool AutoSetPreferredAdapterName(const char* name) {
    return AU_Output::Instance().SetPreferredAdapterName(name);
}

TESSALY_AUTOMATION_API bool AutoGetIsConnected() {
    return AU_Output::Instance().IsConnected();
}

TESSALY_AUTOMATION_API int32_t AutoGetLastError() {
    return AU_Output::Instance().LastError();
}

TESSALY_AUTOMATION_API int32_t AutoGetDllRevisionNumber() {
    return AU_Output::Instance().Revision();
}
