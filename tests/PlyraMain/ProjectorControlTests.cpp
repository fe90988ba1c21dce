/*
 * Drives the projector dialog through its widgets over scripted fake devices and checks what it
 * shows, what it sends and which message boxes it raises. A test scripts the device's answers
 * first, because opening the dialog already starts reads on the thread pool. `settle` then lets
 * those reads end and moves virtual time on so that a refresh brings the results to the widgets,
 * and `nextRead` does the same for the following sync tick. Device calls land in one shared log
 * and boxes in `messages`, so tests that count either clear them between steps or cases. A dialog
 * must be gone before the projector and set under it are replaced.
 */
#include "PlyraMain/dialogs/KeyValuePairListModel.h"
#include "PlyraMain/dialogs/OfflineProjectorCalls.h"
#include "PlyraMain/dialogs/ProjectorButtonModels.h"
#include "PlyraMain/dialogs/ProjectorControl.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/projector/PlyraProjector.h"
#include "Qt/HVLQtGui/ToolCombo.h"
#include "Communicator/DeviceException.h"
#include "Communicator/EthernetCommunicator.h"
#include "Communicator/OfflineCommunicator.h"
#include "Device/Commands/DeviceCommands.h"
#include "Device/Commands/Geometry.h"
#include "Common/HalvaneException.h"
#include "ProjectorControlTestSupport.h"
#include "RecordingMessageHook.h"
#include "Screenshot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace ProjectorControlTest;
namespace D2 = Halvane::DeviceFramework2::Device;
namespace Geometry = Halvane::DeviceFramework2::Device::Geometry;
using Items = std::vector<TestPatternItem>;

namespace {

class ProjectorControlTest : public ControlWorld {
protected:
    // The dialog goes here, before the members it was built on and before the base class waits for
    // the pool and frees the fakes. The step hook is static and would otherwise act on the dialogs
    // of later tests.
    ~ProjectorControlTest() override {
        m_dialog.reset();
        ProjectorControl::installModelStepHook(nullptr);
    }

    /// Opens the dialog for a projector over `device` (none: a projector without device is
    /// left out) in a set named `name` (null: no set).
    ProjectorControl& open(FakeDevice* device, const wchar_t* name = L"Stage left") {
        // The dialog receives raw pointers to the projector and the set, and both are replaced
        // here before the old dialog is. A test that opens more than once therefore resets
        // `m_dialog` first.
        if (device)
            m_projector = std::make_unique<PlyraProjector>(device, nullptr);
        if (name)
            m_set = std::make_unique<PlyraControl::Set>(PlyraProjectorUID(L"proj-1"), Point<int, 2>{1920, 1200}, name,
                                                        Point<int, 2>{3, 3});
        m_dialog = std::make_unique<ProjectorControl>(m_set.get(), m_projector.get());
        m_dialog->show();
        return *m_dialog;
    }
    /// Every read started so far ends, then one refresh shows it; twice, so that what the power
    /// model's signal started is shown too. Stays below the first sync tick (4000 ms).
    void settle() {
        // Each round is one refresh of 1000 ms, so a call uses 2000 ms of virtual time. Results of
        // the first round can start new reads, which the second round waits for and shows.
        for (int i = 0; i < 2; ++i) {
            waitIdle();
            advance(1000);
        }
        waitIdle();
    }
    /// From a settled dialog to the next sync tick and its refreshes.
    void nextRead() {
        // Counted from the opening, `settle` ends at 2000 ms, this step reaches the tick at 4000
        // ms, and the second `settle` ends at 6000 ms. That leaves 2000 ms to the tick at 8000 ms,
        // so the calls can be chained.
        advance(2000);
        settle();
    }
    // An idle pool is not enough: results handed to the UI thread wait in its event queue, so the
    // events are processed afterwards. A timeout in the assertion leaves only this helper, and the
    // test goes on with a recorded failure.
    static void waitIdle() {
        ASSERT_TRUE(PlyraTest::waitUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; },
                                         "the device reads to end"));
        QCoreApplication::processEvents();
    }
    template <class T>
    T* widget(const char* name) {
        return child<T>(m_dialog.get(), name);
    }
    QAbstractButton* button(const char* name) { return widget<QAbstractButton>(name); }
    ToolCombo* combo(const char* name) { return widget<ToolCombo>(name); }
    QString status() { return widget<QLabel>("labelProjectorStatusValue")->text(); }
    template <class M>
    std::shared_ptr<M> model() {
        // Finds a model by its dynamic type among those registered with the dialog's updater, and
        // the first match wins. ASSERT macros cannot be used in a function that returns a value,
        // so a missing model records a failure and yields null.
        for (const auto& registered : m_dialog->updater().models())
            if (auto typed = std::dynamic_pointer_cast<M>(registered))
                return typed;
        ADD_FAILURE() << "no such model";
        return nullptr;
    }
    static void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // `isHidden` reports whether the label itself was hidden and, unlike `isVisible`, does not
    // depend on its parents being shown. Both the icon and the text must be showing.
    bool warningShown() {
        return !widget<QLabel>("labelSaveWarningIcon_2")->isHidden() &&
               !widget<QLabel>("labelSaveWarningText_2")->isHidden();
    }
    /// A projector in power state `power` with the inputs HDMI (1) and DVI (2), `input` chosen.
    FakeDevice& deviceWithInputs(int power, int input) {
        // Power and input are single answers that every later read gets again, so the projector
        // stays in this state until a test resets the script.
        FakeDevice& device = makeDevice();
        control(device, L"getPower").returns(power);
        control(device, L"getInputSignalList").returns(Items{{1, L"HDMI"}, {2, L"DVI"}});
        control(device, L"getInputSignal").returns(input);
        return device;
    }
    std::vector<std::wstring> controlCalls() const { return log->texts(L"ControlInterface"); }

    PlyraTest::RecordingMessageHook messages;
    // Members are destroyed in reverse order, so the dialog must stay declared after the projector
    // and the set it points to.
    std::unique_ptr<PlyraProjector> m_projector;
    std::unique_ptr<PlyraControl::Set> m_set;
    std::unique_ptr<ProjectorControl> m_dialog;
};

