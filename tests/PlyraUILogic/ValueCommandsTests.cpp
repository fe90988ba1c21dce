/*
 * Checks the commands that set intensities, flip, invert a mask or focus an object, each by push
 * and undo on a QUndoStack and a look at the fake's log. The intensity commands undo by setting
 * the old values, while flip and inversion undo by making the same call again. The log also shows
 * which commands focus their object before the edit: all but the flip do.
 */
#include "PlyraUILogic/ChangeGlobalIntensityCommand.h"
#include "PlyraUILogic/ChangeIntensityValuesCommand.h"
#include "PlyraUILogic/FlipConfigurationCommand.h"
#include "PlyraUILogic/FocusObjectCommand.h"
#include "PlyraUILogic/InvertMaskCommand.h"
#include "RecordingEditors.h"

#include <QUndoStack>
#include <gtest/gtest.h>

using namespace UILogicTest;

TEST(ChangeIntensityValuesCommand, UndoRestoresTheIntensitiesAtConstruction) {
    CallLog log;
    RecordingBrightnessGrid grid(log);
    grid.intensities = {{L"a", 0.25}, {L"b", 1.125}};
    QUndoStack stack;
    // Built apart from the push so that the grid can change in between. The push then hands
    // ownership to the stack.
    auto* command = new ChangeIntensityValuesCommand(&grid, {{L"a", 0.75}, {L"b", 0.5}});
    grid.intensities[L"a"] = 0.9;  // changed after construction: undo still gives the old value
    stack.push(command);
    EXPECT_EQ(grid.intensities.at(L"a"), 0.75);
    stack.undo();
    EXPECT_EQ(grid.intensities.at(L"a"), 0.25);
    EXPECT_EQ(grid.intensities.at(L"b"), 1.125);
    stack.redo();
    // Covers push, undo and redo together, as the log is never cleared.
    const CallLog expected = {
        "grid.focusObject(grid)", "grid.changePointIntensities({a=0.75,b=0.5})",
        "grid.focusObject(grid)", "grid.changePointIntensities({a=0.25,b=1.125})",
        "grid.focusObject(grid)", "grid.changePointIntensities({a=0.75,b=0.5})",
    };
    EXPECT_EQ(log, expected);
}

TEST(ChangeGlobalIntensityCommand, FocusesThenSetsNewOrOld) {
    struct Case {
        double newValue, oldValue;
        const char *redo, *undo;
    };
    // In the second case old and new value are equal: both calls must still be made.
    const Case cases[] = {{0.5, 0.8, "widget.setGlobalBrightness(0.5)", "widget.setGlobalBrightness(0.8)"},
                          {0.3, 0.3, "widget.setGlobalBrightness(0.3)", "widget.setGlobalBrightness(0.3)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.redo);
        CallLog log;
        RecordingProjectorWidget widget(log);
        QUndoStack stack;
        stack.push(new ChangeGlobalIntensityCommand(&widget, c.newValue, c.oldValue));
        EXPECT_EQ(widget.brightness, c.newValue);
        stack.undo();
        EXPECT_EQ(widget.brightness, c.oldValue);
        // An undone command stays on the stack for a redo, so the count remains 1.
        EXPECT_EQ(stack.count(), 1);
        const CallLog expected = {"widget.focusObject(widget)", c.redo, "widget.focusObject(widget)", c.undo};
        EXPECT_EQ(log, expected);
    }
}

TEST(FlipConfigurationCommand, RedoAndUndoMakeTheSameFlipWithoutFocus) {
    struct Case {
        bool includeBlend, vertical, horizontal;
        const char* call;
    };
    // The fields follow the constructor's order of blend, vertical, horizontal, whereas the log
    // lists vertical, horizontal, blend. So {false, true, false} is logged as (true,false,false).
    const Case cases[] = {{true, false, false, "widget.flipConfiguration(false,false,true)"},
                          {false, true, false, "widget.flipConfiguration(true,false,false)"},
                          {false, false, true, "widget.flipConfiguration(false,true,false)"},
                          {true, true, true, "widget.flipConfiguration(true,true,true)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        CallLog log;
        RecordingProjectorWidget widget(log);
        QUndoStack stack;
        stack.push(new FlipConfigurationCommand(&widget, c.includeBlend, c.vertical, c.horizontal));
        stack.undo();
        // The same flip made twice gives the first state again, so undo repeats the call with
        // unchanged arguments. The two entries also prove that nothing was focused.
        EXPECT_EQ(log, (CallLog{c.call, c.call}));
        EXPECT_TRUE(stack.text(0).isEmpty());
    }
}

TEST(InvertMaskCommand, RedoAndUndoBothInvert) {
    CallLog log;
    RecordingMaskGraphic mask(log);
    QUndoStack stack;
    // The mask starts out not inverted, so the push turns the flag on and the undo turns it off.
    stack.push(new InvertMaskCommand(&mask));
    EXPECT_TRUE(mask.inverted);
    stack.undo();
    EXPECT_FALSE(mask.inverted);
    const CallLog expected = {"mask.focusObject(mask)", "mask.invertMask()", "mask.focusObject(mask)",
                              "mask.invertMask()"};
    EXPECT_EQ(log, expected);
}

TEST(FocusObjectCommand, RedoAndUndoOnlyFocusTheObject) {
    CallLog log;
    RecordingMaskGraphic mask(log);
    QUndoStack stack;
    stack.push(new FocusObjectCommand(&mask));
    stack.undo();
    EXPECT_EQ(log, (CallLog{"mask.focusObject(mask)", "mask.focusObject(mask)"}));
    // The flag would also be false after two inversions; the log above rules that out.
    EXPECT_FALSE(mask.inverted);
    EXPECT_TRUE(stack.text(0).isEmpty());
}
