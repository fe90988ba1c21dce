/*
 * Drives the dialog through real mouse clicks, with the device manager, the device search and the
 * offline library replaced by scripted or recording objects. The fixture fills a document, hands
 * the dialog pointers to the projectors that were not found, and reads the outcome from the
 * dialog's two queries, the recorded messages and the manager's release log. A search is modal, so
 * its answer has to be armed before the click that opens it; the same holds for the devices the
 * manager is to build. The tests at the end that use no fixture check the text offset of the HTML
 * delegate and the observer that filters and keeps search choices, also across threads.
 */
#include "PlyraMain/dialogs/HTMLDelegate.h"
#include "PlyraMain/dialogs/OfflineProjectorCalls.h"
#include "PlyraMain/dialogs/ProjectorRemoveReplaceDialog.h"
#include "PlyraMain/dialogs/ReplaceSelectedDeviceObserver.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/MemoryLocation.h"
#include "PlyraControl/document/PlyraManager.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/projector/PlyraProjector.h"
#include "DeviceHub/DeviceTemplate.h"
#include "DeviceHub/DeviceType.h"
#include "Testing/FakeDeviceType.h"
#include "Testing/ScriptedCommunicator.h"
#include "Testing/ScriptedFinder.h"
#include "Common/XmlParse.h"
#include "DialogTestSupport.h"
#include "ModalDialogAnswerer.h"
#include "ModelTestSupport.h"
#include "RecordingMessageHook.h"
#include "Screenshot.h"
#include "WaitUntil.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// The "Unable to find projectors" dialog over a document with one reachable and three missing
// projectors: the row names, the buttons' states, replacing through a scripted search, using a
// projector offline through recorded offline calls, and what it gives back to the device manager.

