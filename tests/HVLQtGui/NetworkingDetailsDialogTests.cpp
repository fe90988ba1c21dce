/*
 * Checks the dialog that lists network adapters and the query that feeds it. The dialog asks an
 * INetworkAdapterQuery once while it is built and takes one of three forms: a name and a table for
 * each address, a label saying that no connection was found, or a notice that the query failed.
 * Most tests pass a fixture query with fixed tables and look up the child widgets by object name.
 * The last two turn to SystemNetworkAdapterQuery, first with made-up adapters and then with those
 * of the machine running the test.
 */
#include "Qt/HVLQtGui/NetworkingDetailsDialog.h"

#include "Qt/HVLQtGui/NetworkAdapterQuery.h"
#include "System/NetworkAdapters.h"
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Answers the tables it was given, or fails.
class FixtureQuery : public INetworkAdapterQuery {
public:
    explicit FixtureQuery(NetworkDetails details, bool answers = true)
        : m_details(std::move(details)), m_answers(answers) {}
    bool query(NetworkDetails& details) const override {
        // Counted even when the query fails; the counter is mutable because query() is const. On
        // failure the caller's details stay untouched.
        ++calls;
        if (m_answers)
            details = m_details;
        return m_answers;
    }
    mutable int calls = 0;

private:
    NetworkDetails m_details;
    bool m_answers;
};

std::vector<QString> texts(const QTableWidget& table, int column) {
    std::vector<QString> result;
    for (int row = 0; row < table.rowCount(); ++row)
        result.push_back(table.item(row, column) ? table.item(row, column)->text() : QStringLiteral("<none>"));
    return result;
}

// The dialog gives the same object name to the label or table of every block, so a lookup has to
// return a list. The tests rely on its order when they compare entry i with expected row i.
template <class W>
std::vector<W*> childrenNamed(const QWidget& dialog, const char* name) {
    std::vector<W*> result;
    for (W* child : dialog.findChildren<W*>(QString::fromLatin1(name)))
        result.push_back(child);
    return result;
}

// The address belongs to the adapter through the shared index 1, not through its place in the
// list.
NetworkDetails loopbackOnly() {
    return {{{1, "lo", {}}}, {{"127.0.0.1", "255.0.0.0", 1}}};
}

}  // namespace

TEST(NetworkingDetailsDialog, LoopbackOnlyShowsNoConnectionWithACentredOk) {
    FixtureQuery query(loopbackOnly());
    NetworkingDetailsDialog dialog(query);
    // A dialog that queried again for each part it builds could mix two different states of the
    // network.
    EXPECT_EQ(query.calls, 1);
    EXPECT_EQ(dialog.windowTitle(), "Networking Details");
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_TRUE(childrenNamed<QTableWidget>(dialog, "adapterTable").empty());
    EXPECT_TRUE(childrenNamed<QLabel>(dialog, "adapterName").empty());
    const auto none = childrenNamed<QLabel>(dialog, "noConnectionLabel");
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0]->text(), "No network connection found.");
    EXPECT_EQ(none[0]->alignment(), Qt::AlignCenter);
    dialog.show();
    // Geometry is reliable only once the window is up and its layout has run, so the button's
    // position is read after this wait.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto ok = dialog.findChild<QPushButton*>("okButton");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "OK");
    // Spacers on both sides: the button's centre is the dialog's, give or take a pixel.
    EXPECT_LE(std::abs(ok->geometry().center().x() - dialog.width() / 2), 1)
        << ok->geometry().center().x() << " of " << dialog.width();
}

