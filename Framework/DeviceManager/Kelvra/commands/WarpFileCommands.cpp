// The warp files stored on the projector, and the framework's warp slots and white-level warp
// over them: a slot is a warp file named <namespace>.<number>.<name><extension>.

#include "DeviceManager/Kelvra/clientapi/data/FileList.h"
#include "DeviceManager/Kelvra/commands/KelvraCommands.h"
#include "DeviceManager/Kelvra/device/KelvraCommunicator.h"
#include "DeviceManager/Kelvra/device/KelvraConstants.h"
#include "DeviceManager/Kelvra/device/KelvraDevice.h"
#include "DeviceManager/Kelvra/device/RequestRunner.h"
#include "DeviceManager/Kelvra/geometry/WarpSlotNames.h"
#include "Device/Exceptions.h"
#include <algorithm>

namespace Halvane::KelvraDevice {

namespace D2 = DeviceFramework2::Device;
using Communication::KelvraCommunicator;
using LibKelvra::CResultCode;

namespace {

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

CResultCode generalFailure() {
    const LibKelvra::CGlobalResultCode global(100, nullptr, false);
    return CResultCode(global.toInt(), global.message());
}

}  // namespace

std::string KelvraDevice::getWarpFileExtension() const {
    return supports(D2::Geometry::GetWithParameterWarpEncodeJsonMesh()) ? kJsonMeshWarpFileExtension
                                                                        : kCodecWarpFileExtension;
}

void KelvraDevice::setWarpFile(const std::string& name, const std::string& file) {
    const QString fileName = fromUtf8(file);
    runClientRequest(name, client(name), [&](const std::string&, KelvraCommunicator& c) {
        const CResultCode result = c.selectFile(kWarpFileType, fileName);
        // The projector is given its time after a refusal too.
        m_timing.pause(m_timing.warpFilePause);
        return result;
    });
}

void KelvraDevice::deleteWarpFile(const std::string& name, const std::string& file) {
    const QString fileName = fromUtf8(file);
    runClientRequest(name, client(name),
                     [&](const std::string&, KelvraCommunicator& c) { return c.deleteFile(kWarpFileType, fileName); });
}

void KelvraDevice::getWarpFileList(const std::string& name, std::vector<std::string>& value) {
    runClientRequest(name, client(name), [&](const std::string&, KelvraCommunicator& c) {
        LibClientApi::CFileList list;
        const CResultCode result = c.getFileList(kWarpFileType, &list);
        if (result == 0)
            for (const LibClientApi::CFileList::SFile& file : list.files())
                value.push_back(file.name.toUtf8().toStdString());
        return result;
    });
}

void KelvraDevice::doRevertWarpFile(const std::string& name) {
    runClientRequest(name, client(name), [&](const std::string&, KelvraCommunicator& c) {
        const auto active = D2::execSync(*this, GetWarpFile());
        if (!active || !active->hasResult())
            return generalFailure();
        const QString fileName = fromUtf8(active->getResult());
        // Whether the projector took the revert shows in the activation that follows.
        c.revertFile(fileName);
        return c.selectFile(kWarpFileType, fileName);
    });
}

void KelvraDevice::getSavedWarpSlotsInfo(const std::string&, std::vector<D2::IndexedItem>& value) {
    const std::vector<std::string> files = D2::execSync(*this, GetWarpFileList())->getResult();
    const std::string disabled = D2::execSync(*this, GetWarpDisabledFile())->getResult();
    const std::string warpNamespace = getWarpNamespace();
    const std::string extension = getWarpFileExtension();
    value.push_back({D2::kDisabledSlot.index, disabled});
    for (const std::string& file : files)
        if (const auto slot = parseWarpSlotFileName(warpFileBaseName(file, extension), warpNamespace))
            value.push_back({slot->number, slot->name});
}

void KelvraDevice::selectWhiteLevelWarp(const std::string& name, std::int32_t slot) {
    // The disabled slot is the disabled warp file itself, not a slot file of that name.
    if (slot == D2::kDisabledSlot.index) {
        disableWhiteLevelWarp(name);
        return;
    }
    const auto slots = D2::execSync(*this, D2::Geometry::GetSavedWarpSlotsInfo())->getResult();
    const auto found =
        std::find_if(slots.begin(), slots.end(), [&](const D2::IndexedItem& item) { return item.index == slot; });
    if (found == slots.end())
        throw D2::Exceptions::CommandParameterValidationException(name, "Slot number " + std::to_string(slot) +
                                                                            " not found.");
    const std::string file = makeWarpSlotFileName(getWarpNamespace(), slot, found->name) + getWarpFileExtension();
    D2::execSync(*this, SetWarpFile(file));
}

void KelvraDevice::getActiveWhiteLevelWarpSlotInfo(const std::string&, D2::IndexedItem& value) {
    value = D2::kInvalidSlot;
    const auto slots = D2::execSync(*this, D2::Geometry::GetSavedWarpSlotsInfo())->getResult();
    const std::string active = D2::execSync(*this, GetWarpFile())->getResult();
    const std::string base = warpFileBaseName(active, getWarpFileExtension());
    const auto first = [&](const auto& matches) {
        const auto found = std::find_if(slots.begin(), slots.end(), matches);
        if (found != slots.end())
            value = *found;
    };
    // A slot file is its slot by number and name, so that two slots of one name stay apart.
    if (const auto slot = parseWarpSlotFileName(base, getWarpNamespace())) {
        first([&](const D2::IndexedItem& item) { return item.index == slot->number && item.name == slot->name; });
        return;
    }
    // The disabled file as DisableWhiteLevelWarp names it (".K7VW" on every projector), or
    // without the current extension.
    const std::string disabled = D2::execSync(*this, GetWarpDisabledFile())->getResult();
    if (base == disabled || active == disabled + kCodecWarpFileExtension)
        first([&](const D2::IndexedItem& item) { return item.name == disabled; });
}

void KelvraDevice::disableWhiteLevelWarp(const std::string&) {
    const std::string disabled = D2::execSync(*this, GetWarpDisabledFile())->getResult();
    D2::execSync(*this, SetWarpFile(disabled + kCodecWarpFileExtension));
}

}  // namespace Halvane::KelvraDevice