// --- power ---------------------------------------------------------------------------------------

TEST_F(ProjectorControlTest, PowerOnFromOffShowsWarmingUpAndSendsFromThePool) {
    FakeDevice& device = makeDevice();
    control(device, L"getPower").returns(0);
    // Written by the hook on a pool thread and read by the test on the UI thread, hence atomic.
    // The hook holds it by reference, so the job has to end before the test returns.
    std::atomic<QThread*> sentOn{nullptr};
    control(device, L"setPower").onCall([&sentOn](const PlatformTesting::FakeArgs&) {
        sentOn.store(QThread::currentThread());
    });
    open(&device);
    settle();
    ASSERT_EQ(status(), "Off");
    auto power = model<PowerButtonModel>();
    // The spy can only store the signal's argument if its type is registered, so this comes before
    // the spy is made.
    qRegisterMetaType<PowerState>("PowerState");
    QSignalSpy changes(power.get(), &PowerButtonModel::projectorPowerStateChanged);

    click(button("btnProjectorPowerOn"));
    // No time has passed and nothing was waited for since the click: the new state is shown at
    // once, not after the device's next answer.
    EXPECT_EQ(status(), "Warming Up");
    EXPECT_FALSE(button("btnProjectorPowerOn")->isEnabled());
    EXPECT_TRUE(button("btnProjectorPowerOn")->isChecked());
    // Warming up still allows powering off, while the shutter and the lists below need a projector
    // that is fully on.
    EXPECT_TRUE(button("btnProjectorPowerOff")->isEnabled());
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).value<PowerState>().code(), 11);
    EXPECT_TRUE(messages.messages().empty());  // powering on asks nothing
    for (const char* name : {"btnProjectorShutterOpen", "btnProjectorShutterClosed", "comboBoxProjectorInput",
                             "comboBoxProjectorTestPattern", "comboBoxProjectorColourEnable"})
        EXPECT_FALSE(widget<QWidget>(name)->isEnabled()) << name;
    // The call is logged before its hook runs.
    ASSERT_TRUE(PlyraTest::waitUntil([&sentOn] { return sentOn.load() != nullptr; }, "the power command"));
    // The click was made on the UI thread, so a different thread here shows that a slow projector
    // cannot hold up the dialog.
    EXPECT_NE(sentOn.load(), QCoreApplication::instance()->thread());
    const auto calls = controlCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), L"ControlInterface::setPower(1)"), calls.end());
    // Lets the command's job end and its result arrive, so that a warning would have been recorded
    // by the next check.
    waitIdle();
    EXPECT_TRUE(messages.messages().empty());  // a command the projector took raises nothing
}

TEST_F(ProjectorControlTest, PowerOffAsksFirstAndNoSendsNothing) {
    FakeDevice& device = makeDevice();
    control(device, L"getPower").returns(1);
    open(&device);
    settle();
    ASSERT_EQ(status(), "On");

    click(button("btnProjectorPowerOff"));  // unanswered: the default button, No
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].kind, 1);
    EXPECT_EQ(messages.messages()[0].title, "Projector power");
    EXPECT_EQ(messages.messages()[0].text, "Are you sure you want to power off the projector?");
    EXPECT_EQ(status(), "On");
    // Clicking a checkable button changes its check mark by itself, so after a No the dialog has
    // to put both buttons back to the state that still holds.
    EXPECT_TRUE(button("btnProjectorPowerOn")->isChecked());
    EXPECT_FALSE(button("btnProjectorPowerOff")->isChecked());

    click(button("btnProjectorPowerOn"));  // the checked button of the state: nothing happens
    EXPECT_TRUE(button("btnProjectorPowerOn")->isChecked());
    EXPECT_EQ(messages.messages().size(), 1u);

    // Must be set before the click, because the question is asked and answered while the click is
    // being handled.
    messages.answerNext(QMessageBox::Yes);
    click(button("btnProjectorPowerOff"));
    EXPECT_EQ(status(), "Cooling Down");
    ASSERT_TRUE(log->waitForCount(L"ControlInterface", L"setPower", 1));
    waitIdle();
    // The count covers the whole test, so exactly one command also shows that the refused question
    // and the click on the checked button sent nothing.
    EXPECT_EQ(log->count(L"ControlInterface", L"setPower"), 1);
    const auto calls = controlCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), L"ControlInterface::setPower(0)"), calls.end());
}

