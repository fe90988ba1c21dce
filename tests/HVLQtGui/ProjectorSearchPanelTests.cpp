/*
 * Plays scripted device reports into a search panel, operates its widgets by name and checks the
 * table, the labels, the requests that reach the finder and what the observer is handed. Reports
 * come from another thread and reach the table through the event loop, so tests wait for rows
 * before looking at them. Ownership is checked by comparing the number of living templates with a
 * baseline taken at the start. Timed behaviour runs on a virtual clock that has to be installed
 * before the panel is built.
 */
#include "Qt/HVLQtGui/search/IpValidators.h"
#include "Qt/HVLQtGui/search/ProjectorSearchPanel.h"
#include "Qt/HVLQtGui/CustomSpinBoxBase.h"
#include "Qt/HVLQtGui/TimeSource.h"
#include "ProjectorSearchFixtures.h"
#include "ModalDialogAnswerer.h"
#include "RecordingMessageHook.h"
#include "SettingsSandbox.h"
#include "WaitUntil.h"
#include "Testing/ScriptedFinder.h"
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextStream>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

using PlatformTesting::ScriptedFinder;
using SearchTest::child;
using SearchTest::columnTexts;
using SearchTest::CountingTemplate;
using SearchTest::RecordingObserver;
using SearchTest::step;

namespace {

// A panel over a scripted finder, in a settings store of its own.
struct PanelFixture {
    // The default of -1 sets no limit on the number of devices that can be handed over.
    explicit PanelFixture(int maximumSelection = -1)
        : panel(std::make_unique<ProjectorSearchPanel>(nullptr, &observer, -1, maximumSelection)) {}

    QTableWidget& table() const { return *child<QTableWidget>(*panel, "resultsTable"); }
    QString label(const char* name) const { return child<QLabel>(*panel, name)->text(); }
    // Boxes are numbered from 1 to 5; box 5 holds the end of a range for the last octet.
    QLineEdit& octet(int n) const { return *child<QLineEdit>(*panel, ("ipOctet" + std::to_string(n)).c_str()); }
    QPushButton& button(const char* name) const { return *child<QPushButton>(*panel, name); }
    // Runs a broadcast search of `steps` and waits until `rows` rows are listed with their
    // details.
    bool search(std::vector<ScriptedFinder::Step> steps, int rows) {
        const int detailed = rows;
        finder.setScript(std::move(steps));
        QTest::mouseClick(&button("searchButton"), Qt::LeftButton);
        // A row and its details are reported separately, so the row count alone could be reached
        // too early. The cell in column 3 does not exist until the details arrive, which makes it
        // the mark of a complete row.
        return PlyraTest::waitUntil(
            [&] {
                if (table().rowCount() != rows)
                    return false;
                int complete = 0;
                for (int row = 0; row < rows; ++row)
                    complete += table().item(row, 3) ? 1 : 0;
                return complete == detailed;
            },
            "the rows and their details");
    }

    PlyraTest::SettingsSandbox sandbox;
    PlyraTest::RecordingMessageHook messages;
    ScriptedFinder finder;
    RecordingObserver observer;
    // Held by pointer so that a test can destroy the panel early. As the last member it otherwise
    // goes first, while the observer and the finder it works with are still alive.
    std::unique_ptr<ProjectorSearchPanel> panel;
};

}  // namespace

