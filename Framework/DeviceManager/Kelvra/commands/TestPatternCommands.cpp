// The internal test patterns: their file names, the numbered table the framework's commands
// use, and showing one.

#include "DeviceManager/Kelvra/clientapi/data/FileList.h"
#include "DeviceManager/Kelvra/commands/KelvraCommands.h"
#include "DeviceManager/Kelvra/device/KelvraCommunicator.h"
#include "DeviceManager/Kelvra/device/KelvraConstants.h"
#include "DeviceManager/Kelvra/device/KelvraDevice.h"
#include "DeviceManager/Kelvra/device/RequestRunner.h"
#include "Device/Commands/DeviceCommands.h"
#include "Device/Exceptions.h"
#include <algorithm>

namespace Halvane::KelvraDevice {

namespace D2 = DeviceFramework2::Device;
using Communication::KelvraCommunicator;
using LibKelvra::CResultCode;

namespace {

// The name an entry is compared by: cut before its last ".", whole without one.
std::string withoutExtension(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

void KelvraDevice::getInternalTestPatternList(const std::string& name, std::vector<std::string>& value) {
    // The names are replaced as a whole by a list that came, and emptied by one that did not:
    // commands running meanwhile see the old list or the new one.
    runClientRequest(name, client(name), [&](const std::string&, KelvraCommunicator& c) {
        LibClientApi::CFileList list;
        const CResultCode result = c.getFileList(kInternalTestPatternFileType, &list);
        std::vector<std::string> names;
        if (result == 0) {
            for (const LibClientApi::CFileList::SFile& file : list.files())
                names.push_back(file.name.toUtf8().toStdString());
            value.insert(value.end(), names.begin(), names.end());
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_internalTestPatternNames = std::move(names);
        return result;
    });
}

void KelvraDevice::setInternalTestPattern(const std::string& name, const std::string& value) {
    // The names came from the file list as UTF-8 and go back as the same text.
    const QString fileName = QString::fromUtf8(value.data(), static_cast<int>(value.size()));
    runClientRequest(name, client(name), [&](const std::string&, KelvraCommunicator& c) {
        saveSetRestoreFullScreenTestPattern(false, true);
        return c.selectFile(kInternalTestPatternFileType, fileName);
    });
}

void KelvraDevice::getITPList(const std::string&, std::vector<D2::IndexedItem>& value) {
    std::vector<std::string> remaining;
    try {
        remaining = D2::execSync(*this, GetInternalTestPatternList())->getResult();
    } catch (...) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_internalTestPatternItems.clear();
        throw;
    }
    std::vector<D2::IndexedItem> items;
    if (!remaining.empty())
        items.push_back({kNoTestPatternIndex, kNoTestPatternName});
    for (const WellKnownTestPattern& pattern : kWellKnownTestPatterns) {
        const auto found = std::find_if(remaining.begin(), remaining.end(), [&](const std::string& file) {
            return file.find(pattern.key) != std::string::npos;
        });
        if (found == remaining.end())
            continue;
        items.push_back({pattern.index, *found});
        remaining.erase(found);
    }
    std::int32_t next = kFirstOtherTestPatternIndex;
    for (const std::string& file : remaining)
        items.push_back({next++, file});
    {
        // Replaced as a whole: an index looked up meanwhile finds the old table or the new one.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_internalTestPatternItems = items;
    }
    value = std::move(items);
}

void KelvraDevice::getActiveITPIndex(const std::string&, int& value) {
    value = kNoTestPatternIndex;
    const auto shown = D2::execSync(*this, GetInternalTestPattern());
    if (!shown || !shown->hasResult())
        return;
    std::string current = shown->getResult();
    if (current.empty())
        current = kNoTestPatternName;
    std::vector<D2::IndexedItem> items;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        items = m_internalTestPatternItems;
    }
    const auto entry = std::find_if(items.begin(), items.end(), [&](const D2::IndexedItem& item) {
        return withoutExtension(item.name) == current;
    });
    if (entry != items.end())
        value = entry->index;
}

void KelvraDevice::setActiveITPIndex(const std::string& name, int value) {
    std::vector<D2::IndexedItem> items;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        items = m_internalTestPatternItems;
    }
    const auto entry =
        std::find_if(items.begin(), items.end(), [&](const D2::IndexedItem& item) { return item.index == value; });
    if (entry == items.end())
        throw D2::Exceptions::CommandParameterValidationException(name, "Test pattern index " + std::to_string(value) +
                                                                            " not found.");
    const std::string file = entry->name == kNoTestPatternName ? std::string() : entry->name;
    D2::execSync(*this, SetInternalTestPattern(file));
}

}  // namespace Halvane::KelvraDevice
