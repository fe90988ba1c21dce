/*
 * Runs the undo commands for adding, deleting and moving control points against a recording editor
 * and compares the exact calls they make. A push onto the QUndoStack runs the command's first
 * redo, and each step writes into the one log that the scene and the point editor share. The steps
 * have a common frame of keystone mode, focus, edit and restored mode, so a helper builds the
 * expected log from the parts that differ. Tests that compare a single step clear the log before
 * it; the others see everything since the first push.
 */
#include "PlyraUILogic/AddControlPointsCommand.h"
#include "PlyraUILogic/DeleteControlPointsCommand.h"
#include "PlyraUILogic/MoveControlPointsCommand.h"
#include "RecordingEditors.h"

#include <QUndoStack>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace UILogicTest;

namespace {

// A point editor in a scene, each with one shared call log, and the stack the canvas pushes to.
class PointCommands : public testing::Test {
protected:
    // The log of one step: the command's keystone mode, the focus, the edit, the mode found at
    // construction.
    static CallLog step(bool mode, const std::string& edit, bool modeAtConstruction) {
        // An empty edit gives three entries instead of four, which is what a move that was already
        // made should log.
        CallLog expected{keystone(mode), "graphic.focusObject(graphic)"};
        if (!edit.empty())
            expected.push_back(edit);
        expected.push_back(keystone(modeAtConstruction));
        return expected;
    }
    static std::string keystone(bool on) {
        return std::string("scene.setKeystoneMode(") + (on ? "true" : "false") + ")";
    }

    // The log comes first because the scene and the editor keep a reference to it. The stack comes
    // last, so it is destroyed first and its commands go before the editor they point to.
    CallLog log;
    RecordingScene scene{log};
    RecordingGraphic graphic{log, &scene};
    QUndoStack stack;
};

}  // namespace

TEST_F(PointCommands, AddWithoutUidLearnsItAndRedoKeepsIt) {
    // The stack takes ownership of the raw pointer and calls redo at once, so the log is filled
    // when push returns. The empty UID leaves the naming to the editor, whose first name is new1.
    stack.push(new AddControlPointsCommand(&graphic, PointInfo(10, 20, 10, 20, -1, -1.0, L""), true, false));
    EXPECT_EQ(log, step(false, "graphic.addControlPoints({@10:20/10:20/-1/-1},true)", false));
    ASSERT_EQ(graphic.points.count(L"new1"), 1u);
    EXPECT_EQ(stack.count(), 1);

    log.clear();
    stack.undo();
    // The undo can name new1 only because the command kept the UID that the editor answered.
    EXPECT_EQ(log, step(false, "graphic.deleteControlPoints({new1})", false));
    EXPECT_TRUE(graphic.points.empty());

    // The redo adds the learned description, so the point comes back under the same UID (the
    // editor's placement, t 0.5, came with it).
    log.clear();
    stack.redo();
    EXPECT_EQ(log, step(false, "graphic.addControlPoints({new1@10:20/10:20/-1/0.5},true)", false));
    EXPECT_EQ(graphic.points.size(), 1u);
    EXPECT_EQ(graphic.points.count(L"new1"), 1u);
}

TEST_F(PointCommands, AddOfASetKeepsTheOtherPointsWhenOneLearnsItsUid) {
    // The empty UID sorts before "b", but the learned "new1" sorts after it. That is why the later
    // logs list b first.
    IProjectorGraphic::PointInfoSet points{PointInfo(1, 1, 1, 1, 0, 0.2, L""), PointInfo(2, 2, 2, 2, 0, 0.4, L"b")};
    const auto before = describe(points);
    stack.push(new AddControlPointsCommand(&graphic, points, false, false));
    EXPECT_EQ(describe(points), before);  // the caller's set is left as it was
    EXPECT_EQ(graphic.points.size(), 2u);
    stack.undo();
    // Each step ends with the restored keystone mode, so the edit is the last entry but one.
    EXPECT_EQ(log[log.size() - 2], "graphic.deleteControlPoints({b,new1})");
    stack.redo();
    // Only the point that came without UID takes over the editor's description. So new1 carries
    // the editor's t of 0.5, while b still carries its own 0.4, although the editor stored 0.5 for
    // it as well.
    EXPECT_EQ(log[log.size() - 2], "graphic.addControlPoints({b@2:2/2:2/0/0.4,new1@1:1/1:1/0/0.5},false)");
    EXPECT_EQ(graphic.points.size(), 2u);
    EXPECT_EQ(graphic.points.count(L"new1"), 1u);
}