TEST(ProjectorSearchPanel, StartsWithTheFormsSettings) {
    PanelFixture f;
    const ProjectorSearchPanel& panel = *f.panel;
    EXPECT_TRUE(f.messages.messages().empty()) << "the model list loads";
    EXPECT_EQ(panel.objectName(), "ProjectorSearchPanel");
    EXPECT_EQ(child<QTabWidget>(panel, "searchModeTabs")->currentIndex(), 0);
    EXPECT_EQ(f.label("statusLabel"), "Ready");
    EXPECT_EQ(f.label("numDevicesLabel"), "Devices Found: 0");
    EXPECT_EQ(f.label("numDeviceSelectedLabel"), "Devices Selected: 0");
    EXPECT_FALSE(f.button("useSelectedButton").isEnabled());
    EXPECT_TRUE(child<QRadioButton>(panel, "defaultPortButton")->isChecked());
    for (const char* name : {"portSpinner", "manualPortSpinner"}) {
        SCOPED_TRACE(name);
        const auto* spinner = child<CustomSpinBoxBase>(panel, name);
        EXPECT_EQ(spinner->minimum(), 1);
        EXPECT_EQ(spinner->maximum(), 65535);
        EXPECT_EQ(spinner->value(), 3003);
    }
    EXPECT_FALSE(child<CustomSpinBoxBase>(panel, "portSpinner")->isEnabled());
    const char* const octets[] = {"192", "168", "0", "0", "0"};
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(f.octet(n).text(), octets[n - 1]);
        EXPECT_EQ(f.octet(n).maxLength(), 3);
        // Box 5 is of use only for a range, and the form starts with a single address.
        EXPECT_EQ(f.octet(n).isEnabled(), n != 5);
    }
    // The panel is not shown here, so isVisible() would be false for every widget; isHidden()
    // tells whether the widget itself was hidden.
    EXPECT_TRUE(child<QGroupBox>(panel, "modelBox")->isHidden());
    EXPECT_TRUE(child<QGroupBox>(panel, "passwordBox")->isHidden());
    EXPECT_FALSE(child<QLineEdit>(panel, "manualPasswordBox")->isEnabled());
    EXPECT_EQ(child<QLineEdit>(panel, "manualPasswordBox")->echoMode(), QLineEdit::Password);
    const auto* models = child<QComboBox>(panel, "modelNameCombo");
    EXPECT_EQ(models->count(), 4);
    EXPECT_EQ(models->currentIndex(), 0);
    const QTableWidget& table = f.table();
    ASSERT_EQ(table.columnCount(), 4);
    const char* const headers[] = {"#", "Location Description", "ID", "Model"};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(table.horizontalHeaderItem(c)->text(), headers[c]);
        EXPECT_TRUE(table.horizontalHeaderItem(c)->font().bold());
    }
    // The form's widths, or the header's need where its font asks for more.
    const int widths[] = {30, 170, 80};
    // With a size hint of 45 the first column must be 45 wide instead of 30, while the same hint
    // leaves the second at 170. The Model column has no fixed width to check.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(table.columnWidth(c), std::max(widths[c], table.horizontalHeader()->sectionSizeHint(c))) << c;
    EXPECT_TRUE(table.isSortingEnabled());
    EXPECT_TRUE(table.verticalHeader()->isHidden());
    EXPECT_EQ(table.selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(table.selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(table.editTriggers(), QAbstractItemView::NoEditTriggers);
    // The tab order of the form, widget after widget.
    const char* const order[] = {"defaultPortButton", "customPortButton",  "portSpinner",       "pingDelaySlider",
                                 "ipModeCombo",       "ipOctet1",          "ipOctet2",          "ipOctet3",
                                 "ipOctet4",          "ipOctet5",          "manualPortSpinner", "modelNameCombo",
                                 "manualPasswordBox", "clearSearchButton", "searchButton",      "selectAllButton",
                                 "selectNoneButton",  "useSelectedButton", "cancelButton",      "btnNetworkingDetails"};
    QStringList chain;
    QWidget* first = child<QWidget>(panel, order[0]);
    // The focus chain is a ring that also runs through containers and inner widgets. Only the
    // listed names are collected, each at its first appearance, until the walk is back at the
    // first widget.
    for (QWidget* w = first; chain.size() < 40; w = w->nextInFocusChain()) {
        for (const char* name : order) {
            if (w->objectName() == name && !chain.contains(name))
                chain << name;
        }
        if (w->nextInFocusChain() == first)
            break;
    }
    QStringList expected;
    for (const char* name : order)
        expected << name;
    EXPECT_EQ(chain, expected);
}

TEST(ProjectorSearchPanel, BroadcastPassesPortPacingAndAnEmptyText) {
    struct Case {
        int slider;
        bool custom;
        int spinner;
        int port;
        int pacing;
    };
    // From 0 to 9 the slider gives a pacing of 20 + 50 * value, so 1 gives 70 and 9 gives 470,
    // while 10 gives 0 instead of 520. Port 0 stands for the default choice, whatever the spinner
    // holds.
    const Case cases[] = {
        {10, false, 3003, 0, 0}, {0, false, 5000, 0, 20}, {9, true, 4000, 4000, 470}, {1, true, 65535, 65535, 70}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slider);
        PanelFixture f;
        child<QSlider>(*f.panel, "pingDelaySlider")->setValue(c.slider);
        child<QRadioButton>(*f.panel, c.custom ? "customPortButton" : "defaultPortButton")->setChecked(true);
        // A disabled spinner still takes a value from code, so the second case shows that 5000 is
        // ignored while the default port is chosen.
        child<CustomSpinBoxBase>(*f.panel, "portSpinner")->setValue(c.spinner);
        EXPECT_EQ(child<CustomSpinBoxBase>(*f.panel, "portSpinner")->isEnabled(), c.custom);
        QTest::mouseClick(&f.button("searchButton"), Qt::LeftButton);
        // The click handler calls the finder before it returns, so the request can be read without
        // waiting.
        const auto requests = f.finder.broadcastRequests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].port, c.port);
        EXPECT_EQ(requests[0].pacing, c.pacing);
        EXPECT_EQ(requests[0].text, "");
        EXPECT_TRUE(f.finder.manualRequests().empty());
        EXPECT_EQ(f.label("statusLabel"), "Searching...");
        EXPECT_TRUE(f.button("useSelectedButton").isDefault());
    }
}

TEST(ProjectorSearchPanel, ManualSearchNormalisesTheAddressAndHoldsItsButtonsUntilTheEnd) {
    struct Case {
        int mode;
        const char* octets[5];
        const char* first;
        const char* last;
        const char* fourth;  // the boxes afterwards
        const char* fifth;
    };
    // In the first case "00" and the empty box both become 0, and a single address is sent as
    // first and last alike. In the second the range 50 to 10 is turned round, in the request and
    // in the boxes. In the third 7 to 70 is already in order, so the boxes keep "007" and "070"
    // although the request carries plain numbers.
    const Case cases[] = {
        {0, {"192", "168", "00", "", "0"}, "192.168.0.0", "192.168.0.0", "0", "0"},
        {1, {"10", "001", "2", "50", "10"}, "10.1.2.10", "10.1.2.50", "10", "50"},
        {1, {"010", "0", "000", "007", "070"}, "10.0.0.7", "10.0.0.70", "007", "070"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        PanelFixture f;
        // The long delay guarantees that the search is still running when the disabled buttons are
        // checked.
        f.finder.setManualDelay(std::chrono::hours(1));  // runs until stopped below
        child<QTabWidget>(*f.panel, "searchModeTabs")->setCurrentIndex(1);
        child<QComboBox>(*f.panel, "ipModeCombo")->setCurrentIndex(c.mode);
        EXPECT_EQ(f.octet(5).isEnabled(), c.mode == 1);
        for (int n = 1; n <= 5; ++n)
            f.octet(n).setText(c.octets[n - 1]);
        QTest::mouseClick(&f.button("searchButton"), Qt::LeftButton);
        const auto requests = f.finder.manualRequests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].first, c.first);
        EXPECT_EQ(requests[0].last, c.last);
        EXPECT_EQ(requests[0].port, 3003);
        EXPECT_EQ(requests[0].deviceTypeId, 0) << "the first line of the model list";
        EXPECT_EQ(requests[0].password, L"");
        EXPECT_EQ(f.octet(4).text(), c.fourth);
        EXPECT_EQ(f.octet(5).text(), c.fifth);
        EXPECT_TRUE(f.finder.broadcastRequests().empty());
        EXPECT_EQ(f.label("statusLabel"), "Searching...");
        EXPECT_FALSE(f.button("searchButton").isEnabled());
        EXPECT_FALSE(f.button("clearSearchButton").isEnabled());
        f.finder.stopSearch(false, 0);  // the search's searchFinished comes from its thread
        ASSERT_TRUE(PlyraTest::waitUntil([&] { return f.label("statusLabel") == "Search Complete"; }, "the end"));
        EXPECT_TRUE(f.button("searchButton").isEnabled());
        EXPECT_TRUE(f.button("clearSearchButton").isEnabled());
    }
}

