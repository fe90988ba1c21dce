#pragma once

#include "automation/exports/AutomationApi.h"
#include "System/OleAuto.h"
#include <cstdint>

// The commands from AutoGetSiteAttribute to AutoToggleFullscreen, with AutoAddSublayer among
// them. Most are sent without waiting and return true once the packet has left: the server's
// own outcome is not reported. Failures as for the first commands (AutoGetLastError: 1 not
// connected or no answer, 7 an unexpected answer, else the server's code); a missing text or out
// argument refuses the call unsent, with error 8 for the parameter, text, folder, browser,
// playlist-state and query commands and the previous error left for the others. Parameter names
// are at most 100 bytes (over it: error 2 for the relative commands, AutoSetSiteIpById and
// AutoSetTextProperties, error 0 for the others), AutoLoadProject's texts at most 300 (error 2).
// Strings and variants handed out are the caller's to free (SysFreeString, VariantClear).

/// A project tree item: the answer's two texts, cut to 1023 and 255 bytes and NUL-ended with
/// zeros behind them, and its number.
struct ProjectTreeItemStruct {
    char text[1024];
    char text2[256];
    int32_t value;
};

/// The kiosk player's state: fifteen words, of which the answer fills all but words 4 and 9.
struct KioskStateStruct {
    int32_t words[15];
};

