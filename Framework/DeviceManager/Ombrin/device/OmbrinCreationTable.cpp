#include "DeviceManager/Ombrin/device/OmbrinCreationTable.h"

#include "DeviceManager/Ombrin/features/FeatureCreators.h"
#include "DeviceManager/Ombrin/geometry/GeometryCreators.h"
#include "DeviceManager/Ombrin/patterns/PatternCreators.h"

#include "Devices/ControlInterfaces.h"
#include "Devices/FeatureInterfaces.h"
#include "Devices/GeometryInterfaces.h"
#include "Devices/LampLensInterfaces.h"
#include "Devices/PatternInterfaces.h"
#include <mutex>

namespace Ombrin {

namespace {

struct RowInfo {
    const char* name;
    const std::wstring* typeName;
};

const RowInfo& info(InterfaceRow row) {
    static const RowInfo rows[kInterfaceRowCount] = {
        {"OmbrinColor", &ColorInterface::interfaceTypeName},
        {"OmbrinControl", &ControlInterface::interfaceTypeName},
        {"OmbrinMenu", &MenuInterface::interfaceTypeName},
        {"OmbrinOSD", &OSDInterface::interfaceTypeName},
        {"OmbrinFirmware", &FirmwareInterface::interfaceTypeName},
        {"OmbrinLampLOC", &LampLOCInterface::interfaceTypeName},
        {"OmbrinDynamicStatus", &DynamicStatusInterface::interfaceTypeName},
        {"OmbrinStatus", &StatusInterface::interfaceTypeName},
        {"OmbrinInterrogator", &InterrogatorInterface::interfaceTypeName},
        {"OmbrinIdentifyProjectorTestPattern", &IdentifyProjectorTestPatternInterface::interfaceTypeName},
        {"OmbrinLanguage", &LanguageInterface::interfaceTypeName},
        {"OmbrinNetwork", &NetworkInterface::interfaceTypeName},
        {"OmbrinProjectorBusyPatternGenerator", &ProjectorBusyInterface::interfaceTypeName},
        {"OmbrinLamp", &LampInterface::interfaceTypeName},
        {"OmbrinLens", &LensInterface::interfaceTypeName},
        {"OmbrinRelativeLens", &RelativeLensInterface::interfaceTypeName},
        {"OmbrinWarp", &WarpInterface::interfaceTypeName},
        {"OmbrinBlending", &BlendingInterface::interfaceTypeName},
        {"OmbrinBlackLevelBlending", &BlackLevelInterface::interfaceTypeName},
        {"OmbrinTestPattern", &TestPatternInterface::interfaceTypeName},
        {"OmbrinUserTestPattern", &UserTestPatternInterface::interfaceTypeName},
        {"OmbrinWarpPreview", &WarpPreviewInterface::interfaceTypeName},
        {"OmbrinUploadTestPattern", &UploadTestPatternInterface::interfaceTypeName},
        {"OmbrinCheckPattern", &CheckPatternInterface::interfaceTypeName},
    };
    return rows[static_cast<std::size_t>(row)];
}

std::mutex tableMutex;  // guards installed
std::shared_ptr<const CreationTable> installed;

}  // namespace

const char* interfaceRowName(InterfaceRow row) {
    return info(row).name;
}

const std::wstring& interfaceRowTypeName(InterfaceRow row) {
    return *info(row).typeName;
}

CreationTable CreationTables::defaults() {
    // The interface classes of the family fill their rows as they are added to the plug-in;
    // until then a row makes nothing.
    CreationTable table;
    addFeatureCreators(table);
    addPatternCreators(table);
    addGeometryCreators(table);
    return table;
}

std::shared_ptr<const CreationTable> CreationTables::current() {
    std::lock_guard<std::mutex> lock(tableMutex);
    if (!installed)
        installed = std::make_shared<const CreationTable>(defaults());
    return installed;
}

std::shared_ptr<const CreationTable> CreationTables::install(std::shared_ptr<const CreationTable> table) {
    std::lock_guard<std::mutex> lock(tableMutex);
    if (!installed)
        installed = std::make_shared<const CreationTable>(defaults());
    std::shared_ptr<const CreationTable> previous = std::move(installed);
    installed = table ? std::move(table) : std::make_shared<const CreationTable>(defaults());
    return previous;
}

}  // namespace Ombrin
