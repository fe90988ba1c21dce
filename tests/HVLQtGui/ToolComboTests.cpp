/*
 * Drives a ToolCombo with simulated mouse clicks and model changes, and compares the visible
 * outcome with a table of expectations. Each table row runs on a new Fixture, which owns the
 * model, the shown combo and two signal spies. The row's action works on that fixture, and the
 * loop then compares the button's text, icon and check state, the recorded signals and the menu
 * with the row. The display mode and the model are set before the action, so an action starts with
 * a filled menu and no current entry. Colours stand in for icons, because a plain pixel value is
 * easy to compare.
 */
#include "Qt/HVLQtGui/ToolCombo.h"

#include <QAbstractListModel>
#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// A list model whose rows a test sets and resets, each with its own value per role.
class RowsModel : public QAbstractListModel {
public:
    struct Row {
        QString text;
        QVariant decoration;
        // Optional: where it is unset, the menu entry is expected to show the decoration instead.
        QVariant menuIcon;  // Qt::UserRole
        QString toolTip;
    };

    explicit RowsModel(std::vector<Row> rows) : m_rows(std::move(rows)) {}

    void reset(std::vector<Row> rows) {
        // The rows are swapped between the begin and end calls, so a listener to the model's reset
        // signal already reads the new rows. Swapping them outside the pair would leave views with
        // stale row counts.
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        // Rows of a flat list have no children, so a valid parent must report 0; otherwise each
        // row would seem to contain the whole list again.
        return parent.isValid() ? 0 : int(m_rows.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        // An invalid index has row -1 and is stopped by the first test. The second test covers an
        // index kept from before a reset to fewer rows.
        if (!index.isValid() || index.row() >= int(m_rows.size())) {
            return QVariant();
        }
        const Row& row = m_rows[index.row()];
        switch (role) {
        case Qt::DisplayRole: return row.text;
        case Qt::DecorationRole: return row.decoration;
        case Qt::UserRole: return row.menuIcon;
        // An empty tip is returned as an invalid variant, so the model reports no tool tip rather
        // than a blank one.
        case Qt::ToolTipRole: return row.toolTip.isEmpty() ? QVariant() : QVariant(row.toolTip);
        default: return QVariant();
        }
    }

private:
    std::vector<Row> m_rows;
};

// The 8 × 8 size matches the size colourOf asks for, so the colour is read back without scaling.
QPixmap square(QRgb colour) {
    QPixmap pixmap(8, 8);
    pixmap.fill(QColor::fromRgba(colour));
    return pixmap;
}

// The colour an icon shows, 0 for an empty icon.
QRgb colourOf(const QIcon& icon) {
    if (icon.isNull()) {
        return 0;
    }
    // Reads one pixel near the middle. The square is filled evenly, so this pixel stands for the
    // whole icon.
    return icon.pixmap(QSize(8, 8)).toImage().pixel(4, 4);
}

// The alpha byte is ff in these four colours, so none of them can equal the 0 that colourOf gives
// for an empty icon.
constexpr QRgb kRed = 0xffff0000;
constexpr QRgb kGreen = 0xff00ff00;
constexpr QRgb kBlue = 0xff0000ff;
constexpr QRgb kGrey = 0xff808080;

// A: a pixmap as decoration. B: an icon as decoration, another one for its menu entry, and a
// tool tip. C: no icon at all.
std::vector<RowsModel::Row> threeRows() {
    return {{"A", square(kRed), QVariant(), QString()},
            {"B", QIcon(square(kGreen)), QIcon(square(kBlue)), "Tip of B"},
            {"C", QVariant(), QVariant(), QString()}};
}

// Member order matters: members are destroyed in reverse, so the spies go before the combo they
// watch, and the combo goes before the model it points to.
struct Fixture {
    RowsModel model{threeRows()};
    ToolCombo combo;
    QSignalSpy activated{&combo, &ToolCombo::activated};
    QSignalSpy changed{&combo, &ToolCombo::currentIndexChanged};

    Fixture() {
        combo.setObjectName("toolCombo");
        combo.resize(80, 24);
        combo.show();
        // Clicks are sent to a real window, so the constructor waits until it is exposed. EXPECT
        // is used because the ASSERT macros return from the function, which a constructor does not
        // allow.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&combo));
    }

    // A click on the main part of the button (not its arrow).
    void clickButton() { QTest::mouseClick(&combo, Qt::LeftButton, Qt::NoModifier, QPoint(8, combo.height() / 2)); }