namespace {

using PlatformTesting::FakeDevice;
using PlatformTesting::FakeDeviceType;
using PlatformTesting::FakeInterface;
using PlyraControl::MemoryLocation;

// The family of every found device; the reachable projector and the first missing one carry
// identifiers of it.
const std::wstring kFamily = L"PRDReach";
// Identifiers join the family, a hyphen and the MAC, so a found device of kFamily with the MAC
// "MAC-P" counts as this projector.
const std::wstring kPresentUid = kFamily + L"-MAC-P";
const std::wstring kMissing1Uid = kFamily + L"-MAC-1";
// Of another family than the found devices, so no search result can match this one or the next by
// identifier.
const std::wstring kMissing2Uid = L"PRDGone-MAC-2";
const std::wstring kMissing3Uid = L"PRDGone-MAC-3";
// The first two numbers are the slots the offline test expects back: 4 for warp and 6 for blend.
const MemoryLocation kStage(4, 6, -2, L"Stage");

/// A Projector element as the document stores it, of a family no plug-in offers.
std::wstring projectorElement(const std::wstring& uid, const std::wstring& nameAttribute) {
    // The name attribute goes in directly behind the quote that closes the UID, so it must bring
    // its own leading space or be empty. The size of 1920 x 1200 is the one a replacement has to
    // match.
    return L"<Projector Width=\"1920\" Height=\"1200\" PortraitMode=\"0\">\r\n\t<device UID=\"" + uid + L"\"" +
           nameAttribute +
           L" type=\"PRDGone\" version=\"1.0\">\r\n\t\t<id>x</id>\r\n\t\t<connection "
           L"type=\"Ethernet\"><address>192.168.0.20</address>"
           L"<port>3003</port></connection>\r\n\t</device>\r\n</Projector>";
}

/// Records what the dialog asks of the offline projector library.
class RecordingOfflineCalls : public IOfflineProjectorCalls {
public:
    struct Call {
        // Not owned and only compared by address, to show that the calls reached the very device
        // the dialog returned.
        const Device* device;
        std::wstring which;
        int slot;
        std::wstring name;
    };
    // Returns a reference, so the text has to be a member that lives as long as this object.
    const std::wstring& virtualCommunicatorType() const override { return m_type; }
    void setWarpMemoryLocation(Device& device, int slot, const std::wstring& name) override {
        calls.push_back({&device, L"warp", slot, name});
    }
    void setBlendMemoryLocation(Device& device, int slot, const std::wstring& name) override {
        calls.push_back({&device, L"blend", slot, name});
    }
    std::vector<Call> calls;

private:
    std::wstring m_type = L"OFFLINE";
};

/// One found device of the family at `address` with that MAC address.
PlatformTesting::ScriptedFinder::Step found(const std::wstring& address, const std::wstring& mac,
                                            const std::wstring& family = kFamily) {
    PlatformTesting::ScriptedFinder::Step step;
    // The address is the key under which the manager's scripted device is found later, so both
    // must spell it the same way, with three digits a part.
    step.deviceTemplate = std::make_shared<DeviceTemplate>(FakeDeviceType::named(family),
                                                           CommunicatorTemplate(L"Ethernet", address, L""));
    step.details = DeviceTemplateDetails(mac, mac, L"m", L"", true);
    return step;
}

// The document owns every projector; the fixture keeps raw pointers to the unreachable ones, in
// the order of the table rows. Tests arm a search with answerSearch, trigger it with act and then
// query the dialog by projector.
class MissingProjectorsTest : public PlyraMainTest::ModelWorld {
protected:
    // The dialog flags are a static shared by all dialogs in the process. They are saved in the
    // initializer list, before the body overwrites them, and the destructor puts them back for the
    // tests that follow.
    MissingProjectorsTest() : m_previousFlags(HVLApplicationDialog::dialogFlags) {
        HVLApplicationDialog::dialogFlags = std::make_shared<DialogTest::MainProgramDialogFlags>();
        document.addProjector(makeProjector(kPresentUid, L"Present"));
        // Each entry covers one source of a row's name: the first gets a set below as well as a
        // name in its snippet, the second has only the snippet's name, the third has neither.
        for (const auto& [uid, name] : {std::pair{kMissing1Uid, L" name=\"Left device\""},
                                        std::pair{kMissing2Uid, L" name=\"Old\""}, std::pair{kMissing3Uid, L""}}) {
            const auto element = Common::Xml::parseText(std::wstring_view(projectorElement(uid, name)));
            auto projector = std::make_unique<PlyraProjector>(element->getDocumentElement());
            // The pointer has to be taken before the move, which leaves the unique_ptr empty; the
            // projector itself stays at its address in the document's ownership.
            missing.push_back(projector.get());
            document.addProjector(std::move(projector));
        }
        // Named "Left" while the snippet of the same projector says "Left device", so a row name
        // shows which of the two was used.
        document.getConfiguration()->addSet(std::make_unique<PlyraControl::Set>(
            PlyraProjectorUID(kMissing1Uid), Point<int, 2>{1920, 1200}, L"Left", Point<int, 2>{3, 3}));
        document.getConfiguration()->setMemoryLocation(kStage);
    }
    ~MissingProjectorsTest() override { HVLApplicationDialog::dialogFlags = m_previousFlags; }

    std::unique_ptr<ProjectorRemoveReplaceDialog> makeDialog() {
        auto dialog = std::make_unique<ProjectorRemoveReplaceDialog>(&document, missing, &manager);
        // Shown without its own event loop, so the test body keeps control and clicks by itself.
        // The view also has to be laid out before clickRow can ask for the place of a row.
        dialog->show();
        return dialog;
    }
    /// A device the manager makes for the found device at `address`; with a `location`, over a
    /// communicator that describes itself so.
    void scriptReplacement(const std::wstring& address, const std::wstring& mac, std::vector<int> resolution,
                           const std::wstring& location = {}) {
        FakeDevice::Config config;
        // Without a location the device keeps the default communicator of the configuration.
        if (!location.empty())
            config.communicator = new ScriptedCommunicator(location);  // owned by the device
        config.typeName = kFamily;
        config.mac = mac;
        config.log = log;
        // Compared with the size of the projector to be replaced: {1920, 1200} is accepted, {1920,
        // 1080} is refused.
        config.nativeResolution = std::move(resolution);
        // A device without this interface cannot become a replacement;
        // ReplaceErrorsAreShownAndTheDialogRunsOn leaves it out on purpose.
        config.with({FakeInterface::Status});
        manager.scriptCreateFromTemplate(address, std::make_unique<FakeDevice>(config));
    }

