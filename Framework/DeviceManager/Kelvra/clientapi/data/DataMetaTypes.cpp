/*
 * Registers the document classes with Qt's meta type system at run time. All registrations sit
 * behind one guard, so the first call does the work and later ones return at once. A queued
 * connection needs its argument types registered beforehand, so the call belongs before such
 * connections are made.
 */
#include "DeviceManager/Kelvra/clientapi/data/DataMetaTypes.h"

#include "DeviceManager/Kelvra/clientapi/data/3DSetup.h"
#include "DeviceManager/Kelvra/clientapi/data/AutomationStatus.h"
#include "DeviceManager/Kelvra/clientapi/data/ColourGamut.h"
#include "DeviceManager/Kelvra/clientapi/data/IngestStatus.h"
#include "DeviceManager/Kelvra/clientapi/data/Lamp.h"
#include "DeviceManager/Kelvra/clientapi/data/Luminance.h"
#include "DeviceManager/Kelvra/clientapi/data/MultiProjStatus.h"
#include "DeviceManager/Kelvra/clientapi/data/ScreenFileSetup.h"
#include "DeviceManager/Kelvra/clientapi/data/Source.h"
#include "DeviceManager/Kelvra/clientapi/data/StatusList.h"
#include "DeviceManager/Kelvra/clientapi/data/UpgradeDocuments.h"

#include <mutex>

namespace LibClientApi {

void registerDataObjectMetaTypes() {
    // A caller arriving during the first run waits in call_once until it ends, so nobody returns
    // with only part of the types registered.
    static std::once_flag once;
    std::call_once(once, [] {
        // The string should spell the type as the signal's signature does, namespace included,
        // because Qt can look types up by name.
        qRegisterMetaType<LibKelvra::CStatusItem>("LibKelvra::CStatusItem");
        qRegisterMetaType<LibKelvra::CStatusList>("LibKelvra::CStatusList");
        qRegisterMetaType<CLamp>("LibClientApi::CLamp");
        qRegisterMetaType<CSource>("LibClientApi::CSource");
        qRegisterMetaType<CMcgd>("LibClientApi::CMcgd");
        qRegisterMetaType<CTcgd>("LibClientApi::CTcgd");
        qRegisterMetaType<C3DSetup>("LibClientApi::C3DSetup");
        qRegisterMetaType<CScreenFileSetup>("LibClientApi::CScreenFileSetup");
        qRegisterMetaType<CMultiProjStatus>("LibClientApi::CMultiProjStatus");
        qRegisterMetaType<CAutomationStatus>("LibClientApi::CAutomationStatus");
        qRegisterMetaType<CLuminance>("LibClientApi::CLuminance");
        qRegisterMetaType<CIngestStatus>("LibClientApi::CIngestStatus");
        qRegisterMetaType<CUpgradeStatusItems>("LibClientApi::CUpgradeStatusItems");
    });
}

}  // namespace LibClientApi
