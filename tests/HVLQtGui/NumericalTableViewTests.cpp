/*
 * Checks a table view that copies, pastes and swaps cells as text, refuses with a warning when the
 * selection or the clipboard doesn't fit, and signals which of these actions is possible. Tests
 * fill a QStandardItemModel, select cells through the selection model, trigger an action by key or
 * by direct call, and compare the whole grid as one string. Warnings go through the process-wide
 * message hook, which records them, so no box blocks the run, except in the one test that opens a
 * real box. The clipboard is shared too, so each test that reads it sets it first.
 */
#include "Qt/HVLQtGui/NumericalTableView.h"

#include "RecordingMessageHook.h"
#include "SettingsSandbox.h"
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// A grid model whose cells are written as a table of texts, "." for an empty cell.
void fill(QStandardItemModel& model, const std::vector<std::vector<QString>>& rows) {
    // Starts from nothing, so a model can be filled again. The column count is taken from the
    // first row, so the rows should have equal length.
    model.clear();
    model.setRowCount(int(rows.size()));
    model.setColumnCount(rows.empty() ? 0 : int(rows[0].size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        for (int c = 0; c < int(rows[r].size()); ++c) {
            // The model takes ownership of the item.
            model.setItem(r, c, new QStandardItem(rows[r][c]));
        }
    }
}

void fillEmpty(QStandardItemModel& model, int rows, int columns) {
    // The dot is real text in the cell, so an untouched cell shows up as "." in the string that
    // gridOf() builds, while one overwritten with nothing would show as a gap.
    fill(model, std::vector<std::vector<QString>>(rows, std::vector<QString>(columns, ".")));
}

// The cells row by row, blanks between cells, "|" between rows.
std::string gridOf(const QAbstractItemModel& model) {
    std::string text;
    for (int r = 0; r < model.rowCount(); ++r) {
        if (r > 0) {
            text += '|';
        }
        for (int c = 0; c < model.columnCount(); ++c) {
            if (c > 0) {
                text += ' ';
            }
            // Reads the edit role, the one whose stored type the paste test also looks at.
            text += model.index(r, c).data(Qt::EditRole).toString().toStdString();
        }
    }
    return text;
}

// Both ends are included: {0, 0, 1, 1} is a block of two by two cells, and a single cell has equal
// corners.
struct Rect {
    int top, left, bottom, right;
};

bool operator==(const Rect& a, const Rect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// gtest finds this function and the operator above through the namespace of Rect. Without it a
// failed comparison would print raw bytes.
void PrintTo(const Rect& r, std::ostream* os) {
    *os << "(" << r.top << "," << r.left << ")-(" << r.bottom << "," << r.right << ")";
}

// Members are destroyed in reverse order, so the view goes before the model it shows. The window
// is shown and waited for, because the tests send it key presses.
struct TableFixture {
    QStandardItemModel model;
    NumericalTableView view;

    TableFixture() {
        view.setModel(&model);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    // ClearAndSelect replaces the old selection in one step, with no empty selection in between
    // that would set off extra change signals.
    void select(Rect r) {
        view.selectionModel()->select(QItemSelection(model.index(r.top, r.left), model.index(r.bottom, r.right)),
                                      QItemSelectionModel::ClearAndSelect);
    }
    // Goes straight to the selection model, which lets rows lie apart; by mouse the view's
    // contiguous mode would not allow that. The Rows flag widens the cell in column 0 to its whole
    // row.
    void selectRows(std::initializer_list<int> rows) {
        view.selectionModel()->clearSelection();
        for (int row : rows) {
            view.selectionModel()->select(model.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    Rect selected() const {
        const SelectionSummary s = view.summarizeSelection();
        return {s.top, s.left, s.bottom, s.right};
    }
    // Uses the platform's own first key binding, which Qt 5 packs into one integer. Ctrl+C is
    // 0x04000000 | 0x43: the mask splits it into the modifier and the key C.
    void press(QKeySequence::StandardKey key) {
        const QKeySequence sequence(key);
        const int combined = sequence[0];
        QTest::keyClick(&view, Qt::Key(combined & ~Qt::KeyboardModifierMask),
                        Qt::KeyboardModifiers(combined & Qt::KeyboardModifierMask));
    }
    void setClipboard(const QString& text) { QApplication::clipboard()->setText(text, QClipboard::Clipboard); }
    QString clipboard() const { return QApplication::clipboard()->text(QClipboard::Clipboard); }
};

}  // namespace

TEST(NumericalTableView, CopiesTheSelectedBlockAsTabSeparatedRows) {
    PlyraTest::RecordingMessageHook hook;
    for (const QKeySequence::StandardKey key : {QKeySequence::Copy, QKeySequence::Cut}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        TableFixture f;
        fill(f.model, {{"a", "b", "x"}, {"c", "d", "y"}});
        f.setClipboard("unchanged");
        f.select({0, 0, 1, 1});
        f.press(key);
        // Every cell is followed by a tab, the last of a row too, and each row by a line end. The
        // third column lies outside the selection and must not appear.
        EXPECT_EQ(f.clipboard(), "a\tb\t\nc\td\t\n");
        // Cutting clears nothing.
        EXPECT_EQ(gridOf(f.model), "a b x|c d y");
    }
    EXPECT_TRUE(hook.messages().empty());
}

// Row and column counts describe the model, which starts out full of dots. The expected grid is
// written in the form gridOf() returns.
struct PasteCase {
    const char* name;
    int rows, columns;
    QString clipboard;
    Rect selection;
    std::string grid;
    Rect selectedAfter;
};

TEST(NumericalTableView, PastesBlocksRepeatedOrOnce) {
    // The block repeats when the selection is a whole multiple of it in both directions: 4x4 holds
    // 2x2 four times. Otherwise it is written once from the top left cell, as with 3x3, where one
    // row and one column would be left over. What passes the model's edge is dropped, so at the
    // corner only the "1" lands. Afterwards the selection covers just the cells written, which may
    // be fewer or more than before.
    const PasteCase cases[] = {
        {"2x2 into 4x4 repeats", 4, 4, "1\t2\n3\t4", {0, 0, 3, 3}, "1 2 1 2|3 4 3 4|1 2 1 2|3 4 3 4", {0, 0, 3, 3}},
        {"2x2 into 3x3 writes 2x2 at the top left",
         4,
         4,
         "1\t2\n3\t4",
         {1, 1, 3, 3},
         ". . . .|. 1 2 .|. 3 4 .|. . . .",
         {1, 1, 2, 2}},
        {"2x2 into a cell near the corner writes what fits",
         3,
         3,
         "1\t2\n3\t4",
         {2, 2, 2, 2},
         ". . .|. . .|. . 1",
         {2, 2, 2, 2}},
        {"2x2 into one cell extends the selection",
         3,
         3,
         "1\t2\n3\t4",
         {0, 1, 0, 1},
         ". 1 2|. 3 4|. . .",
         {0, 1, 1, 2}},
        {"1x1 fills every selected cell", 3, 3, "7", {0, 0, 1, 2}, "7 7 7|7 7 7|. . .", {0, 0, 1, 2}},
        {"copied text with its trailing tabs pastes back",
         2,
         2,
         "1.5\t-2\t\n3e2\t4\t\n",
         {0, 0, 1, 1},
         "1.5 -2|3e2 4",
         {0, 0, 1, 1}},
        {"line ends of other programs are trimmed", 2, 2, "1\t2\r\n3\t4\r\n", {0, 0, 1, 1}, "1 2|3 4", {0, 0, 1, 1}},
        {"2x1 into a 4x2 selection repeats down and across",
         4,
         2,
         "5\n6",
         {0, 0, 3, 1},
         "5 5|6 6|5 5|6 6",
         {0, 0, 3, 1}},
    };
    PlyraTest::RecordingMessageHook hook;
    for (const PasteCase& c : cases) {
        SCOPED_TRACE(c.name);
        TableFixture f;
        fillEmpty(f.model, c.rows, c.columns);
        f.select(c.selection);
        f.setClipboard(c.clipboard);
        f.press(QKeySequence::Paste);
        // The number "3e2" has to come back as those three characters; a conversion on the way
        // would give 300.
        EXPECT_EQ(gridOf(f.model), c.grid);
        EXPECT_EQ(f.selected(), c.selectedAfter);
        // The text is written as it stands, not as the number it reads as.
        EXPECT_EQ(f.model.index(c.selectedAfter.top, c.selectedAfter.left).data(Qt::EditRole).type(), QVariant::String);
    }
    // None of these pastes may warn, neither those that were cut off nor those that did not fill
    // the selection.
    EXPECT_TRUE(hook.messages().empty());
}

TEST(NumericalTableView, APasteTellsListenersAboutItsLastRowOnly) {
    TableFixture f;
    fillEmpty(f.model, 4, 2);
    f.select({0, 0, 2, 1});
    f.setClipboard("1\t2\n3\t4\n5\t6");
    QSignalSpy changed(&f.model, &QAbstractItemModel::dataChanged);
    f.view.paste();
    EXPECT_EQ(gridOf(f.model), "1 2|3 4|5 6|. .");
    // Six cells are written, but only the two of row 2 are announced, one signal each; rows 0 and
    // 1 change silently. A listener that must know about all of them can't rely on the rows named
    // in the signal.
    ASSERT_EQ(changed.count(), 2);
    for (const QList<QVariant>& call : changed) {
        EXPECT_EQ(call.at(0).toModelIndex().row(), 2);
        EXPECT_EQ(call.at(1).toModelIndex().row(), 2);
    }
    // Were the block left on, the view and every other listener would miss all later changes of
    // the model.
    EXPECT_FALSE(f.model.signalsBlocked());
}

namespace {

// Records each paste call and whether the model's signals were blocked at that moment.
class PasteAwareModel : public QStandardItemModel, public PasteAware {
public:
    void beginPaste() override { calls.push_back(signalsBlocked() ? "begin(blocked)" : "begin"); }
    void endPaste() override { calls.push_back(signalsBlocked() ? "end(blocked)" : "end"); }
    std::vector<std::string> calls;
};

}  // namespace

// The view is given a plain model, so it has to find out by itself that this one also implements
// PasteAware. It is never shown, as a direct call to paste() needs no window.
TEST(NumericalTableView, APasteAwareModelHearsBeginAndEndWhileItsSignalsAreBlocked) {
    PasteAwareModel model;
    fillEmpty(model, 2, 2);
    NumericalTableView view;
    view.setModel(&model);
    view.selectionModel()->select(QItemSelection(model.index(0, 0), model.index(1, 1)),
                                  QItemSelectionModel::ClearAndSelect);
    QApplication::clipboard()->setText("1\t2\n3\t4");
    view.paste();
    // One pair for the whole paste, not one for each cell or row. Since signals are blocked during
    // both calls, a model that emits from them reaches no listener.
    EXPECT_EQ(model.calls, (std::vector<std::string>{"begin(blocked)", "end(blocked)"}));
    EXPECT_EQ(gridOf(model), "1 2|3 4");
}

// The action runs on a filled grid of three by three cells and must lead to exactly one warning
// with this text.
struct WarningCase {
    const char* name;
    bool developerMode;
    std::function<void(TableFixture&)> act;
    QString text;
};

TEST(NumericalTableView, RefusalsAreWarningsAndChangeNothing) {
    const QString selectionText = "To copy or paste multiple items, select a rectangular-shaped array of cells.";
    const QString lengthText = "To paste, each row of data in the clipboard must be the same length.";
    const QString numberText = "To paste, the clipboard must contain only numerical data.";
    const QString swapText = "To swap rows, fully select two rows.";
    const QString developerText = "o\\/o\n  ~       No!";
    // The returned lambda keeps its own copy of the text, as it runs long after this call has
    // ended. Its selection is a valid block, so only the clipboard can be the reason for a
    // refusal.
    const auto pasteOf = [](const QString& clipboard) {
        return [clipboard](TableFixture& f) {
            f.select({0, 0, 1, 1});
            f.setClipboard(clipboard);
            f.press(QKeySequence::Paste);
        };
    };
    const auto copyWithoutSelection = [](TableFixture& f) {
        f.view.selectionModel()->clearSelection();
        f.press(QKeySequence::Copy);
    };
    const auto pasteWithoutSelection = [](TableFixture& f) {
        f.view.selectionModel()->clearSelection();
        f.press(QKeySequence::Paste);
    };
    // Two rows, but only columns 0 and 1 of three, so they are not fully selected.
    const auto swapOfPartRows = [](TableFixture& f) {
        f.select({1, 0, 2, 1});
        f.view.swapRows();
    };
    const auto swapOfThreeRows = [](TableFixture& f) {
        f.selectRows({0, 1, 2});
        f.view.swapRows();
    };
    // Developer mode swaps the text for the selection and swap refusals only; the length and
    // number texts stay. "1\t2\n3" has rows of two parts and one. An empty clipboard and two tabs
    // in a row both contain an empty part, which does not count as a number.
    const WarningCase cases[] = {
        {"copy of an empty selection", false, copyWithoutSelection, selectionText},
        {"paste into an empty selection", false, pasteWithoutSelection, selectionText},
        {"rows of different lengths", false, pasteOf("1\t2\n3"), lengthText},
        {"a part that is no number", false, pasteOf("1\tx\n3\t4"), numberText},
        {"an empty clipboard", false, pasteOf(""), numberText},
        {"two tabs in a row", false, pasteOf("1\t\t2"), numberText},
        {"swap of rows selected in some columns", false, swapOfPartRows, swapText},
        {"swap of three rows", false, swapOfThreeRows, swapText},
        {"developer mode: copy of an empty selection", true, copyWithoutSelection, developerText},
        {"developer mode: paste into an empty selection", true, pasteWithoutSelection, developerText},
        {"developer mode keeps the length text", true, pasteOf("1\t2\n3"), lengthText},
        {"developer mode keeps the number text", true, pasteOf("1\ty"), numberText},
        {"developer mode: swap", true, swapOfPartRows, developerText},
    };
    for (const WarningCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new sandbox for each case keeps the developer setting of one from reaching the next.
        // The file is written before the view exists, so the view can't meet an earlier value.
        PlyraTest::SettingsSandbox sandbox;
        ASSERT_TRUE(sandbox.isValid());
        if (c.developerMode) {
            ASSERT_TRUE(sandbox.writeIniText("[General]\ndeveloperMode=true\n"));
        }
        PlyraTest::RecordingMessageHook hook;
        TableFixture f;
        fill(f.model, {{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}});
        // This text is no number either. A paste without a selection still has to give the
        // selection warning, so the selection is judged before the clipboard.
        f.setClipboard("clipboard before");
        c.act(f);
        ASSERT_EQ(hook.messages().size(), 1u);
        EXPECT_EQ(hook.messages()[0].kind, HVLWarningMessage);
        EXPECT_EQ(hook.messages()[0].title, "Halvane Plyra");
        EXPECT_EQ(hook.messages()[0].text, c.text);
        EXPECT_EQ(gridOf(f.model), "1 2 3|4 5 6|7 8 9");
        // The paste cases with these two texts put their own content on the clipboard, so the
        // earlier text can only be expected in the others.
        if (c.text != lengthText && c.text != numberText) {
            EXPECT_EQ(f.clipboard(), "clipboard before");
        }
    }
}

TEST(NumericalTableView, AWarningWithoutAHookIsABoxWithCloseAlone) {
    TableFixture f;
    fillEmpty(f.model, 2, 2);
    QMessageBox::StandardButtons buttons;
    // Starts as true, so the check for false below can pass only if the box was really looked at.
    bool hasDefaultButton = true;
    QString text;
    bool found = false;
    // Has to be set before copy(), which blocks while the box is open. Close is clicked by name
    // because the box has no default button.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box && box->isVisible()) {
                found = true;
                buttons = box->standardButtons();
                hasDefaultButton = box->defaultButton() != nullptr;
                text = box->text();
                box->button(QMessageBox::Close)->click();
            }
        }
    });
    // Nothing is selected in the new table, which is what brings up the warning.
    f.view.copy();
    ASSERT_TRUE(found);
    EXPECT_EQ(buttons, QMessageBox::StandardButtons(QMessageBox::Close));
    EXPECT_FALSE(hasDefaultButton);
    EXPECT_EQ(text, "To copy or paste multiple items, select a rectangular-shaped array of cells.");
}

TEST(NumericalTableView, SwapsTwoWholeRowsAlsoApart) {
    PlyraTest::RecordingMessageHook hook;
    TableFixture f;
    fill(f.model, {{"1", "2"}, {"3", "4"}, {"5", "6"}});
    // Row 1 lies between the two and must keep its place. This selection is no single block, yet
    // it can be swapped.
    f.selectRows({0, 2});
    EXPECT_TRUE(f.view.isSwappable());
    f.view.swapRows();
    EXPECT_EQ(gridOf(f.model), "5 6|3 4|1 2");
    EXPECT_TRUE(hook.messages().empty());
}

TEST(NumericalTableView, TheSelectionTellsWhatCanBeDone) {
    TableFixture f;
    fillEmpty(f.model, 3, 2);
    QSignalSpy copyable(&f.view, &NumericalTableView::copyableChanged);
    QSignalSpy pasteable(&f.view, &NumericalTableView::pasteableChanged);
    QSignalSpy swappable(&f.view, &NumericalTableView::swappableChanged);
    // The spies count each signal by itself; this string also records how they follow one another.
    std::string order;
    QObject::connect(&f.view, &NumericalTableView::copyableChanged, [&] { order += 'c'; });
    QObject::connect(&f.view, &NumericalTableView::pasteableChanged, [&] { order += 'p'; });
    QObject::connect(&f.view, &NumericalTableView::swappableChanged, [&] { order += 's'; });

    f.selectRows({0, 2});  // two whole rows: all three
    EXPECT_EQ(order, "cps");
    // Only the ability to swap is lost, so a single "s" is added: a signal is sent when its value
    // changes, not on each new selection.
    f.select({0, 0, 1, 0});  // a block: copy and paste, no swap
    EXPECT_EQ(order, "cpss");
    f.select({0, 0, 1, 1});  // two whole adjacent rows: swap again, copy stays
    EXPECT_EQ(order, "cpsss");
    f.view.selectionModel()->clearSelection();
    // Clearing takes all three abilities away, and they are announced in the order copy, paste,
    // swap.
    EXPECT_EQ(order, "cpssscps");
    // The eight letters hold two c, two p and four s. The second copy signal carries false, from
    // the clearing.
    EXPECT_EQ(copyable.count(), 2);
    EXPECT_EQ(copyable.at(1).at(0).toBool(), false);
    EXPECT_EQ(pasteable.count(), 2);
    EXPECT_EQ(swappable.count(), 4);
    EXPECT_FALSE(f.view.isCopyable());
}

TEST(NumericalTableView, ColumnsShareTheWidthEvenly) {
    struct WidthCase {
        int columns, width;
        std::vector<int> widths;
    };
    // Width is divided in whole pixels and the last column takes the rest: 403 / 4 is 100, with 3
    // left over, so it gets 103. 60 / 3 would be 20, which is below the minimum of 35, so the
    // columns together take 105 and exceed the given width.
    const WidthCase cases[] = {
        {4, 400, {100, 100, 100, 100}}, {4, 403, {100, 100, 100, 103}}, {3, 60, {35, 35, 35}}, {1, 77, {77}}};
    for (const WidthCase& c : cases) {
        SCOPED_TRACE(c.width);
        QStandardItemModel model(2, c.columns);
        NumericalTableView view;
        view.setModel(&model);
        // With stretching on, the header would size the last column itself and hide what
        // resizeColumns() did.
        view.horizontalHeader()->setStretchLastSection(false);
        view.resizeColumns(c.width);
        std::vector<int> widths;
        for (int i = 0; i < c.columns; ++i) {
            widths.push_back(view.columnWidth(i));
        }
        EXPECT_EQ(widths, c.widths);
    }
}

TEST(NumericalTableView, WithoutAModelKeysPassUntouched) {
    NumericalTableView view;
    EXPECT_EQ(view.objectName(), "NumericalTableView");
    EXPECT_EQ(int(view.editTriggers()), 30);
    EXPECT_EQ(view.selectionMode(), QAbstractItemView::ContiguousSelection);
    EXPECT_EQ(view.horizontalHeader()->minimumSectionSize(), 35);
    QApplication::clipboard()->setText("kept");
    // The event is built by hand so that its state can be read afterwards. A new event counts as
    // accepted, so finding it not accepted shows that the view turned the key down.
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QApplication::sendEvent(&view, &copy);
    EXPECT_FALSE(copy.isAccepted());
    // Without a model the copy key must not replace the clipboard by an empty text.
    EXPECT_EQ(QApplication::clipboard()->text(), "kept");
    view.resizeColumns(300);  // nothing to resize, and no fault
}