TEST(ProjectorSearchPanel, NormalisesLocationsAndOctets) {
    const std::pair<const char*, const char*> locations[] = {
        {"10.1.2.30:3002", "010.001.002.030:3002"},
        {"192.168.0.1", "192.168.000.001"},
        {"010.001.002.003", "010.001.002.003"},
        {"projector-pipe", "projector-pipe"},
        {"1.2.3", "1.2.3"},
        {"1234.1.1.1", "1234.1.1.1"},
        {"", ""},
    };
    for (const auto& [in, out] : locations)
        EXPECT_EQ(ProjectorSearchPanel::normalizeLocation(in), out) << in;
    // Leading zeros go, but one digit stays, so "000" becomes "0" and not an empty text.
    const std::pair<const char*, const char*> octets[] = {{"0", "0"},    {"00", "0"},    {"000", "0"}, {"007", "7"},
                                                          {"010", "10"}, {"100", "100"}, {"70", "70"}};
    for (const auto& [in, out] : octets)
        EXPECT_EQ(ProjectorSearchPanel::normalizeOctet(in), out) << in;
}

TEST(ProjectorSearchPanel, ListsEachReportOnceUnderItsPaddedAddressAndFreesTheRest) {
    // The counter is shared by the whole process, so only the difference from this value means
    // anything.
    const int before = CountingTemplate::alive();
    {
        PanelFixture f;
        ASSERT_TRUE(
            f.search({step(L"10.1.2.30:3002", L"ID-30", L"Model A"), step(L"10.1.2.30:3002", L"ID-30", L"Model A"),
                      step(L"010.001.002.003", L"ID-3", L"Model B"), step(L"10.1.2.3", L"ID-3b", L"Model C"),
                      step(L"projector-pipe", L"ID-P", L"Model D")},
                     3));
        // Sorting by number brings back the order of arrival, whatever sort order the table had in
        // use.
        f.table().sortItems(0);
        EXPECT_EQ(columnTexts(f.table(), 0), (std::vector<QString>{"1", "2", "3"}));
        EXPECT_EQ(columnTexts(f.table(), 1),
                  (std::vector<QString>{"010.001.002.030:3002", "010.001.002.003", "projector-pipe"}));
        // Details reach the first row of their address, the last report of it winning.
        EXPECT_EQ(columnTexts(f.table(), 2), (std::vector<QString>{"ID-30", "ID-3b", "ID-P"}));
        EXPECT_EQ(columnTexts(f.table(), 3), (std::vector<QString>{"Model A", "Model C", "Model D"}));
        // The number is stored as an int and not as text, because as text 10 would sort before 2.
        EXPECT_EQ(f.table().item(0, 0)->data(Qt::DisplayRole).type(), QVariant::Int);
        // The updated label is written with a small f, unlike the form's initial "Devices Found:
        // 0", and the comparison is case-sensitive.
        EXPECT_EQ(f.label("numDevicesLabel"), "Devices found: 3");
        // The observer is asked about each report, including the two that add no row.
        EXPECT_EQ(f.observer.filterCalls.load(), 5);
        // The script's five templates, and the panel's three copies; the duplicates are gone.
        f.finder.stopSearch(false, 0);
        EXPECT_EQ(CountingTemplate::alive() - before, 5 + 3);
    }
    EXPECT_EQ(CountingTemplate::alive(), before);
}

