/*
 * Maps flat C calls onto numbered commands of the one output object: each export names a command
 * code and lists its fields in the order the command wants, which is often not the order of its
 * parameters. Post takes just a code, Await also takes the code of the answer, and the ask helpers
 * go through Send to read a value from that answer. Related exports often share a code and differ
 * in a constant field, or switch code when an optional argument is absent. Code, field order and
 * field type therefore have to change together.
 */
#include "automation/exports/CommandExports1.h"

#include "automation/client/AU_Command.h"
#include "automation/client/AU_Output.h"
#include <algorithm>
#include <cstring>

using namespace AU_Command;

namespace {

AU_Output& out() {
    return AU_Output::Instance();
}

// Ids count only as a pair, and 0 is a valid id: ids(0, 5) is true, ids(5, -1) is false. Callers
// pass the result to both id fields, so one negative id switches off the other as well.
bool ids(int32_t first, int32_t second) {
    return first >= 0 && second >= 0;
}

// A command that waits for its code and answers a bool.
template <typename... Fields>
bool askBool(int16_t code, int16_t answer, const Fields&... fields) {
    AU_PacketReader reader;
    // The code sent and the code awaited are separate because some commands are answered under
    // another number. The reader is used only after Done. False covers both a failed exchange and
    // an answer of false, and AutoGetLastError has the reason of a failure.
    if (Send(out(), code, answer, &reader, fields...) != Outcome::Done)
        return false;
    return reader.readBool();
}

// A command that waits for its code and answers an int32; `failure` otherwise.
template <typename... Fields>
int32_t askInt(int32_t failure, int16_t code, const Fields&... fields) {
    AU_PacketReader reader;
    // The same code is sent and awaited. The caller chooses `failure` because the commands differ
    // in which number cannot be a result: the layer exports use 0, the sequence exports -1.
    if (Send(out(), code, code, &reader, fields...) != Outcome::Done)
        return failure;
    return reader.readInt32();
}

// The limits are the second member of a text field. Not every path or name carries one, and a
// literal 0 stands in that place where only the third member, the treatment of null, is wanted.
constexpr size_t kPathLimit = 300;
constexpr size_t kNameLimit = 100;

}  // namespace

// Codes 35 to 38 narrow the target step by step: 35 has no fields, 36 takes one number, 37 two,
// and 38 adds a text. The clearing exports below follow the same pattern with 13 to 16.
TESSALY_AUTOMATION_API bool AutoActivateAll() {
    return Post(out(), 35);
}

