#include "automation/exports/CommandExports2.h"

#include "automation/client/AU_Command.h"
#include "automation/client/AU_Output.h"
#include "automation/exports/AnswerValues.h"
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace AU_Command;
using namespace AnswerValues;

namespace {

AU_Output& out() {
    return AU_Output::Instance();
}

constexpr size_t kNameLimit = 100;

template <typename... Fields>
bool askBool(int16_t code, const Fields&... fields) {
    AU_PacketReader reader;
    if (Send(out(), code, code, &reader, fields...) != Outcome::Done)
        return false;
    return reader.readBool();
}

template <typename... Fields>
int32_t askInt(int32_t failure, int16_t code, const Fields&... fields) {
    AU_PacketReader reader;
    if (Send(out(), code, code, &reader, fields...) != Outcome::Done)
        return failure;
    return reader.readInt32();
}

template <typename... Fields>
bool askText(BSTR* text, int16_t code, const Fields&... fields) {
    AU_PacketReader reader;
    if (Send(out(), code, code, &reader, fields..., Out{text}) != Outcome::Done)
        return false;
    *text = systemString(reader.readUtf8String());
    return true;
}

// Four int32 of the answer into fields 2 to 5; the connection is looked at before the record.
template <typename... Fields>
bool askTime(TimeStruct* time, int16_t code, const Fields&... fields) {
    if (!out().IsConnected())
        return false;
    AU_PacketReader reader;
    if (Send(out(), code, code, &reader, fields..., Out{time}) != Outcome::Done)
        return false;
    for (int i = 1; i < 5; ++i)
        time->values[i] = reader.readInt32();
    return true;
}

// "no answer: true": only an answer of another code fails.
template <typename Read, typename... Fields>
bool askOrTrue(int16_t code, Read read, const Fields&... fields) {
    AU_PacketReader reader;
    const Outcome outcome = Send(out(), code, code, &reader, fields...);
    if (outcome == Outcome::Unanswered)
        return true;
    if (outcome != Outcome::Done)
        return false;
    return read(reader);
}

bool mediaInfo1(int16_t code, int32_t a1, MediaInfoStruct1* info) {
    AU_PacketReader reader;
    if (Send(out(), code, code, &reader, Int32{a1}, Out{info}) != Outcome::Done)
        return false;
    info->first = reader.readInt32();
    info->second = reader.readInt32();
    const std::string text1 = reader.readString();
    const std::string text2 = reader.readString();
    const std::string text3 = reader.readString();
    copyField(info->text, text2);
    copyField(info->joined, text3 + text1);
    for (int32_t& value : info->values)
        value = reader.readInt32();
    for (int32_t& value : info->more)
        value = reader.readInt32();
    const int32_t flags = reader.readInt32();
    for (int bit = 0; bit < 8; ++bit)
        info->flags[bit] = flags & (1 << bit);
    return true;
}

bool paramRes(int32_t a1, int32_t a2, const char* a3, ParamResStruct* a4, bool media) {
    return askOrTrue(
        105,
        [&](AU_PacketReader& reader) {
            const int32_t first = reader.readInt32();
            a4->first = reader.readInt32();
            a4->second = first;
            copyField(a4->text, reader.readString());
            return true;
        },
        Int32{a1}, Int32{a2}, Bool{media}, Text{a3}, Out{a4});
}

bool paramRes1(int32_t a1, int32_t a2, const char* a3, ParamResStruct1* a4, bool media) {
    return askOrTrue(
        105,
        [&](AU_PacketReader& reader) {
            const int32_t first = reader.readInt32();
            a4->first = reader.readInt32();
            a4->second = first;
            copyField(a4->text, reader.readString());
            copyField(a4->text2, reader.readString());
            return true;
        },
        Int32{a1}, Int32{a2}, Bool{media}, Text{a3}, Out{a4});
}

template <typename... Fields>
bool playlistState(PlaylistStateStruct* first, PlaylistStateStruct* second, int16_t code, const Fields&... fields) {
    // The null checks come first; then both records are marked unfilled.
    if (!first || !second) {
        out().SetLastError(8);
        return false;
    }
    first->state = -1;
    second->state = -1;
    AU_PacketReader reader;
    if (Send(out(), code, code, &reader, fields...) != Outcome::Done)
        return false;
    const int32_t count = reader.readInt32();
    PlaylistStateStruct* records[2] = {first, second};
    for (int32_t i = 0; i < std::min(count, 2); ++i) {
        records[i]->state = reader.readInt16();
        records[i]->playing = reader.readByte();
        for (int64_t& value : records[i]->values)
            value = reader.readInt64();
    }
    return true;
}

// Four int32 of the answer into fields 2 to 5 of a time record.
void readTime(AU_PacketReader& reader, TimeStruct& time) {
    for (int i = 1; i < 5; ++i)
        time.values[i] = reader.readInt32();
}

template <typename... Fields>
bool playlistEntry(PlaylistEntryStruct* entry, int16_t code, const Fields&... fields) {
    AU_PacketReader reader;
    if (Send(out(), code, code, &reader, fields...) != Outcome::Done || !entry)
        return false;
    entry->first = reader.readInt32();
    copyField(entry->name, reader.readString());
    copyField(entry->text, reader.readString());
    for (TimeStruct& time : entry->times)
        readTime(reader, time);
    entry->second = reader.readInt32();
    copyField(entry->text2, reader.readString());
    return true;
}

}  // namespace

