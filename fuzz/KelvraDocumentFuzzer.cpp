// The XML documents of the second projector family: the bytes are a document as the
// projector sends it (a UTF-8 text), read by every document reader of the client library, and
// as the binary images of the source and the colour gamuts. A document a reader took is
// written again and must read back. Refusals answer false; nothing may escape.
#include "FuzzSupport.h"
#include "DeviceManager/Kelvra/clientapi/LogManager.h"
#include "DeviceManager/Kelvra/clientapi/data/3DSetup.h"
#include "DeviceManager/Kelvra/clientapi/data/AutomationStatus.h"
#include "DeviceManager/Kelvra/clientapi/data/ColourGamut.h"
#include "DeviceManager/Kelvra/clientapi/data/Fans.h"
#include "DeviceManager/Kelvra/clientapi/data/FileList.h"
#include "DeviceManager/Kelvra/clientapi/data/IMBList.h"
#include "DeviceManager/Kelvra/clientapi/data/IngestStatus.h"
#include "DeviceManager/Kelvra/clientapi/data/Lamp.h"
#include "DeviceManager/Kelvra/clientapi/data/LmDevInfo.h"
#include "DeviceManager/Kelvra/clientapi/data/Luminance.h"
#include "DeviceManager/Kelvra/clientapi/data/MultiProjStatus.h"
#include "DeviceManager/Kelvra/clientapi/data/ScreenFileSetup.h"
#include "DeviceManager/Kelvra/clientapi/data/Source.h"
#include "DeviceManager/Kelvra/clientapi/data/StatusItem.h"
#include "DeviceManager/Kelvra/clientapi/data/StatusList.h"
#include "DeviceManager/Kelvra/clientapi/data/SupportedSettingsList.h"
#include "DeviceManager/Kelvra/clientapi/data/UpgradeDocuments.h"
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

using namespace LibClientApi;

namespace {

/// Reads the text; what was read is written out again and read back by a fresh object.
template <typename Document>
void readAndWriteBack(const QString& text) {
    Document document;
    if (!document.fromXml(text))
        return;
    Document back;
    if (!back.fromXml(document.toXml(false, true)))
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PlyraFuzz::quietLogs();
    LibKelvra::CLogManager::instance().setLogLevel(LibKelvra::CLogManager::Error + 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const QString text = QString::fromUtf8(bytes);

    readAndWriteBack<C3DSetup>(text);
    readAndWriteBack<CAutomationStatus>(text);
    readAndWriteBack<CMcgd>(text);
    readAndWriteBack<CTcgd>(text);
    readAndWriteBack<CFanDeviceDetail>(text);
    readAndWriteBack<CClosedFanControl>(text);
    readAndWriteBack<CFileList>(text);
    readAndWriteBack<CIMBList>(text);
    readAndWriteBack<CIngestStatus>(text);
    readAndWriteBack<CLamp>(text);
    readAndWriteBack<CLmDevInfo>(text);
    readAndWriteBack<CLuminance>(text);
    readAndWriteBack<CMultiProjStatus>(text);
    readAndWriteBack<CScreenFileSetup>(text);
    readAndWriteBack<CSource>(text);
    readAndWriteBack<CSupportedSettingsList>(text);
    {
        CUpgradeStatusItems items;
        (void)items.fromXml(text);
        CUpgradeDetails details;
        (void)CUpgradeDetails::read(details, text);
    }
    {
        LibKelvra::CStatusItem item;
        if (item.fromXml(text)) {
            LibKelvra::CStatusItem back;
            if (!back.fromXml(item.toXml()))
                __builtin_trap();
            (void)item.toStatusXml();
        }
        LibKelvra::CStatusList list;
        (void)list.fromXml(text);
        (void)list.toXml();
    }
    {
        CSource source;
        (void)source.fromBinary(bytes);
        CMcgd measured;
        (void)measured.fromBinary(bytes);
        CTcgd target;
        (void)target.fromBinary(bytes);
    }
    return 0;
}
