#include "DeviceHub/DeviceManager.h"

#include "DeviceHub/Device.h"
#include "DeviceHub/DeviceFinderManager.h"
#include "DeviceHub/DeviceTemplate.h"
#include "DeviceHub/DeviceType.h"
#include "DeviceHub/PluginEntry.h"
#include "System/DynamicLibrary.h"
#include "System/ModulePath.h"
#include "XmlReaderKit/XMLUtil.h"
#include "Common/HalvaneException.h"
#include "Common/Utf.h"
#include "Common/XmlText.h"

#include <log4cxx/logger.h>

#include <xercesc/dom/DOM.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

using namespace xercesc;

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.DeviceHub.DeviceManager");

struct DocumentRelease {
    void operator()(DOMDocument* document) const { document->release(); }
};

// The first element named `name`: `element` itself or a descendant, in document order.
DOMElement* firstElementNamed(DOMElement* element, const std::wstring& name) {
    if (!element)
        return nullptr;
    if (Common::Xml::nodeName(*element) == name)
        return element;
    for (DOMElement* child = Common::Xml::firstChildElement(*element); child;
         child = Common::Xml::nextSiblingElement(*child)) {
        if (DOMElement* found = firstElementNamed(child, name))
            return found;
    }
    return nullptr;
}

std::string utf8(const std::wstring& text) {
    return Common::wideToUtf8(text);
}

}  // namespace

struct DeviceManager::Plugins {
    struct Plugin {
        Halvane::DynamicLibrary library;
        hvl_uninitialize_device_plugin_fn uninitialize = nullptr;
    };
    std::vector<Plugin> kept;  // in load order
};

std::atomic<DeviceManager*> DeviceManager::s_override{nullptr};

IDeviceManager::~IDeviceManager() = default;

DeviceManager::DeviceManager(bool retireAtZero)
    : m_plugins(std::make_unique<Plugins>()), m_retireAtZero(retireAtZero) {}

DeviceManager::~DeviceManager() {
    DeviceManager* self = this;
    s_override.compare_exchange_strong(self, nullptr);
    shutdown();
}

DeviceManager& DeviceManager::getInstance() {
    if (DeviceManager* instance = s_override.load())
        return *instance;
    static DeviceManager instance(false);
    return instance;
}

std::unique_ptr<IDeviceManager> DeviceManager::getTemporaryInstance() {
    return std::unique_ptr<IDeviceManager>(new DeviceManager(true));  // the constructor is private
}

DeviceManager* DeviceManager::setInstanceOverride(DeviceManager* instance) {
    return s_override.exchange(instance);
}

DeviceManager::Entry* DeviceManager::findEntry(const std::wstring& uid) const {
    for (auto& entry : m_entries)
        if (entry.holds > 0 && entry.findable && entry.device->getUID() == uid)
            return &entry;
    return nullptr;
}

Device* DeviceManager::getDevice(const std::wstring& uid) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    Entry* entry = findEntry(uid);
    if (!entry)
        return nullptr;
    ++entry->holds;
    return entry->device.get();
}

Device* DeviceManager::findDevice(const std::wstring& uid) const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    Entry* entry = findEntry(uid);
    return entry ? entry->device.get() : nullptr;
}

Device* DeviceManager::createDevice(const std::wstring& xmlDescription, bool, const std::wstring& deviceTag) {
    XMLUtil::getInstance().initializeXML();
    std::unique_ptr<DOMDocument, DocumentRelease> document(XMLUtil::getInstance().parseWide(xmlDescription));
    DOMElement* root = document->getDocumentElement();

    const DeviceType* type = nullptr;
    DOMElement* node = root;
    if (deviceTag.empty()) {
        node = firstElementNamed(root, L"device");
        const auto typeName = node ? Common::Xml::attribute(*node, L"type") : std::nullopt;
        if (!typeName) {
            LOG4CXX_WARN(logger, "The device description names no device type");
            return nullptr;
        }
        type = DeviceTypeManager::getInstance().getType(*typeName);
        if (!type)
            LOG4CXX_WARN(logger, "No device type " << utf8(*typeName) << " is registered");
    } else {
        type = DeviceTypeManager::getInstance().getType(deviceTag);
        if (!type)
            LOG4CXX_WARN(logger, "No device type " << utf8(deviceTag) << " is registered for the tag");
    }
    if (!type || !type->getBuilder())
        return nullptr;
    std::unique_ptr<Device> device(type->getBuilder()->build(node));
    if (!device) {
        LOG4CXX_INFO(logger, "The builder of " << utf8(type->getName()) << " made no device");
        return nullptr;
    }
    return takeCreated(std::move(device));
}

Device* DeviceManager::createDevice(const DeviceTemplate& deviceTemplate, bool) {
    DeviceBuilder* builder = deviceTemplate.getType().getBuilder();
    if (!builder)
        return nullptr;
    std::unique_ptr<Device> device(builder->build(deviceTemplate));
    if (!device)
        return nullptr;
    return takeCreated(std::move(device));
}

Device* DeviceManager::takeCreated(std::unique_ptr<Device> device) {
    const std::wstring uid = device->getUID();
    std::unique_ptr<Device> duplicate;  // deleted after the lock is left
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (Entry* held = findEntry(uid)) {
        LOG4CXX_DEBUG(logger, "Device " << utf8(uid) << " is held already; the new one is dropped");
        ++held->holds;
        duplicate = std::move(device);
        return held->device.get();
    }
    m_entries.push_back(Entry{std::move(device), 1, true});
    return m_entries.back().device.get();
}

