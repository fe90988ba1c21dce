/*
 * Drives a real main window over two fake projectors, P1 and P2, by clicking its buttons or
 * invoking its slots by name, and then reads back what the model, document, scene, message hook
 * and shared device log hold. A modal dialog or question blocks the click that opens it, so its
 * answer is queued, or a poller started, before the action runs. Patterns are drawn by jobs that
 * outlast the click, so those tests wait until the model has stopped sending before they read the
 * log. Table-driven tests run their cases on one window, so state that a case depends on is set
 * again at its start.
 */
#include "PlyraMain/shell/Plyra.h"
#include "PlyraMain/canvas/BackgroundImageLayer.h"
#include "PlyraMain/canvas/BrightnessSlider.h"
#include "PlyraMain/canvas/CanvasScene.h"
#include "PlyraMain/canvas/ProjectorWidget.h"
#include "PlyraMain/dialogs/NewBlendPanel.h"
#include "PlyraMain/dialogs/TestPatternModels.h"
#include "PlyraMain/dialogs/WarpResolutionDialog.h"
#include "PlyraMain/shell/WindowEventRecorder.h"
#include "PlyraMain/shell/ProjectorSelection.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/EventRecorderLib.h"
#include "PlyraControl/document/PlyraManager.h"
#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/blend/BlendMode.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/projector/PlyraProjector.h"
#include "PlyraControl/warp/WarpBackgroundImage.h"
#include "PlyraScreen/FlatScreen.h"
#include "Qt/HVLQtGui/HVLApplicationDialog.h"
#include "Qt/HVLQtGui/IconHelpers.h"
#include "Qt/HVLQtGui/MessageBoxes.h"
#include "Qt/HVLQtGui/ToolCombo.h"
#include "Common/EventRecorder.h"
#include "Device/Commands/DeviceCommands.h"
#include "FakeProjectors.h"
#include "Testing/FakeDevice.h"
#include "Testing/FakeDeviceManager.h"
#include "CanvasWorld.h"
#include "ModalDialogAnswerer.h"
#include "RecordingMessageHook.h"
#include "WaitUntil.h"
#include "SettingsSandbox.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QSignalBlocker>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The main window's send commands, its power-on question, the colour buttons, the projector
// pop-ups and dialogs, the background-image import and the event-recorder buttons, on a canvas
// of two fake projectors.

namespace {

namespace D2 = Halvane::DeviceFramework2::Device;

// Both projectors are selected when a test body starts; tests that need another selection call
// selectOnly. The application base is constructed before the members, so it is in place before the
// window is created and until after the window is gone.
class PlyraCommands : public testing::Test, private PlyraTest::CanvasApplication {
protected:
    // The order matters: model() searches the window's children, so the window has to exist before
    // addProjector can use the model. The projectors are added before setupGUI, and the selection
    // and the scene lookup follow it.
    PlyraCommands() {
        manager.install();
        window = std::make_unique<Plyra>();
        for (const wchar_t* uid : {L"P1", L"P2"})
            devices.push_back(&addProjector(uid));
        window->setupGUI();
        for (const wchar_t* uid : {L"P1", L"P2"})
            model()->getProjectorSelection()->changeSelectedProjector(PlyraProjectorUID(uid), true);
        scene = window->findChild<CanvasScene*>();
        EXPECT_NE(scene, nullptr);
        // The fakes hold no memory locations: a send would open the window's properties dialog
        // to ask for them. These tests hold the commands to what they send.
        QObject::disconnect(model(), &PlyraModel::memLocNotSet, window.get(), nullptr);
    }
    // The window goes first, while the manager, the message hook and the log it worked with are
    // still alive. The dialog flags are static and would outlast the test, so the earlier ones are
    // put back last.
    ~PlyraCommands() override {
        window.reset();
        HVLApplicationDialog::dialogFlags = m_previousFlags;
    }

