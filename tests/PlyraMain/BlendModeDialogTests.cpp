/*
 * Drives a blend mode dialog through its widgets and table models and checks what it shows and
 * what it stores in a document's configuration and blend sets. A test builds a document, sets its
 * stored mode, opens the dialog on it, changes pages, spin boxes or table cells, and then presses
 * OK or Cancel. The shared fixture owns documents, dialog, clock and message recorder, and its
 * helpers look widgets up by object name in the dialog opened last. The document has to be
 * prepared before opening where the test is about the initial page, because later changes to it
 * are not expected to reach the open widgets. The screenshot tests at the end skip themselves
 * unless a target folder is set.
 */
#include "PlyraMain/dialogs/AdvancedPlanarModel.h"
#include "PlyraMain/dialogs/AngleBlendModeModels.h"
#include "PlyraMain/dialogs/BlendModeDialog.h"
#include "PlyraMain/dialogs/CustomPlanarBlendModeModel.h"
#include "PlyraMain/dialogs/PlyraNumericalTableView.h"
#include "PlyraControl/channels/CustomPlanarScreenToChannelMap.h"
#include "PlyraControl/channels/ProjectionModel.h"
#include "PlyraScreen/FlatScreen.h"
#include "Qt/HVLQtGui/TimeSource.h"
#include "BlendDialogTestSupport.h"
#include "DialogTestSupport.h"
#include "ModalDialogAnswerer.h"
#include "RecordingMessageHook.h"
#include "Screenshot.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

// The blend mode editor as the operator drives it: the pages and limits each mode shows, the
// previews, which mode buttons a document offers, and what OK writes back.

using BlendDialogTest::BlendDocument;
using BlendDialogTest::LayoutFiles;

namespace {

// The index of a name is the mode number it stands for in the page test, so btnWallpaper at index
// 3 belongs to mode 3. badged() also reports names in this order, which matters because
// QStringList comparison depends on order.
const char* const kModeButtons[7] = {"btnNone",   "btnSpherical",        "btnWallpaperSimple", "btnWallpaper",
                                     "btnManual", "btnProjectorCentric", "btnCustomPlanar"};

// Members are destroyed in reverse order of declaration, so the dialog goes before the documents
// whose configuration it was given by pointer, and the installed clock goes last. Keep m_dialog
// below m_documents when adding fields.
class BlendModeDialogTest : public DialogTest::DialogWorld {
protected:
    // The progress dialog of a push takes its grace delay from this clock, which stands still:
    // a push never shows it.
    BlendModeDialogTest() : m_installed(m_clock) {}

    /// A document that outlives every dialog of the test.
    BlendDocument& makeDocument(const std::vector<Point<int, 2>>& positions = {}) {
        // The vector holds pointers rather than documents, so a reference returned earlier stays
        // valid when a later call makes the vector grow. Tests that loop over cases add one
        // document per pass and release them together at the end.
        m_documents.push_back(std::make_unique<BlendDocument>(positions));
        return *m_documents.back();
    }
    // Replaces the current dialog. The new one is constructed before the assignment destroys the
    // old one, so both exist for a moment, and any widget pointer fetched from the old dialog
    // dangles afterwards. The second argument ends up as the upper limit of the undershoot spin
    // box.
    BlendModeDialog& open(BlendDocument& document, int undershootMaximum = 400) {
        m_dialog = std::make_unique<BlendModeDialog>(&document.configuration, undershootMaximum);
        return *m_dialog;
    }
    // The lookup goes through m_dialog, so a dialog has to be open. The default type suffices for
    // checks such as isHidden(), while anything specific to a class needs that class named.
    template <class T = QWidget>
    T* widget(const char* name) {
        return child<T>(m_dialog.get(), name);
    }
    QString currentPage() { return widget<QStackedWidget>("stackedWidget")->currentWidget()->objectName(); }
    QDoubleSpinBox* spin(const char* name) { return widget<QDoubleSpinBox>(name); }
    /// Shows the dialog and presses OK (or Cancel), as the operator does.
    void press(QDialogButtonBox::StandardButton which) {
        m_dialog->show();
        QTest::mouseClick(widget<QDialogButtonBox>("buttonBox")->button(which), Qt::LeftButton);
    }
    void click(const char* name) { QTest::mouseClick(widget<QAbstractButton>(name), Qt::LeftButton); }
    /// The buttons whose style sheet carries the badge.
    QStringList badged() {
        QStringList names;
        for (const char* name : kModeButtons)
            if (widget<QAbstractButton>(name)->styleSheet().contains("check_applied18.png"))
                names << name;
        return names;
    }

