#pragma once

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

#include <QObject>

/// One signal per document that rides a signal of the client, declared as the client declares
/// them, so that a queued connection needs each type's registration by its qualified name.
class Carrier : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void statusList(const LibKelvra::CStatusList& list);
    void lamp(const LibClientApi::CLamp& lamp);
    void source(const LibClientApi::CSource& source);
    void mcgd(const LibClientApi::CMcgd& data);
    void tcgd(const LibClientApi::CTcgd& data);
    void setup3D(const LibClientApi::C3DSetup& data);
    void screen(const LibClientApi::CScreenFileSetup& data);
    void multiProj(const LibClientApi::CMultiProjStatus& status);
    void automation(const LibClientApi::CAutomationStatus& status);
    void luminance(const LibClientApi::CLuminance& luminance);
    void ingest(const LibClientApi::CIngestStatus& status);
    void upgrade(const LibClientApi::CUpgradeStatusItems& status);
};