TEST_F(ProjectorControlTest, AnUnknownPowerCodeDisablesBothButtons) {
    // A code outside the known states and a failing read must end the same way, so both run
    // through the same checks.
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws);
        // The log is shared by all fakes of the fixture, and the zero counts below must cover this
        // round alone.
        log->clear();
        FakeDevice& device = makeDevice();
        if (throws)
            control(device, L"getPower").throws(DeviceException(L"no answer"));
        else
            control(device, L"getPower").returns(5);
        open(&device);
        settle();
        EXPECT_EQ(status(), "Unknown");
        EXPECT_FALSE(button("btnProjectorPowerOn")->isEnabled());
        EXPECT_FALSE(button("btnProjectorPowerOff")->isEnabled());
        // The lists ask nothing while the power is unknown.
        nextRead();
        EXPECT_EQ(log->count(L"ControlInterface", L"getInputSignalList"), 0);
        EXPECT_EQ(log->count(L"ControlInterface", L"getInputSignal"), 0);
        EXPECT_EQ(log->count(L"TestPatternInterface", L"getInternalTestPatternList"), 0);
        EXPECT_EQ(log->count(L"ColorInterface", L"getColorEnable"), 0);
        EXPECT_TRUE(messages.messages().empty());  // reads raise no box
        // Closes the dialog before the next round's `open` replaces its projector, then waits for
        // reads it may have left running.
        m_dialog.reset();
        waitIdle();
    }
}

TEST_F(ProjectorControlTest, ARefusedPowerOrShutterCommandIsWarnedOnceWithTheDevicesWords) {
    // A refusal comes either as an exception, whose text is added on a second line, or as a false
    // answer, which has no words to add.
    const struct {
        const char* name;
        const char* button;
        const wchar_t* operation;
        std::function<void(FakeScript&)> refuse;
        const char* title;
        const char* shown;  // what the box shows
    } cases[] = {
        {"power, an error", "btnProjectorPowerOn", L"setPower",
         [](FakeScript& s) {
             // The tags and the ampersand are there on purpose: the device's text must appear
             // literally and not be interpreted as rich text, so `shown` repeats them unchanged.
             s.throws(HalvaneParseException(L"Json response contained Error tag: <b>busy</b> & off"));
         },
         "Projector power", "The projector refused to power on.\nJson response contained Error tag: <b>busy</b> & off"},
        {"power, not taken", "btnProjectorPowerOn", L"setPower", [](FakeScript& s) { s.returns(false); },
         "Projector power", "The projector refused to power on."},
        {"shutter", "btnProjectorShutterClosed", L"setShutter",
         [](FakeScript& s) { s.throws(DeviceException(L"shutter & lamp locked")); }, "Projector Shutter",
         "The projector refused to close the shutter.\nshutter & lamp locked"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        FakeDevice& device = makeDevice();
        const bool power = std::wstring(c.operation) == L"setPower";
        // The button under test must be enabled and unchecked: powering on starts from Off (0),
        // and closing the shutter starts from On (1) with the shutter open (0).
        control(device, L"getPower").returns(power ? 0 : 1);
        control(device, L"getShutter").returns(0);
        // Drops the true that `makeDevice` scripted for `setPower`, which would otherwise be
        // answered before the refusal.
        control(device, c.operation).reset();
        c.refuse(control(device, c.operation));
        open(&device);
        settle();
        ASSERT_TRUE(button(c.button)->isEnabled());
        click(button(c.button));
        ASSERT_TRUE(log->waitForCount(L"ControlInterface", c.operation, 1));
        waitIdle();
        // The command may fail on a pool thread and its warning comes later on the UI thread. Once
        // a box is there, events are processed again so that a second one would be seen by the
        // exact count.
        ASSERT_TRUE(PlyraTest::waitUntil([this] { return !messages.messages().empty(); }, "the warning"));
        QCoreApplication::processEvents();
        ASSERT_EQ(messages.messages().size(), 1u);
        EXPECT_EQ(messages.messages()[0].kind, int(HVLWarningMessage));
        EXPECT_EQ(messages.messages()[0].title, c.title);
        EXPECT_EQ(messages.messages()[0].shownText(), c.shown);
        // The reads that follow raise nothing more.
        nextRead();
        EXPECT_EQ(messages.messages().size(), 1u);
        m_dialog.reset();
        waitIdle();
    }
}

// --- shutter -------------------------------------------------------------------------------------

TEST_F(ProjectorControlTest, ShutterWhileOffIsRefusedAndShownUntilTheNextRead) {
    FakeDevice& device = makeDevice();
    control(device, L"getPower").returns(0);
    // The device says closed (1), so the Open button that the refused click leaves checked differs
    // from the device until a read corrects it.
    control(device, L"getShutter").returns(1);
    open(&device);
    settle();
    QAbstractButton* openButton = button("btnProjectorShutterOpen");
    ASSERT_TRUE(button("btnProjectorShutterClosed")->isChecked());
    EXPECT_FALSE(openButton->isEnabled());
    openButton->setEnabled(true);  // a click that raced the power change
    click(openButton);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].kind, 0);
    EXPECT_EQ(messages.messages()[0].title, "Projector Shutter");
    EXPECT_EQ(messages.messages()[0].text,
              "Power state of projector has changed since dialog opened.\nCan't Open shutter while projector is Off.");
    // The refusal is decided in the dialog from the power state it knows, and the device is not
    // asked.
    EXPECT_EQ(log->count(L"ControlInterface", L"setShutter"), 0);
    EXPECT_TRUE(openButton->isChecked());
    advance(1000);
    EXPECT_TRUE(openButton->isChecked());  // a refresh alone changes nothing
    // The clock stands at 3000 ms after the extra refresh, so this passes the tick at 4000 ms and
    // a fresh answer of 1 moves the check mark back to Closed.
    nextRead();
    EXPECT_FALSE(openButton->isChecked());
    EXPECT_TRUE(button("btnProjectorShutterClosed")->isChecked());
}