    static QTableView* table(QWidget* dialog) { return dialog->findChild<QTableView*>("tableViewMissingProjectors"); }
    static QPushButton* button(QWidget* dialog, const char* name) { return dialog->findChild<QPushButton*>(name); }
    // The accepting button has no object name of its own here, so it is reached through its role
    // in the button box.
    static QPushButton* open(QWidget* dialog) {
        return dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok);
    }
    static QCheckBox* all(QWidget* dialog) { return dialog->findChild<QCheckBox*>("checkBoxSelectAll"); }
    /// Clicks the check box of `row` as the user does.
    static void clickRow(QWidget* dialog, int row) {
        QTableView* view = table(dialog);
        const QModelIndex index = view->model()->index(row, 0);
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.rect = view->visualRect(index);
        // The style reserves room for a check box only when this feature is set; without it the
        // rectangle would be empty and the click would miss.
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
        // visualRect is in viewport coordinates, so the click must go to the viewport and not to
        // the view, whose headers would shift it.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center());
    }
    static std::vector<bool> checkedRows(QWidget* dialog) {
        std::vector<bool> rows;
        const QAbstractItemModel* model = table(dialog)->model();
        for (int row = 0; row < model->rowCount(); ++row)
            rows.push_back(model->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked);
        return rows;
    }
    /// Checks `row` alone and presses `name`.
    static void act(QWidget* dialog, int row, const char* name) {
        // Relies on no row being checked beforehand. That holds between calls because the dialog
        // clears the checks after a button, even when the action failed.
        clickRow(dialog, row);
        QTest::mouseClick(button(dialog, name), Qt::LeftButton);
    }
    /// The manager's log entries of one operation.
    std::vector<std::wstring> events(const std::wstring& operation) const {
        // Keeps the order of the log, so a test can also tell which device was released first.
        std::vector<std::wstring> texts;
        for (const auto& event : manager.events())
            if (event.operation == operation)
                texts.push_back(event.uid);
        return texts;
    }

    /// Answers the search: waits for `rows` devices with their details, records the addresses
    /// offered disabled, then picks `address` (as the list writes it, three digits a part).
    void answerSearch(int rows, const QString& address) {
        // Call this before the click that opens the search: the click does not return until the
        // modal dialog closes. The handler runs after this method has returned, which is why the
        // row count and the address are captured by value and the answerer is kept in a member.
        m_search = std::make_unique<PlyraTest::ModalDialogAnswerer>(
            "ProjectorSearchDialog", [this, rows, address](QWidget* shown) {
                auto* results = shown->findChild<QTableWidget*>("resultsTable");
                const bool complete = PlyraTest::waitUntil(
                    [&] {
                        // The row count is checked first, so the loop below does not look at rows
                        // that are still to come.
                        if (results->rowCount() != rows)
                            return false;
                        // A row can appear before its details do; its third column has no item
                        // until then. Which devices are in use depends on the MAC in those
                        // details, so the disabled state is read only afterwards.
                        for (int row = 0; row < rows; ++row)
                            if (!results->item(row, 2))
                                return false;
                        return true;
                    },
                    "every found device with its details");
                // After a timeout the items may be null, so neither this loop nor the next one
                // touches them.
                if (complete) {
                    for (int row = 0; row < rows; ++row)
                        if (results->item(row, 1)->flags() == Qt::NoItemFlags)
                            disabledAddresses.push_back(results->item(row, 1)->text());
                }
                bool picked = false;
                for (int row = 0; complete && row < rows; ++row)
                    if (results->item(row, 1)->text() == address) {
                        results->selectRow(row);
                        picked = true;
                    }
                // An EXPECT and not an ASSERT, which would leave the handler here with the search
                // still open. Going on lets the next click press cancel, so a failed pick ends the
                // search rather than blocking the test.
                EXPECT_TRUE(picked) << address.toStdString();
                QTest::mouseClick(shown->findChild<QPushButton*>(picked ? "useSelectedButton" : "cancelButton"),
                                  Qt::LeftButton);
            });
    }

    PlyraTest::RecordingMessageHook messages;
    PlatformTesting::ScriptedFinder finder;
    PlyraManager document;
    // Not owned; the index is also the row in the dialog's table.
    std::vector<PlyraProjector*> missing;
    // Grows with every search, so a test that runs a second one clears it in between.
    std::vector<QString> disabledAddresses;

private:
    std::shared_ptr<IApplicationDialogFlags> m_previousFlags;
    // Holds the answerer until the search opens, which is after answerSearch has ended.
    std::unique_ptr<PlyraTest::ModalDialogAnswerer> m_search;
};

}  // namespace