void DeviceManager::releaseDevice(Device* device) {
    std::unique_ptr<Device> deleted;  // after the lock is left
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->device.get() != device || it->holds == 0)
            continue;
        if (--it->holds > 0)
            return;
        it->findable = false;
        if (!m_retireAtZero) {
            deleted = std::move(it->device);
            m_entries.erase(it);
        }
        return;
    }
    LOG4CXX_DEBUG(logger, "Release of a device that is not held; ignored");
}

std::vector<Device*> DeviceManager::getDevices() const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::vector<Device*> devices;
    for (const auto& entry : m_entries)
        if (entry.holds > 0 && entry.findable)
            devices.push_back(entry.device.get());
    return devices;
}

int DeviceManager::getHoldCount(const Device* device) const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (const auto& entry : m_entries)
        if (entry.device.get() == device)
            return entry.holds;
    return -1;
}

void DeviceManager::adoptDevices(IDeviceManager* temporary) {
    auto* other = dynamic_cast<DeviceManager*>(temporary);
    if (!other || other == this) {
        LOG4CXX_WARN(logger, "adoptDevices needs another device manager; nothing adopted");
        return;
    }
    std::vector<std::unique_ptr<Device>> retired;  // deleted after the locks are left
    std::scoped_lock lock(m_mutex, other->m_mutex);
    for (auto& entry : other->m_entries) {
        if (entry.holds == 0) {
            retired.push_back(std::move(entry.device));
            continue;
        }
        if (entry.findable) {
            if (Entry* older = findEntry(entry.device->getUID()))
                older->findable = false;
        }
        m_entries.push_back(std::move(entry));
    }
    other->m_entries.clear();
}

void DeviceManager::shutdown() {
    if (!m_retireAtZero)
        DeviceFinderManager::getInstance().stopSearch(false, 0);
    std::vector<Entry> entries;
    std::vector<Plugins::Plugin> plugins;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        entries.swap(m_entries);
        if (!m_retireAtZero)
            plugins.swap(m_plugins->kept);
    }
    while (!entries.empty())
        entries.pop_back();  // newest first
    for (Plugins::Plugin& plugin : plugins) {
        if (!plugin.uninitialize)
            continue;
        try {
            plugin.uninitialize();
        } catch (...) {
            LOG4CXX_WARN(logger, "The plug-in " << plugin.library.path() << " failed to uninitialise");
        }
    }
    // The libraries stay loaded (they were opened to stay): their code may still be referred to.
}

std::string DeviceManager::devicePluginFolder() {
    namespace fs = std::filesystem;
    const char* variable = std::getenv("HALVANE_DEVICE_PLUGIN_DIR");
    if (variable && *variable)
        return variable;
    const fs::path program = Halvane::programDirectory();
    std::error_code error;
    if (fs::is_directory(program / "plugins", error))
        return (program / "plugins").string();
    return (program.parent_path() / "lib" / "plugins").string();
}

bool DeviceManager::loadDevicePlugins() {
    namespace fs = std::filesystem;
    const fs::path folder = devicePluginFolder();
    std::error_code error;
    std::vector<fs::path> files;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        std::error_code kind;
        if (path.extension() == ".so" && it->is_regular_file(kind))
            files.push_back(path);
    }
    if (error) {
        LOG4CXX_WARN(logger, "The plug-in folder " << folder.string() << " cannot be read: " << error.message());
        return false;
    }
    // Byte order of file names, so that the order of the types does not depend on the listing.
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
    for (const fs::path& path : files) {
        Halvane::DynamicLibrary library;
        if (!library.open(path.string())) {
            LOG4CXX_WARN(logger, "The plug-in " << path.string() << " cannot be loaded: " << library.errorText());
            continue;
        }
        const auto initialize = library.function<hvl_initialize_device_plugin_fn>("hvl_initialize_device_plugin");
        if (!initialize) {
            LOG4CXX_INFO(logger, path.string() << " is no device plug-in: " << library.errorText());
            library.close();
            continue;
        }
        library.keepLoaded();
        int answer = -1;
        try {
            answer = initialize(1);
        } catch (const HalvaneExceptionBase& e) {
            LOG4CXX_WARN(logger, "The plug-in " << path.string() << " failed to initialise: " << e.fullMessageUtf8());
            continue;
        } catch (const std::exception& e) {
            LOG4CXX_WARN(logger, "The plug-in " << path.string() << " failed to initialise: " << e.what());
            continue;
        } catch (...) {
            LOG4CXX_WARN(logger, "The plug-in " << path.string() << " failed to initialise");
            continue;
        }
        if (answer != 0) {
            LOG4CXX_WARN(logger, "The plug-in " << path.string() << " answered " << answer << " and is not used");
            continue;
        }
        LOG4CXX_INFO(logger, "Loaded the plug-in " << path.string());
        Plugins::Plugin plugin;
        plugin.uninitialize = library.function<hvl_uninitialize_device_plugin_fn>("hvl_uninitialize_device_plugin");
        plugin.library = std::move(library);
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_plugins->kept.push_back(std::move(plugin));
    }
    return true;
}