TEST(NetworkingDetailsDialog, EachAddressOfAnAdapterGetsItsNameAndTableWithTheSameGateways) {
    NetworkDetails details;
    // Five addresses give three blocks: the loopback one is dropped, and so is the one with index
    // 9. The second adapter has two addresses that are not neighbours in the list, and the third
    // has an empty name but is still shown.
    details.adapters = {{1, "lo", {}}, {2, "eth0", {"192.168.0.1", "192.168.0.254"}}, {3, "", {"10.0.0.1"}}};
    details.addresses = {{"127.0.0.1", "255.0.0.0", 1},
                         {"192.168.0.10", "255.255.255.0", 2},
                         {"10.0.0.7", "255.0.0.0", 3},
                         {"192.168.5.20", "255.255.0.0", 2},
                         {"172.16.0.1", "255.255.0.0", 9}};  // no adapter of its index: left out
    FixtureQuery query(details);
    NetworkingDetailsDialog dialog(query);
    EXPECT_TRUE(childrenNamed<QLabel>(dialog, "noConnectionLabel").empty());
    const auto names = childrenNamed<QLabel>(dialog, "adapterName");
    const auto tables = childrenNamed<QTableWidget>(dialog, "adapterTable");
    // ASSERT is needed here, as the loop below reads three entries of each list.
    ASSERT_EQ(names.size(), 3u);
    ASSERT_EQ(tables.size(), 3u);
    // Adapter order first, then table order within an adapter.
    struct Shown {
        const char* name;
        std::vector<QString> values;
    };
    const Shown expected[] = {{"eth0", {"192.168.0.10", "255.255.255.0", "192.168.0.1, 192.168.0.254"}},
                              {"eth0", {"192.168.5.20", "255.255.0.0", "192.168.0.1, 192.168.0.254"}},
                              {"", {"10.0.0.7", "255.0.0.0", "10.0.0.1"}}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(names[i]->text(), expected[i].name);
        EXPECT_EQ(texts(*tables[i], 0), (std::vector<QString>{"Address", "Subnet Mask", "Gateway"}));
        EXPECT_EQ(texts(*tables[i], 1), expected[i].values);
        EXPECT_EQ(tables[i]->columnCount(), 2);
        // The layout holds name and table in pairs, in order.
        auto layout = dialog.layout();
        // Position in the layout is checked apart from the lookup order, since child order alone
        // doesn't tell where a widget is shown.
        EXPECT_EQ(layout->indexOf(names[i]) + 1, layout->indexOf(tables[i]));
        if (i > 0) {
            EXPECT_LT(layout->indexOf(tables[i - 1]), layout->indexOf(names[i]));
        }
    }
    const QTableWidget& table = *tables[0];
    // Both scroll bars are off, so the table must be tall enough for its three rows or some would
    // be out of reach. With rows of 30 pixels the minimum is 92.
    EXPECT_EQ(table.minimumHeight(), table.rowHeight(0) + table.rowHeight(1) + table.rowHeight(2) + 2);
    EXPECT_EQ(table.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(table.sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
    EXPECT_EQ(table.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(table.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_TRUE(table.horizontalHeader()->isHidden());
    EXPECT_TRUE(table.verticalHeader()->isHidden());
    EXPECT_TRUE(table.horizontalHeader()->stretchLastSection());
    EXPECT_EQ(table.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(dialog.height(), dialog.minimumHeight());

    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto ok = dialog.findChild<QPushButton*>("okButton");
    ASSERT_NE(ok, nullptr);
    // One spacer, on the left: the button stands at the right, well past the centre.
    EXPECT_GT(ok->geometry().left(), dialog.width() / 2);
}

TEST(NetworkingDetailsDialog, AFailingQueryShowsTheUnavailableForm) {
    // The fixture holds loopback data but reports failure, so the dialog must go by the return
    // value.
    FixtureQuery query(loopbackOnly(), false);
    NetworkingDetailsDialog dialog(query);
    EXPECT_EQ(dialog.windowTitle(), "Networking Details");
    auto text = dialog.findChild<QLabel*>("unavailableLabel");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(),
              "<HTML>Unable to query the system for your networking details.<BR/>Please consult your operating "
              "system settings for those details.</HTML>");
    // The mask keeps the horizontal part only, as an alignment may also carry a vertical flag.
    EXPECT_EQ(text->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    auto icon = dialog.findChild<QLabel*>("unavailableIcon");
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_TRUE(dialog.findChildren<QTableWidget*>().isEmpty());
    // Failure and "no connection" are different answers, so the label of the latter must not
    // appear.
    EXPECT_EQ(dialog.findChild<QLabel*>("noConnectionLabel"), nullptr);
}

TEST(NetworkingDetailsDialog, OkAcceptsInEveryForm) {
    const bool answers[] = {true, false};
    for (bool answer : answers) {
        SCOPED_TRACE(answer);
        // With loopback data, true leads to the no-connection form and false to the unavailable
        // one; each brings its own OK button.
        FixtureQuery query(loopbackOnly(), answer);
        NetworkingDetailsDialog dialog(query);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        auto ok = dialog.findChild<QPushButton*>("okButton");
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST(SystemNetworkAdapterQuery, GroupsTheEntriesOfOneInterface) {
    using Halvane::NetworkAdapters::Adapter;
    // Each entry is one address with its interface's name and index repeated. The two eth0 entries
    // are kept apart by wlan0, so grouping that only looked at neighbours would give four
    // adapters.
    std::vector<Adapter> adapters(4);
    adapters[0] = {"lo", 1, "127.0.0.1", "255.0.0.0", true, ""};
    adapters[1] = {"eth0", 2, "192.168.0.10", "255.255.255.0", false, "192.168.0.1"};
    adapters[2] = {"wlan0", 3, "10.0.0.7", "255.0.0.0", false, ""};
    adapters[3] = {"eth0", 2, "192.168.5.20", "255.255.0.0", false, "192.168.0.1"};
    const NetworkDetails details = SystemNetworkAdapterQuery::fromAdapters(adapters);
    // Four entries become three adapters, in the order they first appear, while all four addresses
    // stay and point back by index.
    ASSERT_EQ(details.adapters.size(), 3u);
    EXPECT_EQ(details.adapters[0].friendlyName, "lo");
    EXPECT_EQ(details.adapters[1].friendlyName, "eth0");
    EXPECT_EQ(details.adapters[1].index, 2u);
    EXPECT_EQ(details.adapters[1].gateways, QStringList{"192.168.0.1"});  // once, though two entries name it
    // An empty gateway text gives an empty list, not a list holding one empty text.
    EXPECT_TRUE(details.adapters[2].gateways.isEmpty());
    ASSERT_EQ(details.addresses.size(), 4u);
    EXPECT_EQ(details.addresses[3].address, "192.168.5.20");
    EXPECT_EQ(details.addresses[3].netmask, "255.255.0.0");
    EXPECT_EQ(details.addresses[3].index, 2u);
    EXPECT_TRUE(SystemNetworkAdapterQuery::fromAdapters({}).adapters.empty());
}

TEST(SystemNetworkAdapterQuery, ThisMachineAnswersWithItsLoopback) {
    NetworkDetails details;
    // Depends on the host: it needs a loopback interface with the address 127.0.0.1.
    ASSERT_TRUE(SystemNetworkAdapterQuery().query(details));
    bool loopback = false;
    for (const NetworkDetails::Address& address : details.addresses)
        loopback = loopback || address.address == "127.0.0.1";
    EXPECT_TRUE(loopback);
    NetworkingDetailsDialog dialog;  // the machine's own, in whichever form it answers
    // Which form appears depends on the machine, so only the button that the forms share is
    // checked.
    EXPECT_NE(dialog.findChild<QPushButton*>("okButton"), nullptr);
}
