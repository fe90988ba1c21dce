/*
 * Puts small item models into the numeric and hint tables and checks what a user would meet: a
 * cell's editor and font, copy and paste, the row height and the hint over an empty table. The
 * cell's value type picks the editor, and its data under roles 256 to 259 sets that editor up;
 * cellModel and openEditor build and open such a cell. Expected row heights come from the style
 * through headerHeightFor, so no pixel number is fixed here. The clipboard and the application
 * font are shared by the whole process, so a test sets them itself before relying on them.
 */
#include "PlyraMain/dialogs/HintTableView.h"
#include "PlyraMain/dialogs/PlyraItemDelegate.h"
#include "PlyraMain/dialogs/PlyraNumericalTableView.h"
#include "DialogTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The numeric tables of the blend dialogs: editors set up from the editor roles, the cell font,
// the copy and paste buttons, read-only models, the header height and the empty-table hint.

namespace {

using DialogTest::DialogWorld;

class NumericalTable : public DialogWorld {};

/// A one-cell model whose cell answers `edit` for the edit role and `roles` for the rest.
std::unique_ptr<QStandardItemModel> cellModel(const QVariant& edit, const std::vector<std::pair<int, QVariant>>& roles,
                                              Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable |
                                                                    Qt::ItemIsEditable) {
    auto model = std::make_unique<QStandardItemModel>(1, 1);
    auto* item = new QStandardItem;  // the model takes it
    // The type of this value decides which editor Qt's delegate makes: a double gets a
    // QDoubleSpinBox, an int a QSpinBox and a string a QLineEdit.
    item->setData(edit, Qt::EditRole);
    for (const auto& role : roles)
        item->setData(role.second, role.first);
    item->setFlags(flags);
    model->setItem(0, 0, item);
    return model;
}

// Asks the view to edit cell (0, 0) and returns the widget now standing there, or null when the
// view refused because the cell is not editable. The view must have its model by then.
QWidget* openEditor(PlyraNumericalTableView& view) {
    view.edit(view.model()->index(0, 0));
    return view.indexWidget(view.model()->index(0, 0));
}

// Works out the height a header row should have now: the style's size for a section with the text
// "XXX" in the header's present font, plus 2. The font is read at each call, so call it after the
// change under test.
int headerHeightFor(QHeaderView* header) {
    QStyleOptionHeader option;
    option.initFrom(header);
    option.section = 0;
    option.text = QStringLiteral("XXX");
    option.orientation = Qt::Vertical;
    option.fontMetrics = QFontMetrics(header->font());
    return header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header).height() + 2;
}

}  // namespace

