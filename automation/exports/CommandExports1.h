#pragma once

#include "automation/exports/AutomationApi.h"
#include <cstdint>

// The commands from AutoActivateAll to AutoEnableOutputForPicking. Arguments go into the command
// as they are; a bool export returns false and a numeric one its failure value (0 for the layer
// ids, -1 for the sequence ids) when a check fails or the server refuses, and AutoGetLastError
// says why: 8 a needed text is null (some leave the error as it was), 1 not connected or no
// answer, 2 a text over its limit (300 bytes for paths and text inputs, 100 for parameter names
// and addresses), 7 an unexpected answer, else the server's own code.

/// The record AutoAddMediaIncrementID fills: the two numbers the server gave and the path,
/// cut to 1023 bytes and NUL-ended, zeros behind it.
struct MediaIncrementIdStruct {
    int32_t first;
    int32_t second;
    char path[1024];
};

TESSALY_AUTOMATION_API bool AutoActivateAll();
TESSALY_AUTOMATION_API bool AutoActivateDevice(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoActivateParam(int32_t a1, int32_t a2, const char* a3);
TESSALY_AUTOMATION_API bool AutoActivateSite(int32_t a1);
TESSALY_AUTOMATION_API bool AutoAddContent(const char* a1, int32_t a2, int32_t a3, int32_t a4);
TESSALY_AUTOMATION_API bool AutoAddContentFolder(const char* a1, int32_t a2, int32_t a3, int32_t a4, const char* a5);
TESSALY_AUTOMATION_API bool AutoAddContentFolderFromLocalNode(const char* a1);
TESSALY_AUTOMATION_API bool AutoAddContentFolderFromLocalNodeWithId(const char* a1, int32_t a2, int32_t a3);
TESSALY_AUTOMATION_API bool AutoAddContentFolderFromLocalNodeToFolder(const char* a1, const char* a2);
TESSALY_AUTOMATION_API bool AutoAddContentFolderFromLocalNodeToFolderWithId(const char* a1, const char* a2, int32_t a3,
                                                                            int32_t a4);
TESSALY_AUTOMATION_API bool AutoAddContentFolderFromLocalNodeToTreeItem(const char* a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoAddContentFolderFromLocalNodeToTreeItemWithId(const char* a1, int32_t a2, int32_t a3,
                                                                              int32_t a4);
TESSALY_AUTOMATION_API bool AutoAddContentFromLocalNode(const char* a1);
TESSALY_AUTOMATION_API bool AutoAddContentFromLocalNodeWithId(const char* a1, int32_t a2, int32_t a3);
TESSALY_AUTOMATION_API bool AutoAddContentFromLocalNodeWithIdBlocked(const char* a1, int32_t a2, int32_t a3);
TESSALY_AUTOMATION_API bool AutoAddContentFromLocalNodeToFolder(const char* a1, const char* a2);
TESSALY_AUTOMATION_API bool AutoAddContentFromLocalNodeToFolderWithId(const char* a1, const char* a2, int32_t a3,
                                                                      int32_t a4);
TESSALY_AUTOMATION_API bool AutoAddContentFromLocalNodeToFolderWithIdBlocked(const char* a1, const char* a2, int32_t a3,
                                                                             int32_t a4);
TESSALY_AUTOMATION_API bool AutoAddContentFromLocalNodeToTreeItem(const char* a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoAddContentFromLocalNodeToTreeItemWithId(const char* a1, int32_t a2, int32_t a3,
                                                                        int32_t a4);
TESSALY_AUTOMATION_API bool AutoAddContentToFolder(const char* a1, int32_t a2, int32_t a3, int32_t a4, const char* a5);
TESSALY_AUTOMATION_API bool AutoAddContentToTreeItem(const char* a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5);
TESSALY_AUTOMATION_API bool AutoAddCue(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6,
                                       const char* a7, int32_t a8);
TESSALY_AUTOMATION_API bool AutoAddEncryptionKey(const char* a1);
TESSALY_AUTOMATION_API bool AutoAddEncryptionPolicy(const char* a1);
TESSALY_AUTOMATION_API bool AutoAddFolderToProject(const char* a1);
TESSALY_AUTOMATION_API bool AutoAddFolderToProjectIfNotExists(const char* a1);
TESSALY_AUTOMATION_API bool AutoAddFolderToProjectPath(const char* a1, const char* a2);
TESSALY_AUTOMATION_API bool AutoAddFolderToTreeItem(const char* a1, int32_t a2);
TESSALY_AUTOMATION_API int32_t AutoAddGraphicLayer(int32_t a1);
TESSALY_AUTOMATION_API int32_t AutoAddGraphicLayerWithId(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API int32_t AutoAddVideoLayer(int32_t a1);
TESSALY_AUTOMATION_API bool AutoAddImageSequence(const char* a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5);
TESSALY_AUTOMATION_API bool AutoAddImageSequenceFromLocalNode(const char* a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoAddImageSequenceFromLocalNodeWithId(const char* a1, int32_t a2, int32_t a3, int32_t a4);
TESSALY_AUTOMATION_API bool AutoAddImageSequenceFromLocalNodeToFolder(const char* a1, const char* a2, int32_t a3);
TESSALY_AUTOMATION_API bool AutoAddImageSequenceFromLocalNodeToFolderWithId(const char* a1, const char* a2, int32_t a3,
                                                                            int32_t a4, int32_t a5);
TESSALY_AUTOMATION_API bool AutoAddImageSequenceFromLocalNodeToTreeItem(const char* a1, int32_t a2, int32_t a3);
TESSALY_AUTOMATION_API bool AutoAddImageSequenceFromLocalNodeToTreeItemWithId(const char* a1, int32_t a2, int32_t a3,
                                                                              int32_t a4, int32_t a5);
TESSALY_AUTOMATION_API bool AutoAddImageSequenceToFolder(const char* a1, int32_t a2, int32_t a3, int32_t a4,
                                                         const char* a5, int32_t a6);
TESSALY_AUTOMATION_API bool AutoAddImageSequenceToTreeItem(const char* a1, int32_t a2, int32_t a3, int32_t a4,
                                                           int32_t a5, int32_t a6);
TESSALY_AUTOMATION_API bool AutoAddMediaIncrementID(const char* a1, int32_t a2, MediaIncrementIdStruct* a3);
TESSALY_AUTOMATION_API bool AutoApplyPreset(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API int32_t AutoApplyView(int32_t a1);
TESSALY_AUTOMATION_API bool AutoAssignDevice(int32_t a1, int32_t a2, int32_t a3);
TESSALY_AUTOMATION_API bool AutoAssignDeviceByName(int32_t a1, int32_t a2, int32_t a3, const char* a4);
TESSALY_AUTOMATION_API bool AutoAssignMedia(int32_t a1, int32_t a2, int32_t a3, int32_t a4);
TESSALY_AUTOMATION_API bool AutoAssignMediaToParam(int32_t a1, int32_t a2, int32_t a3, int32_t a4, const char* a5);
TESSALY_AUTOMATION_API bool AutoAssignMediaToParamBlocked(int32_t a1, int32_t a2, int32_t a3, int32_t a4,
                                                          const char* a5);
TESSALY_AUTOMATION_API bool AutoAssignMesh(int32_t a1, int32_t a2, int32_t a3, int32_t a4);
TESSALY_AUTOMATION_API bool AutoAssignMeshToParam(int32_t a1, int32_t a2, int32_t a3, int32_t a4, const char* a5);
TESSALY_AUTOMATION_API bool AutoAssignMediaByName(int32_t a1, int32_t a2, const char* a3, const char* a4);
TESSALY_AUTOMATION_API bool AutoAssignMeshByName(int32_t a1, int32_t a2, const char* a3, const char* a4);
TESSALY_AUTOMATION_API bool AutoAssignMediaToSelection(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoAssignMeshToSelection(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoAttachAssetOnSite(const char* a1, int32_t a2, const char* a3);
TESSALY_AUTOMATION_API bool AutoAttachAssetOnSiteById(int32_t a1, int32_t a2, int32_t a3, const char* a4);
TESSALY_AUTOMATION_API bool AutoAttachAssetOnSiteByTreeItem(int32_t a1, int32_t a2, const char* a3);
TESSALY_AUTOMATION_API bool AutoBackupMode(bool a1);
TESSALY_AUTOMATION_API bool AutoBundleProject(const char* a1, const char* a2);
TESSALY_AUTOMATION_API bool AutoChangeFullscreenStateById(int32_t a1, bool a2);
TESSALY_AUTOMATION_API bool AutoChangeFullscreenStateByIp(const char* a1, bool a2);
TESSALY_AUTOMATION_API bool AutoClearActiveDevice(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoClearActiveParam(int32_t a1, int32_t a2, const char* a3);
TESSALY_AUTOMATION_API bool AutoClearActiveSite(int32_t a1);
TESSALY_AUTOMATION_API bool AutoClearAllActive();
TESSALY_AUTOMATION_API bool AutoClearAllPlayListEntriesByDmxId(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoClearAllPlayListEntriesByItemId(int32_t a1);
TESSALY_AUTOMATION_API bool AutoClearAllPlayListEntriesByPath(const char* a1);
TESSALY_AUTOMATION_API bool AutoClearBrowserCacheByDmxId(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoClearBrowserCacheByName(const char* a1);
TESSALY_AUTOMATION_API bool AutoClearBrowserCacheByTreeItem(int32_t a1);
TESSALY_AUTOMATION_API bool AutoClearCanvasByDmxId(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoClearCanvasByItemId(int32_t a1);
TESSALY_AUTOMATION_API bool AutoClearCanvasByPath(const char* a1);
TESSALY_AUTOMATION_API bool AutoClearEmptyPlayListEntriesByDmxId(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoClearEmptyPlayListEntriesByItemId(int32_t a1);
TESSALY_AUTOMATION_API bool AutoClearEmptyPlayListEntriesByPath(const char* a1);
TESSALY_AUTOMATION_API bool AutoClearRenderLayerInPass(int32_t a1, int32_t a2);
TESSALY_AUTOMATION_API bool AutoClearSelection();
TESSALY_AUTOMATION_API bool AutoClearStreamingText(int32_t a1, int32_t a2, bool a3);
TESSALY_AUTOMATION_API bool AutoCloneCMesh(const char* a1, const char* a2, bool a3, int32_t a4, int32_t a5);
TESSALY_AUTOMATION_API bool AutoCloseProject(bool a1);
TESSALY_AUTOMATION_API bool AutoCreateCanvas(bool a1, int32_t a2, int32_t a3);
TESSALY_AUTOMATION_API bool AutoCreateCanvasBlocked(bool a1, int32_t a2, int32_t a3);
TESSALY_AUTOMATION_API bool AutoCreateCanvasWithName(bool a1, int32_t a2, int32_t a3, const char* a4);
TESSALY_AUTOMATION_API bool AutoCreateCanvasWithNameBlocked(bool a1, int32_t a2, int32_t a3, const char* a4);
TESSALY_AUTOMATION_API bool AutoCreateCanvasByItemId(int32_t a1, bool a2, int32_t a3, int32_t a4);
TESSALY_AUTOMATION_API bool AutoCreateCanvasByPath(const char* a1, bool a2, int32_t a3, int32_t a4);
TESSALY_AUTOMATION_API bool AutoCreateCanvasByPathFromTemplate(const char* a1, const char* a2, const char* a3, bool a4,
                                                               int32_t a5, int32_t a6, bool a7, int32_t a8, int32_t a9);
TESSALY_AUTOMATION_API bool AutoCreateMeshGenerated(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, bool a6,
                                                    int32_t a7, int32_t a8);
TESSALY_AUTOMATION_API bool AutoCreateMeshGeneratedByItemId(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5,
                                                            int32_t a6, bool a7, int32_t a8, int32_t a9);
TESSALY_AUTOMATION_API bool AutoCreateMeshGeneratedByPath(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5,
                                                          const char* a6, bool a7, int32_t a8, int32_t a9);
TESSALY_AUTOMATION_API bool AutoCreatePlaylist(bool a1, int32_t a2, int32_t a3);
TESSALY_AUTOMATION_API bool AutoCreatePlaylistByItemId(int32_t a1, bool a2, int32_t a3, int32_t a4);
TESSALY_AUTOMATION_API bool AutoCreatePlaylistByPath(const char* a1, bool a2, int32_t a3, int32_t a4);
TESSALY_AUTOMATION_API bool AutoCreatePlaylistFromFolderByItemId(int32_t a1, int32_t a2, bool a3, int32_t a4,
                                                                 int32_t a5);
TESSALY_AUTOMATION_API bool AutoCreatePlaylistFromFolderByPath(const char* a1, const char* a2, bool a3, int32_t a4,
                                                               int32_t a5);
TESSALY_AUTOMATION_API bool AutoCreatePlaylistWithName(bool a1, int32_t a2, int32_t a3, const char* a4);
TESSALY_AUTOMATION_API bool AutoCreatePlaylistWithNameByItemId(int32_t a1, bool a2, int32_t a3, int32_t a4,
                                                               const char* a5);
TESSALY_AUTOMATION_API bool AutoCreatePlaylistWithNameByPath(const char* a1, bool a2, int32_t a3, int32_t a4,
                                                             const char* a5);
TESSALY_AUTOMATION_API bool AutoCreatePlaylistWithNameFromFolderByItemId(int32_t a1, int32_t a2, bool a3, int32_t a4,
                                                                         int32_t a5, const char* a6);
TESSALY_AUTOMATION_API bool AutoCreatePlaylistWithNameFromFolderByPath(const char* a1, const char* a2, bool a3,
                                                                       int32_t a4, int32_t a5, const char* a6);
TESSALY_AUTOMATION_API int32_t AutoCreateSequence();
TESSALY_AUTOMATION_API int32_t AutoCreateSequenceWithId(int32_t a1);
TESSALY_AUTOMATION_API bool AutoCreateTextInput(int32_t a1, int32_t a2, const char* a3);
TESSALY_AUTOMATION_API bool AutoCreateTextInputWide(int32_t a1, int32_t a2, const char16_t* a3);
TESSALY_AUTOMATION_API bool AutoEnableOutputForPicking(int32_t a1, int32_t a2, bool a3);
