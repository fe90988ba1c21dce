/*
 * Checks that GuardedUndoStack turns an exception from a push, undo or redo into a returned
 * message, with an empty string for success. The fakes fail on demand: a mask whose inversion
 * throws, a warp model that refuses its text and a command that throws what it is given. After
 * each failure the tests look at the stack's count and index, at the live commands or at the log.
 * They then let the same kind of step succeed where they need to show that the stack still works.
 */
#include "PlyraUILogic/ChangeWarpResolutionCommand.h"
#include "PlyraUILogic/GuardedUndoStack.h"
#include "PlyraUILogic/InvertMaskCommand.h"
#include "PlyraUILogic/MoveControlPointsCommand.h"
#include "PlyraControl/warp/ForwardMapRBF.h"
#include "LogCapture.h"
#include "RecordingEditors.h"

#include <QUndoStack>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <sstream>

using namespace UILogicTest;

namespace {

// A mask editor whose inversion fails on demand.
class FailingMask : public RecordingMaskGraphic {
public:
    using RecordingMaskGraphic::RecordingMaskGraphic;
    // Throws before the base class records or flips anything, so a failed inversion leaves the
    // mask's state as it was.
    void invertMask() override {
        if (fail)
            PLYRA_THROW(PlyraException::GeneralError, L"The mask could not be inverted");
        RecordingMaskGraphic::invertMask();
    }
    bool fail = false;
};

// A command that counts its instances, so that a lost or doubly deleted one shows.
class CountedCommand : public InvertMaskCommand {
public:
    // The counter belongs to the test and is held by reference, so it has to outlive the command.
    CountedCommand(IMaskGraphic* mask, int& alive) : InvertMaskCommand(mask), m_alive(alive) { ++m_alive; }
    ~CountedCommand() override { --m_alive; }

private:
    int& m_alive;
};

// A warp model that refuses every warp text.
class RefusingWarpModel : public IForwardMapRBF {
public:
    // Passes everything but the warp text on to the real warp, so a resolution change works and
    // only the way back is refused. The warp is not owned.
    explicit RefusingWarpModel(ForwardMapRBF& warp) : m_warp(warp) {}
    std::shared_ptr<Halvane::Transforms::IRadialBasisFunction> getRadialBasisFunction() const override {
        return m_warp.getRadialBasisFunction();
    }
    void resample(std::shared_ptr<Halvane::Transforms::IRadialBasisFunction> function, int rows, int columns) override {
        m_warp.resample(std::move(function), rows, columns);
    }
    Point<int, 2> getResolution() const override { return m_warp.getResolution(); }
    // Answers false without touching the warp, so a caller learns of the refusal from the result
    // and not from an exception.
    bool setRadialBasisFunction(const std::wstring&) override { return false; }
    void toXml(std::wostream& out, int indent, bool innerFlag, const std::wstring& version,
               bool writeVersion) const override {
        m_warp.toXml(out, indent, innerFlag, version, writeVersion);
    }
    void assign(std::shared_ptr<Halvane::Transforms::IRadialBasisFunction> function) override {
        m_warp.assign(std::move(function));
    }

private:
    ForwardMapRBF& m_warp;
};

}  // namespace

TEST(GuardedUndoStack, FailedPushDeletesTheCommandAndLeavesTheStack) {
    CallLog log;
    FailingMask mask(log);
    QUndoStack stack;
    int alive = 0;
    // Once the push has succeeded the stack owns the command, so one instance stays alive.
    EXPECT_TRUE(GuardedUndoStack::push(stack, std::make_unique<CountedCommand>(&mask, alive)).isEmpty());
    EXPECT_EQ(alive, 1);

    mask.fail = true;
    // The count rises to 2 while this command exists and must fall back to 1 when it is deleted
    // after the failure.
    const QString error = GuardedUndoStack::push(stack, std::make_unique<CountedCommand>(&mask, alive));
    EXPECT_EQ(error.toStdString(), "The mask could not be inverted");
    EXPECT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.index(), 1);
    EXPECT_EQ(alive, 1);  // the failed command is gone, the pushed one kept

    mask.fail = false;
    EXPECT_TRUE(GuardedUndoStack::undo(stack).isEmpty());
    EXPECT_EQ(stack.index(), 0);
    EXPECT_TRUE(GuardedUndoStack::redo(stack).isEmpty());
    EXPECT_EQ(stack.index(), 1);
    // Deletes the commands while the counter still exists. As alive is declared after the stack it
    // is destroyed before it, so commands left in the stack would count down on a dead variable.
    stack.clear();
    EXPECT_EQ(alive, 0);
}