TEST_F(NumericalTable, DoubleCellsTakeDecimalsThenLimitsAndStepFromTheRoles) {
    // Going by the cases, role 256 holds the decimals, 257 the minimum, 258 the maximum and 259
    // the step.
    struct Case {
        const char* name;
        std::vector<std::pair<int, QVariant>> roles;
        int decimals;
        double minimum, maximum, step;
    };
    // What the cell's editor is without the roles.
    auto bare = cellModel(1.5, {});
    QStyledItemDelegate standard;
    QWidget parent;
    // Qt's standard delegate makes the same kind of editor with nothing applied, which gives the
    // expected values for the cases without usable roles. Declared after `parent`, so the editor
    // is deleted first and is no longer a child when the parent goes.
    std::unique_ptr<QWidget> made(standard.createEditor(&parent, QStyleOptionViewItem(), bare->index(0, 0)));
    auto* plainSpin = qobject_cast<QDoubleSpinBox*>(made.get());
    ASSERT_NE(plainSpin, nullptr);
    const QDoubleSpinBox& plain = *plainSpin;
    // Whole-number limits such as -100 are taken for a double cell too. With 0 decimals the limits
    // -2.6 and 2.6 become -3 and 3, while the step stays 0.5. Text that is no number, such as
    // "many", leaves the editor's defaults.
    const Case cases[] = {
        {"blend angles", {{256, 4}, {257, -360.0}, {258, 360.0}, {259, 1.0}}, 4, -360.0, 360.0, 1.0},
        {"blend offsets", {{256, 4}, {257, -100}, {258, 200}, {259, 1}}, 4, -100.0, 200.0, 1.0},
        // Decimals first: the limits are rounded to them.
        {"rounded limits", {{256, 0}, {257, -2.6}, {258, 2.6}, {259, 0.5}}, 0, -3.0, 3.0, 0.5},
        {"no roles", {}, plain.decimals(), plain.minimum(), plain.maximum(), plain.singleStep()},
        {"text roles",
         {{256, "many"}, {257, "low"}},
         plain.decimals(),
         plain.minimum(),
         plain.maximum(),
         plain.singleStep()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlyraNumericalTableView view;
        auto model = cellModel(1.5, c.roles);
        view.setModel(model.get());
        auto* spin = qobject_cast<QDoubleSpinBox*>(openEditor(view));
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(spin->decimals(), c.decimals);
        EXPECT_DOUBLE_EQ(spin->minimum(), c.minimum);
        EXPECT_DOUBLE_EQ(spin->maximum(), c.maximum);
        EXPECT_DOUBLE_EQ(spin->singleStep(), c.step);
    }
}

TEST_F(NumericalTable, IntegerCellsTakeLimitsAndStepAndOtherEditorsStayAsMade) {
    PlyraNumericalTableView view;
    // A QSpinBox has no decimals, so the 3 under role 256 has no counterpart here; limits and step
    // are still taken.
    auto model = cellModel(7, {{256, 3}, {257, -5}, {258, 40}, {259, 5}});
    view.setModel(model.get());
    auto* spin = qobject_cast<QSpinBox*>(openEditor(view));
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->minimum(), -5);
    EXPECT_EQ(spin->maximum(), 40);
    EXPECT_EQ(spin->singleStep(), 5);

    PlyraNumericalTableView textView;
    auto textModel = cellModel(QStringLiteral("name"), {{257, -5}, {258, 40}});
    textView.setModel(textModel.get());
    EXPECT_NE(qobject_cast<QLineEdit*>(openEditor(textView)), nullptr);
}

TEST_F(NumericalTable, TheCellFontFallsThroughTheMonospaceFamiliesByExactMatch) {
    struct Case {
        std::vector<QString> present;
        const char* family;
    };
    const Case cases[] = {
        {{"Consolas", "Source Code Pro", "Courier New"}, "Consolas"},
        {{"Source Code Pro", "Courier New"}, "Source Code Pro"},
        {{"Courier New"}, "Courier New"},
        {{}, "Courier New"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        std::vector<QString> asked;
        // The lookup is passed in, so each case can pretend which families are installed, and
        // `asked` records the order of the questions.
        const QString family = PlyraNumericalItemDelegate::chooseCellFamily([&](const QString& candidate) {
            asked.push_back(candidate);
            return std::find(c.present.begin(), c.present.end(), candidate) != c.present.end();
        });
        EXPECT_EQ(family, c.family);
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.front(), "Consolas");
        EXPECT_LE(asked.size(), 2u);  // "Courier New" is kept without asking
    }
    // Neither of the first two is installed here: the cells ask for "Courier New", and a cell
    // is drawn with it unless the model gives a font of its own.
    ASSERT_FALSE(QFont("Consolas").exactMatch());
    ASSERT_FALSE(QFont("Source Code Pro").exactMatch());
    PlyraNumericalTableView view;
    auto* delegate = qobject_cast<PlyraNumericalItemDelegate*>(view.itemDelegate());
    ASSERT_NE(delegate, nullptr);
    // family() gives the name asked for, not the font found for it, so this holds without "Courier
    // New" on the machine.
    EXPECT_EQ(delegate->cellFont().family(), "Courier New");

    // Makes initStyleOption callable from the test, so the font a cell would be drawn with can be
    // read without painting.
    struct OptionPeek : PlyraNumericalItemDelegate {
        using PlyraNumericalItemDelegate::initStyleOption;
    } peek;
    QFont modelFont("DejaVu Serif", 17);
    auto model = cellModel(1.0, {});
    model->setData(model->index(0, 0), modelFont, Qt::FontRole);
    QStyleOptionViewItem option;
    option.font = QFont("DejaVu Sans", 13);
    peek.initStyleOption(&option, model->index(0, 0));
    EXPECT_EQ(option.font.family(), "DejaVu Serif");
    // An invalid variant clears the model's font, and the delegate's cell font takes over.
    model->setData(model->index(0, 0), QVariant(), Qt::FontRole);
    // A new option, as the first one's font has already been replaced. Only the family changes:
    // "DejaVu Sans" at 13 points becomes "Courier New" at 13.
    QStyleOptionViewItem plainOption;
    plainOption.font = QFont("DejaVu Sans", 13);
    peek.initStyleOption(&plainOption, model->index(0, 0));
    EXPECT_EQ(plainOption.font.family(), "Courier New");
    EXPECT_EQ(plainOption.font.pointSize(), 13);  // left unset by the cell font
}