    // Scripts a fake for a description and then asks the manager to create a device from that same
    // string, which hands the scripted fake back. The unique_ptr is given to the manager, so the
    // returned reference owns nothing.
    PlatformTesting::FakeDevice& addProjector(const std::wstring& uid) {
        PlatformTesting::FakeDevice::Config config = PlyraTest::fakeProjectorConfig(uid, uid, log);
        // The patterns are drawn as the user test pattern's boxes and lines.
        config.with({PlatformTesting::FakeInterface::UserTestPattern});
        const std::wstring description = L"<device UID=\"" + uid + L"\"/>";
        manager.scriptCreate(description, std::make_unique<PlatformTesting::FakeDevice>(config));
        // The cast to a reference throws std::bad_cast if the manager returns some other kind of
        // device, so the setup cannot go on with a wrong one.
        auto& device = dynamic_cast<PlatformTesting::FakeDevice&>(*manager.createDevice(description, true, L""));
        EXPECT_TRUE(model()->addProjector(new PlyraProjector(&device, &manager)));
        return device;
    }
    // Looked up afresh on each call, so nothing here holds a model pointer beyond the window's
    // life.
    PlyraModel* model() { return window->findChild<PlyraModel*>(); }
    // Both projectors are deselected first, so the result does not depend on the earlier
    // selection. For example, {L"P2"} after both were selected leaves P2 alone, and an empty list
    // would leave none.
    void selectOnly(const std::vector<const wchar_t*>& uids) {
        for (const wchar_t* uid : {L"P1", L"P2"})
            model()->getProjectorSelection()->changeSelectedProjector(PlyraProjectorUID(uid), false);
        for (const wchar_t* uid : uids)
            model()->getProjectorSelection()->changeSelectedProjector(PlyraProjectorUID(uid), true);
    }
    ProjectorWidget* widgetOf(const wchar_t* uid) {
        ProjectorWidget* widget = nullptr;
        EXPECT_TRUE(scene->getProjectorWidgetByUID(widget, PlyraProjectorUID(uid)));
        return widget;
    }
    // Finds the button by its Qt object name. The ASSERT macros return without a value, so a
    // helper that has a result reports a failed lookup with EXPECT instead.
    QToolButton* button(const char* name) {
        auto* found = window->findChild<QToolButton*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Gives the toggles in the order blend, brightness, mask, screen mask, which is the order of
    // togglesAfter in the Send All table. In spite of the names, a checked toggle means that the
    // layer is left out of a send.
    std::vector<bool> sendToggles() {
        std::vector<bool> checked;
        for (const char* name :
             {"btnBlendSendable", "btnBrightnessSendable", "btnMaskSendable", "btnScreenMaskSendable"})
            checked.push_back(button(name)->isChecked());
        return checked;
    }

    // Declared ahead of the window, so it is set up before the window is built and torn down after
    // the window is destroyed.
    PlyraTest::SettingsSandbox settings;
    // One log is shared by both fakes, so a count taken from it covers P1 and P2 together. Tests
    // clear it just before the action whose calls they want to look at.
    std::shared_ptr<PlatformTesting::FakeCallLog> log = std::make_shared<PlatformTesting::FakeCallLog>();
    PlatformTesting::FakeDeviceManager manager;
    PlyraTest::RecordingMessageHook messages;
    std::unique_ptr<Plyra> window;
    // Non-owning pointers in the order of creation: devices[0] is P1 and devices[1] is P2.
    std::vector<PlatformTesting::FakeDevice*> devices;
    // Found among the window's children, so it is valid only as long as the window is.
    CanvasScene* scene = nullptr;

private:
    // Member initialisers run before the constructor body, so this holds the flags as they were
    // before the window was created.
    std::shared_ptr<IApplicationDialogFlags> m_previousFlags = HVLApplicationDialog::dialogFlags;
};

TEST_F(PlyraCommands, SendAllAsksToEnableTheSwitchedOffLayersFirst) {
    // The layer values add up as bits: 143 is 128 + 8 + 4 + 2 + 1, that is the 142 of the blend
    // send plus the 1 of the warp send. The 64 sent from the mapper masking layer is not part of
    // it. The question joins two names with "and", and puts a comma between the first two of
    // three.
    const struct {
        const char* name;
        std::vector<const char*> switchedOff;  // send toggles checked before the click
        QMessageBox::StandardButton answer;
        const char* text;                // empty: no question
        int sent;                        // the layers the model was asked for (1: only the warp send before)
        std::vector<bool> togglesAfter;  // blend, brightness, mask, screen mask
    } cases[] = {
        {"cancelled",
         {"btnMaskSendable", "btnBrightnessSendable"},
         QMessageBox::Cancel,
         "To send all, Plyra needs to enable sending to mask and brightness uniformity.",
         1,
         {false, true, true, false}},
        {"every layer on", {}, QMessageBox::Ok, "", 143, {false, false, false, false}},
        {"mask and brightness uniformity off",
         {"btnMaskSendable", "btnBrightnessSendable"},
         QMessageBox::Ok,
         "To send all, Plyra needs to enable sending to mask and brightness uniformity.",
         143,
         {false, false, false, false}},
        {"blend alone off",
         {"btnBlendSendable"},
         QMessageBox::Ok,
         "To send all, Plyra needs to enable sending to blend.",
         143,
         {false, false, false, false}},
        {"blend, mask and screen mask off",
         {"btnBlendSendable", "btnMaskSendable", "btnScreenMaskSendable"},
         QMessageBox::Ok,
         "To send all, Plyra needs to enable sending to blend, mask and screen mask.",
         143,
         {false, false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A warp send first: it is what the model last heard unless Send All sends.
        model()->sendToSelectedProjectors(1);
        ASSERT_EQ(model()->lastSendLayers(), 1);
        // The cases share one window, and a cancelled question leaves its toggles as they were.
        // Without this reset, "every layer on" would start with mask and brightness still checked
        // from the case before it.
        for (const char* name :
             {"btnBlendSendable", "btnBrightnessSendable", "btnMaskSendable", "btnScreenMaskSendable"})
            button(name)->setChecked(false);
        for (const char* name : c.switchedOff)
            button(name)->setChecked(true);
        messages.clear();
        // The question is asked inside the click, so the answer must be waiting beforehand.
        // Nothing is queued for a case without a question, because an unused answer would be left
        // over.
        if (*c.text)
            messages.answerNext(c.answer);
        button("btnHomeSendAll")->click();
        if (*c.text) {
            ASSERT_EQ(messages.messages().size(), 1u);
            EXPECT_EQ(messages.messages()[0].kind, 0);
            EXPECT_EQ(messages.messages()[0].title, QStringLiteral("Halvane Plyra"));
            EXPECT_EQ(messages.messages()[0].text, QString::fromUtf8(c.text));
        } else {
            EXPECT_TRUE(messages.messages().empty());
        }
        EXPECT_EQ(model()->lastSendLayers(), c.sent);
        // Accepting clears the toggles, while cancelling leaves them alone: with brightness and
        // mask checked, the cancelled case still reads {false, true, true, false}.
        EXPECT_EQ(sendToggles(), c.togglesAfter);
        // The queued answer must have been used up, or it would answer a question in the next
        // case.
        EXPECT_EQ(messages.pendingAnswers(), 0);
    }
}

TEST_F(PlyraCommands, TheSendButtonsSendTheirLayers) {
    const struct {
        const char* layerButton;  // the layer edited first; none for the ribbon buttons
        const char* sendButton;
        int sent;
    } cases[] = {
        {nullptr, "btnHomeSendWarp", 1},
        {nullptr, "btnHomeSendBlend", 142},
        {"btnWarpLayer", "btnSideFixedSend", 1},
        {"btnMapperMaskingLayer", "btnSideFixedSend", 64},
        {"btnBlendMaskingLayer", "btnSideFixedSend", 142},
        {"btnMaskingLayer", "btnSideFixedSend", 142},
        {"btnBrightnessLayer", "btnSideFixedSend", 142},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sendButton);
        // The side button sends according to the layer being edited, so that layer is chosen
        // first. The same button gives 1 after the warp layer, 64 after the mapper masking layer
        // and 142 after the other three.
        if (c.layerButton)
            button(c.layerButton)->click();
        // The slot name is put together from the button name, for example
        // "on_btnHomeSendWarp_clicked". The window lives in this thread, so the slot runs directly
        // and has returned before the next line.
        QMetaObject::invokeMethod(window.get(), (std::string("on_") + c.sendButton + "_clicked").c_str());
        EXPECT_EQ(model()->lastSendLayers(), c.sent);
    }
}

TEST_F(PlyraCommands, ThePowerOnQuestionComesOnlyForProjectorsThatAreOff) {
    const QString question = QStringLiteral(
        "This operation requires the projector(s) to be powered on.<br><br>Would you like to power on the "
        "projector(s) now?");
    const struct {
        const char* name;
        // Going by the cases, 0 counts as on and 2 as off. With {2, 2, 0}, P2 still reads as off
        // on the second query and as on from the third, after which the continue callback is
        // expected once.
        std::vector<int> secondStates;  // P2's power states in the order they are asked for
        QMessageBox::StandardButton answer;
        bool asked;
        int continued;
        int cancelled;
        int switchedOn;
    } cases[] = {
        {"all on", {0}, QMessageBox::NoButton, false, 1, 0, 0},
        {"one off, declined", {2}, QMessageBox::No, true, 0, 1, 0},
        {"one off, powered on", {2, 2, 0}, QMessageBox::Yes, true, 1, 0, 1},
        {"one off, default answer", {2, 2, 0}, QMessageBox::NoButton, true, 1, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        devices[0]->command<D2::GetEPowerState>().returns(0);
        // Drops what the previous case scripted, so this case's states are answered from their
        // first entry.
        devices[1]->command<D2::GetEPowerState>().reset();
        for (int state : c.secondStates)
            devices[1]->command<D2::GetEPowerState>().returns(state);
        devices[1]->command<D2::SetEPowerState>();
        messages.clear();
        log->clear();
        if (c.asked)
            messages.answerNext(c.answer);
        // In each case exactly one of the two callbacks must run, and only once. Counters show a
        // double call, which a flag would hide.
        int continued = 0, cancelled = 0;
        window->handlePowerOnProjectorsIfRequired(
            model()->getProjectorList(), PlyraModel::UserResponseCallbacks{[&] { ++continued; }, [&] { ++cancelled; }});
        // Comparing the whole list also catches a second question or one that was not expected: it
        // must be empty when nobody is asked and hold just this text otherwise.
        std::vector<QString> expected;
        if (c.asked)
            expected.push_back(question);
        EXPECT_EQ(messages.texts(), expected);
        if (c.asked) {
            EXPECT_EQ(messages.messages()[0].title, QStringLiteral("Halvane Plyra"));
        }
        EXPECT_EQ(continued, c.continued);
        EXPECT_EQ(cancelled, c.cancelled);
        // The log covers both devices, so a count of 1 shows that P2 alone was switched on and
        // that P1, which was already on, was not sent the command.
        EXPECT_EQ(log->count(L"Cmd", L"SetEPowerState"), c.switchedOn);
    }
}

// QIcon has no equality operator, so icons are compared by rendering them at one fixed size and
// comparing the pixels.
QImage iconImage(const QIcon& icon) {
    return icon.pixmap(QSize(16, 16)).toImage();
}

// Each button goes through one chain of choices: its initial colour again, #123456, #654321, a
// closed dialog, and #123456 once more. Each step relies on the colour stored by the step before
// it.
TEST_F(PlyraCommands, AColourButtonKeepsTheChosenColourOnItsIcon) {
    const struct {
        const char* button;
        QColor initial;
    } cases[] = {
        {"btnSphericalTestPattern1Degrees", QColor("#FFFFFF")},
        {"btnSphericalTestPattern5Degrees", QColor("#FF0000")},
        {"btnSphericalTestPattern90Degrees", QColor("#00FF00")},
        {"btnProjectorCentricTestPatternMajor", QColor("#00FF00")},
        {"btnProjectorCentricTestPatternMinor", QColor("#FFFFFF")},
    };
    const QString square = QStringLiteral(":/Plyra/Resources/bullet_square.png");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        QToolButton* colourButton = button(c.button);
        EXPECT_EQ(iconImage(colourButton->icon()), iconImage(recolorIcon(square, c.initial)));
        QColor offered;
        // Builds an answer that notes the colour the dialog opened with before it replaces it. The
        // inner function outlives this call, so it holds its own copy of the colour, while the
        // noted one goes to the variable of the enclosing loop.
        const auto answerWith = [&offered](QColor colour) {
            return [&offered, colour](QWidget* widget) {
                auto* dialog = qobject_cast<QColorDialog*>(widget);
                ASSERT_NE(dialog, nullptr);
                offered = dialog->currentColor();
                dialog->setCurrentColor(colour);
                dialog->accept();
            };
        };
        {
            // The same colour again changes nothing.
            PlyraTest::ModalDialogAnswerer same(QString(), answerWith(c.initial));
            // The click returns only after the modal dialog has closed, so the answerer stands
            // ready before it and the checks can follow directly.
            colourButton->click();
            EXPECT_TRUE(same.answered());
            EXPECT_EQ(offered, c.initial);
            EXPECT_EQ(iconImage(colourButton->icon()), iconImage(recolorIcon(square, c.initial)));
        }
        {
            PlyraTest::ModalDialogAnswerer other(QString(), answerWith(QColor("#123456")));
            colourButton->click();
            EXPECT_TRUE(other.answered());
            EXPECT_EQ(iconImage(colourButton->icon()), iconImage(recolorIcon(square, QColor("#123456"))));
        }
        {
            // The next question starts at the stored colour.
            PlyraTest::ModalDialogAnswerer again(QString(), answerWith(QColor("#654321")));
            // Cleared to an invalid colour, so the check below can pass only on a value read from
            // this dialog and not on one left by an earlier block.
            offered = QColor();
            colourButton->click();
            EXPECT_TRUE(again.answered());
            EXPECT_EQ(offered, QColor("#123456"));
        }
        {
            // A closed dialog keeps the colour.
            PlyraTest::ModalDialogAnswerer closed(QString(), PlyraTest::rejectDialog());
            colourButton->click();
            EXPECT_TRUE(closed.answered());
            // This also confirms the preceding choice of #654321, whose icon was not looked at in
            // its own block.
            EXPECT_EQ(iconImage(colourButton->icon()), iconImage(recolorIcon(square, QColor("#654321"))));
        }
        {
            PlyraTest::ModalDialogAnswerer back(QString(), answerWith(QColor("#123456")));
            colourButton->click();
            EXPECT_TRUE(back.answered());
            EXPECT_EQ(iconImage(colourButton->icon()), iconImage(recolorIcon(square, QColor("#123456"))));
        }
    }
}

// The object names of the modal dialogs that `action` opened, each answered by `answer` (by
// default closed) once it is the modal widget.
std::vector<QString> modalsDuring(const std::function<void()>& action,
                                  const std::function<void(QWidget*)>& answer = PlyraTest::rejectDialog()) {
    // Modal dialogs run an event loop of their own inside the action, and a timer with interval 0
    // fires on each pass of that loop. The poller can thus find and answer a dialog while the
    // action is still blocked in it. An action that opens no modal dialog gives an empty list.
    std::vector<QString> shown;
    QTimer poll;
    QWidget* last = nullptr;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // The timer can fire again while an answered dialog is still closing. Remembering the last
        // dialog keeps it from being listed and answered twice.
        if (!modal || modal == last)
            return;
        // Set before the answer is called, because the answer may itself process events and so let
        // the timer fire again for the same dialog.
        last = modal;
        shown.push_back(modal->objectName());
        answer(modal);
    });
    // Started before the action, since the action does not return until its dialogs are closed.
    poll.start(0);
    action();
    poll.stop();
    return shown;
}

// The file dialog's title and filters; answered with `file`, or cancelled when it is empty.
struct FileQuestion {
    QString title;
    QStringList filters;
};

// Gives one entry for each file dialog that was answered, so an empty result means that the action
// asked for no file.
std::vector<FileQuestion> chooseFileDuring(const QString& file, const std::function<void()>& action) {
    std::vector<FileQuestion> asked;
    modalsDuring(action, [&](QWidget* widget) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        ASSERT_NE(dialog, nullptr) << widget->objectName().toStdString();
        asked.push_back({dialog->windowTitle(), dialog->nameFilters()});
        if (file.isEmpty()) {
            dialog->reject();
        } else {
            dialog->selectFile(file);
            // accept() is protected in QFileDialog but public in QDialog. The call through the
            // base is virtual, so it still reaches the file dialog's own version.
            static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept, which takes the chosen name
        }
    });
    return asked;
}