TEST_F(PointCommands, AddAnsweredWithoutUidKeepsItsSet) {
    // The editor now answers an empty set, so there is no UID to learn: undo deletes an empty set
    // and redo sends the first description again.
    graphic.answerNoUid = true;
    stack.push(new AddControlPointsCommand(&graphic, PointInfo(3, 4, 3, 4, -1, -1.0, L""), false, false));
    stack.undo();
    stack.redo();
    // The log is not cleared here, so push, undo and redo are joined into one list of twelve
    // entries.
    const CallLog expected = [&] {
        CallLog all = step(false, "graphic.addControlPoints({@3:4/3:4/-1/-1},false)", false);
        for (const auto& part : {step(false, "graphic.deleteControlPoints({})", false),
                                 step(false, "graphic.addControlPoints({@3:4/3:4/-1/-1},false)", false)})
            all.insert(all.end(), part.begin(), part.end());
        return all;
    }();
    EXPECT_EQ(log, expected);
}

TEST_F(PointCommands, DeleteUndoPutsThePointsBackExactly) {
    // The fields of p1 differ from one another, so one that is lost or swapped on the way back
    // shows in the log. p3 is not deleted and must stay throughout.
    graphic.put(PointInfo(5, 6, 4, 4, 1, 0.3, L"p1"));
    graphic.put(PointInfo(7, 8, 7, 8, -1, -1.0, L"p2"));
    graphic.put(PointInfo(9, 9, 9, 9, -1, -1.0, L"p3"));
    stack.push(new DeleteControlPointsCommand(&graphic, {L"p1", L"p2"}, false));
    EXPECT_EQ(log, step(false, "graphic.deleteControlPoints({p1,p2})", false));
    EXPECT_EQ(graphic.points.size(), 1u);

    log.clear();
    stack.undo();
    // The descriptions must be read before the points are deleted, as the editor throws when asked
    // for an erased UID.
    EXPECT_EQ(log, step(false, "graphic.addControlPoints({p1@5:6/4:4/1/0.3,p2@7:8/7:8/-1/-1},true)", false));
    ASSERT_EQ(graphic.points.size(), 3u);
    EXPECT_EQ(graphic.points.at(L"p1").position, Point2D(5, 6));
}

TEST_F(PointCommands, MoveAlreadyMadeIsOnlyRecorded) {
    graphic.put(PointInfo(0, 0, 0, 0, -1, -1.0, L"a"));
    // The UID a occurs twice and both offsets count. The editor has no b, so that entry is logged
    // but moves nothing.
    const IProjectorGraphic::MoveSet moves{{L"a", {1.5, -2.0}}, {L"a", {0.5, 0.0}}, {L"b", {3.0, 4.0}}};
    stack.push(new MoveControlPointsCommand(&graphic, moves, true, false));
    EXPECT_EQ(log, step(false, "", false));
    EXPECT_EQ(graphic.points.at(L"a").position, Point2D(0, 0));

    log.clear();
    stack.undo();
    // Each offset is negated, and 0.0 becomes -0 in the log. The entries of a appear by rising x,
    // not as written above: -1.5 before -0.5 here, 0.5 before 1.5 in the redo.
    EXPECT_EQ(log, step(false, "graphic.moveControlPoints({a+-1.5:2,a+-0.5:-0,b+-3:-4})", false));
    // From 0:0, the two offsets of a add up to -1.5 - 0.5 = -2 and 2 - 0 = 2.
    EXPECT_EQ(graphic.points.at(L"a").position, Point2D(-2, 2));

    log.clear();
    stack.redo();
    EXPECT_EQ(log, step(false, "graphic.moveControlPoints({a+0.5:0,a+1.5:-2,b+3:4})", false));
    EXPECT_EQ(graphic.points.at(L"a").position, Point2D(0, 0));
}

