/*
 * Checks the third group of automation commands by calling their exports and comparing the bytes
 * that reach a fake media server, the value handed back and the last error. Two tables of rows,
 * one regular and one for special cases and queries, are joined by thirdTable, which feeds a
 * connected run, an unconnected run and a check of the library's exports. Query rows carry the
 * server's reply and write into globals, which small take functions turn into one number and
 * release or reset. The tests after the tables look closer at packets, variants, arrays and struct
 * layouts that one number cannot show.
 */
#include "automation/exports/CommandExports3.h"

#include "exports/CommandTable.h"

#include "automation/client/AU_Output.h"
#include "FakeMediaServer.h"
#include "TessalyTestSupport.h"
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

using PlyraTest::FakeMediaServer;

namespace {

using namespace CommandTableTest;

// Receives the text of AutoGetSiteType. It must be null between calls: takeText frees and clears
// it, and EveryQueryFailsWithTheServersNumberOrSeven takes a null here as the sign that a failed
// query handed nothing out.
BSTR g_text = nullptr;
// Shared by the queries that answer with a variant. takeVariant leaves it VT_EMPTY, so the next
// row starts without an old array or string, and the VariantInit at a test's start drops nothing
// that still needs freeing.
VARIANT g_variant;
// Counts, widths and heights land here. Nothing resets them between rows, so a row reads them
// after a successful call and otherwise answers 0; else a number from an earlier row could pass
// for a fresh one.
int32_t g_a = 0, g_b = 0;
// Written by the two watched-folder queries and put back to false by takeFlag, so that a true from
// one row cannot leak into the next.
bool g_flag = false;
// Answered together by AutoGetYawPitchRoll; the row folds them into one number with a separate
// decimal place for each.
double g_yaw = 0, g_pitch = 0, g_roll = 0;
// The table looks at the number in it. The two texts and their limits are checked in
// TreeItemTextsAreCutToTheirFields, with a guarded struct of its own.
ProjectTreeItemStruct g_item;
// The table checks that the call succeeds; where each answered value lands is seen in
// KioskStateFillsItsWordsInTheAnswersOrder.
KioskStateStruct g_kiosk;
// Passed whole and as its first two bytes, so the rows show that the length argument decides how
// much is sent. The same three bytes are also the expected pixels in the thumbnail test, which has
// to change along with them.
const uint8_t kBytes[3] = {0xAA, 0xBB, 0xCC};
// Both events go out behind their count, as 00 00 00 02 00 00 00 05 00 00 00 06. With a count of 0
// or -1, or without the array, nothing is sent and the error is 8.
const int32_t kEvents[2] = {5, 6};

// A double as the wire has it: its eight bytes, least significant first.
std::string dbl(double value) {
    // memcpy copies the bit pattern, where reading through a cast pointer would break the aliasing
    // rules. 1.0 has the bits 3FF0000000000000 and so becomes 00 00 00 00 00 00 F0 3F.
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    std::string text;
    // The shift picks the lowest byte first, against the order of the whole numbers around it,
    // which go highest byte first: the body of AutoSetParamDouble has 00 00 00 01 for its first
    // number and F0 3F at the end of its double. No space comes before the first byte, so the text
    // joins the other pieces with the same spacing.
    for (int i = 0; i < 8; ++i)
        text += (i ? " " : "") + hexOf((bits >> (8 * i)) & 0xFF, 1);
    return text;
}

// A byte block on the wire is a four-byte count and then the bytes. The count is given apart from
// the text and not derived from it, so the caller must keep both in step: AA BB CC goes with 3, AA
// BB with 2. An empty block is written in the rows as the count 0 alone.
std::string blob(const std::string& bytesHex, int32_t length) {
    return cat({i32(length), bytesHex});
}

// 2 when the system string came and held "abc", 1 when the call succeeded without it; freed.
long long takeText(bool ok) {
    // The null check must come before the string is built, since a u16string cannot be made from a
    // null pointer. The comparison covers the text up to its first zero unit.
    const bool received = ok && g_text && std::u16string(g_text) == u"abc";
    // Freed whether or not the call succeeded; SysFreeString accepts null, so a failed call needs
    // no branch of its own.
    SysFreeString(g_text);
    // Without this the next row that fails would free a string that is already gone.
    g_text = nullptr;
    // A row expecting 2 thus fails with 1 when the call reports success but the text is missing or
    // wrong, and with 0 when the call itself failed.
    return ok ? (received ? 2 : 1) : 0;
}

// Releases what the variant holds and answers for the call alone, so the contents are not checked
// here; types and elements are read in the two tests on variants and arrays. VariantClear leaves
// the type VT_EMPTY, and on a variant that is empty already it has nothing to free, so a failed
// query can go the same way.
long long takeVariant(bool ok) {
    VariantClear(&g_variant);
    return r(ok);
}

// The flag answered into the out argument, as 10 + the flag when the call succeeded.
long long takeFlag(bool ok) {
    // Read before the reset below. The 10 keeps an answered false apart from a failure: 0 is a
    // failed call, 10 an answered false and 11 an answered true.
    const long long result = ok ? 10 + r(g_flag) : 0;
    g_flag = false;
    return result;
}

// Every row with a generated body: the arguments are their place's number, a letter for a text,
// the number and a half for a double, true for an odd place.
std::vector<Row> plainRows() {
    // A row holds the export's name, the call, the body expected on the wire, the expected result
    // and the expected last error. As the arguments differ by place, an exchange of two changes
    // the body. Order on the wire need not be the order of the arguments: the flag of
    // AutoJumpToPlaylistEntryByDmxId is its last argument but goes out right behind the command
    // number. Where a text may be null, a second row passes null and expects that nothing is sent,
    // with either error 8 or the error from before, depending on the command.
    return {
        {"AutoAddSublayer", [] { return r(AutoAddSublayer(1, 2)); }, cat({i16(275), i32(1), i32(2), i32(1), i32(0)}), 1,
         0},
        {"AutoInsertPlaylistEntryByDmxId", [] { return r(AutoInsertPlaylistEntryByDmxId(1, 2, 3, 4, 5)); },
         cat({i16(184), i32(1), i32(2), i32(3), i32(4), i32(5)}), 1, 0},
        {"AutoInsertPlaylistEntryByItemId", [] { return r(AutoInsertPlaylistEntryByItemId(1, 2, 3)); },
         cat({i16(186), i32(1), i32(2), i32(3)}), 1, 0},
        {"AutoInsertPlaylistEntryByPath", [] { return r(AutoInsertPlaylistEntryByPath("a", "b", 3)); },
         cat({i16(185), s("a"), s("b"), i32(3)}), 1, 0},
        {"AutoInsertPlaylistEntryByPath", [] { return r(AutoInsertPlaylistEntryByPath(nullptr, "b", 3)); }, kNothing, 0,
         kPrevious},
        {"AutoInsertPlaylistEntryWithParametersByDmxId",
         [] {
             // With 22 numbers in a row the distinct values matter: each lands in its own four
             // bytes behind the two-byte command number, 2 + 22 * 4 = 90 bytes in all, and leaving
             // one out or exchanging two changes the text at that place. The command number 314
             // marks this form; the path and item forms have 315 and 316, so a call that ends up
             // in a sibling fails as well.
             return r(AutoInsertPlaylistEntryWithParametersByDmxId(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                                                   16, 17, 18, 19, 20, 21, 22));
         },
         cat({i16(314), i32(1),  i32(2),  i32(3),  i32(4),  i32(5),  i32(6),  i32(7),
              i32(8),   i32(9),  i32(10), i32(11), i32(12), i32(13), i32(14), i32(15),
              i32(16),  i32(17), i32(18), i32(19), i32(20), i32(21), i32(22)}),
         1, 0},
        {"AutoInsertPlaylistEntryWithParametersByItemId",
         [] {
             // Two numbers fewer than the DMX form, just as the short commands differ, where
             // AutoInsertPlaylistEntryByItemId takes 3 and AutoInsertPlaylistEntryByDmxId 5. The
             // body is 2 + 20 * 4 = 82 bytes.
             return r(AutoInsertPlaylistEntryWithParametersByItemId(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                                                    16, 17, 18, 19, 20));
         },
         cat({i16(316), i32(1),  i32(2),  i32(3),  i32(4),  i32(5),  i32(6),  i32(7),  i32(8),  i32(9), i32(10),
              i32(11),  i32(12), i32(13), i32(14), i32(15), i32(16), i32(17), i32(18), i32(19), i32(20)}),
         1, 0},
        {"AutoInsertPlaylistEntryWithParametersByPath",
         [] {
             // Two texts take the first places and the numbers run on from 3, so a number still
             // tells its argument's position. A one-letter text is a two-byte length and its byte,
             // 00 01 61 for a, which makes 2 + 3 + 3 + 18 * 4 = 80 bytes.
             return r(AutoInsertPlaylistEntryWithParametersByPath("a", "b", 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                                                  16, 17, 18, 19, 20));
         },
         cat({i16(315), s("a"),  s("b"),  i32(3),  i32(4),  i32(5),  i32(6),  i32(7),  i32(8),  i32(9), i32(10),
              i32(11),  i32(12), i32(13), i32(14), i32(15), i32(16), i32(17), i32(18), i32(19), i32(20)}),
         1, 0},
        {"AutoInsertPlaylistEntryWithParametersByPath",
         [] {
             // The other nineteen arguments are the good ones from the row before, so the null
             // path alone stops the call. It is refused before anything goes out, with the result
             // 0 and the last error left as it stood; this command does not report 8, as
             // AutoLoadProject does for its null text.
             return r(AutoInsertPlaylistEntryWithParametersByPath(nullptr, "b", 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,
                                                                  15, 16, 17, 18, 19, 20));
         },
         kNothing, 0, kPrevious},
        {"AutoJumpToPlaylistEntryByDmxId", [] { return r(AutoJumpToPlaylistEntryByDmxId(1, 2, 3, 4, "e", false)); },
         cat({i16(356), b(false), i32(1), i32(2), i32(3), i32(4), s("e")}), 1, 0},
        {"AutoJumpToPlaylistEntryByDmxId", [] { return r(AutoJumpToPlaylistEntryByDmxId(1, 2, 3, 4, nullptr, false)); },
         kNothing, 0, kPrevious},
        {"AutoJumpToPlaylistEntryByItemId", [] { return r(AutoJumpToPlaylistEntryByItemId(1, 2, 3, "d", true)); },
         cat({i16(358), b(true), i32(1), i32(2), i32(3), s("d")}), 1, 0},
        {"AutoJumpToPlaylistEntryByItemId", [] { return r(AutoJumpToPlaylistEntryByItemId(1, 2, 3, nullptr, true)); },
         kNothing, 0, kPrevious},
        {"AutoJumpToPlaylistEntryByPath", [] { return r(AutoJumpToPlaylistEntryByPath("a", 2, 3, "d", true)); },
         cat({i16(357), b(true), s("a"), i32(2), i32(3), s("d")}), 1, 0},
        {"AutoJumpToPlaylistEntryByPath", [] { return r(AutoJumpToPlaylistEntryByPath(nullptr, 2, 3, "d", true)); },
         kNothing, 0, kPrevious},
        {"AutoKioskSetTransportMode", [] { return r(AutoKioskSetTransportMode(1)); }, cat({i16(360), i32(1)}), 1, 0},
        {"AutoKioskToggleLoop", [] { return r(AutoKioskToggleLoop()); }, cat({i16(361)}), 1, 0},
        {"AutoLoadProject", [] { return r(AutoLoadProject("a", "b", true)); }, cat({i16(46), s("a"), s("b"), b(true)}),
         1, 0},
        {"AutoLoadProject", [] { return r(AutoLoadProject(nullptr, "b", true)); }, kNothing, 0, 8},
        {"AutoMoveContentToFolder", [] { return r(AutoMoveContentToFolder("a", "b")); },
         cat({i16(144), u("a"), u("b")}), 1, 0},
        {"AutoMoveContentToFolder", [] { return r(AutoMoveContentToFolder(nullptr, "b")); }, kNothing, 0, 8},
        {"AutoMoveContentToFolderById", [] { return r(AutoMoveContentToFolderById(1, 2, "c")); },
         cat({i16(381), i32(1), i32(2), u("c")}), 1, 0},
        {"AutoMoveContentToFolderById", [] { return r(AutoMoveContentToFolderById(1, 2, nullptr)); }, kNothing, 0, 8},
        {"AutoMoveLayerDown", [] { return r(AutoMoveLayerDown(1, 2)); }, cat({i16(112), i32(1), i32(2)}), 1, 0},
        {"AutoMoveLayerToFirstPosition", [] { return r(AutoMoveLayerToFirstPosition(1, 2)); },
         cat({i16(113), i32(1), i32(2)}), 1, 0},
        {"AutoMoveLayerToLastPosition", [] { return r(AutoMoveLayerToLastPosition(1, 2)); },
         cat({i16(114), i32(1), i32(2)}), 1, 0},
        {"AutoMoveLayerUp", [] { return r(AutoMoveLayerUp(1, 2)); }, cat({i16(111), i32(1), i32(2)}), 1, 0},
        {"AutoMoveSequenceToCue", [] { return r(AutoMoveSequenceToCue(1, 2)); }, cat({i16(4), i32(1), i32(2)}), 1, 0},
        {"AutoMoveSequenceToLastNextCue", [] { return r(AutoMoveSequenceToLastNextCue(1, false)); },
         cat({i16(7), i32(1), b(false)}), 1, 0},
        {"AutoMoveSequenceToLastNextFrame", [] { return r(AutoMoveSequenceToLastNextFrame(1, false)); },
         cat({i16(6), i32(1), b(false)}), 1, 0},
        {"AutoMoveSequenceToTime", [] { return r(AutoMoveSequenceToTime(1, 2, 3, 4, 5)); },
         cat({i16(5), i32(1), i32(2), i32(3), i32(4), i32(5)}), 1, 0},
        {"AutoMoveTreeItem", [] { return r(AutoMoveTreeItem(1, 2)); }, cat({i16(158), i32(1), i32(2)}), 1, 0},
        {"AutoPushBackPlaylistEntryByDmxId", [] { return r(AutoPushBackPlaylistEntryByDmxId(1, 2, 3, 4)); },
         cat({i16(181), i32(1), i32(2), i32(3), i32(4)}), 1, 0},
        {"AutoPushBackPlaylistEntryByDmxIdAndResourcePath",
         [] { return r(AutoPushBackPlaylistEntryByDmxIdAndResourcePath(1, 2, "c")); },
         cat({i16(397), i32(1), i32(2), s("c")}), 1, 0},
        {"AutoPushBackPlaylistEntryByDmxIdAndResourcePath",
         [] { return r(AutoPushBackPlaylistEntryByDmxIdAndResourcePath(1, 2, nullptr)); }, kNothing, 0, kPrevious},
        {"AutoPushBackPlaylistEntryByItemId", [] { return r(AutoPushBackPlaylistEntryByItemId(1, 2)); },
         cat({i16(183), i32(1), i32(2)}), 1, 0},
        {"AutoPushBackPlaylistEntryByPath", [] { return r(AutoPushBackPlaylistEntryByPath("a", "b")); },
         cat({i16(182), s("a"), s("b")}), 1, 0},
        {"AutoPushBackPlaylistEntryByPath", [] { return r(AutoPushBackPlaylistEntryByPath(nullptr, "b")); }, kNothing,
         0, kPrevious},
        {"AutoReconnectFaderboardDevices", [] { return r(AutoReconnectFaderboardDevices()); }, cat({i16(394)}), 1, 0},
        {"AutoRecordLiveInputById", [] { return r(AutoRecordLiveInputById(1, 2, "c", "d", 5, 6, 7, 8)); },
         cat({i16(222), i32(1), i32(2), s("c"), s("d"), i32(5), i32(6), i32(7), i32(8)}), 1, 0},
        {"AutoRecordLiveInputById", [] { return r(AutoRecordLiveInputById(1, 2, nullptr, "d", 5, 6, 7, 8)); }, kNothing,
         0, kPrevious},
        {"AutoRecordLiveInputByIdStart", [] { return r(AutoRecordLiveInputByIdStart(1, 2, "c", "d")); },
         cat({i16(223), i32(1), i32(2), s("c"), s("d")}), 1, 0},
        {"AutoRecordLiveInputByIdStart", [] { return r(AutoRecordLiveInputByIdStart(1, 2, nullptr, "d")); }, kNothing,
         0, kPrevious},
        {"AutoRecordLiveInputByName", [] { return r(AutoRecordLiveInputByName("a", "b", "c", 4, 5, 6, 7)); },
         cat({i16(225), s("a"), s("b"), s("c"), i32(4), i32(5), i32(6), i32(7)}), 1, 0},
        {"AutoRecordLiveInputByName", [] { return r(AutoRecordLiveInputByName(nullptr, "b", "c", 4, 5, 6, 7)); },
         kNothing, 0, kPrevious},
        {"AutoRecordLiveInputByNameStart", [] { return r(AutoRecordLiveInputByNameStart("a", "b", "c")); },
         cat({i16(226), s("a"), s("b"), s("c")}), 1, 0},
        {"AutoRecordLiveInputByNameStart", [] { return r(AutoRecordLiveInputByNameStart(nullptr, "b", "c")); },
         kNothing, 0, kPrevious},
        {"AutoRecordLiveInputStop", [] { return r(AutoRecordLiveInputStop()); }, cat({i16(224)}), 1, 0},
        {"AutoReloadAndSpreadResourceByDmxId", [] { return r(AutoReloadAndSpreadResourceByDmxId(1, 2)); },
         cat({i16(161), i32(1), i32(2)}), 1, 0},
        {"AutoReloadAndSpreadResourceByItemIndex", [] { return r(AutoReloadAndSpreadResourceByItemIndex(1)); },
         cat({i16(160), i32(1)}), 1, 0},
        {"AutoReloadAndSpreadResourceByPath", [] { return r(AutoReloadAndSpreadResourceByPath("a")); },
         cat({i16(159), u("a")}), 1, 0},
        {"AutoReloadAndSpreadResourceByPath", [] { return r(AutoReloadAndSpreadResourceByPath(nullptr)); }, kNothing, 0,
         kPrevious},
        {"AutoReloadMediaById", [] { return r(AutoReloadMediaById(1, 2)); }, cat({i16(44), i32(1), i32(2)}), 1, 0},
        {"AutoReloadMeshById", [] { return r(AutoReloadMeshById(1, 2)); }, cat({i16(45), i32(1), i32(2)}), 1, 0},
        {"AutoReloadResource", [] { return r(AutoReloadResource("a")); }, cat({i16(147), u("a")}), 1, 0},
        {"AutoReloadResource", [] { return r(AutoReloadResource(nullptr)); }, kNothing, 0, kPrevious},
        {"AutoRemoveAllCues", [] { return r(AutoRemoveAllCues(1)); }, cat({i16(95), i32(1)}), 1, 0},
        {"AutoRemoveAllResources", [] { return r(AutoRemoveAllResources(true)); }, cat({i16(126), b(true)}), 1, 0},
        {"AutoRemoveAssetOnSite", [] { return r(AutoRemoveAssetOnSite("a", 2)); }, cat({i16(170), u("a"), i32(2)}), 1,
         0},
        {"AutoRemoveAssetOnSite", [] { return r(AutoRemoveAssetOnSite(nullptr, 2)); }, kNothing, 0, kPrevious},
        {"AutoRemoveAssetOnSiteById", [] { return r(AutoRemoveAssetOnSiteById(1, 2, 3)); },
         cat({i16(171), i32(1), i32(2), i32(3)}), 1, 0},
        {"AutoRemoveAssetOnSiteByTreeItem", [] { return r(AutoRemoveAssetOnSiteByTreeItem(1, 2)); },
         cat({i16(172), i32(1), i32(2)}), 1, 0},
        {"AutoRemoveContentByName", [] { return r(AutoRemoveContentByName("a", false)); },
         cat({i16(125), u("a"), b(false)}), 1, 0},
        {"AutoRemoveContentByName", [] { return r(AutoRemoveContentByName(nullptr, false)); }, kNothing, 0, kPrevious},
        {"AutoRemoveCueById", [] { return r(AutoRemoveCueById(1, 2)); }, cat({i16(94), i32(1), i32(2)}), 1, 0},
        {"AutoRemoveFolderFromProject", [] { return r(AutoRemoveFolderFromProject("a")); }, cat({i16(123), u("a")}), 1,
         0},
        {"AutoRemoveFolderFromProject", [] { return r(AutoRemoveFolderFromProject(nullptr)); }, kNothing, 0, kPrevious},
        {"AutoRemoveGraphicLayer", [] { return r(AutoRemoveGraphicLayer(1, 2)); },
         cat({i16(97), i32(1), i32(2), b(true)}), 1, 0},
        {"AutoRemoveInconsistent", [] { return r(AutoRemoveInconsistent()); }, cat({i16(34)}), 1, 0},
        {"AutoRemoveMediaById", [] { return r(AutoRemoveMediaById(1, 2)); }, cat({i16(20), i32(1), i32(2)}), 1, 0},
        {"AutoRemoveMeshById", [] { return r(AutoRemoveMeshById(1, 2)); }, cat({i16(21), i32(1), i32(2)}), 1, 0},
        {"AutoRemovePlaylistEntryByDmxId", [] { return r(AutoRemovePlaylistEntryByDmxId(1, 2, 3)); },
         cat({i16(187), i32(1), i32(2), i32(3)}), 1, 0},
        {"AutoRemovePlaylistEntryByItemId", [] { return r(AutoRemovePlaylistEntryByItemId(1, 2)); },
         cat({i16(189), i32(1), i32(2)}), 1, 0},
        {"AutoRemovePlaylistEntryByPath", [] { return r(AutoRemovePlaylistEntryByPath("a", 2)); },
         cat({i16(188), s("a"), i32(2)}), 1, 0},
        {"AutoRemovePlaylistEntryByPath", [] { return r(AutoRemovePlaylistEntryByPath(nullptr, 2)); }, kNothing, 0,
         kPrevious},
        {"AutoRemoveSequence", [] { return r(AutoRemoveSequence(1)); }, cat({i16(131), i32(1)}), 1, 0},
        {"AutoRemoveSublayers", [] { return r(AutoRemoveSublayers(1, 2)); },
         cat({i16(275), i32(1), i32(2), i32(2), i32(0)}), 1, 0},
        {"AutoRemoveTreeItem", [] { return r(AutoRemoveTreeItem(1)); }, cat({i16(156), i32(1)}), 1, 0},
        {"AutoRemoveVideoLayer", [] { return r(AutoRemoveVideoLayer(1, 2)); }, cat({i16(97), i32(1), i32(2), b(false)}),
         1, 0},
        {"AutoRenameCue", [] { return r(AutoRenameCue(1, 2, "c")); }, cat({i16(276), i32(1), i32(2), s("c")}), 1, 0},
        {"AutoRenameCue", [] { return r(AutoRenameCue(1, 2, nullptr)); }, kNothing, 0, kPrevious},
        {"AutoRenameResourceByDmxId", [] { return r(AutoRenameResourceByDmxId(1, 2, "c")); },
         cat({i16(262), i32(1), i32(2), s("c")}), 1, 0},
        {"AutoRenameResourceByDmxId", [] { return r(AutoRenameResourceByDmxId(1, 2, nullptr)); }, kNothing, 0,
         kPrevious},
        {"AutoRenameResourceByItemIndex", [] { return r(AutoRenameResourceByItemIndex(1, "b")); },
         cat({i16(263), i32(1), s("b")}), 1, 0},
        {"AutoRenameResourceByItemIndex", [] { return r(AutoRenameResourceByItemIndex(1, nullptr)); }, kNothing, 0,
         kPrevious},
        {"AutoRenameResourceByPath", [] { return r(AutoRenameResourceByPath("a", "b")); },
         cat({i16(261), s("a"), s("b")}), 1, 0},
        {"AutoRenameResourceByPath", [] { return r(AutoRenameResourceByPath(nullptr, "b")); }, kNothing, 0, kPrevious},
        {"AutoResetAll", [] { return r(AutoResetAll()); }, cat({i16(9)}), 1, 0},
        {"AutoResetDevice", [] { return r(AutoResetDevice(1, 2)); }, cat({i16(11), i32(1), i32(2)}), 1, 0},
        {"AutoResetParam", [] { return r(AutoResetParam(1, 2, "c")); }, cat({i16(12), i32(1), i32(2), s("c")}), 1, 0},
        {"AutoResetParam", [] { return r(AutoResetParam(1, 2, nullptr)); }, kNothing, 0, 8},
        {"AutoResetSequenceCueTriggerCount", [] { return r(AutoResetSequenceCueTriggerCount(1, 2)); },
         cat({i16(121), i32(1), i32(2)}), 1, 0},
        {"AutoResetSite", [] { return r(AutoResetSite(1)); }, cat({i16(10), i32(1)}), 1, 0},
        {"AutoResetSockets", [] { return r(AutoResetSockets()); }, cat({i16(354)}), 1, 0},
        {"AutoSaveProject", [] { return r(AutoSaveProject()); }, cat({i16(62)}), 1, 0},
        {"AutoSaveProjectAs", [] { return r(AutoSaveProjectAs("a", "b")); }, cat({i16(258), s("a"), s("b")}), 1, 0},
        {"AutoSaveProjectAs", [] { return r(AutoSaveProjectAs(nullptr, "b")); }, kNothing, 0, kPrevious},
        {"AutoSaveProjectCopy", [] { return r(AutoSaveProjectCopy("a", "b")); }, cat({i16(259), s("a"), s("b")}), 1, 0},
        {"AutoSaveProjectCopy", [] { return r(AutoSaveProjectCopy(nullptr, "b")); }, kNothing, 0, kPrevious},
        {"AutoSelectSequence", [] { return r(AutoSelectSequence(1)); }, cat({i16(299), i32(1)}), 1, 0},
        {"AutoSendKeyboardInput", [] { return r(AutoSendKeyboardInput(1, 2, 3)); },
         cat({i16(137), i32(1), i32(2), i32(3)}), 1, 0},
        {"AutoSendMouseInput", [] { return r(AutoSendMouseInput(1, 2, 3, 4, 5)); },
         cat({i16(136), i32(1), i32(2), i32(3), i32(4), i32(5), b(false)}), 1, 0},
        {"AutoSendMouseInputFirstPass", [] { return r(AutoSendMouseInputFirstPass(1, 2, 3, 4, 5)); },
         cat({i16(136), i32(1), i32(2), i32(3), i32(4), i32(5), b(true)}), 1, 0},
        {"AutoSendMouseWheel", [] { return r(AutoSendMouseWheel(1, 2, 3)); }, cat({i16(233), i32(1), i32(2), i32(3)}),
         1, 0},
        {"AutoSendTouchInput", [] { return r(AutoSendTouchInput(1, 2, 3, 4, 5, 6)); },
         cat({i16(146), i32(1), i32(2), i32(3), i32(4), i32(5), i32(6), b(false)}), 1, 0},
        {"AutoSendTouchInputFirstPass", [] { return r(AutoSendTouchInputFirstPass(1, 2, 3, 4, 5, 6)); },
         cat({i16(146), i32(1), i32(2), i32(3), i32(4), i32(5), i32(6), b(true)}), 1, 0},
        {"AutoSetASIOMasterVolume", [] { return r(AutoSetASIOMasterVolume(1, 2.5)); },
         cat({i16(169), i32(1), dbl(2.5)}), 1, 0},
        {"AutoSetAddCanvasCmdsToStackByDmxId", [] { return r(AutoSetAddCanvasCmdsToStackByDmxId(1, 2, true)); },
         cat({i16(265), i32(1), i32(2), b(true)}), 1, 0},
        {"AutoSetAddCanvasCmdsToStackByItemId", [] { return r(AutoSetAddCanvasCmdsToStackByItemId(1, false)); },
         cat({i16(267), i32(1), b(false)}), 1, 0},
        {"AutoSetAddCanvasCmdsToStackByPath", [] { return r(AutoSetAddCanvasCmdsToStackByPath("a", false)); },
         cat({i16(266), s("a"), b(false)}), 1, 0},
        {"AutoSetAddCanvasCmdsToStackByPath", [] { return r(AutoSetAddCanvasCmdsToStackByPath(nullptr, false)); },
         kNothing, 0, kPrevious},
        {"AutoSetAssignResourceTarget", [] { return r(AutoSetAssignResourceTarget(1, 2, 3)); },
         cat({i16(275), i32(1), i32(2), i32(3), i32(3)}), 1, 0},
        {"AutoSetBlockCanvasUpdatesForSite", [] { return r(AutoSetBlockCanvasUpdatesForSite(1, 2, 3, false)); },
         cat({i16(389), i32(1), i32(2), i32(3), b(false), b(false)}), 1, 0},
        {"AutoSetBlockDmxOutput", [] { return r(AutoSetBlockDmxOutput(true)); }, cat({i16(371), b(true)}), 1, 0},
        {"AutoSetBrowserURL", [] { return r(AutoSetBrowserURL(1, 2, "c")); }, cat({i16(139), i32(1), i32(2), u("c")}),
         1, 0},
        {"AutoSetBrowserURL", [] { return r(AutoSetBrowserURL(1, 2, nullptr)); }, kNothing, 0, 8},
        {"AutoSetBrowserURLByName", [] { return r(AutoSetBrowserURLByName("a", "b")); },
         cat({i16(140), u("a"), u("b")}), 1, 0},
        {"AutoSetBrowserURLByName", [] { return r(AutoSetBrowserURLByName(nullptr, "b")); }, kNothing, 0, 8},
        {"AutoSetCanvasIsPersistentByDmxId", [] { return r(AutoSetCanvasIsPersistentByDmxId(1, 2, true)); },
         cat({i16(346), i32(1), i32(2), b(true)}), 1, 0},
        {"AutoSetCanvasIsPersistentByItemId", [] { return r(AutoSetCanvasIsPersistentByItemId(1, false)); },
         cat({i16(348), i32(1), b(false)}), 1, 0},
        {"AutoSetCanvasIsPersistentByPath", [] { return r(AutoSetCanvasIsPersistentByPath("a", false)); },
         cat({i16(347), s("a"), b(false)}), 1, 0},
        {"AutoSetCanvasIsPersistentByPath", [] { return r(AutoSetCanvasIsPersistentByPath(nullptr, false)); }, kNothing,
         0, kPrevious},
        {"AutoSetCanvasResolutionByDmxId", [] { return r(AutoSetCanvasResolutionByDmxId(1, 2, 3, 4)); },
         cat({i16(239), i32(1), i32(2), i32(3), i32(4)}), 1, 0},
        {"AutoSetCanvasResolutionByItemId", [] { return r(AutoSetCanvasResolutionByItemId(1, 2, 3)); },
         cat({i16(241), i32(1), i32(2), i32(3)}), 1, 0},
        {"AutoSetCanvasResolutionByPath", [] { return r(AutoSetCanvasResolutionByPath("a", 2, 3)); },
         cat({i16(240), s("a"), i32(2), i32(3)}), 1, 0},
        {"AutoSetCanvasResolutionByPath", [] { return r(AutoSetCanvasResolutionByPath(nullptr, 2, 3)); }, kNothing, 0,
         kPrevious},
        {"AutoSetCanvasTextureFormatByDmxId", [] { return r(AutoSetCanvasTextureFormatByDmxId(1, 2, 3)); },
         cat({i16(338), i32(1), i32(2), i32(3)}), 1, 0},
        {"AutoSetCanvasTextureFormatByItemId", [] { return r(AutoSetCanvasTextureFormatByItemId(1, 2)); },
         cat({i16(340), i32(1), i32(2)}), 1, 0},
        {"AutoSetCanvasTextureFormatByPath", [] { return r(AutoSetCanvasTextureFormatByPath("a", 2)); },
         cat({i16(339), s("a"), i32(2)}), 1, 0},
        {"AutoSetCanvasTextureFormatByPath", [] { return r(AutoSetCanvasTextureFormatByPath(nullptr, 2)); }, kNothing,
         0, kPrevious},
        {"AutoSetCanvasUpdateForSingleSite", [] { return r(AutoSetCanvasUpdateForSingleSite(1, 2, 3)); },
         cat({i16(389), i32(1), i32(2), i32(3), b(true), b(false)}), 1, 0},
        {"AutoSetDvoControllerCueMapping", [] { return r(AutoSetDvoControllerCueMapping(1, 2, 3)); },
         cat({i16(92), i32(1), i32(2), i32(3)}), 1, 0},
        {"AutoSetDvoControllerFaderMapping", [] { return r(AutoSetDvoControllerFaderMapping(1, 2)); },
         cat({i16(90), i32(1), i32(2)}), 1, 0},
        {"AutoSetCompositingPassRenderTargetSize", [] { return r(AutoSetCompositingPassRenderTargetSize(1, 2, 3, 4)); },
         cat({i16(341), i32(1), i32(2), i32(3), i32(4)}), 1, 0},
        {"AutoSetContentAtTime", [] { return r(AutoSetContentAtTime(1, 2, 3, 4, 5, 6, 7, 8, 9)); },
         cat({i16(56), i32(1), i32(2), i32(3), i32(4), i32(5), i32(6), i32(7), i32(8), i32(9)}), 1, 0},
        {"AutoSetContentAtTimeByName", [] { return r(AutoSetContentAtTimeByName(1, 2, 3, 4, 5, 6, 7, "h")); },
         cat({i16(56), i32(1), i32(2), i32(3), i32(4), i32(5), i32(6), i32(7), i32(-1), i32(-1), s("h")}), 1, 0},
        {"AutoSetContentAtTimeByName", [] { return r(AutoSetContentAtTimeByName(1, 2, 3, 4, 5, 6, 7, nullptr)); },
         kNothing, 0, kPrevious},
        {"AutoSetContentId", [] { return r(AutoSetContentId("a", 2, 3)); }, cat({i16(234), u("a"), i16(2), i16(3)}), 1,
         0},
        {"AutoSetContentId", [] { return r(AutoSetContentId(nullptr, 2, 3)); }, kNothing, 0, kPrevious},
        {"AutoSetDeviceAcceptDmxById", [] { return r(AutoSetDeviceAcceptDmxById(1, 2, true)); },
         cat({i16(49), i32(1), i32(2), b(true)}), 1, 0},
        {"AutoSetDeviceDmxAddressById", [] { return r(AutoSetDeviceDmxAddressById(1, 2, 3, 4, 5)); },
         cat({i16(51), i32(1), i32(2), i32(3), i32(4), i32(5)}), 1, 0},
        {"AutoSetDeviceName", [] { return r(AutoSetDeviceName(1, 2, "c")); }, cat({i16(386), i32(1), i32(2), s("c")}),
         1, 0},
        {"AutoSetDeviceName", [] { return r(AutoSetDeviceName(1, 2, nullptr)); }, kNothing, 0, kPrevious},
        {"AutoSetDeviceSelection", [] { return r(AutoSetDeviceSelection(1, 2, 3)); },
         cat({i16(86), i32(1), i32(2), i32(3)}), 1, 0},
        {"AutoSetEnableDvoFaderExt", [] { return r(AutoSetEnableDvoFaderExt(true)); },
         cat({i16(117), b(false), b(true)}), 1, 0},
        {"AutoSetEnableDvoJogShuttle", [] { return r(AutoSetEnableDvoJogShuttle(true)); },
         cat({i16(117), b(true), b(true)}), 1, 0},
        {"AutoSetFolderSpreadToSite", [] { return r(AutoSetFolderSpreadToSite("a", 2, true)); },
         cat({i16(307), s("a"), i32(2), b(true)}), 1, 0},
        {"AutoSetFolderSpreadToSite", [] { return r(AutoSetFolderSpreadToSite(nullptr, 2, true)); }, kNothing, 0, 8},
        {"AutoSetFolderSpreadToSiteByTreeItem", [] { return r(AutoSetFolderSpreadToSiteByTreeItem(1, 2, true)); },
         cat({i16(308), i32(1), i32(2), b(true)}), 1, 0},
        {"AutoSetGroupSelection", [] { return r(AutoSetGroupSelection(1, 2)); }, cat({i16(298), i32(1), i32(2)}), 1, 0},
        {"AutoSetIgnoreNextSequenceCue", [] { return r(AutoSetIgnoreNextSequenceCue(1, false)); },
         cat({i16(55), i32(1), b(false)}), 1, 0},
        {"AutoSetMediaAlphaChannel", [] { return r(AutoSetMediaAlphaChannel("a", false)); },
         cat({i16(374), u("a"), b(false)}), 1, 0},
        {"AutoSetMediaAlphaChannel", [] { return r(AutoSetMediaAlphaChannel(nullptr, false)); }, kNothing, 0,
         kPrevious},
        {"AutoSetMediaAlphaChannelById", [] { return r(AutoSetMediaAlphaChannelById(1, 2, true)); },
         cat({i16(32), i32(1), i32(2), b(true)}), 1, 0},
        {"AutoSetMediaAnisotropicFilteringById", [] { return r(AutoSetMediaAnisotropicFilteringById(1, 2, true)); },
         cat({i16(29), i32(1), i32(2), b(true)}), 1, 0},
        {"AutoSetMediaDeinterlacingById", [] { return r(AutoSetMediaDeinterlacingById(1, 2, 3)); },
         cat({i16(28), i32(1), i32(2), i32(3)}), 1, 0},
        {"AutoSetMediaFrameBlendingById", [] { return r(AutoSetMediaFrameBlendingById(1, 2, true)); },
         cat({i16(27), i32(1), i32(2), b(true)}), 1, 0},
        {"AutoSetMediaMpegColourSpaceById", [] { return r(AutoSetMediaMpegColourSpaceById(1, 2, true)); },
         cat({i16(31), i32(1), i32(2), b(true)}), 1, 0},
        {"AutoSetMediaTransportMode", [] { return r(AutoSetMediaTransportMode(1, 2, 3)); },
         cat({i16(359), i32(1), i32(2), i32(3)}), 1, 0},
        {"AutoSetMediaUnderscanById", [] { return r(AutoSetMediaUnderscanById(1, 2, true)); },
         cat({i16(30), i32(1), i32(2), b(true)}), 1, 0},
        {"AutoSetNextSequenceCuePlayMode", [] { return r(AutoSetNextSequenceCuePlayMode(1, 2)); },
         cat({i16(54), i32(1), i32(2)}), 1, 0},
        {"AutoSetNodeOfSiteIsAudioClockMaster", [] { return r(AutoSetNodeOfSiteIsAudioClockMaster(1, false)); },
         cat({i16(145), i32(1), b(false)}), 1, 0},
        {"AutoSetParam", [] { return r(AutoSetParam(1, 2, "c", 4)); },
         cat({i16(1), i32(1), i32(2), s("c"), i32(4), b(false), b(false)}), 1, 0},
        {"AutoSetParam", [] { return r(AutoSetParam(1, 2, nullptr, 4)); }, kNothing, 0, 8},
        {"AutoSetParamDouble", [] { return r(AutoSetParamDouble(1, 2, "c", 4.5)); },
         cat({i16(84), i32(1), i32(2), s("c"), dbl(4.5), b(false), b(false)}), 1, 0},
        {"AutoSetParamDouble", [] { return r(AutoSetParamDouble(1, 2, nullptr, 4.5)); }, kNothing, 0, 8},
        {"AutoSetParamDoubleExtended", [] { return r(AutoSetParamDoubleExtended(1, 2, "c", 4.5, true, false)); },
         cat({i16(84), i32(1), i32(2), s("c"), dbl(4.5), b(true), b(false)}), 1, 0},
        {"AutoSetParamDoubleExtended", [] { return r(AutoSetParamDoubleExtended(1, 2, nullptr, 4.5, true, false)); },
         kNothing, 0, 8},
        {"AutoSetParamExtended", [] { return r(AutoSetParamExtended(1, 2, "c", 4, true, false)); },
         cat({i16(1), i32(1), i32(2), s("c"), i32(4), b(true), b(false)}), 1, 0},
        {"AutoSetParamExtended", [] { return r(AutoSetParamExtended(1, 2, nullptr, 4, true, false)); }, kNothing, 0, 8},
        {"AutoSetParamInSelection", [] { return r(AutoSetParamInSelection("a", 2)); }, cat({i16(58), s("a"), i32(2)}),
         1, 0},
        {"AutoSetParamInSelection", [] { return r(AutoSetParamInSelection(nullptr, 2)); }, kNothing, 0, 8},
        {"AutoSetParamInSelectionDouble", [] { return r(AutoSetParamInSelectionDouble("a", 2.5)); },
         cat({i16(99), s("a"), dbl(2.5)}), 1, 0},
        {"AutoSetParamInSelectionDouble", [] { return r(AutoSetParamInSelectionDouble(nullptr, 2.5)); }, kNothing, 0,
         8},
        {"AutoSetParamLerpTime", [] { return r(AutoSetParamLerpTime(1, 2, "c", 4)); },
         cat({i16(232), i32(1), i32(2), s("c"), i32(4)}), 1, 0},
        {"AutoSetParamLerpTime", [] { return r(AutoSetParamLerpTime(1, 2, nullptr, 4)); }, kNothing, 0, 8},
        {"AutoSetParamOfKind", [] { return r(AutoSetParamOfKind(1, 2, 3, 4)); },
         cat({i16(39), i32(1), i32(2), i32(3), i32(4), b(false), b(false)}), 1, 0},
        {"AutoSetParamOfKindDouble", [] { return r(AutoSetParamOfKindDouble(1, 2, 3, 4.5)); },
         cat({i16(85), i32(1), i32(2), i32(3), dbl(4.5), b(false), b(false)}), 1, 0},
        {"AutoSetParamOfKindDoubleExtended",
         [] { return r(AutoSetParamOfKindDoubleExtended(1, 2, 3, 4.5, true, false)); },
         cat({i16(85), i32(1), i32(2), i32(3), dbl(4.5), b(true), b(false)}), 1, 0},
        {"AutoSetParamOfKindExtended", [] { return r(AutoSetParamOfKindExtended(1, 2, 3, 4, true, false)); },
         cat({i16(39), i32(1), i32(2), i32(3), i32(4), b(true), b(false)}), 1, 0},
        {"AutoSetParamOfKindInSelection", [] { return r(AutoSetParamOfKindInSelection(1, 2)); },
         cat({i16(59), i32(1), i32(2)}), 1, 0},
        {"AutoSetParamOfKindInSelectionDouble", [] { return r(AutoSetParamOfKindInSelectionDouble(1, 2.5)); },
         cat({i16(100), i32(1), dbl(2.5)}), 1, 0},
        {"AutoSetParamRelative", [] { return r(AutoSetParamRelative(1, 2, "c", 4)); },
         cat({i16(18), i32(1), i32(2), s("c"), i32(4)}), 1, 0},
        {"AutoSetParamRelative", [] { return r(AutoSetParamRelative(1, 2, nullptr, 4)); }, kNothing, 0, 8},
        {"AutoSetParamRelativeDouble", [] { return r(AutoSetParamRelativeDouble(1, 2, "c", 4.5)); },
         cat({i16(98), i32(1), i32(2), s("c"), dbl(4.5), b(false), b(false)}), 1, 0},
        {"AutoSetParamRelativeDouble", [] { return r(AutoSetParamRelativeDouble(1, 2, nullptr, 4.5)); }, kNothing, 0,
         8},
        {"AutoSetParamRelativeInSelection", [] { return r(AutoSetParamRelativeInSelection("a", 2)); },
         cat({i16(60), s("a"), i32(2)}), 1, 0},
        {"AutoSetParamRelativeInSelection", [] { return r(AutoSetParamRelativeInSelection(nullptr, 2)); }, kNothing, 0,
         8},
        {"AutoSetParamRelativeInSelectionDouble", [] { return r(AutoSetParamRelativeInSelectionDouble("a", 2.5)); },
         cat({i16(101), s("a"), dbl(2.5)}), 1, 0},
        {"AutoSetParamRelativeInSelectionDouble", [] { return r(AutoSetParamRelativeInSelectionDouble(nullptr, 2.5)); },
         kNothing, 0, 8},
        {"AutoSetPlayListEntryDurationByDmxId",
         [] { return r(AutoSetPlayListEntryDurationByDmxId(1, 2, 3, 4, 5, 6, 7)); },
         cat({i16(202), i32(1), i32(2), i32(3), i32(4), i32(5), i32(6), i32(7)}), 1, 0},
        {"AutoSetPlayListEntryDurationByItemId",
         [] { return r(AutoSetPlayListEntryDurationByItemId(1, 2, 3, 4, 5, 6)); },
         cat({i16(204), i32(1), i32(2), i32(3), i32(4), i32(5), i32(6)}), 1, 0},
        {"AutoSetPlayListEntryDurationByPath", [] { return r(AutoSetPlayListEntryDurationByPath("a", 2, 3, 4, 5, 6)); },
         cat({i16(203), s("a"), i32(2), i32(3), i32(4), i32(5), i32(6)}), 1, 0},
        {"AutoSetPlayListEntryDurationByPath",
         [] { return r(AutoSetPlayListEntryDurationByPath(nullptr, 2, 3, 4, 5, 6)); }, kNothing, 0, kPrevious},
        {"AutoSetPlayListEntryFadeOutTimeByDmxId",
         [] { return r(AutoSetPlayListEntryFadeOutTimeByDmxId(1, 2, 3, 4, 5, 6, 7)); },
         cat({i16(205), i32(1), i32(2), i32(3), i32(4), i32(5), i32(6), i32(7)}), 1, 0},
        {"AutoSetPlayListEntryFadeOutTimeByItemId",
         [] { return r(AutoSetPlayListEntryFadeOutTimeByItemId(1, 2, 3, 4, 5, 6)); },
         cat({i16(207), i32(1), i32(2), i32(3), i32(4), i32(5), i32(6)}), 1, 0},
        {"AutoSetPlayListEntryFadeOutTimeByPath",
         [] { return r(AutoSetPlayListEntryFadeOutTimeByPath("a", 2, 3, 4, 5, 6)); },
         cat({i16(206), s("a"), i32(2), i32(3), i32(4), i32(5), i32(6)}), 1, 0},
        {"AutoSetPlayListEntryFadeOutTimeByPath",
         [] { return r(AutoSetPlayListEntryFadeOutTimeByPath(nullptr, 2, 3, 4, 5, 6)); }, kNothing, 0, kPrevious},
        {"AutoSetPlayListEntryInPointByDmxId",
         [] { return r(AutoSetPlayListEntryInPointByDmxId(1, 2, 3, 4, 5, 6, 7)); },
         cat({i16(208), i32(1), i32(2), i32(3), i32(4), i32(5), i32(6), i32(7)}), 1, 0},
        {"AutoSetPlayListEntryInPointByItemId", [] { return r(AutoSetPlayListEntryInPointByItemId(1, 2, 3, 4, 5, 6)); },
         cat({i16(211), i32(1), i32(2), i32(3), i32(4), i32(5), i32(6)}), 1, 0},
        {"AutoSetPlayListEntryInPointByPath", [] { return r(AutoSetPlayListEntryInPointByPath("a", 2, 3, 4, 5, 6)); },
         cat({i16(210), s("a"), i32(2), i32(3), i32(4), i32(5), i32(6)}), 1, 0},
        {"AutoSetPlayListEntryInPointByPath",
         [] { return r(AutoSetPlayListEntryInPointByPath(nullptr, 2, 3, 4, 5, 6)); }, kNothing, 0, kPrevious},
        {"AutoSetPlayListEntryIndexByDmxId", [] { return r(AutoSetPlayListEntryIndexByDmxId(1, 2, 3, 4)); },
         cat({i16(199), i32(1), i32(2), i32(3), i32(4)}), 1, 0},
        {"AutoSetPlayListEntryIndexByItemId", [] { return r(AutoSetPlayListEntryIndexByItemId(1, 2, 3)); },
         cat({i16(201), i32(1), i32(2), i32(3)}), 1, 0},
        {"AutoSetPlayListEntryIndexByPath", [] { return r(AutoSetPlayListEntryIndexByPath("a", 2, 3)); },
         cat({i16(200), s("a"), i32(2), i32(3)}), 1, 0},
        {"AutoSetPlayListEntryIndexByPath", [] { return r(AutoSetPlayListEntryIndexByPath(nullptr, 2, 3)); }, kNothing,
         0, kPrevious},
        {"AutoSetPlayListEntryNoteByDmxId", [] { return r(AutoSetPlayListEntryNoteByDmxId(1, 2, 3, "d")); },
         cat({i16(218), i32(1), i32(2), i32(3), s("d")}), 1, 0},
        {"AutoSetPlayListEntryNoteByDmxId", [] { return r(AutoSetPlayListEntryNoteByDmxId(1, 2, 3, nullptr)); },
         kNothing, 0, kPrevious},
        {"AutoSetPlayListEntryNoteByItemId", [] { return r(AutoSetPlayListEntryNoteByItemId(1, 2, "c")); },
         cat({i16(220), i32(1), i32(2), s("c")}), 1, 0},
        {"AutoSetPlayListEntryNoteByItemId", [] { return r(AutoSetPlayListEntryNoteByItemId(1, 2, nullptr)); },
         kNothing, 0, kPrevious},
        {"AutoSetPlayListEntryNoteByPath", [] { return r(AutoSetPlayListEntryNoteByPath("a", 2, "c")); },
         cat({i16(219), s("a"), i32(2), s("c")}), 1, 0},
        {"AutoSetPlayListEntryNoteByPath", [] { return r(AutoSetPlayListEntryNoteByPath(nullptr, 2, "c")); }, kNothing,
         0, kPrevious},
        {"AutoSetPlayListEntryOutPointByDmxId",
         [] { return r(AutoSetPlayListEntryOutPointByDmxId(1, 2, 3, 4, 5, 6, 7)); },
         cat({i16(212), i32(1), i32(2), i32(3), i32(4), i32(5), i32(6), i32(7)}), 1, 0},
        {"AutoSetPlayListEntryOutPointByItemId",
         [] { return r(AutoSetPlayListEntryOutPointByItemId(1, 2, 3, 4, 5, 6)); },
         cat({i16(214), i32(1), i32(2), i32(3), i32(4), i32(5), i32(6)}), 1, 0},
        {"AutoSetPlayListEntryOutPointByPath", [] { return r(AutoSetPlayListEntryOutPointByPath("a", 2, 3, 4, 5, 6)); },
         cat({i16(213), s("a"), i32(2), i32(3), i32(4), i32(5), i32(6)}), 1, 0},
        {"AutoSetPlayListEntryOutPointByPath",
         [] { return r(AutoSetPlayListEntryOutPointByPath(nullptr, 2, 3, 4, 5, 6)); }, kNothing, 0, kPrevious},
        {"AutoSetPlayListEntryTransitionByDmxId", [] { return r(AutoSetPlayListEntryTransitionByDmxId(1, 2, 3, 4)); },
         cat({i16(215), i32(1), i32(2), i32(3), i32(4)}), 1, 0},
        {"AutoSetPlayListEntryTransitionByItemId", [] { return r(AutoSetPlayListEntryTransitionByItemId(1, 2, 3)); },
         cat({i16(217), i32(1), i32(2), i32(3)}), 1, 0},
        {"AutoSetPlayListEntryTransitionByPath", [] { return r(AutoSetPlayListEntryTransitionByPath("a", 2, 3)); },
         cat({i16(216), s("a"), i32(2), i32(3)}), 1, 0},
        {"AutoSetPlayListEntryTransitionByPath", [] { return r(AutoSetPlayListEntryTransitionByPath(nullptr, 2, 3)); },
         kNothing, 0, kPrevious},
        {"AutoSetProgressBarValue", [] { return r(AutoSetProgressBarValue(1.5)); }, cat({i16(366), dbl(1.5)}), 1, 0},
        {"AutoSetRenderLayerInPass", [] { return r(AutoSetRenderLayerInPass(1, 2, 3, false)); },
         cat({i16(376), i32(1), i32(2), i32(3), b(false)}), 1, 0},
        {"AutoSetResourceMutantStateByDmxId", [] { return r(AutoSetResourceMutantStateByDmxId(1, 2, true)); },
         cat({i16(380), i32(1), i32(2), b(true)}), 1, 0},
        {"AutoSetResourceMutantStateByItemIndex", [] { return r(AutoSetResourceMutantStateByItemIndex(1, false)); },
         cat({i16(379), i32(1), b(false)}), 1, 0},
        {"AutoSetResourceMutantStateByPath", [] { return r(AutoSetResourceMutantStateByPath("a", false)); },
         cat({i16(378), s("a"), b(false)}), 1, 0},
        {"AutoSetResourceMutantStateByPath", [] { return r(AutoSetResourceMutantStateByPath(nullptr, false)); },
         kNothing, 0, 8},
        {"AutoSetRouteInputToLayer", [] { return r(AutoSetRouteInputToLayer(1, false)); },
         cat({i16(166), i32(1), b(false)}), 1, 0},
        {"AutoSetRouteInputToKnobsmith", [] { return r(AutoSetRouteInputToKnobsmith(1, false)); },
         cat({i16(167), i32(1), b(false)}), 1, 0},
        {"AutoSetSequenceCueJumpCount", [] { return r(AutoSetSequenceCueJumpCount(1, 2, 3)); },
         cat({i16(120), i32(1), i32(2), i32(3)}), 1, 0},
        {"AutoSetSequenceCueJumpTargetTime", [] { return r(AutoSetSequenceCueJumpTargetTime(1, 2, 3, 4, 5, 6)); },
         cat({i16(119), i32(1), i32(2), i32(3), i32(4), i32(5), i32(6)}), 1, 0},
        {"AutoSetSequenceCuePlayMode", [] { return r(AutoSetSequenceCuePlayMode(1, 2, 3)); },
         cat({i16(53), i32(1), i32(2), i32(3)}), 1, 0},
        {"AutoSetSequenceCueWaitTime", [] { return r(AutoSetSequenceCueWaitTime(1, 2, 3, 4, 5, 6)); },
         cat({i16(118), i32(1), i32(2), i32(3), i32(4), i32(5), i32(6)}), 1, 0},
        {"AutoSetSequenceTimeCodeMode", [] { return r(AutoSetSequenceTimeCodeMode(1, 2)); },
         cat({i16(41), i32(1), i32(2)}), 1, 0},
        {"AutoSetSequenceTimeCodeOffset", [] { return r(AutoSetSequenceTimeCodeOffset(1, 2, 3, 4, 5)); },
         cat({i16(42), i32(1), i32(2), i32(3), i32(4), i32(5)}), 1, 0},
        {"AutoSetSequenceTimeCodeStopAction", [] { return r(AutoSetSequenceTimeCodeStopAction(1, 2)); },
         cat({i16(43), i32(1), i32(2)}), 1, 0},
        {"AutoSetSequenceTransparency", [] { return r(AutoSetSequenceTransparency(1, 2)); },
         cat({i16(8), i32(1), i32(2)}), 1, 0},
        {"AutoSetShowCursorInFullscreen", [] { return r(AutoSetShowCursorInFullscreen(1, false)); },
         cat({i16(138), i32(1), b(false)}), 1, 0},
        {"AutoSetSiteAcceptDmxById", [] { return r(AutoSetSiteAcceptDmxById(1, false)); },
         cat({i16(50), i32(1), b(false)}), 1, 0},
        {"AutoSetSiteDmxAddressById", [] { return r(AutoSetSiteDmxAddressById(1, 2, 3, 4)); },
         cat({i16(235), i32(1), i32(2), i32(3), i32(4)}), 1, 0},
        {"AutoSetSiteIpById", [] { return r(AutoSetSiteIpById(1, "b")); }, cat({i16(71), i32(1), s("b")}), 1, 0},
        {"AutoSetSiteIpById", [] { return r(AutoSetSiteIpById(1, nullptr)); }, kNothing, 0, 8},
        {"AutoSetSoftedgeIsWarped", [] { return r(AutoSetSoftedgeIsWarped(1, 2, true)); },
         cat({i16(342), i32(1), i32(2), b(true)}), 1, 0},
        {"AutoSetSpareFromSpread", [] { return r(AutoSetSpareFromSpread(1, false)); },
         cat({i16(104), i32(1), b(false)}), 1, 0},
        {"AutoSetSublayerParamOfKindDoubleExtended",
         [] { return r(AutoSetSublayerParamOfKindDoubleExtended(1, 2, 3, 4, 5.5, false, true)); },
         cat({i16(274), i32(1), i32(2), i32(3), i32(4), dbl(5.5), b(false), b(true)}), 1, 0},
        {"AutoSetText", [] { return r(AutoSetText(1, 2, "c")); }, cat({i16(293), i32(1), i32(2), s("c"), b(false)}), 1,
         0},
        {"AutoSetText", [] { return r(AutoSetText(1, 2, nullptr)); }, kNothing, 0, 8},
        {"AutoSetTextCenterOnTexture", [] { return r(AutoSetTextCenterOnTexture(1, 2, true)); },
         cat({i16(68), i32(1), i32(2), b(true)}), 1, 0},
        {"AutoSetTextFormatted", [] { return r(AutoSetTextFormatted(1, 2, "c")); },
         cat({i16(293), i32(1), i32(2), s("c"), b(true)}), 1, 0},
        {"AutoSetTextFormatted", [] { return r(AutoSetTextFormatted(1, 2, nullptr)); }, kNothing, 0, 8},
        {"AutoSetTextFormattedWide", [] { return r(AutoSetTextFormattedWide(1, 2, u"c")); },
         cat({i16(294), i32(1), i32(2), u("c"), b(true)}), 1, 0},
        {"AutoSetTextFormattedWide", [] { return r(AutoSetTextFormattedWide(1, 2, nullptr)); }, kNothing, 0, 8},
        {"AutoSetTextProperties", [] { return r(AutoSetTextProperties(1, 2, "c", 4, 5, 6, 7, 8, 9)); },
         cat({i16(67), i32(1), i32(2), s("c"), i32(4), hexOf(5, 1), hexOf(6, 1), hexOf(7, 1), hexOf(8, 1),
              hexOf(9, 1)}),
         1, 0},
        {"AutoSetTextProperties", [] { return r(AutoSetTextProperties(1, 2, nullptr, 4, 5, 6, 7, 8, 9)); }, kNothing, 0,
         8},
        {"AutoSetTextTextureSize", [] { return r(AutoSetTextTextureSize(1, 2, 3, 4)); },
         cat({i16(66), i32(1), i32(2), i32(3), i32(4)}), 1, 0},
        {"AutoSetTextWide", [] { return r(AutoSetTextWide(1, 2, u"c")); },
         cat({i16(294), i32(1), i32(2), u("c"), b(false)}), 1, 0},
        {"AutoSetTextWide", [] { return r(AutoSetTextWide(1, 2, nullptr)); }, kNothing, 0, 8},
        {"AutoSetWatchedFolderProperty", [] { return r(AutoSetWatchedFolderProperty("a", 2, true)); },
         cat({i16(305), s("a"), i32(2), b(true)}), 1, 0},
        {"AutoSetWatchedFolderProperty", [] { return r(AutoSetWatchedFolderProperty(nullptr, 2, true)); }, kNothing, 0,
         8},
        {"AutoSetWatchedFolderPropertyByTreeItem", [] { return r(AutoSetWatchedFolderPropertyByTreeItem(1, 2, true)); },
         cat({i16(306), i32(1), i32(2), b(true)}), 1, 0},
        {"AutoSetYawPitchRoll", [] { return r(AutoSetYawPitchRoll(1, 2, true, 4.5, 5.5, 6.5, true, false)); },
         cat({i16(323), i32(1), i32(2), b(true), dbl(4.5), dbl(5.5), dbl(6.5), b(true), b(false)}), 1, 0},
        {"AutoSpreadAll", [] { return r(AutoSpreadAll()); }, cat({i16(22)}), 1, 0},
        {"AutoSpreadMediaById", [] { return r(AutoSpreadMediaById(1, 2)); }, cat({i16(23), i32(1), i32(2)}), 1, 0},
        {"AutoSpreadMeshById", [] { return r(AutoSpreadMeshById(1, 2)); }, cat({i16(24), i32(1), i32(2)}), 1, 0},
        {"AutoSpreadResource", [] { return r(AutoSpreadResource("a")); }, cat({i16(148), u("a")}), 1, 0},
        {"AutoSpreadResource", [] { return r(AutoSpreadResource(nullptr)); }, kNothing, 0, kPrevious},
        {"AutoSpreadToSite", [] { return r(AutoSpreadToSite("a", 2)); }, cat({i16(297), s("a"), i32(2)}), 1, 0},
        {"AutoSpreadToSite", [] { return r(AutoSpreadToSite(nullptr, 2)); }, kNothing, 0, 8},
        {"AutoSpreadToSiteById", [] { return r(AutoSpreadToSiteById(1, 2, 3)); },
         cat({i16(390), i32(1), i32(2), i32(3)}), 1, 0},
        {"AutoStoreActive", [] { return r(AutoStoreActive(1)); }, cat({i16(25), i32(1)}), 1, 0},
        {"AutoStoreActiveDeviceToSeq", [] { return r(AutoStoreActiveDeviceToSeq(1, 2, 3)); },
         cat({i16(279), i32(1), i32(2), i32(3)}), 1, 0},
        {"AutoStoreActiveParamToSeq", [] { return r(AutoStoreActiveParamToSeq(1, 2, 3, "d")); },
         cat({i16(280), i32(1), i32(2), i32(3), s("d")}), 1, 0},
        {"AutoStoreActiveParamToSeq", [] { return r(AutoStoreActiveParamToSeq(1, 2, 3, nullptr)); }, kNothing, 0,
         kPrevious},
        {"AutoStoreActiveSiteToSeq", [] { return r(AutoStoreActiveSiteToSeq(1, 2)); }, cat({i16(278), i32(1), i32(2)}),
         1, 0},
        {"AutoStoreActiveToTime", [] { return r(AutoStoreActiveToTime(1, 2, 3, 4, 5)); },
         cat({i16(26), i32(1), i32(2), i32(3), i32(4), i32(5)}), 1, 0},
        {"AutoToggleFullscreen", [] { return r(AutoToggleFullscreen(1)); }, cat({i16(17), i32(1)}), 1, 0},
    };
}

// The members that differ from the common pattern, the length rules and the queries.
std::vector<Row> specialRows() {
    // Bodies written out as plain bytes stand beside generated ones here, so the layout is fixed
    // independently of the helpers: the command number in two bytes and numbers in four, both
    // highest byte first, a text behind a two-byte length, a double lowest byte first, a flag in
    // one byte. AutoSetSequenceTransportMode turns a word into a number, Play into 1, Stop into 2
    // and Pause into 3. The match is exact: play in small letters and Pause with a trailing space
    // send nothing and fail with the error 0.
    return {
        {"AutoSetParamDouble", [] { return r(AutoSetParamDouble(1, 2, "Opacity", 1.0)); },
         "00 54 00 00 00 01 00 00 00 02 00 07 4F 70 61 63 69 74 79 00 00 00 00 00 00 F0 3F 00 00", 1, 0},
        {"AutoSetSequenceTransportMode", [] { return r(AutoSetSequenceTransportMode(5, "Pause")); },
         "00 03 00 00 00 05 00 00 00 03", 1, 0},
        {"AutoSetSequenceTransportMode", [] { return r(AutoSetSequenceTransportMode(5, "Play")); },
         cat({i16(3), i32(5), i32(1)}), 1, 0},
        {"AutoSetSequenceTransportMode", [] { return r(AutoSetSequenceTransportMode(5, "Stop")); },
         cat({i16(3), i32(5), i32(2)}), 1, 0},
        {"AutoSetSequenceTransportMode", [] { return r(AutoSetSequenceTransportMode(5, "play")); }, kNothing, 0, 0},
        {"AutoSetSequenceTransportMode", [] { return r(AutoSetSequenceTransportMode(5, "Pause ")); }, kNothing, 0, 0},
        {"AutoSetSequenceTransportMode", [] { return r(AutoSetSequenceTransportMode(5, nullptr)); }, kNothing, 0, 8},
        {"AutoSetContentId", [] { return r(AutoSetContentId("\xC3\xA9", 70000, -1)); }, "00 EA 00 01 00 E9 11 70 FF FF",
         1, 0},
        // Not UTF-8: the count 0 alone.
        {"AutoSetContentId", [] { return r(AutoSetContentId("\xFF", 1, 2)); }, cat({i16(234), i16(0), i16(1), i16(2)}),
         1, 0},
        {"AutoRemoveGraphicLayer", [] { return r(AutoRemoveGraphicLayer(1, 2)); }, "00 61 00 00 00 01 00 00 00 02 01",
         1, 0},
        {"AutoRemoveVideoLayer", [] { return r(AutoRemoveVideoLayer(1, 2)); }, "00 61 00 00 00 01 00 00 00 02 00", 1,
         0},
        {"AutoSendMouseInputFirstPass", [] { return r(AutoSendMouseInputFirstPass(1, 2, 3, 4, 5)); },
         cat({i16(136), i32(1), i32(2), i32(3), i32(4), i32(5), "01"}), 1, 0},
        {"AutoSendMouseInput", [] { return r(AutoSendMouseInput(1, 2, 3, 4, 5)); },
         cat({i16(136), i32(1), i32(2), i32(3), i32(4), i32(5), "00"}), 1, 0},
        {"AutoResetSerialLink", [] { return r(AutoResetSerialLink(1, 2)); }, "01 63 00 00 00 01 00 00 00 02", 1, 0},
        {"AutoResetTCPDevice", [] { return r(AutoResetTCPDevice(1, 2)); }, "01 63 00 00 00 01 00 00 00 02", 1, 0},
        {"AutoSetParamRelativeDoubleExtended",
         [] { return r(AutoSetParamRelativeDoubleExtended(1, 2, "a", 0.5, false, true)); },
         "00 95 00 00 00 01 00 00 00 02 00 01 61 00 00 00 00 00 00 E0 3F 00 01", 1, 0},
        {"AutoSetParamRelativeDoubleExtended",
         [] { return r(AutoSetParamRelativeDoubleExtended(1, 2, "a", 0.5, true, false)); },
         cat({i16(149), i32(1), i32(2), s("a"), dbl(0.5), b(true), b(false)}), 1, 0},
        {"AutoSetParamRelativeDoubleExtended",
         [] { return r(AutoSetParamRelativeDoubleExtended(1, 2, "a", 0.5, false, false)); },
         cat({i16(98), i32(1), i32(2), s("a"), dbl(0.5), b(false), b(false)}), 1, 0},
        {"AutoSetParamRelativeDoubleExtended",
         [] { return r(AutoSetParamRelativeDoubleExtended(1, 2, nullptr, 0.5, true, true)); }, kNothing, 0, 8},
        {"AutoSetParamRelativeDoubleExtended",
         [] { return r(AutoSetParamRelativeDoubleExtended(1, 2, kName101.c_str(), 0.5, true, true)); }, kNothing, 0, 2},
        {"AutoSetContentAtTimeByName", [] { return r(AutoSetContentAtTimeByName(1, 2, 3, 4, 5, 6, 7, "x")); },
         "00 38 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 06 00 00 00 07 "
         "FF FF FF FF FF FF FF FF 00 01 78",
         1, 0},
        {"AutoSetContentAtTime", [] { return r(AutoSetContentAtTime(1, 2, 3, 4, 5, 6, 7, 8, 9)); },
         cat({i16(56), i32(1), i32(2), i32(3), i32(4), i32(5), i32(6), i32(7), i32(8), i32(9)}), 1, 0},
        {"AutoSetChannelEvents", [] { return r(AutoSetChannelEvents(2, kEvents)); },
         "00 39 00 00 00 02 00 00 00 05 00 00 00 06", 1, 0},
        {"AutoSetChannelEvents", [] { return r(AutoSetChannelEvents(0, kEvents)); }, kNothing, 0, 8},
        {"AutoSetChannelEvents", [] { return r(AutoSetChannelEvents(-1, kEvents)); }, kNothing, 0, 8},
        {"AutoSetChannelEvents", [] { return r(AutoSetChannelEvents(2, nullptr)); }, kNothing, 0, 8},
        {"AutoSetParamByteTuples", [] { return r(AutoSetParamByteTuples(1, 2, "c", 4, kBytes, 3)); },
         cat({i16(115), i32(1), i32(2), s("c"), i32(4), blob("AA BB CC", 3), b(false), b(false)}), 1, 0},
        {"AutoSetParamByteTuples", [] { return r(AutoSetParamByteTuples(1, 2, "c", 4, nullptr, 3)); }, kNothing, 0, 8},
        {"AutoSetParamByteTuples", [] { return r(AutoSetParamByteTuples(1, 2, nullptr, 4, kBytes, 3)); }, kNothing, 0,
         8},
        {"AutoSetParamByteTuples", [] { return r(AutoSetParamByteTuples(1, 2, "c", 4, kBytes, 0)); }, kNothing, 0,
         kPrevious},
        {"AutoSetParamByteTuplesExtended",
         [] { return r(AutoSetParamByteTuplesExtended(1, 2, "c", 4, kBytes, 2, true, false)); },
         cat({i16(115), i32(1), i32(2), s("c"), i32(4), blob("AA BB", 2), b(true), b(false)}), 1, 0},
        {"AutoSetParamByteTuplesExtended",
         [] { return r(AutoSetParamByteTuplesExtended(1, 2, kName101.c_str(), 4, kBytes, 2, true, false)); }, kNothing,
         0, 0},

        // Length rules: names of 100 bytes go, 101 are refused with error 0 or 2 by kind.
        {"AutoSetParam", [] { return r(AutoSetParam(1, 2, kName101.c_str(), 4)); }, kNothing, 0, 0},
        {"AutoSetParam", [] { return r(AutoSetParam(1, 2, kName100.c_str(), 4)); },
         cat({i16(1), i32(1), i32(2), s(kName100), i32(4), b(false), b(false)}), 1, 0},
        {"AutoSetParamExtended", [] { return r(AutoSetParamExtended(1, 2, kName101.c_str(), 4, true, true)); },
         kNothing, 0, 0},
        {"AutoSetParamDouble", [] { return r(AutoSetParamDouble(1, 2, kName101.c_str(), 4)); }, kNothing, 0, 0},
        {"AutoSetParamDoubleExtended",
         [] { return r(AutoSetParamDoubleExtended(1, 2, kName101.c_str(), 4, true, true)); }, kNothing, 0, 0},
        {"AutoSetParamInSelection", [] { return r(AutoSetParamInSelection(kName101.c_str(), 4)); }, kNothing, 0, 0},
        {"AutoSetParamInSelectionDouble", [] { return r(AutoSetParamInSelectionDouble(kName101.c_str(), 4)); },
         kNothing, 0, 0},
        {"AutoResetParam", [] { return r(AutoResetParam(1, 2, kName101.c_str())); }, kNothing, 0, 0},
        {"AutoResetParam", [] { return r(AutoResetParam(1, 2, kName100.c_str())); },
         cat({i16(12), i32(1), i32(2), s(kName100)}), 1, 0},
        {"AutoSetParamRelative", [] { return r(AutoSetParamRelative(1, 2, kName101.c_str(), 4)); }, kNothing, 0, 2},
        {"AutoSetParamRelative", [] { return r(AutoSetParamRelative(1, 2, kName100.c_str(), 4)); },
         cat({i16(18), i32(1), i32(2), s(kName100), i32(4)}), 1, 0},
        {"AutoSetParamRelativeDouble", [] { return r(AutoSetParamRelativeDouble(1, 2, kName101.c_str(), 4)); },
         kNothing, 0, 2},
        {"AutoSetParamRelativeInSelection", [] { return r(AutoSetParamRelativeInSelection(kName101.c_str(), 4)); },
         kNothing, 0, 2},
        {"AutoSetParamRelativeInSelectionDouble",
         [] { return r(AutoSetParamRelativeInSelectionDouble(kName101.c_str(), 4)); }, kNothing, 0, 2},
        {"AutoSetSiteIpById", [] { return r(AutoSetSiteIpById(1, kName101.c_str())); }, kNothing, 0, 2},
        {"AutoSetTextProperties", [] { return r(AutoSetTextProperties(1, 2, kName101.c_str(), 4, 5, 6, 7, 8, 9)); },
         kNothing, 0, 2},
        // A byte argument goes as its low byte.
        {"AutoSetTextProperties", [] { return r(AutoSetTextProperties(1, 2, "c", 4, 0x105, 0, 255, 1, 2)); },
         cat({i16(67), i32(1), i32(2), s("c"), i32(4), "05 00 FF 01 02"}), 1, 0},
        {"AutoLoadProject", [] { return r(AutoLoadProject(kPath301.c_str(), "b", true)); }, kNothing, 0, 2},
        {"AutoLoadProject", [] { return r(AutoLoadProject("a", kPath301.c_str(), true)); }, kNothing, 0, 2},
        {"AutoLoadProject", [] { return r(AutoLoadProject(kPath300.c_str(), "b", false)); },
         cat({i16(46), s(kPath300), s("b"), b(false)}), 1, 0},
        {"AutoLoadProject", [] { return r(AutoLoadProject("a", nullptr, false)); }, kNothing, 0, 8},

        // Queries.
        {"AutoGetSiteAttribute", [] { return takeVariant(AutoGetSiteAttribute(1, "a", &g_variant)); },
         cat({i16(319), i32(1), s("a")}), 1, 0, 319, answer(319, cat({"02", i32(7)}))},
        {"AutoGetSiteAttribute", [] { return takeVariant(AutoGetSiteAttribute(1, "a", &g_variant)); },
         cat({i16(319), i32(1), s("a")}), 0, 0, 319, answer(319, cat({"07", i32(7)}))},
        {"AutoGetSiteAttribute", [] { return takeVariant(AutoGetSiteAttribute(1, nullptr, &g_variant)); }, kNothing, 0,
         kPrevious},
        {"AutoGetSiteAttribute", [] { return r(AutoGetSiteAttribute(1, "a", nullptr)); },
         cat({i16(319), i32(1), s("a")}), 0, 0, 319, answer(319, cat({"02", i32(7)}))},
        {"AutoGetSiteIds", [] { return takeVariant(AutoGetSiteIds(&g_variant, &g_a)); }, i16(317), 0, 0, 317,
         answer(317, i32(0))},
        {"AutoGetSiteIds",
         [] {
             // The call stands in a statement of its own because g_a has to be read after it;
             // inside one sum the compiler may take the operands in either order.
             const bool ok = AutoGetSiteIds(&g_variant, &g_a);
             // Two ids give 1 + 10 * 2 = 21, so the row checks the count as well as the success. A
             // count of 0 in the answer makes the call fail with the error 0, as the row above
             // expects.
             return takeVariant(ok) + (ok ? 10 * g_a : 0);
         },
         i16(317), 21, 0, 317, answer(317, cat({i32(2), blob("01 00 00 00 02 00 00 00", 8)}))},
        {"AutoGetSiteIds", [] { return takeVariant(AutoGetSiteIds(nullptr, &g_a)); }, kNothing, 0, kPrevious},
        {"AutoGetSiteIdsEffective", [] { return takeVariant(AutoGetSiteIdsEffective(&g_variant, nullptr)); }, kNothing,
         0, kPrevious},
        {"AutoGetSiteIdsEffective", [] { return takeVariant(AutoGetSiteIdsEffective(&g_variant, &g_a)); }, i16(400), 1,
         0, 400, answer(400, cat({i32(1), blob("09 00 00 00", 4)}))},
        {"AutoGetSiteType", [] { return takeText(AutoGetSiteType(3, &g_text)); }, cat({i16(318), i32(3)}), 2, 0, 318,
         answer(318, s("abc"))},
        {"AutoGetSiteType", [] { return r(AutoGetSiteType(3, nullptr)); }, kNothing, 0, kPrevious},
        {"AutoGetThumbnailByItemIndex",
         [] {
             // The answer holds width, height and a byte block. The result below is formed from
             // the globals, so this one call has to finish and fill them first.
             const bool ok = AutoGetThumbnailByItemIndex(4, &g_a, &g_b, &g_variant);
             // Width 2 and height 3 give 1 + 10 * 2 + 100 * 3 = 321; exchanged, they would give
             // 231. The next row has the same sizes with an empty block, and the call then fails
             // although both sizes came.
             return takeVariant(ok) + (ok ? 10 * g_a + 100 * g_b : 0);
         },
         cat({i16(163), i32(4)}), 321, 0, 163, answer(163, cat({i32(2), i32(3), blob("AA BB", 2)}))},
        {"AutoGetThumbnailByItemIndex",
         [] { return takeVariant(AutoGetThumbnailByItemIndex(4, &g_a, &g_b, &g_variant)); }, cat({i16(163), i32(4)}), 0,
         0, 163, answer(163, cat({i32(2), i32(3), i32(0)}))},
        {"AutoGetThumbnailByItemIndex",
         [] { return takeVariant(AutoGetThumbnailByItemIndex(4, nullptr, &g_b, &g_variant)); }, kNothing, 0, 8},
        {"AutoGetThumbnailByPath", [] { return takeVariant(AutoGetThumbnailByPath("p", &g_a, &g_b, &g_variant)); },
         cat({i16(162), u("p")}), 1, 0, 162, answer(162, cat({i32(2), i32(3), blob("AA", 1)}))},
        {"AutoGetThumbnailByPath", [] { return takeVariant(AutoGetThumbnailByPath(nullptr, &g_a, &g_b, &g_variant)); },
         kNothing, 0, 8},
        {"AutoGetThumbnailByPath", [] { return takeVariant(AutoGetThumbnailByPath("p", &g_a, &g_b, nullptr)); },
         kNothing, 0, 8},
        {"AutoGetTreeItemInfo",
         [] {
             // A plain struct is filled here in place of a variant, so nothing needs freeing after
             // the call.
             const bool ok = AutoGetTreeItemInfo(7, &g_item);
             // The 3 in front of the two texts gives 1 + 10 * 3 = 31. A failed call yields 0,
             // whatever an earlier row left in g_item.
             return ok ? 1 + 10 * g_item.value : 0;
         },
         cat({i16(151), i32(7)}), 31, 0, 151, answer(151, cat({i32(3), u("n"), u("k")}))},
        {"AutoGetTreeItemInfo", [] { return r(AutoGetTreeItemInfo(7, nullptr)); }, kNothing, 0, 8},
        {"AutoGetWatchedFolderPropertyValue",
         [] { return takeFlag(AutoGetWatchedFolderPropertyValue("p", 2, &g_flag)); }, cat({i16(310), s("p"), i32(2)}),
         11, 0, 310, answer(310, b(true))},
        {"AutoGetWatchedFolderPropertyValue",
         [] { return takeFlag(AutoGetWatchedFolderPropertyValue("p", 2, &g_flag)); }, cat({i16(310), s("p"), i32(2)}),
         0, 1, 310, FakeMediaServer::silence()},
        {"AutoGetWatchedFolderPropertyValue",
         [] { return takeFlag(AutoGetWatchedFolderPropertyValue(nullptr, 2, &g_flag)); }, kNothing, 0, 8},
        {"AutoGetWatchedFolderPropertyValue", [] { return r(AutoGetWatchedFolderPropertyValue("p", 2, nullptr)); },
         kNothing, 0, 8},
        {"AutoGetWatchedFolderPropertyValueByTreeItem",
         [] { return takeFlag(AutoGetWatchedFolderPropertyValueByTreeItem(1, 2, &g_flag)); },
         cat({i16(311), i32(1), i32(2)}), 10, 0, 311, answer(311, b(false))},
        {"AutoGetWatchedFolderPropertyValueByTreeItem",
         [] { return r(AutoGetWatchedFolderPropertyValueByTreeItem(1, 2, nullptr)); }, kNothing, 0, 8},
        {"AutoGetYawPitchRoll",
         [] {
             // A missing pointer is refused: the row after this one passes null for the pitch, and
             // the call then sends nothing and leaves the last error alone.
             const bool ok = AutoGetYawPitchRoll(1, 2, true, &g_yaw, &g_pitch, &g_roll);
             // One decimal place per angle: 1, 2 and 3 give 1 + 10 + 200 + 3000 = 3211, so
             // exchanged angles change the number. The sum is a double until the cast, and the
             // small whole angles of the answer are exact in it.
             return ok ? 1 + static_cast<long long>(10 * g_yaw + 100 * g_pitch + 1000 * g_roll) : 0;
         },
         cat({i16(324), i32(1), i32(2), b(true)}), 3211, 0, 324, answer(324, cat({dbl(1), dbl(2), dbl(3)}))},
        {"AutoGetYawPitchRoll", [] { return r(AutoGetYawPitchRoll(1, 2, true, &g_yaw, nullptr, &g_roll)); }, kNothing,
         0, kPrevious},
        {"AutoIsLayerReallySelected", [] { return r(AutoIsLayerReallySelected(1, 2)); }, cat({i16(74), i32(1), i32(2)}),
         0, 0, 74, answer(74, "02")},
        {"AutoIsLayerReallySelected", [] { return r(AutoIsLayerReallySelected(1, 2)); }, cat({i16(74), i32(1), i32(2)}),
         1, 0, 74, answer(74, "01")},
        {"AutoIsSiteConnected", [] { return r(AutoIsSiteConnected(4)); }, cat({i16(109), i32(4)}), 1, 0, 109,
         answer(109, "01"), 0, 6},
        {"AutoIsSiteConnected", [] { return r(AutoIsSiteConnected(4)); }, cat({i16(109), i32(4)}), 0, 6, 109,
         FakeMediaServer::silence(), 0, 6},
        {"AutoKioskGetState", [] { return r(AutoKioskGetState(&g_kiosk)); }, i16(362), 1, 0, 362,
         answer(362, cat({i32(1), "01 00", i32(4), i32(5), i32(6), i32(7), i32(8), i32(9), i32(10), i32(11), i32(12),
                          i32(13)}))},
        {"AutoKioskGetState", [] { return r(AutoKioskGetState(nullptr)); }, kNothing, 0, 8},
    };
}

// Both runs and the export check take their rows from here, so a command added to either table is
// covered by all three. The list is built anew on each call and belongs to the caller. A command
// may have rows in both tables, as AutoSetParamDouble and AutoSetContentId have, so the number of
// rows is not the number of commands.
std::vector<Row> thirdTable() {
    // Several exports share one command number and differ in a constant, which these rows pin
    // down. AutoAddSublayer and AutoRemoveSublayers both send 275, with 1 and 2 as the third
    // number. The graphic and video forms of layer removal send 97 with 01 and 00, and the jog
    // shuttle and fader switches send 117 with the first flag true and false.
    // AutoSendMouseInputFirstPass is AutoSendMouseInput with a last flag of true. A wrong constant
    // would turn one command into its sibling, so a change to one belongs in its row too.
    std::vector<Row> rows = plainRows();
    // Binding a reference to the elements of the temporary list is allowed, as the loop keeps the
    // list alive to its end, and moving saves copying the stored calls. Among these rows are the
    // narrowing cases: AutoSetContentId sends its numbers in two bytes, so 70000 - 65536 = 4464
    // goes as 11 70 and -1 as FF FF, and AutoSetTextProperties sends 0x105 as 05.
    for (Row& row : specialRows())
        rows.push_back(std::move(row));
    return rows;
}

}  // namespace

