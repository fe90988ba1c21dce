/*
 * Drives WarpResolutionDialog with key, mouse and window events and checks both what it shows and
 * what it emits. A test builds a Set, hands it to the fixture's open(), types new grid sizes, then
 * reads the fields, frames and warning labels. An accepted change leaves the dialog as an undo
 * command sent by signal, which a CommandCatcher or an undo stack takes over, while a
 * RecordingWarpEditor logs the calls made on the editor. The receiver has to be connected after
 * open() and before OK is pressed, because open() creates a new dialog and an earlier signal would
 * be missed.
 */
#include "PlyraMain/dialogs/WarpResolutionDialog.h"
#include "PlyraUILogic/GuardedUndoStack.h"
#include "PlyraUILogic/IWarpGraphic.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/warp/ForwardMapMesh.h"
#include "PlyraControl/warp/ForwardMapRBF.h"
#include "Common/XmlParse.h"
#include "DialogTestSupport.h"
#include "LogCapture.h"
#include "Screenshot.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUndoCommand>
#include <QUndoStack>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

using PlyraControl::Set;

namespace {

// The editor's calls, in order.
class RecordingWarpEditor : public IWarpGraphic {
public:
    // The log keeps whether the editor was given itself or some other object, because a bare
    // "focus" entry could not tell a wrong target from the right one.
    void focusObject(IFocusObject* object) override {
        calls.push_back(object == this ? "focus(self)" : "focus(other)");
    }
    void setToFwdMap(bool resolutionChanged, IForwardMap* map) override {
        calls.push_back(std::string("setToFwdMap(") + (resolutionChanged ? "true" : "false") + "," +
                        (map ? "map" : "null") + ")");
    }
    std::vector<std::string> calls;
};

// With `moved`, point 1 is shifted in X so that the warp counts as edited. Without it the warp
// keeps the points the Set starts with, which is the case where no grid warning may appear.
std::unique_ptr<Set> rbfSet(int columns, int rows, bool moved) {
    auto set = std::make_unique<Set>(PlyraProjectorUID(L"proj-1"), Point<int, 2>{1920, 1200}, L"Left",
                                     Point<int, 2>{columns, rows});
    if (moved)
        set->getForwardMapRBF()->getRadialBasisFunction()->getPointAt(1)->setX(700.0f);
    return set;
}

// A set whose warp is a 4 x 4 mesh, read back as a document holds it.
std::unique_ptr<Set> meshSet() {
    // Starts from an ordinary 3 x 3 RBF set and swaps the warp inside its XML, so the surrounding
    // elements are the ones Set itself writes and reads.
    const Set plain(PlyraProjectorUID(L"proj-m"), {1920, 1200}, L"Mesh", {3, 3});
    std::wstring xml = plain.toXml();
    const size_t begin = xml.find(L"<RBFWarp");
    const std::wstring endTag = L"</RBFWarp>";
    const size_t end = xml.find(endTag);
    // A googletest ASSERT needs a function returning void, so a missing element is reported as
    // null and the callers assert on that.
    if (begin == std::wstring::npos || end == std::wstring::npos)
        return nullptr;
    // The replaced span runs from the start of the opening tag to the end of the closing tag,
    // hence the added endTag.size(). Without it a stray closing tag would stay behind and the text
    // would no longer parse.
    xml.replace(begin, end + endTag.size() - begin, ForwardMapMesh(4, 4, {1920, 1200}).toXml());
    const auto document = Common::Xml::parseText(std::wstring_view(xml));
    return std::make_unique<Set>(document->getDocumentElement(), nullptr, L"");
}

// Takes over every command the dialog emits.
class CommandCatcher {
public:
    explicit CommandCatcher(WarpResolutionDialog* dialog) {
        // The lambda captures `this` and has no context object, so the connection lasts until the
        // dialog is destroyed. The catcher must therefore stay alive and in place as long as the
        // dialog can emit. Each raw pointer goes straight into a unique_ptr, which makes the
        // catcher its owner.
        QObject::connect(dialog, &WarpResolutionDialog::addUndoCommand,
                         [this](QUndoCommand* command) { commands.emplace_back(command); });
    }
    int count() const { return static_cast<int>(commands.size()); }
    std::vector<std::unique_ptr<QUndoCommand>> commands;
};

// Serialises the whole warp with fixed arguments, so two texts differ just when the written warp
// data differ. This catches a lost point position that a comparison of the resolution would miss.
std::wstring warpText(const ForwardMapRBF& warp) {
    std::wostringstream text;
    warp.toXml(text, 0, true, L"0", false);
    return text.str();
}

class WarpResolutionDialogTest : public DialogTest::DialogWorld {
protected:
    // The dialog as the projector widget opens it: shown and the active window.
    void open(Set* set, IWarpGraphic* editor) {
        // A second open() in the same test builds the new dialog first and then destroys the old
        // one, together with its connections. The child pointers below are looked up again for
        // that reason; older copies would dangle.
        m_dialog = std::make_unique<WarpResolutionDialog>(set, editor);
        // The virtual display grabs neither a translucent nor a tool-tip window: the picture
        // shows the pop-up as a plain frameless window, with its margin.
        if (m_opaque) {
            m_dialog->setAttribute(Qt::WA_TranslucentBackground, false);
            // Has to come before show(), since setWindowFlags hides a widget that is already
            // visible.
            m_dialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        }
        m_dialog->show();
        QApplication::setActiveWindow(m_dialog.get());
        fieldX = child<QLineEdit>(m_dialog.get(), "valueWarpResX");
        fieldY = child<QLineEdit>(m_dialog.get(), "valueWarpResY");
        frameX = child<QFrame>(m_dialog.get(), "frameResX");
        frameY = child<QFrame>(m_dialog.get(), "frameResY");
        ok = child<QPushButton>(m_dialog.get(), "pBtnOK");
    }
    // Types `text` over the field's whole text, as the user would.
    void type(QLineEdit* field, const QString& text) {
        field->setFocus();
        // With the old text selected, the first key replaces it. The keys arrive one at a time, so
        // the dialog also sees the values in between: "30" passes through "3".
        field->selectAll();
        QTest::keyClicks(field, text);
    }
    // Uses isHidden(), not isVisible(), so the answer is the label's own state and does not depend
    // on whether the dialog around it is on screen.
    bool shown(const char* name) { return !child<QLabel>(m_dialog.get(), name)->isHidden(); }
    // The selection is a dynamic property of the frame. If it was never set, the empty QVariant
    // converts to false.
    bool selected(QFrame* frame) { return frame->property("isSelected").toBool(); }