TEST_F(ProjectorControlTest, ShutterWhileOnSetsThenReadsBack) {
    FakeDevice& device = makeDevice();
    control(device, L"getPower").returns(1);
    // The two zeros serve the reads that `settle` covers, and the 1 serves the read made by the
    // click. If opening the dialog read the shutter more or less often, the answers would shift
    // and this test would fail.
    control(device, L"getShutter").returnsSequence({0, 0, 1});
    open(&device);
    settle();
    QAbstractButton* close = button("btnProjectorShutterClosed");
    ASSERT_TRUE(close->isEnabled());
    ASSERT_TRUE(button("btnProjectorShutterOpen")->isChecked());
    // Leaves only the calls caused by the click, so the comparison below can be exact.
    log->clear();
    click(close);
    // Compared without waiting: unlike the power command, both calls are finished when the click
    // returns. The order matters, since a read before the command would show the old position.
    EXPECT_EQ(controlCalls(),
              (std::vector<std::wstring>{L"ControlInterface::setShutter(1)", L"ControlInterface::getShutter()"}));
    // The check mark comes from the value read back, not from the click alone.
    EXPECT_TRUE(close->isChecked());
    EXPECT_FALSE(button("btnProjectorShutterOpen")->isChecked());
}

TEST_F(ProjectorControlTest, AFailingShutterReadDisablesBothUntilOneSucceeds) {
    FakeDevice& device = makeDevice();
    control(device, L"getPower").returns(1);
    control(device, L"getShutter").throws(DeviceException(L"lost"));
    open(&device);
    settle();
    EXPECT_FALSE(button("btnProjectorShutterOpen")->isEnabled());
    EXPECT_FALSE(button("btnProjectorShutterClosed")->isEnabled());
    EXPECT_TRUE(messages.messages().empty());  // reads raise no box
    // Removes the scripted failure, so that the next read gets the 1.
    control(device, L"getShutter").reset();
    control(device, L"getShutter").returns(1);
    nextRead();
    EXPECT_TRUE(button("btnProjectorShutterOpen")->isEnabled());
    EXPECT_TRUE(button("btnProjectorShutterClosed")->isChecked());
}

// --- lists ---------------------------------------------------------------------------------------

TEST_F(ProjectorControlTest, ListsAreReadWhileOffButStayDisabled) {
    // Off is a known power state, so the lists are read to have their contents ready. With an
    // unknown state nothing is asked.
    FakeDevice& device = deviceWithInputs(0, 2);
    open(&device);
    settle();
    // At least one, because the number of reads during `settle` is not part of what is promised
    // here.
    EXPECT_GE(log->count(L"ControlInterface", L"getInputSignalList"), 1);
    auto inputs = model<InputSelectModel>();
    EXPECT_EQ(inputs->rowCount(), 2);
    EXPECT_EQ(inputs->selectedKey(), 2);
    EXPECT_FALSE(combo("comboBoxProjectorInput")->isEnabled());
    // The chosen input is still named in the tool tip, although the combo cannot be used.
    EXPECT_EQ(combo("comboBoxProjectorInput")->toolTip(), "DVI");
}

TEST_F(ProjectorControlTest, ANewInputResetsTheListOnceTheMenuIsClosed) {
    FakeDevice& device = deviceWithInputs(1, 1);
    open(&device);
    settle();
    ToolCombo* inputs = combo("comboBoxProjectorInput");
    ASSERT_TRUE(inputs->isEnabled());
    EXPECT_EQ(inputs->text(), "HDMI");
    ASSERT_NE(inputs->menu(), nullptr);
    EXPECT_EQ(inputs->menu()->actions().size(), 2);

    // Scripted answers queue up behind earlier ones, so the two-row list is dropped before the
    // three-row list is added.
    control(device, L"getInputSignalList").reset();
    control(device, L"getInputSignalList").returns(Items{{1, L"HDMI"}, {2, L"DVI"}, {3, L"SDI"}});
    // `this->` is needed because the new variable already hides the member function of the same
    // name in its own initializer.
    auto model = this->model<InputSelectModel>();
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
    // Returns while the menu is still open, which lets the test move time on underneath it.
    inputs->showPopUpMenu();
    ASSERT_TRUE(inputs->menu()->isVisible());
    nextRead();
    EXPECT_EQ(resets.count(), 0);  // the open menu holds the refresh back
    EXPECT_EQ(model->rowCount(), 2);
    // The three-row list has been read but not shown: replacing the rows now would change the menu
    // under the user's pointer.
    EXPECT_TRUE(model->isUpdatePending());
    inputs->menu()->hide();
    // One refresh is enough. The clock goes from 6000 to 7000 ms, short of the next tick, so the
    // rows come from the answer that was held back.
    advance(1000);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(inputs->menu()->actions().size(), 3);
    // Key 1 is still the device's input, so the choice survives the reset of the rows.
    EXPECT_EQ(inputs->text(), "HDMI");
}

TEST_F(ProjectorControlTest, PickingARowSendsItsKeyAtOnce) {
    FakeDevice& device = makeDevice();
    control(device, L"getPower").returns(1);
    // Keys and row numbers differ on purpose: row 1 has key 7, so sending the row instead of the
    // key would show up in the log.
    device.script(L"TestPatternInterface", L"getInternalTestPatternList").returns(Items{{0, L"Off"}, {7, L"Grid"}});
    open(&device);
    settle();
    ToolCombo* patterns = combo("comboBoxProjectorTestPattern");
    ASSERT_TRUE(patterns->isEnabled());
    log->clear();
    patterns->menu()->actions().at(1)->trigger();
    // The command is logged by the time the action returns, and no read of the pattern interface
    // accompanies it. The tool tip below already names the new choice.
    EXPECT_EQ(log->texts(L"TestPatternInterface"),
              std::vector<std::wstring>{L"TestPatternInterface::setInternalTestPattern(7)"});
    EXPECT_EQ(patterns->toolTip(), "Grid");
}

