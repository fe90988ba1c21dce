/*
 * Checks the query and command exports against a fake media server, comparing the exact request
 * bytes, the return value and the last error. One table of rows drives three tests: connected,
 * unconnected, and a lookup of the row names in the built shared library. The rows' calls write
 * into file-level out arguments, and small helpers fold what arrived into the single number a row
 * can compare. The later tests queue a hand-made reply, call one export and inspect the record,
 * variant or string it filled field by field. A reply has to be queued before the call that
 * consumes it, and after the connection is up.
 */
#include "automation/exports/CommandExports2.h"

#include "CommandTable.h"

#include "automation/client/AU_Output.h"
#include "FakeMediaServer.h"
#include "TessalyTestSupport.h"
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using PlyraTest::FakeMediaServer;

namespace {

using namespace CommandTableTest;

// These out arguments live at file level because the row lambdas capture nothing and run long
// after the function that built them has returned. They keep their contents from row to row and
// from test to test, so a row that folds them into its result has to clear them first.
BSTR g_text = nullptr;
VARIANT g_variant;
int32_t g_a = 0, g_b = 0, g_count = 0;
bool g_flag = false;
TimeStruct g_time;
SelectedLayerStruct g_layer;
TreeItemInfoStruct g_item;
ParamResStruct g_param;
ParamResStruct1 g_param1;
MediaInfoStruct1 g_info;
PlaylistStateStruct g_state1, g_state2;
PlaylistEntryStruct g_entry;
TimeCueInfoStruct g_cue;
MediaInfoStruct g_oldInfo;
// Rows pass this array with a length of 3, 2 or 1 and expect just that prefix on the wire, so a
// length of 2 sends AA BB. Lengths of 0 and -1 are expected to be refused with nothing sent and
// the last error left as it was.
const uint8_t kBytes[3] = {0xAA, 0xBB, 0xCC};

// The text a BSTR out argument received, freed.
// Out values of earlier rows gone, so that a row's combined result shows only its own.
void reset() {
    // Covers just the numbers and the flag that rows add into a combined result. The string and
    // the variant own memory and are released by takeText and takeVariant instead, while the
    // record globals keep old contents because no row's result reads them.
    g_a = g_b = g_count = 0;
    g_flag = false;
}

// Folds a text query into one number: 0 when the export reported failure, 1 when it succeeded and
// delivered "abc", 2 when it succeeded with another text or none. The 2 makes a wrong text fail a
// row that expects 1, instead of passing as plain success.
long long takeText(bool ok) {
    // The null test has to come before the comparison, since building a u16string from a null
    // pointer is undefined.
    const bool received = ok && g_text && std::u16string(g_text) == u"abc";
    // The string is released whatever the outcome, and freeing a null BSTR does nothing. Resetting
    // the pointer afterwards keeps the next row from comparing or freeing this row's string again.
    SysFreeString(g_text);
    g_text = nullptr;
    return ok ? (received ? 1 : 2) : 0;
}

// Releases whatever array or string the export stored and leaves the variant empty for the next
// row, then passes success on as 1 or 0. The contents go unchecked here; the tests on typed
// variants and arrays further down look at them. VariantClear reads the type field, so the variant
// must have been initialised before the first row runs.
long long takeVariant(bool ok) {
    VariantClear(&g_variant);
    return r(ok);
}

// A byte block on the wire is a four-byte length, most significant byte first, and then the bytes:
// blob("AA BB CC", 3) gives "00 00 00 03 AA BB CC". The length is not worked out from the text, so
// the caller has to keep the two in step.
std::string blob(const std::string& bytesHex, int32_t length) {
    return cat({i32(length), bytesHex});
}

// Doubles travel in the opposite byte order to the integers, which i16 and i32 write most
// significant byte first. That is why they are spelt out as literals here and not built with
// hexOf.
const std::string kDouble25 = "00 00 00 00 00 00 04 40";  // 2.5, least significant byte first
const std::string kDoubleM1 = "00 00 00 00 00 00 F0 BF";  // -1.0

// Keeps one decimal place in the whole-number result of a row: 2.5 becomes 25, and -1.0 becomes
// -10, which is the failure value of the AutoGetPixelsPerUnit row. The cast cuts off further
// digits, so expected values should have at most one.
long long d(double value) {
    return static_cast<long long>(value * 10);
}

// Numbers 1 to 18 around the texts of a playlist entry.
std::string entryAnswer(const std::string& name = "n") {
    // The name can be replaced so that a test can send one far longer than its field. Consecutive
    // numbers are used so that a value landing in the wrong field is recognised by its number.
    std::string answer = cat({i32(1), s(name), s("t")});
    // These sixteen numbers fill four times of four values each. 2 to 5 go to values[1] to
    // values[4] of times[0], and 14 to 17 to those of times[3]; values[0] gets nothing from the
    // wire.
    for (int i = 2; i <= 17; ++i)
        answer += " " + i32(i);
    return cat({answer, i32(18), s("u")});
}

// Numbers 1 to 16 around the two texts of a time cue.
std::string cueAnswer() {
    // The order on the wire is not the order of the record's names. The first four numbers belong
    // to time3, 5 is first, 6 to 9 belong to time, 10 and 11 are second and third, 12 begins time2
    // and 16 is fourth. PlaylistEntriesAndTimeCuesFillTheirRecords checks this mapping.
    return cat({i32(1), i32(2), i32(3), i32(4), i32(5), s("a"), i32(6), i32(7), i32(8), i32(9), i32(10), i32(11),
                s("b"), i32(12), i32(13), i32(14), i32(15), i32(16)});
}

// Builds the rows afresh for each caller. The two-byte command number opens the expected body, and
// a row that queues a reply repeats it as the code to answer. An export may have several rows, for
// instance one for a good call, one for a null argument and one for an error reply. When adding a
// row, give the failure value if it isn't 0: many of the numeric queries return -1 unconnected,
// and the unconnected run compares it.
std::vector<Row> secondTable() {
    // Similar exports differ in how they take a null, so don't copy an expectation from a
    // neighbour. AutoExportCanvasById still sends and leaves the text out of the body;
    // AutoGetFolderExists sends nothing and sets error 8; AutoEncodeFileById sends nothing and
    // leaves the error alone. AutoGetPlaylistEntryByDmxId sends its request and then returns false
    // with error 0. The silent rows also differ from the error rows: AutoGetFolderExists gives 1
    // with error 1 on silence, but 0 with error 5 when the server answers with that error.
    return {
        {"AutoEnablePixelOrientedValues", [] { return r(AutoEnablePixelOrientedValues(true)); },
         cat({i16(375), b(true)}), 1, 0},
        {"AutoEncodeFileById", [] { return r(AutoEncodeFileById(1, 2, "f")); }, cat({i16(230), i32(1), i32(2), s("f")}),
         1, 0},
        {"AutoEncodeFileById", [] { return r(AutoEncodeFileById(1, 2, nullptr)); }, kNothing, 0, kPrevious},
        {"AutoEncodeFileByName", [] { return r(AutoEncodeFileByName("a", "f")); }, cat({i16(228), s("a"), s("f")}), 1,
         0},
        {"AutoEncodeFileToTargetById", [] { return r(AutoEncodeFileToTargetById(1, 2, "f", true, "t")); },
         cat({i16(231), i32(1), i32(2), s("f"), b(true), s("t")}), 1, 0},
        {"AutoEncodeFileToTargetByName", [] { return r(AutoEncodeFileToTargetByName("a", "f", false, "t")); },
         cat({i16(229), s("a"), s("f"), b(false), s("t")}), 1, 0},
        {"AutoExecuteCanvasBinaryCmdByDmxId",
         [] { return r(AutoExecuteCanvasBinaryCmdByDmxId(1, 2, kBytes, 3, false)); },
         cat({i16(328), i32(1), i32(2), blob("AA BB CC", 3)}), 1, 0},
        {"AutoExecuteCanvasBinaryCmdByDmxId",
         [] { return r(AutoExecuteCanvasBinaryCmdByDmxId(1, 2, kBytes, 3, true)); },
         cat({i16(343), i32(1), i32(2), blob("AA BB CC", 3)}), 1, 0, 343, answer(343, "01")},
        {"AutoExecuteCanvasBinaryCmdByDmxId",
         [] { return r(AutoExecuteCanvasBinaryCmdByDmxId(1, 2, kBytes, 0, false)); }, kNothing, 0, kPrevious},
        {"AutoExecuteCanvasBinaryCmdByItemId",
         [] { return r(AutoExecuteCanvasBinaryCmdByItemId(1, kBytes, 2, false)); },
         cat({i16(330), i32(1), blob("AA BB", 2)}), 1, 0},
        {"AutoExecuteCanvasBinaryCmdByItemId", [] { return r(AutoExecuteCanvasBinaryCmdByItemId(1, kBytes, 2, true)); },
         cat({i16(345), i32(1), blob("AA BB", 2)}), 0, 0, 345, answer(345, "00")},
        {"AutoExecuteCanvasBinaryCmdByPath", [] { return r(AutoExecuteCanvasBinaryCmdByPath("p", kBytes, 1, false)); },
         cat({i16(329), s("p"), blob("AA", 1)}), 1, 0},
        {"AutoExecuteCanvasBinaryCmdByPath", [] { return r(AutoExecuteCanvasBinaryCmdByPath("p", kBytes, 1, true)); },
         cat({i16(344), s("p"), blob("AA", 1)}), 1, 0, 344, answer(344, "01")},
        {"AutoExecuteCanvasBinaryCmdByPath", [] { return r(AutoExecuteCanvasBinaryCmdByPath("p", nullptr, 1, true)); },
         kNothing, 0, kPrevious},
        {"AutoExecuteCanvasCmdBlockedByDmxId", [] { return r(AutoExecuteCanvasCmdBlockedByDmxId(1, 2, "c", true)); },
         cat({i16(349), i32(1), i32(2), s("c"), b(true)}), 1, 0, 349, answer(349, "01")},
        {"AutoExecuteCanvasCmdBlockedByItemId", [] { return r(AutoExecuteCanvasCmdBlockedByItemId(1, "c", false)); },
         cat({i16(351), i32(1), s("c"), b(false)}), 1, 0, 351, answer(351, "01")},
        {"AutoExecuteCanvasCmdBlockedByPath", [] { return r(AutoExecuteCanvasCmdBlockedByPath("p", "c", false)); },
         cat({i16(350), s("p"), s("c"), b(false)}), 1, 0, 350, answer(350, "01")},
        {"AutoExecuteCanvasCmdBlockedByPath", [] { return r(AutoExecuteCanvasCmdBlockedByPath("p", nullptr, false)); },
         kNothing, 0, kPrevious},
        {"AutoExecuteCanvasCmdByDmxId", [] { return r(AutoExecuteCanvasCmdByDmxId(1, 2, "c", true)); },
         cat({i16(245), i32(1), i32(2), s("c"), b(true)}), 1, 0},
        {"AutoExecuteCanvasCmdByItemId", [] { return r(AutoExecuteCanvasCmdByItemId(1, "c", true)); },
         cat({i16(247), i32(1), s("c"), b(true)}), 1, 0},
        {"AutoExecuteCanvasCmdByPath", [] { return r(AutoExecuteCanvasCmdByPath("p", "c", true)); },
         cat({i16(246), s("p"), s("c"), b(true)}), 1, 0},
        {"AutoExecuteMeshGeneratedBinaryCmdByDmxId",
         [] { return r(AutoExecuteMeshGeneratedBinaryCmdByDmxId(1, 2, kBytes, 3)); },
         cat({i16(331), i32(1), i32(2), blob("AA BB CC", 3)}), 1, 0},
        {"AutoExecuteMeshGeneratedBinaryCmdByItemId",
         [] { return r(AutoExecuteMeshGeneratedBinaryCmdByItemId(1, kBytes, 3)); },
         cat({i16(333), i32(1), blob("AA BB CC", 3)}), 1, 0},
        {"AutoExecuteMeshGeneratedBinaryCmdByPath",
         [] { return r(AutoExecuteMeshGeneratedBinaryCmdByPath("p", kBytes, -1)); }, kNothing, 0, kPrevious},
        {"AutoExecuteMeshGeneratedBinaryCmdByPath",
         [] { return r(AutoExecuteMeshGeneratedBinaryCmdByPath("p", kBytes, 1)); },
         cat({i16(332), s("p"), blob("AA", 1)}), 1, 0},
        {"AutoExportCanvasById", [] { return r(AutoExportCanvasById(1, 2, "e")); },
         cat({i16(368), i32(1), i32(2), s("e")}), 1, 0},
        {"AutoExportCanvasById", [] { return r(AutoExportCanvasById(1, 2, nullptr)); }, cat({i16(368), i32(1), i32(2)}),
         1, 0},
        {"AutoExportCanvasByName", [] { return r(AutoExportCanvasByName("a", "e")); }, cat({i16(369), s("a"), s("e")}),
         1, 0},
        {"AutoExportCanvasByName", [] { return r(AutoExportCanvasByName("a", nullptr)); }, cat({i16(369), s("a")}), 1,
         0},
        {"AutoExportCanvasByTreeItem", [] { return r(AutoExportCanvasByTreeItem(1, nullptr)); },
         cat({i16(370), i32(1)}), 1, 0},
        {"AutoExportVideo", [] { return r(AutoExportVideo("a", "b", 3, 4, 5, 6, 7, 8, 9, 10, 11)); },
         cat({i16(227), s("a"), s("b"), i32(3), i32(4), i32(5), i32(6), i32(7), i32(8), i32(9), i32(10), i32(11)}), 1,
         0},
        {"AutoGetCanvasDrawCommandsByDmxId", [] { return takeText(AutoGetCanvasDrawCommandsByDmxId(1, 2, &g_text)); },
         cat({i16(248), i32(1), i32(2)}), 1, 0, 248, answer(248, s("abc"))},
        {"AutoGetCanvasDrawCommandsByDmxId", [] { return takeText(AutoGetCanvasDrawCommandsByDmxId(1, 2, nullptr)); },
         kNothing, 0, 8},
        {"AutoGetCanvasDrawCommandsByItemId", [] { return takeText(AutoGetCanvasDrawCommandsByItemId(1, &g_text)); },
         cat({i16(250), i32(1)}), 1, 0, 250, answer(250, s("abc"))},
        {"AutoGetCanvasDrawCommandsByPath", [] { return takeText(AutoGetCanvasDrawCommandsByPath("p", &g_text)); },
         cat({i16(249), s("p")}), 1, 0, 249, answer(249, s("abc"))},
        {"AutoGetClipRemainingTime", [] { return r(AutoGetClipRemainingTime(1, 2, 3, &g_time)); },
         cat({i16(77), i32(1), i32(2), i32(3)}), 1, 0, 77, answer(77, cat({i32(4), i32(5), i32(6), i32(7)}))},
        {"AutoGetClipRemainingTime", [] { return r(AutoGetClipRemainingTime(1, 2, 3, nullptr)); }, kNothing, 0, 8},
        {"AutoGetCompositingPassRenderTargetSize",
         [] {
             // Without this the 640 and 480 of an earlier connected run would still be in the
             // globals, and the unconnected run, which expects a plain 0, would see them in its
             // result.
             reset();
             // Packs three outcomes into one number: success in the millions, the first size in
             // the thousands, the second in the units. An answer of 640 and 480 therefore reads
             // 1640480. The packing stays unambiguous while the second size is below 1000.
             return r(AutoGetCompositingPassRenderTargetSize(1, 2, &g_a, &g_b)) * 1000000 + g_a * 1000 + g_b;
         },
         cat({i16(383), i32(1), i32(2)}), 1640480, 0, 383, answer(383, cat({i32(640), i32(480)}))},
        {"AutoGetCompositingPassRenderTargetSize",
         [] { return r(AutoGetCompositingPassRenderTargetSize(1, 2, &g_a, nullptr)); }, kNothing, 0, kPrevious},
        {"AutoGetContentIsConsistent", [] { return static_cast<long long>(AutoGetContentIsConsistent(1, 2)); },
         cat({i16(127), i32(1), i32(2)}), 3, 0, 127, answer(127, i32(3)), -1},
        {"AutoGetContentIsConsistentByName",
         [] { return static_cast<long long>(AutoGetContentIsConsistentByName("n")); }, cat({i16(128), u("n")}), 0, 0,
         128, answer(128, i32(0)), -1},
        {"AutoGetCueName", [] { return takeText(AutoGetCueName(1, 2, &g_text)); }, cat({i16(277), i32(1), i32(2)}), 1,
         0, 277, answer(277, s("abc"))},
        {"AutoGetDeviceAttribute", [] { return takeVariant(AutoGetDeviceAttribute(1, 2, "a", &g_variant)); },
         cat({i16(322), i32(1), i32(2), s("a")}), 1, 0, 322, answer(322, "04 01")},
        {"AutoGetDeviceAttribute", [] { return takeVariant(AutoGetDeviceAttribute(1, 2, "a", &g_variant)); },
         cat({i16(322), i32(1), i32(2), s("a")}), 0, 0, 322, answer(322, "07 01")},
        {"AutoGetDeviceAttribute", [] { return takeVariant(AutoGetDeviceAttribute(1, 2, nullptr, &g_variant)); },
         kNothing, 0, kPrevious},
        {"AutoGetDeviceIds", [] { return takeVariant(AutoGetDeviceIds(1, &g_variant, &g_count)); },
         cat({i16(320), i32(1)}), 1, 0, 320, answer(320, cat({i32(2), blob("01 00 00 00 02 00 00 00", 8)}))},
        {"AutoGetDeviceIds", [] { return takeVariant(AutoGetDeviceIds(1, &g_variant, &g_count)); },
         cat({i16(320), i32(1)}), 0, 0, 320, answer(320, i32(0))},
        {"AutoGetDeviceName", [] { return takeText(AutoGetDeviceName(1, 2, &g_text)); },
         cat({i16(385), i32(1), i32(2)}), 1, 0, 385, answer(385, s("abc"))},
        {"AutoGetDeviceRenderOutput",
         [] {
             // The next row for this export answers with the same 7 and 8 but an empty block, and
             // expects failure. It leaves the two numbers out of its result, so it needs no
             // clearing.
             reset();
             // Success counts a hundred, the first number ten and the second one, so 178 means
             // that the call succeeded and delivered 7 and 8.
             return takeVariant(AutoGetDeviceRenderOutput(1, 2, &g_a, &g_b, &g_variant)) * 100 + g_a * 10 + g_b;
         },
         cat({i16(403), i32(1), i32(2)}), 178, 0, 403, answer(403, cat({i32(7), i32(8), blob("AA", 1)}))},
        {"AutoGetDeviceRenderOutput",
         [] { return takeVariant(AutoGetDeviceRenderOutput(1, 2, &g_a, &g_b, &g_variant)); },
         cat({i16(403), i32(1), i32(2)}), 0, 0, 403, answer(403, cat({i32(7), i32(8), i32(0)}))},
        {"AutoGetDeviceTreeItemInfo", [] { return r(AutoGetDeviceTreeItemInfo(1, &g_item)); }, cat({i16(372), i32(1)}),
         1, 0, 372, answer(372, cat({i32(4), i32(5), u("t")}))},
        {"AutoGetDeviceType", [] { return takeText(AutoGetDeviceType(1, 2, &g_text)); },
         cat({i16(321), i32(1), i32(2)}), 1, 0, 321, answer(321, s("abc"))},
        {"AutoGetEnableDvoFaderExt", [] { return r(AutoGetEnableDvoFaderExt()); }, cat({i16(116), b(false)}), 1, 0, 116,
         answer(116, "01")},
        {"AutoGetEnableDvoJogShuttle", [] { return r(AutoGetEnableDvoJogShuttle()); }, cat({i16(116), b(true)}), 1, 0,
         116, answer(116, "01")},
        {"AutoGetFolderExists", [] { return r(AutoGetFolderExists("f")); }, cat({i16(382), s("f")}), 0, 0, 382,
         answer(382, "00")},
        {"AutoGetFolderExists", [] { return r(AutoGetFolderExists("f")); }, cat({i16(382), s("f")}), 1, 1, 382,
         FakeMediaServer::silence()},
        {"AutoGetFolderExists", [] { return r(AutoGetFolderExists("f")); }, cat({i16(382), s("f")}), 0, 5, 382,
         FakeMediaServer::error(5)},
        {"AutoGetFolderExists", [] { return r(AutoGetFolderExists(nullptr)); }, kNothing, 0, 8},
        {"AutoGetFolderSpreadsToSite",
         [] {
             reset();
             // The tens digit is the success of the call and the units digit the flag it
             // delivered: 11 is a query that worked and answered yes.
             return r(AutoGetFolderSpreadsToSite("f", 2, &g_flag)) * 10 + g_flag;
         },
         cat({i16(312), s("f"), i32(2)}), 11, 0, 312, answer(312, "01")},
        {"AutoGetFolderSpreadsToSiteByTreeItem", [] { return r(AutoGetFolderSpreadsToSiteByTreeItem(-1, 2, &g_flag)); },
         kNothing, 0, 8},
        {"AutoGetFolderSpreadsToSiteByTreeItem",
         [] {
             // The row for AutoGetFolderSpreadsToSite leaves the flag true, so it has to be
             // cleared before this one.
             reset();
             // Here 10 is expected: the query worked and the answer was no. That is kept apart
             // from 0, which is what a failed query gives.
             return r(AutoGetFolderSpreadsToSiteByTreeItem(1, 2, &g_flag)) * 10 + g_flag;
         },
         cat({i16(313), i32(1), i32(2)}), 10, 0, 313, answer(313, "00")},
        {"AutoGetHostRevisionNumber", [] { return static_cast<long long>(AutoGetHostRevisionNumber()); }, i16(334), 77,
         0, 334, answer(334, i32(77))},
        {"AutoGetIsAutoSpreadEnabled", [] { return static_cast<long long>(AutoGetIsAutoSpreadEnabled()); }, i16(393), 1,
         0, 393, answer(393, "01"), -1},
        {"AutoGetIsFullscreen", [] { return static_cast<long long>(AutoGetIsFullscreen()); }, i16(367), 0, 0, 367,
         answer(367, "00"), -1},
        {"AutoGetMediaHeightByDmxId", [] { return static_cast<long long>(AutoGetMediaHeightByDmxId(1, 2)); },
         cat({i16(254), i32(1), i32(2)}), 1080, 0, 254, answer(254, i32(1080)), -1},
        {"AutoGetMediaHeightByItemId", [] { return static_cast<long long>(AutoGetMediaHeightByItemId(1)); },
         cat({i16(256), i32(1)}), 1080, 0, 256, answer(256, i32(1080)), -1},
        {"AutoGetMediaHeightByPath", [] { return static_cast<long long>(AutoGetMediaHeightByPath("p")); },
         cat({i16(255), s("p")}), -1, 9, 255, FakeMediaServer::error(9), -1},
        {"AutoGetMediaInfo1", [] { return r(AutoGetMediaInfo1(1, &g_info)); }, cat({i16(76), i32(1)}), 1, 0, 76,
         answer(76, cat({i32(1), i32(2), s("a"), s("b"), s("c"), i32(3), i32(4), i32(5), i32(6), i32(7), i32(8), i32(9),
                         i32(0xA5)}))},
        {"AutoGetMediaInfo1", [] { return r(AutoGetMediaInfo1(1, nullptr)); }, kNothing, 0, 8},
        {"AutoGetMediaInfoFromTreeItem", [] { return r(AutoGetMediaInfoFromTreeItem(1, &g_info)); },
         cat({i16(152), i32(1)}), 0, 7, 152, FakeMediaServer::code(151)},
        {"AutoGetMediaTransportMode",
         [] {
             reset();
             // 13 is success together with a delivered mode of 3.
             return r(AutoGetMediaTransportMode(1, 2, &g_a)) * 10 + g_a;
         },
         cat({i16(108), i32(1), i32(2)}), 13, 0, 108, answer(108, i32(3))},
        {"AutoGetMediaWidthByDmxId", [] { return static_cast<long long>(AutoGetMediaWidthByDmxId(1, 2)); },
         cat({i16(251), i32(1), i32(2)}), 1920, 0, 251, answer(251, i32(1920)), -1},
        {"AutoGetMediaWidthByItemId", [] { return static_cast<long long>(AutoGetMediaWidthByItemId(1)); },
         cat({i16(253), i32(1)}), 1920, 0, 253, answer(253, i32(1920)), -1},
        {"AutoGetMediaWidthByPath", [] { return static_cast<long long>(AutoGetMediaWidthByPath("p")); },
         cat({i16(252), s("p")}), 1920, 0, 252, answer(252, i32(1920)), -1},
        {"AutoGetNumMediaInProject", [] { return static_cast<long long>(AutoGetNumMediaInProject()); }, i16(82), 4, 0,
         82, answer(82, i32(4))},
        {"AutoGetNumSelectedLayers", [] { return static_cast<long long>(AutoGetNumSelectedLayers()); }, i16(81), 4, 0,
         81, answer(81, i32(4))},
        {"AutoGetNumTreeItemsInDeviceTree", [] { return static_cast<long long>(AutoGetNumTreeItemsInDeviceTree()); },
         i16(373), 4, 0, 373, answer(373, i32(4))},
        {"AutoGetNumTreeItemsInProject", [] { return static_cast<long long>(AutoGetNumTreeItemsInProject()); },
         i16(150), 4, 0, 150, answer(150, i32(4))},
        {"AutoGetParam", [] { return d(AutoGetParam(1, 2, "n")); }, cat({i16(79), i32(1), i32(2), s("n")}), 25, 0, 79,
         answer(79, kDouble25)},
        {"AutoGetParam", [] { return d(AutoGetParam(1, 2, kName100.c_str())); },
         cat({i16(79), i32(1), i32(2), s(kName100)}), 25, 0, 79, answer(79, kDouble25)},
        {"AutoGetParam", [] { return d(AutoGetParam(1, 2, kName101.c_str())); }, kNothing, 0, 2},
        {"AutoGetParamByteTuples",
         [] {
             reset();
             // 172 breaks down into success, a first number of 7 and a count of 2. The 7 is the
             // number sent ahead of the block, and the 2 is the block's length in bytes, so the
             // two out arguments cannot be swapped unnoticed.
             return takeVariant(AutoGetParamByteTuples(1, 2, "n", &g_a, &g_variant, &g_count)) * 100 + g_a * 10 +
                    g_count;
         },
         cat({i16(132), i32(1), i32(2), u("n")}), 172, 0, 132, answer(132, cat({i32(7), blob("AA BB", 2)}))},
        {"AutoGetParamByteTuples",
         [] { return takeVariant(AutoGetParamByteTuples(1, 2, kName101.c_str(), &g_a, &g_variant, &g_count)); },
         kNothing, 0, 2},
        {"AutoGetParamMedia", [] { return r(AutoGetParamMedia(1, 2, "n", &g_param)); },
         cat({i16(105), i32(1), i32(2), b(true), s("n")}), 1, 0, 105, answer(105, cat({i32(4), i32(5), s("t")}))},
        {"AutoGetParamMedia1", [] { return r(AutoGetParamMedia1(1, 2, "n", &g_param1)); },
         cat({i16(105), i32(1), i32(2), b(true), s("n")}), 1, 1, 105, FakeMediaServer::silence()},
        {"AutoGetParamObject", [] { return r(AutoGetParamObject(1, 2, "n", &g_param)); },
         cat({i16(105), i32(1), i32(2), b(false), s("n")}), 1, 0, 105, answer(105, cat({i32(4), i32(5), s("t")}))},
        {"AutoGetParamObject1", [] { return r(AutoGetParamObject1(1, 2, "n", &g_param1)); },
         cat({i16(105), i32(1), i32(2), b(false), s("n")}), 1, 0, 105,
         answer(105, cat({i32(4), i32(5), s("t"), s("v")}))},
        {"AutoGetParamObject1", [] { return r(AutoGetParamObject1(1, 2, "n", nullptr)); }, kNothing, 0, 8},
        {"AutoGetPixelsPerUnit", [] { return d(AutoGetPixelsPerUnit()); }, i16(392), 25, 0, 392, answer(392, kDouble25),
         -10},
        {"AutoGetPlaylistEntryByDmxId", [] { return r(AutoGetPlaylistEntryByDmxId(1, 2, 3, &g_entry)); },
         cat({i16(193), i32(1), i32(2), i32(3)}), 1, 0, 193, answer(193, entryAnswer())},
        {"AutoGetPlaylistEntryByDmxId", [] { return r(AutoGetPlaylistEntryByDmxId(1, 2, 3, nullptr)); },
         cat({i16(193), i32(1), i32(2), i32(3)}), 0, 0, 193, answer(193, entryAnswer())},
        {"AutoGetPlaylistEntryByItemId", [] { return r(AutoGetPlaylistEntryByItemId(1, 2, &g_entry)); },
         cat({i16(195), i32(1), i32(2)}), 1, 0, 195, answer(195, entryAnswer())},
        {"AutoGetPlaylistEntryByPath", [] { return r(AutoGetPlaylistEntryByPath("p", 2, &g_entry)); },
         cat({i16(194), s("p"), i32(2)}), 1, 0, 194, answer(194, entryAnswer())},
        {"AutoGetPlaylistEntryByPath", [] { return r(AutoGetPlaylistEntryByPath(nullptr, 2, &g_entry)); }, kNothing, 0,
         kPrevious},
        {"AutoGetCurrentTimeCueInfo", [] { return r(AutoGetCurrentTimeCueInfo(1, &g_cue)); }, cat({i16(295), i32(1)}),
         1, 0, 295, answer(295, cueAnswer())},
        {"AutoGetCurrentTimeCueInfo", [] { return r(AutoGetCurrentTimeCueInfo(1, nullptr)); }, kNothing, 0, 8},
        {"AutoGetMediaInfo", [] { return r(AutoGetMediaInfo(1, &g_oldInfo)); }, cat({i16(76), i32(1)}), 1, 0, 76,
         answer(76, cat({i32(1), i32(2), s("a"), s("b"), s("c"), i32(3), i32(4), i32(5), i32(6), i32(7), i32(8), i32(9),
                         i32(0xA5)}))},
        {"AutoGetMediaInfo", [] { return r(AutoGetMediaInfo(1, nullptr)); }, kNothing, 0, 8},
        {"AutoGetPlaylistEntryIndicesByDmxId",
         [] {
             reset();
             // The reply holds 12 bytes, which make three indices of four bytes each, so success
             // and a count of 3 give 13. Unlike the reply to AutoGetDeviceIds, no element count
             // comes ahead of the block; the count can come from its length alone.
             return takeVariant(AutoGetPlaylistEntryIndicesByDmxId(1, 2, &g_variant, &g_count)) * 10 + g_count;
         },
         cat({i16(196), i32(1), i32(2)}), 13, 0, 196, answer(196, blob("01 00 00 00 02 00 00 00 03 00 00 00", 12))},
        {"AutoGetPlaylistEntryIndicesByDmxId",
         [] { return takeVariant(AutoGetPlaylistEntryIndicesByDmxId(1, 2, nullptr, &g_count)); }, kNothing, 0,
         kPrevious},
        {"AutoGetPlaylistEntryIndicesByItemId",
         [] { return takeVariant(AutoGetPlaylistEntryIndicesByItemId(1, &g_variant, &g_count)); },
         cat({i16(198), i32(1)}), 0, 0, 198, answer(198, i32(0))},
        {"AutoGetPlaylistEntryIndicesByPath",
         [] { return takeVariant(AutoGetPlaylistEntryIndicesByPath("p", nullptr, &g_count)); }, cat({i16(197), s("p")}),
         0, 0, 197, answer(197, blob("01 00 00 00", 4))},
        {"AutoGetPlaylistSizeByDmxId", [] { return static_cast<long long>(AutoGetPlaylistSizeByDmxId(1, 2)); },
         cat({i16(190), i32(1), i32(2)}), 6, 0, 190, answer(190, i32(6))},
        {"AutoGetPlaylistSizeByItemId", [] { return static_cast<long long>(AutoGetPlaylistSizeByItemId(1)); },
         cat({i16(192), i32(1)}), 6, 0, 192, answer(192, i32(6))},
        {"AutoGetPlaylistSizeByPath", [] { return static_cast<long long>(AutoGetPlaylistSizeByPath("p")); },
         cat({i16(191), s("p")}), 6, 0, 191, answer(191, i32(6))},
        {"AutoGetPlaylistStateByDmxId",
         [] { return r(AutoGetPlaylistStateByDmxId(1, 2, 3, 4, "n", &g_state1, &g_state2)); },
         cat({i16(325), i32(1), i32(2), i32(3), i32(4), s("n")}), 1, 0, 325, answer(325, i32(0))},
        {"AutoGetPlaylistStateByItemId",
         [] { return r(AutoGetPlaylistStateByItemId(1, 2, 3, "n", &g_state1, nullptr)); }, kNothing, 0, 8},
        {"AutoGetPlaylistStateByItemId",
         [] { return r(AutoGetPlaylistStateByItemId(1, 2, 3, "n", &g_state1, &g_state2)); },
         cat({i16(327), i32(1), i32(2), i32(3), s("n")}), 1, 0, 327, answer(327, i32(0))},
        {"AutoGetPlaylistStateByPath",
         [] { return r(AutoGetPlaylistStateByPath("p", 2, 3, "n", &g_state1, &g_state2)); },
         cat({i16(326), s("p"), i32(2), i32(3), s("n")}), 1, 0, 326, answer(326, i32(0))},
        {"AutoGetProjectPathOnDisc", [] { return takeText(AutoGetProjectPathOnDisc(&g_text)); }, i16(257), 1, 0, 257,
         answer(257, s("abc"))},
        {"AutoGetProjectPathOnDisc", [] { return takeText(AutoGetProjectPathOnDisc(nullptr)); }, kNothing, 0, 8},
        {"AutoGetRemainingTimeUntilNextCue", [] { return r(AutoGetRemainingTimeUntilNextCue(1, &g_time)); },
         cat({i16(78), i32(1)}), 1, 0, 78, answer(78, cat({i32(4), i32(5), i32(6), i32(7)}))},
        {"AutoGetResourceIsConsistentById", [] { return r(AutoGetResourceIsConsistentById(1, 2)); },
         cat({i16(127), i32(1), i32(2)}), 1, 0, 127, answer(127, i32(0))},
        {"AutoGetResourceIsConsistentById", [] { return r(AutoGetResourceIsConsistentById(1, 2)); },
         cat({i16(127), i32(1), i32(2)}), 0, 0, 127, answer(127, i32(3))},
        {"AutoGetResourceIsConsistentByName", [] { return r(AutoGetResourceIsConsistentByName("n")); },
         cat({i16(128), u("n")}), 1, 0, 128, answer(128, i32(0))},
        {"AutoGetResourceIsConsistentByName", [] { return r(AutoGetResourceIsConsistentByName(nullptr)); }, kNothing, 0,
         kPrevious},
        {"AutoGetResourceIsConsistentByTreeItem", [] { return r(AutoGetResourceIsConsistentByTreeItem(1)); },
         cat({i16(296), i32(1)}), 0, 4, 296, FakeMediaServer::error(4)},
        {"AutoGetResourceMetaDataAreValid", [] { return r(AutoGetResourceMetaDataAreValid("p")); },
         cat({i16(398), s("p")}), 1, 0, 398, answer(398, "01")},
        {"AutoGetResourceMetaDataAreValidByDmxId", [] { return r(AutoGetResourceMetaDataAreValidByDmxId(1, 2)); },
         cat({i16(399), i32(1), i32(2)}), 1, 0, 399, answer(399, "01")},
        {"AutoGetSelectedLayer", [] { return r(AutoGetSelectedLayer(1, &g_layer)); }, cat({i16(75), i32(1)}), 1, 0, 75,
         answer(75, cat({i32(4), i32(5)}))},
        {"AutoGetSequenceTime", [] { return r(AutoGetSequenceTime(1, &g_time)); }, cat({i16(73), i32(1)}), 1, 0, 73,
         answer(73, cat({i32(4), i32(5), i32(6), i32(7)}))},
        {"AutoGetSequenceTime", [] { return r(AutoGetSequenceTime(1, nullptr)); }, kNothing, 0, 8},
        {"AutoGetSequenceTransparency", [] { return static_cast<long long>(AutoGetSequenceTransparency(1)); },
         cat({i16(91), i32(1)}), 50, 0, 91, answer(91, i32(50))},
        {"AutoGetSequenceTransportMode", [] { return static_cast<long long>(AutoGetSequenceTransportMode(1)); },
         cat({i16(72), i32(1)}), 2, 0, 72, answer(72, i32(2))},
    };
}

}  // namespace