    // Has to be declared before m_installed, whose initialiser reads it. In the opposite order the
    // scoped source would receive a pointer that is not yet constructed.
    std::shared_ptr<VirtualTimeSource> m_clock = std::make_shared<VirtualTimeSource>();
    ScopedTimeSource m_installed;
    PlyraTest::RecordingMessageHook m_messages;
    std::vector<std::unique_ptr<BlendDocument>> m_documents;
    std::unique_ptr<BlendModeDialog> m_dialog;
};

/// The colour the preview's translucent blue gives over its background, painted here.
QColor blueOverBackground() {
    QPixmap pixel(1, 1);
    pixel.fill(QColor(240, 240, 240));
    {
        // The inner scope ends the painter before the pixmap is read back, since a pixmap must not
        // be converted while a painter is still active on it.
        QPainter painter(&pixel);
        painter.fillRect(QRect(0, 0, 1, 1), QColor(111, 154, 211, 128));
    }
    return pixel.toImage().pixelColor(0, 0);
}

// A label without a pixmap yields a null image, so callers check isNull() before they sample
// pixels or compare sizes.
QImage pictureOf(QLabel* label) {
    return label->pixmap(Qt::ReturnByValue).toImage();
}

}  // namespace

// With no sets there is no layout to count, so the reference falls back to 1400 x 1050 and each
// overlap is limited to half of it: 700 across and 525 down.
TEST_F(BlendModeDialogTest, WithoutSetsItOpensOnNoneWithTheDefaultReference) {
    BlendDocument& document = makeDocument();
    BlendModeDialog& dialog = open(document);
    EXPECT_EQ(dialog.objectName(), "BlendModeDialog");
    EXPECT_EQ(dialog.windowTitle(), "Blend Mode Editor");
    EXPECT_EQ(dialog.size(), QSize(690, 572));
    EXPECT_TRUE(widget<QAbstractButton>("btnNone")->isChecked());
    EXPECT_EQ(dialog.getSelectedBlendMode(), 0);
    EXPECT_EQ(currentPage(), "nonePanel");
    EXPECT_EQ(widget<QGroupBox>("grpBoxOptions")->title(), "");
    // isHidden() reports an explicit hide, whereas isVisible() would be false for any child here
    // because the dialog has not been shown.
    EXPECT_TRUE(widget("warpBorderFrame")->isHidden());
    EXPECT_EQ(badged(), QStringList({"btnNone"}));
    EXPECT_EQ(dialog.referenceResolution(), (Point<int, 2>{1400, 1050}));
    EXPECT_EQ(widget<QLabel>("labelWallpaperNxN")->text(), "0 x 0");
    EXPECT_EQ(spin("spinBoxWallpaperHorizontalOverlap")->maximum(), 700);
    EXPECT_EQ(spin("spinBoxWallpaperVerticalOverlap")->maximum(), 525);
    // 10 % of 1400 and of 1050.
    EXPECT_EQ(spin("spinBoxWallpaperHorizontalOverlap")->value(), 140);
    EXPECT_EQ(spin("spinBoxWallpaperVerticalOverlap")->value(), 105);
    // The two previews treat an empty document differently: the simple one has no picture at all,
    // while the advanced one is a picture filled with plain background.
    EXPECT_TRUE(pictureOf(widget<QLabel>("labelWallpaperPreview")).isNull());
    const QImage advanced = pictureOf(widget<QLabel>("labelAdvancedPreview"));
    ASSERT_FALSE(advanced.isNull());
    EXPECT_TRUE(PlyraTest::isOneColour(advanced));
    EXPECT_EQ(advanced.pixelColor(0, 0), QColor(240, 240, 240));
    EXPECT_EQ(spin("spinBoxBlendUndershootCompensation")->maximum(), 400);
}

// Positions are given as column then row, but the label text reads rows first: {0, 0} and {1, 0}
// are two columns in one row and show as "1 x 2". The limits are doubles because
// QDoubleSpinBox::maximum() returns one.
struct LayoutCase {
    std::vector<Point<int, 2>> positions;
    const char* shown;
    double horizontalMaximum;
    double verticalMaximum;
};