TEST_F(ProjectorControlTest, ADeviceErrorGivesNoChoiceAndNoRows) {
    FakeDevice& device = makeDevice();
    control(device, L"getPower").returns(1);
    control(device, L"getInputSignal").throws(DeviceException(L"lost"));
    control(device, L"getInputSignalList").throws(DeviceException(L"lost"));
    open(&device);
    settle();
    auto inputs = model<InputSelectModel>();
    // A failed read must not leave an old or a first row looking chosen. The combo stays disabled
    // although the projector is on, as it has nothing to offer.
    EXPECT_EQ(inputs->selectedKey(), KeyValuePairListModel::kInvalidItem);
    EXPECT_EQ(inputs->rowCount(), 0);
    EXPECT_FALSE(combo("comboBoxProjectorInput")->isEnabled());
    EXPECT_TRUE(messages.messages().empty());  // reads raise no box
}

TEST_F(ProjectorControlTest, ColourEnableShowsTheChosenColourAsItsBullet) {
    FakeDevice& device = makeDevice();
    control(device, L"getPower").returns(1);
    // The answer 2 selects row 2, Green. Row 1 is checked further down as Red, so the rows follow
    // the device's numbers.
    device.script(L"ColorInterface", L"getColorEnable").returns(2u);
    open(&device);
    settle();
    ToolCombo* colours = combo("comboBoxProjectorColourEnable");
    ASSERT_TRUE(colours->isEnabled());
    EXPECT_EQ(colours->text(), "Green");
    const QImage bullet = colours->icon().pixmap(16, 16).toImage();
    // The middle of the 16 by 16 icon lies inside the bullet, away from its edges.
    EXPECT_EQ(bullet.pixelColor(8, 8), QColor(0, 255, 0));
    auto model = this->model<ColorEnableModel>();
    EXPECT_EQ(model->data(model->index(2), Qt::DisplayRole).toString(), "Green");
    EXPECT_FALSE(model->data(model->index(2), Qt::ToolTipRole).isValid());
    const QImage red = model->data(model->index(1), Qt::DecorationRole).value<QIcon>().pixmap(16, 16).toImage();
    EXPECT_EQ(red.pixelColor(8, 8), QColor(255, 0, 0));
}

TEST_F(ProjectorControlTest, MissingFeaturesDisableTheirCombosWithTheirTexts) {
    // Leaves out the colour interface while the power is on, so the missing feature is the one
    // reason for the disabled combo. The input combo must stay usable beside it.
    FakeDevice& device = makeDevice(false);
    control(device, L"getPower").returns(1);
    control(device, L"getInputSignalList").returns(Items{{1, L"HDMI"}});
    open(&device);
    settle();
    ToolCombo* colours = combo("comboBoxProjectorColourEnable");
    EXPECT_FALSE(colours->isEnabled());
    EXPECT_EQ(colours->toolTip(), "Colour Enable disabled; Projector does not support this feature");
    EXPECT_EQ(log->count(L"ColorInterface", L"getColorEnable"), 0);
    EXPECT_TRUE(combo("comboBoxProjectorInput")->isEnabled());
}

// --- the dialog ------------------------------------------------------------------------------------

TEST_F(ProjectorControlTest, StoresTheSimplifiedNameAndRefusesBlanks) {
    FakeDevice& device = makeDevice();
    open(&device);
    EXPECT_EQ(m_dialog->windowTitle(), "Projector Properties - Stage left");
    QLineEdit* name = widget<QLineEdit>("lineEditProjectorName");
    EXPECT_EQ(name->text(), "Stage left");
    EXPECT_EQ(m_dialog->focusWidget(), name);

    name->setText("   ");
    // Moves the focus away, so that finding it in the name field after `accept` shows that the
    // refusal brought it back.
    widget<QWidget>("buttonBox")->setFocus();
    m_dialog->accept();
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].kind, 2);
    EXPECT_EQ(messages.messages()[0].title, "Projector Name");
    EXPECT_EQ(messages.messages()[0].text,
              "Projector name is invalid.\nPlease enter a valid projector name with at least 1 character.");
    EXPECT_EQ(m_dialog->focusWidget(), name);
    // The blank name stopped `accept`, so the result is still the initial one and the dialog can
    // go on being used.
    EXPECT_EQ(m_dialog->result(), QDialog::Rejected);
    EXPECT_EQ(m_set->getName(), L"Stage left");

    // Outer blanks are removed and inner runs shrink to one blank, which gives "Stage left".
    name->setText("  Stage   left  ");
    m_dialog->accept();
    EXPECT_EQ(m_set->getName(), L"Stage left");
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
}

TEST_F(ProjectorControlTest, CancelKeepsTheNameAndTheSwitchedOnProjector) {
    FakeDevice& device = makeDevice();
    control(device, L"getPower").returns(0);
    open(&device);
    settle();
    click(button("btnProjectorPowerOn"));
    // The command must have been sent before Cancel, because the test is about one that is already
    // on its way.
    ASSERT_TRUE(log->waitForCount(L"ControlInterface", L"setPower", 1));
    widget<QLineEdit>("lineEditProjectorName")->setText("Renamed");
    QTest::mouseClick(widget<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    EXPECT_EQ(m_dialog->result(), QDialog::Rejected);
    m_dialog.reset();
    // Waits for jobs that outlive the dialog. The counts then show one power-on and no power-off,
    // so cancelling discards the name but does not undo the command.
    waitIdle();
    EXPECT_EQ(m_set->getName(), L"Stage left");
    const auto calls = controlCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), L"ControlInterface::setPower(1)"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), L"ControlInterface::setPower(0)"), 0);
}