    std::unique_ptr<WarpResolutionDialog> m_dialog;
    QLineEdit* fieldX = nullptr;
    QLineEdit* fieldY = nullptr;
    QFrame* frameX = nullptr;
    QFrame* frameY = nullptr;
    QPushButton* ok = nullptr;
    // Read by open(), so a test has to set it before that call.
    bool m_opaque = false;
};

}  // namespace

TEST(WarpResolutionChange, IsCompatibleWhenTheNewSpacingDividesTheOld) {
    struct Case {
        int from, to;
        bool compatible;
    };
    // The numbers are points per axis, so the intervals are one fewer. Going from 5 to 9 turns 4
    // intervals into 8 and is compatible, and so are 5 to 7 (4 into 6) and 3 to 4 (2 into 3),
    // which are no whole multiples. Going from 5 to 6 (4 into 5) is not. Fewer points than before
    // fail in both cases listed.
    const Case cases[] = {{5, 5, true},    {5, 9, true},  {5, 7, true},  {5, 6, false}, {5, 4, false},
                          {3, 5, true},    {3, 4, true},  {4, 5, false}, {4, 7, true},  {10, 19, true},
                          {10, 12, false}, {2, 99, true}, {99, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        EXPECT_EQ(isResolutionChangeCompatible(c.from, c.to), c.compatible);
    }
}

TEST_F(WarpResolutionDialogTest, OpensAsAFramelessPopUpOnTheXField) {
    auto set = rbfSet(3, 3, false);
    RecordingWarpEditor editor;
    open(set.get(), &editor);
    // Comparing with the full mask requires all of its bits; testing for non-zero would pass with
    // a single one.
    EXPECT_EQ(int(m_dialog->windowFlags() & 0x80D), 0x80D);
    EXPECT_EQ(fieldX->text(), "3");
    EXPECT_EQ(fieldY->text(), "3");
    EXPECT_TRUE(selected(frameX));
    EXPECT_FALSE(selected(frameY));
    EXPECT_TRUE(child<QLabel>(m_dialog.get(), "labelResX")->property("isSelected").toBool());
    EXPECT_EQ(m_dialog->focusWidget(), fieldX);
    // The text starts out selected, so the first digit typed replaces the old value instead of
    // being added to it.
    EXPECT_EQ(fieldX->selectedText(), "3");
}

TEST_F(WarpResolutionDialogTest, ArrowKeysSwitchTheFramesAndStepTheSelectedField) {
    auto set = rbfSet(3, 3, false);
    RecordingWarpEditor editor;
    open(set.get(), &editor);

    QTest::keyClick(fieldX, Qt::Key_Right);
    EXPECT_TRUE(selected(frameY));
    EXPECT_FALSE(selected(frameX));
    EXPECT_EQ(m_dialog->focusWidget(), fieldY);
    // Consumed: an Up that went on would reach the dialog's own filter a second time.
    QTest::keyClick(fieldY, Qt::Key_Up);
    EXPECT_EQ(fieldY->text(), "4");
    EXPECT_EQ(fieldX->text(), "3");

    QTest::keyClick(fieldY, Qt::Key_Left);
    EXPECT_TRUE(selected(frameX));
    EXPECT_FALSE(selected(frameY));
    // Starting from 3, the first Down gives 2 and the second has no effect.
    QTest::keyClick(fieldX, Qt::Key_Down);
    QTest::keyClick(fieldX, Qt::Key_Down);
    EXPECT_EQ(fieldX->text(), "2");  // stops at 2
    EXPECT_EQ(fieldY->text(), "4");

    // The arrow buttons select their axis first.
    QTest::mouseClick(child<QToolButton>(m_dialog.get(), "btnIncreaseWarpResY"), Qt::LeftButton);
    EXPECT_TRUE(selected(frameY));
    EXPECT_EQ(fieldY->text(), "5");
}

TEST_F(WarpResolutionDialogTest, StepsStopAtTheLimits) {
    auto set = rbfSet(3, 3, false);
    RecordingWarpEditor editor;
    open(set.get(), &editor);
    type(fieldX, "99");
    QTest::mouseClick(child<QToolButton>(m_dialog.get(), "btnIncreaseWarpResX"), Qt::LeftButton);
    EXPECT_EQ(fieldX->text(), "99");
    QTest::keyClick(fieldX, Qt::Key_Up);
    EXPECT_EQ(fieldX->text(), "99");
    type(fieldY, "2");
    QTest::mouseClick(child<QToolButton>(m_dialog.get(), "btnDecreaseWarpResY"), Qt::LeftButton);
    EXPECT_EQ(fieldY->text(), "2");
    QTest::keyClick(fieldY, Qt::Key_Down);
    EXPECT_EQ(fieldY->text(), "2");
    // The validator refuses what lies beyond.
    type(fieldX, "100");
    // The digits are checked as they arrive: "1" and "10" are accepted, the third digit would make
    // 100 and is dropped.
    EXPECT_EQ(fieldX->text(), "10");
}

TEST_F(WarpResolutionDialogTest, MessagesFollowThePointCount) {
    struct Case {
        const char* x;
        const char* y;
        bool performance, maximum, okEnabled;
    };
    // The limits are on the product of both fields. The slow warning starts somewhere above 690
    // and no later than 720 points, and 1500 is still allowed. Above that the maximum message
    // replaces the slow warning and OK is disabled.
    const Case cases[] = {
        {"30", "23", false, false, true},  // 690
        {"30", "24", true, false, true},   // 720
        {"40", "38", false, true, false},  // 1520
        {"30", "50", true, false, true},   // 1500
        {"2", "2", false, false, true},
    };
    auto set = rbfSet(3, 3, false);
    RecordingWarpEditor editor;
    open(set.get(), &editor);
    EXPECT_EQ(child<QLabel>(m_dialog.get(), "labelPerformanceWarningText")->text(),
              "Warning: Plyra may perform slowly\nat this resolution.");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.x) + " x " + c.y);
        type(fieldX, c.x);
        type(fieldY, c.y);
        EXPECT_EQ(shown("labelPerformanceWarningImage"), c.performance);
        EXPECT_EQ(shown("labelPerformanceWarningText"), c.performance);
        EXPECT_EQ(shown("labelPointMaximumWarningImage"), c.maximum);
        EXPECT_EQ(shown("labelPointMaximumWarningText"), c.maximum);
        EXPECT_EQ(ok->isEnabled(), c.okEnabled);
    }
    // The pop-up shrinks back when the messages go.
    type(fieldX, "40");
    type(fieldY, "38");
    // Measured at 40 x 38 = 1520 points, with the maximum message showing. Changing Y to 3 gives
    // 120 points and no message, so the height must drop.
    const int withMessage = m_dialog->height();
    type(fieldY, "3");
    EXPECT_LT(m_dialog->height(), withMessage);

    CommandCatcher commands(m_dialog.get());
    type(fieldX, "30");
    type(fieldY, "50");
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_EQ(commands.count(), 1);
}