TEST_F(BlendModeDialogTest, TheSimplePageShowsTheLayoutAndLimitsTheOverlapsByIt) {
    // The limit of an axis depends on how many cells lie along it. Exactly two allow 95 percent of
    // the reference, so 0.95 * 1920 = 1824 and 0.95 * 1200 = 1140. One or three allow half, 960
    // and 600. In the last case columns 5 and 6 lie apart from 0 and 1 and count as a second layer
    // on the same two columns, so the limits equal those of "1 x 2".
    const LayoutCase cases[] = {
        {{{0, 0}, {1, 0}}, "1 x 2", 1824, 600},
        {{{0, 0}, {1, 0}, {2, 0}}, "1 x 3", 960, 600},
        {{{0, 0}, {0, 1}}, "2 x 1", 960, 1140},
        {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}, "2 x 2", 1824, 1140},
        {{{0, 0}, {1, 0}, {5, 0}, {6, 0}}, "1 x 2 (stacked)", 1824, 600},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.shown);
        // A fresh document per case keeps the layout and the stored overlaps of one case out of
        // the next.
        BlendDocument& document = makeDocument(c.positions);
        document.configuration.setBlendMode(BlendModePlanar);
        BlendModeDialog& dialog = open(document);
        EXPECT_EQ(currentPage(), "planarPanel");
        EXPECT_EQ(widget<QLabel>("labelWallpaperNxN")->text(), c.shown);
        EXPECT_EQ(spin("spinBoxWallpaperHorizontalOverlap")->maximum(), c.horizontalMaximum);
        EXPECT_EQ(spin("spinBoxWallpaperVerticalOverlap")->maximum(), c.verticalMaximum);
        EXPECT_EQ(dialog.referenceResolution(), (Point<int, 2>{1920, 1200}));
    }
}

// The document stores percent and the page shows pixels of the 1920 x 1200 reference: 10 percent
// of 1920 is 192 and 25 percent of 1200 is 300. OK converts back, and the round trip has to give
// 10 and 25 again.
TEST_F(BlendModeDialogTest, AStoredOverlapShowsInPixelsAndComesBackUnchanged) {
    BlendDocument& document = makeDocument({{0, 0}, {1, 0}});
    document.configuration.setBlendMode(BlendModePlanar);
    document.configuration.setPlanarHOverlapPercent(10);
    document.configuration.setPlanarVOverlapPercent(25);
    open(document);
    EXPECT_EQ(spin("spinBoxWallpaperHorizontalOverlap")->value(), 192);
    EXPECT_EQ(spin("spinBoxWallpaperVerticalOverlap")->value(), 300);
    document.configuration.setPlanarHOverlapPercent(3);  // OK writes the shown values
    press(QDialogButtonBox::Ok);
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(document.configuration.getPlanarHOverlapPercent(), 10);
    EXPECT_DOUBLE_EQ(document.configuration.getPlanarVOverlapPercent(), 25);
    EXPECT_EQ(document.configuration.getBlendMode(), BlendModePlanar);
}

TEST_F(BlendModeDialogTest, TheSimplePreviewDrawsTranslucentCellsOnTheBackground) {
    BlendDocument& document = makeDocument({{0, 0}, {1, 0}});
    document.configuration.setBlendMode(BlendModePlanar);
    open(document);
    const QColor blue = blueOverBackground();
    // Pins the helper to fixed numbers, so a mistake in it cannot pass unnoticed by being compared
    // with itself.
    EXPECT_EQ(blue, QColor(176, 197, 226));
    const QImage picture = pictureOf(widget<QLabel>("labelWallpaperPreview"));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), widget<QLabel>("labelWallpaperPreview")->size());
    // Two 4:3 cells overlapping by a tenth of a cell fill the width (Wt = 7.6 units of a quarter cell).
    const double cellWidth = picture.width() * 4 / 7.6;
    const double cellHeight = cellWidth * 3 / 4;
    // The check of the bottom row further down relies on this: the cells must end above the lower
    // edge for background to remain there.
    ASSERT_LT(cellHeight, picture.height());
    // The middle of a cell lies outside the overlap, which covers the stretch from 0.9 to 1.0 of
    // the first cell's width. The sample at 0.95 below hits the middle of that stretch.
    EXPECT_EQ(picture.pixelColor(int(cellWidth / 2), int(cellHeight / 2)), blue);
    EXPECT_EQ(picture.pixelColor(int(picture.width() - cellWidth / 2), int(cellHeight / 2)), blue);
    EXPECT_EQ(picture.pixelColor(int(cellWidth / 2), picture.height() - 1), QColor(240, 240, 240));
    // The overlap is covered twice, so it is darker than one cell.
    EXPECT_LT(picture.pixelColor(int(cellWidth * 0.95), int(cellHeight / 2)).red(), blue.red());

    // A wider overlap redraws the preview at once.
    spin("spinBoxWallpaperHorizontalOverlap")->setValue(960);
    const QImage wider = pictureOf(widget<QLabel>("labelWallpaperPreview"));
    EXPECT_NE(wider, picture);
}