// Error numbers follow the command here and not one common rule. A null text gives 8 for
// AutoSetParam but leaves the old number for AutoRenameCue; a name of 101 bytes gives 0 for the
// AutoSetParam kinds and 2 for the AutoSetParamRelative kinds. A failure can thus come with 0 or
// with an unchanged number, and the rows fix the result beside the error, since the error alone
// does not tell whether the call went through.
TEST_F(CommandTable, ThirdTableBodiesResultsAndErrors) {
    // Needed before the first row: takeVariant clears g_variant even when the call failed and
    // stored nothing, and VariantClear expects a variant that has been initialised.
    VariantInit(&g_variant);
    // For the query rows the command number and reply at the end script the fake server. Unusual
    // replies are among them: the byte 02 does not count as true for AutoIsLayerReallySelected,
    // and the type byte 07 makes AutoGetSiteAttribute fail with the error 0. Silence gives two
    // queries different errors, 1 for AutoGetWatchedFolderPropertyValue and 6 for
    // AutoIsSiteConnected.
    runConnected(thirdTable());
}

TEST_F(CommandTable, EveryThirdTableCommandFailsWithOneUnconnected) {
    VariantInit(&g_variant);
    // The same list serves again, replies included. The rows of AutoIsSiteConnected carry two
    // further values at their end, 0 and 6, which the other rows leave at their defaults; a new
    // row that needs them has to give the reply fields before them too.
    runUnconnected(thirdTable());
}