    // Opens the menu if it is closed and clicks its entry `row`.
    void choose(int row) {
        // Needs a combo with a menu, so the model must have rows. An open menu is left alone,
        // since another click on the button is not needed to reach the entry.
        if (!combo.menu()->isVisible()) {
            clickButton();
        }
        QMenu* menu = combo.menu();
        // Menu actions stand in row order, so row 2 of the three test rows is the entry "C". at()
        // requires a row within the menu.
        QAction* action = menu->actions().at(row);
        // actionGeometry is in the menu's own coordinates, which is also what mouseClick expects
        // for its target widget.
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
    }

    // A spy keeps one argument list per emission. Both watched signals carry the index first, so
    // emissions with 0 and then -1 become {0, -1}, oldest first.
    std::vector<int> argumentsOf(const QSignalSpy& spy) const {
        std::vector<int> values;
        for (const QList<QVariant>& call : spy) {
            values.push_back(call.at(0).toInt());
        }
        return values;
    }

    std::vector<QString> menuTexts() const {
        std::vector<QString> texts;
        // Without a menu the result is an empty list, the same value the table uses for "no menu".
        if (combo.menu()) {
            for (QAction* action : combo.menu()->actions()) {
                texts.push_back(action->text());
            }
        }
        return texts;
    }
};

// One scenario and the state expected after it. The signal lists hold what was emitted from the
// fixture's creation to the end of the action, including emissions caused by the action's own
// setup calls.
struct ToolComboCase {
    const char* name;
    // As the cases show, 1 updates only the icon, 2 only the text, and 3 both.
    int displayMode;
    std::function<void(Fixture&)> act;
    QString buttonText;
    // 0 stands for a button without an icon.
    QRgb buttonIcon;
    std::vector<int> activated;
    std::vector<int> changed;
    std::vector<QString> menuTexts;  // empty: the button has no menu
    bool checked;
    bool menuOpen;
};

}  // namespace