TEST_F(BlendModeDialogTest, ThePreviewsFollowTheLayoutAndLeaveTheModeButtonsTheirHeight) {
    BlendDocument& document = makeDocument({{0, 0}, {1, 0}});
    document.configuration.setBlendMode(BlendModePlanar);
    BlendModeDialog& dialog = open(document);
    QLabel* simple = widget<QLabel>("labelWallpaperPreview");
    QLabel* advanced = widget<QLabel>("labelAdvancedPreview");
    // Every mode button as high as its text and icon ask, up to its maximum, and each preview
    // drawn at the size its label has.
    const auto expectFitted = [&](const char* when, QLabel* preview) {
        SCOPED_TRACE(when);
        // A failed ASSERT returns from the lambda alone, so the test would go on with the next
        // size. Heights and picture sizes are meaningful once the layout has come to rest.
        ASSERT_TRUE(PlyraTest::waitForSettledLayout(&dialog, when));
        for (const char* name : kModeButtons) {
            auto* button = widget<QAbstractButton>(name);
            // Hidden buttons are left out because the layout gives them no space, so their height
            // says nothing about the fit.
            if (button->isVisible()) {
                EXPECT_GE(button->height(), std::min(button->sizeHint().height(), button->maximumHeight())) << name;
            }
        }
        EXPECT_EQ(pictureOf(preview).size(), preview->size());
    };
    dialog.show();  // as the openers do: the page was drawn before the dialog shows
    expectFitted("shown", simple);
    dialog.resize(900, 700);
    expectFitted("larger", simple);
    // Going back to the small size proves that the preview can shrink again. A picture that kept
    // its larger size would hold the label, or the comparison, at the old dimensions.
    dialog.resize(690, 572);
    expectFitted("smaller again", simple);
    dialog.selectBlendMode(BlendModeAdvancedPlanar);
    expectFitted("advanced", advanced);
}

// The cells start as the left and right half of the canvas, so their middles lie at 1/4 and 3/4 of
// the picture's width.
TEST_F(BlendModeDialogTest, TheAdvancedPreviewFollowsTheTableCells) {
    BlendDocument& document = makeDocument({{0, 0}, {1, 0}});
    document.blend(0).setPlanarBlendPosition({0.0, 0.0, 0.5, 1.0});
    document.blend(1).setPlanarBlendPosition({0.5, 0.0, 1.0, 1.0});
    document.configuration.setBlendMode(BlendModeAdvancedPlanar);
    BlendModeDialog& dialog = open(document);
    QLabel* label = widget<QLabel>("labelAdvancedPreview");
    const QImage before = pictureOf(label);
    ASSERT_FALSE(before.isNull());
    const QColor blue = blueOverBackground();
    EXPECT_EQ(before.pixelColor(before.width() / 4, before.height() / 2), blue);
    EXPECT_EQ(before.pixelColor(before.width() * 3 / 4, before.height() / 2), blue);

    // The second cell moved beyond the canvas: the bounds widen to 0..2 across.
    ASSERT_TRUE(dialog.advancedPlanarModel()->setData(dialog.advancedPlanarModel()->index(1, 1), 200.0, Qt::EditRole));
    const QImage after = pictureOf(label);
    EXPECT_EQ(after.pixelColor(after.width() / 8, after.height() / 2), blue);
    EXPECT_EQ(after.pixelColor(after.width() * 7 / 8, after.height() / 2), blue);
    EXPECT_NE(after, before);
}

// The attribute, the stored mode and the screen are the three inputs, and the last two fields are
// the expected visibility of the two optional buttons.
struct VisibilityCase {
    const char* attribute;  // null: none
    BlendMode mode;
    bool screen;
    bool customShown;
    bool centricShown;
};

TEST_F(BlendModeDialogTest, TheCreationModeAndTheScreenDecideWhichModeButtonsShow) {
    // A recognised attribute decides alone and ignores case: "planar" hides both buttons even with
    // a centric mode and a screen. Without one, or with an unknown text, the stored mode decides,
    // and custom planar wins over a screen. For a stored planar mode the screen then makes the
    // projector-centric button appear. Every combination listed here shows at most one of the two.
    const VisibilityCase cases[] = {
        {"CustomPlanarBlend", BlendModeNone, false, true, false},
        {"customplanarblend", BlendModePlanar, true, true, false},
        {nullptr, BlendModeCustomPlanar, false, true, false},
        {nullptr, BlendModePlanar, false, false, false},
        {nullptr, BlendModePlanar, true, false, true},
        {"planar", BlendModeBasicCentric, true, false, false},
        {"BasicCentricBlend", BlendModeNone, false, false, true},
        {"no such mode", BlendModeCustomPlanar, true, true, false},
        {"no such mode", BlendModeBasicCentric, false, false, true},
    };
    for (const VisibilityCase& c : cases) {
        // The trace names the inputs, since several cases share the same expected result. The null
        // check is needed because std::string cannot be built from a null pointer.
        SCOPED_TRACE(std::string(c.attribute ? c.attribute : "(none)") + " mode " + std::to_string(c.mode) +
                     (c.screen ? " screen" : ""));
        BlendDocument& document = makeDocument({{0, 0}});
        if (c.attribute)
            document.configuration.setAuthorAttribute("BlendModeWhenFileCreated", c.attribute);
        if (c.screen)
            document.configuration.setScreenGeometryInterface(std::make_shared<PlyraScreen::FlatScreen>(10.0, 8.0));
        document.configuration.setBlendMode(c.mode);
        open(document);
        EXPECT_EQ(!widget("btnCustomPlanar")->isHidden(), c.customShown);
        EXPECT_EQ(!widget("btnProjectorCentric")->isHidden(), c.centricShown);
        for (const char* name : {"btnNone", "btnWallpaperSimple", "btnWallpaper", "btnSpherical", "btnManual"})
            EXPECT_FALSE(widget(name)->isHidden()) << name;
    }
}

