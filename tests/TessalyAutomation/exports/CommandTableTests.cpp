/*
 * Tests exported automation commands through one table of calls, in which a row pairs a call with
 * the bytes it should send, the value it should return and the error it should leave. firstTable
 * builds the rows afresh for three users: a run against a connected fake media server, a run
 * without a connection, and a lookup of the row names in the shared library. Two further tests
 * work outside the table, one on how an answer is written into a caller's record, the other on
 * commands issued after registration got no reply. Calls report through one last error, so
 * AutoGetLastError has to be read before the next command runs.
 */
#include "automation/exports/CommandExports1.h"

#include "CommandTable.h"

#include "automation/client/AU_Output.h"
#include "FakeMediaServer.h"
#include "TessalyTestSupport.h"
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

using PlyraTest::FakeMediaServer;

namespace {

using namespace CommandTableTest;

// Sits at namespace scope because the table's lambdas capture nothing and run after firstTable has
// returned, when a local of that function would be gone. Two rows pass its address, one answered
// with values and one with error 5. The rows state no expected field values for it; the checks on
// contents use records of their own further down.
MediaIncrementIdStruct g_record;

// A row reads from left to right: export name, the call, the expected request as hex bytes, the
// expected return value and the expected last error. Rows that need a prepared reply add the
// command number it belongs to and the reply itself, and the AutoCreateSequence rows end with -1,
// the value that call gives on failure. For example, AutoAddGraphicLayer(3) sends 96, 3, true and
// -1; with 42 in the answer it returns 42 and leaves error 0, while an error reply of 12 makes it
// return 0 with error 12.
std::vector<Row> firstTable() {
    // Rows come in pairs at the edges: a name of 100 characters goes out and one of 101 is refused
    // with error 2 and nothing sent, with the same step at 300 and 301 for paths. Null text has no
    // single rule: some commands refuse it with 8, AutoAddFolderToProjectPath falls back from 122
    // to 83, and AutoClearBrowserCacheByName sends the bare 364. Id 70000 goes out in 16 bits as
    // 11 70, since 70000 - 65536 = 4464, and a negative id drops the id pair. A blocked call
    // answered under an unexpected number returns 0 with error 7.
    return {
        {"AutoActivateAll", [] { return r(AutoActivateAll()); }, i16(35), 1, 0},
        {"AutoActivateDevice", [] { return r(AutoActivateDevice(1, 2)); }, cat({i16(37), i32(1), i32(2)}), 1, 0},
        {"AutoActivateParam", [] { return r(AutoActivateParam(1, 2, "n")); }, cat({i16(38), i32(1), i32(2), s("n")}), 1,
         0},
        {"AutoActivateParam", [] { return r(AutoActivateParam(1, 2, kName100.c_str())); },
         cat({i16(38), i32(1), i32(2), s(kName100)}), 1, 0},
        {"AutoActivateParam", [] { return r(AutoActivateParam(1, 2, kName101.c_str())); }, kNothing, 0, 2},
        {"AutoActivateParam", [] { return r(AutoActivateParam(1, 2, nullptr)); }, kNothing, 0, 8},
        {"AutoActivateSite", [] { return r(AutoActivateSite(-3)); }, cat({i16(36), i32(-3)}), 1, 0},
        {"AutoAddContent", [] { return r(AutoAddContent("p", 1, 2, 3)); },
         cat({i16(19), s("p"), i32(1), i32(2), i32(3), b(false)}), 1, 0},
        {"AutoAddContent", [] { return r(AutoAddContent(kPath301.c_str(), 1, 2, 3)); }, kNothing, 0, 2},
        {"AutoAddContent", [] { return r(AutoAddContent(nullptr, 1, 2, 3)); }, kNothing, 0, 8},
        {"AutoAddContentFolder", [] { return r(AutoAddContentFolder("p", 1, 2, 3, "q")); },
         cat({i16(124), u("p"), i32(1), i32(2), i32(3), u("q")}), 1, 0},
        {"AutoAddContentFolder", [] { return r(AutoAddContentFolder("p", 1, 2, 3, nullptr)); }, kNothing, 0, 8},
        {"AutoAddContentFolderFromLocalNode", [] { return r(AutoAddContentFolderFromLocalNode("p")); },
         cat({i16(133), u("p")}), 1, 0},
        {"AutoAddContentFolderFromLocalNode", [] { return r(AutoAddContentFolderFromLocalNode(kPath301.c_str())); },
         kNothing, 0, 2},
        {"AutoAddContentFolderFromLocalNodeWithId",
         [] { return r(AutoAddContentFolderFromLocalNodeWithId("p", 4, 5)); }, cat({i16(133), u("p"), i16(4), i16(5)}),
         1, 0},
        {"AutoAddContentFolderFromLocalNodeWithId",
         [] { return r(AutoAddContentFolderFromLocalNodeWithId("p", -1, 5)); }, cat({i16(133), u("p")}), 1, 0},
        {"AutoAddContentFolderFromLocalNodeToFolder",
         [] { return r(AutoAddContentFolderFromLocalNodeToFolder("p", "q")); }, cat({i16(134), s("p"), s("q")}), 1, 0},
        {"AutoAddContentFolderFromLocalNodeToFolder",
         [] { return r(AutoAddContentFolderFromLocalNodeToFolder("p", kPath301.c_str())); }, kNothing, 0, 2},
        {"AutoAddContentFolderFromLocalNodeToFolderWithId",
         [] { return r(AutoAddContentFolderFromLocalNodeToFolderWithId("p", "q", 4, 5)); },
         cat({i16(134), s("p"), s("q"), i16(4), i16(5)}), 1, 0},
        {"AutoAddContentFolderFromLocalNodeToFolderWithId",
         [] { return r(AutoAddContentFolderFromLocalNodeToFolderWithId(nullptr, "q", 4, 5)); }, kNothing, 0, 8},
        {"AutoAddContentFolderFromLocalNodeToTreeItem",
         [] { return r(AutoAddContentFolderFromLocalNodeToTreeItem("p", 9)); }, cat({i16(155), s("p"), i32(9)}), 1, 0},
        {"AutoAddContentFolderFromLocalNodeToTreeItemWithId",
         [] { return r(AutoAddContentFolderFromLocalNodeToTreeItemWithId("p", 9, 4, 5)); },
         cat({i16(155), s("p"), i32(9), i16(4), i16(5)}), 1, 0},
        {"AutoAddContentFolderFromLocalNodeToTreeItemWithId",
         [] { return r(AutoAddContentFolderFromLocalNodeToTreeItemWithId("p", 9, 4, -5)); },
         cat({i16(155), s("p"), i32(9)}), 1, 0},
        {"AutoAddContentFromLocalNode", [] { return r(AutoAddContentFromLocalNode("p")); }, cat({i16(63), s("p")}), 1,
         0},
        {"AutoAddContentFromLocalNode", [] { return r(AutoAddContentFromLocalNode(kPath300.c_str())); },
         cat({i16(63), s(kPath300)}), 1, 0},
        {"AutoAddContentFromLocalNodeWithId", [] { return r(AutoAddContentFromLocalNodeWithId("x", 70000, 1)); },
         "00 3F 00 01 78 11 70 00 01", 1, 0},
        {"AutoAddContentFromLocalNodeWithId", [] { return r(AutoAddContentFromLocalNodeWithId("x", 5, -1)); },
         "00 3F 00 01 78", 1, 0},
        {"AutoAddContentFromLocalNodeWithIdBlocked",
         [] { return r(AutoAddContentFromLocalNodeWithIdBlocked("p", 4, 5)); }, cat({i16(395), s("p"), i16(4), i16(5)}),
         1, 0, 395, answer(395)},
        {"AutoAddContentFromLocalNodeWithIdBlocked",
         [] { return r(AutoAddContentFromLocalNodeWithIdBlocked("p", -1, -1)); }, cat({i16(395), s("p")}), 0, 6, 395,
         FakeMediaServer::error(6)},
        {"AutoAddContentFromLocalNodeWithIdBlocked",
         [] { return r(AutoAddContentFromLocalNodeWithIdBlocked("p", -1, -1)); }, cat({i16(395), s("p")}), 0, 7, 395,
         FakeMediaServer::code(394)},
        {"AutoAddContentFromLocalNodeToFolder", [] { return r(AutoAddContentFromLocalNodeToFolder("p", "q")); },
         cat({i16(135), s("p"), s("q")}), 1, 0},
        {"AutoAddContentFromLocalNodeToFolderWithId",
         [] { return r(AutoAddContentFromLocalNodeToFolderWithId("p", "q", 0, 0)); },
         cat({i16(135), s("p"), s("q"), i16(0), i16(0)}), 1, 0},
        {"AutoAddContentFromLocalNodeToFolderWithIdBlocked",
         [] { return r(AutoAddContentFromLocalNodeToFolderWithIdBlocked("p", "q", 4, 5)); },
         cat({i16(396), s("p"), s("q"), i16(4), i16(5)}), 1, 0, 396, answer(396)},
        {"AutoAddContentFromLocalNodeToTreeItem", [] { return r(AutoAddContentFromLocalNodeToTreeItem("p", 9)); },
         cat({i16(154), s("p"), i32(9)}), 1, 0},
        {"AutoAddContentFromLocalNodeToTreeItemWithId",
         [] { return r(AutoAddContentFromLocalNodeToTreeItemWithId("p", 9, 4, 5)); },
         cat({i16(154), s("p"), i32(9), i16(4), i16(5)}), 1, 0},
        {"AutoAddContentToFolder", [] { return r(AutoAddContentToFolder("p", 1, 2, 3, "q")); },
         cat({i16(87), s("p"), i32(1), i32(2), i32(3), s("q")}), 1, 0},
        {"AutoAddContentToFolder", [] { return r(AutoAddContentToFolder(kPath301.c_str(), 1, 2, 3, "q")); }, kNothing,
         0, 2},
        {"AutoAddContentToTreeItem", [] { return r(AutoAddContentToTreeItem("p", 1, 2, 3, 4)); },
         cat({i16(153), s("p"), i32(1), i32(2), i32(3), i32(4)}), 1, 0},
        {"AutoAddCue", [] { return r(AutoAddCue(1, 2, 3, 4, 5, 6, "c", 8)); },
         cat({i16(93), i32(1), i32(2), i32(3), i32(4), i32(5), i32(6), u("c"), i32(8)}), 1, 0},
        {"AutoAddCue", [] { return r(AutoAddCue(1, 2, 3, 4, 5, 6, nullptr, 8)); }, kNothing, 0, kPrevious},
        {"AutoAddEncryptionKey", [] { return r(AutoAddEncryptionKey("k")); }, cat({i16(164), u("k")}), 1, 0, 164,
         answer(164, "01")},
        {"AutoAddEncryptionKey", [] { return r(AutoAddEncryptionKey("k")); }, cat({i16(164), u("k")}), 0, 0, 164,
         answer(164, "00")},
        {"AutoAddEncryptionPolicy", [] { return r(AutoAddEncryptionPolicy("k")); }, cat({i16(165), u("k")}), 1, 0, 165,
         answer(165, "01")},
        {"AutoAddFolderToProject", [] { return r(AutoAddFolderToProject("f")); }, cat({i16(83), u("f")}), 1, 0},
        {"AutoAddFolderToProject", [] { return r(AutoAddFolderToProject(nullptr)); }, kNothing, 0, kPrevious},
        {"AutoAddFolderToProjectIfNotExists", [] { return r(AutoAddFolderToProjectIfNotExists("f")); },
         cat({i16(402), u("f")}), 1, 0},
        {"AutoAddFolderToProjectPath", [] { return r(AutoAddFolderToProjectPath("f", "g")); },
         cat({i16(122), u("f"), u("g")}), 1, 0},
        {"AutoAddFolderToProjectPath", [] { return r(AutoAddFolderToProjectPath("f", nullptr)); },
         cat({i16(83), u("f")}), 1, 0},
        {"AutoAddFolderToTreeItem", [] { return r(AutoAddFolderToTreeItem("f", 9)); }, cat({i16(157), u("f"), i32(9)}),
         1, 0},
        {"AutoAddGraphicLayer", [] { return static_cast<long long>(AutoAddGraphicLayer(3)); },
         cat({i16(96), i32(3), b(true), i32(-1)}), 42, 0, 96, answer(96, i32(42))},
        {"AutoAddGraphicLayer", [] { return static_cast<long long>(AutoAddGraphicLayer(3)); },
         cat({i16(96), i32(3), b(true), i32(-1)}), 0, 12, 96, FakeMediaServer::error(12)},
        {"AutoAddGraphicLayerWithId", [] { return static_cast<long long>(AutoAddGraphicLayerWithId(3, 7)); },
         cat({i16(96), i32(3), b(true), i32(7)}), 7, 0, 96, answer(96, i32(7))},
        {"AutoAddVideoLayer", [] { return static_cast<long long>(AutoAddVideoLayer(3)); },
         cat({i16(110), i32(3), b(false), i32(-1)}), 5, 0, 110, answer(110, i32(5))},
        {"AutoAddImageSequence", [] { return r(AutoAddImageSequence("p", 1, 2, 3, 4)); },
         cat({i16(284), s("p"), i32(1), i32(2), i32(3), i32(4)}), 1, 0},
        {"AutoAddImageSequenceFromLocalNode", [] { return r(AutoAddImageSequenceFromLocalNode("p", 4)); },
         cat({i16(287), s("p"), i32(4)}), 1, 0},
        {"AutoAddImageSequenceFromLocalNodeWithId",
         [] { return r(AutoAddImageSequenceFromLocalNodeWithId("p", 1, 2, 4)); },
         cat({i16(288), s("p"), i32(4), i32(1), i32(2)}), 1, 0},
        {"AutoAddImageSequenceFromLocalNodeWithId",
         [] { return r(AutoAddImageSequenceFromLocalNodeWithId("p", 1, -2, 4)); }, cat({i16(287), s("p"), i32(4)}), 1,
         0},
        {"AutoAddImageSequenceFromLocalNodeToFolder",
         [] { return r(AutoAddImageSequenceFromLocalNodeToFolder("p", "q", 3)); },
         cat({i16(289), s("p"), i32(3), s("q")}), 1, 0},
        {"AutoAddImageSequenceFromLocalNodeToFolderWithId",
         [] { return r(AutoAddImageSequenceFromLocalNodeToFolderWithId("p", "q", 1, 2, 5)); },
         cat({i16(290), s("p"), i32(5), i32(1), i32(2), s("q")}), 1, 0},
        {"AutoAddImageSequenceFromLocalNodeToFolderWithId",
         [] { return r(AutoAddImageSequenceFromLocalNodeToFolderWithId("p", "q", -1, 2, 5)); },
         cat({i16(289), s("p"), i32(5), s("q")}), 1, 0},
        {"AutoAddImageSequenceFromLocalNodeToTreeItem",
         [] { return r(AutoAddImageSequenceFromLocalNodeToTreeItem("p", 9, 3)); },
         cat({i16(291), s("p"), i32(3), i32(9)}), 1, 0},
        {"AutoAddImageSequenceFromLocalNodeToTreeItem",
         [] { return r(AutoAddImageSequenceFromLocalNodeToTreeItem("p", -1, 3)); }, cat({i16(287), s("p"), i32(3)}), 1,
         0},
        {"AutoAddImageSequenceFromLocalNodeToTreeItemWithId",
         [] { return r(AutoAddImageSequenceFromLocalNodeToTreeItemWithId("p", 9, 1, 2, 5)); },
         cat({i16(292), s("p"), i32(5), i32(1), i32(2), i32(9)}), 1, 0},
        {"AutoAddImageSequenceFromLocalNodeToTreeItemWithId",
         [] { return r(AutoAddImageSequenceFromLocalNodeToTreeItemWithId("p", -1, 1, 2, 5)); },
         cat({i16(288), s("p"), i32(5), i32(1), i32(2)}), 1, 0},
        {"AutoAddImageSequenceFromLocalNodeToTreeItemWithId",
         [] { return r(AutoAddImageSequenceFromLocalNodeToTreeItemWithId("p", 9, -1, 2, 5)); },
         cat({i16(291), s("p"), i32(5), i32(9)}), 1, 0},
        {"AutoAddImageSequenceToFolder", [] { return r(AutoAddImageSequenceToFolder("p", 1, 2, 3, "q", 6)); },
         cat({i16(285), s("p"), i32(1), i32(2), i32(3), i32(6), s("q")}), 1, 0},
        {"AutoAddImageSequenceToTreeItem", [] { return r(AutoAddImageSequenceToTreeItem("p", 1, 2, 3, 5, 6)); },
         cat({i16(286), s("p"), i32(1), i32(2), i32(3), i32(6), i32(5)}), 1, 0},
        {"AutoAddMediaIncrementID", [] { return r(AutoAddMediaIncrementID("m", 4, &g_record)); },
         cat({i16(19), s("m"), i32(4), i32(0), i32(0), b(true)}), 1, 0, 19, answer(107, cat({i32(10), i32(20)}))},
        {"AutoAddMediaIncrementID", [] { return r(AutoAddMediaIncrementID("m", 4, &g_record)); },
         cat({i16(19), s("m"), i32(4), i32(0), i32(0), b(true)}), 0, 5, 19, FakeMediaServer::error(5)},
        {"AutoAddMediaIncrementID", [] { return r(AutoAddMediaIncrementID("m", 4, nullptr)); }, kNothing, 0, 8},
        {"AutoApplyPreset", [] { return r(AutoApplyPreset(1, 2)); }, cat({i16(40), i32(1), i32(2)}), 1, 0},
        {"AutoApplyView", [] { return static_cast<long long>(AutoApplyView(4)); }, cat({i16(103), i32(4)}), 1, 0},
        {"AutoAssignDevice", [] { return r(AutoAssignDevice(1, 2, 3)); }, cat({i16(281), i32(1), i32(2), i32(3)}), 1,
         0},
        {"AutoAssignDeviceByName", [] { return r(AutoAssignDeviceByName(1, 2, 3, "d")); },
         cat({i16(282), i32(1), i32(2), i32(3), s("d")}), 1, 0},
        {"AutoAssignDeviceByName", [] { return r(AutoAssignDeviceByName(1, 2, 3, nullptr)); },
         cat({i16(281), i32(1), i32(2), i32(3)}), 1, 0},
        {"AutoAssignMedia", [] { return r(AutoAssignMedia(1, 2, 3, 4)); },
         cat({i16(2), i32(1), i32(2), i32(3), i32(4), "00"}), 1, 0},
        {"AutoAssignMediaToParam", [] { return r(AutoAssignMediaToParam(1, 2, 3, 4, "n")); },
         cat({i16(283), i32(1), i32(2), i32(3), i32(4), "00", s("n")}), 1, 0},
        {"AutoAssignMediaToParam", [] { return r(AutoAssignMediaToParam(1, 2, 3, 4, nullptr)); },
         cat({i16(2), i32(1), i32(2), i32(3), i32(4), "00"}), 1, 0},
        {"AutoAssignMediaToParamBlocked", [] { return r(AutoAssignMediaToParamBlocked(1, 2, 3, 4, "n")); },
         cat({i16(352), i32(1), i32(2), i32(3), i32(4), "00", s("n")}), 1, 0, 352, answer(352, "01")},
        {"AutoAssignMediaToParamBlocked", [] { return r(AutoAssignMediaToParamBlocked(1, 2, 3, 4, nullptr)); },
         cat({i16(353), i32(1), i32(2), i32(3), i32(4), "00"}), 1, 0, 353, answer(352, "01")},
        {"AutoAssignMediaToParamBlocked", [] { return r(AutoAssignMediaToParamBlocked(1, 2, 3, 4, nullptr)); },
         cat({i16(353), i32(1), i32(2), i32(3), i32(4), "00"}), 0, 7, 353, answer(353, "01")},
        {"AutoAssignMesh", [] { return r(AutoAssignMesh(1, 2, 3, 4)); },
         cat({i16(2), i32(1), i32(2), i32(3), i32(4), "01"}), 1, 0},
        {"AutoAssignMeshToParam", [] { return r(AutoAssignMeshToParam(1, 2, 3, 4, "n")); },
         cat({i16(283), i32(1), i32(2), i32(3), i32(4), "01", s("n")}), 1, 0},
        {"AutoAssignMediaByName", [] { return r(AutoAssignMediaByName(1, 2, "a", "b")); },
         cat({i16(129), i32(1), i32(2), u("a"), u("b"), b(false)}), 1, 0},
        {"AutoAssignMediaByName", [] { return r(AutoAssignMediaByName(1, 2, "a", nullptr)); }, kNothing, 0, 8},
        {"AutoAssignMeshByName", [] { return r(AutoAssignMeshByName(1, 2, "a", "b")); },
         cat({i16(129), i32(1), i32(2), u("a"), u("b"), b(true)}), 1, 0},
        {"AutoAssignMediaToSelection", [] { return r(AutoAssignMediaToSelection(1, 2)); },
         cat({i16(61), i32(1), i32(2), "00"}), 1, 0},
        {"AutoAssignMeshToSelection", [] { return r(AutoAssignMeshToSelection(1, 2)); },
         cat({i16(61), i32(1), i32(2), "01"}), 1, 0},
        {"AutoAttachAssetOnSite", [] { return r(AutoAttachAssetOnSite("a", 2, "s")); },
         cat({i16(173), u("s"), u("a"), i32(2)}), 1, 0},
        {"AutoAttachAssetOnSite", [] { return r(AutoAttachAssetOnSite("a", 2, nullptr)); }, kNothing, 0, kPrevious},
        {"AutoAttachAssetOnSiteById", [] { return r(AutoAttachAssetOnSiteById(1, 2, 3, "s")); },
         cat({i16(174), u("s"), i32(1), i32(2), i32(3)}), 1, 0},
        {"AutoAttachAssetOnSiteByTreeItem", [] { return r(AutoAttachAssetOnSiteByTreeItem(1, 2, "s")); },
         cat({i16(175), u("s"), i32(1), i32(2)}), 1, 0},
        {"AutoBackupMode", [] { return r(AutoBackupMode(true)); }, cat({i16(102), b(true)}), 1, 0},
        {"AutoBundleProject", [] { return r(AutoBundleProject("p", "q")); }, cat({i16(260), s("p"), s("q")}), 1, 0},
        {"AutoBundleProject", [] { return r(AutoBundleProject(nullptr, "q")); }, kNothing, 0, kPrevious},
        {"AutoBundleProject", [] { return r(AutoBundleProject("p", nullptr)); }, kNothing, 0, 8},
        {"AutoChangeFullscreenStateById", [] { return r(AutoChangeFullscreenStateById(1, true)); },
         cat({i16(64), i32(1), "01"}), 1, 0},
        {"AutoChangeFullscreenStateByIp", [] { return r(AutoChangeFullscreenStateByIp("1.2.3.4", false)); },
         cat({i16(65), s("1.2.3.4"), "00"}), 1, 0},
        {"AutoChangeFullscreenStateByIp", [] { return r(AutoChangeFullscreenStateByIp(kName101.c_str(), false)); },
         kNothing, 0, 2},
        {"AutoClearActiveDevice", [] { return r(AutoClearActiveDevice(1, 2)); }, cat({i16(15), i32(1), i32(2)}), 1, 0},
        {"AutoClearActiveParam", [] { return r(AutoClearActiveParam(1, 2, "n")); },
         cat({i16(16), i32(1), i32(2), s("n")}), 1, 0},
        {"AutoClearActiveParam", [] { return r(AutoClearActiveParam(1, 2, kName101.c_str())); }, kNothing, 0, 2},
        {"AutoClearActiveSite", [] { return r(AutoClearActiveSite(1)); }, cat({i16(14), i32(1)}), 1, 0},
        {"AutoClearAllActive", [] { return r(AutoClearAllActive()); }, i16(13), 1, 0},
        {"AutoClearAllPlayListEntriesByDmxId", [] { return r(AutoClearAllPlayListEntriesByDmxId(1, 2)); },
         cat({i16(271), i32(1), i32(2)}), 1, 0},
        {"AutoClearAllPlayListEntriesByItemId", [] { return r(AutoClearAllPlayListEntriesByItemId(1)); },
         cat({i16(273), i32(1)}), 1, 0},
        {"AutoClearAllPlayListEntriesByPath", [] { return r(AutoClearAllPlayListEntriesByPath("p")); },
         cat({i16(272), s("p")}), 1, 0},
        {"AutoClearBrowserCacheByDmxId", [] { return r(AutoClearBrowserCacheByDmxId(1, 2)); },
         cat({i16(363), i32(1), i32(2)}), 1, 0},
        {"AutoClearBrowserCacheByName", [] { return r(AutoClearBrowserCacheByName("b")); }, cat({i16(364), s("b")}), 1,
         0},
        {"AutoClearBrowserCacheByName", [] { return r(AutoClearBrowserCacheByName(nullptr)); }, i16(364), 1, 0},
        {"AutoClearBrowserCacheByTreeItem", [] { return r(AutoClearBrowserCacheByTreeItem(1)); },
         cat({i16(365), i32(1)}), 1, 0},
        {"AutoClearCanvasByDmxId", [] { return r(AutoClearCanvasByDmxId(1, 2)); }, cat({i16(242), i32(1), i32(2)}), 1,
         0},
        {"AutoClearCanvasByItemId", [] { return r(AutoClearCanvasByItemId(1)); }, cat({i16(244), i32(1)}), 1, 0},
        {"AutoClearCanvasByPath", [] { return r(AutoClearCanvasByPath("p")); }, cat({i16(243), s("p")}), 1, 0},
        {"AutoClearCanvasByPath", [] { return r(AutoClearCanvasByPath(nullptr)); }, kNothing, 0, kPrevious},
        {"AutoClearEmptyPlayListEntriesByDmxId", [] { return r(AutoClearEmptyPlayListEntriesByDmxId(1, 2)); },
         cat({i16(268), i32(1), i32(2)}), 1, 0},
        {"AutoClearEmptyPlayListEntriesByItemId", [] { return r(AutoClearEmptyPlayListEntriesByItemId(1)); },
         cat({i16(270), i32(1)}), 1, 0},
        {"AutoClearEmptyPlayListEntriesByPath", [] { return r(AutoClearEmptyPlayListEntriesByPath("p")); },
         cat({i16(269), s("p")}), 1, 0},
        {"AutoClearRenderLayerInPass", [] { return r(AutoClearRenderLayerInPass(1, 2)); },
         cat({i16(377), i32(1), i32(2)}), 1, 0},
        {"AutoClearSelection", [] { return r(AutoClearSelection()); }, i16(48), 1, 0},
        {"AutoClearStreamingText", [] { return r(AutoClearStreamingText(1, 2, true)); },
         cat({i16(309), i32(1), i32(2), b(true)}), 1, 0},
        {"AutoCloneCMesh", [] { return r(AutoCloneCMesh("a", "b", true, 4, 5)); },
         cat({i16(401), s("a"), s("b"), b(true), i32(4), i32(5)}), 1, 0, 401, answer(401, "01")},
        {"AutoCloseProject", [] { return r(AutoCloseProject(true)); }, cat({i16(47), "01"}), 1, 0},
        {"AutoCreateCanvas", [] { return r(AutoCreateCanvas(true, 2, 3)); }, cat({i16(236), b(true), i32(2), i32(3)}),
         1, 0},
        {"AutoCreateCanvasBlocked", [] { return r(AutoCreateCanvasBlocked(true, 2, 3)); },
         cat({i16(236), b(true), i32(2), i32(3)}), 1, 0, 236, answer(391)},
        {"AutoCreateCanvasWithName", [] { return r(AutoCreateCanvasWithName(true, 2, 3, "c")); },
         cat({i16(388), s("c"), b(true), i32(2), i32(3)}), 1, 0},
        {"AutoCreateCanvasWithName", [] { return r(AutoCreateCanvasWithName(true, 2, 3, nullptr)); },
         cat({i16(236), b(true), i32(2), i32(3)}), 1, 0},
        {"AutoCreateCanvasWithNameBlocked", [] { return r(AutoCreateCanvasWithNameBlocked(true, 2, 3, "c")); },
         cat({i16(391), s("c"), b(true), i32(2), i32(3)}), 1, 0, 391, answer(391)},
        {"AutoCreateCanvasByItemId", [] { return r(AutoCreateCanvasByItemId(1, true, 3, 4)); },
         cat({i16(238), i32(1), b(true), i32(3), i32(4)}), 1, 0},
        {"AutoCreateCanvasByPath", [] { return r(AutoCreateCanvasByPath("p", true, 3, 4)); },
         cat({i16(237), s("p"), b(true), i32(3), i32(4)}), 1, 0},
        {"AutoCreateCanvasByPathFromTemplate",
         [] { return r(AutoCreateCanvasByPathFromTemplate("a", "b", "c", true, 5, 6, false, 8, 9)); },
         cat({i16(264), s("a"), s("b"), s("c"), b(true), i32(5), i32(6), b(false), i32(8), i32(9)}), 1, 0},
        {"AutoCreateCanvasByPathFromTemplate",
         [] { return r(AutoCreateCanvasByPathFromTemplate("a", nullptr, "c", true, 5, 6, false, 8, 9)); }, kNothing, 0,
         kPrevious},
        {"AutoCreateMeshGenerated", [] { return r(AutoCreateMeshGenerated(70001, 2, 3, 4, 5, true, 7, 8)); },
         cat({i16(335), i16(70001), i32(2), i32(3), i32(4), i32(5), b(true), i32(7), i32(8)}), 1, 0},
        {"AutoCreateMeshGeneratedByItemId",
         [] { return r(AutoCreateMeshGeneratedByItemId(1, 2, 3, 4, 5, 6, true, 8, 9)); },
         cat({i16(337), i16(1), i32(2), i32(3), i32(4), i32(5), i32(6), b(true), i32(8), i32(9)}), 1, 0},
        {"AutoCreateMeshGeneratedByPath",
         [] { return r(AutoCreateMeshGeneratedByPath(1, 2, 3, 4, 5, "p", true, 8, 9)); },
         cat({i16(336), i16(1), i32(2), i32(3), i32(4), i32(5), s("p"), b(true), i32(8), i32(9)}), 1, 0},
        {"AutoCreatePlaylist", [] { return r(AutoCreatePlaylist(true, 2, 3)); },
         cat({i16(176), b(true), i32(2), i32(3)}), 1, 0},
        {"AutoCreatePlaylistByItemId", [] { return r(AutoCreatePlaylistByItemId(1, true, 3, 4)); },
         cat({i16(178), i32(1), b(true), i32(3), i32(4)}), 1, 0},
        {"AutoCreatePlaylistByPath", [] { return r(AutoCreatePlaylistByPath("p", true, 3, 4)); },
         cat({i16(177), s("p"), b(true), i32(3), i32(4)}), 1, 0},
        {"AutoCreatePlaylistFromFolderByItemId",
         [] { return r(AutoCreatePlaylistFromFolderByItemId(1, 2, true, 4, 5)); },
         cat({i16(180), i32(1), i32(2), b(true), i32(4), i32(5)}), 1, 0},
        {"AutoCreatePlaylistFromFolderByPath",
         [] { return r(AutoCreatePlaylistFromFolderByPath("p", "q", true, 4, 5)); },
         cat({i16(179), s("p"), s("q"), b(true), i32(4), i32(5)}), 1, 0},
        {"AutoCreatePlaylistWithName", [] { return r(AutoCreatePlaylistWithName(true, 2, 3, "n")); },
         cat({i16(300), b(true), i32(2), i32(3), s("n")}), 1, 0},
        {"AutoCreatePlaylistWithName", [] { return r(AutoCreatePlaylistWithName(true, 2, 3, nullptr)); }, kNothing, 0,
         kPrevious},
        {"AutoCreatePlaylistWithNameByItemId", [] { return r(AutoCreatePlaylistWithNameByItemId(1, true, 3, 4, "n")); },
         cat({i16(302), i32(1), b(true), i32(3), i32(4), s("n")}), 1, 0},
        {"AutoCreatePlaylistWithNameByPath", [] { return r(AutoCreatePlaylistWithNameByPath("p", true, 3, 4, "n")); },
         cat({i16(301), s("p"), b(true), i32(3), i32(4), s("n")}), 1, 0},
        {"AutoCreatePlaylistWithNameFromFolderByItemId",
         [] { return r(AutoCreatePlaylistWithNameFromFolderByItemId(1, 2, true, 4, 5, "n")); },
         cat({i16(304), i32(1), i32(2), b(true), i32(4), i32(5), s("n")}), 1, 0},
        {"AutoCreatePlaylistWithNameFromFolderByPath",
         [] { return r(AutoCreatePlaylistWithNameFromFolderByPath("p", "q", true, 4, 5, "n")); },
         cat({i16(303), s("p"), s("q"), b(true), i32(4), i32(5), s("n")}), 1, 0},
        {"AutoCreateSequence", [] { return static_cast<long long>(AutoCreateSequence()); }, cat({i16(130), i32(-1)}),
         17, 0, 130, answer(130, i32(17)), -1},
        {"AutoCreateSequence", [] { return static_cast<long long>(AutoCreateSequence()); }, cat({i16(130), i32(-1)}),
         -1, 3, 130, FakeMediaServer::error(3), -1},
        {"AutoCreateSequenceWithId", [] { return static_cast<long long>(AutoCreateSequenceWithId(8)); },
         cat({i16(130), i32(8)}), 8, 0, 130, answer(130, i32(8)), -1},
        {"AutoCreateTextInput", [] { return r(AutoCreateTextInput(1, 2, "t")); },
         cat({i16(52), i32(1), i32(2), s("t")}), 1, 0},
        {"AutoCreateTextInputWide", [] { return r(AutoCreateTextInputWide(1, 2, kWide300.c_str())); },
         cat({i16(69), i32(1), i32(2), wide300Hex()}), 1, 0},
        {"AutoCreateTextInputWide", [] { return r(AutoCreateTextInputWide(1, 2, kWide301.c_str())); }, kNothing, 0, 2},
        {"AutoEnableOutputForPicking", [] { return r(AutoEnableOutputForPicking(1, 2, true)); },
         cat({i16(168), i32(1), i32(2), b(true)}), 1, 0},
    };
}

}  // namespace