TEST_F(PlyraCommands, TheProjectorControlDialogOpensForOneSelectedProjectorOnly) {
    const auto open = [&] { QMetaObject::invokeMethod(window.get(), "openProjectorControlDialog"); };
    selectOnly({L"P1", L"P2"});
    EXPECT_TRUE(modalsDuring(open).empty());

    selectOnly({L"P2"});
    EXPECT_EQ(modalsDuring(open), std::vector<QString>{QStringLiteral("ProjectorControl")});
    // The scene selects exactly the projector whose dialog it opened.
    EXPECT_FALSE(widgetOf(L"P1")->isSelected());
    EXPECT_TRUE(widgetOf(L"P2")->isSelected());

    // Not while the panel of a new blend is up.
    auto* newBlend = window->findChild<NewBlendPanel*>();
    ASSERT_NE(newBlend, nullptr);
    newBlend->show();
    EXPECT_TRUE(modalsDuring(open).empty());
    newBlend->hide();
    // P2 is still selected, so hiding the panel is enough for the dialog to open again.
    EXPECT_EQ(modalsDuring(open).size(), 1u);
}

TEST_F(PlyraCommands, ThePopUpsOpenAtTheSelectedProjectorsToolButton) {
    // The window reaches above the screen's top so that the pop-ups fit on the screen (800 x 600
    // here) below the first projector's tool button: none is moved back onto it.
    window->setGeometry(0, -300, 700, 500);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Hidden widgets are skipped because a pop-up may be hidden and kept instead of deleted; only
    // one that is on the screen counts as open.
    const auto visibleTopLevels = [](const char* name) {
        std::vector<QWidget*> found;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String(name) && top->isVisible())
                found.push_back(top);
        return found;
    };
    const struct {
        const char* layerButton;
        const char* slot;
        const char* popUp;
        bool atRightEnd;  // else at the tool button's centre
    } cases[] = {
        {"btnBrightnessLayer", "openProjectorGlobalIntensityDialog", "brightnessSlider", true},
        {"btnWarpLayer", "openProjectorWarpResolutionDialog", "warpResolutionDialog", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        button(c.layerButton)->click();
        // The tool button's place is known once the widget is drawn.
        window->grab();
        // A pop-up already on the screen would spoil both counts below, none with two projectors
        // selected and exactly one with a single projector.
        for (QWidget* top : visibleTopLevels(c.popUp))
            top->hide();

        selectOnly({L"P1", L"P2"});
        QMetaObject::invokeMethod(window.get(), c.slot);
        EXPECT_TRUE(visibleTopLevels(c.popUp).empty());

        selectOnly({L"P1"});
        const QRect hotSpot = widgetOf(L"P1")->toolBarHotSpotRectInScreenCoordinates();
        ASSERT_FALSE(hotSpot.isEmpty());
        QMetaObject::invokeMethod(window.get(), c.slot);
        const auto shown = visibleTopLevels(c.popUp);
        ASSERT_EQ(shown.size(), 1u);
        // For a tool button at (100, 40) of 20 x 10, the right end is (120, 45) and the centre is
        // (110, 45). Adding the width gives the column just past the button, one more than
        // QRect::right().
        const QPoint expected = c.atRightEnd
                                    ? QPoint(hotSpot.x() + hotSpot.width(), hotSpot.y() + hotSpot.height() / 2)
                                    : QPoint(hotSpot.x() + hotSpot.width() / 2, hotSpot.y() + hotSpot.height() / 2);
        EXPECT_EQ(shown[0]->pos(), expected)
            << hotSpot.x() << "," << hotSpot.y() << " " << hotSpot.width() << "x" << hotSpot.height() << " pop-up "
            << shown[0]->width() << "x" << shown[0]->height();
        shown[0]->hide();
    }
}