// Hiding a button must not change what the document holds. The hidden button is still the checked
// one, so mode 6 is reported as selected and its page is shown.
TEST_F(BlendModeDialogTest, AStoredCustomPlanarModeOpensOnItsPageEvenWithItsButtonHidden) {
    BlendDocument& document = makeDocument({{0, 0}});
    document.configuration.setAuthorAttribute("BlendModeWhenFileCreated", "planar");
    document.configuration.setBlendMode(BlendModeCustomPlanar);
    BlendModeDialog& dialog = open(document);
    EXPECT_TRUE(widget("btnCustomPlanar")->isHidden());
    EXPECT_TRUE(widget<QAbstractButton>("btnCustomPlanar")->isChecked());
    EXPECT_EQ(dialog.getSelectedBlendMode(), 6);
    EXPECT_EQ(currentPage(), "customPanel");
}

// sizedToTable marks the pages whose dialog width departs from the usual 690. The undershoot flag
// tells whether the row with that check box and spin box is shown.
struct PageCase {
    int mode;
    const char* page;
    const char* button;
    const char* title;
    bool undershoot;
    bool sizedToTable;
};

TEST_F(BlendModeDialogTest, EachModeShowsItsPageTitleUndershootRowBadgeAndSize) {
    const PageCase cases[] = {
        {0, "nonePanel", "btnNone", "", false, false},
        {1, "sphericalPanel", "btnSpherical", "Options", false, true},
        {2, "planarPanel", "btnWallpaperSimple", "Options", true, false},
        {3, "advancedPanel", "btnWallpaper", "Options", true, false},
        {4, "manualPanel", "btnManual", "", false, false},
        {5, "posePanel", "btnProjectorCentric", "Options", false, true},
        {6, "customPanel", "btnCustomPlanar", "Options", false, true},
    };
    BlendDocument& document = makeDocument({{0, 0}, {1, 0}});
    // The switch is off but the amount is 55, so the loop can tell that the spin box is disabled
    // and yet still shows the stored number.
    document.configuration.setUseBlendUndershootCompensation(false);
    document.configuration.setBlendUndershootCompensation(55);
    BlendModeDialog& dialog = open(document);
    // One dialog runs through all modes on purpose: mode 2 follows the widened mode 1, so its
    // width of 690 proves that the dialog shrinks back, and the badge has to move from button to
    // button.
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.page);
        dialog.selectBlendMode(c.mode);
        EXPECT_EQ(dialog.getSelectedBlendMode(), c.mode);
        EXPECT_TRUE(widget<QAbstractButton>(c.button)->isChecked());
        EXPECT_EQ(currentPage(), c.page);
        EXPECT_EQ(widget<QGroupBox>("grpBoxOptions")->title(), c.title);
        EXPECT_EQ(!widget("warpBorderFrame")->isHidden(), c.undershoot);
        EXPECT_EQ(badged(), QStringList({c.button}));
        EXPECT_EQ(dialog.height(), 572);
        // Compares two truth values: the width differs from 690 exactly when the page is sized to
        // its table.
        EXPECT_EQ(dialog.width() != 690, c.sizedToTable) << dialog.width();
        if (c.undershoot) {
            EXPECT_FALSE(widget<QAbstractButton>("chkUndershoot")->isChecked());
            EXPECT_FALSE(spin("spinBoxBlendUndershootCompensation")->isEnabled());
            EXPECT_EQ(spin("spinBoxBlendUndershootCompensation")->value(), 55);
        }
    }
    // -1 changes nothing; a value out of range keeps the checked button and updates the page.
    dialog.selectBlendMode(-1);
    EXPECT_EQ(dialog.getSelectedBlendMode(), 6);
    dialog.selectBlendMode(9);
    EXPECT_EQ(dialog.getSelectedBlendMode(), 6);

    // The check box enables the spin box exactly while it is checked.
    dialog.selectBlendMode(2);
    widget<QAbstractButton>("chkUndershoot")->setChecked(true);
    EXPECT_TRUE(spin("spinBoxBlendUndershootCompensation")->isEnabled());
    // Clicking a mode button shows its page.
    dialog.show();
    click("btnSpherical");
    EXPECT_EQ(currentPage(), "sphericalPanel");
    EXPECT_GT(dialog.width(),
              widget<PlyraNumericalTableView>("tableViewBlendDialogSpherical")->horizontalHeader()->length());
}