TEST_F(ProjectorControlTest, ShowsWhereTheDeviceIsReached) {
    // Each communicator is handed to one fake, which owns it from then on, so an entry cannot be
    // used for a second device.
    const struct {
        const char* what;
        Communicator* communicator;
        const char* location;
    } cases[] = {{"live", new EthernetCommunicator(L"127.0.0.1", 3003), "127.0.0.1:3003"},
                 {"offline", new OfflineCommunicator(new EthernetCommunicator(L"127.0.0.1", 3003)), "Offline"},
                 {"none", nullptr, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Nothing is settled here: the location is filled in while the dialog is built and needs
        // no device read.
        open(&makeDevice(true, c.communicator));
        QLabel* location = widget<QLabel>("labelLocationDescriptionValue");
        EXPECT_EQ(location->text(), c.location);
        EXPECT_EQ(location->toolTip(), c.location);
        for (const char* name : {"labelLocationDescriptionValue", "labelLocationDescription",
                                 "labelProjectorStatusValue", "labelProjectorStatus"})
            EXPECT_EQ(widget<QLabel>(name)->styleSheet(), "color : rgb(66,66,66)") << name;
        m_dialog.reset();
        waitIdle();
    }
}

TEST_F(ProjectorControlTest, WarnsOnlyWhenOnWithUnsavedGeometry) {
    // These names hide nothing in `D2`, but `On` exists in both, so the device's states are
    // written with their namespace below.
    enum Power { On, Off, NoAnswer, Failing };
    const struct {
        const char* what;
        Power power;
        bool unsaved;
        bool warned;
    } cases[] = {{"on, unsaved", On, true, true},
                 {"on, saved", On, false, false},
                 {"off, unsaved", Off, true, false},
                 {"no answer, unsaved", NoAnswer, true, false},
                 {"device error, unsaved", Failing, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeDevice& device = makeDevice(true, nullptr, {FakeInterface::Warp, FakeInterface::Blending});
        device.command<Geometry::RunSaveLastSetWhiteLevelBlend>();
        device.command<Geometry::RunSaveLastSetWarp>();
        // The warp always reports 100, so the blend alone decides: 0 means unsaved and must be
        // enough for the warning.
        device.command<Geometry::GetWhiteLevelBlendSaveProgress>().returns(c.unsaved ? 0 : 100);
        device.command<Geometry::GetWarpSaveProgress>().returns(100);
        device.command<Geometry::GetWithParameterCanSaveInPowerState>().returns(true);
        auto& power = device.command<D2::GetEPowerState>();
        switch (c.power) {
        case On: power.returns(D2::On); break;
        case Off: power.returns(D2::Standby); break;
        // Neither a missing answer nor an exception counts as on, so both leave the warning hidden
        // and the dialog still opens.
        case NoAnswer: power.withoutResult(); break;
        case Failing: power.throws(D2::Exceptions::CmdResponseParseException("garbled")); break;
        }
        open(&device);
        // Checked straight after opening: the warning relies on the `GetEPowerState` command asked
        // while the dialog is built, not on the `getPower` reads from the pool.
        EXPECT_EQ(warningShown(), c.warned);
        EXPECT_EQ(widget<QLabel>("labelSaveWarningText_2")->text(),
                  "The current warp and blend are not saved.  Powering off projector may cause data to be lost.");
        m_dialog.reset();
        waitIdle();
    }
}

TEST_F(ProjectorControlTest, AFailureWhileBuildingTheModelsIsShownAndTheRestWorks) {
    // The hook is called with the name of the model about to be built, which lets one step fail as
    // if the device code had thrown.
    ProjectorControl::installModelStepHook([](const QString& model) {
        if (model == "InputSelectModel")
            HALVANE_THROW(HalvaneException, L"no input model");
    });
    FakeDevice& device = makeDevice();
    control(device, L"getPower").returns(1);
    open(&device);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].kind, 2);
    EXPECT_EQ(messages.messages()[0].title, "Unexpected exception caught");
    // Only the start is compared, because the exception text continues after the "@" with where it
    // was thrown.
    EXPECT_TRUE(messages.messages()[0].text.startsWith(
        "An unexpected exception was caught while initializing dialog.\nIt's recommended you close and open the "
        "dialog again.\n\nThe following exception was caught:\nno input model @ "));
    settle();
    EXPECT_EQ(status(), "On");  // the power model was still registered
    EXPECT_TRUE(button("btnProjectorShutterOpen")->isEnabled());
    EXPECT_FALSE(combo("comboBoxProjectorInput")->isEnabled());
    EXPECT_FALSE(combo("comboBoxProjectorColourEnable")->isEnabled());
    // Pins how many models are registered despite the failed step. A model added to the dialog can
    // change this number.
    EXPECT_EQ(m_dialog->updater().modelCount(), 3);
    widget<QLineEdit>("lineEditProjectorName")->setText("Still usable");
    m_dialog->accept();
    EXPECT_EQ(m_set->getName(), L"Still usable");
}