TEST_F(MissingProjectorsTest, RowsAreNamedBySetThenSnippetThenIdentifier) {
    auto dialog = makeDialog();
    EXPECT_EQ(dialog->windowTitle(), "Unable to find projectors");
    const QAbstractItemModel* model = table(dialog.get())->model();
    ASSERT_EQ(model->rowCount(), 3);
    // Row 0 shows the set's name although its snippet has one too, row 1 falls back to the
    // snippet, and row 2 has only its identifier left.
    const QString names[] = {"Left", "Old", QString::fromStdWString(kMissing3Uid)};
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(model->index(row, 1).data().toString(), names[row]) << row;
    EXPECT_EQ(open(dialog.get())->text(), "Open");
    // Without this delegate the cells would show their markup as plain text; a replaced row, for
    // one, holds a struck-out old location and a line break.
    EXPECT_NE(dynamic_cast<HTMLDelegate*>(table(dialog.get())->itemDelegateForColumn(1)), nullptr);
    EXPECT_NE(dynamic_cast<HTMLDelegate*>(table(dialog.get())->itemDelegateForColumn(2)), nullptr);
}

TEST_F(MissingProjectorsTest, ButtonsFollowTheCheckedRowsAndOpenWaitsForEveryAction) {
    auto dialog = makeDialog();
    QWidget* d = dialog.get();
    struct State {
        bool replace, offline, remove;
        Qt::CheckState all;
    };
    auto state = [&] {
        return State{button(d, "pushButtonReplace")->isEnabled(), button(d, "pushButtonOffline")->isEnabled(),
                     button(d, "pushButtonRemove")->isEnabled(), all(d)->checkState()};
    };
    // Takes the expected state as a whole, so each step checks all three buttons and the
    // select-all box together.
    auto expect = [&](const State& s, const char* when) {
        SCOPED_TRACE(when);
        const State now = state();
        EXPECT_EQ(now.replace, s.replace);
        EXPECT_EQ(now.offline, s.offline);
        EXPECT_EQ(now.remove, s.remove);
        EXPECT_EQ(now.all, s.all);
    };
    expect({false, false, false, Qt::Unchecked}, "nothing checked");
    EXPECT_FALSE(open(d)->isEnabled());
    clickRow(d, 1);
    EXPECT_EQ(checkedRows(d), (std::vector<bool>{false, true, false}));
    expect({true, true, true, Qt::PartiallyChecked}, "one row");
    clickRow(d, 2);
    // Replacing needs exactly one checked row, since a search yields one device; the other two
    // actions accept several rows.
    expect({false, true, true, Qt::PartiallyChecked}, "two rows");
    QTest::mouseClick(all(d), Qt::LeftButton);
    EXPECT_EQ(checkedRows(d), (std::vector<bool>{true, true, true}));
    expect({false, true, true, Qt::Checked}, "the partly checked box checks every row");
    QTest::mouseClick(all(d), Qt::LeftButton);
    expect({false, false, false, Qt::Unchecked}, "the checked box unchecks them");
    clickRow(d, 0);
    // With rows 0 and 2 checked, one press gives both of them an action. Only row 1 is then left
    // without one, and that alone keeps Open disabled.
    clickRow(d, 2);
    QTest::mouseClick(button(d, "pushButtonRemove"), Qt::LeftButton);
    EXPECT_EQ(checkedRows(d), (std::vector<bool>{false, false, false}));
    expect({false, false, false, Qt::Unchecked}, "after a button");
    EXPECT_FALSE(open(d)->isEnabled()) << "the middle row has no action yet";
    act(d, 1, "pushButtonRemove");
    EXPECT_TRUE(open(d)->isEnabled());
    // Removal and replacement exclude each other: a projector marked for removal has no
    // replacement device.
    for (PlyraProjector* projector : missing) {
        EXPECT_TRUE(dialog->isRemovalChosen(projector));
        EXPECT_EQ(dialog->getReplacementDevice(projector), nullptr);
    }
    // Projectors the dialog was not opened for, and null, answer false and do not fail.
    EXPECT_FALSE(dialog->isRemovalChosen(document.getProjectors().front())) << "the reachable one";
    EXPECT_FALSE(dialog->isRemovalChosen(nullptr));
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(MissingProjectorsTest, ReplaceOffersOnlyDevicesNotInUseAndKeepsTheOneOfTheSameResolution) {
    // Four cases in one search: MAC-P is the reachable projector in the document, MAC-1 equals the
    // identifier of a projector that was not found and so stays available, MAC-R has the right
    // size and MAC-N the wrong one.
    finder.setScript({found(L"010.000.000.001", L"MAC-P"), found(L"010.000.000.002", L"MAC-1"),
                      found(L"010.000.000.003", L"MAC-R"), found(L"010.000.000.004", L"MAC-N")});
    scriptReplacement(L"010.000.000.003", L"MAC-R", {1920, 1200});
    scriptReplacement(L"010.000.000.004", L"MAC-N", {1920, 1080});
    auto dialog = makeDialog();
    QWidget* d = dialog.get();

    answerSearch(4, "010.000.000.003");
    act(d, 1, "pushButtonReplace");
    EXPECT_EQ(disabledAddresses, std::vector<QString>{"010.000.000.001"})
        << "the document's device; the missing one is not";
    Device* replacement = dialog->getReplacementDevice(missing[1]);
    ASSERT_NE(replacement, nullptr);
    EXPECT_EQ(replacement->getMac(), L"MAC-R");
    EXPECT_FALSE(dialog->isRemovalChosen(missing[1]));
    EXPECT_EQ(checkedRows(d), (std::vector<bool>{false, false, false}));

    // Drops the entry of the first search, so the list below describes the second one alone.
    disabledAddresses.clear();
    // This device can be picked in the list because its size is known only once it is built. 1920
    // x 1080 then fails against 1920 x 1200.
    answerSearch(4, "010.000.000.004");
    act(d, 0, "pushButtonReplace");
    EXPECT_EQ(disabledAddresses, (std::vector<QString>{"010.000.000.001", "010.000.000.003"}))
        << "chosen for another row";
    EXPECT_EQ(dialog->getReplacementDevice(missing[0]), nullptr);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].kind, HVLCriticalMessage);
    EXPECT_EQ(messages.messages()[0].text,
              "The chosen projector cannot be used as a replacement. The replacement projector's resolution must be "
              "1920 x 1200.");
    // The refused device goes back to the manager at once, while the one kept for row 1 is not in
    // the log yet.
    EXPECT_EQ(events(L"release"), std::vector<std::wstring>{kFamily + L"-MAC-N"});

    // Changing the action of row 1 from replace to remove gives up its device, so MAC-R now
    // follows MAC-N in the release log.
    act(d, 1, "pushButtonRemove");
    EXPECT_EQ(dialog->getReplacementDevice(missing[1]), nullptr);
    EXPECT_TRUE(dialog->isRemovalChosen(missing[1]));
    EXPECT_EQ(events(L"release"), (std::vector<std::wstring>{kFamily + L"-MAC-N", kFamily + L"-MAC-R"}));
}

