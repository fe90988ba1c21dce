#pragma once

#include "System/OleAuto.h"
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

// The media-server plug-in's binding of the automation library. The library is opened at the
// first connect from the plug-in's own folder (never by bare name), kept for the life of the
// process, and its exports are called through a table of function pointers. Every wrapper
// below locks the automation mutex, calls its export, and logs one line on
// "DeviceManager.Tessaly.TessalyAutomation": warning when the call fails (for the rows that
// say so), debug otherwise. Any thread may call any wrapper; the mutex serialises them.
namespace TSY {

/// The result record of GetParamMedia1, laid out as the library fills it.
struct ParamResStruct1 {
    std::int32_t dmxFolderId;  // the DMX folder id of the media assigned to the parameter
    std::int32_t dmxFileId;    // its DMX file id
    char text[1024];
    char text2[1024];
};

/// The 59 exports the plug-in binds, each null until bound or when the library lacks it.
struct AutomationFunctions {
    // Connection and state.
    bool (*AutoInitializeTCP)(const char*, std::int32_t, bool) = nullptr;
    bool (*AutoUnInitialize)() = nullptr;
    std::int32_t (*AutoGetLastError)() = nullptr;
    bool (*AutoSetPreferredAdapterName)(const char*) = nullptr;
    bool (*AutoGetIsConnected)() = nullptr;
    std::int32_t (*AutoGetDomainOfConnection)() = nullptr;
    // Queries.
    std::int32_t (*AutoGetIsAutoSpreadEnabled)() = nullptr;
    bool (*AutoGetSiteIdsEffective)(VARIANT*, std::int32_t*) = nullptr;
    bool (*AutoGetSiteIds)(VARIANT*, std::int32_t*) = nullptr;
    bool (*AutoGetSiteType)(std::int32_t, BSTR*) = nullptr;
    bool (*AutoGetDeviceIds)(std::int32_t, VARIANT*, std::int32_t*) = nullptr;
    bool (*AutoGetDeviceType)(std::int32_t, std::int32_t, BSTR*) = nullptr;
    bool (*AutoGetDeviceName)(std::int32_t, std::int32_t, BSTR*) = nullptr;
    bool (*AutoGetDeviceAttribute)(std::int32_t, std::int32_t, const char*, VARIANT*) = nullptr;
    bool (*AutoGetDeviceRenderOutput)(std::int32_t, std::int32_t, std::int32_t*, std::int32_t*, VARIANT*) = nullptr;
    bool (*AutoGetCompositingPassRenderTargetSize)(std::int32_t, std::int32_t, std::int32_t*, std::int32_t*) = nullptr;
    double (*AutoGetParam)(std::int32_t, std::int32_t, const char*) = nullptr;
    bool (*AutoGetParamMedia1)(std::int32_t, std::int32_t, const char*, ParamResStruct1*) = nullptr;
    double (*AutoGetPixelsPerUnit)() = nullptr;
    bool (*AutoGetFolderExists)(const char*) = nullptr;
    bool (*AutoGetResourceIsConsistentById)(std::int32_t, std::int32_t) = nullptr;
    // Project, parameters and canvases.
    bool (*AutoSetParamDouble)(std::int32_t, std::int32_t, const char*, double) = nullptr;
    bool (*AutoResetParam)(std::int32_t, std::int32_t, const char*) = nullptr;
    bool (*AutoClearActiveParam)(std::int32_t, std::int32_t, const char*) = nullptr;
    bool (*AutoAssignMediaToParam)(std::int32_t, std::int32_t, std::int32_t, std::int32_t, const char*) = nullptr;
    bool (*AutoEnablePixelOrientedValues)(bool) = nullptr;
    bool (*AutoSetDeviceName)(std::int32_t, std::int32_t, const char*) = nullptr;
    std::int32_t (*AutoAddGraphicLayer)(std::int32_t) = nullptr;
    bool (*AutoRemoveGraphicLayer)(std::int32_t, std::int32_t) = nullptr;
    bool (*AutoSetRenderLayerInPass)(std::int32_t, std::int32_t, std::int32_t, bool) = nullptr;
    bool (*AutoClearRenderLayerInPass)(std::int32_t, std::int32_t) = nullptr;
    bool (*AutoRemoveMediaById)(std::int32_t, std::int32_t) = nullptr;
    bool (*AutoAddFolderToProject)(const char*) = nullptr;
    bool (*AutoAddFolderToProjectPath)(const char*, const char*) = nullptr;
    bool (*AutoMoveContentToFolder)(const char*, const char*) = nullptr;
    bool (*AutoCreateCanvasWithName)(bool, std::int32_t, std::int32_t, const char*) = nullptr;
    bool (*AutoCreateCanvasWithNameBlocked)(bool, std::int32_t, std::int32_t, const char*) = nullptr;
    bool (*AutoCreateCanvasByPathFromTemplate)(const char*, const char*, const char*, bool, std::int32_t, std::int32_t,
                                               bool, std::int32_t, std::int32_t) = nullptr;
    bool (*AutoSetCanvasResolutionByDmxId)(std::int32_t, std::int32_t, std::int32_t, std::int32_t) = nullptr;
    bool (*AutoSetCanvasTextureFormatByDmxId)(std::int32_t, std::int32_t, std::int32_t) = nullptr;
    bool (*AutoSetCanvasUpdateForSingleSite)(std::int32_t, std::int32_t, std::int32_t) = nullptr;
    bool (*AutoSetMediaAnisotropicFilteringById)(std::int32_t, std::int32_t, bool) = nullptr;
    bool (*AutoSetResourceMutantStateByDmxId)(std::int32_t, std::int32_t, bool) = nullptr;
    bool (*AutoSpreadToSiteById)(std::int32_t, std::int32_t, std::int32_t) = nullptr;
    bool (*AutoExecuteCanvasBinaryCmdByDmxId)(std::int32_t, std::int32_t, const unsigned char*, std::int32_t,
                                              bool) = nullptr;
    // Bound, never called.
    bool (*AutoWaitForConnection)() = nullptr;
    std::int32_t (*AutoGetDllRevisionNumber)() = nullptr;
    std::int32_t (*AutoGetHostRevisionNumber)() = nullptr;
    bool (*AutoCreateCanvas)(bool, std::int32_t, std::int32_t) = nullptr;
    bool (*AutoReloadAndSpreadResourceByDmxId)(std::int32_t, std::int32_t) = nullptr;
    bool (*AutoMoveContentToFolderById)(std::int32_t, std::int32_t, const char*) = nullptr;
    bool (*AutoMoveTreeItem)(std::int32_t, std::int32_t) = nullptr;
    bool (*AutoGetTreeItemInfo)(std::int32_t, void*) = nullptr;
    bool (*AutoRenameResourceByDmxId)(std::int32_t, std::int32_t, const char*) = nullptr;
    bool (*AutoRenameResourceByPath)(const char*, const char*) = nullptr;
    bool (*AutoAddContent)(const char*, std::int32_t, std::int32_t, std::int32_t) = nullptr;
    bool (*AutoGetMediaInfo1)(std::int32_t, void*) = nullptr;
    bool (*AutoRemoveFolderFromProject)(const char*) = nullptr;
    std::int32_t (*AutoGetNumTreeItemsInProject)() = nullptr;
};

/// The number of exports in the table.
constexpr int kBoundExportCount = 59;

/// The process-wide recursive lock of every call into the library (and of the connection
/// state). Lock order: the test-pattern mutexes first, then this one.
std::recursive_mutex& automationMutex();

/// The table; read it under automationMutex.
const AutomationFunctions& functions();

/// The file the plug-in opens: "libTessalyAutomation64.so" in the plug-in's own folder, by its
/// full path; empty when that folder is unknown (nothing is then opened).
std::string libraryPath();

/// Opens and binds the library unless that happened already; on failure warns
/// "Failed to load libTessalyAutomation64.so error: <code>" and answers false (the next call
/// tries again). The caller holds automationMutex.
bool load();

/// Whether the library is open.
bool isLoaded();

/// How the binding sleeps (its retries and delays); empty puts back std::this_thread::sleep_for.
using Sleep = std::function<void(std::chrono::milliseconds)>;
void setSleep(Sleep sleep);
/// Sleeps through the installed sleep.
void sleepFor(std::chrono::milliseconds duration);

/// For tests: open `folder`/libTessalyAutomation64.so in place of the plug-in's folder (empty:
/// the plug-in's folder again), and forget the opened library so that the next load opens it.
void setLibraryFolderForTesting(const std::string& folder);

// Query wrappers.
bool GetIsAutoSpreadEnabled();
/// The sites in effect, else all sites; retried (200 ms apart, at most eleven tries) while the
/// answer holds no site.
bool GetSiteIds(VARIANT* ids, std::int32_t* count);
bool GetSiteType(std::int32_t site, BSTR* type);
bool GetDeviceIds(std::int32_t site, VARIANT* ids, std::int32_t* count);
bool GetDeviceType(std::int32_t site, std::int32_t device, BSTR* type);
bool GetDeviceName(std::int32_t site, std::int32_t device, BSTR* name);
bool GetDeviceAttribute(std::int32_t site, std::int32_t device, const char* attribute, VARIANT* value);
bool GetDeviceRenderOutput(std::int32_t site, std::int32_t device, std::int32_t* width, std::int32_t* height,
                           VARIANT* pixels);
bool GetCompositingPassRenderTargetSize(std::int32_t site, std::int32_t pass, std::int32_t* width,
                                        std::int32_t* height);
double GetParam(std::int32_t site, std::int32_t device, const char* parameter);
bool GetParamMedia1(std::int32_t site, std::int32_t device, const char* parameter, ParamResStruct1* result);
double GetPixelsPerUnit();
bool GetFolderExists(const char* path);
bool GetResourceIsConsistentById(std::int32_t folder, std::int32_t file);

// Project, parameter and canvas wrappers.
/// Refuses a value that is infinite or not a number: false, no call, no line.
bool SetParamDouble(std::int32_t site, std::int32_t device, const char* parameter, double value);
bool ResetParam(std::int32_t site, std::int32_t device, const char* parameter);
bool ClearActiveParam(std::int32_t site, std::int32_t device, const char* parameter);
bool AssignMediaToParam(std::int32_t site, std::int32_t device, std::int32_t folder, std::int32_t file,
                        const char* parameter);
bool EnablePixelOrientedValues(bool on);
bool SetDeviceName(std::int32_t site, std::int32_t device, const char* name);
/// The new layer's device id; 0 is a failure.
std::int32_t AddGraphicLayer(std::int32_t site);
bool RemoveGraphicLayer(std::int32_t site, std::int32_t device);
bool SetRenderLayerInPass(std::int32_t site, std::int32_t pass, std::int32_t layer, bool flag);
bool ClearRenderLayerInPass(std::int32_t site, std::int32_t pass);
bool RemoveMediaById(std::int32_t folder, std::int32_t file);
bool AddFolderToProject(const char* name);
bool AddFolderToProjectPath(const char* name, const char* parentPath);
/// Waits tessalyDelayCanvasConfig after the call (as do the four marked below).
bool MoveContentToFolder(const char* content, const char* folderPath);
bool CreateCanvasWithName(bool flag, std::int32_t folder, std::int32_t file, const char* name);
bool CreateCanvasWithNameBlocked(bool flag, std::int32_t folder, std::int32_t file, const char* name);
bool CreateCanvasByPathFromTemplate(const char* folderPath, const char* name, const char* templateName, bool flag,
                                    std::int32_t width, std::int32_t height, bool flag2, std::int32_t folder,
                                    std::int32_t file);
bool SetCanvasResolutionByDmxId(std::int32_t folder, std::int32_t file, std::int32_t width, std::int32_t height);
bool SetCanvasTextureFormatByDmxId(std::int32_t folder, std::int32_t file, std::int32_t format);
bool SetCanvasUpdateForSingleSite(std::int32_t folder, std::int32_t file, std::int32_t site);  // waits
bool SetMediaAnisotropicFilteringById(std::int32_t folder, std::int32_t file, bool on);        // waits
bool SetResourceMutantStateByDmxId(std::int32_t folder, std::int32_t file, bool on);           // waits
bool SpreadToSiteById(std::int32_t folder, std::int32_t file, std::int32_t site);              // waits
bool ExecuteCanvasBinaryCmdByDmxId(std::int32_t folder, std::int32_t file, const unsigned char* bytes,
                                   std::int32_t length, bool awaitAnswer);

// The connection exports, called by the connection functions (which hold the mutex).
bool InitializeTCP(const char* address, std::int32_t domain, bool inBackground);
bool UnInitialize();
bool SetPreferredAdapterName(const char* adapterName);
bool GetIsConnected();
/// -1 when the export is missing.
std::int32_t GetDomainOfConnection();
/// The library's last error under the mutex; -1 when the export is missing.
std::int32_t lastError();

}  // namespace TSY
