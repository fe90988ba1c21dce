#include "automation/exports/CommandExports3.h"

#include "automation/client/AU_Command.h"
#include "automation/client/AU_Output.h"
#include "automation/exports/AnswerValues.h"
#include <cstring>

using namespace AU_Command;
using namespace AnswerValues;

namespace {

AU_Output& out() {
    return AU_Output::Instance();
}

constexpr size_t kNameLimit = 100;
constexpr size_t kPathLimit = 300;
// The plain parameter commands refuse a longer name without an error of their own.
constexpr int32_t kNameOverLimit = 0;

bool siteIds(int16_t code, VARIANT* ids, int32_t* count) {
    AU_PacketReader reader;
    if (Send(out(), code, code, &reader, Out{ids, Missing::Unchanged}, Out{count, Missing::Unchanged}) != Outcome::Done)
        return false;
    if (reader.readInt32() <= 0)
        return false;
    return intArray(reader, ids, count);
}

template <typename Key>
bool thumbnail(int32_t* width, int32_t* height, VARIANT* pixels, int16_t code, const Key& key) {
    AU_PacketReader reader;
    if (Send(out(), code, code, &reader, key, Out{width}, Out{height}, Out{pixels}) != Outcome::Done)
        return false;
    *width = reader.readInt32();
    *height = reader.readInt32();
    return byteArray(reader, pixels, nullptr);
}

// A flag answer into `result`.
template <typename... Fields>
bool askInto(bool* result, int16_t code, const Fields&... fields) {
    AU_PacketReader reader;
    if (Send(out(), code, code, &reader, fields..., Out{result}) != Outcome::Done)
        return false;
    *result = reader.readBool();
    return true;
}

}  // namespace

TESSALY_AUTOMATION_API bool AutoAddSublayer(int32_t a1, int32_t a2) {
    return Post(out(), 275, Int32{a1}, Int32{a2}, Int32{1}, Int32{0});
}

TESSALY_AUTOMATION_API bool AutoGetSiteAttribute(int32_t a1, const char* a2, VARIANT* a3) {
    AU_PacketReader reader;
    if (Send(out(), 319, 319, &reader, Int32{a1}, Text{a2, 0, Missing::Unchanged}) != Outcome::Done || !a3)
        return false;
    return readAttribute(reader, a3);
}

TESSALY_AUTOMATION_API bool AutoGetSiteIds(VARIANT* a1, int32_t* a2) {
    return siteIds(317, a1, a2);
}

TESSALY_AUTOMATION_API bool AutoGetSiteIdsEffective(VARIANT* a1, int32_t* a2) {
    return siteIds(400, a1, a2);
}

TESSALY_AUTOMATION_API bool AutoGetSiteType(int32_t a1, BSTR* a2) {
    AU_PacketReader reader;
    if (Send(out(), 318, 318, &reader, Int32{a1}, Out{a2, Missing::Unchanged}) != Outcome::Done)
        return false;
    *a2 = systemString(reader.readUtf8String());
    return true;
}

TESSALY_AUTOMATION_API bool AutoGetThumbnailByItemIndex(int32_t a1, int32_t* a2, int32_t* a3, VARIANT* a4) {
    return thumbnail(a2, a3, a4, 163, Int32{a1});
}

TESSALY_AUTOMATION_API bool AutoGetThumbnailByPath(const char* a1, int32_t* a2, int32_t* a3, VARIANT* a4) {
    return thumbnail(a2, a3, a4, 162, Utf16Text{a1});
}

TESSALY_AUTOMATION_API bool AutoGetTreeItemInfo(int32_t a1, ProjectTreeItemStruct* a2) {
    if (!a2) {
        out().SetLastError(8);
        return false;
    }
    if (!out().RequestWithId(a1, 151))
        return false;
    AU_PacketReader reader = out().AnswerReader();
    if (!out().CheckAnswer(151, reader))
        return false;
    a2->value = reader.readInt32();
    copyField(a2->text, reader.readUtf16String());
    copyField(a2->text2, reader.readUtf16String());
    return true;
}