TESSALY_AUTOMATION_API bool AutoEnablePixelOrientedValues(bool a1) {
    return Post(out(), 375, Bool{a1});
}

TESSALY_AUTOMATION_API bool AutoEncodeFileById(int32_t a1, int32_t a2, const char* a3) {
    return Post(out(), 230, Int32{a1}, Int32{a2}, Text{a3, 0, Missing::Unchanged});
}

TESSALY_AUTOMATION_API bool AutoEncodeFileByName(const char* a1, const char* a2) {
    return Post(out(), 228, Text{a1, 0, Missing::Unchanged}, Text{a2, 0, Missing::Unchanged});
}

TESSALY_AUTOMATION_API bool AutoEncodeFileToTargetById(int32_t a1, int32_t a2, const char* a3, bool a4,
                                                       const char* a5) {
    return Post(out(), 231, Int32{a1}, Int32{a2}, Text{a3, 0, Missing::Unchanged}, Bool{a4},
                Text{a5, 0, Missing::Unchanged});
}

TESSALY_AUTOMATION_API bool AutoEncodeFileToTargetByName(const char* a1, const char* a2, bool a3, const char* a4) {
    return Post(out(), 229, Text{a1, 0, Missing::Unchanged}, Text{a2, 0, Missing::Unchanged}, Bool{a3},
                Text{a4, 0, Missing::Unchanged});
}

TESSALY_AUTOMATION_API bool AutoExecuteCanvasCmdBlockedByDmxId(int32_t a1, int32_t a2, const char* a3, bool a4) {
    return askBool(349, Int32{a1}, Int32{a2}, Text{a3, 0, Missing::Unchanged}, Bool{a4});
}

TESSALY_AUTOMATION_API bool AutoExecuteCanvasCmdBlockedByItemId(int32_t a1, const char* a2, bool a3) {
    return askBool(351, Int32{a1}, Text{a2, 0, Missing::Unchanged}, Bool{a3});
}

TESSALY_AUTOMATION_API bool AutoExecuteCanvasCmdBlockedByPath(const char* a1, const char* a2, bool a3) {
    return askBool(350, Text{a1}, Text{a2, 0, Missing::Unchanged}, Bool{a3});
}

TESSALY_AUTOMATION_API bool AutoExecuteCanvasCmdByDmxId(int32_t a1, int32_t a2, const char* a3, bool a4) {
    return Post(out(), 245, Int32{a1}, Int32{a2}, Text{a3, 0, Missing::Unchanged}, Bool{a4});
}

TESSALY_AUTOMATION_API bool AutoExecuteCanvasCmdByItemId(int32_t a1, const char* a2, bool a3) {
    return Post(out(), 247, Int32{a1}, Text{a2, 0, Missing::Unchanged}, Bool{a3});
}