TEST_F(PlyraCommands, TheBlendModeDialogTellsTheModelOfAnAcceptedChangeOnly) {
    // The spy counts over both runs: 0 after the closed dialog and 1 after OK, so the one signal
    // belongs to the accepted run.
    QSignalSpy changed(model(), &PlyraModel::blendChanged);
    EXPECT_EQ(modalsDuring([&] { QMetaObject::invokeMethod(window.get(), "on_btnSideBlendMode_clicked"); }),
              std::vector<QString>{QStringLiteral("BlendModeDialog")});
    EXPECT_EQ(changed.count(), 0);
    // Presses OK without choosing another mode, so accepting the dialog is by itself enough for
    // the model to signal a change.
    const auto pressOk = [](QWidget* dialog) {
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_NE(buttons, nullptr);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    };
    EXPECT_EQ(modalsDuring([&] { QMetaObject::invokeMethod(window.get(), "on_btnSideBlendMode_clicked"); }, pressOk),
              std::vector<QString>{QStringLiteral("BlendModeDialog")});
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(PlyraCommands, AnImportedImageIsScaledToTheProjectorsScreenAndShownOnItsWarp) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString picture = folder.filePath(QStringLiteral("stage.png"));
    QImage source(40, 30, QImage::Format_RGB32);
    source.fill(QColor(10, 200, 30));
    ASSERT_TRUE(source.save(picture, "PNG"));
    // The name ends in .png so that it matches the dialog's filter, while the content cannot be
    // decoded as an image.
    const QString notAPicture = folder.filePath(QStringLiteral("notes.png"));
    {
        // The file is local to this block, so it is closed and its content written out before the
        // import reads it.
        QFile file(notAPicture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }
    PlyraManager& document = *model()->document;
    PlyraProjector* projector = document.getProjectorByUID(PlyraProjectorUID(L"P1"));
    ASSERT_NE(projector, nullptr);
    const QSize screen(projector->getScreenWidth(), projector->getScreenHeight());
    ASSERT_FALSE(screen.isEmpty());
    // The picture must differ in size from the screen, or the size checks below would pass without
    // any scaling.
    ASSERT_NE(screen, source.size());
    PlyraControl::Set* set = document.getConfiguration()->getSet(PlyraProjectorUID(L"P1"));
    ASSERT_NE(set, nullptr);
    const auto import = [&] { QMetaObject::invokeMethod(window.get(), "on_btnProjectorImageImport_clicked"); };

    // Two projectors selected: no question.
    EXPECT_TRUE(chooseFileDuring(picture, import).empty());
    EXPECT_TRUE(document.getWarpBackgroundImages().empty());

    selectOnly({L"P1"});
    // Starting on the mask layer makes the switch visible: a cancelled import stays on Mask, and a
    // finished one moves to Warp.
    button("btnMaskingLayer")->click();
    const auto asked = chooseFileDuring(QString(), import);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, QStringLiteral("Import Image"));
    EXPECT_EQ(asked[0].filters, QStringList{QStringLiteral("Image Files (*.png)")});
    EXPECT_TRUE(document.getWarpBackgroundImages().empty());
    EXPECT_EQ(scene->getEnabledLayer(), ProjectorLayer::Mask);

    ASSERT_EQ(chooseFileDuring(picture, import).size(), 1u);
    ASSERT_EQ(document.getWarpBackgroundImages().size(), 1u);
    const WarpBackgroundImage* image = document.getWarpBackgroundImages()[0];
    EXPECT_EQ(image->getImgName(), picture.toStdWString());
    EXPECT_EQ(QSize(image->getWidth(), image->getHeight()), screen);
    // The document keeps the picture as base64 text of a PNG, so it is decoded again to check its
    // size and colour. The source is one plain colour, so scaling leaves the centre pixel at
    // exactly (10, 200, 30).
    const QImage stored =
        QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(image->getImgData())), "PNG");
    EXPECT_EQ(stored.size(), screen);
    EXPECT_EQ(stored.pixelColor(screen.width() / 2, screen.height() / 2), QColor(10, 200, 30));
    ASSERT_FALSE(model()->warpBackgroundImageData.empty());
    EXPECT_EQ(model()->warpBackgroundImageData.back().toStdString(), image->getImgData());
    // The projector's set refers to the picture by its full path, the same string that names the
    // entry in the document's list.
    EXPECT_EQ(set->getWarpBkImgName(), picture.toStdWString());
    EXPECT_EQ(scene->getEnabledLayer(), ProjectorLayer::Warp);
    auto* layer = dynamic_cast<BackgroundImageLayer*>(widgetOf(L"P1")->getLayer(ProjectorLayer::BackgroundImage));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->image().size(), screen);

    // A file that is not a PNG gives an empty picture.
    ASSERT_EQ(chooseFileDuring(notAPicture, import).size(), 1u);
    // A second import adds an entry and keeps the first. The set then names the newer file, even
    // though its entry has no data and a size of 0 x 0.
    ASSERT_EQ(document.getWarpBackgroundImages().size(), 2u);
    const WarpBackgroundImage* empty = document.getWarpBackgroundImages()[1];
    EXPECT_EQ(empty->getImgName(), notAPicture.toStdWString());
    EXPECT_EQ(empty->getImgData(), "");
    EXPECT_EQ(QSize(empty->getWidth(), empty->getHeight()), QSize(0, 0));
    EXPECT_EQ(set->getWarpBkImgName(), notAPicture.toStdWString());
}