// The blocks share one document, so each dialog opens on what the previous OK stored. Their order
// matters: the undershoot flag in particular is carried from block to block.
TEST_F(BlendModeDialogTest, OkWritesTheCheckedModeAndItsParameters) {
    BlendDocument& document = makeDocument({{0, 0}, {1, 0}});
    // Starting with the flag on makes the check after Manual meaningful, as the false found there
    // must have been written by OK.
    document.configuration.setUseBlendUndershootCompensation(true);
    document.configuration.setBlendUndershootCompensation(40);

    {  // Manual switches undershoot handling off.
        open(document);
        click("btnManual");
        press(QDialogButtonBox::Ok);
        EXPECT_EQ(document.configuration.getBlendMode(), BlendModeManual);
        EXPECT_FALSE(document.configuration.getUseBlendUndershootCompensation());
    }
    {  // The simple wallpaper stores the overlaps in percent of the reference and the undershoot.
        open(document).selectBlendMode(BlendModePlanar);
        // Against the 1920 x 1200 reference, 384 pixels are 384 / 1920 = 20 percent and 120 pixels
        // are 120 / 1200 = 10 percent.
        spin("spinBoxWallpaperHorizontalOverlap")->setValue(384);
        spin("spinBoxWallpaperVerticalOverlap")->setValue(120);
        widget<QAbstractButton>("chkUndershoot")->setChecked(true);
        spin("spinBoxBlendUndershootCompensation")->setValue(70);
        press(QDialogButtonBox::Ok);
        EXPECT_EQ(document.configuration.getBlendMode(), BlendModePlanar);
        EXPECT_DOUBLE_EQ(document.configuration.getPlanarHOverlapPercent(), 20);
        EXPECT_DOUBLE_EQ(document.configuration.getPlanarVOverlapPercent(), 10);
        EXPECT_TRUE(document.configuration.getUseBlendUndershootCompensation());
        EXPECT_EQ(document.configuration.getBlendUndershootCompensation(), 70);
    }
    {  // The advanced wallpaper pushes its table.
        open(document).selectBlendMode(BlendModeAdvancedPlanar);
        // Row 1 is the second set and column 0 its left edge. The cell takes percent, so 40 is
        // stored as 0.4.
        m_dialog->advancedPlanarModel()->setData(m_dialog->advancedPlanarModel()->index(1, 0), 40.0, Qt::EditRole);
        widget<QAbstractButton>("chkUndershoot")->setChecked(false);
        press(QDialogButtonBox::Ok);
        EXPECT_EQ(document.configuration.getBlendMode(), BlendModeAdvancedPlanar);
        EXPECT_EQ(document.blend(1).getPlanarBlendPosition().left, 0.4);
        EXPECT_FALSE(document.configuration.getUseBlendUndershootCompensation());
    }
    {  // Fields of view push the spherical table.
        // The block before left the flag off, so it is switched on again here. Otherwise the check
        // that a spherical OK clears it would pass without any write.
        document.configuration.setUseBlendUndershootCompensation(true);
        open(document).selectBlendMode(BlendModeSpherical);
        // The table takes degrees and the blend set keeps radians, so 45 becomes pi / 4, about
        // 0.7854. The comparison allows a tiny tolerance for the conversion.
        m_dialog->sphericalModel()->setData(m_dialog->sphericalModel()->index(0, 0), 45.0, Qt::EditRole);
        press(QDialogButtonBox::Ok);
        EXPECT_EQ(document.configuration.getBlendMode(), BlendModeSpherical);
        EXPECT_NEAR(document.blend(0).getSphericalBlendExtents().getOrientation().x, 0.7853981633974483, 1e-15);
        EXPECT_FALSE(document.configuration.getUseBlendUndershootCompensation());
    }
    {  // Projector centric pushes the pose table.
        open(document).selectBlendMode(BlendModeBasicCentric);
        // Unlike the angles and the planar edges, this value arrives unscaled: 7 in the table is 7
        // in the viewport position.
        m_dialog->projectorCentricModel()->setData(m_dialog->projectorCentricModel()->index(1, 0), 7.0, Qt::EditRole);
        press(QDialogButtonBox::Ok);
        EXPECT_EQ(document.configuration.getBlendMode(), BlendModeBasicCentric);
        EXPECT_EQ(document.blend(1).getPoseBlendProjectionModel()->getViewport().getPosition().x, 7.0);
    }
    {  // None.
        open(document).selectBlendMode(BlendModeNone);
        press(QDialogButtonBox::Ok);
        EXPECT_EQ(document.configuration.getBlendMode(), BlendModeNone);
        EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    }
    // Covers all the blocks above: none of these write-backs may have raised a message.
    EXPECT_TRUE(m_messages.messages().empty());
}

