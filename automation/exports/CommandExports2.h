#pragma once

#include "automation/exports/AutomationApi.h"
#include "System/OleAuto.h"
#include <cstdint>

// The commands from AutoEnablePixelOrientedValues to AutoGetSequenceTransportMode, most of them
// queries whose answers come back through out arguments. Failures as for the first commands; a
// query also fails (error 0) on an answer without its array or with an attribute of unknown
// type. Strings and variants handed out are the caller's to free (SysFreeString, VariantClear);
// an out variant is overwritten, not cleared. Texts longer than a record's field are cut to the
// field's size minus one and NUL-ended; nothing is written beyond a field.

/// A time of a sequence or clip: the first value is the caller's, the four behind it the
/// server's, in the order it sends them.
struct TimeStruct {
    int32_t values[5];
};

/// The selected layer: the first value is the caller's, the other two the server's.
struct SelectedLayerStruct {
    int32_t values[3];
};

struct TreeItemInfoStruct {
    int32_t first;
    int32_t second;
    char name[1024];
};

struct ParamResStruct {
    int32_t first;   // the answer's second number
    int32_t second;  // the answer's first number
    char text[1024];
};

struct ParamResStruct1 {
    int32_t first;   // the answer's second number
    int32_t second;  // the answer's first number
    char text[1024];
    char text2[1024];
};

/// One playlist's state; a record the answer did not fill keeps -1 in `state`.
struct PlaylistStateStruct {
    int32_t state;    // an int16 of the answer
    int32_t playing;  // a byte of the answer
    int64_t values[3];
};

/// A media's description: two numbers, the second text, the third and the first joined, three
/// numbers, one the server does not give, four numbers and the eight low flag bits (each 0 or the
/// bit's value).
struct MediaInfoStruct1 {
    int32_t first;
    int32_t second;
    char text[1024];
    char joined[1024];
    int32_t values[3];
    int32_t unused;
    int32_t more[4];
    int32_t flags[8];
};

/// A playlist entry: its number, two names, four times, another number and a third text.
struct PlaylistEntryStruct {
    int32_t first;
    char name[64];
    char text[128];
    TimeStruct times[4];
    int32_t second;
    char text2[256];
};

/// The current time cue: numbers, the names of this cue and of the next, their times.
struct TimeCueInfoStruct {
    int32_t first;   // the answer's fifth number
    int32_t second;  // the answer's tenth
    char name[64];
    TimeStruct time;  // numbers 6 to 9
    int32_t third;    // number 11
    int32_t fourth;   // number 16, the last
    char name2[64];
    TimeStruct time2;  // numbers 12 to 15
    TimeStruct time3;  // numbers 1 to 4
};

/// The older media description: the first and ninth values are not the server's; the first text
/// goes to a 64-byte field, the second to a 128-byte one, the third is dropped.
struct MediaInfoStruct {
    int32_t unused;
    int32_t first;
    int32_t second;
    char name[64];
    char text[128];
    int32_t values[3];
    int32_t unused2;
    int32_t more[4];
    int32_t flags[8];
};

TESSALY_AUTOMATION_API bool AutoEnablePixelOrientedValues(bool a1);
TESSALY_AUTOMATION_API bool AutoEncodeFileById(int32_t a1, int32_t a2, const char* a3);
TESSALY_AUTOMATION_API bool AutoEncodeFileByName(const char* a1, const char* a2);
TESSALY_AUTOMATION_API bool AutoEncodeFileToTargetById(int32_t a1, int32_t a2, const char* a3, bool a4, const char* a5);
TESSALY_AUTOMATION_API bool AutoEncodeFileToTargetByName(const char* a1, const char* a2, bool a3, const char* a4);
TESSALY_AUTOMATION_API bool AutoExecuteCanvasCmdBlockedByDmxId(int32_t a1, int32_t a2, const char* a3, bool a4);
TESSALY_AUTOMATION_API bool AutoExecuteCanvasCmdBlockedByItemId(int32_t a1, const char* a2, bool a3);
TESSALY_AUTOMATION_API bool AutoExecuteCanvasCmdBlockedByPath(const char* a1, const char* a2, bool a3);
TESSALY_AUTOMATION_API bool AutoExecuteCanvasCmdByDmxId(int32_t a1, int32_t a2, const char* a3, bool a4);
TESSALY_AUTOMATION_API bool AutoExecuteCanvasCmdByItemId(int32_t a1, const char* a2, bool a3);
TESSALY_AUTOMATION_API bool AutoExecuteCanvasCmdByPath(const char* a1, const char* a2, bool a3);
TESSALY_AUTOMATION_API bool AutoExportCanvasById(int32_t a1, int32_t a2, const char* a3);
TESSALY_AUTOMATION_API bool AutoExportCanvasByName(const char* a1, const char* a2);
TESSALY_AUTOMATION_API bool AutoExportCanvasByTreeItem(int32_t a1, const char* a2);
TESSALY_AUTOMATION_API bool AutoExportVideo(const char* a1, const char* a2, int32_t a3, int32_t a4, int32_t a5,
                                            int32_t a6, int32_t a7, int32_t a8, int32_t a9, int32_t a10, int32_t a11);