TEST_F(WarpResolutionDialogTest, WarnsOfAGridChangeOnlyForAnEditedWarp) {
    struct Case {
        const char* x;
        bool warning;
    };
    // Starting from 5 columns, the order switches the warning on at 6 and off again at the final
    // 5, so a warning that stays once shown would fail.
    const Case cases[] = {{"9", false}, {"7", false}, {"6", true}, {"4", true}, {"5", false}};
    auto edited = rbfSet(5, 4, true);
    // Without a moved point the warning could not appear, and the expectations below would fail
    // for the wrong reason.
    ASSERT_GE(edited->getForwardMapRBF()->numMovedPoints(), 1);
    RecordingWarpEditor editor;
    open(edited.get(), &editor);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        type(fieldX, c.x);
        EXPECT_EQ(shown("labelGridChangeIncompatWarningImage"), c.warning);
        EXPECT_EQ(shown("labelGridChangeIncompatWarningText"), c.warning);
    }
    // Along Y too: 4 rows to 5 moves points.
    type(fieldX, "5");
    // X is back at its original 5, so the warning can come from Y alone: 3 intervals become 4.
    type(fieldY, "5");
    EXPECT_TRUE(shown("labelGridChangeIncompatWarningText"));

    auto plain = rbfSet(5, 4, false);
    open(plain.get(), &editor);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        type(fieldX, c.x);
        EXPECT_FALSE(shown("labelGridChangeIncompatWarningText"));
    }

    // A mesh warp leaves the warning as it stands, shown or not.
    auto mesh = meshSet();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getForwardMapRBF(), nullptr);
    open(mesh.get(), &editor);
    EXPECT_EQ(fieldX->text(), "4");
    // The label is set by hand to both states first. Code that hides the warning for a mesh would
    // fail one round, code that shows it would fail the other.
    for (bool before : {false, true}) {
        child<QLabel>(m_dialog.get(), "labelGridChangeIncompatWarningText")->setVisible(before);
        type(fieldX, "6");
        EXPECT_EQ(shown("labelGridChangeIncompatWarningText"), before);
    }
}

