#include "DeviceManager/Tessaly/binding/TsyBinding.h"

#include "DeviceManager/Tessaly/plugin/TessalyLoggers.h"
#include "DeviceManager/Tessaly/plugin/TessalySettings.h"
#include "System/DynamicLibrary.h"
#include "System/ModulePath.h"
#include <log4cxx/logger.h>
#include <cmath>
#include <locale>
#include <memory>
#include <sstream>
#include <thread>

namespace TSY {

namespace {

constexpr const char* kLibraryName = "libTessalyAutomation64.so";

// Everything below is guarded by automationMutex(), except the sleep (its own mutex).
struct Binding {
    std::unique_ptr<Halvane::DynamicLibrary> libraryHandle;  // empty until a load succeeds
    AutomationFunctions table;
    std::string folderForTesting;
};

Binding& binding() {
    static Binding instance;
    return instance;
}

std::mutex& sleepMutex() {
    static std::mutex mutex;
    return mutex;
}

Sleep& installedSleep() {
    static Sleep sleep;
    return sleep;
}

template <typename F>
void bindOne(Halvane::DynamicLibrary& library, F& slot, const char* name) {
    slot = library.function<F>(name);
}

void bindAutomationFunctions(Halvane::DynamicLibrary& library, AutomationFunctions& t) {
#define TSY_BIND(name) bindOne(library, t.name, #name)
    TSY_BIND(AutoInitializeTCP);
    TSY_BIND(AutoUnInitialize);
    TSY_BIND(AutoGetLastError);
    TSY_BIND(AutoSetPreferredAdapterName);
    TSY_BIND(AutoGetIsConnected);
    TSY_BIND(AutoGetDomainOfConnection);
    TSY_BIND(AutoGetIsAutoSpreadEnabled);
    TSY_BIND(AutoGetSiteIdsEffective);
    TSY_BIND(AutoGetSiteIds);
    TSY_BIND(AutoGetSiteType);
    TSY_BIND(AutoGetDeviceIds);
    TSY_BIND(AutoGetDeviceType);
    TSY_BIND(AutoGetDeviceName);
    TSY_BIND(AutoGetDeviceAttribute);
    TSY_BIND(AutoGetDeviceRenderOutput);
    TSY_BIND(AutoGetCompositingPassRenderTargetSize);
    TSY_BIND(AutoGetParam);
    TSY_BIND(AutoGetParamMedia1);
    TSY_BIND(AutoGetPixelsPerUnit);
    TSY_BIND(AutoGetFolderExists);
    TSY_BIND(AutoGetResourceIsConsistentById);
    TSY_BIND(AutoSetParamDouble);
    TSY_BIND(AutoResetParam);
    TSY_BIND(AutoClearActiveParam);
    TSY_BIND(AutoAssignMediaToParam);
    TSY_BIND(AutoEnablePixelOrientedValues);
    TSY_BIND(AutoSetDeviceName);
    TSY_BIND(AutoAddGraphicLayer);
    TSY_BIND(AutoRemoveGraphicLayer);
    TSY_BIND(AutoSetRenderLayerInPass);
    TSY_BIND(AutoClearRenderLayerInPass);
    TSY_BIND(AutoRemoveMediaById);
    TSY_BIND(AutoAddFolderToProject);
    TSY_BIND(AutoAddFolderToProjectPath);
    TSY_BIND(AutoMoveContentToFolder);
    TSY_BIND(AutoCreateCanvasWithName);
    TSY_BIND(AutoCreateCanvasWithNameBlocked);
    TSY_BIND(AutoCreateCanvasByPathFromTemplate);
    TSY_BIND(AutoSetCanvasResolutionByDmxId);
    TSY_BIND(AutoSetCanvasTextureFormatByDmxId);
    TSY_BIND(AutoSetCanvasUpdateForSingleSite);
    TSY_BIND(AutoSetMediaAnisotropicFilteringById);
    TSY_BIND(AutoSetResourceMutantStateByDmxId);
    TSY_BIND(AutoSpreadToSiteById);
    TSY_BIND(AutoExecuteCanvasBinaryCmdByDmxId);
    TSY_BIND(AutoWaitForConnection);
    TSY_BIND(AutoGetDllRevisionNumber);
    TSY_BIND(AutoGetHostRevisionNumber);
    TSY_BIND(AutoCreateCanvas);
    TSY_BIND(AutoReloadAndSpreadResourceByDmxId);
    TSY_BIND(AutoMoveContentToFolderById);
    TSY_BIND(AutoMoveTreeItem);
    TSY_BIND(AutoGetTreeItemInfo);
    TSY_BIND(AutoRenameResourceByDmxId);
    TSY_BIND(AutoRenameResourceByPath);
    TSY_BIND(AutoAddContent);
    TSY_BIND(AutoGetMediaInfo1);
    TSY_BIND(AutoRemoveFolderFromProject);
    TSY_BIND(AutoGetNumTreeItemsInProject);
#undef TSY_BIND
}

// How a row's line is levelled.
enum class Level { WarnOnFailure, Debug };

// The arguments as the line prints them: booleans 1 or 0, numbers in decimal, texts as their
// characters, pointers as addresses.
void printArgument(std::ostream& out, bool value) {
    out << (value ? 1 : 0);
}
void printArgument(std::ostream& out, std::int32_t value) {
    out << value;
}
void printArgument(std::ostream& out, double value) {
    out << value;
}
void printArgument(std::ostream& out, const char* text) {
    out << (text ? text : "(null)");
}
template <typename T>
void printArgument(std::ostream& out, T* pointer) {
    out << static_cast<const void*>(pointer);
}

template <typename R>
void printResult(std::ostream& out, R result) {
    if constexpr (std::is_same_v<R, bool>)
        out << (result ? 1 : 0);
    else
        out << result;
}

std::int32_t lastErrorUnlocked() {
    const auto function = binding().table.AutoGetLastError;
    return function ? function() : -1;
}

// Calls `function` (when bound; else answers `missing`) and writes the line when its level is on.
template <typename R, typename... Parameters, typename... Arguments>
R callLogged(const log4cxx::spi::LocationInfo& location, const char* name, R (*function)(Parameters...), Level level,
             R missing, Arguments... arguments) {
    const bool bound = function != nullptr;
    const R result = bound ? function(arguments...) : missing;
    bool failed = !bound;
    if constexpr (std::is_same_v<R, bool> || std::is_same_v<R, std::int32_t>)
        failed = failed || result == R{};
    const log4cxx::LevelPtr lineLevel =
        level == Level::WarnOnFailure && failed ? log4cxx::Level::getWarn() : log4cxx::Level::getDebug();
    const log4cxx::LoggerPtr& logger = TessalyLoggers::automation;
    if (!logger->isEnabledFor(lineLevel))
        return result;
    std::ostringstream line;
    line.imbue(std::locale::classic());  // numbers as the C locale writes them, whatever the program's
    line << name << " res=";
    printResult(line, result);
    line << " (lastErr=" << lastErrorUnlocked() << ") | args=";
    ((line << ' ', printArgument(line, arguments)), ...);
    logger->forcedLog(lineLevel, line.str(), location);
    return result;
}

int delayCanvasConfig() {
    return TessalySettings::tessalyDelayCanvasConfig();
}

}  // namespace

std::recursive_mutex& automationMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

const AutomationFunctions& functions() {
    return binding().table;
}

std::string libraryPath() {
    std::string folder = binding().folderForTesting;
    if (folder.empty()) {
        const std::string module = Halvane::modulePath(reinterpret_cast<const void*>(&libraryPath));
        const auto slash = module.rfind('/');
        if (module.empty() || module[0] != '/' || slash == std::string::npos)
            return {};
        folder = module.substr(0, slash);
    }
    return folder + "/" + kLibraryName;
}

bool load() {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    Binding& state = binding();
    if (state.libraryHandle)
        return true;
    // Only ever by its full path in the plug-in's folder: a bare name would let the loader's
    // search order pick up a library from elsewhere.
    const std::string path = libraryPath();
    if (path.empty()) {
        LOG4CXX_WARN(TessalyLoggers::automation, std::string("Failed to load ") + kLibraryName + " error: 0");
        LOG4CXX_DEBUG(TessalyLoggers::automation, "the plug-in's own folder is unknown");
        return false;
    }
    auto library = std::make_unique<Halvane::DynamicLibrary>();
    if (!library->open(path, true)) {
        LOG4CXX_WARN(TessalyLoggers::automation, std::string("Failed to load ") + kLibraryName + " error: " +
                                                     std::to_string(static_cast<unsigned>(library->errorCode())));
        LOG4CXX_DEBUG(TessalyLoggers::automation, library->errorText());
        return false;
    }
    state.table = AutomationFunctions();
    bindAutomationFunctions(*library, state.table);
    state.libraryHandle = std::move(library);
    return true;
}

bool isLoaded() {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    return binding().libraryHandle != nullptr;
}

void setSleep(Sleep sleep) {
    std::lock_guard<std::mutex> lock(sleepMutex());
    installedSleep() = std::move(sleep);
}

void sleepFor(std::chrono::milliseconds duration) {
    Sleep sleep;
    {
        std::lock_guard<std::mutex> lock(sleepMutex());
        sleep = installedSleep();
    }
    if (sleep)
        sleep(duration);
    else
        std::this_thread::sleep_for(duration);
}

void setLibraryFolderForTesting(const std::string& folder) {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    Binding& state = binding();
    state.folderForTesting = folder;
    // The library stays in the process (it is opened to be kept); only the table forgets it.
    state.libraryHandle.reset();
    state.table = AutomationFunctions();
}

#define TSY_CALL(level, missing, name, ...)                                                                            \
    callLogged(LOG4CXX_LOCATION, "Auto" #name, binding().table.Auto##name, Level::level, missing, __VA_ARGS__)
#define TSY_CALL0(level, missing, name)                                                                                \
    callLogged(LOG4CXX_LOCATION, "Auto" #name, binding().table.Auto##name, Level::level, missing)

namespace {

// The wrappers whose row waits keep the mutex through the delay.
void configDelay() {
    const int delay = delayCanvasConfig();
    if (delay > 0)
        sleepFor(std::chrono::milliseconds(delay));
}

}  // namespace

bool GetIsAutoSpreadEnabled() {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    return TSY_CALL0(Debug, std::int32_t(-1), GetIsAutoSpreadEnabled) == 1;
}

bool GetSiteIds(VARIANT* ids, std::int32_t* count) {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    for (int attempt = 1;; ++attempt) {
        if (!TSY_CALL(WarnOnFailure, false, GetSiteIdsEffective, ids, count) &&
            !TSY_CALL(WarnOnFailure, false, GetSiteIds, ids, count))
            return false;
        if (!count || *count != 0)
            return true;
        if (attempt == 11) {
            LOG4CXX_WARN(TessalyLoggers::automation, "repeated failures getting SiteIds");
            return true;
        }
        sleepFor(std::chrono::milliseconds(200));
        if (ids)
            VariantClear(ids);
    }
}

bool GetSiteType(std::int32_t site, BSTR* type) {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    return TSY_CALL(WarnOnFailure, false, GetSiteType, site, type);
}

bool GetDeviceIds(std::int32_t site, VARIANT* ids, std::int32_t* count) {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    return TSY_CALL(WarnOnFailure, false, GetDeviceIds, site, ids, count);
}

bool GetDeviceType(std::int32_t site, std::int32_t device, BSTR* type) {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    return TSY_CALL(WarnOnFailure, false, GetDeviceType, site, device, type);
}

bool GetDeviceName(std::int32_t site, std::int32_t device, BSTR* name) {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    return TSY_CALL(WarnOnFailure, false, GetDeviceName, site, device, name);
}

bool GetDeviceAttribute(std::int32_t site, std::int32_t device, const char* attribute, VARIANT* value) {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    return TSY_CALL(WarnOnFailure, false, GetDeviceAttribute, site, device, attribute, value);
}

bool GetDeviceRenderOutput(std::int32_t site, std::int32_t device, std::int32_t* width, std::int32_t* height,
                           VARIANT* pixels) {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    return TSY_CALL(WarnOnFailure, false, GetDeviceRenderOutput, site, device, width, height, pixels);
}

bool GetCompositingPassRenderTargetSize(std::int32_t site, std::int32_t pass, std::int32_t* width,
                                        std::int32_t* height) {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    return TSY_CALL(WarnOnFailure, false, GetCompositingPassRenderTargetSize, site, pass, width, height);
}

double GetParam(std::int32_t site, std::int32_t device, const char* parameter) {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    return TSY_CALL(Debug, 0.0, GetParam, site, device, parameter);
}

bool GetParamMedia1(std::int32_t site, std::int32_t device, const char* parameter, ParamResStruct1* result) {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    return TSY_CALL(Debug, false, GetParamMedia1, site, device, parameter, result);
}

double GetPixelsPerUnit() {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    return TSY_CALL0(Debug, -1.0, GetPixelsPerUnit);
}

bool GetFolderExists(const char* path) {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    return TSY_CALL(Debug, false, GetFolderExists, path);
}

bool GetResourceIsConsistentById(std::int32_t folder, std::int32_t file) {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    return TSY_CALL(Debug, false, GetResourceIsConsistentById, folder, file);
}

bool SetParamDouble(std::int32_t site, std::int32_t device, const char* parameter, double value) {
    if (!std::isfinite(value))
        return false;
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    return TSY_CALL(WarnOnFailure, false, SetParamDouble, site, device, parameter, value);
}

bool ResetParam(std::int32_t site, std::int32_t device, const char* parameter) {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    return TSY_CALL(WarnOnFailure, false, ResetParam, site, device, parameter);
}

bool ClearActiveParam(std::int32_t site, std::int32_t device, const char* parameter) {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    return TSY_CALL(WarnOnFailure, false, ClearActiveParam, site, device, parameter);
}

bool AssignMediaToParam(std::int32_t site, std::int32_t device, std::int32_t folder, std::int32_t file,
                        const char* parameter) {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    return TSY_CALL(WarnOnFailure, false, AssignMediaToParam, site, device, folder, file, parameter);
}

bool EnablePixelOrientedValues(bool on) {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    return TSY_CALL(WarnOnFailure, false, EnablePixelOrientedValues, on);
}

bool SetDeviceName(std::int32_t site, std::int32_t device, const char* name) {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    return TSY_CALL(WarnOnFailure, false, SetDeviceName, site, device, name);
}

std::int32_t AddGraphicLayer(std::int32_t site) {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    return TSY_CALL(WarnOnFailure, std::int32_t(0), AddGraphicLayer, site);
}

bool RemoveGraphicLayer(std::int32_t site, std::int32_t device) {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    return TSY_CALL(WarnOnFailure, false, RemoveGraphicLayer, site, device);
}

bool SetRenderLayerInPass(std::int32_t site, std::int32_t pass, std::int32_t layer, bool flag) {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    return TSY_CALL(WarnOnFailure, false, SetRenderLayerInPass, site, pass, layer, flag);
}

bool ClearRenderLayerInPass(std::int32_t site, std::int32_t pass) {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    return TSY_CALL(WarnOnFailure, false, ClearRenderLayerInPass, site, pass);
}

bool RemoveMediaById(std::int32_t folder, std::int32_t file) {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    return TSY_CALL(WarnOnFailure, false, RemoveMediaById, folder, file);
}

bool AddFolderToProject(const char* name) {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    return TSY_CALL(WarnOnFailure, false, AddFolderToProject, name);
}

bool AddFolderToProjectPath(const char* name, const char* parentPath) {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    return TSY_CALL(WarnOnFailure, false, AddFolderToProjectPath, name, parentPath);
}

bool MoveContentToFolder(const char* content, const char* folderPath) {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    const bool result = TSY_CALL(WarnOnFailure, false, MoveContentToFolder, content, folderPath);
    configDelay();
    return result;
}

bool CreateCanvasWithName(bool flag, std::int32_t folder, std::int32_t file, const char* name) {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    return TSY_CALL(WarnOnFailure, false, CreateCanvasWithName, flag, folder, file, name);
}

bool CreateCanvasWithNameBlocked(bool flag, std::int32_t folder, std::int32_t file, const char* name) {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    return TSY_CALL(Debug, false, CreateCanvasWithNameBlocked, flag, folder, file, name);
}

bool CreateCanvasByPathFromTemplate(const char* folderPath, const char* name, const char* templateName, bool flag,
                                    std::int32_t width, std::int32_t height, bool flag2, std::int32_t folder,
                                    std::int32_t file) {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    return TSY_CALL(WarnOnFailure, false, CreateCanvasByPathFromTemplate, folderPath, name, templateName, flag, width,
                    height, flag2, folder, file);
}

bool SetCanvasResolutionByDmxId(std::int32_t folder, std::int32_t file, std::int32_t width, std::int32_t height) {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    return TSY_CALL(WarnOnFailure, false, SetCanvasResolutionByDmxId, folder, file, width, height);
}

bool SetCanvasTextureFormatByDmxId(std::int32_t folder, std::int32_t file, std::int32_t format) {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    return TSY_CALL(WarnOnFailure, false, SetCanvasTextureFormatByDmxId, folder, file, format);
}

bool SetCanvasUpdateForSingleSite(std::int32_t folder, std::int32_t file, std::int32_t site) {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    const bool result = TSY_CALL(WarnOnFailure, false, SetCanvasUpdateForSingleSite, folder, file, site);
    configDelay();
    return result;
}

bool SetMediaAnisotropicFilteringById(std::int32_t folder, std::int32_t file, bool on) {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    const bool result = TSY_CALL(WarnOnFailure, false, SetMediaAnisotropicFilteringById, folder, file, on);
    configDelay();
    return result;
}

bool SetResourceMutantStateByDmxId(std::int32_t folder, std::int32_t file, bool on) {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    const bool result = TSY_CALL(WarnOnFailure, false, SetResourceMutantStateByDmxId, folder, file, on);
    configDelay();
    return result;
}

bool SpreadToSiteById(std::int32_t folder, std::int32_t file, std::int32_t site) {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    const bool result = TSY_CALL(WarnOnFailure, false, SpreadToSiteById, folder, file, site);
    configDelay();
    return result;
}

bool ExecuteCanvasBinaryCmdByDmxId(std::int32_t folder, std::int32_t file, const unsigned char* bytes,
                                   std::int32_t length, bool awaitAnswer) {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    return TSY_CALL(WarnOnFailure, false, ExecuteCanvasBinaryCmdByDmxId, folder, file, bytes, length, awaitAnswer);
}

bool InitializeTCP(const char* address, std::int32_t domain, bool inBackground) {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    return TSY_CALL(WarnOnFailure, false, InitializeTCP, address, domain, inBackground);
}

bool UnInitialize() {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    return TSY_CALL0(WarnOnFailure, false, UnInitialize);
}

bool SetPreferredAdapterName(const char* adapterName) {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    return TSY_CALL(WarnOnFailure, false, SetPreferredAdapterName, adapterName);
}

bool GetIsConnected() {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    return TSY_CALL0(Debug, false, GetIsConnected);
}

std::int32_t GetDomainOfConnection() {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    return TSY_CALL0(Debug, std::int32_t(-1), GetDomainOfConnection);
}

std::int32_t lastError() {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    return lastErrorUnlocked();
}

}  // namespace TSY