TEST_F(MissingProjectorsTest, TheColumnsFitTheirContentsAndTheLastStretchesOverTheTable) {
    finder.setScript({found(L"010.000.000.003", L"MAC-R")});
    // The location text is what the replaced row shows below the old address.
    scriptReplacement(L"010.000.000.003", L"MAC-R", {1920, 1200}, L"10.0.0.3:3003");
    auto dialog = makeDialog();
    QTableView* view = table(dialog.get());
    QHeaderView* header = view->horizontalHeader();
    const auto expectFilled = [&](const char* when) {
        SCOPED_TRACE(when);
        // Section sizes are only final after the layout has settled. The ASSERT leaves just this
        // lambda, and the test goes on with the next stage.
        ASSERT_TRUE(PlyraTest::waitForSettledLayout(dialog.get(), when));
        EXPECT_TRUE(header->stretchLastSection());
        // Equal widths mean there is neither a gap at the right edge nor a part that needs
        // scrolling.
        EXPECT_EQ(header->length(), view->viewport()->width());
        const QAbstractItemView* cells = view;  // the table view keeps the column hint protected
        for (int column = 0; column < 4; ++column)
            EXPECT_GE(header->sectionSize(column), cells->sizeHintForColumn(column)) << column;
    };
    expectFilled("opened");
    answerSearch(1, "010.000.000.003");
    act(dialog.get(), 0, "pushButtonReplace");  // the location column gains a second line
    ASSERT_NE(dialog->getReplacementDevice(missing[0]), nullptr);
    // The old address comes from the projector's stored snippet, the new one from the scripted
    // communicator; both stay visible so that the user can compare them.
    EXPECT_EQ(view->model()->index(0, 2).data().toString(),
              "<font color=gray><s>192.168.0.20:3003</s></font><br>10.0.0.3:3003");
    expectFilled("replaced");
    act(dialog.get(), 0, "pushButtonRemove");
    ASSERT_TRUE(dialog->isRemovalChosen(missing[0]));
    expectFilled("removed");
}