TEST_F(WarpResolutionDialogTest, ValuesBelowTwoBecomeTwo) {
    auto set = rbfSet(3, 3, false);
    RecordingWarpEditor editor;
    open(set.get(), &editor);
    CommandCatcher commands(m_dialog.get());

    // A lone 1 has to be accepted while typing, or 10 to 19 could not be entered. It is corrected
    // when the focus leaves the field.
    type(fieldX, "1");
    EXPECT_EQ(fieldX->text(), "1");
    QTest::keyClick(fieldX, Qt::Key_Right);  // leaves the field
    EXPECT_EQ(fieldX->text(), "2");

    // OK (Return, the focus staying in the field) corrects the value and keeps the dialog open.
    type(fieldY, "1");
    // The user gets to see the corrected value before accepting it, so this first Return neither
    // closes the dialog nor emits a command.
    QTest::keyClick(fieldY, Qt::Key_Return);
    EXPECT_EQ(fieldY->text(), "2");
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_EQ(commands.count(), 0);
    EXPECT_EQ(set->getForwardMapRBF()->getResolution(), (Point<int, 2>{3, 3}));
}

TEST_F(WarpResolutionDialogTest, AClickIntoAnotherWindowClosesItWithoutACommand) {
    auto set = rbfSet(3, 3, false);
    RecordingWarpEditor editor;
    open(set.get(), &editor);
    // If the dialog were not active, activating another window would not deactivate it and the
    // test would prove nothing.
    ASSERT_TRUE(m_dialog->isActiveWindow());
    CommandCatcher commands(m_dialog.get());
    type(fieldX, "7");

    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_EQ(m_dialog->result(), QDialog::Rejected);
    EXPECT_EQ(commands.count(), 0);
    EXPECT_EQ(set->getForwardMapRBF()->getResolution(), (Point<int, 2>{3, 3}));
    // Dismissing the dialog must not reach the editor at all, not even to move the focus.
    EXPECT_TRUE(editor.calls.empty());
}