TEST_F(PlyraCommands, TheEventRecorderButtonsSwitchAndSaveTheRecorderTheBlendRendererUses) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString previous = QDir::currentPath();
    // The recorder writes Events.txt into the current directory, so the process is moved into the
    // temporary folder for the save and moved back before the closing checks.
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    // The launcher hands its recorder over, as at start-up; the blend renderer records into it.
    EventRecorderLib::EventRecorder recorder;
    PlyraControl::initEventRecorderLib(&recorder);
    ASSERT_EQ(&windowEventRecorder(), &recorder);

    button("btnDeveloperUtilityStartEventRecorder")->click();
    // The results from here on are kept in locals and checked at the end. A failing ASSERT returns
    // at once and would otherwise skip the steps that withdraw the recorder and restore the
    // directory.
    const bool startedRecording = recorder.enabled;
    // This pair falls between start and stop and must reach the file. The begin after the stop
    // must not.
    recorder.begin("windowProbe", 7, 100);
    recorder.end("windowProbe", 7, 200);
    button("btnDeveloperUtilityStopEventRecorder")->click();
    const bool stoppedRecording = !recorder.enabled;
    recorder.begin("whileStopped", 7, 300);
    button("btnDeveloperUtilitySaveRecordedEvents")->click();
    // The recorder is a local of this test, so the library must let go of it before it is
    // destroyed.
    PlyraControl::initEventRecorderLib(nullptr);

    QFile events(folder.filePath(QStringLiteral("Events.txt")));
    const bool opened = events.open(QIODevice::ReadOnly);
    const QByteArray text = events.readAll();
    QDir::setCurrent(previous);
    EXPECT_TRUE(startedRecording);
    EXPECT_TRUE(stoppedRecording);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(text.contains("1,0,windowProbe")) << text.toStdString();
    EXPECT_FALSE(text.contains("whileStopped"));
}