TEST_F(MissingProjectorsTest, ReplaceErrorsAreShownAndTheDialogRunsOn) {
    // One found device whose type builds nothing, one built without a status interface.
    FakeDeviceType::named(L"PRDNoBuilder", false);
    finder.setScript({found(L"010.000.000.007", L"MAC-7", L"PRDNoBuilder"), found(L"010.000.000.008", L"MAC-8")});
    // Gets no interface at all, so the device is built but then rejected.
    FakeDevice::Config mute;
    mute.typeName = kFamily;
    mute.mac = L"MAC-8";
    mute.log = log;
    manager.scriptCreateFromTemplate(L"010.000.000.008", std::make_unique<FakeDevice>(mute));
    // Created without being shown, because exec below does that and runs the loop whose survival
    // is being tested.
    auto dialog = std::make_unique<ProjectorRemoveReplaceDialog>(&document, missing, &manager);
    std::vector<bool> openAfterError;
    // Runs inside exec and opens the searches nested in it. It refers to the dialog and the result
    // list, so it is declared after them and destroyed before them.
    PlyraTest::ModalDialogAnswerer answer("ProjectorRemoveReplaceDialog", [&](QWidget* shown) {
        for (const char* address : {"010.000.000.007", "010.000.000.008"}) {
            answerSearch(2, address);
            act(shown, 2, "pushButtonReplace");
            openAfterError.push_back(shown->isVisible());
        }
        EXPECT_EQ(dialog->getReplacementDevice(missing[2]), nullptr);
        // Open stays disabled until every row has an action. Without these presses the click below
        // would do nothing and exec would not return.
        for (int row = 0; row < 3; ++row)
            act(shown, row, "pushButtonRemove");
        QTest::mouseClick(open(shown), Qt::LeftButton);
    });
    // 1 is QDialog::Accepted, so the dialog was closed by Open and neither error ended it.
    EXPECT_EQ(dialog->exec(), 1);
    EXPECT_EQ(openAfterError, (std::vector<bool>{true, true}));
    ASSERT_EQ(messages.messages().size(), 2u);
    for (const auto& message : messages.messages()) {
        EXPECT_EQ(message.kind, HVLCriticalMessage);
        EXPECT_EQ(message.text, "Internal");
    }
    // Only the second device is released, because the type of the first one built nothing that
    // could be given back.
    EXPECT_EQ(events(L"release"), std::vector<std::wstring>{kFamily + L"-MAC-8"});
}

