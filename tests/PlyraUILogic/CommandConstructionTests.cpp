/*
 * Checks what the constructors of the undo commands and of two identifiable classes do: bad
 * arguments raise an exception of a given kind and text, good ones give the right command text and
 * run no step. The recording editors note the calls they receive in a CallLog, so an order of
 * steps can be compared as strings. The cases are tables of lambdas that capture these editors by
 * reference; the editors are declared before the tables and the commands, and so outlive them.
 * Only one test runs redo and undo, calling them directly without an undo stack.
 */
#include "PlyraUILogic/AddControlPointsCommand.h"
#include "PlyraUILogic/ChangeGlobalIntensityCommand.h"
#include "PlyraUILogic/ChangeIntensityValuesCommand.h"
#include "PlyraUILogic/ChangeWarpResolutionCommand.h"
#include "PlyraUILogic/DeleteControlPointsCommand.h"
#include "PlyraUILogic/FlipConfigurationCommand.h"
#include "PlyraUILogic/FocusObjectCommand.h"
#include "PlyraUILogic/IdentifiableObject.h"
#include "PlyraUILogic/IdentifiablePoint_2Dim.h"
#include "PlyraUILogic/InvertMaskCommand.h"
#include "PlyraUILogic/MoveControlPointsCommand.h"
#include "PlyraControl/warp/ForwardMapRBF.h"
#include "RecordingEditors.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace UILogicTest;

namespace {

// build makes its object as a temporary under the given parent and is expected to throw. Nothing
// is allocated by the case itself, so there is nothing to free when the constructor fails.
struct FailureCase {
    const char* name;
    std::function<void(QUndoCommand* parent)> build;
    PlyraException::ExceptionType kind;
    const wchar_t* message;
};

}  // namespace

