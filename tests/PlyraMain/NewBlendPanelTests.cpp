/*
 * Clicks the button of a NewBlendPanel or resizes the widget under it, then reads the outcome from
 * the configuration's blend mode, the model's blendChanged signal and the panel's own size. The
 * editor is modal, so a click that opens it returns only once something has closed it; the tests
 * that click arrange for that beforehand, with a timer or a ModalDialogAnswerer. The model belongs
 * to the fixture and is set only on the panels that need one.
 */
#include "PlyraMain/canvas/CanvasView.h"
#include "PlyraMain/dialogs/BlendModeDialog.h"
#include "PlyraMain/dialogs/NewBlendPanel.h"
#include "PlyraControl/document/Configuration.h"
#include "ModalDialogAnswerer.h"
#include "ModelTestSupport.h"
#include "Screenshot.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// The panel over a canvas without blending: its button opens the blend mode editor on the
// simple wallpaper mode, and the panel covers its canvas view whatever the view's size.

namespace {

class NewBlendPanelTest : public PlyraMainTest::ModelWorld {
protected:
    void clickEnable(NewBlendPanel& panel) {
        QTest::mouseClick(panel.findChild<QAbstractButton*>("btnEnableBlending"), Qt::LeftButton);
    }
    PlyraControl::Configuration& configuration() { return *model.document->getConfiguration(); }

    // Built after the base class has installed the fake device manager, and destroyed before that
    // manager goes.
    PlyraModel model;
};

}  // namespace

TEST_F(NewBlendPanelTest, WithoutAModelTheButtonOpensNothing) {
    NewBlendPanel panel;
    panel.show();
    // Would a dialog open, it is noted and closed, so the test cannot hang on it.
    QString opened;
    // A zero timer fires in the next event loop to run: the dialog's own loop if the click opens
    // one, otherwise the processEvents call below.
    QTimer::singleShot(0, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = modal->objectName();
            modal->close();
        }
    });
    QSignalSpy changes(&model, &PlyraModel::blendChanged);
    clickEnable(panel);
    // Runs the timer when no dialog did, while the locals it captured by reference still exist.
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, "");
    EXPECT_EQ(changes.count(), 0);
}

// One click on the button: `stored` is the mode before it, `pressed` closes the editor, `after` is
// the mode then and `announcements` the number of blendChanged signals. Custom planar with Ok ends
// as planar with one signal, because the editor opens on the simple wallpaper and not on the
// stored mode.
struct OpeningCase {
    BlendMode stored;
    QDialogButtonBox::StandardButton pressed;
    BlendMode after;
    int announcements;
};

TEST_F(NewBlendPanelTest, TheEditorOpensOnTheSimpleWallpaperAndOnlyOkAnnouncesAChange) {
    const OpeningCase cases[] = {
        {BlendModeSpherical, QDialogButtonBox::Cancel, BlendModeSpherical, 0},
        {BlendModeManual, QDialogButtonBox::Cancel, BlendModeManual, 0},
        {BlendModeNone, QDialogButtonBox::Ok, BlendModePlanar, 1},
        {BlendModeCustomPlanar, QDialogButtonBox::Ok, BlendModePlanar, 1},
    };
    NewBlendPanel panel;
    panel.setModel(&model);
    panel.show();
    for (const OpeningCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + (c.pressed == QDialogButtonBox::Ok ? " ok" : " cancel"));
        configuration().setBlendMode(c.stored);
        // Made after setBlendMode, so that only signals caused by the click are counted.
        QSignalSpy changes(&model, &PlyraModel::blendChanged);
        bool simpleChecked = false;
        QString page;
        double undershootMaximum = 0;
        PlyraTest::ModalDialogAnswerer answer("BlendModeDialog", [&](QWidget* dialog) {
            simpleChecked = dialog->findChild<QAbstractButton*>("btnWallpaperSimple")->isChecked();
            page = dialog->findChild<QStackedWidget*>("stackedWidget")->currentWidget()->objectName();
            undershootMaximum = dialog->findChild<QDoubleSpinBox*>("spinBoxBlendUndershootCompensation")->maximum();
            EXPECT_EQ(dialog->parentWidget(), nullptr);
            // Pressed last, since this ends the dialog whose widgets are read above.
            dialog->findChild<QDialogButtonBox*>("buttonBox")->button(c.pressed)->click();
        });
        clickEnable(panel);
        EXPECT_TRUE(answer.answered());
        EXPECT_TRUE(simpleChecked);
        EXPECT_EQ(page, "planarPanel");
        EXPECT_EQ(undershootMaximum, model.document->getBlendUndershootHandlingMaximum());
        EXPECT_EQ(configuration().getBlendMode(), c.after);
        EXPECT_EQ(changes.count(), c.announcements);
    }
}

TEST_F(NewBlendPanelTest, OverACanvasViewThePanelTakesTheViewsSize) {
    CanvasView view;
    view.resize(400, 300);
    view.show();
    auto* panel = new NewBlendPanel(&view);  // owned by the view
    panel->setModel(&model);
    // Being put on a 400 x 300 view does not size the panel; it keeps 478 x 279 until the view is
    // resized.
    EXPECT_EQ(panel->size(), QSize(478, 279));
    view.resize(800, 600);
    EXPECT_EQ(panel->size(), QSize(800, 600));
    EXPECT_EQ(panel->minimumSize(), QSize(800, 600));
    EXPECT_EQ(panel->maximumSize(), QSize(800, 600));
    // Shrinking shows that the 800 x 600 minimum is lowered too and does not hold the panel back.
    view.resize(640, 480);
    EXPECT_EQ(panel->size(), QSize(640, 480));

    // Over another widget it follows only when asked.
    QWidget plain;
    plain.resize(300, 200);
    NewBlendPanel other(&plain);
    plain.show();
    plain.resize(500, 400);
    EXPECT_EQ(other.size(), QSize(478, 279));
    other.adjustToParentSize();
    EXPECT_EQ(other.size(), QSize(500, 400));
}

TEST_F(NewBlendPanelTest, Screenshot) {
    const QString folder = PlyraTest::screenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "the screenshot entry sets the folder";
    NewBlendPanel panel;
    panel.resize(640, 400);
    panel.show();
    EXPECT_FALSE(PlyraTest::takeScreenshot(&panel, folder, "NewBlendPanel", {"btnEnableBlending", "label_2"}).isNull());
}
