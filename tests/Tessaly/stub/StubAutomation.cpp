// A stand-in for the automation library with the plug-in's 59 exports, built three times, each
// as libTessalyAutomation64.so in a folder of its own: the full set, one without
// AutoCreateCanvasWithNameBlocked (STUB_WITHOUT_BLOCKED), one without AutoGetLastError
// (STUB_WITHOUT_LAST_ERROR). Every call succeeds and is counted; the site queries answer success
// with no site, the last error is 1. Resources are consistent (present), except in the one
// without the blocked creation, whose project holds none. StubCalls(name) answers how often an export was called,
// StubReset() forgets the counts.
#include "System/OleAuto.h"
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

// C linkage keeps each export findable under its plain, unmangled name and the attribute keeps it
// visible even in a build that hides symbols by default. C linkage also rules out overloads: two
// exports cannot share a name, whatever their parameters.
#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Held for every access to the map in counts(), so exports may be called from several threads
// while a test asks for the numbers. It is not recursive: a function that holds it must not call
// count().
std::mutex g_mutex;
// The map is built at the first call, so an export counts correctly however early it is called.
// The reference comes back without a lock; the caller must hold g_mutex for as long as it uses it.
std::map<std::string, int>& counts() {
    static std::map<std::string, int> calls;
    return calls;
}

void count(const char* name) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // A name not yet in the map is inserted with 0 and then raised, so the first call leaves 1 and
    // the second 2.
    ++counts()[name];
}

}  // namespace

// The name must be spelled exactly as the export and must not be null. A misspelled name, or one
// this build leaves out, answers 0 just like an export that was never called.
STUB_EXPORT int StubCalls(const char* name) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // A lookup with find() adds no entry, which operator[] would do for an unknown name.
    const auto it = counts().find(name);
    return it == counts().end() ? 0 : it->second;
}

STUB_EXPORT void StubReset() {
    std::lock_guard<std::mutex> lock(g_mutex);
    counts().clear();
}