// The whole packet of a setter: the header counts the 29 body bytes, and its checksum is
// version + domain + length + connection id + kind, mod 255.
TEST_F(CommandTable, ADoubleParameterGoesInOnePacketOfTwentyNineBodyBytes) {
    // ASSERT, because without a connection the lines below would wait for a packet that cannot
    // come.
    ASSERT_TRUE(AutoInitializeTCP("127.0.0.1", 0, false));
    // Connecting may already have put packets on record, so the new one is found by its index and
    // not assumed to be the first.
    const size_t before = server->packets().size();
    // The body has 2 bytes of command number, 4 and 4 for the two numbers, 2 + 7 for Opacity, 8
    // for the double and 2 flags, together 29.
    ASSERT_TRUE(AutoSetParamDouble(1, 2, "Opacity", 1.0));
    // The server's record has to hold the packet before it is indexed; reading packets()[before]
    // too early would go past the end of the list.
    ASSERT_TRUE(server->waitForPackets(before + 1));
    const FakeMediaServer::Packet packet = server->packets()[before];
    // The expected bytes below contain the connection id 1, also as part of the checksum, so with
    // another id the comparison could not hold and the test stops here.
    ASSERT_EQ(packet.connectionId, 1u);
    EXPECT_EQ(packet.body.size(), 29u);
    // Taken from the newest connection, the one opened last, since the raw bytes are asked for by
    // connection.
    const std::string wire = TessalyTest::hex(server->tcpBytes(server->tcpConnections() - 1));
    // The length 29 is 00 1D, and the checksum is 1 + 0 + 29 + 1 + 0 = 31, so 1F. The packet is
    // searched for within the stream and not compared with all of it, because bytes sent earlier
    // on the connection may stand in front.
    EXPECT_NE(wire.find("57 51 58 4A 01 00 00 00 00 00 1D 00 00 00 01 00 1F 00 54 00 00 00 01 00 00 00 02 00 07 4F 70 "
                        "61 63 69 74 79 00 00 00 00 00 00 F0 3F 00 00"),
              std::string::npos)
        << wire;
}