TEST_F(NumericalTable, CopyAndPasteButtonsAreMadeAsAskedAndDriveTheView) {
    struct Case {
        bool copy, paste;
        std::vector<QString> tips;
    };
    const Case cases[] = {
        {true, true, {"Copy (Ctrl+C)", "Paste (Ctrl+V)"}},
        {true, false, {"Copy (Ctrl+C)"}},
        {false, true, {"Paste (Ctrl+V)"}},
        {false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.copy << c.paste);
        PlyraNumericalTableView view;
        QWidget* row = PlyraNumericalTableView::createCopyPasteButtons(&view, c.copy, c.paste);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->parent(), &view);
        const QList<QToolButton*> buttons = row->findChildren<QToolButton*>();
        ASSERT_EQ(buttons.size(), int(c.tips.size()));
        for (int i = 0; i < buttons.size(); ++i) {
            EXPECT_EQ(buttons[i]->toolTip(), c.tips[size_t(i)]);
            EXPECT_TRUE(buttons[i]->autoRaise());
            EXPECT_FALSE(buttons[i]->icon().isNull());
        }
    }

    // The buttons copy and paste through the clipboard.
    PlyraNumericalTableView view;
    QStandardItemModel model(2, 2);
    // The values tell rows and columns apart: 0 and 1 in row 0, 10 and 11 in row 1.
    for (int r = 0; r < 2; ++r)
        for (int col = 0; col < 2; ++col)
            model.setData(model.index(r, col), double(r * 10 + col));
    view.setModel(&model);
    QWidget* row = PlyraNumericalTableView::createCopyPasteButtons(&view, true, true);
    view.selectionModel()->select(QItemSelection(model.index(0, 0), model.index(1, 1)),
                                  QItemSelectionModel::ClearAndSelect);
    row->findChild<QToolButton*>("copyButton")->click();
    // Each cell is followed by a tab, the last of a row included, and each row by a newline.
    EXPECT_EQ(QApplication::clipboard()->text(), "0\t1\t\n10\t11\t\n");
    // Pasted text needs no tab after its last cell; these two values fill the two selected cells
    // of row 1.
    QApplication::clipboard()->setText("5\t6\n");
    view.selectionModel()->select(QItemSelection(model.index(1, 0), model.index(1, 1)),
                                  QItemSelectionModel::ClearAndSelect);
    row->findChild<QToolButton*>("pasteButton")->click();
    EXPECT_EQ(model.data(model.index(1, 0)).toDouble(), 5.0);
    EXPECT_EQ(model.data(model.index(1, 1)).toDouble(), 6.0);
}

