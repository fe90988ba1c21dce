/*
 * Drives the blend mode mismatch dialog with pairs of modes, the data's mode first and the current
 * mode second. Two tests show it without blocking and read its texts and button visibility through
 * child(), which looks widgets up by object name. The third runs it modally with exec(), where an
 * answerer set up beforehand has to end it, and then reads the result code together with the
 * switch choice.
 */
#include "PlyraMain/dialogs/ProjectorApplicationDialog.h"
#include "DialogTestSupport.h"
#include "ModalDialogAnswerer.h"

#include <QCommandLinkButton>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

// The blend-mode mismatch question: its texts for the two wallpaper modes, and what each way
// out of it answers.

namespace {

using DialogTest::DialogWorld;

class BlendModeMismatch : public DialogWorld {};

}  // namespace

TEST_F(BlendModeMismatch, SimpleDataInTheAdvancedModeOffersOnlyTheSwitch) {
    ProjectorApplicationDialog dialog(BlendModePlanar, BlendModeAdvancedPlanar);
    // isVisible() is false for children of a window that is not shown, so without show() the check
    // on the hidden button would prove nothing and the two after it would fail.
    dialog.show();
    EXPECT_EQ(dialog.objectName(), "ProjectorApplicationDialog");
    EXPECT_EQ(dialog.windowTitle(), "Blend Mode Mismatch");
    EXPECT_FALSE(child<QCommandLinkButton>(&dialog, "cmdLnkBtnApplyNoSwitch")->isVisible());
    EXPECT_TRUE(child<QCommandLinkButton>(&dialog, "cmdLnkBtnApplyAndSwitch")->isVisible());
    EXPECT_TRUE(child<QPushButton>(&dialog, "btnCancel")->isVisible());
    EXPECT_EQ(child<QLabel>(&dialog, "labelProjApplication")->text(),
              "The blend you are applying was created with <b>Wallpaper (Simple)</b> mode.  You currently have "
              "<b>Wallpaper (Advanced)</b> mode enabled. <br> You must change the blend mode in order to use this "
              "data");
    EXPECT_EQ(child<QCommandLinkButton>(&dialog, "cmdLnkBtnApplyAndSwitch")->description(),
              "Apply the blend and switch to Wallpaper (Simple) mode.");
    // The dialog follows the process-wide decoration policy.
    EXPECT_TRUE(dialog.windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
    // The mask joins three flags, so a single one of them left set makes the result non-zero and
    // fails the check.
    EXPECT_FALSE(dialog.windowFlags() &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint));
}

TEST_F(BlendModeMismatch, OtherCombinationsOfferAllThreeChoices) {
    struct Case {
        BlendMode data, current;
        const char* label;
        const char* switchText;
        const char* stayText;
    };
    // The last row has simple data like the test above but another current mode, so the stay
    // button is offered: it is the pair that decides, not the data alone. The same row shows that
    // BlendModeCustomPlanar is worded as "Not Set".
    const Case cases[] = {
        {BlendModeAdvancedPlanar, BlendModePlanar,
         "The blend you are applying was created with <b>Wallpaper (Advanced)</b> mode.  You currently have "
         "<b>Wallpaper (Simple)</b> mode enabled. <br> Continue by selecting one of the options below",
         "Apply the blend and switch to Wallpaper (Advanced) mode.",
         "Apply the blend and stay in current Wallpaper (Simple) mode."},
        {BlendModeSpherical, BlendModeManual,
         "The blend you are applying was created with <b>Fields of View</b> mode.  You currently have "
         "<b>Manual</b> mode enabled. <br> Continue by selecting one of the options below",
         "Apply the blend and switch to Fields of View mode.", "Apply the blend and stay in current Manual mode."},
        {BlendModePlanar, BlendModeCustomPlanar,
         "The blend you are applying was created with <b>Wallpaper (Simple)</b> mode.  You currently have "
         "<b>Not Set</b> mode enabled. <br> Continue by selecting one of the options below",
         "Apply the blend and switch to Wallpaper (Simple) mode.", "Apply the blend and stay in current Not Set mode."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ProjectorApplicationDialog dialog(c.data, c.current);
        dialog.show();
        EXPECT_TRUE(child<QCommandLinkButton>(&dialog, "cmdLnkBtnApplyNoSwitch")->isVisible());
        EXPECT_EQ(child<QLabel>(&dialog, "labelProjApplication")->text(), c.label);
        EXPECT_EQ(child<QCommandLinkButton>(&dialog, "cmdLnkBtnApplyAndSwitch")->description(), c.switchText);
        EXPECT_EQ(child<QCommandLinkButton>(&dialog, "cmdLnkBtnApplyNoSwitch")->description(), c.stayText);
    }
}

// Both apply buttons end exec() with 1, so only getSwitchMode() tells them apart. Escape and
// closing the window must count as a cancel: 0 and no switch.
TEST_F(BlendModeMismatch, EachWayOutAnswersItsResultAndSwitchChoice) {
    struct Case {
        const char* name;
        std::function<void(QWidget*)> answer;
        int result;
        bool switchMode;
    };
    const Case cases[] = {
        {"switch", PlyraTest::clickButton("cmdLnkBtnApplyAndSwitch"), 1, true},
        {"stay", PlyraTest::clickButton("cmdLnkBtnApplyNoSwitch"), 1, false},
        {"cancel", PlyraTest::clickButton("btnCancel"), 0, false},
        {"escape", [](QWidget* shown) { QTest::keyClick(shown, Qt::Key_Escape); }, 0, false},
        {"close button", [](QWidget* shown) { shown->close(); }, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectorApplicationDialog dialog(BlendModeAdvancedPlanar, BlendModePlanar);
        // exec() blocks until the dialog ends, so the answerer has to exist before the call.
        PlyraTest::ModalDialogAnswerer answerer("ProjectorApplicationDialog", c.answer);
        EXPECT_EQ(dialog.exec(), c.result);
        // Without this check, a dialog that ended by itself with 0 would pass as a cancelled one.
        EXPECT_TRUE(answerer.answered());
        EXPECT_EQ(dialog.getSwitchMode(), c.switchMode);
    }
}