// The first byte of the answer names the value's type and decides both the variant's type number
// and the member that is filled. The cases go through these type bytes one by one, and a last
// answer with the type byte 07 shows what a refused type leaves behind.
TEST_F(CommandTable, SiteAttributesBecomeTypedVariants) {
    ASSERT_TRUE(AutoInitializeTCP("127.0.0.1", 0, false));
    struct Case {
        std::string answer;
        VARTYPE type;
        // One function per case, because the value sits in a different member of the variant's
        // union for each type; reading another member would compare bytes that do not belong to
        // the value.
        std::function<bool(const VARIANT&)> holds;
    };
    // As variant types 17 is VT_UI1, 2 VT_I2, 3 VT_I4, 20 VT_I8, 11 VT_BOOL, 4 VT_R4, 5 VT_R8 and
    // 8 VT_BSTR. Whole numbers come highest byte first, so FF FE is -2 and 00 00 00 01 00 00 00 02
    // is 4294967296 + 2. The float and the double come lowest byte first; the float 1.5 is 00 00
    // C0 3F, and four more bytes follow it in the answer. The text is counted in UTF-8 bytes, C3
    // A9 being two, but becomes one UTF-16 unit, 00E9.
    const Case cases[] = {
        {"00 FE", 17, [](const VARIANT& v) { return v.bVal == 0xFE; }},
        {"01 FF FE", 2, [](const VARIANT& v) { return v.iVal == -2; }},
        {"02 " + i32(-70000), 3, [](const VARIANT& v) { return v.lVal == -70000; }},
        {"03 00 00 00 01 00 00 00 02", 20, [](const VARIANT& v) { return v.llVal == 4294967298LL; }},
        {"04 01", 11, [](const VARIANT& v) { return v.boolVal == VARIANT_TRUE; }},
        {"04 00", 11, [](const VARIANT& v) { return v.boolVal == VARIANT_FALSE; }},
        {"05 00 00 C0 3F 00 00 00 00", 4, [](const VARIANT& v) { return v.fltVal == 1.5f; }},
        {"06 " + dbl(-2.25), 5, [](const VARIANT& v) { return v.dblVal == -2.25; }},
        {"08 00 02 C3 A9", 8,
         [](const VARIANT& v) { return v.bstrVal && SysStringLen(v.bstrVal) == 1 && v.bstrVal[0] == 0x00E9; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Fresh for each case, so the type checked below comes from this call and not from the
        // case before.
        VARIANT value;
        VariantInit(&value);
        // The reply has to be set before the call, because the call returns with the answer
        // already read.
        server->setNextReply(319, FakeMediaServer::echo(319, TessalyTest::bytes(c.answer)));
        // ASSERT stops the test before the checks look into a variant that was not filled.
        ASSERT_TRUE(AutoGetSiteAttribute(1, "a", &value));
        EXPECT_EQ(AutoGetLastError(), 0);
        EXPECT_EQ(value.vt, c.type);
        // VARIANT_TRUE is -1 and not 1, so the boolean cases compare with the constants: a stored
        // 1 would be true in C++ and still fail here, as it would for a caller that compares with
        // VARIANT_TRUE.
        EXPECT_TRUE(c.holds(value));
        // Frees the string of the last case; for plain numbers it just empties the variant. It
        // must follow the check above, which still reads the string.
        VariantClear(&value);
    }
    VARIANT value;
    VariantInit(&value);
    server->setNextReply(319, FakeMediaServer::echo(319, TessalyTest::bytes("07 01")));
    // A known number is put in first, so that the 0 read afterwards is the call's own doing: the
    // query resets the error even though it then gives up on the type byte.
    AU_Output::Instance().SetLastError(kPrevious);
    // An answer did arrive, so the library reports no error number; a caller can tell this failure
    // by the false result and the empty variant.
    EXPECT_FALSE(AutoGetSiteAttribute(1, "a", &value));
    EXPECT_EQ(AutoGetLastError(), 0);
    EXPECT_EQ(value.vt, VT_EMPTY);
}

TEST_F(CommandTable, SiteIdsAndThumbnailsBecomeSafeArrays) {
    ASSERT_TRUE(AutoInitializeTCP("127.0.0.1", 0, false));
    // The two queries share the answer's layout and the way it becomes an array, and differ in the
    // command number, 317 or 400. The loop holds both to the same checks.
    for (const int16_t code : {int16_t(317), int16_t(400)}) {
        SCOPED_TRACE(code);
        VARIANT ids;
        VariantInit(&ids);
        int32_t count = 0;
        // The count 2 and the block length 8 come highest byte first, but the ids inside the block
        // lowest byte first, 01 00 00 00 being 1. Read in the wrong order that id would be
        // 16777216, which the element check below would catch.
        server->setNextReply(code, FakeMediaServer::echo(code, TessalyTest::bytes("00 00 00 02 00 00 00 08 01 00 00 "
                                                                                  "00 02 00 00 00")));
        ASSERT_TRUE(code == 317 ? AutoGetSiteIds(&ids, &count) : AutoGetSiteIdsEffective(&ids, &count));
        // VT_ARRAY is 8192 and VT_I4 is 3, together 8195. The receiver of the variant finds the
        // element type in this number.
        EXPECT_EQ(ids.vt, 8195);
        EXPECT_EQ(count, 2);
        // Started at -1, so that bounds which were never written do not pass for 0 and 1.
        int32_t low = -1, high = -1;
        SafeArrayGetLBound(ids.parray, 1, &low);
        SafeArrayGetUBound(ids.parray, 1, &high);
        EXPECT_EQ(low, 0);
        EXPECT_EQ(high, 1);
        // The ids in the answer are 1 and 2, so an element is its index plus one. The index is
        // passed by address, as SafeArrayGetElement takes an array with one index per dimension.
        for (int32_t index = 0; index < 2; ++index) {
            int32_t element = 0;
            SafeArrayGetElement(ids.parray, &index, &element);
            EXPECT_EQ(element, index + 1);
        }
        // Destroys the array that the query made. The filled variant belongs to the caller, so a
        // query that succeeds needs this once its elements have been read.
        VariantClear(&ids);
    }

    VARIANT pixels;
    VariantInit(&pixels);
    int32_t width = 0, height = 0;
    // Three bytes come with a picture of 2 by 3. The call hands the block on as it came and does
    // not hold its length against the two sizes, so the array's length and the sizes are separate
    // facts for a caller.
    server->setNextReply(162,
                         FakeMediaServer::echo(162, TessalyTest::bytes(cat({i32(2), i32(3), blob("AA BB CC", 3)}))));
    ASSERT_TRUE(AutoGetThumbnailByPath("p", &width, &height, &pixels));
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 3);
    // The sum of 8192 for VT_ARRAY and 17 for VT_UI1, an array of single bytes.
    EXPECT_EQ(pixels.vt, 8209);
    int32_t high = -1;
    // The upper bound is the last index and not the length, so three bytes give 2.
    SafeArrayGetUBound(pixels.parray, 1, &high);
    EXPECT_EQ(high, 2);
    for (int32_t index = 0; index < 3; ++index) {
        uint8_t byte = 0;
        SafeArrayGetElement(pixels.parray, &index, &byte);
        EXPECT_EQ(byte, kBytes[index]);
    }
    VariantClear(&pixels);

    // A blob longer than the answer reads empty: no array.
    server->setNextReply(163, FakeMediaServer::echo(163, TessalyTest::bytes(cat({i32(2), i32(3), i32(1000), "AA"}))));
    // pixels was cleared above, so VT_EMPTY after this call means that nothing was stored in it.
    // The call fails just as it does for the table's thumbnail with the block length 0.
    EXPECT_FALSE(AutoGetThumbnailByItemIndex(1, &width, &height, &pixels));
    EXPECT_EQ(pixels.vt, VT_EMPTY);
}

TEST_F(CommandTable, KioskStateFillsItsWordsInTheAnswersOrder) {
    ASSERT_TRUE(AutoInitializeTCP("127.0.0.1", 0, false));
    KioskStateStruct state;
    // -7 does not occur in the answer, so a word that still holds it afterwards was not written.
    for (int32_t& word : state.words)
        word = -7;
    // The first number is followed by two single bytes, 02 and 00, and then by ten numbers, 4 to
    // 13. Their values differ, so each word can be traced back to its place in the answer.
    server->setNextReply(
        362, FakeMediaServer::echo(362, TessalyTest::bytes(cat({i32(1), "02 00", i32(4), i32(5), i32(6), i32(7), i32(8),
                                                                i32(9), i32(10), i32(11), i32(12), i32(13)}))));
    ASSERT_TRUE(AutoKioskGetState(&state));
    // The words do not lie in the order of the answer: 4 goes to word 0 and 5 to the last, word
    // 14, while 6 to 9 fill words 5 to 8 and 10 to 13 fill words 10 to 13. Words 4 and 9 keep
    // their -7, so they hold whatever the caller had put there and must not be read as answered.
    // No word holds a 2, so the byte 02 is not passed on as it is.
    const int32_t expected[15] = {4, 1, 0, 1, -7, 6, 7, 8, 9, -7, 10, 11, 12, 13, 5};
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(state.words[i], expected[i]) << "word " << i;
}

TEST_F(CommandTable, TreeItemTextsAreCutToTheirFields) {
    ASSERT_TRUE(AutoInitializeTCP("127.0.0.1", 0, false));
    // The guard lies directly behind the item, as char needs no alignment, so a write that runs
    // past the item's end changes it.
    struct Guarded {
        ProjectTreeItemStruct item;
        char guard[16];
    } guarded;
    // Filled with a byte that is neither zero nor x. A missing terminator is then not hidden by
    // zeros that were there before, and a touched guard shows.
    std::memset(&guarded, 0x5A, sizeof guarded);
    // 2000 letters are longer than either field, and the same text is sent for both, so the two
    // different limits are seen side by side.
    const std::string longText = u(std::string(2000, 'x'));
    const size_t before = server->packets().size();
    server->setNextReply(151, FakeMediaServer::echo(151, TessalyTest::bytes(cat({i32(9), longText, longText}))));
    ASSERT_TRUE(AutoGetTreeItemInfo(-3, &guarded.item));
    // A negative item number goes out unchanged in its four bytes. The packet is read without
    // waitForPackets, unlike that of a setter, because the query has already had its answer to it.
    EXPECT_EQ(TessalyTest::hex(server->packets()[before].body), cat({i16(151), i32(-3)}));
    EXPECT_EQ(guarded.item.value, 9);
    // The fields have 1024 and 256 bytes, and the last one of each is kept for the terminating
    // zero, so 1023 and 255 letters remain. The std::string constructor stops at that zero and
    // would run on without it.
    EXPECT_EQ(std::string(guarded.item.text), std::string(1023, 'x'));
    EXPECT_EQ(std::string(guarded.item.text2), std::string(255, 'x'));
    // The length is given explicitly, because the guard has no zero to end it.
    EXPECT_EQ(std::string(guarded.guard, sizeof guarded.guard), std::string(sizeof guarded.guard, '\x5A'));

    // Short texts leave zeros behind them.
    server->setNextReply(151, FakeMediaServer::echo(151, TessalyTest::bytes(cat({i32(1), u("ab"), u("c")}))));
    // The struct is used again, still full of x from the call before, so the short texts have to
    // bring their own terminating zero to compare equal.
    ASSERT_TRUE(AutoGetTreeItemInfo(1, &guarded.item));
    EXPECT_STREQ(guarded.item.text, "ab");
    EXPECT_EQ(guarded.item.text[1023], '\0');
    EXPECT_STREQ(guarded.item.text2, "c");
    EXPECT_EQ(guarded.item.text2[255], '\0');
}

// Every query: a refusal by the server leaves its number, an answer of another code 7, and the
// query's failure value either way; nothing is handed out.
TEST_F(CommandTable, EveryQueryFailsWithTheServersNumberOrSeven) {
    ASSERT_TRUE(AutoInitializeTCP("127.0.0.1", 0, false));
    // Gives the check on g_variant below a defined start: VT_EMPTY here, and still VT_EMPTY after
    // both failures of each query.
    VariantInit(&g_variant);
    // A query is described by its command number and a call that gives back the plain result. The
    // number must be the one that the call sends, as the two replies are set for that number.
    struct Query {
        const char* name;
        int16_t code;
        std::function<bool()> call;
    };
    // The same 13 queries that the table lists with a reply. The arguments are good ones in each,
    // because a refused argument would end the call before the server's reply matters. A new query
    // needs a line here as well as its rows in the table.
    const Query queries[] = {
        {"AutoGetSiteAttribute", 319, [] { return AutoGetSiteAttribute(1, "a", &g_variant); }},
        {"AutoGetSiteIds", 317, [] { return AutoGetSiteIds(&g_variant, &g_a); }},
        {"AutoGetSiteIdsEffective", 400, [] { return AutoGetSiteIdsEffective(&g_variant, &g_a); }},
        {"AutoGetSiteType", 318, [] { return AutoGetSiteType(1, &g_text); }},
        {"AutoGetThumbnailByItemIndex", 163, [] { return AutoGetThumbnailByItemIndex(1, &g_a, &g_b, &g_variant); }},
        {"AutoGetThumbnailByPath", 162, [] { return AutoGetThumbnailByPath("p", &g_a, &g_b, &g_variant); }},
        {"AutoGetTreeItemInfo", 151, [] { return AutoGetTreeItemInfo(1, &g_item); }},
        {"AutoGetWatchedFolderPropertyValue", 310, [] { return AutoGetWatchedFolderPropertyValue("p", 1, &g_flag); }},
        {"AutoGetWatchedFolderPropertyValueByTreeItem", 311,
         [] { return AutoGetWatchedFolderPropertyValueByTreeItem(1, 2, &g_flag); }},
        {"AutoGetYawPitchRoll", 324, [] { return AutoGetYawPitchRoll(1, 2, false, &g_yaw, &g_pitch, &g_roll); }},
        {"AutoIsLayerReallySelected", 74, [] { return AutoIsLayerReallySelected(1, 2); }},
        {"AutoIsSiteConnected", 109, [] { return AutoIsSiteConnected(1); }},
        {"AutoKioskGetState", 362, [] { return AutoKioskGetState(&g_kiosk); }},
    };
    for (const Query& query : queries) {
        SCOPED_TRACE(query.name);
        // Here the server itself refuses. Its number 42 comes through as the last error unchanged,
        // which keeps this failure apart from those that the library finds by itself.
        server->setNextReply(query.code, FakeMediaServer::error(42));
        EXPECT_FALSE(query.call());
        EXPECT_EQ(AutoGetLastError(), 42);
        // Now an answer arrives but carries the command number 0, which none of these queries
        // sends. Its contents must not be read as the awaited answer, and the library reports its
        // own number 7.
        server->setNextReply(query.code, FakeMediaServer::code(0));
        EXPECT_FALSE(query.call());
        EXPECT_EQ(AutoGetLastError(), 7);
        // Checked inside the loop, after both failures, so that the name in the trace tells which
        // query stored something. For queries without a variant or a text the checks hold as well,
        // since those leave the two globals alone.
        EXPECT_EQ(g_variant.vt, VT_EMPTY);
        EXPECT_EQ(g_text, nullptr);
    }
}

// The table has rows for all 226 commands of the third group, each exported by the library.
TEST(CommandCatalogue, TheSharedLibraryExportsEveryThirdTableRow) {
    // A command has one row per case and may appear in both tables; the set counts each name once.
    // AutoResetSerialLink and AutoResetTCPDevice count as two, although the library gives them one
    // address.
    std::set<std::string> names;
    for (const Row& row : thirdTable())
        names.insert(row.name);
    // Without the count, a command whose rows were left out would simply not be looked up, and the
    // loop below would pass over it in silence.
    EXPECT_EQ(names.size(), 226u);
    // The calls in the table are bound when the test is built. dlsym asks the loaded library by
    // the plain name, to which a hidden export or one with a C++ mangled name would not answer.
    void* library = ::dlopen(TESSALY_AUTOMATION_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    // EXPECT and not ASSERT inside the loop, so that one run lists all the missing names.
    for (const std::string& name : names)
        EXPECT_NE(::dlsym(library, name.c_str()), nullptr) << name;
    EXPECT_EQ(::dlclose(library), 0);
}