TEST_F(CommandTable, SecondTableBodiesResultsAndErrors) {
    // The rows pass this variant to VariantClear, which acts on the type it finds, so it has to
    // start out as a valid empty one. Nothing is leaked by initialising it again in the next test,
    // because takeVariant leaves it empty after each use.
    VariantInit(&g_variant);
    runConnected(secondTable());
}

// Goes through the same rows without a connection. Those that expect nothing on the wire are
// skipped, since they are refused for their arguments and not for the missing link. The "One" in
// the name is the last error; the return value is the row's own failure value, such as -1 for
// AutoGetMediaHeightByDmxId.
TEST_F(CommandTable, EverySecondTableCommandFailsWithOneUnconnected) {
    VariantInit(&g_variant);
    runUnconnected(secondTable());
}

// Loads the built library and looks the rows up by name, which catches an export that compiles and
// links into the tests but is hidden or mangled in the library. It needs neither the server nor
// the fixture, because the rows' calls are never run here.
TEST(CommandCatalogue, TheSharedLibraryExportsEverySecondTableRow) {
    // RTLD_NOW resolves the library's undefined functions at load time, so a missing one fails
    // here and not at some later call. RTLD_LOCAL keeps the library's symbols from serving other
    // libraries loaded afterwards.
    void* library = ::dlopen(TESSALY_AUTOMATION_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    // The row's name is used as the symbol itself, so it must match the export letter for letter.
    // An export with several rows is just looked up again.
    for (const Row& row : secondTable())
        EXPECT_NE(::dlsym(library, row.name), nullptr) << row.name;
    EXPECT_EQ(::dlclose(library), 0);
}

namespace {

// Turns the hexadecimal pairs into the raw bytes that the fake server sends. The row table goes
// through answer instead, which does the same conversion and adds the command number.
std::string payload(std::initializer_list<std::string> parts) {
    return TessalyTest::bytes(cat(parts));
}

}  // namespace

TEST_F(CommandTable, MediaInfoJoinsTheThirdAndFirstTextsAndSplitsTheFlags) {
    ASSERT_TRUE(AutoInitializeTCP("127.0.0.1", 0, false));
    MediaInfoStruct1 info;
    // The fill pattern shows which fields the export writes. One that it leaves alone still reads
    // 0x5A in every byte afterwards.
    std::memset(&info, 0x5A, sizeof info);
    server->setNextReply(76, FakeMediaServer::echo(76, payload({i32(1), i32(2), s("a"), s("b"), s("c"), i32(3), i32(4),
                                                                i32(5), i32(6), i32(7), i32(8), i32(9), i32(0xA5)})));
    ASSERT_TRUE(AutoGetMediaInfo1(1, &info));
    EXPECT_EQ(info.first, 1);
    EXPECT_EQ(info.second, 2);
    EXPECT_STREQ(info.text, "b");
    // The joined field is the third text followed directly by the first, with no separator: "c"
    // and "a" give "ca". The second text, "b", has a field of its own.
    EXPECT_STREQ(info.joined, "ca");
    // The text is a single character and the record was filled with 0x5A, so a zero this far in
    // means that the export clears the end of the field and doesn't stop at the terminator.
    EXPECT_EQ(info.text[1023], 0);
    EXPECT_EQ(info.values[0], 3);
    EXPECT_EQ(info.values[2], 5);
    EXPECT_EQ(info.unused, 0x5A5A5A5A);  // not the server's
    EXPECT_EQ(info.more[0], 6);
    EXPECT_EQ(info.more[3], 9);
    // 0xA5 is 1010 0101 in binary, so bits 0, 2, 5 and 7 are set. Each flag field holds the value
    // of its bit and not a plain 1, which gives 1, 4, 32 and 128 in those places and 0 elsewhere.
    const int32_t flags[8] = {1, 0, 4, 0, 0, 32, 0, 128};
    for (int bit = 0; bit < 8; ++bit)
        EXPECT_EQ(info.flags[bit], flags[bit]) << bit;
}

// A text longer than its field is cut to the field's size minus one and NUL-ended; the record's
// next field and the memory behind the record stay as they were.
TEST_F(CommandTable, AnswerTextsAreCutToTheirFields) {
    ASSERT_TRUE(AutoInitializeTCP("127.0.0.1", 0, false));
    // The guard bytes follow the record directly, so a text copied past the end of the record
    // changes them. Comparing them with the fill pattern afterwards turns a silent overrun into a
    // test failure.
    struct Guarded {
        ParamResStruct record;
        char guard[16];
    } guarded;
    std::memset(&guarded, 0x5A, sizeof guarded);
    const std::string longText(2000, 't');
    server->setNextReply(105, FakeMediaServer::echo(105, payload({i32(4), i32(5), s(longText)})));
    ASSERT_TRUE(AutoGetParamMedia(1, 2, "n", &guarded.record));
    // 2000 bytes were sent and 1023 are kept, which leaves the last byte of a 1024-byte field for
    // the terminator.
    EXPECT_EQ(std::string(guarded.record.text), std::string(1023, 't'));
    EXPECT_EQ(std::string(guarded.guard, sizeof guarded.guard), std::string(sizeof guarded.guard, '\x5A'));
    // The two numbers change places between wire and record: the reply sends 4 and then 5, and the
    // record has 5 in first and 4 in second.
    EXPECT_EQ(guarded.record.first, 5);
    EXPECT_EQ(guarded.record.second, 4);

    MediaInfoStruct1 info;
    std::memset(&info, 0x5A, sizeof info);
    // Each text would fit by itself, but together they come to 1200 bytes. This tests that the
    // limit is applied to the joined text and not to its parts.
    server->setNextReply(76, FakeMediaServer::echo(76, payload({i32(1), i32(2), s(std::string(600, 'a')), s("b"),
                                                                s(std::string(600, 'c')), i32(3), i32(4), i32(5),
                                                                i32(6), i32(7), i32(8), i32(9), i32(0)})));
    ASSERT_TRUE(AutoGetMediaInfo1(1, &info));
    // The third text goes in whole and the first gets the space that is left: 600 and 423 make
    // 1023, plus the terminator.
    EXPECT_EQ(std::string(info.joined), std::string(600, 'c') + std::string(423, 'a'));
    // Cutting the joined text must not shift the reading of the reply. The number after the texts
    // still arrives as 3, so the full length of each text was consumed.
    EXPECT_EQ(info.values[0], 3);
}

TEST_F(CommandTable, PlaylistStatesFillAsManyRecordsAsCame) {
    ASSERT_TRUE(AutoInitializeTCP("127.0.0.1", 0, false));
    PlaylistStateStruct first, second;
    std::memset(&first, 0x5A, sizeof first);
    std::memset(&second, 0x5A, sizeof second);
    // One record is a two-byte state, a one-byte playing mark and three 64-bit values, each sent
    // as a high and a low half. The pair 0 and 10 gives 10, the pair 1 and 0 gives 2 to the power
    // 32, and -1 with -3 gives -3, which covers a carry into the high half and the sign.
    const std::string record = cat({i16(-2), "01", i32(0), i32(10), i32(1), i32(0), i32(-1), i32(-3)});
    // The leading 1 is the number of records that follow. The call offers room for two, so the
    // second has to be reported as not filled.
    server->setNextReply(327, FakeMediaServer::echo(327, payload({i32(1), record})));
    ASSERT_TRUE(AutoGetPlaylistStateByItemId(1, 2, 3, "n", &first, &second));
    EXPECT_EQ(first.state, -2);
    EXPECT_EQ(first.playing, 1);
    EXPECT_EQ(first.values[0], 10);
    EXPECT_EQ(first.values[1], int64_t(1) << 32);
    EXPECT_EQ(first.values[2], -3);
    // A state of -1 marks a record that no answer filled, and the rest of that record keeps the
    // caller's bytes. Callers therefore have to look at the state before they read any other
    // field.
    EXPECT_EQ(second.state, -1);
    EXPECT_EQ(second.playing, 0x5A5A5A5A);

    // Unconnected the records are still marked unfilled.
    AutoUnInitialize();
    // Any value other than -1 will do here; it shows that the -1 found below was written by the
    // failing call and was not left from before.
    first.state = 7;
    EXPECT_FALSE(AutoGetPlaylistStateByPath("p", 2, 3, "n", &first, &second));
    EXPECT_EQ(AutoGetLastError(), 1);
    EXPECT_EQ(first.state, -1);
}

TEST_F(CommandTable, DeviceAttributesBecomeTypedVariants) {
    ASSERT_TRUE(AutoInitializeTCP("127.0.0.1", 0, false));
    struct Case {
        std::string answer;
        VARTYPE type;
        std::function<bool(const VARIANT&)> holds;
    };
    // The first byte of the answer selects the variant type and the value follows. Integers come
    // most significant byte first, so "01 FF FE" is -2, while the two floating-point kinds come
    // least significant byte first. The 4-byte float is followed by four more bytes. A true
    // boolean becomes -1, as the variant type defines it. 1.5 and 2.5 have exact binary forms, so
    // comparing them with == is sound.
    const Case cases[] = {
        {"00 FE", VT_UI1, [](const VARIANT& v) { return v.bVal == 0xFE; }},
        {"01 FF FE", VT_I2, [](const VARIANT& v) { return v.iVal == -2; }},
        {"02 " + i32(-70000), VT_I4, [](const VARIANT& v) { return v.lVal == -70000; }},
        {"03 " + i32(1) + " " + i32(2), VT_I8, [](const VARIANT& v) { return v.llVal == (int64_t(1) << 32) + 2; }},
        {"04 01", VT_BOOL, [](const VARIANT& v) { return v.boolVal == -1; }},
        {"04 00", VT_BOOL, [](const VARIANT& v) { return v.boolVal == 0; }},
        {"05 00 00 C0 3F 00 00 00 00", VT_R4, [](const VARIANT& v) { return v.fltVal == 1.5f; }},
        {"06 " + kDouble25, VT_R8, [](const VARIANT& v) { return v.dblVal == 2.5; }},
        {"08 " + s("abc"), VT_BSTR, [](const VARIANT& v) { return std::u16string(v.bstrVal) == u"abc"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        VARIANT value;
        VariantInit(&value);
        server->setNextReply(322, FakeMediaServer::echo(322, TessalyTest::bytes(c.answer)));
        ASSERT_TRUE(AutoGetDeviceAttribute(1, 2, "a", &value));
        EXPECT_EQ(value.vt, c.type);
        EXPECT_TRUE(c.holds(value));
        // The string case hands over an allocated BSTR, which the caller has to release; for the
        // numeric cases this just empties the variant.
        VariantClear(&value);
    }
    VARIANT value;
    VariantInit(&value);
    // A first byte of 7 has no variant type here. The call returns false with last error 0 and
    // leaves the variant empty, so a caller can't tell this failure from the error alone and has
    // to check the return value.
    server->setNextReply(322, FakeMediaServer::echo(322, TessalyTest::bytes("07 01")));
    EXPECT_FALSE(AutoGetDeviceAttribute(1, 2, "a", &value));
    EXPECT_EQ(AutoGetLastError(), 0);
    EXPECT_EQ(value.vt, VT_EMPTY);
}

TEST_F(CommandTable, ArrayAnswersBecomeSafeArraysSizedByTheirBlob) {
    ASSERT_TRUE(AutoInitializeTCP("127.0.0.1", 0, false));
    VARIANT value;
    VariantInit(&value);
    // Gives the variant and the count recognisable contents, so that the checks after the empty
    // answer can tell "left alone" from "cleared". An integer variant owns no memory, so the next
    // call may overwrite it without a release.
    value.vt = VT_I4;
    value.lVal = 77;
    int32_t count = -5;
    server->setNextReply(320, FakeMediaServer::echo(320, payload({i32(0)})));
    EXPECT_FALSE(AutoGetDeviceIds(1, &value, &count));
    EXPECT_EQ(AutoGetLastError(), 0);
    EXPECT_EQ(value.vt, VT_I4);  // untouched
    EXPECT_EQ(value.lVal, 77);
    EXPECT_EQ(count, -5);

    // n says 9, the blob holds 10 bytes: two whole elements.
    server->setNextReply(320, FakeMediaServer::echo(320, payload({i32(9), i32(10), "01 00 00 00 FE FF FF FF 33 44"})));
    ASSERT_TRUE(AutoGetDeviceIds(1, &value, &count));
    // 8195 is VT_ARRAY, 8192, plus VT_I4, 3: an array of 32-bit integers.
    EXPECT_EQ(value.vt, 8195);
    EXPECT_EQ(count, 2);
    std::int32_t low = -1, high = -1, element = 0;
    SafeArrayGetLBound(value.parray, 1, &low);
    SafeArrayGetUBound(value.parray, 1, &high);
    EXPECT_EQ(low, 0);
    // The upper bound is inclusive, so bounds of 0 and 1 describe two elements.
    EXPECT_EQ(high, 1);
    std::int32_t index = 1;
    SafeArrayGetElement(value.parray, &index, &element);
    // The element's bytes were FE FF FF FF. Reading them as -2 shows that array elements come
    // least significant byte first, unlike the length and the count in the same reply.
    EXPECT_EQ(element, -2);
    // Destroys the array together with its elements and leaves the variant empty, so that it can
    // be handed to the next call.
    VariantClear(&value);

    int32_t first = 0, length = 0;
    server->setNextReply(132, FakeMediaServer::echo(132, payload({i32(3), i32(3), "AA BB CC"})));
    ASSERT_TRUE(AutoGetParamByteTuples(1, 2, "n", &first, &value, &length));
    // 8209 is VT_ARRAY, 8192, plus VT_UI1, 17: an array of single bytes, so here the count equals
    // the block's length.
    EXPECT_EQ(value.vt, 8209);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(length, 3);
    uint8_t byte = 0;
    index = 2;
    SafeArrayGetElement(value.parray, &index, &byte);
    EXPECT_EQ(byte, 0xCC);
    VariantClear(&value);
}

TEST_F(CommandTable, TextAnswersBecomeSystemStrings) {
    ASSERT_TRUE(AutoInitializeTCP("127.0.0.1", 0, false));
    BSTR text = nullptr;
    // The length of 3 counts bytes, not characters. C3 A9 is the UTF-8 form of a single character
    // and 21 is the exclamation mark, so three bytes become two UTF-16 units. A conversion byte by
    // byte would give three.
    server->setNextReply(257, FakeMediaServer::echo(257, payload({"00 03 C3 A9 21"})));
    ASSERT_TRUE(AutoGetProjectPathOnDisc(&text));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text), u"\u00e9!");
    EXPECT_EQ(SysStringLen(text), 2u);
    // The export hands the string over, and releasing it is up to the caller.
    SysFreeString(text);
}

TEST_F(CommandTable, PlaylistEntriesAndTimeCuesFillTheirRecords) {
    ASSERT_TRUE(AutoInitializeTCP("127.0.0.1", 0, false));
    struct Guarded {
        PlaylistEntryStruct entry;
        char guard[16];
    } guarded;
    std::memset(&guarded, 0x5A, sizeof guarded);
    // A 2000-byte name into the 64-byte field: 63 bytes and the NUL, the next field intact.
    server->setNextReply(195, FakeMediaServer::echo(195, TessalyTest::bytes(entryAnswer(std::string(2000, 'n')))));
    ASSERT_TRUE(AutoGetPlaylistEntryByItemId(1, 2, &guarded.entry));
    const PlaylistEntryStruct& entry = guarded.entry;
    EXPECT_EQ(std::string(entry.name), std::string(63, 'n'));
    EXPECT_STREQ(entry.text, "t");
    EXPECT_EQ(entry.first, 1);
    EXPECT_EQ(entry.times[0].values[0], 0x5A5A5A5A);  // the caller's
    // The sixteen numbers 2 to 17 run through the four times in order, so the first and the last
    // of them are enough to pin both ends: 2 in times[0] and 17 in times[3].
    EXPECT_EQ(entry.times[0].values[1], 2);
    EXPECT_EQ(entry.times[3].values[4], 17);
    EXPECT_EQ(entry.second, 18);
    // This text comes last in the reply, after the oversized name, so finding it intact shows that
    // the name was read to its full length although just 63 bytes were stored.
    EXPECT_STREQ(entry.text2, "u");
    EXPECT_EQ(std::string(guarded.guard, sizeof guarded.guard), std::string(sizeof guarded.guard, '\x5A'));

    TimeCueInfoStruct cue;
    std::memset(&cue, 0x5A, sizeof cue);
    server->setNextReply(295, FakeMediaServer::echo(295, TessalyTest::bytes(cueAnswer())));
    ASSERT_TRUE(AutoGetCurrentTimeCueInfo(1, &cue));
    EXPECT_EQ(cue.first, 5);
    EXPECT_EQ(cue.second, 10);
    EXPECT_STREQ(cue.name, "a");
    EXPECT_EQ(cue.time.values[1], 6);
    EXPECT_EQ(cue.time.values[4], 9);
    EXPECT_EQ(cue.third, 11);
    EXPECT_EQ(cue.fourth, 16);
    EXPECT_STREQ(cue.name2, "b");
    EXPECT_EQ(cue.time2.values[1], 12);
    // The time that comes first on the wire ends up in time3, so its four values are 1 to 4. As in
    // the other times, values[0] is not written.
    EXPECT_EQ(cue.time3.values[1], 1);
    EXPECT_EQ(cue.time3.values[4], 4);
    EXPECT_EQ(cue.time3.values[0], 0x5A5A5A5A);

    MediaInfoStruct info;
    std::memset(&info, 0x5A, sizeof info);
    // This is the same command and reply layout as for AutoGetMediaInfo1, but the record differs:
    // the first text gets a field of its own, name, and is not joined to the third.
    server->setNextReply(
        76, FakeMediaServer::echo(76, TessalyTest::bytes(cat({i32(1), i32(2), s("a"), s("b"), s("c"), i32(3), i32(4),
                                                              i32(5), i32(6), i32(7), i32(8), i32(9), i32(0x81)}))));
    ASSERT_TRUE(AutoGetMediaInfo(1, &info));
    EXPECT_EQ(info.unused, 0x5A5A5A5A);
    EXPECT_EQ(info.first, 1);
    EXPECT_STREQ(info.name, "a");
    EXPECT_STREQ(info.text, "b");
    EXPECT_EQ(info.values[2], 5);
    EXPECT_EQ(info.unused2, 0x5A5A5A5A);
    EXPECT_EQ(info.more[3], 9);
    // 0x81 has bits 0 and 7 set, so the first flag is 1 and the last is 128, again the value of
    // the bit.
    EXPECT_EQ(info.flags[0], 1);
    EXPECT_EQ(info.flags[1], 0);
    EXPECT_EQ(info.flags[7], 128);
}

// The domain query goes out in the wildcard domain and takes an answer of another domain; the
// link's own domain is back afterwards, for the header and for the answers taken.
TEST_F(CommandTable, TheDomainQueryUsesTheWildcardForItsExchangeOnly) {
    // Without a connection the result is 0 with error 1. Once connected, an error reply gives -1
    // with the server's error instead, so the two failures have different return values.
    EXPECT_EQ(AutoGetDomainOfConnection(), 0);
    EXPECT_EQ(AutoGetLastError(), 1);
    ASSERT_TRUE(AutoInitializeTCP("127.0.0.1", 5, false));
    const size_t before = server->packets().size();
    FakeMediaServer::Reply reply = FakeMediaServer::echo(384, TessalyTest::bytes(i32(42)));
    // 99 is neither the link's domain, 5, nor the wildcard, so the answer can be accepted just
    // because the exchange is open to any domain.
    reply.domain = 99;
    server->setNextReply(384, reply);
    EXPECT_EQ(AutoGetDomainOfConnection(), 42);
    EXPECT_EQ(AutoGetLastError(), 0);
    ASSERT_TRUE(server->waitForPackets(before + 1));
    EXPECT_EQ(server->packets()[before].domain, 11259375);
    EXPECT_EQ(TessalyTest::hex(server->packets()[before].body), i16(384));

    // An error reply ends the exchange on a different path. The checks below then show that the
    // link's own domain is restored after this path too.
    server->setNextReply(384, FakeMediaServer::error(6));
    EXPECT_EQ(AutoGetDomainOfConnection(), -1);
    EXPECT_EQ(AutoGetLastError(), 6);

    // Back in domain 5: an answer of domain 99 no longer counts.
    FakeMediaServer::Reply foreign = FakeMediaServer::echo(82, TessalyTest::bytes(i32(3)));
    foreign.domain = 99;
    // The reply is well formed and carries the right command number; its domain is the one thing
    // wrong with it. The call passes it over and ends as if the server had stayed silent, with 0
    // and error 1.
    server->setNextReply(82, foreign);
    EXPECT_EQ(AutoGetNumMediaInProject(), 0);
    EXPECT_EQ(AutoGetLastError(), 1);
    const auto packets = server->packets();
    // The request itself went out with domain 5 in its header, so the domain is restored for
    // sending as well as for receiving.
    EXPECT_EQ(packets.back().domain, 5);
    // The same query now succeeds with an answer in the link's own domain, which shows that the
    // failure above came from the domain and that the passed-over reply did not upset the link.
    server->setNextReply(82, FakeMediaServer::echo(82, TessalyTest::bytes(i32(3))));
    EXPECT_EQ(AutoGetNumMediaInProject(), 3);

    // Passive mode has no connection to ask on.
    AutoUnInitialize();
    ::setenv("HALVANE_TESSALY_HOST", FAKE_TESSALY_HOST, 1);
    // Passive mode counts as connected, yet the domain query still gives -1, and it does so with
    // error 0. A caller in this mode can't use the last error to notice that there was no answer.
    AutoSetPassiveMode(true);
    ASSERT_TRUE(AutoGetIsConnected());
    EXPECT_EQ(AutoGetDomainOfConnection(), -1);
    EXPECT_EQ(AutoGetLastError(), 0);
    // The output is shared by the whole process, so passive mode and the environment variable are
    // both undone here; otherwise later tests would start with them in place.
    AutoSetPassiveMode(false);
    ::unsetenv("HALVANE_TESSALY_HOST");
}