TEST_F(BlendModeDialogTest, CancelWritesNothing) {
    BlendDocument& document = makeDocument({{0, 0}, {1, 0}});
    document.configuration.setBlendMode(BlendModeSpherical);
    // Taken by value before the dialog opens, so it remains the old state to compare with after
    // the edit.
    const Frustum extents = document.blend(0).getSphericalBlendExtents();
    open(document).selectBlendMode(BlendModeManual);
    // Edits in a table model and in a spin box both stay inside the dialog until OK. The changes
    // are made on pages other than the selected Manual one, and Cancel has to drop them all.
    m_dialog->sphericalModel()->setData(m_dialog->sphericalModel()->index(0, 0), 45.0, Qt::EditRole);
    spin("spinBoxWallpaperHorizontalOverlap")->setValue(500);
    press(QDialogButtonBox::Cancel);
    EXPECT_EQ(m_dialog->result(), QDialog::Rejected);
    EXPECT_EQ(document.configuration.getBlendMode(), BlendModeSpherical);
    EXPECT_DOUBLE_EQ(document.configuration.getPlanarHOverlapPercent(), 10);
    EXPECT_EQ(document.blend(0).getSphericalBlendExtents(), extents);
}

TEST_F(BlendModeDialogTest, ACustomPlanarSetWithoutLayoutIsWarnedAboutAndLeavesNoBlend) {
    LayoutFiles files;
    BlendDocument& document = makeDocument({{0, 0}, {1, 0}});
    // Only the first of the two sets receives a layout. One set without is enough to make OK warn
    // and store no blend.
    LayoutFiles::install(document.blend(0), files.write("wall.obj"));
    document.configuration.setBlendMode(BlendModeCustomPlanar);
    open(document);
    QString warning;
    // Installed before OK is pressed, because the modal box keeps control inside the press until
    // something answers it. The handler collects the text of all labels first and rejects the box
    // afterwards.
    PlyraTest::ModalDialogAnswerer answer("CheckableMessageBox", [&](QWidget* box) {
        const QList<QLabel*> labels = box->findChildren<QLabel*>();
        for (QLabel* label : labels)
            warning += label->text();
        PlyraTest::rejectDialog()(box);
    });
    press(QDialogButtonBox::Ok);
    EXPECT_TRUE(answer.answered());
    EXPECT_TRUE(warning.contains("Invalid layout file specified! No blend will be applied.")) << warning.toStdString();
    // Dismissing the warning does not cancel the write-back: the dialog still ends as accepted,
    // with the mode reset to none.
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_EQ(document.configuration.getBlendMode(), BlendModeNone);
    EXPECT_FALSE(document.configuration.getUseBlendUndershootCompensation());
}

// Three sets start with valid layouts. The first gets a new file and the second a text that is no
// layout, so one push succeeds before another fails.
TEST_F(BlendModeDialogTest, APushThatThrowsIsNamedInACriticalBoxAndTheWriteBackGoesOn) {
    LayoutFiles files;
    BlendDocument& document = makeDocument({{0, 0}, {1, 0}, {2, 0}});
    for (int row = 0; row < 3; ++row)
        LayoutFiles::install(document.blend(row), files.write(QString("old%1.obj").arg(row)));
    // Kept to show that a failed push leaves the previous map of that set in place.
    const auto oldSecond = document.blend(1).getCustomPlanarScreenToChannelMap();
    document.configuration.setBlendMode(BlendModeCustomPlanar);
    BlendModeDialog& dialog = open(document);
    const QString fresh = files.write("fresh.obj");
    dialog.customPlanarModel()->setData(dialog.customPlanarModel()->index(0, 0), fresh, Qt::EditRole);
    dialog.customPlanarModel()->setData(dialog.customPlanarModel()->index(1, 0), "12", Qt::EditRole);
    press(QDialogButtonBox::Ok);

    // Has to be an ASSERT, since front() below needs at least one element. The exact count also
    // shows that one failing set produces one box.
    ASSERT_EQ(m_messages.messages().size(), 1u);
    const PlyraTest::RecordingMessageHook::Message& box = m_messages.messages().front();
    EXPECT_EQ(box.kind, 3);
    EXPECT_EQ(box.title, QApplication::applicationName());
    EXPECT_TRUE(box.text.startsWith("Custom Planar file is missing or invalid:\n12")) << box.text.toStdString();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(document.blend(0).getCustomPlanarScreenToChannelMap()->getFilename(), fresh.toStdWString());
    EXPECT_EQ(document.blend(1).getCustomPlanarScreenToChannelMap(), oldSecond);
    // Every set still has a layout, so the mode stays.
    EXPECT_EQ(document.configuration.getBlendMode(), BlendModeCustomPlanar);
}