TESSALY_AUTOMATION_API bool AutoExecuteCanvasCmdByPath(const char* a1, const char* a2, bool a3) {
    return Post(out(), 246, Text{a1, 0, Missing::Unchanged}, Text{a2, 0, Missing::Unchanged}, Bool{a3});
}

TESSALY_AUTOMATION_API bool AutoExportCanvasById(int32_t a1, int32_t a2, const char* a3) {
    return Post(out(), 368, Int32{a1}, Int32{a2}, Text{a3, 0, Missing::Omit});
}

TESSALY_AUTOMATION_API bool AutoExportCanvasByName(const char* a1, const char* a2) {
    return Post(out(), 369, Text{a1, 0, Missing::Omit}, Text{a2, 0, Missing::Omit});
}

TESSALY_AUTOMATION_API bool AutoExportCanvasByTreeItem(int32_t a1, const char* a2) {
    return Post(out(), 370, Int32{a1}, Text{a2, 0, Missing::Omit});
}

TESSALY_AUTOMATION_API bool AutoExportVideo(const char* a1, const char* a2, int32_t a3, int32_t a4, int32_t a5,
                                            int32_t a6, int32_t a7, int32_t a8, int32_t a9, int32_t a10, int32_t a11) {
    return Post(out(), 227, Text{a1, 0, Missing::Unchanged}, Text{a2, 0, Missing::Unchanged}, Int32{a3}, Int32{a4},
                Int32{a5}, Int32{a6}, Int32{a7}, Int32{a8}, Int32{a9}, Int32{a10}, Int32{a11});
}