// The export's own spelling becomes the counted name through #name, so the two cannot drift apart.
// The variadic part is the list of parameter types, empty for an export without parameters. The
// parameters have no names because nothing reads or writes them: an output parameter keeps what
// the caller put there, although the answer is true.
#define STUB_BOOL(name, ...)                                                                                           \
    STUB_EXPORT bool name(__VA_ARGS__) {                                                                               \
        count(#name);                                                                                                  \
        return true;                                                                                                   \
    }
// The fixed answer comes before the parameter types: STUB_INT(AutoAddGraphicLayer, 5,
// std::int32_t) takes one integer and answers 5 at each call, so repeated calls cannot be told
// apart by their result.
#define STUB_INT(name, value, ...)                                                                                     \
    STUB_EXPORT std::int32_t name(__VA_ARGS__) {                                                                       \
        count(#name);                                                                                                  \
        return value;                                                                                                  \
    }
// Built like STUB_INT. AutoGetParam therefore answers 0.0 for any ids and name, also after
// AutoSetParamDouble, which keeps nothing.
#define STUB_DOUBLE(name, value, ...)                                                                                  \
    STUB_EXPORT double name(__VA_ARGS__) {                                                                             \
        count(#name);                                                                                                  \
        return value;                                                                                                  \
    }

// The conditions in this list remove an export from the library altogether instead of making it
// fail, so a lookup of its name finds nothing in that build.
STUB_BOOL(AutoInitializeTCP, const char*, std::int32_t, bool)
STUB_BOOL(AutoUnInitialize)
#ifndef STUB_WITHOUT_LAST_ERROR
STUB_INT(AutoGetLastError, 1)
#endif
STUB_BOOL(AutoSetPreferredAdapterName, const char*)
STUB_BOOL(AutoGetIsConnected)
STUB_INT(AutoGetDomainOfConnection, 0)
STUB_INT(AutoGetIsAutoSpreadEnabled, 0)

STUB_EXPORT bool AutoGetSiteIdsEffective(VARIANT* ids, std::int32_t* n) {
    // Written out because the macros cannot fill output parameters. The counted name is a literal
    // here and must be changed together with the function's name.
    count("AutoGetSiteIdsEffective");
    // The type tells the reader of the VARIANT to use parray, with 32-bit integers as elements.
    // The former content is overwritten without being released, so the caller passes an empty
    // VARIANT.
    ids->vt = VT_ARRAY | VT_I4;
    // A real array with no elements, agreeing with the count of 0 set below. It belongs to the
    // caller, who releases it with the VARIANT.
    ids->parray = SafeArrayCreateVector(VT_I4, 0, 0);
    *n = 0;
    return true;
}

// Gives the same answer as the effective query but is counted under its own name, so a test can
// tell which of the two was used.
STUB_EXPORT bool AutoGetSiteIds(VARIANT* ids, std::int32_t* n) {
    count("AutoGetSiteIds");
    ids->vt = VT_ARRAY | VT_I4;
    // Each call creates its own array, so releasing one answer leaves the others intact.
    ids->parray = SafeArrayCreateVector(VT_I4, 0, 0);
    *n = 0;
    return true;
}

STUB_BOOL(AutoGetSiteType, std::int32_t, BSTR*)
STUB_BOOL(AutoGetDeviceIds, std::int32_t, VARIANT*, std::int32_t*)
STUB_BOOL(AutoGetDeviceType, std::int32_t, std::int32_t, BSTR*)
STUB_BOOL(AutoGetDeviceName, std::int32_t, std::int32_t, BSTR*)
STUB_BOOL(AutoGetDeviceAttribute, std::int32_t, std::int32_t, const char*, VARIANT*)
STUB_BOOL(AutoGetDeviceRenderOutput, std::int32_t, std::int32_t, std::int32_t*, std::int32_t*, VARIANT*)
STUB_BOOL(AutoGetCompositingPassRenderTargetSize, std::int32_t, std::int32_t, std::int32_t*, std::int32_t*)
STUB_DOUBLE(AutoGetParam, 0.0, std::int32_t, std::int32_t, const char*)
STUB_BOOL(AutoGetParamMedia1, std::int32_t, std::int32_t, const char*, void*)
STUB_DOUBLE(AutoGetPixelsPerUnit, 1.0)
STUB_BOOL(AutoGetFolderExists, const char*)
STUB_EXPORT bool AutoGetResourceIsConsistentById(std::int32_t, std::int32_t) {
    // Counted ahead of the build's choice, so the number is right in each variant.
    count("AutoGetResourceIsConsistentById");
#ifdef STUB_WITHOUT_BLOCKED
    // False for any ids, even right after a successful AutoCreateCanvasWithName, because the
    // creating exports store nothing.
    return false;
#else
    return true;
#endif
}
STUB_BOOL(AutoSetParamDouble, std::int32_t, std::int32_t, const char*, double)
STUB_BOOL(AutoResetParam, std::int32_t, std::int32_t, const char*)
STUB_BOOL(AutoClearActiveParam, std::int32_t, std::int32_t, const char*)
STUB_BOOL(AutoAssignMediaToParam, std::int32_t, std::int32_t, std::int32_t, std::int32_t, const char*)
STUB_BOOL(AutoEnablePixelOrientedValues, bool)
STUB_BOOL(AutoSetDeviceName, std::int32_t, std::int32_t, const char*)
STUB_INT(AutoAddGraphicLayer, 5, std::int32_t)
STUB_BOOL(AutoRemoveGraphicLayer, std::int32_t, std::int32_t)
STUB_BOOL(AutoSetRenderLayerInPass, std::int32_t, std::int32_t, std::int32_t, bool)
STUB_BOOL(AutoClearRenderLayerInPass, std::int32_t, std::int32_t)
STUB_BOOL(AutoRemoveMediaById, std::int32_t, std::int32_t)
STUB_BOOL(AutoAddFolderToProject, const char*)
STUB_BOOL(AutoAddFolderToProjectPath, const char*, const char*)
STUB_BOOL(AutoMoveContentToFolder, const char*, const char*)
STUB_BOOL(AutoCreateCanvasWithName, bool, std::int32_t, std::int32_t, const char*)
#ifndef STUB_WITHOUT_BLOCKED
STUB_BOOL(AutoCreateCanvasWithNameBlocked, bool, std::int32_t, std::int32_t, const char*)
#endif
STUB_BOOL(AutoCreateCanvasByPathFromTemplate, const char*, const char*, const char*, bool, std::int32_t, std::int32_t,
          bool, std::int32_t, std::int32_t)
STUB_BOOL(AutoSetCanvasResolutionByDmxId, std::int32_t, std::int32_t, std::int32_t, std::int32_t)
STUB_BOOL(AutoSetCanvasTextureFormatByDmxId, std::int32_t, std::int32_t, std::int32_t)
STUB_BOOL(AutoSetCanvasUpdateForSingleSite, std::int32_t, std::int32_t, std::int32_t)
STUB_BOOL(AutoSetMediaAnisotropicFilteringById, std::int32_t, std::int32_t, bool)
STUB_BOOL(AutoSetResourceMutantStateByDmxId, std::int32_t, std::int32_t, bool)
STUB_BOOL(AutoSpreadToSiteById, std::int32_t, std::int32_t, std::int32_t)
STUB_BOOL(AutoExecuteCanvasBinaryCmdByDmxId, std::int32_t, std::int32_t, const unsigned char*, std::int32_t, bool)
STUB_BOOL(AutoWaitForConnection)
STUB_INT(AutoGetDllRevisionNumber, 1)
STUB_INT(AutoGetHostRevisionNumber, 1)
STUB_BOOL(AutoCreateCanvas, bool, std::int32_t, std::int32_t)
STUB_BOOL(AutoReloadAndSpreadResourceByDmxId, std::int32_t, std::int32_t)
STUB_BOOL(AutoMoveContentToFolderById, std::int32_t, std::int32_t, const char*)
STUB_BOOL(AutoMoveTreeItem, std::int32_t, std::int32_t)
STUB_BOOL(AutoGetTreeItemInfo, std::int32_t, void*)
STUB_BOOL(AutoRenameResourceByDmxId, std::int32_t, std::int32_t, const char*)
STUB_BOOL(AutoRenameResourceByPath, const char*, const char*)
STUB_BOOL(AutoAddContent, const char*, std::int32_t, std::int32_t, std::int32_t)
STUB_BOOL(AutoGetMediaInfo1, std::int32_t, void*)
STUB_BOOL(AutoRemoveFolderFromProject, const char*)
STUB_INT(AutoGetNumTreeItemsInProject, 0)