TEST(ProjectorSearchPanel, TypesNamedEbAreListedInDeveloperModeOnly) {
    struct Case {
        const char* ini;
        int rows;
    };
    // A missing setting counts as false. The first device is then left out and 2 + 1 templates are
    // alive below; with the setting true both are listed and it is 2 + 2.
    const Case cases[] = {{"", 1}, {"[General]\ndeveloperMode=false\n", 1}, {"[General]\ndeveloperMode=true\n", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        const int before = CountingTemplate::alive();
        {
            PanelFixture f;
            // The panel already exists when the setting is written, so this works only as long as
            // the panel reads the setting later than its constructor.
            ASSERT_TRUE(f.sandbox.writeIniText(c.ini));
            ASSERT_TRUE(
                f.search({step(L"10.0.0.1", L"a", L"m", L"Bench EB Unit"), step(L"10.0.0.2", L"b", L"m")}, c.rows));
            EXPECT_EQ(columnTexts(f.table(), 1).back(), "010.000.000.002");
            // The finder is stopped before counting so that no report in progress adds a copy to
            // the total.
            f.finder.stopSearch(false, 0);
            EXPECT_EQ(CountingTemplate::alive() - before, 2 + c.rows);
        }
    }
}

TEST(ProjectorSearchPanel, ADisabledDeviceCannotBeSelectedAndSelectAllSkipsIt) {
    PanelFixture f;
    // The set is filled before the search because the observer is asked as the reports come in,
    // not when a row is clicked.
    f.observer.disableLocations({L"10.0.0.2"});
    ASSERT_TRUE(
        f.search({step(L"10.0.0.1", L"a", L"m"), step(L"10.0.0.2", L"b", L"m"), step(L"10.0.0.3", L"c", L"m")}, 3));
    f.table().sortItems(1);
    // After the sort by location the disabled device is in row 1. Its four cells must all lose
    // their flags, because one selectable cell would be enough to bring the row into the
    // selection.
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ(f.table().item(1, column)->flags(), Qt::NoItemFlags) << column;
    EXPECT_NE(f.table().item(0, 0)->flags(), Qt::NoItemFlags);
    QTest::mouseClick(&f.button("selectAllButton"), Qt::LeftButton);
    EXPECT_EQ(f.label("numDeviceSelectedLabel"), "Devices Selected: 2");
    EXPECT_TRUE(f.button("useSelectedButton").isEnabled());
    QTest::mouseClick(&f.button("useSelectedButton"), Qt::LeftButton);
    ASSERT_EQ(f.observer.handOvers.size(), 1u);
    // The templates keep their location as reported; the padded form exists only in the table.
    EXPECT_EQ(SearchTest::locations(f.observer.handOvers[0]), (std::vector<std::wstring>{L"10.0.0.1", L"10.0.0.3"}));
    QTest::mouseClick(&f.button("selectNoneButton"), Qt::LeftButton);
    EXPECT_EQ(f.label("numDeviceSelectedLabel"), "Devices Selected: 0");
    EXPECT_FALSE(f.button("useSelectedButton").isEnabled());
}

TEST(ProjectorSearchPanel, RowNumbersFollowTheirTemplatesThroughSorting) {
    PanelFixture f;
    // The values make each column sort the reports differently: by number 1, 2, 3, by location 2,
    // 1, 3, by ID 2, 3, 1 and by model 3, 2, 1. A row tied to its template by position would
    // therefore hand over the wrong device in some of the passes.
    ASSERT_TRUE(
        f.search({step(L"10.0.0.30", L"c", L"z"), step(L"10.0.0.4", L"a", L"y"), step(L"10.0.0.200", L"b", L"x")}, 3));
    for (int column = 0; column < 4; ++column) {
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            SCOPED_TRACE(column * 2 + order);
            f.table().sortItems(column, order);
            f.table().clearSelection();
            // Pick the row of the second report wherever sorting put it.
            const auto numbers = columnTexts(f.table(), 0);
            const int row = int(std::find(numbers.begin(), numbers.end(), "2") - numbers.begin());
            // If no cell reads "2", find() returns the end and row is 3; stopping here keeps
            // item() from returning null below.
            ASSERT_LT(row, 3);
            EXPECT_EQ(f.table().item(row, 1)->text(), "010.000.000.004");
            f.table().selectRow(row);
            f.observer.handOvers.clear();
            QTest::mouseClick(&f.button("useSelectedButton"), Qt::LeftButton);
            ASSERT_EQ(f.observer.handOvers.size(), 1u);
            EXPECT_EQ(SearchTest::locations(f.observer.handOvers[0]), (std::vector<std::wstring>{L"10.0.0.4"}));
        }
    }
}