// Each device's calls in order; the devices draw on threads of their own.
std::map<std::wstring, std::vector<std::wstring>> callsByDevice(const PlatformTesting::FakeCallLog& log) {
    // Grouping by device drops the interleaving between the drawing threads, which may differ from
    // run to run, so two draws can be compared for equality. A device whose calls were all
    // filtered out has no entry, so the size of the map tells how many devices drew.
    std::map<std::wstring, std::vector<std::wstring>> calls;
    for (const auto& call : log.calls())
        // The selected points are drawn again once a pattern is up, after the job has ended.
        if (call.operation != L"setPointTestPattern")
            calls[call.device].push_back(call.interface + L" " + call.operation + L" " + call.arguments);
    return calls;
}

TEST_F(PlyraCommands, TheSphericalPatternGetsTheOneFiveAndNinetyDegreeColoursInThatOrder) {
    model()->document->getConfiguration()->setBlendMode(BlendModeSpherical);
    const struct {
        const char* button;
        QColor colour;
    } colours[] = {
        {"btnSphericalTestPattern1Degrees", QColor(1, 2, 3)},
        {"btnSphericalTestPattern5Degrees", QColor(4, 5, 6)},
        {"btnSphericalTestPattern90Degrees", QColor(7, 8, 9)},
    };
    for (const auto& c : colours) {
        // The colours are set through the dialogs, as a user would, so the test also covers the
        // path from the stored colour to the drawn pattern.
        PlyraTest::ModalDialogAnswerer answer(QString(), [&c](QWidget* widget) {
            auto* dialog = qobject_cast<QColorDialog*>(widget);
            ASSERT_NE(dialog, nullptr);
            dialog->setCurrentColor(c.colour);
            dialog->accept();
        });
        button(c.button)->click();
        ASSERT_TRUE(answer.answered()) << c.button;
    }
    auto* pointSize = window->findChild<ToolCombo*>(QStringLiteral("cmbSphericalTestPatternPointSize"));
    ASSERT_NE(pointSize, nullptr);
    pointSize->setCurrentIndex(1);
    // Taken from the same model for the same row, so the test compares relative sizes and does not
    // depend on a fixed number of pixels.
    const int size = TestPatternPointSizeModel::getPointSizeFromIndex(1);
    log->clear();
    button("btnTestPatternTestPatternDraw")->click();
    // The click only starts the job. The log is complete once the model is no longer sending.
    ASSERT_TRUE(PlyraTest::waitUntil([&] { return !model()->isSending(); }, "the pattern is drawn"));

    // The 1-degree points are the small boxes, the 5- and 90-degree ones twice their size, drawn
    // in that order.
    const auto box = [](int side, const QColor& colour) {
        // Writes the tail of a drawBoxes call as the log spells it: side 3 with colour (1, 2, 3)
        // gives "3, 3, 1, 2, 3".
        return std::to_wstring(side) + L", " + std::to_wstring(side) + L", " + std::to_wstring(colour.red()) + L", " +
               std::to_wstring(colour.green()) + L", " + std::to_wstring(colour.blue());
    };
    const std::vector<std::wstring> expected = {box(size, colours[0].colour), box(2 * size, colours[1].colour),
                                                box(2 * size, colours[2].colour)};
    const auto calls = callsByDevice(*log);
    ASSERT_EQ(calls.size(), 2u);
    for (const auto& [device, deviceCalls] : calls) {
        SCOPED_TRACE(std::string(device.begin(), device.end()));
        std::vector<std::wstring> boxes;
        // rfind with position 0 is a prefix test. The text after the last "], " is kept, so the
        // list of positions is cut off and just the size and colour remain; the 3 is the length of
        // that separator.
        for (const std::wstring& call : deviceCalls)
            if (call.rfind(L"UserTestPatternInterface drawBoxes ", 0) == 0)
                boxes.push_back(call.substr(call.rfind(L"], ") + 3));
        EXPECT_EQ(boxes, expected);
    }
}