TESSALY_AUTOMATION_API bool AutoGetWatchedFolderPropertyValue(const char* a1, int32_t a2, bool* a3) {
    return askInto(a3, 310, Text{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoGetWatchedFolderPropertyValueByTreeItem(int32_t a1, int32_t a2, bool* a3) {
    return askInto(a3, 311, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoGetYawPitchRoll(int32_t a1, int32_t a2, bool a3, double* a4, double* a5, double* a6) {
    AU_PacketReader reader;
    if (Send(out(), 324, 324, &reader, Int32{a1}, Int32{a2}, Bool{a3}, Out{a4, Missing::Unchanged},
             Out{a5, Missing::Unchanged}, Out{a6, Missing::Unchanged}) != Outcome::Done)
        return false;
    *a4 = reader.readDouble();
    *a5 = reader.readDouble();
    *a6 = reader.readDouble();
    return true;
}

TESSALY_AUTOMATION_API bool AutoInsertPlaylistEntryByDmxId(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5) {
    return Post(out(), 184, Int32{a1}, Int32{a2}, Int32{a3}, Int32{a4}, Int32{a5});
}

TESSALY_AUTOMATION_API bool AutoInsertPlaylistEntryByItemId(int32_t a1, int32_t a2, int32_t a3) {
    return Post(out(), 186, Int32{a1}, Int32{a2}, Int32{a3});
}

TESSALY_AUTOMATION_API bool AutoInsertPlaylistEntryByPath(const char* a1, const char* a2, int32_t a3) {
    return Post(out(), 185, Text{a1, 0, Missing::Unchanged}, Text{a2, 0, Missing::Unchanged}, Int32{a3});
}

TESSALY_AUTOMATION_API bool AutoInsertPlaylistEntryWithParametersByDmxId(
    int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6, int32_t a7, int32_t a8, int32_t a9,
    int32_t a10, int32_t a11, int32_t a12, int32_t a13, int32_t a14, int32_t a15, int32_t a16, int32_t a17, int32_t a18,
    int32_t a19, int32_t a20, int32_t a21, int32_t a22) {
    return Post(out(), 314, Int32{a1}, Int32{a2}, Int32{a3}, Int32{a4}, Int32{a5}, Int32{a6}, Int32{a7}, Int32{a8},
                Int32{a9}, Int32{a10}, Int32{a11}, Int32{a12}, Int32{a13}, Int32{a14}, Int32{a15}, Int32{a16},
                Int32{a17}, Int32{a18}, Int32{a19}, Int32{a20}, Int32{a21}, Int32{a22});
}

TESSALY_AUTOMATION_API bool AutoInsertPlaylistEntryWithParametersByItemId(
    int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6, int32_t a7, int32_t a8, int32_t a9,
    int32_t a10, int32_t a11, int32_t a12, int32_t a13, int32_t a14, int32_t a15, int32_t a16, int32_t a17, int32_t a18,
    int32_t a19, int32_t a20) {
    return Post(out(), 316, Int32{a1}, Int32{a2}, Int32{a3}, Int32{a4}, Int32{a5}, Int32{a6}, Int32{a7}, Int32{a8},
                Int32{a9}, Int32{a10}, Int32{a11}, Int32{a12}, Int32{a13}, Int32{a14}, Int32{a15}, Int32{a16},
                Int32{a17}, Int32{a18}, Int32{a19}, Int32{a20});
}

TESSALY_AUTOMATION_API bool AutoInsertPlaylistEntryWithParametersByPath(
    const char* a1, const char* a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6, int32_t a7, int32_t a8, int32_t a9,
    int32_t a10, int32_t a11, int32_t a12, int32_t a13, int32_t a14, int32_t a15, int32_t a16, int32_t a17, int32_t a18,
    int32_t a19, int32_t a20) {
    return Post(out(), 315, Text{a1, 0, Missing::Unchanged}, Text{a2, 0, Missing::Unchanged}, Int32{a3}, Int32{a4},
                Int32{a5}, Int32{a6}, Int32{a7}, Int32{a8}, Int32{a9}, Int32{a10}, Int32{a11}, Int32{a12}, Int32{a13},
                Int32{a14}, Int32{a15}, Int32{a16}, Int32{a17}, Int32{a18}, Int32{a19}, Int32{a20});
}

TESSALY_AUTOMATION_API bool AutoIsLayerReallySelected(int32_t a1, int32_t a2) {
    AU_PacketReader reader;
    if (Send(out(), 74, 74, &reader, Int32{a1}, Int32{a2}) != Outcome::Done)
        return false;
    return reader.readByte() == 1;
}

TESSALY_AUTOMATION_API bool AutoIsSiteConnected(int32_t a1) {
    AU_PacketReader reader;
    switch (Send(out(), 109, 109, &reader, Int32{a1})) {
    case Outcome::Done: return reader.readBool();
    case Outcome::Rejected: return false;
    default:
        // Not sent or not answered: the site's state is unknown.
        out().SetLastError(6);
        return false;
    }
}

TESSALY_AUTOMATION_API bool AutoJumpToPlaylistEntryByDmxId(int32_t a1, int32_t a2, int32_t a3, int32_t a4,
                                                           const char* a5, bool a6) {
    return Post(out(), 356, Bool{a6}, Int32{a1}, Int32{a2}, Int32{a3}, Int32{a4}, Text{a5, 0, Missing::Unchanged});
}

TESSALY_AUTOMATION_API bool AutoJumpToPlaylistEntryByItemId(int32_t a1, int32_t a2, int32_t a3, const char* a4,
                                                            bool a5) {
    return Post(out(), 358, Bool{a5}, Int32{a1}, Int32{a2}, Int32{a3}, Text{a4, 0, Missing::Unchanged});
}

TESSALY_AUTOMATION_API bool AutoJumpToPlaylistEntryByPath(const char* a1, int32_t a2, int32_t a3, const char* a4,
                                                          bool a5) {
    return Post(out(), 357, Bool{a5}, Text{a1, 0, Missing::Unchanged}, Int32{a2}, Int32{a3},
                Text{a4, 0, Missing::Unchanged});
}

TESSALY_AUTOMATION_API bool AutoKioskGetState(KioskStateStruct* a1) {
    AU_PacketReader reader;
    if (Send(out(), 362, 362, &reader, Out{a1}) != Outcome::Done)
        return false;
    int32_t* words = a1->words;
    words[3] = reader.readInt32();
    words[1] = reader.readBool() ? 1 : 0;
    words[2] = reader.readBool() ? 1 : 0;
    words[0] = reader.readInt32();
    words[14] = reader.readInt32();
    for (int i = 5; i <= 8; ++i)
        words[i] = reader.readInt32();
    for (int i = 10; i <= 13; ++i)
        words[i] = reader.readInt32();
    return true;
}

TESSALY_AUTOMATION_API bool AutoKioskSetTransportMode(int32_t a1) {
    return Post(out(), 360, Int32{a1});
}

TESSALY_AUTOMATION_API bool AutoKioskToggleLoop() {
    return Post(out(), 361);
}

TESSALY_AUTOMATION_API bool AutoLoadProject(const char* a1, const char* a2, bool a3) {
    return Post(out(), 46, Text{a1, kPathLimit}, Text{a2, kPathLimit}, Byte{a3});
}

TESSALY_AUTOMATION_API bool AutoMoveContentToFolder(const char* a1, const char* a2) {
    return Post(out(), 144, Utf16Text{a1}, Utf16Text{a2});
}

TESSALY_AUTOMATION_API bool AutoMoveContentToFolderById(int32_t a1, int32_t a2, const char* a3) {
    return Post(out(), 381, Int32{a1}, Int32{a2}, Utf16Text{a3});
}

TESSALY_AUTOMATION_API bool AutoMoveLayerDown(int32_t a1, int32_t a2) {
    return Post(out(), 112, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoMoveLayerToFirstPosition(int32_t a1, int32_t a2) {
    return Post(out(), 113, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoMoveLayerToLastPosition(int32_t a1, int32_t a2) {
    return Post(out(), 114, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoMoveLayerUp(int32_t a1, int32_t a2) {
    return Post(out(), 111, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoMoveSequenceToCue(int32_t a1, int32_t a2) {
    return Post(out(), 4, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoMoveSequenceToLastNextCue(int32_t a1, bool a2) {
    return Post(out(), 7, Int32{a1}, Byte{a2});
}

TESSALY_AUTOMATION_API bool AutoMoveSequenceToLastNextFrame(int32_t a1, bool a2) {
    return Post(out(), 6, Int32{a1}, Byte{a2});
}

TESSALY_AUTOMATION_API bool AutoMoveSequenceToTime(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5) {
    return Post(out(), 5, Int32{a1}, Int32{a2}, Int32{a3}, Int32{a4}, Int32{a5});
}

TESSALY_AUTOMATION_API bool AutoMoveTreeItem(int32_t a1, int32_t a2) {
    return Post(out(), 158, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoPushBackPlaylistEntryByDmxId(int32_t a1, int32_t a2, int32_t a3, int32_t a4) {
    return Post(out(), 181, Int32{a1}, Int32{a2}, Int32{a3}, Int32{a4});
}

TESSALY_AUTOMATION_API bool AutoPushBackPlaylistEntryByDmxIdAndResourcePath(int32_t a1, int32_t a2, const char* a3) {
    return Post(out(), 397, Int32{a1}, Int32{a2}, Text{a3, 0, Missing::Unchanged});
}

TESSALY_AUTOMATION_API bool AutoPushBackPlaylistEntryByItemId(int32_t a1, int32_t a2) {
    return Post(out(), 183, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoPushBackPlaylistEntryByPath(const char* a1, const char* a2) {
    return Post(out(), 182, Text{a1, 0, Missing::Unchanged}, Text{a2, 0, Missing::Unchanged});
}

TESSALY_AUTOMATION_API bool AutoReconnectFaderboardDevices() {
    return Post(out(), 394);
}

TESSALY_AUTOMATION_API bool AutoRecordLiveInputById(int32_t a1, int32_t a2, const char* a3, const char* a4, int32_t a5,
                                                    int32_t a6, int32_t a7, int32_t a8) {
    return Post(out(), 222, Int32{a1}, Int32{a2}, Text{a3, 0, Missing::Unchanged}, Text{a4, 0, Missing::Unchanged},
                Int32{a5}, Int32{a6}, Int32{a7}, Int32{a8});
}

TESSALY_AUTOMATION_API bool AutoRecordLiveInputByIdStart(int32_t a1, int32_t a2, const char* a3, const char* a4) {
    return Post(out(), 223, Int32{a1}, Int32{a2}, Text{a3, 0, Missing::Unchanged}, Text{a4, 0, Missing::Unchanged});
}

TESSALY_AUTOMATION_API bool AutoRecordLiveInputByName(const char* a1, const char* a2, const char* a3, int32_t a4,
                                                      int32_t a5, int32_t a6, int32_t a7) {
    return Post(out(), 225, Text{a1, 0, Missing::Unchanged}, Text{a2, 0, Missing::Unchanged},
                Text{a3, 0, Missing::Unchanged}, Int32{a4}, Int32{a5}, Int32{a6}, Int32{a7});
}

TESSALY_AUTOMATION_API bool AutoRecordLiveInputByNameStart(const char* a1, const char* a2, const char* a3) {
    return Post(out(), 226, Text{a1, 0, Missing::Unchanged}, Text{a2, 0, Missing::Unchanged},
                Text{a3, 0, Missing::Unchanged});
}

TESSALY_AUTOMATION_API bool AutoRecordLiveInputStop() {
    return Post(out(), 224);
}

TESSALY_AUTOMATION_API bool AutoReloadAndSpreadResourceByDmxId(int32_t a1, int32_t a2) {
    return Post(out(), 161, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoReloadAndSpreadResourceByItemIndex(int32_t a1) {
    return Post(out(), 160, Int32{a1});
}

TESSALY_AUTOMATION_API bool AutoReloadAndSpreadResourceByPath(const char* a1) {
    return Post(out(), 159, Utf16Text{a1, 0, Missing::Unchanged});
}

TESSALY_AUTOMATION_API bool AutoReloadMediaById(int32_t a1, int32_t a2) {
    return Post(out(), 44, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoReloadMeshById(int32_t a1, int32_t a2) {
    return Post(out(), 45, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoReloadResource(const char* a1) {
    return Post(out(), 147, Utf16Text{a1, 0, Missing::Unchanged});
}

TESSALY_AUTOMATION_API bool AutoRemoveAllCues(int32_t a1) {
    return Post(out(), 95, Int32{a1});
}

TESSALY_AUTOMATION_API bool AutoRemoveAllResources(bool a1) {
    return Post(out(), 126, Bool{a1});
}

TESSALY_AUTOMATION_API bool AutoRemoveAssetOnSite(const char* a1, int32_t a2) {
    return Post(out(), 170, Utf16Text{a1, 0, Missing::Unchanged}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoRemoveAssetOnSiteById(int32_t a1, int32_t a2, int32_t a3) {
    return Post(out(), 171, Int32{a1}, Int32{a2}, Int32{a3});
}

TESSALY_AUTOMATION_API bool AutoRemoveAssetOnSiteByTreeItem(int32_t a1, int32_t a2) {
    return Post(out(), 172, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoRemoveContentByName(const char* a1, bool a2) {
    return Post(out(), 125, Utf16Text{a1, 0, Missing::Unchanged}, Bool{a2});
}

TESSALY_AUTOMATION_API bool AutoRemoveCueById(int32_t a1, int32_t a2) {
    return Post(out(), 94, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoRemoveFolderFromProject(const char* a1) {
    return Post(out(), 123, Utf16Text{a1, 0, Missing::Unchanged});
}

TESSALY_AUTOMATION_API bool AutoRemoveGraphicLayer(int32_t a1, int32_t a2) {
    return Post(out(), 97, Int32{a1}, Int32{a2}, Bool{true});
}

TESSALY_AUTOMATION_API bool AutoRemoveInconsistent() {
    return Post(out(), 34);
}

TESSALY_AUTOMATION_API bool AutoRemoveMediaById(int32_t a1, int32_t a2) {
    return Post(out(), 20, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoRemoveMeshById(int32_t a1, int32_t a2) {
    return Post(out(), 21, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoRemovePlaylistEntryByDmxId(int32_t a1, int32_t a2, int32_t a3) {
    return Post(out(), 187, Int32{a1}, Int32{a2}, Int32{a3});
}

TESSALY_AUTOMATION_API bool AutoRemovePlaylistEntryByItemId(int32_t a1, int32_t a2) {
    return Post(out(), 189, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoRemovePlaylistEntryByPath(const char* a1, int32_t a2) {
    return Post(out(), 188, Text{a1, 0, Missing::Unchanged}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoRemoveSequence(int32_t a1) {
    return Post(out(), 131, Int32{a1});
}

TESSALY_AUTOMATION_API bool AutoRemoveSublayers(int32_t a1, int32_t a2) {
    return Post(out(), 275, Int32{a1}, Int32{a2}, Int32{2}, Int32{0});
}

TESSALY_AUTOMATION_API bool AutoRemoveTreeItem(int32_t a1) {
    return Post(out(), 156, Int32{a1});
}

TESSALY_AUTOMATION_API bool AutoRemoveVideoLayer(int32_t a1, int32_t a2) {
    return Post(out(), 97, Int32{a1}, Int32{a2}, Bool{false});
}

TESSALY_AUTOMATION_API bool AutoRenameCue(int32_t a1, int32_t a2, const char* a3) {
    return Post(out(), 276, Int32{a1}, Int32{a2}, Text{a3, 0, Missing::Unchanged});
}

TESSALY_AUTOMATION_API bool AutoRenameResourceByDmxId(int32_t a1, int32_t a2, const char* a3) {
    return Post(out(), 262, Int32{a1}, Int32{a2}, Text{a3, 0, Missing::Unchanged});
}

TESSALY_AUTOMATION_API bool AutoRenameResourceByItemIndex(int32_t a1, const char* a2) {
    return Post(out(), 263, Int32{a1}, Text{a2, 0, Missing::Unchanged});
}

TESSALY_AUTOMATION_API bool AutoRenameResourceByPath(const char* a1, const char* a2) {
    return Post(out(), 261, Text{a1, 0, Missing::Unchanged}, Text{a2, 0, Missing::Unchanged});
}

TESSALY_AUTOMATION_API bool AutoResetAll() {
    return Post(out(), 9);
}

TESSALY_AUTOMATION_API bool AutoResetDevice(int32_t a1, int32_t a2) {
    return Post(out(), 11, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoResetParam(int32_t a1, int32_t a2, const char* a3) {
    return Post(out(), 12, Int32{a1}, Int32{a2}, Text{a3, kNameLimit, Missing::Error, kNameOverLimit});
}

TESSALY_AUTOMATION_API bool AutoResetSequenceCueTriggerCount(int32_t a1, int32_t a2) {
    return Post(out(), 121, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoResetSerialLink(int32_t a1, int32_t a2) {
    return Post(out(), 355, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoResetSite(int32_t a1) {
    return Post(out(), 10, Int32{a1});
}

TESSALY_AUTOMATION_API bool AutoResetSockets() {
    return Post(out(), 354);
}

// One function under both names.
extern "C" __attribute__((visibility("default"), alias("AutoResetSerialLink"))) bool AutoResetTCPDevice(int32_t a1,
                                                                                                        int32_t a2);

TESSALY_AUTOMATION_API bool AutoSaveProject() {
    return Post(out(), 62);
}

TESSALY_AUTOMATION_API bool AutoSaveProjectAs(const char* a1, const char* a2) {
    return Post(out(), 258, Text{a1, 0, Missing::Unchanged}, Text{a2, 0, Missing::Unchanged});
}

TESSALY_AUTOMATION_API bool AutoSaveProjectCopy(const char* a1, const char* a2) {
    return Post(out(), 259, Text{a1, 0, Missing::Unchanged}, Text{a2, 0, Missing::Unchanged});
}

TESSALY_AUTOMATION_API bool AutoSelectSequence(int32_t a1) {
    return Post(out(), 299, Int32{a1});
}

TESSALY_AUTOMATION_API bool AutoSendKeyboardInput(int32_t a1, int32_t a2, int32_t a3) {
    return Post(out(), 137, Int32{a1}, Int32{a2}, Int32{a3});
}

TESSALY_AUTOMATION_API bool AutoSendMouseInput(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5) {
    return Post(out(), 136, Int32{a1}, Int32{a2}, Int32{a3}, Int32{a4}, Int32{a5}, Bool{false});
}

TESSALY_AUTOMATION_API bool AutoSendMouseInputFirstPass(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5) {
    return Post(out(), 136, Int32{a1}, Int32{a2}, Int32{a3}, Int32{a4}, Int32{a5}, Bool{true});
}

TESSALY_AUTOMATION_API bool AutoSendMouseWheel(int32_t a1, int32_t a2, int32_t a3) {
    return Post(out(), 233, Int32{a1}, Int32{a2}, Int32{a3});
}

TESSALY_AUTOMATION_API bool AutoSendTouchInput(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6) {
    return Post(out(), 146, Int32{a1}, Int32{a2}, Int32{a3}, Int32{a4}, Int32{a5}, Int32{a6}, Bool{false});
}

TESSALY_AUTOMATION_API bool AutoSendTouchInputFirstPass(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5,
                                                        int32_t a6) {
    return Post(out(), 146, Int32{a1}, Int32{a2}, Int32{a3}, Int32{a4}, Int32{a5}, Int32{a6}, Bool{true});
}

TESSALY_AUTOMATION_API bool AutoSetASIOMasterVolume(int32_t a1, double a2) {
    return Post(out(), 169, Int32{a1}, Double{a2});
}

TESSALY_AUTOMATION_API bool AutoSetAddCanvasCmdsToStackByDmxId(int32_t a1, int32_t a2, bool a3) {
    return Post(out(), 265, Int32{a1}, Int32{a2}, Bool{a3});
}

TESSALY_AUTOMATION_API bool AutoSetAddCanvasCmdsToStackByItemId(int32_t a1, bool a2) {
    return Post(out(), 267, Int32{a1}, Bool{a2});
}

TESSALY_AUTOMATION_API bool AutoSetAddCanvasCmdsToStackByPath(const char* a1, bool a2) {
    return Post(out(), 266, Text{a1, 0, Missing::Unchanged}, Bool{a2});
}

TESSALY_AUTOMATION_API bool AutoSetAssignResourceTarget(int32_t a1, int32_t a2, int32_t a3) {
    return Post(out(), 275, Int32{a1}, Int32{a2}, Int32{3}, Int32{a3});
}

TESSALY_AUTOMATION_API bool AutoSetBlockCanvasUpdatesForSite(int32_t a1, int32_t a2, int32_t a3, bool a4) {
    return Post(out(), 389, Int32{a1}, Int32{a2}, Int32{a3}, Bool{false}, Bool{a4});
}

TESSALY_AUTOMATION_API bool AutoSetBlockDmxOutput(bool a1) {
    return Post(out(), 371, Bool{a1});
}

TESSALY_AUTOMATION_API bool AutoSetBrowserURL(int32_t a1, int32_t a2, const char* a3) {
    return Post(out(), 139, Int32{a1}, Int32{a2}, Utf16Text{a3});
}

TESSALY_AUTOMATION_API bool AutoSetBrowserURLByName(const char* a1, const char* a2) {
    return Post(out(), 140, Utf16Text{a1}, Utf16Text{a2});
}

TESSALY_AUTOMATION_API bool AutoSetCanvasIsPersistentByDmxId(int32_t a1, int32_t a2, bool a3) {
    return Post(out(), 346, Int32{a1}, Int32{a2}, Bool{a3});
}

TESSALY_AUTOMATION_API bool AutoSetCanvasIsPersistentByItemId(int32_t a1, bool a2) {
    return Post(out(), 348, Int32{a1}, Bool{a2});
}

TESSALY_AUTOMATION_API bool AutoSetCanvasIsPersistentByPath(const char* a1, bool a2) {
    return Post(out(), 347, Text{a1, 0, Missing::Unchanged}, Bool{a2});
}

TESSALY_AUTOMATION_API bool AutoSetCanvasResolutionByDmxId(int32_t a1, int32_t a2, int32_t a3, int32_t a4) {
    return Post(out(), 239, Int32{a1}, Int32{a2}, Int32{a3}, Int32{a4});
}

TESSALY_AUTOMATION_API bool AutoSetCanvasResolutionByItemId(int32_t a1, int32_t a2, int32_t a3) {
    return Post(out(), 241, Int32{a1}, Int32{a2}, Int32{a3});
}

TESSALY_AUTOMATION_API bool AutoSetCanvasResolutionByPath(const char* a1, int32_t a2, int32_t a3) {
    return Post(out(), 240, Text{a1, 0, Missing::Unchanged}, Int32{a2}, Int32{a3});
}

TESSALY_AUTOMATION_API bool AutoSetCanvasTextureFormatByDmxId(int32_t a1, int32_t a2, int32_t a3) {
    return Post(out(), 338, Int32{a1}, Int32{a2}, Int32{a3});
}

TESSALY_AUTOMATION_API bool AutoSetCanvasTextureFormatByItemId(int32_t a1, int32_t a2) {
    return Post(out(), 340, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoSetCanvasTextureFormatByPath(const char* a1, int32_t a2) {
    return Post(out(), 339, Text{a1, 0, Missing::Unchanged}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoSetCanvasUpdateForSingleSite(int32_t a1, int32_t a2, int32_t a3) {
    return Post(out(), 389, Int32{a1}, Int32{a2}, Int32{a3}, Bool{true}, Bool{false});
}

TESSALY_AUTOMATION_API bool AutoSetChannelEvents(int32_t a1, const int32_t* a2) {
    return Post(out(), 57, Int32{a1}, Int32s{a2, a1});
}

TESSALY_AUTOMATION_API bool AutoSetCompositingPassRenderTargetSize(int32_t a1, int32_t a2, int32_t a3, int32_t a4) {
    return Post(out(), 341, Int32{a1}, Int32{a2}, Int32{a3}, Int32{a4});
}

TESSALY_AUTOMATION_API bool AutoSetContentAtTime(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6,
                                                 int32_t a7, int32_t a8, int32_t a9) {
    return Post(out(), 56, Int32{a1}, Int32{a2}, Int32{a3}, Int32{a4}, Int32{a5}, Int32{a6}, Int32{a7}, Int32{a8},
                Int32{a9});
}

TESSALY_AUTOMATION_API bool AutoSetContentAtTimeByName(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5,
                                                       int32_t a6, int32_t a7, const char* a8) {
    return Post(out(), 56, Int32{a1}, Int32{a2}, Int32{a3}, Int32{a4}, Int32{a5}, Int32{a6}, Int32{a7}, Int32{-1},
                Int32{-1}, Text{a8, 0, Missing::Unchanged});
}

TESSALY_AUTOMATION_API bool AutoSetContentId(const char* a1, int32_t a2, int32_t a3) {
    return Post(out(), 234, Utf16Text{a1, 0, Missing::Unchanged}, Int16{a2}, Int16{a3});
}

TESSALY_AUTOMATION_API bool AutoSetDeviceAcceptDmxById(int32_t a1, int32_t a2, bool a3) {
    return Post(out(), 49, Int32{a1}, Int32{a2}, Byte{a3});
}

TESSALY_AUTOMATION_API bool AutoSetDeviceDmxAddressById(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5) {
    return Post(out(), 51, Int32{a1}, Int32{a2}, Int32{a3}, Int32{a4}, Int32{a5});
}

TESSALY_AUTOMATION_API bool AutoSetDeviceName(int32_t a1, int32_t a2, const char* a3) {
    return Post(out(), 386, Int32{a1}, Int32{a2}, Text{a3, 0, Missing::Unchanged});
}

TESSALY_AUTOMATION_API bool AutoSetDeviceSelection(int32_t a1, int32_t a2, int32_t a3) {
    return Post(out(), 86, Int32{a1}, Int32{a2}, Int32{a3});
}

TESSALY_AUTOMATION_API bool AutoSetDvoControllerCueMapping(int32_t a1, int32_t a2, int32_t a3) {
    return Post(out(), 92, Int32{a1}, Int32{a2}, Int32{a3});
}

TESSALY_AUTOMATION_API bool AutoSetDvoControllerFaderMapping(int32_t a1, int32_t a2) {
    return Post(out(), 90, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoSetEnableDvoFaderExt(bool a1) {
    return Post(out(), 117, Bool{false}, Bool{a1});
}

TESSALY_AUTOMATION_API bool AutoSetEnableDvoJogShuttle(bool a1) {
    return Post(out(), 117, Bool{true}, Bool{a1});
}

TESSALY_AUTOMATION_API bool AutoSetFolderSpreadToSite(const char* a1, int32_t a2, bool a3) {
    return Post(out(), 307, Text{a1}, Int32{a2}, Bool{a3});
}

TESSALY_AUTOMATION_API bool AutoSetFolderSpreadToSiteByTreeItem(int32_t a1, int32_t a2, bool a3) {
    return Post(out(), 308, Int32{a1}, Int32{a2}, Bool{a3});
}

TESSALY_AUTOMATION_API bool AutoSetGroupSelection(int32_t a1, int32_t a2) {
    return Post(out(), 298, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoSetIgnoreNextSequenceCue(int32_t a1, bool a2) {
    return Post(out(), 55, Int32{a1}, Byte{a2});
}

TESSALY_AUTOMATION_API bool AutoSetMediaAlphaChannel(const char* a1, bool a2) {
    return Post(out(), 374, Utf16Text{a1, 0, Missing::Unchanged}, Byte{a2});
}

TESSALY_AUTOMATION_API bool AutoSetMediaAlphaChannelById(int32_t a1, int32_t a2, bool a3) {
    return Post(out(), 32, Int32{a1}, Int32{a2}, Byte{a3});
}

TESSALY_AUTOMATION_API bool AutoSetMediaAnisotropicFilteringById(int32_t a1, int32_t a2, bool a3) {
    return Post(out(), 29, Int32{a1}, Int32{a2}, Byte{a3});
}

TESSALY_AUTOMATION_API bool AutoSetMediaDeinterlacingById(int32_t a1, int32_t a2, int32_t a3) {
    return Post(out(), 28, Int32{a1}, Int32{a2}, Int32{a3});
}

TESSALY_AUTOMATION_API bool AutoSetMediaFrameBlendingById(int32_t a1, int32_t a2, bool a3) {
    return Post(out(), 27, Int32{a1}, Int32{a2}, Byte{a3});
}

TESSALY_AUTOMATION_API bool AutoSetMediaMpegColourSpaceById(int32_t a1, int32_t a2, bool a3) {
    return Post(out(), 31, Int32{a1}, Int32{a2}, Byte{a3});
}

TESSALY_AUTOMATION_API bool AutoSetMediaTransportMode(int32_t a1, int32_t a2, int32_t a3) {
    return Post(out(), 359, Int32{a1}, Int32{a2}, Int32{a3});
}

TESSALY_AUTOMATION_API bool AutoSetMediaUnderscanById(int32_t a1, int32_t a2, bool a3) {
    return Post(out(), 30, Int32{a1}, Int32{a2}, Byte{a3});
}

TESSALY_AUTOMATION_API bool AutoSetNextSequenceCuePlayMode(int32_t a1, int32_t a2) {
    return Post(out(), 54, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoSetNodeOfSiteIsAudioClockMaster(int32_t a1, bool a2) {
    return Post(out(), 145, Int32{a1}, Bool{a2});
}

TESSALY_AUTOMATION_API bool AutoSetParam(int32_t a1, int32_t a2, const char* a3, int32_t a4) {
    return Post(out(), 1, Int32{a1}, Int32{a2}, Text{a3, kNameLimit, Missing::Error, kNameOverLimit}, Int32{a4},
                Bool{false}, Bool{false});
}

TESSALY_AUTOMATION_API bool AutoSetParamByteTuples(int32_t a1, int32_t a2, const char* a3, int32_t a4,
                                                   const uint8_t* a5, int32_t a6) {
    return AutoSetParamByteTuplesExtended(a1, a2, a3, a4, a5, a6, false, false);
}

TESSALY_AUTOMATION_API bool AutoSetParamByteTuplesExtended(int32_t a1, int32_t a2, const char* a3, int32_t a4,
                                                           const uint8_t* a5, int32_t a6, bool a7, bool a8) {
    if (!a5) {
        out().SetLastError(8);
        return false;
    }
    return Post(out(), 115, Int32{a1}, Int32{a2}, Text{a3, kNameLimit, Missing::Error, kNameOverLimit}, Int32{a4},
                Blob{a5, a6}, Bool{a7}, Bool{a8});
}

TESSALY_AUTOMATION_API bool AutoSetParamDouble(int32_t a1, int32_t a2, const char* a3, double a4) {
    return Post(out(), 84, Int32{a1}, Int32{a2}, Text{a3, kNameLimit, Missing::Error, kNameOverLimit}, Double{a4},
                Bool{false}, Bool{false});
}

TESSALY_AUTOMATION_API bool AutoSetParamDoubleExtended(int32_t a1, int32_t a2, const char* a3, double a4, bool a5,
                                                       bool a6) {
    return Post(out(), 84, Int32{a1}, Int32{a2}, Text{a3, kNameLimit, Missing::Error, kNameOverLimit}, Double{a4},
                Bool{a5}, Bool{a6});
}

TESSALY_AUTOMATION_API bool AutoSetParamExtended(int32_t a1, int32_t a2, const char* a3, int32_t a4, bool a5, bool a6) {
    return Post(out(), 1, Int32{a1}, Int32{a2}, Text{a3, kNameLimit, Missing::Error, kNameOverLimit}, Int32{a4},
                Bool{a5}, Bool{a6});
}

TESSALY_AUTOMATION_API bool AutoSetParamInSelection(const char* a1, int32_t a2) {
    return Post(out(), 58, Text{a1, kNameLimit, Missing::Error, kNameOverLimit}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoSetParamInSelectionDouble(const char* a1, double a2) {
    return Post(out(), 99, Text{a1, kNameLimit, Missing::Error, kNameOverLimit}, Double{a2});
}

TESSALY_AUTOMATION_API bool AutoSetParamLerpTime(int32_t a1, int32_t a2, const char* a3, int32_t a4) {
    return Post(out(), 232, Int32{a1}, Int32{a2}, Text{a3}, Int32{a4});
}

TESSALY_AUTOMATION_API bool AutoSetParamOfKind(int32_t a1, int32_t a2, int32_t a3, int32_t a4) {
    return Post(out(), 39, Int32{a1}, Int32{a2}, Int32{a3}, Int32{a4}, Bool{false}, Bool{false});
}

TESSALY_AUTOMATION_API bool AutoSetParamOfKindDouble(int32_t a1, int32_t a2, int32_t a3, double a4) {
    return Post(out(), 85, Int32{a1}, Int32{a2}, Int32{a3}, Double{a4}, Bool{false}, Bool{false});
}

TESSALY_AUTOMATION_API bool AutoSetParamOfKindDoubleExtended(int32_t a1, int32_t a2, int32_t a3, double a4, bool a5,
                                                             bool a6) {
    return Post(out(), 85, Int32{a1}, Int32{a2}, Int32{a3}, Double{a4}, Bool{a5}, Bool{a6});
}

TESSALY_AUTOMATION_API bool AutoSetParamOfKindExtended(int32_t a1, int32_t a2, int32_t a3, int32_t a4, bool a5,
                                                       bool a6) {
    return Post(out(), 39, Int32{a1}, Int32{a2}, Int32{a3}, Int32{a4}, Bool{a5}, Bool{a6});
}

TESSALY_AUTOMATION_API bool AutoSetParamOfKindInSelection(int32_t a1, int32_t a2) {
    return Post(out(), 59, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoSetParamOfKindInSelectionDouble(int32_t a1, double a2) {
    return Post(out(), 100, Int32{a1}, Double{a2});
}

TESSALY_AUTOMATION_API bool AutoSetParamRelative(int32_t a1, int32_t a2, const char* a3, int32_t a4) {
    return Post(out(), 18, Int32{a1}, Int32{a2}, Text{a3, kNameLimit}, Int32{a4});
}

TESSALY_AUTOMATION_API bool AutoSetParamRelativeDouble(int32_t a1, int32_t a2, const char* a3, double a4) {
    return Post(out(), 98, Int32{a1}, Int32{a2}, Text{a3, kNameLimit}, Double{a4}, Bool{false}, Bool{false});
}

TESSALY_AUTOMATION_API bool AutoSetParamRelativeDoubleExtended(int32_t a1, int32_t a2, const char* a3, double a4,
                                                               bool a5, bool a6) {
    return Post(out(), a5 || a6 ? 149 : 98, Int32{a1}, Int32{a2}, Text{a3, kNameLimit}, Double{a4}, Bool{a5}, Bool{a6});
}

TESSALY_AUTOMATION_API bool AutoSetParamRelativeInSelection(const char* a1, int32_t a2) {
    return Post(out(), 60, Text{a1, kNameLimit}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoSetParamRelativeInSelectionDouble(const char* a1, double a2) {
    return Post(out(), 101, Text{a1, kNameLimit}, Double{a2});
}

TESSALY_AUTOMATION_API bool AutoSetPlayListEntryDurationByDmxId(int32_t a1, int32_t a2, int32_t a3, int32_t a4,
                                                                int32_t a5, int32_t a6, int32_t a7) {
    return Post(out(), 202, Int32{a1}, Int32{a2}, Int32{a3}, Int32{a4}, Int32{a5}, Int32{a6}, Int32{a7});
}

TESSALY_AUTOMATION_API bool AutoSetPlayListEntryDurationByItemId(int32_t a1, int32_t a2, int32_t a3, int32_t a4,
                                                                 int32_t a5, int32_t a6) {
    return Post(out(), 204, Int32{a1}, Int32{a2}, Int32{a3}, Int32{a4}, Int32{a5}, Int32{a6});
}

TESSALY_AUTOMATION_API bool AutoSetPlayListEntryDurationByPath(const char* a1, int32_t a2, int32_t a3, int32_t a4,
                                                               int32_t a5, int32_t a6) {
    return Post(out(), 203, Text{a1, 0, Missing::Unchanged}, Int32{a2}, Int32{a3}, Int32{a4}, Int32{a5}, Int32{a6});
}

TESSALY_AUTOMATION_API bool AutoSetPlayListEntryFadeOutTimeByDmxId(int32_t a1, int32_t a2, int32_t a3, int32_t a4,
                                                                   int32_t a5, int32_t a6, int32_t a7) {
    return Post(out(), 205, Int32{a1}, Int32{a2}, Int32{a3}, Int32{a4}, Int32{a5}, Int32{a6}, Int32{a7});
}

TESSALY_AUTOMATION_API bool AutoSetPlayListEntryFadeOutTimeByItemId(int32_t a1, int32_t a2, int32_t a3, int32_t a4,
                                                                    int32_t a5, int32_t a6) {
    return Post(out(), 207, Int32{a1}, Int32{a2}, Int32{a3}, Int32{a4}, Int32{a5}, Int32{a6});
}

TESSALY_AUTOMATION_API bool AutoSetPlayListEntryFadeOutTimeByPath(const char* a1, int32_t a2, int32_t a3, int32_t a4,
                                                                  int32_t a5, int32_t a6) {
    return Post(out(), 206, Text{a1, 0, Missing::Unchanged}, Int32{a2}, Int32{a3}, Int32{a4}, Int32{a5}, Int32{a6});
}

TESSALY_AUTOMATION_API bool AutoSetPlayListEntryInPointByDmxId(int32_t a1, int32_t a2, int32_t a3, int32_t a4,
                                                               int32_t a5, int32_t a6, int32_t a7) {
    return Post(out(), 208, Int32{a1}, Int32{a2}, Int32{a3}, Int32{a4}, Int32{a5}, Int32{a6}, Int32{a7});
}

TESSALY_AUTOMATION_API bool AutoSetPlayListEntryInPointByItemId(int32_t a1, int32_t a2, int32_t a3, int32_t a4,
                                                                int32_t a5, int32_t a6) {
    return Post(out(), 211, Int32{a1}, Int32{a2}, Int32{a3}, Int32{a4}, Int32{a5}, Int32{a6});
}

TESSALY_AUTOMATION_API bool AutoSetPlayListEntryInPointByPath(const char* a1, int32_t a2, int32_t a3, int32_t a4,
                                                              int32_t a5, int32_t a6) {
    return Post(out(), 210, Text{a1, 0, Missing::Unchanged}, Int32{a2}, Int32{a3}, Int32{a4}, Int32{a5}, Int32{a6});
}

TESSALY_AUTOMATION_API bool AutoSetPlayListEntryIndexByDmxId(int32_t a1, int32_t a2, int32_t a3, int32_t a4) {
    return Post(out(), 199, Int32{a1}, Int32{a2}, Int32{a3}, Int32{a4});
}

TESSALY_AUTOMATION_API bool AutoSetPlayListEntryIndexByItemId(int32_t a1, int32_t a2, int32_t a3) {
    return Post(out(), 201, Int32{a1}, Int32{a2}, Int32{a3});
}

TESSALY_AUTOMATION_API bool AutoSetPlayListEntryIndexByPath(const char* a1, int32_t a2, int32_t a3) {
    return Post(out(), 200, Text{a1, 0, Missing::Unchanged}, Int32{a2}, Int32{a3});
}

TESSALY_AUTOMATION_API bool AutoSetPlayListEntryNoteByDmxId(int32_t a1, int32_t a2, int32_t a3, const char* a4) {
    return Post(out(), 218, Int32{a1}, Int32{a2}, Int32{a3}, Text{a4, 0, Missing::Unchanged});
}

TESSALY_AUTOMATION_API bool AutoSetPlayListEntryNoteByItemId(int32_t a1, int32_t a2, const char* a3) {
    return Post(out(), 220, Int32{a1}, Int32{a2}, Text{a3, 0, Missing::Unchanged});
}

TESSALY_AUTOMATION_API bool AutoSetPlayListEntryNoteByPath(const char* a1, int32_t a2, const char* a3) {
    return Post(out(), 219, Text{a1, 0, Missing::Unchanged}, Int32{a2}, Text{a3, 0, Missing::Unchanged});
}

TESSALY_AUTOMATION_API bool AutoSetPlayListEntryOutPointByDmxId(int32_t a1, int32_t a2, int32_t a3, int32_t a4,
                                                                int32_t a5, int32_t a6, int32_t a7) {
    return Post(out(), 212, Int32{a1}, Int32{a2}, Int32{a3}, Int32{a4}, Int32{a5}, Int32{a6}, Int32{a7});
}

TESSALY_AUTOMATION_API bool AutoSetPlayListEntryOutPointByItemId(int32_t a1, int32_t a2, int32_t a3, int32_t a4,
                                                                 int32_t a5, int32_t a6) {
    return Post(out(), 214, Int32{a1}, Int32{a2}, Int32{a3}, Int32{a4}, Int32{a5}, Int32{a6});
}

TESSALY_AUTOMATION_API bool AutoSetPlayListEntryOutPointByPath(const char* a1, int32_t a2, int32_t a3, int32_t a4,
                                                               int32_t a5, int32_t a6) {
    return Post(out(), 213, Text{a1, 0, Missing::Unchanged}, Int32{a2}, Int32{a3}, Int32{a4}, Int32{a5}, Int32{a6});
}

TESSALY_AUTOMATION_API bool AutoSetPlayListEntryTransitionByDmxId(int32_t a1, int32_t a2, int32_t a3, int32_t a4) {
    return Post(out(), 215, Int32{a1}, Int32{a2}, Int32{a3}, Int32{a4});
}

TESSALY_AUTOMATION_API bool AutoSetPlayListEntryTransitionByItemId(int32_t a1, int32_t a2, int32_t a3) {
    return Post(out(), 217, Int32{a1}, Int32{a2}, Int32{a3});
}

TESSALY_AUTOMATION_API bool AutoSetPlayListEntryTransitionByPath(const char* a1, int32_t a2, int32_t a3) {
    return Post(out(), 216, Text{a1, 0, Missing::Unchanged}, Int32{a2}, Int32{a3});
}

TESSALY_AUTOMATION_API bool AutoSetProgressBarValue(double a1) {
    return Post(out(), 366, Double{a1});
}

TESSALY_AUTOMATION_API bool AutoSetRenderLayerInPass(int32_t a1, int32_t a2, int32_t a3, bool a4) {
    return Post(out(), 376, Int32{a1}, Int32{a2}, Int32{a3}, Bool{a4});
}

TESSALY_AUTOMATION_API bool AutoSetResourceMutantStateByDmxId(int32_t a1, int32_t a2, bool a3) {
    return Post(out(), 380, Int32{a1}, Int32{a2}, Bool{a3});
}

TESSALY_AUTOMATION_API bool AutoSetResourceMutantStateByItemIndex(int32_t a1, bool a2) {
    return Post(out(), 379, Int32{a1}, Bool{a2});
}

TESSALY_AUTOMATION_API bool AutoSetResourceMutantStateByPath(const char* a1, bool a2) {
    return Post(out(), 378, Text{a1}, Bool{a2});
}

TESSALY_AUTOMATION_API bool AutoSetRouteInputToKnobsmith(int32_t a1, bool a2) {
    return Post(out(), 167, Int32{a1}, Bool{a2});
}

TESSALY_AUTOMATION_API bool AutoSetRouteInputToLayer(int32_t a1, bool a2) {
    return Post(out(), 166, Int32{a1}, Bool{a2});
}

TESSALY_AUTOMATION_API bool AutoSetSequenceCueJumpCount(int32_t a1, int32_t a2, int32_t a3) {
    return Post(out(), 120, Int32{a1}, Int32{a2}, Int32{a3});
}

TESSALY_AUTOMATION_API bool AutoSetSequenceCueJumpTargetTime(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5,
                                                             int32_t a6) {
    return Post(out(), 119, Int32{a1}, Int32{a2}, Int32{a3}, Int32{a4}, Int32{a5}, Int32{a6});
}

TESSALY_AUTOMATION_API bool AutoSetSequenceCuePlayMode(int32_t a1, int32_t a2, int32_t a3) {
    return Post(out(), 53, Int32{a1}, Int32{a2}, Int32{a3});
}

TESSALY_AUTOMATION_API bool AutoSetSequenceCueWaitTime(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5,
                                                       int32_t a6) {
    return Post(out(), 118, Int32{a1}, Int32{a2}, Int32{a3}, Int32{a4}, Int32{a5}, Int32{a6});
}

TESSALY_AUTOMATION_API bool AutoSetSequenceTimeCodeMode(int32_t a1, int32_t a2) {
    return Post(out(), 41, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoSetSequenceTimeCodeOffset(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5) {
    return Post(out(), 42, Int32{a1}, Int32{a2}, Int32{a3}, Int32{a4}, Int32{a5});
}

TESSALY_AUTOMATION_API bool AutoSetSequenceTimeCodeStopAction(int32_t a1, int32_t a2) {
    return Post(out(), 43, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoSetSequenceTransparency(int32_t a1, int32_t a2) {
    return Post(out(), 8, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoSetSequenceTransportMode(int32_t a1, const char* a2) {
    if (!a2) {
        out().SetLastError(8);
        return false;
    }
    out().SetLastError(0);
    int32_t mode = 0;
    if (std::strcmp(a2, "Play") == 0)
        mode = 1;
    else if (std::strcmp(a2, "Stop") == 0)
        mode = 2;
    else if (std::strcmp(a2, "Pause") == 0)
        mode = 3;
    else
        return false;
    return Post(out(), 3, Int32{a1}, Int32{mode});
}

TESSALY_AUTOMATION_API bool AutoSetShowCursorInFullscreen(int32_t a1, bool a2) {
    return Post(out(), 138, Int32{a1}, Bool{a2});
}

TESSALY_AUTOMATION_API bool AutoSetSiteAcceptDmxById(int32_t a1, bool a2) {
    return Post(out(), 50, Int32{a1}, Byte{a2});
}

TESSALY_AUTOMATION_API bool AutoSetSiteDmxAddressById(int32_t a1, int32_t a2, int32_t a3, int32_t a4) {
    return Post(out(), 235, Int32{a1}, Int32{a2}, Int32{a3}, Int32{a4});
}

TESSALY_AUTOMATION_API bool AutoSetSiteIpById(int32_t a1, const char* a2) {
    return Post(out(), 71, Int32{a1}, Text{a2, kNameLimit});
}

TESSALY_AUTOMATION_API bool AutoSetSoftedgeIsWarped(int32_t a1, int32_t a2, bool a3) {
    return Post(out(), 342, Int32{a1}, Int32{a2}, Bool{a3});
}

TESSALY_AUTOMATION_API bool AutoSetSpareFromSpread(int32_t a1, bool a2) {
    return Post(out(), 104, Int32{a1}, Bool{a2});
}

TESSALY_AUTOMATION_API bool AutoSetSublayerParamOfKindDoubleExtended(int32_t a1, int32_t a2, int32_t a3, int32_t a4,
                                                                     double a5, bool a6, bool a7) {
    return Post(out(), 274, Int32{a1}, Int32{a2}, Int32{a3}, Int32{a4}, Double{a5}, Bool{a6}, Bool{a7});
}

TESSALY_AUTOMATION_API bool AutoSetText(int32_t a1, int32_t a2, const char* a3) {
    return Post(out(), 293, Int32{a1}, Int32{a2}, Text{a3}, Bool{false});
}

TESSALY_AUTOMATION_API bool AutoSetTextCenterOnTexture(int32_t a1, int32_t a2, bool a3) {
    return Post(out(), 68, Int32{a1}, Int32{a2}, Byte{a3});
}

TESSALY_AUTOMATION_API bool AutoSetTextFormatted(int32_t a1, int32_t a2, const char* a3) {
    return Post(out(), 293, Int32{a1}, Int32{a2}, Text{a3}, Bool{true});
}

TESSALY_AUTOMATION_API bool AutoSetTextFormattedWide(int32_t a1, int32_t a2, const char16_t* a3) {
    return Post(out(), 294, Int32{a1}, Int32{a2}, WideText{a3}, Bool{true});
}

TESSALY_AUTOMATION_API bool AutoSetTextProperties(int32_t a1, int32_t a2, const char* a3, int32_t a4, int32_t a5,
                                                  int32_t a6, int32_t a7, int32_t a8, int32_t a9) {
    return Post(out(), 67, Int32{a1}, Int32{a2}, Text{a3, kNameLimit}, Int32{a4}, Byte{a5}, Byte{a6}, Byte{a7},
                Byte{a8}, Byte{a9});
}

TESSALY_AUTOMATION_API bool AutoSetTextTextureSize(int32_t a1, int32_t a2, int32_t a3, int32_t a4) {
    return Post(out(), 66, Int32{a1}, Int32{a2}, Int32{a3}, Int32{a4});
}

TESSALY_AUTOMATION_API bool AutoSetTextWide(int32_t a1, int32_t a2, const char16_t* a3) {
    return Post(out(), 294, Int32{a1}, Int32{a2}, WideText{a3}, Bool{false});
}

TESSALY_AUTOMATION_API bool AutoSetWatchedFolderProperty(const char* a1, int32_t a2, bool a3) {
    return Post(out(), 305, Text{a1}, Int32{a2}, Bool{a3});
}

TESSALY_AUTOMATION_API bool AutoSetWatchedFolderPropertyByTreeItem(int32_t a1, int32_t a2, bool a3) {
    return Post(out(), 306, Int32{a1}, Int32{a2}, Bool{a3});
}

TESSALY_AUTOMATION_API bool AutoSetYawPitchRoll(int32_t a1, int32_t a2, bool a3, double a4, double a5, double a6,
                                                bool a7, bool a8) {
    return Post(out(), 323, Int32{a1}, Int32{a2}, Bool{a3}, Double{a4}, Double{a5}, Double{a6}, Bool{a7}, Bool{a8});
}

TESSALY_AUTOMATION_API bool AutoSpreadAll() {
    return Post(out(), 22);
}

TESSALY_AUTOMATION_API bool AutoSpreadMediaById(int32_t a1, int32_t a2) {
    return Post(out(), 23, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoSpreadMeshById(int32_t a1, int32_t a2) {
    return Post(out(), 24, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoSpreadResource(const char* a1) {
    return Post(out(), 148, Utf16Text{a1, 0, Missing::Unchanged});
}

TESSALY_AUTOMATION_API bool AutoSpreadToSite(const char* a1, int32_t a2) {
    return Post(out(), 297, Text{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoSpreadToSiteById(int32_t a1, int32_t a2, int32_t a3) {
    return Post(out(), 390, Int32{a1}, Int32{a2}, Int32{a3});
}

TESSALY_AUTOMATION_API bool AutoStoreActive(int32_t a1) {
    return Post(out(), 25, Int32{a1});
}

TESSALY_AUTOMATION_API bool AutoStoreActiveDeviceToSeq(int32_t a1, int32_t a2, int32_t a3) {
    return Post(out(), 279, Int32{a1}, Int32{a2}, Int32{a3});
}

TESSALY_AUTOMATION_API bool AutoStoreActiveParamToSeq(int32_t a1, int32_t a2, int32_t a3, const char* a4) {
    return Post(out(), 280, Int32{a1}, Int32{a2}, Int32{a3}, Text{a4, 0, Missing::Unchanged});
}

TESSALY_AUTOMATION_API bool AutoStoreActiveSiteToSeq(int32_t a1, int32_t a2) {
    return Post(out(), 278, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoStoreActiveToTime(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5) {
    return Post(out(), 26, Int32{a1}, Int32{a2}, Int32{a3}, Int32{a4}, Int32{a5});
}

TESSALY_AUTOMATION_API bool AutoToggleFullscreen(int32_t a1) {
    return Post(out(), 17, Int32{a1});
}