// A false result does not by itself mean that an error was set. AutoAddEncryptionKey has two rows
// with the same request that differ in the reply: payload 01 gives 1 and payload 00 gives 0, both
// with last error 0. That is why result and error are separate columns and have to be stated
// separately for a new row.
TEST_F(CommandTable, FirstTableBodiesResultsAndErrors) {
    // The number in the answer can differ from the one in the request, so rows spell out both.
    // AutoCreateCanvasBlocked sends 236 and accepts 391, AutoAddMediaIncrementID sends 19 and
    // accepts 107, and AutoAssignMediaToParamBlocked with a null name sends 353 but accepts 352,
    // so an answer numbered 353 ends in error 7.
    runConnected(firstTable());
}

// Commands do not share one failure value, so a plain check for zero would not fit the whole
// table: AutoAddGraphicLayer gives 0 on an error, while AutoCreateSequence gives -1, which its
// rows carry as their last entry.
TEST_F(CommandTable, EveryFirstTableCommandFailsWithOneUnconnected) {
    // Calling firstTable again yields a new vector, so this run does not depend on the rows
    // another test has used, although g_record is still the same object.
    runUnconnected(firstTable());
}

// Every export of the table is in the shared library by its name.
TEST(CommandCatalogue, TheSharedLibraryExportsEveryRow) {
    // RTLD_NOW resolves the library's undefined functions while loading, so an unresolved
    // reference shows up here instead of at a later first call. RTLD_LOCAL keeps its symbols out
    // of the lookup scope of libraries loaded afterwards. The macro has to expand to the path of
    // the built library.
    void* library = ::dlopen(TESSALY_AUTOMATION_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    // The test must stop on a null handle. On Linux a null handle means the default search scope
    // to dlsym, so the loop below could find the same names in the test program itself and pass
    // without having looked at the library.
    ASSERT_NE(library, nullptr) << ::dlerror();
    // The lambdas are not called here, so no server or connection is needed. Lookup is by the
    // plain name, which works only for exports with C linkage, as a mangled C++ name would not
    // match. The name column is typed apart from the call beside it, so a misspelled name also
    // shows up here. Commands with several rows are simply looked up several times, and EXPECT
    // lets the loop go on and report further missing names.
    for (const Row& row : firstTable())
        EXPECT_NE(::dlsym(library, row.name), nullptr) << row.name;
    // Zero means success. dlclose gives back the one reference taken by dlopen; if the test
    // program holds the library as well, it stays loaded.
    EXPECT_EQ(::dlclose(library), 0);
}

// Three calls cover the three outcomes for the caller's memory: no answer leaves it as it was, an
// answer fills it, and an overlong path is cut to fit. The return value alone cannot tell the
// first from the second, as both are true; the last error does, with 1 against 0.
TEST_F(CommandTable, AddMediaIncrementIdFillsItsRecordOnlyOnAnAnswer) {
    // An ASSERT, because without a connection the checks below would report on the missing
    // connection and not on how the record is filled.
    ASSERT_TRUE(AutoInitializeTCP("127.0.0.1", 0, false));
    MediaIncrementIdStruct record;
    // Fills the record with a byte that neither a zeroed field nor the expected values contain, so
    // untouched memory can be told from memory written with zeros.
    std::memset(&record, 0x5A, sizeof record);
    // The reply is tied to 19, the number AutoAddMediaIncrementID sends, and not to 107, the
    // number its answer carries.
    server->setNextReply(19, FakeMediaServer::silence());
    EXPECT_TRUE(AutoAddMediaIncrementID("m", 4, &record));  // no answer: true, error 1
    // The error has to be read here, since the next call replaces it: the answered call below
    // leaves 0.
    EXPECT_EQ(AutoGetLastError(), 1);
    // Four untouched fill bytes read as one 32-bit value give 0x5A5A5A5A. A call that cleared the
    // record before waiting for the answer would leave 0 here.
    EXPECT_EQ(record.first, 0x5A5A5A5A);
    // The path is known to the caller's side before any answer arrives, so this check shows that
    // it too is held back until there is one.
    EXPECT_EQ(record.path[0], 0x5A);

    // The payload is written as hex text, two 32-bit numbers joined by a blank, and turned into
    // raw bytes before it is queued. A new reply is set up ahead of the call that is to receive
    // it.
    server->setNextReply(19, FakeMediaServer::code(107, TessalyTest::bytes(i32(10) + " " + i32(20))));
    // Uses the same record without refilling it, so the bytes behind the new text still hold 0x5A
    // unless the call overwrites them. The checks on the path rely on that.
    EXPECT_TRUE(AutoAddMediaIncrementID("path", 4, &record));
    EXPECT_EQ(AutoGetLastError(), 0);
    // The answer's order is the reverse of the record's: the payload carries 10 and then 20, and
    // the second number lands in first while the first lands in second. Two different numbers are
    // needed here, because equal ones would hide a swap.
    EXPECT_EQ(record.first, 20);
    EXPECT_EQ(record.second, 10);
    EXPECT_STREQ(record.path, "path");
    // Index 1023 is far behind the four letters, so a zero here shows that the call clears the
    // field up to that point and does not stop after the text's own terminator.
    EXPECT_EQ(record.path[1023], 0);
    // Index 4 holds the terminator of the four-letter text, so index 5 is the first byte that a
    // plain string copy would have left at 0x5A.
    EXPECT_EQ(record.path[5], 0);  // zeros behind the text

    // A path longer than the field is cut to 1023 bytes and NUL-ended; nothing beyond is written.
    struct Guarded {
        // The record comes first so that a write running past its end lands in the guard, inside
        // memory the test owns and can inspect.
        MediaIncrementIdStruct record;
        // A char array needs no alignment gap, so these 16 bytes start directly behind the record
        // and even an overrun by one byte changes the first of them.
        char guard[16];
    } guarded;
    // Covers record and guard in one go. The guard must hold its pattern before the call, since
    // the last check compares it with 0x5A.
    std::memset(&guarded, 0x5A, sizeof guarded);
    // An answer is needed again, because the path is copied only when one arrives. The numbers 1
    // and 2 are not checked afterwards.
    server->setNextReply(19, FakeMediaServer::code(107, TessalyTest::bytes(i32(1) + " " + i32(2))));
    // The long path is accepted here and cut for the record, unlike in AutoAddContent, which
    // refuses 301 characters with error 2 although both calls send command 19.
    EXPECT_TRUE(AutoAddMediaIncrementID(kLongPath.c_str(), 4, &guarded.record));
    // Building the string from the field reads up to the first zero byte, so this checks length
    // and terminator together: 1023 letters followed by a zero at index 1023. Without that zero,
    // reading would run on into the guard and the comparison would fail.
    EXPECT_EQ(std::string(guarded.record.path), std::string(1023, 'x'));
    // The length is passed explicitly because the guard holds no terminator; building a string
    // from the bare pointer would read past its end.
    EXPECT_EQ(std::string(guarded.guard, sizeof guarded.guard), std::string(sizeof guarded.guard, '\x5A'));
}

// Follows a connection attempt whose registration gets no reply, and shows that later commands
// behave as if there were no connection, each with its own failure value.
TEST_F(CommandTable, ACommandAfterAFailedRegistrationFailsWithOne) {
    FakeMediaServer::Handshake silent;
    // Changes just this setting and leaves the other handshake fields at their defaults, so the
    // missing reply is what makes AutoInitialize fail.
    silent.answer = false;
    // Has to come before AutoInitialize, which performs the registration that this setting
    // affects.
    server->setHandshake(silent);
    EXPECT_FALSE(AutoInitialize("127.0.0.1", 0));
    // Error 31 belongs to the failed registration. It has to be checked before the next command,
    // which replaces it with 1.
    EXPECT_EQ(AutoGetLastError(), 31);
    // The same call returns 1 with error 0 in the connected table, so the difference comes from
    // the state the failed registration left behind.
    EXPECT_FALSE(AutoActivateAll());
    EXPECT_EQ(AutoGetLastError(), 1);
    // The result is a sequence id and not a truth value, so failure is -1; a check for false would
    // not match it.
    EXPECT_EQ(AutoCreateSequence(), -1);
    EXPECT_EQ(AutoGetLastError(), 1);
    // Puts the default handshake back so that the silent setting does not outlast these checks.
    // The checks above use EXPECT and not ASSERT, so this line is reached even when one of them
    // fails; an ASSERT would leave the test early and skip it.
    server->setHandshake(FakeMediaServer::Handshake());
}