TESSALY_AUTOMATION_API bool AutoGetCanvasDrawCommandsByDmxId(int32_t a1, int32_t a2, BSTR* a3);
TESSALY_AUTOMATION_API bool AutoGetCanvasDrawCommandsByItemId(int32_t a1, BSTR* a2);
TESSALY_AUTOMATION_API bool AutoGetCanvasDrawCommandsByPath(const char* a1, BSTR* a2);
TESSALY_AUTOMATION_API bool AutoGetClipRemainingTime(int32_t a1, int32_t a2, int32_t a3, TimeStruct* a4);
TESSALY_AUTOMATION_API bool AutoGetCompositingPassRenderTargetSize(int32_t a1, int32_t a2, int32_t* a3, int32_t* a4);
TESSALY_AUTOMATION_API int32_t AutoGetContentIsConsistent(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API int32_t AutoGetContentIsConsistentByName(const char* a1);
TESSALY_AUTOMATION_API bool AutoGetCueName(int32_t a1, int32_t a2, BSTR* a3);
TESSALY_AUTOMATION_API bool AutoGetDeviceAttribute(int32_t a1, int32_t a2, const char* a3, VARIANT* a4);
TESSALY_AUTOMATION_API bool AutoGetDeviceIds(int32_t a1, VARIANT* a2, int32_t* a3);
TESSALY_AUTOMATION_API bool AutoGetDeviceName(int32_t a1, int32_t a2, BSTR* a3);
TESSALY_AUTOMATION_API bool AutoGetDeviceRenderOutput(int32_t a1, int32_t a2, int32_t* a3, int32_t* a4, VARIANT* a5);
TESSALY_AUTOMATION_API bool AutoGetDeviceTreeItemInfo(int32_t a1, TreeItemInfoStruct* a2);
TESSALY_AUTOMATION_API bool AutoGetDeviceType(int32_t a1, int32_t a2, BSTR* a3);
TESSALY_AUTOMATION_API bool AutoGetEnableDvoFaderExt();
TESSALY_AUTOMATION_API bool AutoGetEnableDvoJogShuttle();
TESSALY_AUTOMATION_API bool AutoGetFolderExists(const char* a1);
TESSALY_AUTOMATION_API bool AutoGetFolderSpreadsToSite(const char* a1, int32_t a2, bool* a3);
TESSALY_AUTOMATION_API bool AutoGetFolderSpreadsToSiteByTreeItem(int32_t a1, int32_t a2, bool* a3);
TESSALY_AUTOMATION_API int32_t AutoGetHostRevisionNumber();
TESSALY_AUTOMATION_API int32_t AutoGetIsAutoSpreadEnabled();
TESSALY_AUTOMATION_API int32_t AutoGetIsFullscreen();
TESSALY_AUTOMATION_API int32_t AutoGetMediaHeightByDmxId(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API int32_t AutoGetMediaHeightByItemId(int32_t a1);
TESSALY_AUTOMATION_API int32_t AutoGetMediaHeightByPath(const char* a1);
TESSALY_AUTOMATION_API bool AutoGetMediaInfo1(int32_t a1, MediaInfoStruct1* a2);
TESSALY_AUTOMATION_API bool AutoGetMediaInfoFromTreeItem(int32_t a1, MediaInfoStruct1* a2);
TESSALY_AUTOMATION_API bool AutoGetMediaTransportMode(int32_t a1, int32_t a2, int32_t* a3);
TESSALY_AUTOMATION_API int32_t AutoGetMediaWidthByDmxId(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API int32_t AutoGetMediaWidthByItemId(int32_t a1);
TESSALY_AUTOMATION_API int32_t AutoGetMediaWidthByPath(const char* a1);
TESSALY_AUTOMATION_API int32_t AutoGetNumMediaInProject();
TESSALY_AUTOMATION_API int32_t AutoGetNumSelectedLayers();
TESSALY_AUTOMATION_API int32_t AutoGetNumTreeItemsInDeviceTree();
TESSALY_AUTOMATION_API int32_t AutoGetNumTreeItemsInProject();
TESSALY_AUTOMATION_API double AutoGetParam(int32_t a1, int32_t a2, const char* a3);
TESSALY_AUTOMATION_API bool AutoGetParamByteTuples(int32_t a1, int32_t a2, const char* a3, int32_t* a4, VARIANT* a5,
                                                   int32_t* a6);
TESSALY_AUTOMATION_API bool AutoGetParamMedia(int32_t a1, int32_t a2, const char* a3, ParamResStruct* a4);
TESSALY_AUTOMATION_API bool AutoGetParamMedia1(int32_t a1, int32_t a2, const char* a3, ParamResStruct1* a4);
TESSALY_AUTOMATION_API bool AutoGetParamObject(int32_t a1, int32_t a2, const char* a3, ParamResStruct* a4);
TESSALY_AUTOMATION_API bool AutoGetParamObject1(int32_t a1, int32_t a2, const char* a3, ParamResStruct1* a4);
TESSALY_AUTOMATION_API double AutoGetPixelsPerUnit();
TESSALY_AUTOMATION_API bool AutoGetPlaylistEntryIndicesByDmxId(int32_t a1, int32_t a2, VARIANT* a3, int32_t* a4);
TESSALY_AUTOMATION_API bool AutoGetPlaylistEntryIndicesByItemId(int32_t a1, VARIANT* a2, int32_t* a3);
TESSALY_AUTOMATION_API bool AutoGetPlaylistEntryIndicesByPath(const char* a1, VARIANT* a2, int32_t* a3);
TESSALY_AUTOMATION_API int32_t AutoGetPlaylistSizeByDmxId(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API int32_t AutoGetPlaylistSizeByItemId(int32_t a1);
TESSALY_AUTOMATION_API int32_t AutoGetPlaylistSizeByPath(const char* a1);
TESSALY_AUTOMATION_API bool AutoGetPlaylistStateByDmxId(int32_t a1, int32_t a2, int32_t a3, int32_t a4, const char* a5,
                                                        PlaylistStateStruct* a6, PlaylistStateStruct* a7);
TESSALY_AUTOMATION_API bool AutoGetPlaylistStateByItemId(int32_t a1, int32_t a2, int32_t a3, const char* a4,
                                                         PlaylistStateStruct* a5, PlaylistStateStruct* a6);
TESSALY_AUTOMATION_API bool AutoGetPlaylistStateByPath(const char* a1, int32_t a2, int32_t a3, const char* a4,
                                                       PlaylistStateStruct* a5, PlaylistStateStruct* a6);
TESSALY_AUTOMATION_API bool AutoGetProjectPathOnDisc(BSTR* a1);
TESSALY_AUTOMATION_API bool AutoGetRemainingTimeUntilNextCue(int32_t a1, TimeStruct* a2);
TESSALY_AUTOMATION_API bool AutoGetResourceIsConsistentById(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoGetResourceIsConsistentByName(const char* a1);
TESSALY_AUTOMATION_API bool AutoGetResourceIsConsistentByTreeItem(int32_t a1);
TESSALY_AUTOMATION_API bool AutoGetResourceMetaDataAreValid(const char* a1);
TESSALY_AUTOMATION_API bool AutoGetResourceMetaDataAreValidByDmxId(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoGetSelectedLayer(int32_t a1, SelectedLayerStruct* a2);
TESSALY_AUTOMATION_API bool AutoGetSequenceTime(int32_t a1, TimeStruct* a2);
TESSALY_AUTOMATION_API int32_t AutoGetSequenceTransparency(int32_t a1);
TESSALY_AUTOMATION_API int32_t AutoGetSequenceTransportMode(int32_t a1);
TESSALY_AUTOMATION_API bool AutoExecuteCanvasBinaryCmdByDmxId(int32_t a1, int32_t a2, const uint8_t* a3, int32_t a4,
                                                              bool a5);
TESSALY_AUTOMATION_API bool AutoExecuteCanvasBinaryCmdByItemId(int32_t a1, const uint8_t* a2, int32_t a3, bool a4);
TESSALY_AUTOMATION_API bool AutoExecuteCanvasBinaryCmdByPath(const char* a1, const uint8_t* a2, int32_t a3, bool a4);
TESSALY_AUTOMATION_API bool AutoExecuteMeshGeneratedBinaryCmdByDmxId(int32_t a1, int32_t a2, const uint8_t* a3,
                                                                     int32_t a4);
TESSALY_AUTOMATION_API bool AutoExecuteMeshGeneratedBinaryCmdByItemId(int32_t a1, const uint8_t* a2, int32_t a3);
TESSALY_AUTOMATION_API bool AutoExecuteMeshGeneratedBinaryCmdByPath(const char* a1, const uint8_t* a2, int32_t a3);
TESSALY_AUTOMATION_API bool AutoGetPlaylistEntryByDmxId(int32_t a1, int32_t a2, int32_t a3, PlaylistEntryStruct* a4);
TESSALY_AUTOMATION_API bool AutoGetPlaylistEntryByItemId(int32_t a1, int32_t a2, PlaylistEntryStruct* a3);
TESSALY_AUTOMATION_API bool AutoGetPlaylistEntryByPath(const char* a1, int32_t a2, PlaylistEntryStruct* a3);
TESSALY_AUTOMATION_API bool AutoGetCurrentTimeCueInfo(int32_t a1, TimeCueInfoStruct* a2);
TESSALY_AUTOMATION_API bool AutoGetMediaInfo(int32_t a1, MediaInfoStruct* a2);
/// The domain the server puts this link in (asked in the wildcard domain); 0 unconnected, -1
/// without a connection or an answer.
TESSALY_AUTOMATION_API int32_t AutoGetDomainOfConnection();