TEST_F(ProjectorControlTest, NoSetAndNoDeviceAreNoFault) {
    // Both pointers given to the dialog are null, so each place that reads the name, the location
    // or a feature has to cope without them.
    open(nullptr, nullptr);
    EXPECT_EQ(m_dialog->windowTitle(), "Projector Properties - ");
    EXPECT_TRUE(widget<QLineEdit>("lineEditProjectorName")->text().isEmpty());
    EXPECT_TRUE(widget<QLabel>("labelLocationDescriptionValue")->text().isEmpty());
    EXPECT_FALSE(warningShown());
    settle();
    EXPECT_EQ(status(), "Unknown");
    EXPECT_EQ(combo("comboBoxProjectorInput")->toolTip(),
              "Input Select disabled; Projector does not support this feature");
    EXPECT_EQ(combo("comboBoxProjectorTestPattern")->toolTip(),
              "Test Pattern disabled; Projector does not support this feature");
    EXPECT_FALSE(button("btnProjectorPowerOn")->isEnabled());
    // Without a set there is no name to store, so the empty field is accepted here although a
    // dialog with a set refuses it.
    m_dialog->accept();
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
}

TEST_F(ProjectorControlTest, Screenshot) {
    const QString folder = PlyraTest::screenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "the screenshot entry sets the folder";
    FakeDevice& device =
        makeDevice(true, new EthernetCommunicator(L"127.0.0.1", 3003), {FakeInterface::Warp, FakeInterface::Blending});
    device.command<Geometry::RunSaveLastSetWhiteLevelBlend>();
    device.command<Geometry::RunSaveLastSetWarp>();
    device.command<Geometry::GetWhiteLevelBlendSaveProgress>().returns(0);
    device.command<Geometry::GetWarpSaveProgress>().returns(100);
    device.command<Geometry::GetWithParameterCanSaveInPowerState>().returns(true);
    // Two sources must agree for the picture: this command makes the save warning appear, and
    // `getPower` below enables the buttons and lists.
    device.command<D2::GetEPowerState>().returns(D2::On);
    control(device, L"getPower").returns(1);
    control(device, L"getInputSignalList").returns(Items{{1, L"HDMI 1"}, {2, L"DisplayPort"}});
    control(device, L"getInputSignal").returns(1);
    device.script(L"TestPatternInterface", L"getInternalTestPatternList").returns(Items{{0, L"Off"}, {1, L"Grid"}});
    device.script(L"ColorInterface", L"getColorEnable").returns(0u);
    open(&device);
    settle();
    ASSERT_TRUE(warningShown());
    EXPECT_FALSE(PlyraTest::takeScreenshot(m_dialog.get(), folder, "ProjectorControl",
                                           {"btnProjectorPowerOn", "comboBoxProjectorInput", "labelSaveWarningText_2"})
                     .isNull());
}

// --- reads against the user --------------------------------------------------------------------

// The device's lists and states change at every read while the UI thread refreshes, lists the
// rows and picks rows and shutter states, every other pick refused; at the end the model holds
// the device's last answer, and each refusal was warned about once.
TEST_F(ProjectorControlTest, StressReadsWhileTheUserPicks) {
    constexpr int kChanges = 12;
    FakeDevice& device = makeDevice();
    control(device, L"getPower").returns(1);
    FakeScript& inputs = control(device, L"getInputSignalList");
    FakeScript& input = control(device, L"getInputSignal");
    FakeScript& shutter = control(device, L"getShutter");
    for (int i = 0; i < kChanges; ++i) {
        // Even changes give three rows starting with DVI and odd ones two rows starting with HDMI,
        // so both the row count and the order change at every read. The input goes 1, 2, 1 and so
        // on, and the shutter 0, 1, 0.
        inputs.returns(i % 2 ? Items{{1, L"HDMI"}, {2, L"DVI"}} : Items{{2, L"DVI"}, {1, L"HDMI"}, {4, L"SDI"}});
        input.returns(1 + i % 2);
        shutter.returns(i % 2);
    }
    // The last scripted answer repeats once the others are used up, so the model has a fixed state
    // to end in. Its keys 7 and 8 occur nowhere earlier.
    inputs.returns(Items{{7, L"Last"}, {8, L"Final"}});
    input.returns(8);
    shutter.returns(1);
    FakeScript& pick = control(device, L"setInputSignal");
    // The script holds 24 answers: even positions refuse and odd ones accept. As the last is an
    // acceptance, picks beyond the 24th are not refused.
    for (int i = 0; i < 2 * kChanges; ++i) {
        if (i % 2)
            pick.returns(0);
        else
            pick.throws(HalvaneParseException(L"Json response contained Error tag: locked"));
    }
    open(&device);
    // Reads start at the sync ticks and run while the UI thread refreshes, lists and picks.
    for (int round = 0; round < 4 * 4 * (kChanges + 2); ++round) {
        // A round is 250 ms, so 4 rounds make a refresh and 16 make a sync tick. The 224 rounds
        // cover 56000 ms, or 14 ticks, two more than there are changes. Waiting only at every
        // eighth round leaves reads running during most picks.
        if (round % 8 == 0)
            waitIdle();  // now and then the reads catch up with virtual time
        advance(250);
        auto listed = model<InputSelectModel>();
        for (int row = 0; row < listed->rowCount(); ++row)
            EXPECT_FALSE(listed->data(listed->index(row), Qt::DisplayRole).toString().isEmpty());
        // Before the first list has arrived the menu may be missing or empty. The first row's key
        // varies with the list shown, so the picks vary too.
        if (QMenu* menu = combo("comboBoxProjectorInput")->menu(); menu && !menu->actions().isEmpty())
            menu->actions().front()->trigger();
        // Alternates between the two positions. A disabled button is skipped, since a click on it
        // would do nothing.
        QAbstractButton* target = button(round % 2 ? "btnProjectorShutterOpen" : "btnProjectorShutterClosed");
        if (target->isEnabled())
            click(target);
        QCoreApplication::processEvents();
    }
    const int picks = log->count(L"ControlInterface", L"setInputSignal");
    EXPECT_GT(picks, 0);
    EXPECT_GT(log->count(L"ControlInterface", L"setShutter"), 0);
    // Refusals sit at positions 0, 2, 4 and so on, hence the rounding up: 5 picks give 3 refusals,
    // and 30 picks are capped at 24 and give 12.
    const int refused = (std::min(picks, 2 * kChanges) + 1) / 2;  // the even picks of the script
    // An exact count: a warning lost or shown twice fails, and so does a box raised by a read.
    EXPECT_EQ(messages.messages().size(), static_cast<size_t>(refused));
    // Reads until the device has given its last answer, then the refreshes that show it.
    for (int tick = 0; tick < 100 && log->count(L"ControlInterface", L"getInputSignalList") <= kChanges; ++tick) {
        waitIdle();
        advance(1000);
    }
    // The final list is the thirteenth answer, so more than 12 calls are needed before the model
    // can hold it. The loop above is bounded to keep a stalled read from hanging the test.
    ASSERT_GT(log->count(L"ControlInterface", L"getInputSignalList"), kChanges);
    settle();
    auto listed = model<InputSelectModel>();
    ASSERT_EQ(listed->rowCount(), 2);
    // No more picks are made, so the device's own answer of 8 replaces whatever the user chose
    // last.
    EXPECT_EQ(listed->selectedKey(), 8);
    EXPECT_TRUE(button("btnProjectorShutterClosed")->isChecked());
    EXPECT_FALSE(button("btnProjectorShutterOpen")->isChecked());
}