TESSALY_AUTOMATION_API bool AutoGetCanvasDrawCommandsByDmxId(int32_t a1, int32_t a2, BSTR* a3) {
    return askText(a3, 248, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoGetCanvasDrawCommandsByItemId(int32_t a1, BSTR* a2) {
    return askText(a2, 250, Int32{a1});
}

TESSALY_AUTOMATION_API bool AutoGetCanvasDrawCommandsByPath(const char* a1, BSTR* a2) {
    return askText(a2, 249, Text{a1});
}

TESSALY_AUTOMATION_API bool AutoGetClipRemainingTime(int32_t a1, int32_t a2, int32_t a3, TimeStruct* a4) {
    return askTime(a4, 77, Int32{a1}, Int32{a2}, Int32{a3});
}

TESSALY_AUTOMATION_API bool AutoGetCompositingPassRenderTargetSize(int32_t a1, int32_t a2, int32_t* a3, int32_t* a4) {
    AU_PacketReader reader;
    if (Send(out(), 383, 383, &reader, Int32{a1}, Int32{a2}, Out{a3, Missing::Unchanged},
             Out{a4, Missing::Unchanged}) != Outcome::Done)
        return false;
    *a3 = reader.readInt32();
    *a4 = reader.readInt32();
    return true;
}

TESSALY_AUTOMATION_API int32_t AutoGetContentIsConsistent(int32_t a1, int32_t a2) {
    return askInt(-1, 127, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API int32_t AutoGetContentIsConsistentByName(const char* a1) {
    return askInt(-1, 128, Utf16Text{a1, 0, Missing::Unchanged});
}

TESSALY_AUTOMATION_API bool AutoGetCueName(int32_t a1, int32_t a2, BSTR* a3) {
    return askText(a3, 277, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoGetDeviceAttribute(int32_t a1, int32_t a2, const char* a3, VARIANT* a4) {
    AU_PacketReader reader;
    if (Send(out(), 322, 322, &reader, Int32{a1}, Int32{a2}, Text{a3, 0, Missing::Unchanged}) != Outcome::Done)
        return false;
    if (!a4)
        return false;
    return readAttribute(reader, a4);
}

TESSALY_AUTOMATION_API bool AutoGetDeviceIds(int32_t a1, VARIANT* a2, int32_t* a3) {
    AU_PacketReader reader;
    if (Send(out(), 320, 320, &reader, Int32{a1}) != Outcome::Done)
        return false;
    if (reader.readInt32() <= 0 || !a2 || !a3)
        return false;
    return intArray(reader, a2, a3);
}

TESSALY_AUTOMATION_API bool AutoGetDeviceName(int32_t a1, int32_t a2, BSTR* a3) {
    return askText(a3, 385, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoGetDeviceRenderOutput(int32_t a1, int32_t a2, int32_t* a3, int32_t* a4, VARIANT* a5) {
    AU_PacketReader reader;
    if (Send(out(), 403, 403, &reader, Int32{a1}, Int32{a2}, Out{a3}, Out{a4}, Out{a5}) != Outcome::Done)
        return false;
    *a3 = reader.readInt32();
    *a4 = reader.readInt32();
    return byteArray(reader, a5, nullptr);
}

TESSALY_AUTOMATION_API bool AutoGetDeviceTreeItemInfo(int32_t a1, TreeItemInfoStruct* a2) {
    AU_PacketReader reader;
    if (Send(out(), 372, 372, &reader, Int32{a1}, Out{a2}) != Outcome::Done)
        return false;
    a2->first = reader.readInt32();
    a2->second = reader.readInt32();
    copyField(a2->name, reader.readUtf16String());
    return true;
}

TESSALY_AUTOMATION_API bool AutoGetDeviceType(int32_t a1, int32_t a2, BSTR* a3) {
    return askText(a3, 321, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoGetEnableDvoFaderExt() {
    return askBool(116, Bool{false});
}

TESSALY_AUTOMATION_API bool AutoGetEnableDvoJogShuttle() {
    return askBool(116, Bool{true});
}

TESSALY_AUTOMATION_API bool AutoGetFolderExists(const char* a1) {
    return askOrTrue(
        382, [](AU_PacketReader& reader) { return reader.readBool(); }, Text{a1});
}

TESSALY_AUTOMATION_API bool AutoGetFolderSpreadsToSite(const char* a1, int32_t a2, bool* a3) {
    return askOrTrue(
        312,
        [a3](AU_PacketReader& reader) {
            *a3 = reader.readBool();
            return true;
        },
        Text{a1}, Int32{a2}, Out{a3});
}

TESSALY_AUTOMATION_API bool AutoGetFolderSpreadsToSiteByTreeItem(int32_t a1, int32_t a2, bool* a3) {
    if (a1 < 0) {
        out().SetLastError(8);
        return false;
    }
    return askOrTrue(
        313,
        [a3](AU_PacketReader& reader) {
            *a3 = reader.readBool();
            return true;
        },
        Int32{a1}, Int32{a2}, Out{a3});
}

TESSALY_AUTOMATION_API int32_t AutoGetHostRevisionNumber() {
    return askInt(0, 334);
}

TESSALY_AUTOMATION_API int32_t AutoGetIsAutoSpreadEnabled() {
    AU_PacketReader reader;
    if (Send(out(), 393, 393, &reader) != Outcome::Done)
        return -1;
    return reader.readBool() ? 1 : 0;
}

TESSALY_AUTOMATION_API int32_t AutoGetIsFullscreen() {
    AU_PacketReader reader;
    if (Send(out(), 367, 367, &reader) != Outcome::Done)
        return -1;
    return reader.readBool() ? 1 : 0;
}

TESSALY_AUTOMATION_API int32_t AutoGetMediaHeightByDmxId(int32_t a1, int32_t a2) {
    return askInt(-1, 254, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API int32_t AutoGetMediaHeightByItemId(int32_t a1) {
    return askInt(-1, 256, Int32{a1});
}

TESSALY_AUTOMATION_API int32_t AutoGetMediaHeightByPath(const char* a1) {
    return askInt(-1, 255, Text{a1});
}

TESSALY_AUTOMATION_API bool AutoGetMediaInfo1(int32_t a1, MediaInfoStruct1* a2) {
    return mediaInfo1(76, a1, a2);
}

TESSALY_AUTOMATION_API bool AutoGetMediaInfoFromTreeItem(int32_t a1, MediaInfoStruct1* a2) {
    return mediaInfo1(152, a1, a2);
}

TESSALY_AUTOMATION_API bool AutoGetMediaTransportMode(int32_t a1, int32_t a2, int32_t* a3) {
    return askOrTrue(
        108,
        [a3](AU_PacketReader& reader) {
            *a3 = reader.readInt32();
            return true;
        },
        Int32{a1}, Int32{a2}, Out{a3});
}

TESSALY_AUTOMATION_API int32_t AutoGetMediaWidthByDmxId(int32_t a1, int32_t a2) {
    return askInt(-1, 251, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API int32_t AutoGetMediaWidthByItemId(int32_t a1) {
    return askInt(-1, 253, Int32{a1});
}

TESSALY_AUTOMATION_API int32_t AutoGetMediaWidthByPath(const char* a1) {
    return askInt(-1, 252, Text{a1});
}

TESSALY_AUTOMATION_API int32_t AutoGetNumMediaInProject() {
    return askInt(0, 82);
}

TESSALY_AUTOMATION_API int32_t AutoGetNumSelectedLayers() {
    return askInt(0, 81);
}

TESSALY_AUTOMATION_API int32_t AutoGetNumTreeItemsInDeviceTree() {
    return askInt(0, 373);
}

TESSALY_AUTOMATION_API int32_t AutoGetNumTreeItemsInProject() {
    return askInt(0, 150);
}

TESSALY_AUTOMATION_API double AutoGetParam(int32_t a1, int32_t a2, const char* a3) {
    AU_PacketReader reader;
    if (Send(out(), 79, 79, &reader, Int32{a1}, Int32{a2}, Text{a3, kNameLimit}) != Outcome::Done)
        return 0.0;
    return reader.readDouble();
}

TESSALY_AUTOMATION_API bool AutoGetParamByteTuples(int32_t a1, int32_t a2, const char* a3, int32_t* a4, VARIANT* a5,
                                                   int32_t* a6) {
    AU_PacketReader reader;
    if (Send(out(), 132, 132, &reader, Int32{a1}, Int32{a2}, Utf16Text{a3, kNameLimit}, Out{a4}, Out{a6}, Out{a5}) !=
        Outcome::Done)
        return false;
    *a4 = reader.readInt32();
    return byteArray(reader, a5, a6);
}

TESSALY_AUTOMATION_API bool AutoGetParamMedia(int32_t a1, int32_t a2, const char* a3, ParamResStruct* a4) {
    return paramRes(a1, a2, a3, a4, true);
}

TESSALY_AUTOMATION_API bool AutoGetParamMedia1(int32_t a1, int32_t a2, const char* a3, ParamResStruct1* a4) {
    return paramRes1(a1, a2, a3, a4, true);
}

TESSALY_AUTOMATION_API bool AutoGetParamObject(int32_t a1, int32_t a2, const char* a3, ParamResStruct* a4) {
    return paramRes(a1, a2, a3, a4, false);
}

TESSALY_AUTOMATION_API bool AutoGetParamObject1(int32_t a1, int32_t a2, const char* a3, ParamResStruct1* a4) {
    return paramRes1(a1, a2, a3, a4, false);
}

TESSALY_AUTOMATION_API double AutoGetPixelsPerUnit() {
    AU_PacketReader reader;
    if (Send(out(), 392, 392, &reader) != Outcome::Done)
        return -1.0;
    return reader.readDouble();
}

TESSALY_AUTOMATION_API bool AutoGetPlaylistEntryIndicesByDmxId(int32_t a1, int32_t a2, VARIANT* a3, int32_t* a4) {
    AU_PacketReader reader;
    if (Send(out(), 196, 196, &reader, Int32{a1}, Int32{a2}, Out{a3, Missing::Unchanged},
             Out{a4, Missing::Unchanged}) != Outcome::Done)
        return false;
    return intArray(reader, a3, a4);
}

TESSALY_AUTOMATION_API bool AutoGetPlaylistEntryIndicesByItemId(int32_t a1, VARIANT* a2, int32_t* a3) {
    AU_PacketReader reader;
    if (Send(out(), 198, 198, &reader, Int32{a1}) != Outcome::Done || !a2 || !a3)
        return false;
    return intArray(reader, a2, a3);
}

TESSALY_AUTOMATION_API bool AutoGetPlaylistEntryIndicesByPath(const char* a1, VARIANT* a2, int32_t* a3) {
    AU_PacketReader reader;
    if (Send(out(), 197, 197, &reader, Text{a1, 0, Missing::Unchanged}) != Outcome::Done || !a2 || !a3)
        return false;
    return intArray(reader, a2, a3);
}

TESSALY_AUTOMATION_API int32_t AutoGetPlaylistSizeByDmxId(int32_t a1, int32_t a2) {
    return askInt(0, 190, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API int32_t AutoGetPlaylistSizeByItemId(int32_t a1) {
    return askInt(0, 192, Int32{a1});
}

TESSALY_AUTOMATION_API int32_t AutoGetPlaylistSizeByPath(const char* a1) {
    return askInt(0, 191, Text{a1, 0, Missing::Unchanged});
}

TESSALY_AUTOMATION_API bool AutoGetPlaylistStateByDmxId(int32_t a1, int32_t a2, int32_t a3, int32_t a4, const char* a5,
                                                        PlaylistStateStruct* a6, PlaylistStateStruct* a7) {
    if (!a5) {
        out().SetLastError(8);
        return false;
    }
    return playlistState(a6, a7, 325, Int32{a1}, Int32{a2}, Int32{a3}, Int32{a4}, Text{a5});
}

TESSALY_AUTOMATION_API bool AutoGetPlaylistStateByItemId(int32_t a1, int32_t a2, int32_t a3, const char* a4,
                                                         PlaylistStateStruct* a5, PlaylistStateStruct* a6) {
    if (!a4) {
        out().SetLastError(8);
        return false;
    }
    return playlistState(a5, a6, 327, Int32{a1}, Int32{a2}, Int32{a3}, Text{a4});
}

TESSALY_AUTOMATION_API bool AutoGetPlaylistStateByPath(const char* a1, int32_t a2, int32_t a3, const char* a4,
                                                       PlaylistStateStruct* a5, PlaylistStateStruct* a6) {
    if (!a4 || !a1) {
        out().SetLastError(8);
        return false;
    }
    return playlistState(a5, a6, 326, Text{a1}, Int32{a2}, Int32{a3}, Text{a4});
}

TESSALY_AUTOMATION_API bool AutoGetProjectPathOnDisc(BSTR* a1) {
    return askText(a1, 257);
}

TESSALY_AUTOMATION_API bool AutoGetRemainingTimeUntilNextCue(int32_t a1, TimeStruct* a2) {
    return askTime(a2, 78, Int32{a1});
}

TESSALY_AUTOMATION_API bool AutoGetResourceIsConsistentById(int32_t a1, int32_t a2) {
    return AutoGetContentIsConsistent(a1, a2) == 0;
}

TESSALY_AUTOMATION_API bool AutoGetResourceIsConsistentByName(const char* a1) {
    return AutoGetContentIsConsistentByName(a1) == 0;
}

TESSALY_AUTOMATION_API bool AutoGetResourceIsConsistentByTreeItem(int32_t a1) {
    return askInt(-1, 296, Int32{a1}) == 0;
}

TESSALY_AUTOMATION_API bool AutoGetResourceMetaDataAreValid(const char* a1) {
    return askBool(398, Text{a1});
}

TESSALY_AUTOMATION_API bool AutoGetResourceMetaDataAreValidByDmxId(int32_t a1, int32_t a2) {
    return askBool(399, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoGetSelectedLayer(int32_t a1, SelectedLayerStruct* a2) {
    AU_PacketReader reader;
    if (Send(out(), 75, 75, &reader, Int32{a1}, Out{a2}) != Outcome::Done)
        return false;
    a2->values[1] = reader.readInt32();
    a2->values[2] = reader.readInt32();
    return true;
}

TESSALY_AUTOMATION_API bool AutoGetSequenceTime(int32_t a1, TimeStruct* a2) {
    AU_PacketReader reader;
    if (Send(out(), 73, 73, &reader, Int32{a1}, Out{a2}) != Outcome::Done)
        return false;
    for (int i = 1; i < 5; ++i)
        a2->values[i] = reader.readInt32();
    return true;
}

TESSALY_AUTOMATION_API int32_t AutoGetSequenceTransparency(int32_t a1) {
    return askInt(0, 91, Int32{a1});
}

TESSALY_AUTOMATION_API int32_t AutoGetSequenceTransportMode(int32_t a1) {
    return askInt(0, 72, Int32{a1});
}

TESSALY_AUTOMATION_API bool AutoExecuteCanvasBinaryCmdByDmxId(int32_t a1, int32_t a2, const uint8_t* a3, int32_t a4,
                                                              bool a5) {
    if (a5)
        return askBool(343, Int32{a1}, Int32{a2}, Blob{a3, a4});
    return Post(out(), 328, Int32{a1}, Int32{a2}, Blob{a3, a4});
}

TESSALY_AUTOMATION_API bool AutoExecuteCanvasBinaryCmdByItemId(int32_t a1, const uint8_t* a2, int32_t a3, bool a4) {
    if (a4)
        return askBool(345, Int32{a1}, Blob{a2, a3});
    return Post(out(), 330, Int32{a1}, Blob{a2, a3});
}

TESSALY_AUTOMATION_API bool AutoExecuteCanvasBinaryCmdByPath(const char* a1, const uint8_t* a2, int32_t a3, bool a4) {
    if (a4)
        return askBool(344, Text{a1, 0, Missing::Unchanged}, Blob{a2, a3});
    return Post(out(), 329, Text{a1, 0, Missing::Unchanged}, Blob{a2, a3});
}

TESSALY_AUTOMATION_API bool AutoExecuteMeshGeneratedBinaryCmdByDmxId(int32_t a1, int32_t a2, const uint8_t* a3,
                                                                     int32_t a4) {
    return Post(out(), 331, Int32{a1}, Int32{a2}, Blob{a3, a4});
}

TESSALY_AUTOMATION_API bool AutoExecuteMeshGeneratedBinaryCmdByItemId(int32_t a1, const uint8_t* a2, int32_t a3) {
    return Post(out(), 333, Int32{a1}, Blob{a2, a3});
}

TESSALY_AUTOMATION_API bool AutoExecuteMeshGeneratedBinaryCmdByPath(const char* a1, const uint8_t* a2, int32_t a3) {
    return Post(out(), 332, Text{a1, 0, Missing::Unchanged}, Blob{a2, a3});
}

TESSALY_AUTOMATION_API bool AutoGetPlaylistEntryByDmxId(int32_t a1, int32_t a2, int32_t a3, PlaylistEntryStruct* a4) {
    return playlistEntry(a4, 193, Int32{a1}, Int32{a2}, Int32{a3});
}

TESSALY_AUTOMATION_API bool AutoGetPlaylistEntryByItemId(int32_t a1, int32_t a2, PlaylistEntryStruct* a3) {
    return playlistEntry(a3, 195, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoGetPlaylistEntryByPath(const char* a1, int32_t a2, PlaylistEntryStruct* a3) {
    return playlistEntry(a3, 194, Text{a1, 0, Missing::Unchanged}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoGetCurrentTimeCueInfo(int32_t a1, TimeCueInfoStruct* a2) {
    AU_PacketReader reader;
    if (Send(out(), 295, 295, &reader, Int32{a1}, Out{a2}) != Outcome::Done)
        return false;
    readTime(reader, a2->time3);
    a2->first = reader.readInt32();
    copyField(a2->name, reader.readString());
    readTime(reader, a2->time);
    a2->second = reader.readInt32();
    a2->third = reader.readInt32();
    copyField(a2->name2, reader.readString());
    readTime(reader, a2->time2);
    a2->fourth = reader.readInt32();
    return true;
}

TESSALY_AUTOMATION_API bool AutoGetMediaInfo(int32_t a1, MediaInfoStruct* a2) {
    AU_PacketReader reader;
    if (Send(out(), 76, 76, &reader, Int32{a1}, Out{a2}) != Outcome::Done)
        return false;
    a2->first = reader.readInt32();
    a2->second = reader.readInt32();
    copyField(a2->name, reader.readString());
    copyField(a2->text, reader.readString());
    reader.readString();
    for (int32_t& value : a2->values)
        value = reader.readInt32();
    for (int32_t& value : a2->more)
        value = reader.readInt32();
    const int32_t flags = reader.readInt32();
    for (int bit = 0; bit < 8; ++bit)
        a2->flags[bit] = flags & (1 << bit);
    return true;
}

TESSALY_AUTOMATION_API int32_t AutoGetDomainOfConnection() {
    return out().DomainOfConnection();
}