TEST_F(WarpResolutionDialogTest, AnAcceptedGridIsOneUndoableStep) {
    auto set = rbfSet(3, 3, true);
    const std::wstring before = warpText(*set->getForwardMapRBF());
    RecordingWarpEditor editor;
    open(set.get(), &editor);
    QUndoStack stack;
    // Starts non-empty so that the isEmpty() check below also fails when the signal never arrives.
    // An empty string from push() stands for success.
    QString failure = "not pushed";
    int received = 0;
    QObject::connect(m_dialog.get(), &WarpResolutionDialog::addUndoCommand, [&](QUndoCommand* command) {
        ++received;
        // Ownership passes from the signal to the stack here; with a second receiver the command
        // would have two owners.
        failure = GuardedUndoStack::push(stack, std::unique_ptr<QUndoCommand>(command));
    });

    type(fieldX, "5");
    type(fieldY, "4");
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_EQ(received, 1);
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    ASSERT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.text(0), "Change Warp Resolution");
    EXPECT_EQ(set->getForwardMapRBF()->getResolution(), (Point<int, 2>{5, 4}));
    // The order matters: focus first, then the map. The map argument is null, so the editor is
    // told of the changed resolution without being handed a map. The log is compared before undo,
    // whose own calls are not checked here.
    EXPECT_EQ(editor.calls, (std::vector<std::string>{"focus(self)", "setToFwdMap(true,null)"}));

    EXPECT_TRUE(GuardedUndoStack::undo(stack).isEmpty());
    // The set began with a moved point, so equal text means that undo restored the point positions
    // and not just a fresh 3 x 3 grid.
    EXPECT_EQ(warpText(*set->getForwardMapRBF()), before);
    EXPECT_EQ(set->getForwardMapRBF()->getResolution(), (Point<int, 2>{3, 3}));
}

TEST_F(WarpResolutionDialogTest, OkMakesNoCommandForAMeshWarpOrWithoutAnEditor) {
    auto mesh = meshSet();
    ASSERT_NE(mesh, nullptr);
    RecordingWarpEditor editor;
    open(mesh.get(), &editor);
    CommandCatcher meshCommands(m_dialog.get());
    // The dialog still closes as accepted for a mesh; the missing command is the sole difference.
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_EQ(meshCommands.count(), 0);

    // Capturing begins before the dialog is opened, so the message is caught whether it comes from
    // opening or from OK.
    PlyraTest::LogCapture log("Plyra.PlyraMain.WarpResolutionDialog");
    auto set = rbfSet(3, 3, false);
    open(set.get(), nullptr);
    CommandCatcher commands(m_dialog.get());
    type(fieldX, "5");
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_EQ(commands.count(), 0);
    EXPECT_TRUE(log.contains("no warp editor"));
    EXPECT_EQ(set->getForwardMapRBF()->getResolution(), (Point<int, 2>{3, 3}));
    // The second dialog had no editor, so this covers the mesh part: its OK made no call on the
    // editor either.
    EXPECT_TRUE(editor.calls.empty());
}

TEST_F(WarpResolutionDialogTest, Screenshot) {
    const QString folder = PlyraTest::screenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "the screenshot entry sets the folder";
    auto set = rbfSet(3, 3, false);
    RecordingWarpEditor editor;
    m_opaque = true;
    open(set.get(), &editor);
    // 30 x 24 = 720 points brings up the slow warning, so the picture includes a message.
    type(fieldX, "30");
    type(fieldY, "24");
    ASSERT_TRUE(shown("labelPerformanceWarningText"));
    EXPECT_FALSE(PlyraTest::takeScreenshot(m_dialog.get(), folder, "WarpResolutionDialog",
                                           {"frameResX", "frameResY", "labelPerformanceWarningText", "pBtnOK"})
                     .isNull());
}