// --- the offline-projector calls -------------------------------------------------------------------

class RecordingOfflineCalls : public IOfflineProjectorCalls {
public:
    // The given type is what communicators are compared with, so the test can choose which devices
    // count as offline.
    explicit RecordingOfflineCalls(std::wstring type) : m_type(std::move(type)) {}
    const std::wstring& virtualCommunicatorType() const override { return m_type; }
    void setWarpMemoryLocation(Device& device, int slot, const std::wstring& name) override {
        // Writes kind, device, slot and name into one line, so a single comparison checks the
        // arguments and the order of the calls.
        calls.push_back(L"warp " + device.getUID() + L" " + std::to_wstring(slot) + L" " + name);
    }
    void setBlendMemoryLocation(Device& device, int slot, const std::wstring& name) override {
        calls.push_back(L"blend " + device.getUID() + L" " + std::to_wstring(slot) + L" " + name);
    }
    std::vector<std::wstring> calls;

private:
    std::wstring m_type;
};

TEST_F(ProjectorControlTest, OfflineCallsStandInUntilBound) {
    // The stand-in, whether or not the offline-projector library could be loaded here.
    ScopedOfflineProjectorCalls standIn(nullptr);
    // Three devices cover the outcomes of the type check: a matching communicator, another type,
    // and none at all. A null device is also answered with false.
    FakeDevice& offline = makeDevice(true, new OfflineCommunicator(nullptr));
    FakeDevice& live = makeDevice(true, new EthernetCommunicator(L"127.0.0.1", 3003));
    FakeDevice& unconnected = makeDevice();
    EXPECT_EQ(getVirtualCommunicatorType(), L"OFFLINE");
    EXPECT_TRUE(isOfflineProjectorDevice(&offline));
    EXPECT_FALSE(isOfflineProjectorDevice(&live));
    EXPECT_FALSE(isOfflineProjectorDevice(&unconnected));
    EXPECT_FALSE(isOfflineProjectorDevice(nullptr));
    EXPECT_THROW(offlineProjectorCalls()->setWarpMemoryLocation(offline, 1, L"Hall"), HalvaneException);
    EXPECT_THROW(offlineProjectorCalls()->setBlendMemoryLocation(offline, 1, L"Hall"), HalvaneException);

    // Bound calls that take the live communicator's type for the offline one.
    auto recording = std::make_shared<RecordingOfflineCalls>(L"ETHERNET");
    {
        ScopedOfflineProjectorCalls bound(recording);
        EXPECT_EQ(getVirtualCommunicatorType(), L"ETHERNET");
        // The answers swap with the bound type, which shows that the comparison with that type
        // decides and not the communicator's class.
        EXPECT_TRUE(isOfflineProjectorDevice(&live));
        EXPECT_FALSE(isOfflineProjectorDevice(&offline));
        offlineProjectorCalls()->setWarpMemoryLocation(offline, 3, L"Hall");
        offlineProjectorCalls()->setBlendMemoryLocation(offline, 2, L"Hall");
        // The dialog asks the same function.
        open(&live);
        // With the same communicator the dialog otherwise shows its address and port, so this text
        // comes from the bound calls.
        EXPECT_EQ(widget<QLabel>("labelLocationDescriptionValue")->text(), "Offline");
        // Closes the dialog and lets its reads end while the calls are still bound.
        m_dialog.reset();
        waitIdle();
    }
    EXPECT_EQ(recording->calls, (std::vector<std::wstring>{L"warp " + offline.getUID() + L" 3 Hall",
                                                           L"blend " + offline.getUID() + L" 2 Hall"}));
    EXPECT_EQ(getVirtualCommunicatorType(), L"OFFLINE");
}

}  // namespace