TEST_F(MissingProjectorsTest, UseOfflineNamesTheLocationsSlotsOnTheOfflineDevice) {
    FakeDeviceType& offline = FakeDeviceType::named(L"OFP");
    // The defaults are read, extended and written back, and this must happen before the dialog
    // builds its offline device from them.
    FakeDevice::Config defaults = offline.deviceDefaults();
    defaults.with({FakeInterface::Status});
    offline.setDeviceDefaults(defaults);
    auto calls = std::make_shared<RecordingOfflineCalls>();
    // Declared before the dialog, so the recorder stays bound for the dialog's whole life and the
    // binding ends after it.
    ScopedOfflineProjectorCalls bound(calls);
    auto dialog = makeDialog();
    act(dialog.get(), 2, "pushButtonOffline");
    Device* device = dialog->getReplacementDevice(missing[2]);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->getType().getName(), L"OFP");
    // The type has changed to the offline one, but the identifier is still that of the projector
    // it stands in for.
    EXPECT_EQ(device->getUID(), kMissing3Uid) << "built from the snippet inside the wrapper";
    // The memory location of the document gives one call for each kind: slot 4 for warp, then slot
    // 6 for blend, both under the name "Stage".
    ASSERT_EQ(calls->calls.size(), 2u);
    EXPECT_EQ(calls->calls[0].which, L"warp");
    EXPECT_EQ(calls->calls[0].slot, 4);
    EXPECT_EQ(calls->calls[1].which, L"blend");
    EXPECT_EQ(calls->calls[1].slot, 6);
    for (const auto& call : calls->calls) {
        EXPECT_EQ(call.device, device);
        EXPECT_EQ(call.name, L"Stage");
    }
    EXPECT_FALSE(dialog->isRemovalChosen(missing[2]));
    EXPECT_EQ(dialog->getReplacementDevice(document.getProjectors().front()), nullptr);
    EXPECT_FALSE(dialog->isRemovalChosen(document.getProjectors().front()));
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(MissingProjectorsTest, UseOfflineWithoutTheOfflineLibraryShowsWhyAndReleasesTheDevice) {
    FakeDeviceType& offline = FakeDeviceType::named(L"OFP");
    FakeDevice::Config defaults = offline.deviceDefaults();
    defaults.with({FakeInterface::Status});
    offline.setDeviceDefaults(defaults);
    // Binds no library at all. The offline device is still built, and naming its slots is the step
    // that fails.
    ScopedOfflineProjectorCalls standIn(nullptr);
    auto dialog = makeDialog();
    act(dialog.get(), 1, "pushButtonOffline");
    EXPECT_EQ(dialog->getReplacementDevice(missing[1]), nullptr);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].kind, HVLCriticalMessage);
    EXPECT_EQ(messages.messages()[0].text, "The offline projector library is not loaded.");
    // The release carries the identifier of the projector that was not found, since the offline
    // device takes it over from the snippet.
    EXPECT_EQ(events(L"release"), std::vector<std::wstring>{kMissing2Uid});
    EXPECT_EQ(checkedRows(dialog.get()), (std::vector<bool>{false, false, false}));
}

// The expected offsets fit half of what the decoration leaves free, less 2 and not below 0: (30 -
// 16) / 2 - 2 = 5, (24 - 0) / 2 - 2 = 10, and (16 - 16) / 2 - 2 is raised to 0. A text with a line
// break gets 0 whatever the room, while other tags still count as one line.
TEST(HTMLDelegate, LowersOneLineTextsTowardsTheMiddle) {
    struct Case {
        const char* text;
        int cell, decoration, offset;
    };
    const Case cases[] = {
        {"Left", 30, 16, 5}, {"Left", 20, 16, 0}, {"Left", 16, 16, 0}, {"a<br>b", 40, 16, 0}, {"<s>a</s>", 24, 0, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(HTMLDelegate::textOffset(c.text, c.cell, c.decoration), c.offset);
    }
}

TEST(ReplaceSelectedDeviceObserver, FiltersDevicesInUseAndKeepsOneChoice) {
    const DeviceType& family = FakeDeviceType::named(kFamily);
    // The second entry shares its MAC with a candidate below but belongs to another family, so
    // matching by MAC alone would filter one device too many.
    ReplaceSelectedDeviceObserver observer({kFamily + L"-MAC-A", L"Other-MAC-B"});
    DeviceTemplate candidate(family, CommunicatorTemplate(L"Ethernet", L"010.000.000.009", L""));
    struct Case {
        const wchar_t* mac;
        bool filtered;
    };
    for (const Case& c : {Case{L"MAC-A", true}, Case{L"MAC-B", false}, Case{L"MAC-C", false}}) {
        SCOPED_TRACE(c.mac);
        EXPECT_EQ(observer.filterDevice(&candidate, DeviceTemplateDetails(L"", c.mac, L"", L"", true)), c.filtered);
    }
    // A null template is let through without being read.
    EXPECT_FALSE(observer.filterDevice(nullptr, DeviceTemplateDetails()));
    EXPECT_FALSE(observer.devicesWereAdded());
    std::vector<std::unique_ptr<DeviceTemplate>> two;
    two.push_back(candidate.clone());
    two.push_back(candidate.clone());
    // Two devices at once are no valid choice, so nothing is kept and the observer still reports
    // none.
    observer.devicesSelected(std::move(two));
    EXPECT_FALSE(observer.devicesWereAdded());
    std::vector<std::unique_ptr<DeviceTemplate>> one;
    one.push_back(candidate.clone());
    observer.devicesSelected(std::move(one));
    EXPECT_TRUE(observer.devicesWereAdded());
    // Taking moves the device out, so the observer is empty again afterwards and ready for a next
    // choice.
    const auto taken = observer.takeSelectedDevice();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->getLocationDes(), L"010.000.000.009");
    EXPECT_FALSE(observer.devicesWereAdded());
}