TESSALY_AUTOMATION_API bool AutoAddSublayer(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoGetSiteAttribute(int32_t a1, const char* a2, VARIANT* a3);
TESSALY_AUTOMATION_API bool AutoGetSiteIds(VARIANT* a1, int32_t* a2);
TESSALY_AUTOMATION_API bool AutoGetSiteIdsEffective(VARIANT* a1, int32_t* a2);
TESSALY_AUTOMATION_API bool AutoGetSiteType(int32_t a1, BSTR* a2);
TESSALY_AUTOMATION_API bool AutoGetThumbnailByItemIndex(int32_t a1, int32_t* a2, int32_t* a3, VARIANT* a4);
TESSALY_AUTOMATION_API bool AutoGetThumbnailByPath(const char* a1, int32_t* a2, int32_t* a3, VARIANT* a4);
TESSALY_AUTOMATION_API bool AutoGetTreeItemInfo(int32_t a1, ProjectTreeItemStruct* a2);
TESSALY_AUTOMATION_API bool AutoGetWatchedFolderPropertyValue(const char* a1, int32_t a2, bool* a3);
TESSALY_AUTOMATION_API bool AutoGetWatchedFolderPropertyValueByTreeItem(int32_t a1, int32_t a2, bool* a3);
TESSALY_AUTOMATION_API bool AutoGetYawPitchRoll(int32_t a1, int32_t a2, bool a3, double* a4, double* a5, double* a6);
TESSALY_AUTOMATION_API bool AutoInsertPlaylistEntryByDmxId(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5);
TESSALY_AUTOMATION_API bool AutoInsertPlaylistEntryByItemId(int32_t a1, int32_t a2, int32_t a3);
TESSALY_AUTOMATION_API bool AutoInsertPlaylistEntryByPath(const char* a1, const char* a2, int32_t a3);
TESSALY_AUTOMATION_API bool AutoInsertPlaylistEntryWithParametersByDmxId(
    int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6, int32_t a7, int32_t a8, int32_t a9,
    int32_t a10, int32_t a11, int32_t a12, int32_t a13, int32_t a14, int32_t a15, int32_t a16, int32_t a17, int32_t a18,
    int32_t a19, int32_t a20, int32_t a21, int32_t a22);
TESSALY_AUTOMATION_API bool AutoInsertPlaylistEntryWithParametersByItemId(
    int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6, int32_t a7, int32_t a8, int32_t a9,
    int32_t a10, int32_t a11, int32_t a12, int32_t a13, int32_t a14, int32_t a15, int32_t a16, int32_t a17, int32_t a18,
    int32_t a19, int32_t a20);
TESSALY_AUTOMATION_API bool AutoInsertPlaylistEntryWithParametersByPath(
    const char* a1, const char* a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6, int32_t a7, int32_t a8, int32_t a9,
    int32_t a10, int32_t a11, int32_t a12, int32_t a13, int32_t a14, int32_t a15, int32_t a16, int32_t a17, int32_t a18,
    int32_t a19, int32_t a20);
TESSALY_AUTOMATION_API bool AutoIsLayerReallySelected(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoIsSiteConnected(int32_t a1);
TESSALY_AUTOMATION_API bool AutoJumpToPlaylistEntryByDmxId(int32_t a1, int32_t a2, int32_t a3, int32_t a4,
                                                           const char* a5, bool a6);
TESSALY_AUTOMATION_API bool AutoJumpToPlaylistEntryByItemId(int32_t a1, int32_t a2, int32_t a3, const char* a4,
                                                            bool a5);
TESSALY_AUTOMATION_API bool AutoJumpToPlaylistEntryByPath(const char* a1, int32_t a2, int32_t a3, const char* a4,
                                                          bool a5);
TESSALY_AUTOMATION_API bool AutoKioskGetState(KioskStateStruct* a1);
TESSALY_AUTOMATION_API bool AutoKioskSetTransportMode(int32_t a1);
TESSALY_AUTOMATION_API bool AutoKioskToggleLoop();
TESSALY_AUTOMATION_API bool AutoLoadProject(const char* a1, const char* a2, bool a3);
TESSALY_AUTOMATION_API bool AutoMoveContentToFolder(const char* a1, const char* a2);
TESSALY_AUTOMATION_API bool AutoMoveContentToFolderById(int32_t a1, int32_t a2, const char* a3);
TESSALY_AUTOMATION_API bool AutoMoveLayerDown(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoMoveLayerToFirstPosition(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoMoveLayerToLastPosition(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoMoveLayerUp(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoMoveSequenceToCue(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoMoveSequenceToLastNextCue(int32_t a1, bool a2);
TESSALY_AUTOMATION_API bool AutoMoveSequenceToLastNextFrame(int32_t a1, bool a2);
TESSALY_AUTOMATION_API bool AutoMoveSequenceToTime(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5);
TESSALY_AUTOMATION_API bool AutoMoveTreeItem(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoPushBackPlaylistEntryByDmxId(int32_t a1, int32_t a2, int32_t a3, int32_t a4);
TESSALY_AUTOMATION_API bool AutoPushBackPlaylistEntryByDmxIdAndResourcePath(int32_t a1, int32_t a2, const char* a3);
TESSALY_AUTOMATION_API bool AutoPushBackPlaylistEntryByItemId(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoPushBackPlaylistEntryByPath(const char* a1, const char* a2);
TESSALY_AUTOMATION_API bool AutoReconnectFaderboardDevices();
TESSALY_AUTOMATION_API bool AutoRecordLiveInputById(int32_t a1, int32_t a2, const char* a3, const char* a4, int32_t a5,
                                                    int32_t a6, int32_t a7, int32_t a8);
TESSALY_AUTOMATION_API bool AutoRecordLiveInputByIdStart(int32_t a1, int32_t a2, const char* a3, const char* a4);
TESSALY_AUTOMATION_API bool AutoRecordLiveInputByName(const char* a1, const char* a2, const char* a3, int32_t a4,
                                                      int32_t a5, int32_t a6, int32_t a7);
TESSALY_AUTOMATION_API bool AutoRecordLiveInputByNameStart(const char* a1, const char* a2, const char* a3);
TESSALY_AUTOMATION_API bool AutoRecordLiveInputStop();
TESSALY_AUTOMATION_API bool AutoReloadAndSpreadResourceByDmxId(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoReloadAndSpreadResourceByItemIndex(int32_t a1);
TESSALY_AUTOMATION_API bool AutoReloadAndSpreadResourceByPath(const char* a1);
TESSALY_AUTOMATION_API bool AutoReloadMediaById(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoReloadMeshById(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoReloadResource(const char* a1);
TESSALY_AUTOMATION_API bool AutoRemoveAllCues(int32_t a1);
TESSALY_AUTOMATION_API bool AutoRemoveAllResources(bool a1);
TESSALY_AUTOMATION_API bool AutoRemoveAssetOnSite(const char* a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoRemoveAssetOnSiteById(int32_t a1, int32_t a2, int32_t a3);
TESSALY_AUTOMATION_API bool AutoRemoveAssetOnSiteByTreeItem(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoRemoveContentByName(const char* a1, bool a2);
TESSALY_AUTOMATION_API bool AutoRemoveCueById(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoRemoveFolderFromProject(const char* a1);
TESSALY_AUTOMATION_API bool AutoRemoveGraphicLayer(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoRemoveInconsistent();
TESSALY_AUTOMATION_API bool AutoRemoveMediaById(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoRemoveMeshById(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoRemovePlaylistEntryByDmxId(int32_t a1, int32_t a2, int32_t a3);
TESSALY_AUTOMATION_API bool AutoRemovePlaylistEntryByItemId(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoRemovePlaylistEntryByPath(const char* a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoRemoveSequence(int32_t a1);
TESSALY_AUTOMATION_API bool AutoRemoveSublayers(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoRemoveTreeItem(int32_t a1);
TESSALY_AUTOMATION_API bool AutoRemoveVideoLayer(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoRenameCue(int32_t a1, int32_t a2, const char* a3);
TESSALY_AUTOMATION_API bool AutoRenameResourceByDmxId(int32_t a1, int32_t a2, const char* a3);
TESSALY_AUTOMATION_API bool AutoRenameResourceByItemIndex(int32_t a1, const char* a2);
TESSALY_AUTOMATION_API bool AutoRenameResourceByPath(const char* a1, const char* a2);
TESSALY_AUTOMATION_API bool AutoResetAll();
TESSALY_AUTOMATION_API bool AutoResetDevice(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoResetParam(int32_t a1, int32_t a2, const char* a3);
TESSALY_AUTOMATION_API bool AutoResetSequenceCueTriggerCount(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoResetSerialLink(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoResetSite(int32_t a1);
TESSALY_AUTOMATION_API bool AutoResetSockets();
TESSALY_AUTOMATION_API bool AutoResetTCPDevice(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoSaveProject();
TESSALY_AUTOMATION_API bool AutoSaveProjectAs(const char* a1, const char* a2);
TESSALY_AUTOMATION_API bool AutoSaveProjectCopy(const char* a1, const char* a2);
TESSALY_AUTOMATION_API bool AutoSelectSequence(int32_t a1);
TESSALY_AUTOMATION_API bool AutoSendKeyboardInput(int32_t a1, int32_t a2, int32_t a3);
TESSALY_AUTOMATION_API bool AutoSendMouseInput(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5);
TESSALY_AUTOMATION_API bool AutoSendMouseInputFirstPass(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5);
TESSALY_AUTOMATION_API bool AutoSendMouseWheel(int32_t a1, int32_t a2, int32_t a3);
TESSALY_AUTOMATION_API bool AutoSendTouchInput(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6);
TESSALY_AUTOMATION_API bool AutoSendTouchInputFirstPass(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5,
                                                        int32_t a6);
TESSALY_AUTOMATION_API bool AutoSetASIOMasterVolume(int32_t a1, double a2);
TESSALY_AUTOMATION_API bool AutoSetAddCanvasCmdsToStackByDmxId(int32_t a1, int32_t a2, bool a3);
TESSALY_AUTOMATION_API bool AutoSetAddCanvasCmdsToStackByItemId(int32_t a1, bool a2);
TESSALY_AUTOMATION_API bool AutoSetAddCanvasCmdsToStackByPath(const char* a1, bool a2);
TESSALY_AUTOMATION_API bool AutoSetAssignResourceTarget(int32_t a1, int32_t a2, int32_t a3);
TESSALY_AUTOMATION_API bool AutoSetBlockCanvasUpdatesForSite(int32_t a1, int32_t a2, int32_t a3, bool a4);
TESSALY_AUTOMATION_API bool AutoSetBlockDmxOutput(bool a1);
TESSALY_AUTOMATION_API bool AutoSetBrowserURL(int32_t a1, int32_t a2, const char* a3);
TESSALY_AUTOMATION_API bool AutoSetBrowserURLByName(const char* a1, const char* a2);
TESSALY_AUTOMATION_API bool AutoSetCanvasIsPersistentByDmxId(int32_t a1, int32_t a2, bool a3);
TESSALY_AUTOMATION_API bool AutoSetCanvasIsPersistentByItemId(int32_t a1, bool a2);
TESSALY_AUTOMATION_API bool AutoSetCanvasIsPersistentByPath(const char* a1, bool a2);
TESSALY_AUTOMATION_API bool AutoSetCanvasResolutionByDmxId(int32_t a1, int32_t a2, int32_t a3, int32_t a4);
TESSALY_AUTOMATION_API bool AutoSetCanvasResolutionByItemId(int32_t a1, int32_t a2, int32_t a3);
TESSALY_AUTOMATION_API bool AutoSetCanvasResolutionByPath(const char* a1, int32_t a2, int32_t a3);
TESSALY_AUTOMATION_API bool AutoSetCanvasTextureFormatByDmxId(int32_t a1, int32_t a2, int32_t a3);
TESSALY_AUTOMATION_API bool AutoSetCanvasTextureFormatByItemId(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoSetCanvasTextureFormatByPath(const char* a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoSetCanvasUpdateForSingleSite(int32_t a1, int32_t a2, int32_t a3);
TESSALY_AUTOMATION_API bool AutoSetChannelEvents(int32_t a1, const int32_t* a2);
TESSALY_AUTOMATION_API bool AutoSetCompositingPassRenderTargetSize(int32_t a1, int32_t a2, int32_t a3, int32_t a4);
TESSALY_AUTOMATION_API bool AutoSetContentAtTime(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6,
                                                 int32_t a7, int32_t a8, int32_t a9);
TESSALY_AUTOMATION_API bool AutoSetContentAtTimeByName(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5,
                                                       int32_t a6, int32_t a7, const char* a8);
TESSALY_AUTOMATION_API bool AutoSetContentId(const char* a1, int32_t a2, int32_t a3);
TESSALY_AUTOMATION_API bool AutoSetDeviceAcceptDmxById(int32_t a1, int32_t a2, bool a3);
TESSALY_AUTOMATION_API bool AutoSetDeviceDmxAddressById(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5);
TESSALY_AUTOMATION_API bool AutoSetDeviceName(int32_t a1, int32_t a2, const char* a3);
TESSALY_AUTOMATION_API bool AutoSetDeviceSelection(int32_t a1, int32_t a2, int32_t a3);
TESSALY_AUTOMATION_API bool AutoSetDvoControllerCueMapping(int32_t a1, int32_t a2, int32_t a3);
TESSALY_AUTOMATION_API bool AutoSetDvoControllerFaderMapping(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoSetEnableDvoFaderExt(bool a1);
TESSALY_AUTOMATION_API bool AutoSetEnableDvoJogShuttle(bool a1);
TESSALY_AUTOMATION_API bool AutoSetFolderSpreadToSite(const char* a1, int32_t a2, bool a3);
TESSALY_AUTOMATION_API bool AutoSetFolderSpreadToSiteByTreeItem(int32_t a1, int32_t a2, bool a3);
TESSALY_AUTOMATION_API bool AutoSetGroupSelection(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoSetIgnoreNextSequenceCue(int32_t a1, bool a2);
TESSALY_AUTOMATION_API bool AutoSetMediaAlphaChannel(const char* a1, bool a2);
TESSALY_AUTOMATION_API bool AutoSetMediaAlphaChannelById(int32_t a1, int32_t a2, bool a3);
TESSALY_AUTOMATION_API bool AutoSetMediaAnisotropicFilteringById(int32_t a1, int32_t a2, bool a3);
TESSALY_AUTOMATION_API bool AutoSetMediaDeinterlacingById(int32_t a1, int32_t a2, int32_t a3);
TESSALY_AUTOMATION_API bool AutoSetMediaFrameBlendingById(int32_t a1, int32_t a2, bool a3);
TESSALY_AUTOMATION_API bool AutoSetMediaMpegColourSpaceById(int32_t a1, int32_t a2, bool a3);
TESSALY_AUTOMATION_API bool AutoSetMediaTransportMode(int32_t a1, int32_t a2, int32_t a3);
TESSALY_AUTOMATION_API bool AutoSetMediaUnderscanById(int32_t a1, int32_t a2, bool a3);
TESSALY_AUTOMATION_API bool AutoSetNextSequenceCuePlayMode(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoSetNodeOfSiteIsAudioClockMaster(int32_t a1, bool a2);
TESSALY_AUTOMATION_API bool AutoSetParam(int32_t a1, int32_t a2, const char* a3, int32_t a4);
TESSALY_AUTOMATION_API bool AutoSetParamByteTuples(int32_t a1, int32_t a2, const char* a3, int32_t a4,
                                                   const uint8_t* a5, int32_t a6);
TESSALY_AUTOMATION_API bool AutoSetParamByteTuplesExtended(int32_t a1, int32_t a2, const char* a3, int32_t a4,
                                                           const uint8_t* a5, int32_t a6, bool a7, bool a8);
TESSALY_AUTOMATION_API bool AutoSetParamDouble(int32_t a1, int32_t a2, const char* a3, double a4);
TESSALY_AUTOMATION_API bool AutoSetParamDoubleExtended(int32_t a1, int32_t a2, const char* a3, double a4, bool a5,
                                                       bool a6);
TESSALY_AUTOMATION_API bool AutoSetParamExtended(int32_t a1, int32_t a2, const char* a3, int32_t a4, bool a5, bool a6);
TESSALY_AUTOMATION_API bool AutoSetParamInSelection(const char* a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoSetParamInSelectionDouble(const char* a1, double a2);
TESSALY_AUTOMATION_API bool AutoSetParamLerpTime(int32_t a1, int32_t a2, const char* a3, int32_t a4);
TESSALY_AUTOMATION_API bool AutoSetParamOfKind(int32_t a1, int32_t a2, int32_t a3, int32_t a4);
TESSALY_AUTOMATION_API bool AutoSetParamOfKindDouble(int32_t a1, int32_t a2, int32_t a3, double a4);
TESSALY_AUTOMATION_API bool AutoSetParamOfKindDoubleExtended(int32_t a1, int32_t a2, int32_t a3, double a4, bool a5,
                                                             bool a6);
TESSALY_AUTOMATION_API bool AutoSetParamOfKindExtended(int32_t a1, int32_t a2, int32_t a3, int32_t a4, bool a5,
                                                       bool a6);
TESSALY_AUTOMATION_API bool AutoSetParamOfKindInSelection(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoSetParamOfKindInSelectionDouble(int32_t a1, double a2);
TESSALY_AUTOMATION_API bool AutoSetParamRelative(int32_t a1, int32_t a2, const char* a3, int32_t a4);
TESSALY_AUTOMATION_API bool AutoSetParamRelativeDouble(int32_t a1, int32_t a2, const char* a3, double a4);
TESSALY_AUTOMATION_API bool AutoSetParamRelativeDoubleExtended(int32_t a1, int32_t a2, const char* a3, double a4,
                                                               bool a5, bool a6);
TESSALY_AUTOMATION_API bool AutoSetParamRelativeInSelection(const char* a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoSetParamRelativeInSelectionDouble(const char* a1, double a2);
TESSALY_AUTOMATION_API bool AutoSetPlayListEntryDurationByDmxId(int32_t a1, int32_t a2, int32_t a3, int32_t a4,
                                                                int32_t a5, int32_t a6, int32_t a7);
TESSALY_AUTOMATION_API bool AutoSetPlayListEntryDurationByItemId(int32_t a1, int32_t a2, int32_t a3, int32_t a4,
                                                                 int32_t a5, int32_t a6);
TESSALY_AUTOMATION_API bool AutoSetPlayListEntryDurationByPath(const char* a1, int32_t a2, int32_t a3, int32_t a4,
                                                               int32_t a5, int32_t a6);
TESSALY_AUTOMATION_API bool AutoSetPlayListEntryFadeOutTimeByDmxId(int32_t a1, int32_t a2, int32_t a3, int32_t a4,
                                                                   int32_t a5, int32_t a6, int32_t a7);
TESSALY_AUTOMATION_API bool AutoSetPlayListEntryFadeOutTimeByItemId(int32_t a1, int32_t a2, int32_t a3, int32_t a4,
                                                                    int32_t a5, int32_t a6);
TESSALY_AUTOMATION_API bool AutoSetPlayListEntryFadeOutTimeByPath(const char* a1, int32_t a2, int32_t a3, int32_t a4,
                                                                  int32_t a5, int32_t a6);
TESSALY_AUTOMATION_API bool AutoSetPlayListEntryInPointByDmxId(int32_t a1, int32_t a2, int32_t a3, int32_t a4,
                                                               int32_t a5, int32_t a6, int32_t a7);
TESSALY_AUTOMATION_API bool AutoSetPlayListEntryInPointByItemId(int32_t a1, int32_t a2, int32_t a3, int32_t a4,
                                                                int32_t a5, int32_t a6);
TESSALY_AUTOMATION_API bool AutoSetPlayListEntryInPointByPath(const char* a1, int32_t a2, int32_t a3, int32_t a4,
                                                              int32_t a5, int32_t a6);
TESSALY_AUTOMATION_API bool AutoSetPlayListEntryIndexByDmxId(int32_t a1, int32_t a2, int32_t a3, int32_t a4);
TESSALY_AUTOMATION_API bool AutoSetPlayListEntryIndexByItemId(int32_t a1, int32_t a2, int32_t a3);
TESSALY_AUTOMATION_API bool AutoSetPlayListEntryIndexByPath(const char* a1, int32_t a2, int32_t a3);
TESSALY_AUTOMATION_API bool AutoSetPlayListEntryNoteByDmxId(int32_t a1, int32_t a2, int32_t a3, const char* a4);
TESSALY_AUTOMATION_API bool AutoSetPlayListEntryNoteByItemId(int32_t a1, int32_t a2, const char* a3);
TESSALY_AUTOMATION_API bool AutoSetPlayListEntryNoteByPath(const char* a1, int32_t a2, const char* a3);
TESSALY_AUTOMATION_API bool AutoSetPlayListEntryOutPointByDmxId(int32_t a1, int32_t a2, int32_t a3, int32_t a4,
                                                                int32_t a5, int32_t a6, int32_t a7);
TESSALY_AUTOMATION_API bool AutoSetPlayListEntryOutPointByItemId(int32_t a1, int32_t a2, int32_t a3, int32_t a4,
                                                                 int32_t a5, int32_t a6);
TESSALY_AUTOMATION_API bool AutoSetPlayListEntryOutPointByPath(const char* a1, int32_t a2, int32_t a3, int32_t a4,
                                                               int32_t a5, int32_t a6);
TESSALY_AUTOMATION_API bool AutoSetPlayListEntryTransitionByDmxId(int32_t a1, int32_t a2, int32_t a3, int32_t a4);
TESSALY_AUTOMATION_API bool AutoSetPlayListEntryTransitionByItemId(int32_t a1, int32_t a2, int32_t a3);
TESSALY_AUTOMATION_API bool AutoSetPlayListEntryTransitionByPath(const char* a1, int32_t a2, int32_t a3);
TESSALY_AUTOMATION_API bool AutoSetProgressBarValue(double a1);
TESSALY_AUTOMATION_API bool AutoSetRenderLayerInPass(int32_t a1, int32_t a2, int32_t a3, bool a4);
TESSALY_AUTOMATION_API bool AutoSetResourceMutantStateByDmxId(int32_t a1, int32_t a2, bool a3);
TESSALY_AUTOMATION_API bool AutoSetResourceMutantStateByItemIndex(int32_t a1, bool a2);
TESSALY_AUTOMATION_API bool AutoSetResourceMutantStateByPath(const char* a1, bool a2);
TESSALY_AUTOMATION_API bool AutoSetRouteInputToKnobsmith(int32_t a1, bool a2);
TESSALY_AUTOMATION_API bool AutoSetRouteInputToLayer(int32_t a1, bool a2);
TESSALY_AUTOMATION_API bool AutoSetSequenceCueJumpCount(int32_t a1, int32_t a2, int32_t a3);
TESSALY_AUTOMATION_API bool AutoSetSequenceCueJumpTargetTime(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5,
                                                             int32_t a6);
TESSALY_AUTOMATION_API bool AutoSetSequenceCuePlayMode(int32_t a1, int32_t a2, int32_t a3);
TESSALY_AUTOMATION_API bool AutoSetSequenceCueWaitTime(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5,
                                                       int32_t a6);
TESSALY_AUTOMATION_API bool AutoSetSequenceTimeCodeMode(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoSetSequenceTimeCodeOffset(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5);
TESSALY_AUTOMATION_API bool AutoSetSequenceTimeCodeStopAction(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoSetSequenceTransparency(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoSetSequenceTransportMode(int32_t a1, const char* a2);
TESSALY_AUTOMATION_API bool AutoSetShowCursorInFullscreen(int32_t a1, bool a2);
TESSALY_AUTOMATION_API bool AutoSetSiteAcceptDmxById(int32_t a1, bool a2);
TESSALY_AUTOMATION_API bool AutoSetSiteDmxAddressById(int32_t a1, int32_t a2, int32_t a3, int32_t a4);
TESSALY_AUTOMATION_API bool AutoSetSiteIpById(int32_t a1, const char* a2);
TESSALY_AUTOMATION_API bool AutoSetSoftedgeIsWarped(int32_t a1, int32_t a2, bool a3);
TESSALY_AUTOMATION_API bool AutoSetSpareFromSpread(int32_t a1, bool a2);
TESSALY_AUTOMATION_API bool AutoSetSublayerParamOfKindDoubleExtended(int32_t a1, int32_t a2, int32_t a3, int32_t a4,
                                                                     double a5, bool a6, bool a7);
TESSALY_AUTOMATION_API bool AutoSetText(int32_t a1, int32_t a2, const char* a3);
TESSALY_AUTOMATION_API bool AutoSetTextCenterOnTexture(int32_t a1, int32_t a2, bool a3);
TESSALY_AUTOMATION_API bool AutoSetTextFormatted(int32_t a1, int32_t a2, const char* a3);
TESSALY_AUTOMATION_API bool AutoSetTextFormattedWide(int32_t a1, int32_t a2, const char16_t* a3);
TESSALY_AUTOMATION_API bool AutoSetTextProperties(int32_t a1, int32_t a2, const char* a3, int32_t a4, int32_t a5,
                                                  int32_t a6, int32_t a7, int32_t a8, int32_t a9);
TESSALY_AUTOMATION_API bool AutoSetTextTextureSize(int32_t a1, int32_t a2, int32_t a3, int32_t a4);
TESSALY_AUTOMATION_API bool AutoSetTextWide(int32_t a1, int32_t a2, const char16_t* a3);
TESSALY_AUTOMATION_API bool AutoSetWatchedFolderProperty(const char* a1, int32_t a2, bool a3);
TESSALY_AUTOMATION_API bool AutoSetWatchedFolderPropertyByTreeItem(int32_t a1, int32_t a2, bool a3);
TESSALY_AUTOMATION_API bool AutoSetYawPitchRoll(int32_t a1, int32_t a2, bool a3, double a4, double a5, double a6,
                                                bool a7, bool a8);
TESSALY_AUTOMATION_API bool AutoSpreadAll();
TESSALY_AUTOMATION_API bool AutoSpreadMediaById(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoSpreadMeshById(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoSpreadResource(const char* a1);
TESSALY_AUTOMATION_API bool AutoSpreadToSite(const char* a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoSpreadToSiteById(int32_t a1, int32_t a2, int32_t a3);
TESSALY_AUTOMATION_API bool AutoStoreActive(int32_t a1);
TESSALY_AUTOMATION_API bool AutoStoreActiveDeviceToSeq(int32_t a1, int32_t a2, int32_t a3);
TESSALY_AUTOMATION_API bool AutoStoreActiveParamToSeq(int32_t a1, int32_t a2, int32_t a3, const char* a4);
TESSALY_AUTOMATION_API bool AutoStoreActiveSiteToSeq(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoStoreActiveToTime(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5);
TESSALY_AUTOMATION_API bool AutoToggleFullscreen(int32_t a1);