TEST(GuardedUndoStack, FailedUndoOrRedoKeepsTheIndex) {
    CallLog log;
    FailingMask mask(log);
    QUndoStack stack;
    ASSERT_TRUE(GuardedUndoStack::push(stack, std::make_unique<InvertMaskCommand>(&mask)).isEmpty());
    // With two commands the index can stand at 2 for the failed undo and at 1, between them, for
    // the failed redo.
    ASSERT_TRUE(GuardedUndoStack::push(stack, std::make_unique<InvertMaskCommand>(&mask)).isEmpty());

    // Starts after the two pushes, so it holds only what the later steps log.
    PlyraTest::LogCapture capture("Common.RunCatch");
    mask.fail = true;
    const QString undoError = GuardedUndoStack::undo(stack);
    EXPECT_EQ(undoError.toStdString(), "The mask could not be inverted");
    EXPECT_EQ(stack.index(), 2);
    // The log has the full text, with the place of the throw.
    EXPECT_TRUE(capture.contains("Caught exception: The mask could not be inverted @ tests/PlyraUILogic/"));

    mask.fail = false;
    // The same undo works once the mask does, which shows that the failed one left its command in
    // place.
    ASSERT_TRUE(GuardedUndoStack::undo(stack).isEmpty());
    EXPECT_EQ(stack.index(), 1);
    mask.fail = true;
    EXPECT_FALSE(GuardedUndoStack::redo(stack).isEmpty());
    EXPECT_EQ(stack.index(), 1);
    mask.fail = false;
    EXPECT_TRUE(GuardedUndoStack::redo(stack).isEmpty());
    EXPECT_EQ(stack.index(), 2);
}

TEST(GuardedUndoStack, RefusedWarpTextIsReportedAndTheIndexStays) {
    ForwardMapRBF warp({1920, 1200}, 3, 3);
    // The command sees the refusing model, while the test reads the real warp behind it.
    RefusingWarpModel model(warp);
    CallLog log;
    RecordingWarpGraphic editor(log);
    QUndoStack stack;
    // The push goes through to the real warp and takes it from 3 by 3 to 4 by 4.
    ASSERT_TRUE(
        GuardedUndoStack::push(stack, std::make_unique<ChangeWarpResolutionCommand>(&editor, &model, 4, 4)).isEmpty());
    // The text of the resampled warp serves as the reference: the refused undo must leave it
    // unchanged.
    std::wostringstream resampled;
    warp.toXml(resampled, 0, true, L"0", false);

    PlyraTest::LogCapture capture("Plyra.PlyraUILogic.ChangeWarpResolutionCommand");
    // Drops the calls of the push, so the log below shows the undo alone.
    log.clear();
    const QString error = GuardedUndoStack::undo(stack);
    EXPECT_EQ(error.toStdString(), "The warp could not be restored");
    EXPECT_EQ(stack.index(), 1);
    EXPECT_EQ(warp.getResolution(), Point2I(4, 4));  // the warp stays as it was
    std::wostringstream after;
    warp.toXml(after, 0, true, L"0", false);
    EXPECT_EQ(after.str(), resampled.str());
    EXPECT_EQ(log, CallLog{"warp.focusObject(warp)"});  // the editor is not rebuilt
    const auto entries = capture.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, "ERROR");
}

// A move that fails inside the stack's push is not kept and does not keep the stack from
// taking the next one.
TEST(GuardedUndoStack, StackStaysUsableAfterAFailedPointCommand) {
    CallLog log;
    RecordingScene scene(log, true);
    RecordingGraphic graphic(log, &scene);
    graphic.put(PointInfo(0, 0, 0, 0, -1, -1.0, L"a"));
    QUndoStack stack;
    graphic.throwOnEdit = true;
    EXPECT_FALSE(
        GuardedUndoStack::push(stack, std::make_unique<MoveControlPointsCommand>(
                                          &graphic, IProjectorGraphic::MoveSet{{L"a", {1.0, 0.0}}}, false, false))
            .isEmpty());
    EXPECT_EQ(stack.count(), 0);
    // The mode was on when the command was built and is on again, although the edit threw while it
    // was off.
    EXPECT_TRUE(scene.keystone);
    graphic.throwOnEdit = false;
    EXPECT_TRUE(
        GuardedUndoStack::push(stack, std::make_unique<MoveControlPointsCommand>(
                                          &graphic, IProjectorGraphic::MoveSet{{L"a", {1.0, 0.0}}}, false, false))
            .isEmpty());
    EXPECT_EQ(stack.count(), 1);
    // The failed move left no trace: 0:0 plus a single 1:0 gives 1:0.
    EXPECT_EQ(graphic.points.at(L"a").position, Point2D(1, 0));
}

namespace {

// A command whose redo throws what the test gives it.
class ThrowingCommand : public QUndoCommand {
public:
    // The step runs on every redo, including the one that a push makes.
    explicit ThrowingCommand(std::function<void()> step) : m_step(std::move(step)) {}
    void redo() override { m_step(); }

private:
    std::function<void()> m_step;
};

}  // namespace

TEST(GuardedUndoStack, AnswersWhatEachKindOfExceptionSays) {
    struct Case {
        const char* name;
        std::function<void()> step;
        const char* answer;  // a prefix for the full text of a family exception without message
    };
    const Case cases[] = {
        {"family message", [] { PLYRA_THROW(PlyraException::FileError, L"Datei \u00fcberschrieben"); },
         "Datei \xc3\xbc"
         "berschrieben"},
        {"family without message", [] { PLYRA_THROW(PlyraException::GeneralError, L""); }, " @ tests/PlyraUILogic/"},
        {"standard exception", [] { throw std::runtime_error("disk full"); }, "disk full"},
        {"anything else", [] { throw 42; }, "(...) No details"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QUndoStack stack;
        const QString error = GuardedUndoStack::push(stack, std::make_unique<ThrowingCommand>(c.step));
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_TRUE(error.toStdString().rfind(c.answer, 0) == 0) << error.toStdString();
        // No kind of exception may leave its command on the stack.
        EXPECT_EQ(stack.count(), 0);
    }
}