// Every refused construction raises its kind and text, and leaves a given parent without a
// dangling child (the parent is deleted at the end of each case, which ASan watches).
TEST(CommandConstruction, RefusesBadArguments) {
    CallLog log;
    RecordingScene scene(log);
    RecordingGraphic graphic(log, &scene);
    // The UID "a" is known to this graphic and, below, to the grid. The cases for unknown UIDs
    // pair it with "zz", which neither of them holds.
    graphic.put(PointInfo(1, 1, 1, 1, -1, -1.0, L"a"));
    // This graphic is itself valid but has no scene, which is refused with a text of its own.
    RecordingGraphic sceneless(log, nullptr);
    RecordingBrightnessGrid grid(log);
    grid.intensities[L"a"] = 0.5;
    RecordingWarpGraphic warpGraphic(log);
    ForwardMapRBF warp({640, 480}, 3, 3);
    Point<double, 2> point(1, 2);

    const PointInfo one(0, 0, 0, 0, -1, -1.0, L"");
    // Some rows break two rules at once and so fix the order of the checks: a null grid is
    // reported before the empty intensity set, and a null editor before the null model. Moves with
    // an empty set are refused here for the missing graphic or scene, not for being empty.
    const FailureCase cases[] = {
        {"add, null graphic", [&](QUndoCommand* p) { AddControlPointsCommand(nullptr, one, true, false, p); },
         PlyraException::GeneralError, L"The projector graphic cannot be null!"},
        {"add set, null graphic",
         [&](QUndoCommand* p) {
             // A named set selects the overload for several points; the row before passes a single
             // point. Both have to refuse a null graphic with the same text.
             IProjectorGraphic::PointInfoSet set{one};
             AddControlPointsCommand(nullptr, set, true, false, p);
         },
         PlyraException::GeneralError, L"The projector graphic cannot be null!"},
        {"delete, null graphic", [&](QUndoCommand* p) { DeleteControlPointsCommand(nullptr, {L"a"}, false, p); },
         PlyraException::GeneralError, L"The projector graphic cannot be null!"},
        {"move, null graphic", [&](QUndoCommand* p) { MoveControlPointsCommand(nullptr, {}, false, false, p); },
         PlyraException::GeneralError, L"The projector graphic cannot be null!"},
        {"add, no scene", [&](QUndoCommand* p) { AddControlPointsCommand(&sceneless, one, true, false, p); },
         PlyraException::GeneralError, L"The canvas scene cannot be null!"},
        {"delete, no scene", [&](QUndoCommand* p) { DeleteControlPointsCommand(&sceneless, {L"a"}, false, p); },
         PlyraException::GeneralError, L"The canvas scene cannot be null!"},
        {"move, no scene", [&](QUndoCommand* p) { MoveControlPointsCommand(&sceneless, {}, false, false, p); },
         PlyraException::GeneralError, L"The canvas scene cannot be null!"},
        {"focus, null", [&](QUndoCommand* p) { FocusObjectCommand(nullptr, p); }, PlyraException::InvalidArgument,
         L"object cannot be null"},
        {"global intensity, null", [&](QUndoCommand* p) { ChangeGlobalIntensityCommand(nullptr, 0.5, 0.4, p); },
         PlyraException::InvalidArgument, L"object cannot be null"},
        {"intensities, null grid", [&](QUndoCommand* p) { ChangeIntensityValuesCommand(nullptr, {}, p); },
         PlyraException::InvalidArgument, L"object cannot be null"},
        {"warp resolution, null editor",
         [&](QUndoCommand* p) { ChangeWarpResolutionCommand(nullptr, nullptr, 4, 4, p); },
         PlyraException::InvalidArgument, L"object cannot be null"},
        {"invert, null", [&](QUndoCommand* p) { InvertMaskCommand(nullptr, p); }, PlyraException::InvalidArgument,
         L"object cannot be null"},
        {"delete, only empty UIDs", [&](QUndoCommand* p) { DeleteControlPointsCommand(&graphic, {L""}, false, p); },
         PlyraException::GeneralError, L"The set of points to remove is empty!"},
        {"delete, no UIDs", [&](QUndoCommand* p) { DeleteControlPointsCommand(&graphic, {}, false, p); },
         PlyraException::GeneralError, L"The set of points to remove is empty!"},
        {"delete, unknown UID",
         [&](QUndoCommand* p) {
             // One unknown UID refuses the whole command, even though "a" could be deleted; the
             // known part is not carried out alone.
             DeleteControlPointsCommand(&graphic, {L"a", L"zz"}, false, p);
         },
         PlyraException::GeneralError, L"A point with a matching UID could not be found"},
        {"intensities, unknown UID",
         [&](QUndoCommand* p) {
             // The same rule holds for intensities: no command is made that would change "a" and
             // leave out "zz".
             ChangeIntensityValuesCommand(&grid, {{L"a", 0.1}, {L"zz", 0.2}}, p);
         },
         PlyraException::GeneralError, L"A point with a matching UID could not be found"},
        {"intensities, empty", [&](QUndoCommand* p) { ChangeIntensityValuesCommand(&grid, {}, p); },
         PlyraException::InvalidArgument, L"uidIntensityPairs cannot be empty!"},
        {"warp resolution, null model",
         [&](QUndoCommand* p) { ChangeWarpResolutionCommand(&warpGraphic, nullptr, 4, 4, p); },
         PlyraException::InvalidArgument, L"fwdMapRBF cannot be nullptr"},
        {"flip, null widget", [&](QUndoCommand* p) { FlipConfigurationCommand(nullptr, false, true, false, p); },
         PlyraException::InvalidArgument, L"projectorWidget cannot be null"},
        {"identifiable object, empty UID", [&](QUndoCommand*) { IdentifiableObject(L""); },
         PlyraException::InvalidArgument, L"UID cannot be empty"},
        {"identifiable point, empty UID", [&](QUndoCommand*) { IdentifiablePoint_2Dim<double>(L"", &point, 0, 0.0); },
         PlyraException::InvalidArgument, L"UID cannot be empty"},
        {"identifiable point, null point",
         [&](QUndoCommand*) { IdentifiablePoint_2Dim<double>(L"p", nullptr, 0, 0.0); }, PlyraException::InvalidArgument,
         L"Point cannot be null"},
        {"identifiable float point, null point", [&](QUndoCommand*) { IdentifiablePoint_2Dim<float>(nullptr, 0, 0.0); },
         PlyraException::InvalidArgument, L"Point cannot be null"},
        {"identifiable int point, null point", [&](QUndoCommand*) { IdentifiablePoint_2Dim<int>(nullptr, 0, 0.0); },
         PlyraException::InvalidArgument, L"Point cannot be null"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A QUndoCommand enters itself in its parent's child list in the base constructor, its
        // destructor does not take it out again, and the parent deletes its children. A
        // constructor that passes the parent on and throws afterwards would leave a pointer to a
        // dead object there. Each case gets a fresh parent, so a leftover child is blamed on the
        // right row.
        auto parent = std::make_unique<QUndoCommand>();
        try {
            c.build(parent.get());
            // This records the failure without leaving the loop, so the remaining rows still run.
            ADD_FAILURE() << "constructed";
        } catch (const PlyraException& e) {
            EXPECT_EQ(e.getExceptionType(), c.kind);
            EXPECT_EQ(e.getMessage(), c.message);
        }
        EXPECT_EQ(parent->childCount(), 0);
    }
}

// Empty UIDs beside valid ones are skipped; the descriptions are taken at construction.
TEST(CommandConstruction, DeleteSkipsEmptyUids) {
    CallLog log;
    RecordingScene scene(log);
    RecordingGraphic graphic(log, &scene);
    graphic.put(PointInfo(1, 2, 3, 4, -1, -1.0, L"a"));
    // Declared after the graphic and the scene, so it goes first at the end of the test and takes
    // the command with it while both still exist.
    QUndoCommand parent;
    // The empty UID is passed over because a valid one stands beside it. A set with nothing but
    // empty UIDs is refused, as the table above shows.
    auto* command = new DeleteControlPointsCommand(&graphic, {L"", L"a"}, false, &parent);  // owned by parent
    EXPECT_EQ(parent.childCount(), 1);
    EXPECT_EQ(parent.child(0), command);
    // With the point gone from the graphic, undo can take its coordinates solely from what the
    // command stored when it was built.
    graphic.points.clear();
    // Drops whatever was logged up to here, so the comparison covers redo and undo alone.
    log.clear();
    command->redo();
    command->undo();
    // The first four calls are redo, the last four undo. Both set the keystone mode and focus the
    // graphic before the change, then set the mode again after it. The deletion names "a" alone,
    // and the point comes back with its UID and all its values, 1:2 and 3:4 included.
    const CallLog expected = {
        "scene.setKeystoneMode(false)",
        "graphic.focusObject(graphic)",
        "graphic.deleteControlPoints({a})",
        "scene.setKeystoneMode(false)",
        "scene.setKeystoneMode(false)",
        "graphic.focusObject(graphic)",
        "graphic.addControlPoints({a@1:2/3:4/-1/-1},true)",
        "scene.setKeystoneMode(false)",
    };
    EXPECT_EQ(log, expected);
}

// make returns a command without a parent, owned by the caller. It is a function and not a ready
// command so that each one is built and destroyed within its own turn of the loop.
struct TextCase {
    const char* name;
    std::function<std::unique_ptr<QUndoCommand>()> make;
    const char* text;
};

TEST(CommandConstruction, Texts) {
    CallLog log;
    RecordingScene scene(log);
    RecordingGraphic graphic(log, &scene);
    // The delete and intensity commands look their UIDs up during construction, so "a" has to
    // exist in both the graphic and the grid before a command is made.
    graphic.put(PointInfo(1, 1, 1, 1, -1, -1.0, L"a"));
    RecordingBrightnessGrid grid(log);
    grid.intensities[L"a"] = 0.5;
    RecordingWarpGraphic warpGraphic(log);
    RecordingMaskGraphic mask(log);
    RecordingProjectorWidget widget(log);
    ForwardMapRBF warp({640, 480}, 3, 3);
    IProjectorGraphic::PointInfoSet set{PointInfo(0, 0, 0, 0, -1, -1.0, L"")};

    const TextCase cases[] = {
        {"add one",
         [&] {
             return std::make_unique<AddControlPointsCommand>(&graphic, PointInfo(0, 0, 0, 0, -1, -1.0, L""), true,
                                                              false);
         },
         "Add Control Point"},
        {"add set", [&] { return std::make_unique<AddControlPointsCommand>(&graphic, set, true, false); },
         "Add Control Points"},
        {"delete",
         [&] { return std::make_unique<DeleteControlPointsCommand>(&graphic, IProjectorGraphic::UIDSet{L"a"}, false); },
         "Delete Control Points"},
        {"move",
         [&] {
             // An empty move set is accepted, unlike the empty sets for deleting points and
             // changing intensities.
             return std::make_unique<MoveControlPointsCommand>(&graphic, IProjectorGraphic::MoveSet{}, false, false);
         },
         "Move Control Points"},
        {"intensities",
         [&] {
             return std::make_unique<ChangeIntensityValuesCommand>(&grid, IBrightnessGrid::IntensitySet{{L"a", 0.7}});
         },
         "Change Brightness Intensity"},
        {"warp resolution", [&] { return std::make_unique<ChangeWarpResolutionCommand>(&warpGraphic, &warp, 4, 4); },
         "Change Warp Resolution"},
        {"invert", [&] { return std::make_unique<InvertMaskCommand>(&mask); }, "Invert Mask"},
        {"global intensity", [&] { return std::make_unique<ChangeGlobalIntensityCommand>(&widget, 0.5, 0.4); }, ""},
        {"flip", [&] { return std::make_unique<FlipConfigurationCommand>(&widget, true, true, false); }, ""},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto command = c.make();
        // The commands for global intensity and flipping have no text of their own, so an empty
        // string is what is expected of them.
        EXPECT_EQ(command->text().toStdString(), c.text);
        // QUndoStack tries to merge two commands only when their ids are equal and not -1, so with
        // this id each push stays a separate undo step.
        EXPECT_EQ(command->id(), -1);  // no command merges
    }
    // The text is also available without an instance, and has to match what the instances above
    // return.
    EXPECT_EQ(MoveControlPointsCommand::getCommandText().toStdString(), "Move Control Points");
    EXPECT_EQ(ChangeIntensityValuesCommand::getCommandText().toStdString(), "Change Brightness Intensity");
    // The log is not cleared anywhere in this test, so it covers the construction of all the
    // commands. A change to an editor belongs in redo, which the stack calls on push; made in the
    // constructor as well, it would happen twice.
    EXPECT_TRUE(log.empty()) << "construction ran a step";
    // Building the command for several points left the caller's set with its one entry.
    EXPECT_EQ(set.size(), 1u);
}