TEST(ReplaceSelectedDeviceObserver, SearchThreadsFilterWhileTheUiThreadTakesChoices) {
    const DeviceType& family = FakeDeviceType::named(kFamily);
    ReplaceSelectedDeviceObserver observer({kFamily + L"-MAC-0", kFamily + L"-MAC-2"});
    const DeviceTemplate candidate(family, CommunicatorTemplate(L"Ethernet", L"010.000.000.009", L""));
    // Atomic because four threads count into it; they only count, and the check follows once they
    // have ended.
    std::atomic<int> wrong{0};
    std::vector<std::thread> searches;
    // The thread number is captured by value, since the loop variable changes while the threads
    // run. It also shifts the sequence, so that at the same step the threads ask about different
    // MACs.
    for (int t = 0; t < 4; ++t)
        searches.emplace_back([&, t] {
            // Each thread filters with its own copy, which leaves the observer as the object they
            // all share.
            DeviceTemplate mine(candidate);
            for (int i = 0; i < 2000; ++i) {
                // Runs through 0 to 3; with t = 1 and i = 2 it is 3. MACs 0 and 2 are in the
                // observer's list, so the even numbers must be filtered.
                const int n = (i + t) % 4;
                const bool filtered = observer.filterDevice(
                    &mine, DeviceTemplateDetails(L"", L"MAC-" + std::to_wstring(n), L"", L"", true));
                if (filtered != (n % 2 == 0))
                    ++wrong;
            }
        });
    int kept = 0;
    // Each round stores one choice and takes it at once, so 500 rounds must yield 500 devices
    // however the filtering threads interleave.
    for (int i = 0; i < 500; ++i) {
        std::vector<std::unique_ptr<DeviceTemplate>> one;
        one.push_back(candidate.clone());
        observer.devicesSelected(std::move(one));
        kept += observer.takeSelectedDevice() != nullptr;
    }
    // The threads use locals of this test by reference, so they must end before the count is read
    // and before those locals go; destroying a thread that was not joined would end the process.
    for (auto& search : searches)
        search.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(kept, 500);
}

TEST_F(MissingProjectorsTest, Screenshot) {
    const QString folder = PlyraTest::screenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "the screenshot entry sets the folder";
    FakeDeviceType& offline = FakeDeviceType::named(L"OFP");
    FakeDevice::Config defaults = offline.deviceDefaults();
    defaults.with({FakeInterface::Status});
    offline.setDeviceDefaults(defaults);
    ScopedOfflineProjectorCalls bound(std::make_shared<RecordingOfflineCalls>());
    finder.setScript({found(L"010.000.000.003", L"MAC-R")});
    scriptReplacement(L"010.000.000.003", L"MAC-R", {1920, 1200}, L"10.0.0.3:3003");
    auto dialog = makeDialog();
    answerSearch(1, "010.000.000.003");
    // Leaves the three rows in different states: replaced, offline and without an action.
    act(dialog.get(), 0, "pushButtonReplace");
    act(dialog.get(), 1, "pushButtonOffline");
    // Stops here if a device is absent, so that no picture of the wrong state is written.
    ASSERT_NE(dialog->getReplacementDevice(missing[0]), nullptr);
    ASSERT_NE(dialog->getReplacementDevice(missing[1]), nullptr);
    EXPECT_FALSE(PlyraTest::takeScreenshot(dialog.get(), folder, "ProjectorRemoveReplaceDialog",
                                           {"labelExclamation", "labelMessage", "checkBoxSelectAll",
                                            "pushButtonOffline", "tableViewMissingProjectors", "buttonBox"})
                     .isNull());
}