TEST(ToolCombo, EdgeCases) {
    const std::vector<QString> abc = {"A", "B", "C"};
    const ToolComboCase cases[] = {
        {"a model with no rows opens no menu; the click only toggles the check",
         3,
         [](Fixture& f) {
             RowsModel empty({});
             f.combo.setModel(&empty);
             f.clickButton();
             // The empty model is local to this lambda, so it is detached before it goes out of
             // scope. Detaching leaves the check mark from the click in place.
             f.combo.setModel(nullptr);
         },
         "",
         0,
         {},
         {},
         {},
         true,
         false},
        {"a second click on the empty combo unchecks it again",
         3,
         [](Fixture& f) {
             RowsModel empty({});
             f.combo.setModel(&empty);
             f.clickButton();
             f.clickButton();
             f.combo.setModel(nullptr);
         },
         "",
         0,
         {},
         {},
         {},
         false,
         false},
        {"a click opens the menu and checks the button",
         3,
         [](Fixture& f) { f.clickButton(); },
         "",
         0,
         {},
         {},
         abc,
         true,
         true},
        {"choosing an entry shows it, emits both signals and unchecks the button",
         3,
         [](Fixture& f) { f.choose(0); },
         "A",
         kRed,
         {0},
         {0},
         abc,
         false,
         false},
        {"choosing the current entry emits activated alone",
         3,
         [](Fixture& f) {
             // This call accounts for the 1 in the changed list. The click that follows picks the
             // same index, so it adds to activated but not to changed.
             f.combo.setCurrentIndex(1);
             f.choose(1);
         },
         "B",
         kGreen,
         {1},
         {1},
         abc,
         false,
         false},
        {"the menu entry shows the user-role icon, the button the decoration",
         3,
         [](Fixture& f) {
             f.choose(1);
             // B has its own user-role icon, so its entry is blue while the button shows the green
             // decoration. A has none, so its entry falls back to the red decoration.
             EXPECT_EQ(colourOf(f.combo.menu()->actions().at(1)->icon()), kBlue);
             EXPECT_EQ(colourOf(f.combo.menu()->actions().at(0)->icon()), kRed);
             EXPECT_EQ(f.combo.menu()->actions().at(1)->toolTip(), "Tip of B");
         },
         "B",
         kGreen,
         {1},
         {1},
         abc,
         false,
         false},
        {"an entry without an icon keeps the icon of the one before",
         3,
         [](Fixture& f) {
             f.choose(0);
             // C has no decoration, so only the text moves on and the red icon of A stays on the
             // button.
             f.choose(2);
         },
         "C",
         kRed,
         {0, 2},
         {0, 2},
         abc,
         false,
         false},
        {"icon only: the text stays as it was",
         1,
         [](Fixture& f) {
             // In mode 1 choosing B replaces the icon but must leave this text, even though the
             // index and both signals change as usual.
             f.combo.setText("keep");
             f.choose(1);
         },
         "keep",
         kGreen,
         {1},
         {1},
         abc,
         false,
         false},
        {"text only: the icon stays as it was",
         2,
         [](Fixture& f) {
             f.combo.setIcon(QIcon(square(kGrey)));
             f.choose(0);
         },
         "A",
         kGrey,
         {0},
         {0},
         abc,
         false,
         false},
        {"... for -1 in a text mode, keeping the icon",
         3,
         [](Fixture& f) {
             f.combo.setCurrentIndex(0);
             // Index changes from code emit changed alone, hence {0, -1} there and nothing in
             // activated. The text becomes "..." while the red icon of A remains.
             f.combo.setCurrentIndex(-1);
         },
         "...",
         kRed,
         {},
         {0, -1},
         abc,
         false,
         false},
        {"the current value again does not refresh, even over another model",
         3,
         [](Fixture& f) {
             f.combo.setCurrentIndex(0);
             RowsModel other({{"X", square(kBlue), QVariant(), QString()}});
             f.combo.setModel(&other);
             // Index 0 is already current, so nothing is emitted and the button still reads "A",
             // although row 0 of the attached model is "X".
             f.combo.setCurrentIndex(0);
             EXPECT_EQ(f.combo.text(), "A");
             // Going back to the fixture's model both detaches the local one before it is
             // destroyed and brings back the menu with A, B and C.
             f.combo.setModel(&f.model);
         },
         "A",
         kRed,
         {},
         {0},
         abc,
         false,
         false},
        {"setModel keeps the current index and leaves the button",
         3,
         [](Fixture& f) {
             f.combo.setCurrentIndex(2);
             RowsModel other({{"X", square(kBlue), QVariant(), QString()}});
             f.combo.setModel(&other);
             // Index 2 lies beyond the single row of the attached model and is still kept:
             // setModel does not clamp it.
             EXPECT_EQ(f.combo.currentIndex(), 2);
             f.combo.setModel(&f.model);
         },
         "C",
         0,
         {},
         {2},
         abc,
         false,
         false},
        {"a reset while the menu is open keeps the old menu",
         3,
         [](Fixture& f) {
             f.clickButton();
             // The model now holds only "X", but the open menu must go on listing A, B and C and
             // stay visible.
             f.model.reset({{"X", QVariant(), QVariant(), QString()}});
         },
         "",
         0,
         {},
         {},
         abc,
         true,
         true},
        {"the next reset after the menu closed rebuilds it",
         3,
         [](Fixture& f) {
             f.clickButton();
             f.model.reset({{"X", QVariant(), QVariant(), QString()}});
             // Hiding the menu also unchecks the button. The reset made while it was open has not
             // reached the menu, so a further reset is needed, which gives X and Y.
             f.combo.menu()->hide();
             f.model.reset({{"X", QVariant(), QVariant(), QString()}, {"Y", QVariant(), QVariant(), QString()}});
         },
         "",
         0,
         {},
         {},
         {"X", "Y"},
         false,
         false},
        {"a reset to no rows removes the menu",
         3,
         [](Fixture& f) { f.model.reset({}); },
         "",
         0,
         {},
         {},
         {},
         false,
         false},
    };
    for (const ToolComboCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture per row keeps signals, index and button state from leaking into the next
        // row.
        Fixture f;
        f.combo.setDisplayMode(c.displayMode);
        // Attaching the model builds the menu but leaves the button blank and the index at -1,
        // which is why rows without a choice expect an empty text and icon.
        f.combo.setModel(&f.model);
        c.act(f);
        EXPECT_EQ(f.combo.text(), c.buttonText);
        EXPECT_EQ(colourOf(f.combo.icon()), c.buttonIcon);
        EXPECT_EQ(f.argumentsOf(f.activated), c.activated);
        EXPECT_EQ(f.argumentsOf(f.changed), c.changed);
        EXPECT_EQ(f.menuTexts(), c.menuTexts);
        EXPECT_EQ(f.combo.isChecked(), c.checked);
        // A missing menu counts as closed, and the null test comes first so that isVisible is not
        // called on it.
        EXPECT_EQ(f.combo.menu() != nullptr && f.combo.menu()->isVisible(), c.menuOpen);
        // Some rows end with the popup open; it is closed before the fixture is torn down.
        if (f.combo.menu()) {
            f.combo.menu()->hide();
        }
    }
}

TEST(ToolCombo, StartsCheckableWithAMenuButtonAndNoMenu) {
    ToolCombo combo;
    EXPECT_TRUE(combo.isCheckable());
    EXPECT_EQ(combo.popupMode(), QToolButton::MenuButtonPopup);
    EXPECT_EQ(combo.menu(), nullptr);
    // -1 means that no entry is current.
    EXPECT_EQ(combo.currentIndex(), -1);
}