TEST_F(NumericalTable, AReadOnlyModelOpensNoEditorButTakesAPaste) {
    PlyraNumericalTableView view;
    // Without ItemIsEditable the view refuses to edit, yet a paste still writes: the selected cell
    // goes from 2.5 to 9.25.
    auto model = cellModel(2.5, {{256, 4}}, Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    view.setModel(model.get());
    EXPECT_EQ(openEditor(view), nullptr);
    EXPECT_TRUE(view.findChildren<QDoubleSpinBox*>().isEmpty());
    QApplication::clipboard()->setText("9.25");
    view.selectionModel()->select(model->index(0, 0), QItemSelectionModel::ClearAndSelect);
    view.paste();
    EXPECT_EQ(model->data(model->index(0, 0)).toDouble(), 9.25);
}

TEST_F(NumericalTable, TheVerticalHeaderIsTheStylesSectionHeightPlusTwoAndIsFittedAgainOnFontAndStyleChanges) {
    PlyraNumericalTableView numeric;
    HintTableView hint;
    const int numericBefore = numeric.verticalHeader()->defaultSectionSize();
    const int hintBefore = hint.verticalHeader()->defaultSectionSize();
    EXPECT_EQ(numericBefore, headerHeightFor(numeric.verticalHeader()));
    EXPECT_EQ(hintBefore, headerHeightFor(hint.verticalHeader()));

    // The application font reaches the plain view's header; the view fits it again.
    const QFont original = QApplication::font();
    QFont large = original;
    large.setPointSize(original.pointSize() * 3);
    QApplication::setFont(large);
    EXPECT_EQ(hint.verticalHeader()->defaultSectionSize(), headerHeightFor(hint.verticalHeader()));
    EXPECT_GT(hint.verticalHeader()->defaultSectionSize(), hintBefore);
    EXPECT_EQ(numeric.verticalHeader()->defaultSectionSize(), headerHeightFor(numeric.verticalHeader()));
    // Puts the process-wide font back for later tests, and shows that the height shrinks again.
    QApplication::setFont(original);
    EXPECT_EQ(hint.verticalHeader()->defaultSectionSize(), hintBefore);

    // The numeric view's style sheet keeps its header's own font; a style or font change of the
    // view fits the header to whatever font it has then.
    for (const QEvent::Type type : {QEvent::StyleChange, QEvent::FontChange}) {
        SCOPED_TRACE(type);
        QFont font = original;
        // The second round uses 4 times the size, not 2, so that the height must grow past what
        // the first round left.
        font.setPointSize(original.pointSize() * (type == QEvent::StyleChange ? 2 : 4));
        numeric.verticalHeader()->setFont(font);
        // Taken after the header has its new font but before the event, so the growth checked
        // below comes from the view's handling of the event.
        const int stale = numeric.verticalHeader()->defaultSectionSize();
        QEvent change(type);
        QApplication::sendEvent(&numeric, &change);
        EXPECT_EQ(numeric.verticalHeader()->defaultSectionSize(), headerHeightFor(numeric.verticalHeader()));
        EXPECT_GT(numeric.verticalHeader()->defaultSectionSize(), stale);
    }

    EXPECT_TRUE(numeric.alternatingRowColors());
    EXPECT_FALSE(numeric.horizontalHeader()->highlightSections());
    EXPECT_FALSE(numeric.verticalHeader()->highlightSections());
}

TEST_F(NumericalTable, TheHintShowsOnlyOverAnEnabledEmptyTable) {
    PlyraNumericalTableView numeric;
    HintTableView plainTable;
    // setHintText is not part of QTableView, so the pointer is compared to pick which of the two
    // tables to call.
    const auto setHint = [&](QTableView* view, const QString& hint) {
        if (view == &numeric)
            numeric.setHintText(hint);
        else
            plainTable.setHintText(hint);
    };
    for (QTableView* view : {static_cast<QTableView*>(&numeric), static_cast<QTableView*>(&plainTable)}) {
        SCOPED_TRACE(view->metaObject()->className());
        QStandardItemModel empty(0, 2);
        QStandardItemModel oneRow(1, 2);
        view->resize(300, 200);
        view->setModel(&empty);
        // Paints the viewport with the hint set or emptied. Two pictures of the same enabled state
        // can differ only by the hint, so unequal means that it was drawn and equal that it was
        // not.
        const auto picture = [&](bool enabled, bool withHint) {
            view->setEnabled(enabled);
            setHint(view, withHint ? QStringLiteral("Nothing to show yet") : QString());
            return view->viewport()->grab().toImage();
        };
        EXPECT_NE(picture(true, true), picture(true, false));
        EXPECT_EQ(picture(false, true), picture(false, false));
        view->setModel(&oneRow);
        EXPECT_EQ(picture(true, true), picture(true, false));
        // With no model at all the hint is not drawn either.
        view->setModel(nullptr);
        EXPECT_EQ(picture(true, true), picture(true, false));
    }
}