TEST(ProjectorSearchPanel, TooManyRowsAskTheObserverThenShowTheLimit) {
    struct Case {
        int limit;
        bool observerDealsWithIt;
        int messages;
        int handOvers;
    };
    // Three rows are selected each time. A limit of 2 is exceeded, so the observer is asked first,
    // and the message appears only if it answers false; nothing is handed over in either case. A
    // limit of 3 is just met, and -1 means no limit.
    const Case cases[] = {{2, false, 1, 0}, {2, true, 0, 0}, {3, false, 0, 1}, {-1, false, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit * 10 + c.observerDealsWithIt);
        PanelFixture f(c.limit);
        f.observer.limitAnswer = c.observerDealsWithIt;
        QSignalSpy closing(f.panel.get(), &ProjectorSearchPanel::panelClosing);
        ASSERT_TRUE(
            f.search({step(L"10.0.0.1", L"a", L"m"), step(L"10.0.0.2", L"b", L"m"), step(L"10.0.0.3", L"c", L"m")}, 3));
        QTest::mouseClick(&f.button("selectAllButton"), Qt::LeftButton);
        QTest::mouseClick(&f.button("useSelectedButton"), Qt::LeftButton);
        ASSERT_EQ(f.messages.messages().size(), size_t(c.messages));
        if (c.messages) {
            EXPECT_EQ(f.messages.messages()[0].kind, 3);
            EXPECT_EQ(f.messages.messages()[0].title, QCoreApplication::applicationName());
            EXPECT_EQ(f.messages.messages()[0].text, "Please select up to 2 projector(s) from the list. \n");
        }
        EXPECT_EQ(f.observer.limitCalls.size(), c.handOvers ? 0u : 1u);
        if (!c.handOvers) {
            // The maximum comes first and the number selected second.
            EXPECT_EQ(f.observer.limitCalls[0], std::make_pair(2, 3));
        }
        EXPECT_EQ(f.observer.handOvers.size(), size_t(c.handOvers));
        EXPECT_EQ(closing.count(), c.handOvers);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

TEST(ProjectorSearchPanel, HandsOverCopiesAndClosesAsTheObserverSays) {
    struct Case {
        bool wereAdded;
        bool closeAnyway;
        bool closes;
    };
    // The panel closes if devices were added or if the observer wants it closed anyway; only two
    // false answers keep it open.
    const Case cases[] = {{true, false, true}, {false, true, true}, {false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wereAdded * 2 + c.closeAnyway);
        const int before = CountingTemplate::alive();
        // The fixture is on the heap so that it can be destroyed in the middle of the test, before
        // the last counts.
        auto f = std::make_unique<PanelFixture>();
        f->observer.wereAdded = c.wereAdded;
        f->observer.closeAnyway = c.closeAnyway;
        QSignalSpy closing(f->panel.get(), &ProjectorSearchPanel::panelClosing);
        QSignalSpy used(f->panel.get(), &ProjectorSearchPanel::useSelectedClicked);
        ASSERT_TRUE(f->search({step(L"10.0.0.1", L"a", L"m"), step(L"10.0.0.2", L"b", L"m")}, 2));
        f->finder.stopSearch(false, 0);
        QTest::mouseClick(&f->button("selectAllButton"), Qt::LeftButton);
        QTest::mouseClick(&f->button("useSelectedButton"), Qt::LeftButton);
        // panelClosing is only a signal. With no dialog around it the panel stays usable after the
        // first OK, keeps its rows and has to make fresh copies for the second.
        QTest::mouseClick(&f->button("useSelectedButton"), Qt::LeftButton);  // a second OK: new copies
        EXPECT_EQ(used.count(), 2);
        EXPECT_EQ(closing.count(), c.closes ? 2 : 0);
        ASSERT_EQ(f->observer.handOvers.size(), 2u);
        EXPECT_NE(f->observer.handOvers[0][0].get(), f->observer.handOvers[1][0].get());
        // Two script templates, two rows, and four copies that belong to the observer.
        EXPECT_EQ(CountingTemplate::alive() - before, 2 + 2 + 4);
        // Moved out because the observer dies with the fixture and would take the copies along.
        auto handOvers = std::move(f->observer.handOvers);
        f.reset();
        EXPECT_EQ(CountingTemplate::alive() - before, 4) << "the panel's rows went with it, the copies stay";
        EXPECT_EQ(SearchTest::locations(handOvers[1]), (std::vector<std::wstring>{L"10.0.0.1", L"10.0.0.2"}));
    }
}

TEST(ProjectorSearchPanel, AutomaticSelectionTakesTheRowsFoundWithin3000Ms) {
    // Time moves only through advance(), so the limit can be tested to the millisecond without
    // waiting.
    auto clock = std::make_shared<VirtualTimeSource>();
    ScopedTimeSource installed(clock);
    PanelFixture f;
    f.panel->startAutoSelect();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
    // Override cursors are stacked. If this second call pushed another one, the single restore at
    // the end would leave the busy cursor in place and the check at 3000 ms would fail.
    f.panel->startAutoSelect();  // armed once only
    clock->advance(1000);
    // The search runs as the dialog's automatic search does: straight through the finder.
    f.finder.setScript({step(L"10.0.0.1", L"a", L"m"), step(L"10.0.0.2", L"b", L"m")});
    // A click on the search button would count as a user action and cancel the selection being
    // tested.
    f.finder.broadcastSearch(0, f.panel.get(), 20, "");
    ASSERT_TRUE(PlyraTest::waitUntil([&] { return f.table().rowCount() == 2; }, "two rows"));
    // 1000 + 1999 makes 2999 ms, one short of the limit, so nothing may be selected yet.
    clock->advance(1999);
    EXPECT_EQ(f.label("numDeviceSelectedLabel"), "Devices Selected: 0");
    clock->advance(1);  // 3000 ms
    EXPECT_EQ(f.label("numDeviceSelectedLabel"), "Devices Selected: 2");
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    clock->advance(1);  // 3001 ms
    // This device is found after the limit. It has to stay unselected even when another 5000 ms
    // pass, which shows that the timer fires once and does not repeat.
    f.finder.setScript({step(L"10.0.0.3", L"c", L"m")});
    f.finder.broadcastSearch(0, f.panel.get(), 20, "");
    ASSERT_TRUE(PlyraTest::waitUntil([&] { return f.table().rowCount() == 3; }, "the third row"));
    clock->advance(5000);
    // Sorted by number, row 2 is the late device.
    f.table().sortItems(0);
    EXPECT_TRUE(f.table().item(0, 0)->isSelected());
    EXPECT_TRUE(f.table().item(1, 0)->isSelected());
    EXPECT_FALSE(f.table().item(2, 0)->isSelected());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(ProjectorSearchPanel, AnyUserActionBeforeTheTimeCancelsTheAutomaticSelection) {
    const char* const buttons[] = {"selectNoneButton", "selectAllButton", "searchButton", "clearSearchButton",
                                   "cancelButton"};
    for (const char* name : buttons) {
        SCOPED_TRACE(name);
        auto clock = std::make_shared<VirtualTimeSource>();
        ScopedTimeSource installed(clock);
        PanelFixture f;
        ASSERT_TRUE(f.search({step(L"10.0.0.1", L"a", L"m"), step(L"10.0.0.2", L"b", L"m")}, 2));
        // Armed after the search, because search() clicks a button and would cancel it at once.
        f.panel->startAutoSelect();
        // One millisecond before the timer is due, the latest moment at which a click can still
        // prevent the selection.
        clock->advance(2999);
        QTest::mouseClick(&f.button(name), Qt::LeftButton);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        // Read after the click, since the buttons change the selection themselves: select all
        // leaves 2 and select none leaves 0. Only a change from here on would come from the timer.
        const QString selected = f.label("numDeviceSelectedLabel");
        clock->advance(10000);
        EXPECT_EQ(f.label("numDeviceSelectedLabel"), selected) << "the timer did nothing";
        // The timer has to be stopped, not just ignored when it fires.
        EXPECT_EQ(clock->activeTimerCount(), 0);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

TEST(ProjectorSearchPanel, PastingAWholeAddressFillsTheFirstFourOctets) {
    struct Case {
        const char* clipboard;
        int box;
        const char* octets[4];
    };
    // A valid address fills the boxes from the first one, whichever box receives the paste. Three
    // groups, a group above 255 or letters change nothing, so the form's initial 192, 168, 0 and 0
    // remain.
    const Case cases[] = {
        {"192.168.1.100", 3, {"192", "168", "1", "100"}}, {"10.0.0.5", 1, {"10", "0", "0", "5"}},
        {"1.2.3", 2, {"192", "168", "0", "0"}},           {"1.2.3.999", 2, {"192", "168", "0", "0"}},
        {"a.b.c.d", 4, {"192", "168", "0", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clipboard);
        PanelFixture f;
        child<QTabWidget>(*f.panel, "searchModeTabs")->setCurrentIndex(1);
        QGuiApplication::clipboard()->setText(c.clipboard);
        QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
        ASSERT_TRUE(paste.matches(QKeySequence::Paste));
        // The event is sent straight to the box, so the panel needs neither to be shown nor to
        // have the focus.
        QApplication::sendEvent(&f.octet(c.box), &paste);
        for (int n = 1; n <= 4; ++n)
            EXPECT_EQ(f.octet(n).text(), c.octets[n - 1]) << n;
    }
}

TEST(ProjectorSearchPanel, KeysMoveBetweenTheOctetBoxes) {
    struct Case {
        int box;
        Qt::Key key;
        int cursor;
        bool range;
        const char* focus;
    };
    // The boxes hold 192, 168, 0 and 0, so cursor 3 in the first and cursor 1 in the third or
    // fourth are at the end of the text. Keys move on only from that end and back only from
    // position 0. Box 1 has nothing before it, and box 4 leads on to box 5 only in range mode, by
    // minus or the right arrow.
    const Case cases[] = {
        {1, Qt::Key_Period, 3, false, "ipOctet2"}, {4, Qt::Key_Period, 1, false, "ipOctet4"},
        {4, Qt::Key_Minus, 1, true, "ipOctet5"},   {2, Qt::Key_Backspace, 0, false, "ipOctet1"},
        {1, Qt::Key_Left, 0, false, "ipOctet1"},   {3, Qt::Key_Right, 1, false, "ipOctet4"},
        {4, Qt::Key_Right, 1, false, "ipOctet4"},  {4, Qt::Key_Right, 1, true, "ipOctet5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.box) + " " + std::to_string(c.key));
        PanelFixture f;
        // Focus is given only to widgets of an active window, so the panel has to be shown and
        // activated before focusWidget() says anything useful.
        f.panel->show();
        QApplication::setActiveWindow(f.panel.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.panel.get()));
        child<QTabWidget>(*f.panel, "searchModeTabs")->setCurrentIndex(1);
        // The mode is set before the key is sent, because box 5 is disabled outside range mode and
        // could not take the focus.
        child<QComboBox>(*f.panel, "ipModeCombo")->setCurrentIndex(c.range ? 1 : 0);
        QLineEdit& box = f.octet(c.box);
        box.setFocus(Qt::OtherFocusReason);
        box.setCursorPosition(c.cursor);
        QTest::keyClick(&box, c.key);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), c.focus);
    }
}

TEST(ProjectorSearchPanel, TypingThreeDigitsMovesOn) {
    PanelFixture f;
    f.panel->show();
    QApplication::setActiveWindow(f.panel.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.panel.get()));
    child<QTabWidget>(*f.panel, "searchModeTabs")->setCurrentIndex(1);
    f.octet(1).clear();
    f.octet(1).setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(&f.octet(1), "10");
    // Two digits could still become three, so the focus stays until the third is typed.
    EXPECT_EQ(QApplication::focusWidget(), &f.octet(1));
    QTest::keyClicks(&f.octet(1), "0");
    EXPECT_EQ(QApplication::focusWidget(), &f.octet(2));
    QTest::keyClicks(&f.octet(2), "9");  // the box came by tab: its text was selected
    EXPECT_EQ(f.octet(2).text(), "9");
}

TEST(ProjectorSearchPanel, PortAndOctetBoxesCheckWhatIsTyped) {
    IpPortNumberValidator port;
    struct PortCase {
        const char* text;
        QValidator::State state;
        const char* after;
    };
    // The validator rewrites the text it is given by dropping leading zeros: "080" becomes "80",
    // while "0" and "000" end up empty and are refused, since ports start at 1. Numbers above
    // 65535 and texts with letters are refused and left as typed.
    const PortCase ports[] = {{"0", QValidator::Invalid, ""},          {"000", QValidator::Invalid, ""},
                              {"080", QValidator::Acceptable, "80"},   {"65535", QValidator::Acceptable, "65535"},
                              {"65536", QValidator::Invalid, "65536"}, {"99999", QValidator::Invalid, "99999"},
                              {"12a", QValidator::Invalid, "12a"},     {"", QValidator::Invalid, ""},
                              {"3003", QValidator::Acceptable, "3003"}};
    for (const PortCase& c : ports) {
        QString text = c.text;
        int position = text.size();
        EXPECT_EQ(port.validate(text, position), c.state) << c.text;
        EXPECT_EQ(text, c.after) << c.text;
        // The cursor position is passed by reference and has to stay inside the text when zeros
        // are removed: for "080" it starts at 3 and may be 2 at most afterwards.
        EXPECT_LE(position, text.size());
    }
    IpLineEditValidator octet;
    // Empty text is Intermediate and not Invalid, otherwise a box could not be cleared before
    // typing a new number. Leading zeros are accepted here, unlike for ports, and a fourth digit
    // is refused.
    const std::pair<const char*, QValidator::State> octets[] = {
        {"0", QValidator::Acceptable}, {"255", QValidator::Acceptable}, {"007", QValidator::Acceptable},
        {"256", QValidator::Invalid},  {"999", QValidator::Invalid},    {"", QValidator::Intermediate},
        {"-1", QValidator::Invalid},   {".", QValidator::Invalid},      {"1000", QValidator::Invalid}};
    for (const auto& [text, state] : octets) {
        QString typed = text;
        int position = typed.size();
        EXPECT_EQ(octet.validate(typed, position), state) << text;
    }

    // Typed into the widgets themselves.
    PanelFixture f;
    auto* spinner = child<CustomSpinBoxBase>(*f.panel, "manualPortSpinner");
    // The spinner's text is edited in a child line edit, so the keys go there to be checked one by
    // one as they are for a user.
    QLineEdit* edit = spinner->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, "080");
    EXPECT_EQ(edit->text(), "80");
    // Enter makes the spinner take the typed text as its value.
    QTest::keyClick(edit, Qt::Key_Enter);
    EXPECT_EQ(spinner->value(), 80);
    edit->selectAll();
    QTest::keyClicks(edit, "0");
    EXPECT_NE(edit->text(), "0");
    f.octet(1).clear();
    // 2 and 25 are accepted, but the 6 would make 256, so that key is refused and 25 stays.
    QTest::keyClicks(&f.octet(1), "256");
    EXPECT_EQ(f.octet(1).text(), "25");
    f.octet(2).clear();
    // 255 is complete after three keys and the fourth has no effect.
    QTest::keyClicks(&f.octet(2), "2551");
    EXPECT_EQ(f.octet(2).text(), "255");
}

TEST(ProjectorSearchPanel, ReadsModelListLinesWithANumberAsSecondField) {
    // Empty fields are dropped before the second one is read as a number. A line of commas, a
    // blank line and a single name then have no second field, and "x" is no number, so four of the
    // eight lines remain. Signs are accepted, and the last line counts although no line end
    // follows it.
    QString text =
        "Alpha,1,a,,Alpha\r\n"
        ",,,\r\n"
        "Lonely\r\n"
        "Beta,x,b,Fam,Beta\r\n"
        ",Gamma,,4,c\r\n"
        "Delta,-2\r\n"
        "\r\n"
        "Eps,+7,e,Fam,Eps";
    QTextStream stream(&text);
    const auto models = ProjectorSearchPanel::readModelList(stream);
    ASSERT_EQ(models.size(), 4u);
    EXPECT_EQ(models[0].name, "Alpha");
    EXPECT_EQ(models[0].typeId, 1);
    EXPECT_EQ(models[1].name, "Gamma");  // the empty first field is dropped
    EXPECT_EQ(models[1].typeId, 4);
    EXPECT_EQ(models[2].typeId, -2);
    EXPECT_EQ(models[3].typeId, 7);

    // The list the panel reads: CR LF lines of five fields, the first searching every type.
    QFile list(":/KnownProjectorTypes.cfg");
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QByteArray bytes = list.readAll();
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    QList<QByteArray> lines = bytes.split('\n');
    // The final line feed leaves an empty piece after the split, which is removed here so that the
    // loop sees real lines only.
    EXPECT_TRUE(lines.takeLast().isEmpty());
    ASSERT_GE(lines.size(), 2);
    for (const QByteArray& line : lines) {
        SCOPED_TRACE(line.toStdString());
        EXPECT_TRUE(line.endsWith('\r'));
        EXPECT_EQ(line.count(','), 4);
    }
    // Type 0 on the first line is what a manual search sends while the list is left at its first
    // entry.
    EXPECT_TRUE(lines[0].startsWith("Any projector family,0,"));
}

TEST(ProjectorSearchPanel, DestroyingThePanelWhileTheFinderReportsStopsEveryCallback) {
    const int before = CountingTemplate::alive();
    {
        PanelFixture f;
        std::vector<ScriptedFinder::Step> steps;
        for (int i = 0; i < 2000; ++i)
            steps.push_back(step(L"10.0." + std::to_wstring(i / 250) + L"." + std::to_wstring(i % 250), L"id", L"m"));
        // Copying the steps copies shared pointers and not templates, so the script accounts for
        // 2000 living templates below and not 4000.
        f.finder.setScript(steps);
        QTest::mouseClick(&f.button("searchButton"), Qt::LeftButton);
        // Waiting for just one row lets the panel be destroyed while most of the script is likely
        // still to come.
        ASSERT_TRUE(PlyraTest::waitUntil([&] { return f.table().rowCount() > 0; }, "a first row"));
        const int stops = f.finder.stops();
        f.panel.reset();  // reports still on their way are dropped with their copies
        // The destructor has to stop the finder itself, exactly once, before its members go; a
        // later report would otherwise call into a destroyed panel.
        EXPECT_EQ(f.finder.stops(), stops + 1);
        EXPECT_FALSE(f.finder.isSearching());
        // Gives anything still queued the chance to run, so a delivery to the destroyed panel
        // would show up here.
        QCoreApplication::processEvents();
        EXPECT_EQ(CountingTemplate::alive() - before, 2000) << "only the script's own templates are left";
    }
    EXPECT_EQ(CountingTemplate::alive(), before);
}

TEST(ProjectorSearchPanel, ClearAndSearchDropsTheOldRowsAndTheirLateReports) {
    PanelFixture f;
    ASSERT_TRUE(f.search({step(L"10.0.0.1", L"a", L"m"), step(L"10.0.0.2", L"b", L"m")}, 2));
    // The new script has to be in place before the click, because the button clears the table and
    // starts the next search in one go.
    f.finder.setScript({step(L"10.0.0.9", L"z", L"m")});
    QTest::mouseClick(&f.button("clearSearchButton"), Qt::LeftButton);
    ASSERT_TRUE(PlyraTest::waitUntil([&] { return f.table().rowCount() == 1 && f.table().item(0, 3); }, "the new row"));
    // Numbering starts again at 1 after clearing; the new row does not go on from the two old
    // ones.
    EXPECT_EQ(columnTexts(f.table(), 0), std::vector<QString>{"1"});
    EXPECT_EQ(columnTexts(f.table(), 1), std::vector<QString>{"010.000.000.009"});
    EXPECT_EQ(f.label("numDevicesLabel"), "Devices found: 1");
    EXPECT_EQ(f.finder.broadcastRequests().size(), 2u);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(ProjectorSearchPanel, CancelWaitsForARunningManualSearch) {
    PanelFixture f;
    // Long enough for the search to be running still when the cancel button is clicked.
    f.finder.setManualDelay(std::chrono::milliseconds(30));
    QSignalSpy closing(f.panel.get(), &ProjectorSearchPanel::panelClosing);
    child<QTabWidget>(*f.panel, "searchModeTabs")->setCurrentIndex(1);
    QTest::mouseClick(&f.button("searchButton"), Qt::LeftButton);
    QTest::mouseClick(&f.button("cancelButton"), Qt::LeftButton);
    EXPECT_EQ(closing.count(), 1);
    EXPECT_FALSE(f.finder.isSearching()) << "the manual search had ended before the panel closed";
    // The end of the search is reported from its thread, so the label changes only once the event
    // loop runs again.
    ASSERT_TRUE(PlyraTest::waitUntil([&] { return f.label("statusLabel") == "Search Complete"; }, "the end"));
}

TEST(ProjectorSearchPanel, TheManualTabWithoutItsListHoldsTheSearchButtons) {
    PanelFixture f;
    QWidget* manual = child<QWidget>(*f.panel, "manualTab");
    manual->setEnabled(false);  // as when the model list could not be read
    // The state of the buttons is worked out when the tab changes, so the manual tab is disabled
    // before it is selected. Going back to the broadcast tab has to release them.
    child<QTabWidget>(*f.panel, "searchModeTabs")->setCurrentIndex(1);
    EXPECT_FALSE(child<QWidget>(*f.panel, "topButtonWidget")->isEnabled());
    child<QTabWidget>(*f.panel, "searchModeTabs")->setCurrentIndex(0);
    EXPECT_TRUE(child<QWidget>(*f.panel, "topButtonWidget")->isEnabled());
}

// Reports from the finder's thread and from a second reporting thread (as locators of their
// own report) while the UI thread searches, clears and hands over; run under ASan and TSan.
TEST(ProjectorSearchPanelStress, ReportsFromOtherThreadsWhileTheUiSearchesAndClears) {
    const int before = CountingTemplate::alive();
    {
        PanelFixture f;
        std::vector<ScriptedFinder::Step> steps;
        for (int i = 0; i < 300; ++i)
            steps.push_back(step(L"10.2." + std::to_wstring(i / 100) + L"." + std::to_wstring(i % 100), L"id", L"m"));
        f.finder.setScript(steps);
        const auto extra = step(L"10.9.9.9", L"x", L"m");
        std::atomic<bool> stop{false};
        // These calls reach the panel directly on a foreign thread. The template still belongs to
        // the test, so the panel has to work on copies and must not keep or free the pointer.
        std::thread reporter([&] {
            for (int i = 0; i < 3000 && !stop; ++i) {
                f.panel->deviceFound(const_cast<DeviceTemplate*>(extra.deviceTemplate.get()));
                f.panel->deviceDetailsFound(const_cast<DeviceTemplate*>(extra.deviceTemplate.get()), extra.details);
                std::this_thread::yield();
            }
        });
        for (int round = 0; round < 20; ++round) {
            // Even rounds search on top of the rows already listed, odd rounds clear the table
            // first.
            QTest::mouseClick(&f.button(round % 2 ? "clearSearchButton" : "searchButton"), Qt::LeftButton);
            QCoreApplication::processEvents();
            f.table().selectAll();
            f.observer.handOvers.clear();
            QTest::mouseClick(&f.button("useSelectedButton"), Qt::LeftButton);
            // Without rows the OK button is disabled and nothing is handed over, so there is
            // nothing to compare in such a round.
            if (f.table().rowCount() > 0) {
                ASSERT_EQ(f.observer.handOvers.size(), 1u);
                EXPECT_EQ(int(f.observer.handOvers[0].size()), f.table().rowCount()) << "every row names its template";
            }
        }
        stop = true;
        // The thread calls the panel through the fixture's pointer, so it must have ended before
        // the panel is reset below.
        reporter.join();
        QTest::mouseClick(&f.button("clearSearchButton"), Qt::LeftButton);
        // More than ten rows show that the new search is under way, so the reset comes while
        // reports are arriving.
        ASSERT_TRUE(PlyraTest::waitUntil([&] { return f.table().rowCount() > 10; }, "rows of the last search"));
        f.observer.handOvers.clear();
        f.panel.reset();  // while the finder still plays
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(CountingTemplate::alive(), before);
}

TEST(ProjectorSearchPanel, TheNetworkButtonRunsTheNetworkingDetailsModally) {
    PanelFixture f;
    f.panel->show();
    QWidget* parentSeen = nullptr;
    // Set up before the click, because the click does not return while the modal dialog is
    // running. The answer notes the parent and then rejects the dialog, which ends its loop and
    // lets the test go on.
    PlyraTest::ModalDialogAnswerer answer("NetworkingDetailsDialog", [&](QWidget* shown) {
        parentSeen = shown->parentWidget();
        PlyraTest::rejectDialog()(shown);
    });
    QTest::mouseClick(child<QToolButton>(*f.panel, "btnNetworkingDetails"), Qt::LeftButton);
    EXPECT_TRUE(answer.answered());
    EXPECT_EQ(parentSeen, f.panel.get());
    EXPECT_TRUE(f.panel->findChildren<QDialog*>().isEmpty()) << "destroyed once it ended";
}