TESSALY_AUTOMATION_API bool AutoActivateDevice(int32_t a1, int32_t a2) {
    return Post(out(), 37, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoActivateParam(int32_t a1, int32_t a2, const char* a3) {
    return Post(out(), 38, Int32{a1}, Int32{a2}, Text{a3, kNameLimit});
}

TESSALY_AUTOMATION_API bool AutoActivateSite(int32_t a1) {
    return Post(out(), 36, Int32{a1});
}

TESSALY_AUTOMATION_API bool AutoAddContent(const char* a1, int32_t a2, int32_t a3, int32_t a4) {
    // Code 19 is shared with AutoAddMediaIncrementID, which sends true as the last flag and waits
    // for an answer. False here goes with a plain Post.
    return Post(out(), 19, Text{a1, kPathLimit}, Int32{a2}, Int32{a3}, Int32{a4}, Bool{false});
}

TESSALY_AUTOMATION_API bool AutoAddContentFolder(const char* a1, int32_t a2, int32_t a3, int32_t a4, const char* a5) {
    return Post(out(), 124, Utf16Text{a1}, Int32{a2}, Int32{a3}, Int32{a4}, Utf16Text{a5});
}

TESSALY_AUTOMATION_API bool AutoAddContentFolderFromLocalNode(const char* a1) {
    return Post(out(), 133, Utf16Text{a1, kPathLimit});
}

TESSALY_AUTOMATION_API bool AutoAddContentFolderFromLocalNodeWithId(const char* a1, int32_t a2, int32_t a3) {
    // A negative id does not fail the call. It goes out with the same code and path as
    // AutoAddContentFolderFromLocalNode, and both id fields are flagged off.
    const bool on = ids(a2, a3);
    return Post(out(), 133, Utf16Text{a1, kPathLimit}, Int16{a2, on}, Int16{a3, on});
}

TESSALY_AUTOMATION_API bool AutoAddContentFolderFromLocalNodeToFolder(const char* a1, const char* a2) {
    // The text type belongs to the code: 133 takes its path as Utf16Text, while 134 takes both of
    // its paths as Text. A path field cannot be copied from one export to the other unchanged.
    return Post(out(), 134, Text{a1, kPathLimit}, Text{a2, kPathLimit});
}

TESSALY_AUTOMATION_API bool AutoAddContentFolderFromLocalNodeToFolderWithId(const char* a1, const char* a2, int32_t a3,
                                                                            int32_t a4) {
    const bool on = ids(a3, a4);
    return Post(out(), 134, Text{a1, kPathLimit}, Text{a2, kPathLimit}, Int16{a3, on}, Int16{a4, on});
}

TESSALY_AUTOMATION_API bool AutoAddContentFolderFromLocalNodeToTreeItem(const char* a1, int32_t a2) {
    return Post(out(), 155, Text{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoAddContentFolderFromLocalNodeToTreeItemWithId(const char* a1, int32_t a2, int32_t a3,
                                                                              int32_t a4) {
    const bool on = ids(a3, a4);
    // The ids are int32 parameters but Int16 fields, here and in the other content exports with
    // ids. The image sequence exports send theirs as Int32.
    return Post(out(), 155, Text{a1}, Int32{a2}, Int16{a3, on}, Int16{a4, on});
}

TESSALY_AUTOMATION_API bool AutoAddContentFromLocalNode(const char* a1) {
    return Post(out(), 63, Text{a1, kPathLimit});
}

TESSALY_AUTOMATION_API bool AutoAddContentFromLocalNodeWithId(const char* a1, int32_t a2, int32_t a3) {
    const bool on = ids(a2, a3);
    return Post(out(), 63, Text{a1, kPathLimit}, Int16{a2, on}, Int16{a3, on});
}

TESSALY_AUTOMATION_API bool AutoAddContentFromLocalNodeWithIdBlocked(const char* a1, int32_t a2, int32_t a3) {
    const bool on = ids(a2, a3);
    // Waiting is a command of its own: 395 is both sent and awaited, whereas the export that does
    // not wait sends 63 with the same fields.
    return Await(out(), 395, 395, Text{a1, kPathLimit}, Int16{a2, on}, Int16{a3, on});
}

TESSALY_AUTOMATION_API bool AutoAddContentFromLocalNodeToFolder(const char* a1, const char* a2) {
    return Post(out(), 135, Text{a1, kPathLimit}, Text{a2, kPathLimit});
}

TESSALY_AUTOMATION_API bool AutoAddContentFromLocalNodeToFolderWithId(const char* a1, const char* a2, int32_t a3,
                                                                      int32_t a4) {
    const bool on = ids(a3, a4);
    return Post(out(), 135, Text{a1, kPathLimit}, Text{a2, kPathLimit}, Int16{a3, on}, Int16{a4, on});
}

TESSALY_AUTOMATION_API bool AutoAddContentFromLocalNodeToFolderWithIdBlocked(const char* a1, const char* a2, int32_t a3,
                                                                             int32_t a4) {
    const bool on = ids(a3, a4);
    // The waiting counterpart of 135, with 396 in both places and the ids still last.
    return Await(out(), 396, 396, Text{a1, kPathLimit}, Text{a2, kPathLimit}, Int16{a3, on}, Int16{a4, on});
}

TESSALY_AUTOMATION_API bool AutoAddContentFromLocalNodeToTreeItem(const char* a1, int32_t a2) {
    return Post(out(), 154, Text{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoAddContentFromLocalNodeToTreeItemWithId(const char* a1, int32_t a2, int32_t a3,
                                                                        int32_t a4) {
    const bool on = ids(a3, a4);
    return Post(out(), 154, Text{a1}, Int32{a2}, Int16{a3, on}, Int16{a4, on});
}

TESSALY_AUTOMATION_API bool AutoAddContentToFolder(const char* a1, int32_t a2, int32_t a3, int32_t a4, const char* a5) {
    return Post(out(), 87, Text{a1, kPathLimit}, Int32{a2}, Int32{a3}, Int32{a4}, Text{a5});
}

TESSALY_AUTOMATION_API bool AutoAddContentToTreeItem(const char* a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5) {
    return Post(out(), 153, Text{a1}, Int32{a2}, Int32{a3}, Int32{a4}, Int32{a5});
}

TESSALY_AUTOMATION_API bool AutoAddCue(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6,
                                       const char* a7, int32_t a8) {
    // The text sits between the sixth and the last number, so it cannot be moved to the end of the
    // field list.
    return Post(out(), 93, Int32{a1}, Int32{a2}, Int32{a3}, Int32{a4}, Int32{a5}, Int32{a6},
                Utf16Text{a7, 0, Missing::Unchanged}, Int32{a8});
}

TESSALY_AUTOMATION_API bool AutoAddEncryptionKey(const char* a1) {
    return askBool(164, 164, Utf16Text{a1});
}

TESSALY_AUTOMATION_API bool AutoAddEncryptionPolicy(const char* a1) {
    return askBool(165, 165, Utf16Text{a1});
}

TESSALY_AUTOMATION_API bool AutoAddFolderToProject(const char* a1) {
    return Post(out(), 83, Utf16Text{a1, 0, Missing::Unchanged});
}

TESSALY_AUTOMATION_API bool AutoAddFolderToProjectIfNotExists(const char* a1) {
    // The body equals that of AutoAddFolderToProject. Only the code, 402 instead of 83, asks for
    // the check, which is not made here.
    return Post(out(), 402, Utf16Text{a1, 0, Missing::Unchanged});
}

TESSALY_AUTOMATION_API bool AutoAddFolderToProjectPath(const char* a1, const char* a2) {
    // The code and the second field depend on the same null test. With a2 null this is the command
    // of AutoAddFolderToProject, code 83 with a1 alone; with a path it is 122 and both texts.
    return Post(out(), a2 ? 122 : 83, Utf16Text{a1, 0, Missing::Unchanged}, Utf16Text{a2, 0, Missing::Omit});
}

TESSALY_AUTOMATION_API bool AutoAddFolderToTreeItem(const char* a1, int32_t a2) {
    return Post(out(), 157, Utf16Text{a1, 0, Missing::Unchanged}, Int32{a2});
}

TESSALY_AUTOMATION_API int32_t AutoAddGraphicLayer(int32_t a1) {
    // The -1 stands where AutoAddGraphicLayerWithId puts its id, so that export called with -1
    // sends the same command as this one. A result of 0 means failure.
    return askInt(0, 96, Int32{a1}, Bool{true}, Int32{-1});
}

TESSALY_AUTOMATION_API int32_t AutoAddGraphicLayerWithId(int32_t a1, int32_t a2) {
    return askInt(0, 96, Int32{a1}, Bool{true}, Int32{a2});
}

TESSALY_AUTOMATION_API int32_t AutoAddVideoLayer(int32_t a1) {
    // Same layout as the graphic layer command, but with its own code and false as the flag.
    return askInt(0, 110, Int32{a1}, Bool{false}, Int32{-1});
}

TESSALY_AUTOMATION_API bool AutoAddImageSequence(const char* a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5) {
    return Post(out(), 284, Text{a1}, Int32{a2}, Int32{a3}, Int32{a4}, Int32{a5});
}

TESSALY_AUTOMATION_API bool AutoAddImageSequenceFromLocalNode(const char* a1, int32_t a2) {
    return Post(out(), 287, Text{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoAddImageSequenceFromLocalNodeWithId(const char* a1, int32_t a2, int32_t a3,
                                                                    int32_t a4) {
    // The ids move behind a4. For the ids 3 and 7 and a4 = 25 the command is 288 with the path,
    // 25, 3, 7. If either id is negative it is 287, the command of
    // AutoAddImageSequenceFromLocalNode, with both id fields flagged off.
    const bool on = ids(a2, a3);
    return Post(out(), on ? 288 : 287, Text{a1}, Int32{a4}, Int32{a2, on}, Int32{a3, on});
}

// The folder is not checked by the server's side of the protocol; a null one is refused like a
// null path, as a body without it would be misread.
TESSALY_AUTOMATION_API bool AutoAddImageSequenceFromLocalNodeToFolder(const char* a1, const char* a2, int32_t a3) {
    // a3 goes ahead of the folder, the reverse of the parameter order.
    return Post(out(), 289, Text{a1}, Int32{a3}, Text{a2});
}

TESSALY_AUTOMATION_API bool AutoAddImageSequenceFromLocalNodeToFolderWithId(const char* a1, const char* a2, int32_t a3,
                                                                            int32_t a4, int32_t a5) {
    const bool on = ids(a3, a4);
    // The folder stays the last field, behind the ids. 290 announces a body with ids and 289 one
    // without, so the code and the two flags must come from the same `on`.
    return Post(out(), on ? 290 : 289, Text{a1}, Int32{a5}, Int32{a3, on}, Int32{a4, on}, Text{a2});
}

TESSALY_AUTOMATION_API bool AutoAddImageSequenceFromLocalNodeToTreeItem(const char* a1, int32_t a2, int32_t a3) {
    // A negative a2 means no tree item and falls back to 287, the command without a target. Item 0
    // is a real target and uses 291.
    return Post(out(), a2 < 0 ? 287 : 291, Text{a1}, Int32{a3}, Int32{a2, a2 >= 0});
}

TESSALY_AUTOMATION_API bool AutoAddImageSequenceFromLocalNodeToTreeItemWithId(const char* a1, int32_t a2, int32_t a3,
                                                                              int32_t a4, int32_t a5) {
    const bool on = ids(a3, a4);
    // Two independent choices give four codes: 287 or 291 for the target, plus 1 with ids. With a2
    // = 12, ids 3 and 7 and a5 = 25 the command is 292 with the path, 25, 3, 7, 12; with a2 = -1
    // it is 288 and the item field is flagged off. The sum is an int, hence the cast.
    const int16_t code = static_cast<int16_t>((a2 < 0 ? 287 : 291) + (on ? 1 : 0));
    return Post(out(), code, Text{a1}, Int32{a5}, Int32{a3, on}, Int32{a4, on}, Int32{a2, a2 >= 0});
}

TESSALY_AUTOMATION_API bool AutoAddImageSequenceToFolder(const char* a1, int32_t a2, int32_t a3, int32_t a4,
                                                         const char* a5, int32_t a6) {
    // The last two parameters change places: a6 is sent before the folder text.
    // AutoAddImageSequenceToTreeItem does the same with its item.
    return Post(out(), 285, Text{a1}, Int32{a2}, Int32{a3}, Int32{a4}, Int32{a6}, Text{a5});
}

TESSALY_AUTOMATION_API bool AutoAddImageSequenceToTreeItem(const char* a1, int32_t a2, int32_t a3, int32_t a4,
                                                           int32_t a5, int32_t a6) {
    return Post(out(), 286, Text{a1}, Int32{a2}, Int32{a3}, Int32{a4}, Int32{a6}, Int32{a5});
}

TESSALY_AUTOMATION_API bool AutoAddMediaIncrementID(const char* a1, int32_t a2, MediaIncrementIdStruct* a3) {
    AU_PacketReader reader;
    // Sent under 19 but answered under 107. The two zeros fill the places that AutoAddContent
    // gives to a3 and a4, and the true flag sets this command apart from that one.
    const Outcome outcome = Send(out(), 19, 107, &reader, Text{a1}, Int32{a2}, Int32{0}, Int32{0}, Bool{true}, Out{a3});
    // In this case a3 is left as it was, so true alone does not prove that the ids arrived; the
    // caller has to look at the error before using them.
    if (outcome == Outcome::Unanswered)
        return true;  // the server may take its time: the caller sees error 1
    if (outcome != Outcome::Done)
        return false;
    // The answer carries the second id first: the values 7 and 12 end up as first = 12 and second
    // = 7. Two separate statements fix the order of the reads, which one call with both reads as
    // arguments would not.
    const int32_t x = reader.readInt32();
    const int32_t y = reader.readInt32();
    a3->first = y;
    a3->second = x;
    // Cut to the field, NUL-ended and zero-filled behind.
    std::memset(a3->path, 0, sizeof a3->path);
    std::memcpy(a3->path, a1, std::min(std::strlen(a1), sizeof a3->path - 1));
    return true;
}

TESSALY_AUTOMATION_API bool AutoApplyPreset(int32_t a1, int32_t a2) {
    return Post(out(), 40, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API int32_t AutoApplyView(int32_t a1) {
    // The interface returns a number here, so the bool becomes 1 or 0; the value is no view id.
    return Post(out(), 103, Int32{a1}) ? 1 : 0;
}

TESSALY_AUTOMATION_API bool AutoAssignDevice(int32_t a1, int32_t a2, int32_t a3) {
    return Post(out(), 281, Int32{a1}, Int32{a2}, Int32{a3});
}

TESSALY_AUTOMATION_API bool AutoAssignDeviceByName(int32_t a1, int32_t a2, int32_t a3, const char* a4) {
    // Without a name this is exactly the command of AutoAssignDevice. The null test picks the
    // code, and the Omit mark covers the text field for the same case.
    return Post(out(), a4 ? 282 : 281, Int32{a1}, Int32{a2}, Int32{a3}, Text{a4, 0, Missing::Omit});
}

TESSALY_AUTOMATION_API bool AutoAssignMedia(int32_t a1, int32_t a2, int32_t a3, int32_t a4) {
    // Media and mesh share code 2; the closing byte tells them apart, 0 for media and 1 for a
    // mesh.
    return Post(out(), 2, Int32{a1}, Int32{a2}, Int32{a3}, Int32{a4}, Byte{0});
}

TESSALY_AUTOMATION_API bool AutoAssignMediaToParam(int32_t a1, int32_t a2, int32_t a3, int32_t a4, const char* a5) {
    // 283 is the body of code 2 with a text behind the media or mesh byte. A null a5 therefore
    // turns the call into AutoAssignMedia.
    return Post(out(), a5 ? 283 : 2, Int32{a1}, Int32{a2}, Int32{a3}, Int32{a4}, Byte{0}, Text{a5, 0, Missing::Omit});
}

TESSALY_AUTOMATION_API bool AutoAssignMediaToParamBlocked(int32_t a1, int32_t a2, int32_t a3, int32_t a4,
                                                          const char* a5) {
    // Either form is answered under 352, although 353 is sent when there is no parameter name.
    // Awaiting the code that was sent would miss the answer in that case.
    return askBool(a5 ? 352 : 353, 352, Int32{a1}, Int32{a2}, Int32{a3}, Int32{a4}, Byte{0},
                   Text{a5, 0, Missing::Omit});
}

TESSALY_AUTOMATION_API bool AutoAssignMesh(int32_t a1, int32_t a2, int32_t a3, int32_t a4) {
    return Post(out(), 2, Int32{a1}, Int32{a2}, Int32{a3}, Int32{a4}, Byte{1});
}

TESSALY_AUTOMATION_API bool AutoAssignMeshToParam(int32_t a1, int32_t a2, int32_t a3, int32_t a4, const char* a5) {
    return Post(out(), a5 ? 283 : 2, Int32{a1}, Int32{a2}, Int32{a3}, Int32{a4}, Byte{1}, Text{a5, 0, Missing::Omit});
}

TESSALY_AUTOMATION_API bool AutoAssignMediaByName(int32_t a1, int32_t a2, const char* a3, const char* a4) {
    // By name, the choice between media and mesh is a Bool field, not the Byte of codes 2 and 61.
    return Post(out(), 129, Int32{a1}, Int32{a2}, Utf16Text{a3}, Utf16Text{a4}, Bool{false});
}

TESSALY_AUTOMATION_API bool AutoAssignMeshByName(int32_t a1, int32_t a2, const char* a3, const char* a4) {
    return Post(out(), 129, Int32{a1}, Int32{a2}, Utf16Text{a3}, Utf16Text{a4}, Bool{true});
}

TESSALY_AUTOMATION_API bool AutoAssignMediaToSelection(int32_t a1, int32_t a2) {
    return Post(out(), 61, Int32{a1}, Int32{a2}, Byte{0});
}

TESSALY_AUTOMATION_API bool AutoAssignMeshToSelection(int32_t a1, int32_t a2) {
    return Post(out(), 61, Int32{a1}, Int32{a2}, Byte{1});
}

TESSALY_AUTOMATION_API bool AutoAttachAssetOnSite(const char* a1, int32_t a2, const char* a3) {
    // The last parameter leads the body. The three attach exports, 173 to 175, put this text first
    // and then what identifies the target, in parameter order.
    return Post(out(), 173, Utf16Text{a3, 0, Missing::Unchanged}, Utf16Text{a1, 0, Missing::Unchanged}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoAttachAssetOnSiteById(int32_t a1, int32_t a2, int32_t a3, const char* a4) {
    return Post(out(), 174, Utf16Text{a4, 0, Missing::Unchanged}, Int32{a1}, Int32{a2}, Int32{a3});
}

TESSALY_AUTOMATION_API bool AutoAttachAssetOnSiteByTreeItem(int32_t a1, int32_t a2, const char* a3) {
    return Post(out(), 175, Utf16Text{a3, 0, Missing::Unchanged}, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoBackupMode(bool a1) {
    return Post(out(), 102, Bool{a1});
}

TESSALY_AUTOMATION_API bool AutoBundleProject(const char* a1, const char* a2) {
    return Post(out(), 260, Text{a1, 0, Missing::Unchanged}, Text{a2});
}

TESSALY_AUTOMATION_API bool AutoChangeFullscreenStateById(int32_t a1, bool a2) {
    // The state is a Byte field here and in AutoChangeFullscreenStateByIp and AutoCloseProject,
    // although the parameter is a bool; AutoBackupMode uses Bool.
    return Post(out(), 64, Int32{a1}, Byte{a2});
}

TESSALY_AUTOMATION_API bool AutoChangeFullscreenStateByIp(const char* a1, bool a2) {
    return Post(out(), 65, Text{a1, kNameLimit}, Byte{a2});
}

TESSALY_AUTOMATION_API bool AutoClearActiveDevice(int32_t a1, int32_t a2) {
    return Post(out(), 15, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoClearActiveParam(int32_t a1, int32_t a2, const char* a3) {
    return Post(out(), 16, Int32{a1}, Int32{a2}, Text{a3, kNameLimit});
}

TESSALY_AUTOMATION_API bool AutoClearActiveSite(int32_t a1) {
    return Post(out(), 14, Int32{a1});
}

TESSALY_AUTOMATION_API bool AutoClearAllActive() {
    return Post(out(), 13);
}

TESSALY_AUTOMATION_API bool AutoClearAllPlayListEntriesByDmxId(int32_t a1, int32_t a2) {
    // Commands with three ways to name a target number them as id pair, path, item: 271, 272, 273
    // here, 268 to 270 for empty entries and 242 to 244 for canvases. The exports are listed in
    // another order, so the path version has the middle code although it comes last.
    return Post(out(), 271, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoClearAllPlayListEntriesByItemId(int32_t a1) {
    return Post(out(), 273, Int32{a1});
}

TESSALY_AUTOMATION_API bool AutoClearAllPlayListEntriesByPath(const char* a1) {
    return Post(out(), 272, Text{a1});
}

TESSALY_AUTOMATION_API bool AutoClearBrowserCacheByDmxId(int32_t a1, int32_t a2) {
    return Post(out(), 363, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoClearBrowserCacheByName(const char* a1) {
    // The code stays 364 for a null name too, unlike the other exports with an Omit text, which
    // switch to another code.
    return Post(out(), 364, Text{a1, 0, Missing::Omit});
}

TESSALY_AUTOMATION_API bool AutoClearBrowserCacheByTreeItem(int32_t a1) {
    return Post(out(), 365, Int32{a1});
}

TESSALY_AUTOMATION_API bool AutoClearCanvasByDmxId(int32_t a1, int32_t a2) {
    return Post(out(), 242, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoClearCanvasByItemId(int32_t a1) {
    return Post(out(), 244, Int32{a1});
}

TESSALY_AUTOMATION_API bool AutoClearCanvasByPath(const char* a1) {
    return Post(out(), 243, Text{a1, 0, Missing::Unchanged});
}

TESSALY_AUTOMATION_API bool AutoClearEmptyPlayListEntriesByDmxId(int32_t a1, int32_t a2) {
    return Post(out(), 268, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoClearEmptyPlayListEntriesByItemId(int32_t a1) {
    return Post(out(), 270, Int32{a1});
}

TESSALY_AUTOMATION_API bool AutoClearEmptyPlayListEntriesByPath(const char* a1) {
    return Post(out(), 269, Text{a1});
}

TESSALY_AUTOMATION_API bool AutoClearRenderLayerInPass(int32_t a1, int32_t a2) {
    return Post(out(), 377, Int32{a1}, Int32{a2});
}

TESSALY_AUTOMATION_API bool AutoClearSelection() {
    return Post(out(), 48);
}

TESSALY_AUTOMATION_API bool AutoClearStreamingText(int32_t a1, int32_t a2, bool a3) {
    return Post(out(), 309, Int32{a1}, Int32{a2}, Bool{a3});
}

TESSALY_AUTOMATION_API bool AutoCloneCMesh(const char* a1, const char* a2, bool a3, int32_t a4, int32_t a5) {
    // False can mean that the exchange failed or that the answer was false; the error code is
    // needed to tell them apart.
    return askBool(401, 401, Text{a1}, Text{a2}, Bool{a3}, Int32{a4}, Int32{a5});
}

TESSALY_AUTOMATION_API bool AutoCloseProject(bool a1) {
    return Post(out(), 47, Byte{a1});
}

TESSALY_AUTOMATION_API bool AutoCreateCanvas(bool a1, int32_t a2, int32_t a3) {
    return Post(out(), 236, Bool{a1}, Int32{a2}, Int32{a3});
}

TESSALY_AUTOMATION_API bool AutoCreateCanvasBlocked(bool a1, int32_t a2, int32_t a3) {
    // Sends the same command as AutoCreateCanvas and differs only in waiting, for an answer under
    // 391 and not under 236.
    return Await(out(), 236, 391, Bool{a1}, Int32{a2}, Int32{a3});
}

TESSALY_AUTOMATION_API bool AutoCreateCanvasWithName(bool a1, int32_t a2, int32_t a3, const char* a4) {
    // The name goes in front of the other fields although it is the last parameter. With a name
    // the command is 388; without one it is 236, whose body starts with the bool.
    return Post(out(), a4 ? 388 : 236, Text{a4, 0, Missing::Omit}, Bool{a1}, Int32{a2}, Int32{a3});
}

TESSALY_AUTOMATION_API bool AutoCreateCanvasWithNameBlocked(bool a1, int32_t a2, int32_t a3, const char* a4) {
    // Sent as 391 with a name and as 236 without, but answered under 391 both times, so the
    // awaited code must not follow the choice made for the sent one.
    return Await(out(), a4 ? 391 : 236, 391, Text{a4, 0, Missing::Omit}, Bool{a1}, Int32{a2}, Int32{a3});
}

TESSALY_AUTOMATION_API bool AutoCreateCanvasByItemId(int32_t a1, bool a2, int32_t a3, int32_t a4) {
    return Post(out(), 238, Int32{a1}, Bool{a2}, Int32{a3}, Int32{a4});
}

TESSALY_AUTOMATION_API bool AutoCreateCanvasByPath(const char* a1, bool a2, int32_t a3, int32_t a4) {
    return Post(out(), 237, Text{a1, 0, Missing::Unchanged}, Bool{a2}, Int32{a3}, Int32{a4});
}

TESSALY_AUTOMATION_API bool AutoCreateCanvasByPathFromTemplate(const char* a1, const char* a2, const char* a3, bool a4,
                                                               int32_t a5, int32_t a6, bool a7, int32_t a8,
                                                               int32_t a9) {
    // All three texts come before the first flag; the two groups of flag and numbers follow in
    // parameter order.
    return Post(out(), 264, Text{a1, 0, Missing::Unchanged}, Text{a2, 0, Missing::Unchanged},
                Text{a3, 0, Missing::Unchanged}, Bool{a4}, Int32{a5}, Int32{a6}, Bool{a7}, Int32{a8}, Int32{a9});
}

TESSALY_AUTOMATION_API bool AutoCreateMeshGenerated(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, bool a6,
                                                    int32_t a7, int32_t a8) {
    // a1 is an int32 parameter but an Int16 field in all three mesh exports. The versions by item
    // and by path insert their target between the fifth field and the flag.
    return Post(out(), 335, Int16{a1}, Int32{a2}, Int32{a3}, Int32{a4}, Int32{a5}, Bool{a6}, Int32{a7}, Int32{a8});
}

TESSALY_AUTOMATION_API bool AutoCreateMeshGeneratedByItemId(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5,
                                                            int32_t a6, bool a7, int32_t a8, int32_t a9) {
    return Post(out(), 337, Int16{a1}, Int32{a2}, Int32{a3}, Int32{a4}, Int32{a5}, Int32{a6}, Bool{a7}, Int32{a8},
                Int32{a9});
}

TESSALY_AUTOMATION_API bool AutoCreateMeshGeneratedByPath(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5,
                                                          const char* a6, bool a7, int32_t a8, int32_t a9) {
    return Post(out(), 336, Int16{a1}, Int32{a2}, Int32{a3}, Int32{a4}, Int32{a5}, Text{a6, 0, Missing::Unchanged},
                Bool{a7}, Int32{a8}, Int32{a9});
}

TESSALY_AUTOMATION_API bool AutoCreatePlaylist(bool a1, int32_t a2, int32_t a3) {
    return Post(out(), 176, Bool{a1}, Int32{a2}, Int32{a3});
}

TESSALY_AUTOMATION_API bool AutoCreatePlaylistByItemId(int32_t a1, bool a2, int32_t a3, int32_t a4) {
    return Post(out(), 178, Int32{a1}, Bool{a2}, Int32{a3}, Int32{a4});
}

TESSALY_AUTOMATION_API bool AutoCreatePlaylistByPath(const char* a1, bool a2, int32_t a3, int32_t a4) {
    return Post(out(), 177, Text{a1, 0, Missing::Unchanged}, Bool{a2}, Int32{a3}, Int32{a4});
}

TESSALY_AUTOMATION_API bool AutoCreatePlaylistFromFolderByItemId(int32_t a1, int32_t a2, bool a3, int32_t a4,
                                                                 int32_t a5) {
    // From a folder, the item version is 180 and the path version 179. The first two fields are of
    // the kind the name of the export gives, two numbers or two texts.
    return Post(out(), 180, Int32{a1}, Int32{a2}, Bool{a3}, Int32{a4}, Int32{a5});
}

TESSALY_AUTOMATION_API bool AutoCreatePlaylistFromFolderByPath(const char* a1, const char* a2, bool a3, int32_t a4,
                                                               int32_t a5) {
    return Post(out(), 179, Text{a1, 0, Missing::Unchanged}, Text{a2, 0, Missing::Unchanged}, Bool{a3}, Int32{a4},
                Int32{a5});
}

TESSALY_AUTOMATION_API bool AutoCreatePlaylistWithName(bool a1, int32_t a2, int32_t a3, const char* a4) {
    // The named playlist codes 300 to 304 run parallel to 176 to 180, each 124 higher, with the
    // name added as the last field. A canvas name comes first instead, and here a null name does
    // not change the code.
    return Post(out(), 300, Bool{a1}, Int32{a2}, Int32{a3}, Text{a4, 0, Missing::Unchanged});
}

TESSALY_AUTOMATION_API bool AutoCreatePlaylistWithNameByItemId(int32_t a1, bool a2, int32_t a3, int32_t a4,
                                                               const char* a5) {
    return Post(out(), 302, Int32{a1}, Bool{a2}, Int32{a3}, Int32{a4}, Text{a5, 0, Missing::Unchanged});
}

TESSALY_AUTOMATION_API bool AutoCreatePlaylistWithNameByPath(const char* a1, bool a2, int32_t a3, int32_t a4,
                                                             const char* a5) {
    return Post(out(), 301, Text{a1, 0, Missing::Unchanged}, Bool{a2}, Int32{a3}, Int32{a4},
                Text{a5, 0, Missing::Unchanged});
}

TESSALY_AUTOMATION_API bool AutoCreatePlaylistWithNameFromFolderByItemId(int32_t a1, int32_t a2, bool a3, int32_t a4,
                                                                         int32_t a5, const char* a6) {
    return Post(out(), 304, Int32{a1}, Int32{a2}, Bool{a3}, Int32{a4}, Int32{a5}, Text{a6, 0, Missing::Unchanged});
}

TESSALY_AUTOMATION_API bool AutoCreatePlaylistWithNameFromFolderByPath(const char* a1, const char* a2, bool a3,
                                                                       int32_t a4, int32_t a5, const char* a6) {
    return Post(out(), 303, Text{a1, 0, Missing::Unchanged}, Text{a2, 0, Missing::Unchanged}, Bool{a3}, Int32{a4},
                Int32{a5}, Text{a6, 0, Missing::Unchanged});
}

TESSALY_AUTOMATION_API int32_t AutoCreateSequence() {
    // -1 plays two parts: sent, it fills the place of the id in AutoCreateSequenceWithId;
    // returned, it means failure. A result of 0 is therefore a sequence, not an error.
    return askInt(-1, 130, Int32{-1});
}

TESSALY_AUTOMATION_API int32_t AutoCreateSequenceWithId(int32_t a1) {
    return askInt(-1, 130, Int32{a1});
}

TESSALY_AUTOMATION_API bool AutoCreateTextInput(int32_t a1, int32_t a2, const char* a3) {
    return Post(out(), 52, Int32{a1}, Int32{a2}, Text{a3, kPathLimit});
}

TESSALY_AUTOMATION_API bool AutoCreateTextInputWide(int32_t a1, int32_t a2, const char16_t* a3) {
    // UTF-16 input has its own code, 69 instead of 52, because the text field differs; the numbers
    // and the limit are the same.
    return Post(out(), 69, Int32{a1}, Int32{a2}, WideText{a3, kPathLimit});
}

TESSALY_AUTOMATION_API bool AutoEnableOutputForPicking(int32_t a1, int32_t a2, bool a3) {
    return Post(out(), 168, Int32{a1}, Int32{a2}, Bool{a3});
}