TEST_F(PlyraCommands, TheGridLinesRowDrawsTheWarpLinesAndTheOtherRowsThePlanarGrid) {
    model()->document->getConfiguration()->setBlendMode(BlendModePlanar);
    auto* density = window->findChild<ToolCombo*>(QStringLiteral("cmbPlanarTestPatternGridDensity"));
    auto* lineColour = window->findChild<ToolCombo*>(QStringLiteral("cmbPlanarTestPatternLineColor"));
    ASSERT_NE(density, nullptr);
    ASSERT_NE(lineColour, nullptr);
    // This index is the 2 passed to the model's own requests further down; the two must stay the
    // same for the comparison to hold.
    lineColour->setCurrentIndex(2);
    const int fill = TestPatternFillColorModel::getInternalTestPatternFromIndex(
        window->findChild<ToolCombo*>(QStringLiteral("cmbPlanarTestPatternFillColor"))->currentIndex());
    // Clears the log, draws, waits for the job and returns the calls by value, so a later clear
    // does not touch a result already taken.
    const auto drawn = [&](const std::function<void()>& draw) {
        log->clear();
        draw();
        EXPECT_TRUE(PlyraTest::waitUntil([&] { return !model()->isSending(); }, "the pattern is drawn"));
        return callsByDevice(*log);
    };
    std::map<int, std::map<std::wstring, std::vector<std::wstring>>> byRow;
    for (int row = 0; row <= 4; ++row) {
        SCOPED_TRACE(row);
        density->setCurrentIndex(row);
        byRow[row] = drawn([&] { button("btnTestPatternTestPatternDraw")->click(); });
        // The same pattern is requested from the model directly and serves as the reference. Rows
        // 0 to 3 go in as the grid density, and row 4 stands for the warp lines.
        const auto asked = drawn([&] {
            if (row == 4)
                model()->warpLinesTestPattern(2, fill);
            else
                model()->alignmentTestPatternPlanar(row, 2, fill);
        });
        EXPECT_EQ(byRow[row], asked);
        // Two empty maps would also be equal, so this makes sure that both projectors really drew.
        EXPECT_EQ(byRow[row].size(), 2u);
    }
    // The rows draw patterns of their own.
    for (int row = 0; row < 4; ++row)
        EXPECT_NE(byRow[row], byRow[4]) << row;
}