TEST_F(BlendModeDialogTest, Screenshot) {
    const QString folder = PlyraTest::screenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "the screenshot entry sets the folder";
    // Shown as the side panel's button shows it: the page of the stored mode, drawn before
    // the dialog is shown.
    BlendDocument& document = makeDocument({{0, 0}, {1, 0}});
    document.configuration.setBlendMode(BlendModePlanar);
    open(document);
    m_dialog->show();
    // A null image would mean that no screenshot was taken. The names in the list are widgets of
    // the page that is expected to be open.
    EXPECT_FALSE(PlyraTest::takeScreenshot(m_dialog.get(), folder, "BlendModeDialog",
                                           {"grpBoxSelectBlendMode", "labelWallpaperNxN", "labelWallpaperPreview",
                                            "spinBoxWallpaperHorizontalOverlap"})
                     .isNull());
}

// Adds nothing to the fixture but a suite name of its own. googletest needs the pair of suite and
// test name to be unique, and Screenshot is already taken in the base suite.
class BlendModeDialogPages : public BlendModeDialogTest {};

// Every page, opened on its stored mode as the openers do, at the simple pages' size, with two
// and with three projectors: every text fits.
TEST_F(BlendModeDialogPages, Screenshot) {
    const QString folder = PlyraTest::screenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "the screenshot entry sets the folder";
    const std::pair<BlendMode, const char*> pages[] = {
        {BlendModeNone, "nonePanel"},          {BlendModeSpherical, "sphericalPanel"},
        {BlendModePlanar, "planarPanel"},      {BlendModeAdvancedPlanar, "advancedPanel"},
        {BlendModeManual, "manualPanel"},      {BlendModeBasicCentric, "posePanel"},
        {BlendModeCustomPlanar, "customPanel"}};
    for (const int count : {2, 3}) {
        for (const auto& [mode, page] : pages) {
            // The page and the number of sets keep the pictures apart, for example
            // BlendModeDialog-planarPanel-2sets. The same name serves as the trace of a failure.
            const QString name = QStringLiteral("BlendModeDialog-%1-%2sets").arg(QLatin1String(page)).arg(count);
            SCOPED_TRACE(name.toStdString());
            std::vector<Point<int, 2>> positions;
            // Places the sets side by side in one row: a count of 3 gives {0, 0}, {1, 0} and {2,
            // 0}.
            for (int column = 0; column < count; ++column)
                positions.push_back({column, 0});
            BlendDocument& document = makeDocument(positions);
            if (mode == BlendModeBasicCentric)  // offers the projector-centric mode
                document.configuration.setScreenGeometryInterface(std::make_shared<PlyraScreen::FlatScreen>(10.0, 8.0));
            document.configuration.setBlendMode(mode);
            open(document);
            m_dialog->show();
            // The table pages choose a width of their own, so the common size is forced after
            // showing to see whether their texts still fit.
            m_dialog->resize(690, 572);
            EXPECT_EQ(currentPage(), page);
            EXPECT_FALSE(
                PlyraTest::takeScreenshot(m_dialog.get(), folder, name, {"grpBoxSelectBlendMode", page}).isNull());
            // Closes this dialog before the next pass. Without it open() would build the next
            // dialog while this one is still on the screen.
            m_dialog.reset();
        }
    }
}

// A separate suite name again, so that this picture can be selected and run by itself.
class BlendModeDialogSphericalPage : public BlendModeDialogTest {};

TEST_F(BlendModeDialogSphericalPage, Screenshot) {
    const QString folder = PlyraTest::screenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "the screenshot entry sets the folder";
    BlendDocument& document = makeDocument({{0, 0}, {1, 0}, {2, 0}});
    // Spreads the three sets evenly around the centre: (row - 1) * 0.7 gives -0.7, 0 and 0.7
    // radians, about 40 degrees apart. The table thus shows negative, zero and positive angles
    // instead of default values.
    for (int row = 0; row < 3; ++row)
        document.blend(row).setSphericalBlendExtents(
            Frustum({}, {(row - 1) * 0.7, 0.05, 0}, -0.4, 0.4, 0.3, -0.3, 1920, 1200));
    document.configuration.setBlendMode(BlendModeSpherical);
    open(document);
    m_dialog->show();
    m_dialog->selectBlendMode(BlendModeSpherical);
    EXPECT_FALSE(PlyraTest::takeScreenshot(m_dialog.get(), folder, "BlendModeDialog-spherical",
                                           {"grpBoxSelectBlendMode", "tableViewBlendDialogSpherical"})
                     .isNull());
}