TEST_F(PointCommands, MoveNotYetMadeMovesWhenPushedAndNeverMerges) {
    graphic.put(PointInfo(0, 0, 0, 0, -1, -1.0, L"a"));
    stack.push(new MoveControlPointsCommand(&graphic, {{L"a", {1.0, 1.0}}}, false, false));
    stack.push(new MoveControlPointsCommand(&graphic, {{L"a", {1.0, 1.0}}}, false, false));
    EXPECT_EQ(stack.count(), 2);
    EXPECT_EQ(stack.text(1).toStdString(), "Move Control Points");
    EXPECT_EQ(graphic.points.at(L"a").position, Point2D(2, 2));
}

// A command made while keystone mode was on puts it back on after every step, even when it was
// switched off meanwhile and when the edit throws.
TEST_F(PointCommands, KeystoneModeFoundAtConstructionIsRestored) {
    graphic.put(PointInfo(0, 0, 0, 0, -1, -1.0, L"a"));
    scene.keystone = true;
    const IProjectorGraphic::MoveSet moves{{L"a", {1.0, 0.0}}};
    // Factories rather than finished commands, because each command reads the keystone mode when
    // it is built.
    std::function<std::unique_ptr<QUndoCommand>()> makers[] = {
        [&] { return std::make_unique<MoveControlPointsCommand>(&graphic, moves, false, false); },
        [&] {
            return std::make_unique<AddControlPointsCommand>(&graphic, PointInfo(1, 1, 1, 1, -1, -1.0, L""), true,
                                                             false);
        },
        [&] { return std::make_unique<DeleteControlPointsCommand>(&graphic, IProjectorGraphic::UIDSet{L"a"}, false); },
    };
    for (auto& make : makers) {
        // The round before ends with a failing editor, so the flags are set back before the next
        // command is built.
        scene.keystone = true;
        graphic.throwOnEdit = false;
        auto command = make();
        SCOPED_TRACE(command->text().toStdString());
        // The working round comes first, so that the add has learned its UID before the editor
        // starts to fail.
        for (bool throwing : {false, true}) {
            graphic.throwOnEdit = throwing;
            for (auto run : {&QUndoCommand::redo, &QUndoCommand::undo}) {
                scene.keystone = false;  // the user switched it off meanwhile
                log.clear();
                // The exception has to leave the command, and the mode still has to be back on
                // afterwards.
                if (throwing)
                    EXPECT_THROW(((*command).*run)(), PlyraException);
                else
                    ((*command).*run)();
                EXPECT_TRUE(scene.keystone);
                // An ASSERT, because log[1] below needs the entries to exist.
                ASSERT_GE(log.size(), 3u);
                EXPECT_EQ(log.front(), keystone(false));
                EXPECT_EQ(log[1], "graphic.focusObject(graphic)");
                EXPECT_EQ(log.back(), keystone(true));
            }
        }
    }
}

TEST_F(PointCommands, StepsEditInTheCommandsOwnKeystoneMode) {
    graphic.put(PointInfo(0, 0, 0, 0, -1, -1.0, L"a"));
    // The last argument is the command's own mode: it edits with keystone on, then restores the
    // off it found.
    stack.push(new MoveControlPointsCommand(&graphic, {{L"a", {1.0, 0.0}}}, false, true));
    EXPECT_EQ(log, step(true, "graphic.moveControlPoints({a+1:0})", false));
    EXPECT_FALSE(scene.keystone);
}