TEST_F(PlyraCommands, AThrowingPatternRequestSaysThePatternsCouldNotBeDrawn) {
    // A projector-centric pattern with a projector that has lost its pose: the request refuses
    // to map it.
    auto configuration = model()->document->getConfiguration();
    configuration->setBlendMode(BlendModeBasicCentric);
    configuration->setScreenGeometryInterface(std::make_shared<PlyraScreen::FlatScreen>(10.0, 8.0));
    configuration->getSet(PlyraProjectorUID(L"P1"))->getBlend()->setPoseBlendProjectionModel(nullptr);
    messages.clear();
    // The request fails before any job is started, so the message is already there when the click
    // returns and no waiting is needed.
    button("btnTestPatternTestPatternDraw")->click();
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].kind, HVLCriticalMessage);
    EXPECT_EQ(messages.messages()[0].title, QStringLiteral("Halvane Plyra"));
    EXPECT_EQ(messages.messages()[0].text,
              QStringLiteral("Plyra was unable to draw the test patterns.<p> <ul><li>Please verify the projector "
                             "definitions.</li></ul><p>"));
}

TEST_F(PlyraCommands, TheProjectorButtonsAddThroughTheSearchRemoveTheSelectedAndShowThePoints) {
    // No search starts by itself: the dialog is only closed.
    QSettings().setValue(QStringLiteral("search/auto"), false);
    button("btnTestPatternTestPatternAuto")->setChecked(false);
    log->clear();
    EXPECT_EQ(modalsDuring([&] { button("btnHomeProjectorAdd")->click(); }),
              std::vector<QString>{QStringLiteral("ProjectorSearchDialog")});
    EXPECT_EQ(model()->document->getNumberOfProjectors(), 2);
    EXPECT_EQ(log->count(L"TestPatternInterface", L"setInternalTestPattern"), 0);
    // With the automatic test pattern on, the pattern is drawn again afterwards.
    {
        // Checking the button would otherwise send its own signals. With them blocked, the calls
        // counted below come from the add button alone.
        const QSignalBlocker quiet(button("btnTestPatternTestPatternAuto"));
        button("btnTestPatternTestPatternAuto")->setChecked(true);
    }
    EXPECT_EQ(modalsDuring([&] { button("btnHomeProjectorAdd")->click(); }).size(), 1u);
    ASSERT_TRUE(PlyraTest::waitUntil([&] { return !model()->isSending(); }, "the pattern is drawn"));
    // One call for each projector. The log has not been cleared since the run that gave 0, so 2 is
    // the total of both runs.
    EXPECT_EQ(log->count(L"TestPatternInterface", L"setInternalTestPattern"), 2);

    QToolButton* show = button("btnHomeSelectPointsShow");
    // Clicks only when the state differs, so both states are checked whichever one the button
    // starts in.
    for (bool checked : {false, true}) {
        if (show->isChecked() != checked)
            show->click();
        for (const wchar_t* uid : {L"P1", L"P2"})
            EXPECT_EQ(widgetOf(uid)->getTestPatternEnabled(), checked);
    }

    ASSERT_TRUE(PlyraTest::waitUntil([&] { return !model()->isSending(); }, "no job runs"));
    selectOnly({L"P2"});
    // The patterns are cleared and the job awaited, so the projector is removed with no pattern up
    // and no job running.
    model()->clearAllTestPatterns();
    ASSERT_TRUE(PlyraTest::waitUntil([&] { return !model()->isSending(); }, "the patterns are cleared"));
    QMetaObject::invokeMethod(window.get(), "on_btnHomeProjectorRemove_clicked");
    EXPECT_EQ(model()->document->getNumberOfProjectors(), 1);
    EXPECT_NE(model()->document->getProjectorByUID(PlyraProjectorUID(L"P1")), nullptr);
    EXPECT_EQ(model()->document->getProjectorByUID(PlyraProjectorUID(L"P2")), nullptr);
    // The widget must leave the scene along with the projector, so the one that remains belongs to
    // P1.
    ASSERT_EQ(scene->getProjectorWidgets().size(), 1u);
    EXPECT_EQ(*scene->getProjectorWidgets()[0]->getUID(), PlyraProjectorUID(L"P1"));
}

}  // namespace
