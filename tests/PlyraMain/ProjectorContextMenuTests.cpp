/*
 * Opens the projector's context menu by real right clicks on a canvas scene and checks its
 * entries, their enabled state, icons and effects. A test adds projectors to the model, whose
 * signal makes the scene add their widgets, then sets the layer, blend mode and selection before
 * rightClick(), because the menu is read as it stands after the click. activeMenu() finds the open
 * popup, entry() an action in it, and choose() clicks that action. Effects are read from the
 * layers, the document, the undo log or the dialogs that appear. closeMenu() ends a round and
 * destroys the menu, so pointers into it must not be used afterwards.
 */
#include "PlyraMain/canvas/AddEdgeBlendPanel.h"
#include "PlyraMain/canvas/BlendLayer.h"
#include "PlyraMain/canvas/BlendStateManager.h"
#include "PlyraMain/canvas/CanvasScene.h"
#include "PlyraMain/canvas/EdgeBlendGraphic.h"
#include "PlyraMain/canvas/MaskLayer.h"
#include "PlyraMain/canvas/ProjectorContextMenu.h"
#include "PlyraMain/canvas/ProjectorWidget.h"
#include "PlyraMain/canvas/SurfaceSnapGuide.h"
#include "PlyraMain/canvas/WarpGraphic.h"
#include "PlyraMain/dialogs/DropOffDialog.h"
#include "PlyraMain/shell/PlyraModel.h"
#include "PlyraMain/shell/TestPatternDrawManager.h"
#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/blend/EdgeBlend.h"
#include "PlyraControl/blend/Mask.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/PlyraManager.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/projector/PlyraProjector.h"
#include "Transforms/ControlPoint.h"
#include "CanvasWorld.h"
#include "FakeProjectors.h"
#include "Screenshot.h"
#include "SettingsSandbox.h"
#include "WaitUntil.h"
#include "Testing/FakeDeviceManager.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

/// A model whose send-running flag the test sets.
struct JobModel : PlyraModel {
    // The draw manager's thread calls the model's virtual members: it works off its queue
    // before this class's part of the object goes, which changes the object's type under it.
    ~JobModel() override { getTestPatternManager()->flushEventQueue(); }
    using PlyraModel::setSendRunning;
};

/// The canvas world with a canvas scene over an application model whose projectors are fake
/// devices of 1920 x 1200, seen at a fifth of their size; right clicks reach the widgets through
/// the view at raster points of the widget clicked.
class ContextMenuTest : public PlyraTest::CanvasWorld {
protected:
    // The fake device manager is installed before the scene is shown and before a test can add a
    // projector. At the scale of 0.2 a raster of 1920 x 1200 takes 384 x 240 view pixels, so one
    // view pixel covers five raster points in each direction.
    ContextMenuTest() {
        manager.install();
        showWithUndo(&canvas);
        QApplication::setActiveWindow(view.get());
        QApplication::clipboard()->clear();  // earlier tests of the program may have left a layer there
        view->setTransform(QTransform::fromScale(0.2, 0.2));
    }
    // Runs before the members go. The menu is closed while the widgets it acts on still exist, and
    // the blend state manager and the send flag are put to rest while the model is alive. The undo
    // stack and the view are inherited and outlive the canvas and the model, so the stack is
    // emptied and the scene detached here.
    ~ContextMenuTest() override {
        closeMenu();
        model.getBlendStateManager()->stop();
        model.setSendRunning(false, {});
        undoStack.clear();
        view->setScene(nullptr);
    }

    /// A projector of the document, shown by the widget the model's announcement adds.
    ProjectorWidget* addToDocument(const std::wstring& uid) {
        // The same text serves as both of the device's strings and is the UID the widget is looked
        // up by below, so it must differ between the projectors of one test.
        auto& device = PlyraTest::makeFakeProjectorDevice(manager, log, uid, uid);
        // The connection lasts just for this one addProjector() call. Left in place, it would
        // double up with the one made by the next call, and the second projector's signal would
        // reach addProjectorWidget() twice.
        const auto connection =
            QObject::connect(&model, &PlyraModel::projectorAdded, &canvas, &CanvasScene::addProjectorWidget);
        const bool added = model.addProjector(new PlyraProjector(&device, &manager));  // the model takes it
        QObject::disconnect(connection);
        ProjectorWidget* widget = nullptr;
        // When the model refuses the projector the lookup is skipped. The failure is recorded
        // without ending the test, and the returned widget pointer is then null.
        if (!added || !canvas.getProjectorWidgetByUID(widget, PlyraProjectorUID(uid)))
            ADD_FAILURE() << "not added";
        return widget;
    }
    PlyraControl::Configuration& configuration() { return *model.document->getConfiguration(); }
    // Null when the widget's blend layer is not a BlendLayer, as the cast is checked at run time.
    static BlendLayer* blendOf(ProjectorWidget* widget) {
        return dynamic_cast<BlendLayer*>(widget->getLayer(ProjectorLayer::Blend));
    }
    /// An edge blend along the edge nearest to `at`, added as the menu would.
    static void addEdgeBlend(ProjectorWidget* widget, QPointF at) {
        // The position has to be stored first, since the add call takes no argument and works from
        // the remembered right click. With (5, 600) the left edge is nearest, with (1915, 600) the
        // right one, five raster points away in both cases.
        blendOf(widget)->setRightClickPositions(at, QPointF());
        blendOf(widget)->addEdgeBlendAtRightClickMousePos();
    }
    /// Shows the widget's raster point `centre` in the middle of the view at a fifth of its size.
    void look(ProjectorWidget* widget, QPointF centre = QPointF(960, 600)) {
        // Setting the transform anew rather than scaling further keeps repeated calls at exactly
        // 0.2, whatever scale the test used before.
        view->setTransform(QTransform::fromScale(0.2, 0.2));
        view->centerOn(widget->mapToScene(centre));
    }
    /// A right press and release at the widget's point `p` (item coordinates).
    void rightClick(ProjectorWidget* widget, QPointF p) {
        // Centring comes before the mapping: the pixel depends on how the view is scrolled, and a
        // point outside the viewport could not be clicked. mapFromScene() rounds to whole pixels,
        // so the widget sees a position that may be a few raster points off `p`.
        look(widget, p);
        const QPoint pixel = view->mapFromScene(widget->mapToScene(p));
        QTest::mousePress(view->viewport(), Qt::RightButton, {}, pixel);
        QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, pixel);
    }
    /// A point of the title bar, above the frame.
    static QPointF titleBar(ProjectorWidget* widget) {
        // The unscale factor turns the distance of 20 into item units that suit the current zoom,
        // so the point stays the same way above the frame when the widget is seen small.
        return QPointF(960, widget->getRubberBandRect().top() - 20 * widget->getUnscaleFactor());
    }

    // Null when no popup is open or the popup is not a menu. The tests call this after the click
    // has returned, so they rely on the menu staying open without a nested event loop that would
    // block them.
    static QMenu* activeMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }
    /// The entry titled `title` of the menu or of its submenus; null when there is none.
    static QAction* entry(QMenu* menu, const QString& title) {
        // Entries without a submenu pass null in the recursion below, which ends here. It also
        // lets a test pass activeMenu() on directly when no menu is open.
        if (!menu)
            return nullptr;
        // Searches depth first, an entry before its own submenu, and compares the whole text.
        // "Cyan" is therefore found through "Selected Points Color", while "Add Point" without its
        // tab and "Alt+Click" would match nothing.
        for (QAction* action : menu->actions()) {
            if (action->text() == title)
                return action;
            if (QAction* inner = entry(action->menu(), title))
                return inner;
        }
        return nullptr;
    }
    /// The titles of the menu's entries from top to bottom, "---" for a separator.
    static std::vector<std::string> titles(QMenu* menu) {
        // Lists one level only: the submenu "Selected Points Color" counts as one title and its
        // colours are not included.
        std::vector<std::string> all;
        for (QAction* action : menu->actions())
            all.push_back(action->isSeparator() ? "---" : action->text().toStdString());
        return all;
    }
    /// Chooses the entry as a user does: a click on it in the open menu.
    static void choose(QMenu* menu, QAction* action) {
        // `action` must be a direct entry of `menu`, because actionGeometry() knows the rectangles
        // of the menu's own actions only. The assertion leaves just this helper, so the calling
        // test carries on after a failure here.
        ASSERT_TRUE(menu && action);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    }
    /// Closes an open menu and lets the deferred deletions run.
    static void closeMenu() {
        if (QMenu* menu = activeMenu())
            menu->hide();
        // deleteLater() only posts an event, and a test body has no running event loop to deliver
        // it. Sending the posted deletions by hand makes the menu go now instead of at some later
        // point in the test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The order of the members matters: the scene is built from the model, and the fake devices
    // log into `log` and belong to `manager`. Destruction runs backwards, so canvas goes first,
    // then model, then manager.
    PlyraTest::SettingsSandbox settings;
    std::shared_ptr<PlatformTesting::FakeCallLog> log = std::make_shared<PlatformTesting::FakeCallLog>();
    PlatformTesting::FakeDeviceManager manager;
    JobModel model;
    CanvasScene canvas{view.get(), &model};
};

// The part after the tab is the shortcut text a menu shows in its right column, and it belongs to
// the action's text, so lookups must include it. "Delete Point(s)" has none because its key is set
// as a real shortcut on the action.
const QString kAddPoint = QStringLiteral("Add Point\tAlt+Click");
const QString kDeletePoints = QStringLiteral("Delete Point(s)");
const QString kColour = QStringLiteral("Selected Points Color");
const QString kProperties = QStringLiteral("Projector Properties...\tCtrl+P");

TEST_F(ContextMenuTest, TheWarpMenuListsItsEntriesInOrder) {
    // No layer is enabled here, so this also pins the warp as the layer a new scene starts with.
    ProjectorWidget* widget = addToDocument(L"P1");
    rightClick(widget, QPointF(500, 300));
    QMenu* menu = activeMenu();
    ASSERT_NE(menu, nullptr);
    // With an empty clipboard the paste entry reads "Paste ", with the space but no layer name
    // after it. With a warp copied it becomes "Paste Warp", as the cases of the state test show.
    const std::vector<std::string> expected = {"Selected Points Color",
                                               "Projector Properties...\tCtrl+P",
                                               "---",
                                               "Add Point\tAlt+Click",
                                               "Delete Point(s)",
                                               "---",
                                               "Change Grid Size...\tCtrl+G",
                                               "Reset Warp",
                                               "---",
                                               "Copy Warp\tCtrl+C",
                                               "Paste \tCtrl+V",
                                               "---",
                                               "Flip Vertically",
                                               "Flip Horizontally",
                                               "---",
                                               "Send Warp"};
    EXPECT_EQ(titles(menu), expected);
    EXPECT_EQ(entry(menu, kDeletePoints)->shortcut(), QKeySequence(QStringLiteral("Delete")));
    EXPECT_EQ(entry(menu, QStringLiteral("Send Warp"))->shortcut(), QKeySequence(QStringLiteral("Enter")));
    EXPECT_FALSE(entry(menu, QStringLiteral("Send Warp"))->icon().isNull());
    EXPECT_FALSE(entry(menu, QStringLiteral("Reset Warp"))->icon().isNull());
}

TEST_F(ContextMenuTest, TheBlendAndBrightnessMenusListTheirLayerEntries) {
    ProjectorWidget* widget = addToDocument(L"P1");
    configuration().setBlendMode(BlendModeManual);
    canvas.setEnabledLayer(ProjectorLayer::Blend);
    rightClick(widget, QPointF(500, 300));
    ASSERT_NE(activeMenu(), nullptr);
    const std::vector<std::string> blend = {"Selected Points Color",
                                            "Projector Properties...\tCtrl+P",
                                            "---",
                                            "Add Point\tAlt+Click",
                                            "Delete Point(s)",
                                            "Add Blend",
                                            "Delete Blend",
                                            "---",
                                            "Custom Drop-off Curve...",
                                            "---",
                                            "Copy Blend\tCtrl+C",
                                            "Paste \tCtrl+V",
                                            "---",
                                            "Flip Vertically",
                                            "Flip Horizontally",
                                            "---",
                                            "Send Blend"};
    EXPECT_EQ(titles(activeMenu()), blend);
    closeMenu();

    // The boundary entries belong to this mode of the widget, not to the layer alone. The end of
    // the test switches it off with the same layer enabled and finds "Create Polygon Boundary"
    // gone and the reset entry still there.
    widget->setBUMode(true);
    canvas.setEnabledLayer(ProjectorLayer::BrightnessUniformity);
    rightClick(widget, QPointF(500, 300));
    ASSERT_NE(activeMenu(), nullptr);
    const std::vector<std::string> brightness = {"Selected Points Color",
                                                 "Projector Properties...\tCtrl+P",
                                                 "---",
                                                 "Add Point\tAlt+Click",
                                                 "Delete Point(s)",
                                                 "Edit Brightness...",
                                                 "---",
                                                 "Create Polyline Boundary",
                                                 "Create Polygon Boundary",
                                                 "Remove Polygon Segment(s)",
                                                 "---",
                                                 "Change Global Intensity...\tCtrl+I",
                                                 "Reset Brightness Uniformity",
                                                 "---",
                                                 "Copy Brightness Uniformity\tCtrl+C",
                                                 "Paste \tCtrl+V",
                                                 "---",
                                                 "Flip Vertically",
                                                 "Flip Horizontally",
                                                 "---",
                                                 "Send Brightness Uniformity"};
    EXPECT_EQ(titles(activeMenu()), brightness);
    EXPECT_EQ(entry(activeMenu(), QStringLiteral("Edit Brightness..."))->shortcut(),
              QKeySequence(QStringLiteral("Ctrl+E")));
    closeMenu();

    widget->setBUMode(false);
    rightClick(widget, QPointF(500, 300));
    EXPECT_EQ(entry(activeMenu(), QStringLiteral("Create Polygon Boundary")), nullptr) << "only in boundary mode";
    EXPECT_NE(entry(activeMenu(), QStringLiteral("Reset Brightness Uniformity")), nullptr);
}

/// One state of the canvas and what the menu shows in it.
struct MenuCase {
    const char* name;
    ProjectorLayer layer;
    BlendMode mode;
    // twoSelected adds the widget that is not clicked to the selection. secondHasEdgeBlend speaks
    // of the second widget, P2, whichever one is clicked. inTitleBar moves the click from (500,
    // 300) to the title bar. The cases fill these flags by position, so their order here must not
    // change.
    bool keystone, twoSelected, secondHasEdgeBlend, busy, inTitleBar;
    ProjectorLayer clipboard;                       // Identify: nothing on the clipboard
    // Only the listed entries are checked, so a case names those its state decides. A title that
    // is missing from the menu fails the case, just as a wrong enabled state does.
    std::vector<std::pair<QString, bool>> entries;  // title, enabled
    // Titles that must not be in the menu at all, as opposed to disabled ones: the screen mask has
    // no "Add Point", whereas a blend in planar mode shows it greyed.
    std::vector<QString> absent;
    bool onOther = false;  // the click goes to the second widget, which holds no edge blend then
};

TEST_F(ContextMenuTest, EntriesAreEnabledByTheStateOfTheCanvas) {
    const QString copyWarp = QStringLiteral("Copy Warp\tCtrl+C");
    const QString copyBlend = QStringLiteral("Copy Blend\tCtrl+C");
    const QString pasteNothing = QStringLiteral("Paste \tCtrl+V");
    const QString grid = QStringLiteral("Change Grid Size...\tCtrl+G");
    const QString addBlend = QStringLiteral("Add Blend");
    const QString deleteBlend = QStringLiteral("Delete Blend");
    const QString dropOff = QStringLiteral("Custom Drop-off Curve...");
    const auto none = ProjectorLayer::Identify;
    // The blend cases with two widgets belong together. P1 has an edge blend and P2 has none:
    // "Delete Blend" is disabled when P2 is clicked alone, but enabled when P1 is selected with
    // it, so that entry looks at the whole selection. "Custom Drop-off Curve..." stays disabled in
    // both.
    const MenuCase cases[] = {
        {"warp",
         ProjectorLayer::Warp,
         BlendModeManual,
         false,
         false,
         false,
         false,
         false,
         none,
         {{kColour, true},
          {kProperties, true},
          {kAddPoint, true},
          {grid, true},
          {copyWarp, true},
          {pasteNothing, false},
          {QStringLiteral("Send Warp"), true}},
         {}},
        {"warp in keystone mode",
         ProjectorLayer::Warp,
         BlendModeManual,
         true,
         false,
         false,
         false,
         false,
         none,
         {{kAddPoint, false}, {grid, false}, {QStringLiteral("Reset Warp"), true}},
         {}},
        {"blend in planar mode",
         ProjectorLayer::Blend,
         BlendModePlanar,
         false,
         false,
         false,
         false,
         false,
         none,
         {{kColour, false},
          {kAddPoint, false},
          {kDeletePoints, false},
          {addBlend, false},
          {deleteBlend, false},
          {dropOff, false},
          {copyBlend, false},
          {kProperties, true}},
         {}},
        {"manual blend with one edge blend",
         ProjectorLayer::Blend,
         BlendModeManual,
         false,
         false,
         false,
         false,
         false,
         none,
         {{kColour, true},
          {kAddPoint, true},
          {addBlend, true},
          {deleteBlend, true},
          {dropOff, true},
          {copyBlend, true}},
         {}},
        {"two selected, the other without edge blends",
         ProjectorLayer::Blend,
         BlendModeManual,
         false,
         true,
         false,
         false,
         true,
         ProjectorLayer::Warp,
         {{kProperties, false},
          {copyBlend, false},
          {QStringLiteral("Paste Warp\tCtrl+V"), false},
          {kColour, false},
          {deleteBlend, true}},
         {}},
        {"the other alone, without edge blends",
         ProjectorLayer::Blend,
         BlendModeManual,
         false,
         false,
         false,
         false,
         false,
         none,
         {{QStringLiteral("Delete Blend"), false},
          {QStringLiteral("Custom Drop-off Curve..."), false},
          {kAddPoint, false},
          {QStringLiteral("Add Blend"), true}},
         {},
         true},
        {"two selected, clicked on the one without edge blends",
         ProjectorLayer::Blend,
         BlendModeManual,
         false,
         true,
         false,
         false,
         false,
         none,
         {{QStringLiteral("Delete Blend"), true}, {QStringLiteral("Custom Drop-off Curve..."), false}},
         {},
         true},
        {"title bar of a manual blend",
         ProjectorLayer::Blend,
         BlendModeManual,
         false,
         false,
         false,
         false,
         true,
         none,
         {{kAddPoint, false}, {kDeletePoints, false}, {addBlend, false}, {deleteBlend, true}, {dropOff, true}},
         {}},
        {"title bar of the warp",
         ProjectorLayer::Warp,
         BlendModeManual,
         false,
         false,
         false,
         false,
         true,
         none,
         {{kAddPoint, false}, {kDeletePoints, false}, {grid, true}},
         {}},
        {"title bar of the mask",
         ProjectorLayer::Mask,
         BlendModeManual,
         false,
         false,
         false,
         false,
         true,
         none,
         {{kAddPoint, false}, {kDeletePoints, false}, {QStringLiteral("Invert Mask"), true}},
         {}},
        {"a running send",
         ProjectorLayer::Warp,
         BlendModeManual,
         false,
         false,
         false,
         true,
         false,
         none,
         {{QStringLiteral("Send Warp"), false}, {kColour, false}, {kProperties, false}, {copyWarp, true}},
         {}},
        {"a blend mask on the clipboard, mapper mask enabled",
         ProjectorLayer::MapperMask,
         BlendModeManual,
         false,
         false,
         false,
         false,
         false,
         ProjectorLayer::BlendMask,
         {{QStringLiteral("Paste Blend Mask to Mapper Mask\tCtrl+V"), true},
          {QStringLiteral("Copy Mapper Mask\tCtrl+C"), true},
          {QStringLiteral("Reset Mask"), true},
          {QStringLiteral("Invert Mask"), true}},
         {QStringLiteral("Send Mask"), QStringLiteral("Send Blend")}},
        {"a warp on the clipboard, mask enabled",
         ProjectorLayer::Mask,
         BlendModeManual,
         false,
         false,
         false,
         false,
         false,
         ProjectorLayer::Warp,
         {{QStringLiteral("Paste Warp\tCtrl+V"), true}, {QStringLiteral("Send Mask"), true}},
         {}},
        {"screen mask",
         ProjectorLayer::ScreenMask,
         BlendModeManual,
         false,
         false,
         false,
         false,
         false,
         none,
         {{QStringLiteral("Send Screen Mask"), true}, {QStringLiteral("Copy Screen Mask\tCtrl+C"), true}},
         {kAddPoint, kDeletePoints, QStringLiteral("Reset Mask"), QStringLiteral("Invert Mask")}},
        {"two selected, the other with an edge blend",
         ProjectorLayer::Blend,
         BlendModeManual,
         false,
         true,
         true,
         false,
         true,
         none,
         {{kProperties, false}, {copyBlend, false}, {deleteBlend, true}},
         {}},
    };
    ProjectorWidget* widget = addToDocument(L"P1");
    ProjectorWidget* other = addToDocument(L"P2");
    configuration().setBlendMode(BlendModeManual);
    canvas.setEnabledLayer(ProjectorLayer::Blend);
    // P1 gets its edge blend once, before the loop, and keeps it through all the cases. Manual
    // mode and the blend layer are set first, as they are before the other edge blends added in
    // these tests.
    addEdgeBlend(widget, QPointF(5, 600));
    ASSERT_TRUE(widget->hasEdgeBlend());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // P2 starts without an edge blend and the loop can add one but not take it away. A case
        // that wants none after one that has it would stop at the first assertion, so new cases
        // with secondHasEdgeBlend go at the end of the table.
        if (c.secondHasEdgeBlend != other->hasEdgeBlend()) {
            // The previous case may have left another mode or layer enabled. Both are set for
            // adding the edge blend here and then replaced by the case's own values below.
            configuration().setBlendMode(BlendModeManual);
            canvas.setEnabledLayer(ProjectorLayer::Blend);
            ASSERT_TRUE(c.secondHasEdgeBlend) << "the cases with it come last";
            addEdgeBlend(other, QPointF(1915, 600));
            ASSERT_EQ(other->hasEdgeBlend(), c.secondHasEdgeBlend);
        }
        configuration().setBlendMode(c.mode);
        canvas.setEnabledLayer(c.layer);
        canvas.setKeystoneMode(c.keystone);
        model.setSendRunning(c.busy, {});
        // The clipboard is set for every case, also when it has to be empty, because the content
        // of the previous case would otherwise still name and enable the paste entry.
        if (c.clipboard == none)
            QApplication::clipboard()->clear();
        else
            model.setClipboardTextFromLayer(*other->getSet(), c.clipboard,
                                            ProjectorWidget::layerDisplayName(c.clipboard));
        ProjectorWidget* clicked = c.onOther ? other : widget;
        // Selecting exclusively drops what the previous case had selected. The second widget is
        // added only afterwards, since the other order would deselect it again.
        canvas.exclusivelySelect(clicked);
        if (c.twoSelected)
            (c.onOther ? widget : other)->setSelected(true);
        ASSERT_EQ(canvas.multipleProjectorsSelected(), c.twoSelected);

        rightClick(clicked, c.inTitleBar ? titleBar(clicked) : QPointF(500, 300));
        QMenu* menu = activeMenu();
        ASSERT_NE(menu, nullptr);
        // A right click on a widget that is already selected must keep the others selected, or the
        // entries for two projectors could not be reached. An unselected widget behaves
        // differently, which the next test covers.
        EXPECT_EQ(canvas.multipleProjectorsSelected(), c.twoSelected) << "the selection stands";
        for (const auto& [title, enabled] : c.entries) {
            SCOPED_TRACE(title.toStdString());
            QAction* action = entry(menu, title);
            ASSERT_NE(action, nullptr) << testing::PrintToString(titles(menu));
            EXPECT_EQ(action->isEnabled(), enabled);
        }
        for (const QString& title : c.absent)
            EXPECT_EQ(entry(menu, title), nullptr) << title.toStdString();
        closeMenu();
        // The next case changes the blend mode and the layer before it sets its own keystone flag,
        // so without this line those changes would still happen in keystone mode.
        canvas.setKeystoneMode(false);
    }
}

TEST_F(ContextMenuTest, RightClickingAnUnselectedWidgetSelectsItAlone) {
    ProjectorWidget* first = addToDocument(L"P1");
    ProjectorWidget* second = addToDocument(L"P2");
    canvas.exclusivelySelect(first);
    rightClick(second, QPointF(500, 300));
    ASSERT_NE(activeMenu(), nullptr);
    EXPECT_TRUE(second->isSelected());
    EXPECT_FALSE(first->isSelected());
    EXPECT_FALSE(canvas.multipleProjectorsSelected());
}

TEST_F(ContextMenuTest, IdentifyAndAHeldButtonOpenNoMenu) {
    ProjectorWidget* widget = addToDocument(L"P1");
    canvas.setEnabledLayer(ProjectorLayer::Identify);
    rightClick(widget, QPointF(500, 300));
    EXPECT_EQ(activeMenu(), nullptr);

    canvas.setEnabledLayer(ProjectorLayer::Warp);
    // The title bar is brought into view before the pixel is computed. The events below are sent
    // by hand without rightClick(), so the test has to do this step itself.
    look(widget, titleBar(widget));
    const QPoint pixel = view->mapFromScene(widget->mapToScene(titleBar(widget)));
    // Left pressed, right pressed and released, then left released: each event carries the
    // buttons still down.
    const struct {
        QEvent::Type type;
        Qt::MouseButton button;
        Qt::MouseButtons held;
    } steps[] = {{QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton},
                 {QEvent::MouseButtonPress, Qt::RightButton, Qt::LeftButton | Qt::RightButton},
                 {QEvent::MouseButtonRelease, Qt::RightButton, Qt::LeftButton},
                 {QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton}};
    for (const auto& step : steps) {
        const QPointF global(view->viewport()->mapToGlobal(pixel));  // the scene finds items by it
        QMouseEvent event(step.type, QPointF(pixel), QPointF(pixel), global, step.button, step.held, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &event);
        EXPECT_EQ(activeMenu(), nullptr) << "a button is still held, or none was released";
    }
}

TEST_F(ContextMenuTest, TheColourSubmenuChecksTheCurrentColourAndSetsTheChosenOne) {
    ProjectorWidget* widget = addToDocument(L"P1");
    // The values used here match places in the submenu counted from one: 6 is Yellow, the sixth
    // name, and 3 is Cyan, the third.
    widget->setTestPatternColour(6);
    rightClick(widget, QPointF(500, 300));
    QMenu* menu = activeMenu();
    ASSERT_NE(menu, nullptr);
    QMenu* colours = entry(menu, kColour)->menu();
    ASSERT_NE(colours, nullptr);
    std::vector<std::string> names;
    std::vector<std::string> checked;
    for (QAction* action : colours->actions()) {
        names.push_back(action->text().toStdString());
        EXPECT_TRUE(action->isCheckable());
        EXPECT_FALSE(action->icon().isNull());
        if (action->isChecked())
            checked.push_back(action->text().toStdString());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Blue", "Green", "Cyan", "Red", "Magenta", "Yellow", "White"}));
    EXPECT_EQ(checked, std::vector<std::string>{"Yellow"});

    // The signal is overloaded, and the empty qOverload picks the form without arguments.
    QSignalSpy changed(&canvas, qOverload<>(&CanvasScene::showSelectedPointsColourChanged));
    // The action is triggered directly because its submenu is not open, so there is nothing on
    // screen to click. The outer menu stays open as a result and is closed by hand below.
    entry(colours, QStringLiteral("Cyan"))->trigger();
    EXPECT_EQ(widget->getTestPatternColour(), 3);
    EXPECT_EQ(changed.count(), 1);
    closeMenu();

    widget->setTestPatternColour(9);  // not in the table
    rightClick(widget, QPointF(500, 300));
    ASSERT_NE(activeMenu(), nullptr);
    // A value outside the table must leave the whole group unchecked rather than fall back to some
    // colour.
    for (QAction* action : entry(activeMenu(), kColour)->menu()->actions())
        EXPECT_FALSE(action->isChecked()) << action->text().toStdString();
}

TEST_F(ContextMenuTest, AddBlendAddsAnEdgeBlendAlongTheNearestEdge) {
    ProjectorWidget* widget = addToDocument(L"P1");
    configuration().setBlendMode(BlendModeManual);
    canvas.setEnabledLayer(ProjectorLayer::Blend);
    // Adding is switched on beforehand so that the check on the panel below shows the menu entry
    // ending it.
    canvas.setAddingEdgeBlend(true);
    // The point lies 120 raster points from the right edge, 600 from the top and bottom and 1800
    // from the left, so the new blend must run along x = 1920.
    rightClick(widget, QPointF(1800, 600));
    choose(activeMenu(), entry(activeMenu(), QStringLiteral("Add Blend")));
    ASSERT_EQ(blendOf(widget)->getEdgeBlendGraphics().size(), 1u);
    EXPECT_EQ(blendOf(widget)->getSelectedEdgeBlendGraphic(), blendOf(widget)->getEdgeBlendGraphics().front());
    EXPECT_FALSE(blendOf(widget)->getAddEdgeBlendPanel()->isVisible()) << "adding ends";
    for (const Point<double, 2>* p : widget->getSet()->getBlend()->getEdgeBlend(0)->getBlackCtrlPts())
        EXPECT_EQ(p->x, 1920) << "on the right edge";
}

TEST_F(ContextMenuTest, CustomDropOffCurveOpensTheDialogOfTheSelectedEdgeBlend) {
    ProjectorWidget* widget = addToDocument(L"P1");
    configuration().setBlendMode(BlendModeManual);
    canvas.setEnabledLayer(ProjectorLayer::Blend);
    addEdgeBlend(widget, QPointF(5, 600));
    // The click is in the middle of the raster while the blend was added at the left edge. The
    // dialog is then looked up by object name among the view's descendants.
    rightClick(widget, QPointF(960, 600));
    choose(activeMenu(), entry(activeMenu(), QStringLiteral("Custom Drop-off Curve...")));
    auto* dialog = view->findChild<DropOffDialog*>(QStringLiteral("dropOffDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(ContextMenuTest, InvertMaskOnTheBlendMaskPushesOneInvertMask) {
    ProjectorWidget* widget = addToDocument(L"P1");
    canvas.setEnabledLayer(ProjectorLayer::BlendMask);
    rightClick(widget, QPointF(500, 300));
    choose(activeMenu(), entry(activeMenu(), QStringLiteral("Invert Mask")));
    // Comparing the whole log shows that the inversion is one plain push without a surrounding
    // group, and that enabling the layer and opening the menu logged nothing.
    EXPECT_EQ(undoLog, std::vector<QString>{QStringLiteral("push Invert Mask")});
}

TEST_F(ContextMenuTest, ResetWarpPutsTheMovedPointsBack) {
    ProjectorWidget* widget = addToDocument(L"P1");
    WarpGraphic* warp = widget->getWarpGraphic();
    ASSERT_NE(warp, nullptr);
    look(widget);
    // Both ends are mapped before the press, with the view unmoved in between. The drag of 140 by
    // 100 raster points is 28 by 20 view pixels.
    const QPoint from = view->mapFromScene(widget->mapToScene(QPointF(960, 600)));
    const QPoint to = view->mapFromScene(widget->mapToScene(QPointF(1100, 700)));
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
    // The move states that the left button is still down although no button changed, which is what
    // makes it part of a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
    // The point is found by its original position, because its current one has just been changed
    // by the drag.
    const WarpGraphic::ControlPoint* centre = nullptr;
    for (const WarpGraphic::ControlPoint* point : warp->getControlPoints())
        if (point->getOriginalX() == 960 && point->getOriginalY() == 600)
            centre = point;
    ASSERT_NE(centre, nullptr);
    ASSERT_NE(QPointF(centre->getX(), centre->getY()), QPointF(960, 600)) << "moved by the drag";
    // Drops whatever the drag logged, so that the first entry looked at below comes from the
    // reset.
    undoLog.clear();

    rightClick(widget, QPointF(300, 900));
    choose(activeMenu(), entry(activeMenu(), QStringLiteral("Reset Warp")));
    ASSERT_FALSE(undoLog.empty());
    EXPECT_EQ(undoLog.front(), QStringLiteral("begin Reset Warp"));
    // The pointer was taken before the reset and is read after it, so the reset has to move the
    // existing control points back and must not replace them with new ones.
    EXPECT_EQ(QPointF(centre->getX(), centre->getY()), QPointF(960, 600));
}

TEST_F(ContextMenuTest, AMenuClosedWithoutAChoiceChangesNothingAndIsDeleted) {
    ProjectorWidget* widget = addToDocument(L"P1");
    canvas.setEnabledLayer(ProjectorLayer::Mask);
    rightClick(widget, QPointF(500, 300));
    // A QPointer turns null when its object is destroyed, which lets the test see the deletion
    // without touching freed memory.
    QPointer<QMenu> menu = activeMenu();
    ASSERT_FALSE(menu.isNull());
    // The group of colour actions is found as a child of the menu, so it must go together with it
    // and not pile up with each menu opened.
    QPointer<QActionGroup> colours = menu->findChild<QActionGroup*>();
    ASSERT_FALSE(colours.isNull());
    QTest::keyClick(menu, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(menu.isNull());
    EXPECT_TRUE(colours.isNull());
    EXPECT_TRUE(undoLog.empty());
    EXPECT_EQ(widget->getTestPatternColour(), ProjectorWidget::kDefaultTestPatternColour);
}

}  // namespace

/// An entry and the picture its icon shows.
struct IconCase {
    ProjectorLayer layer;
    const char* title;
    const char* picture;
};

TEST_F(ContextMenuTest, EntriesShowTheirPictures) {
    const IconCase cases[] = {
        {ProjectorLayer::Warp, "Projector Properties...\tCtrl+P", "projector_preview_16_black.png"},
        {ProjectorLayer::Warp, "Add Point\tAlt+Click", "add_point_16.png"},
        {ProjectorLayer::Warp, "Change Grid Size...\tCtrl+G", "warp_res_16.png"},
        {ProjectorLayer::Warp, "Reset Warp", "reset.png"},
        {ProjectorLayer::Warp, "Send Warp", "send_16.png"},
        {ProjectorLayer::Blend, "Add Blend", "blend_add_16.png"},
        {ProjectorLayer::Blend, "Delete Blend", "blend_delete_16.png"},
        {ProjectorLayer::Blend, "Custom Drop-off Curve...", "blend_dropoff_16.png"},
        {ProjectorLayer::BrightnessUniformity, "Create Polyline Boundary", "createPolyline.png"},
        {ProjectorLayer::BrightnessUniformity, "Create Polygon Boundary", "createPolygon.png"},
        {ProjectorLayer::BrightnessUniformity, "Change Global Intensity...\tCtrl+I", "globalbrightnessuniformity.png"},
    };
    ProjectorWidget* widget = addToDocument(L"P1");
    configuration().setBlendMode(BlendModeManual);
    // The two boundary entries among the cases exist only in this mode; the warp and blend cases
    // run with it switched on as well.
    widget->setBUMode(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const QImage picture(QStringLiteral(":/Plyra/Resources/") + QLatin1String(c.picture));
        // A picture that is missing from the resources loads as a null image of size 0 x 0 and
        // stops the test here. The check for a single colour then rules out a blank picture, with
        // which the comparison below would say little.
        ASSERT_EQ(picture.size(), QSize(16, 16));
        EXPECT_FALSE(PlyraTest::isOneColour(picture));
        canvas.setEnabledLayer(c.layer);
        rightClick(widget, QPointF(500, 300));
        QAction* action = entry(activeMenu(), QString::fromUtf8(c.title));
        ASSERT_NE(action, nullptr);
        // Images of different pixel formats do not compare equal even when they look the same, so
        // both sides are brought to one format first.
        EXPECT_EQ(action->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32),
                  picture.convertToFormat(QImage::Format_ARGB32));
        closeMenu();
    }

    // The submenu's picture takes the current colour, each colour entry its own: the key-green
    // squares of the drawings, read at their middles (bytes B, G, R, A).
    widget->setTestPatternColour(6);
    rightClick(widget, QPointF(500, 300));
    QAction* colours = entry(activeMenu(), kColour);
    ASSERT_NE(colours, nullptr);
    const QImage tinted = colours->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    // Each pixel takes four bytes, so this is row 4, pixel 4, 16 bytes into the row. Yellow reads
    // as blue 0, green 255, red 255 and opaque. The byte order named above is that of a
    // little-endian machine.
    const uchar* yellow = tinted.constScanLine(4) + 4 * 4;
    EXPECT_EQ(std::vector<int>(yellow, yellow + 4), (std::vector<int>{0, 255, 255, 255}));
    // Yellow is still the current colour here, so an entry tinted with the current colour instead
    // of its own would give blue 0 and red 255 and fail.
    const QImage cyan = entry(colours->menu(), QStringLiteral("Cyan"))
                            ->icon()
                            .pixmap(16, 16)
                            .toImage()
                            .convertToFormat(QImage::Format_ARGB32);
    const uchar* middle = cyan.constScanLine(8) + 8 * 4;
    EXPECT_EQ(std::vector<int>(middle, middle + 4), (std::vector<int>{255, 255, 0, 255}));
}

TEST_F(ContextMenuTest, Screenshot) {
    const QString folder = PlyraTest::screenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "the screenshot entry sets the folder";
    ProjectorWidget* widget = addToDocument(L"P1");
    configuration().setBlendMode(BlendModeManual);
    canvas.setEnabledLayer(ProjectorLayer::Blend);
    addEdgeBlend(widget, QPointF(5, 600));
    addEdgeBlend(widget, QPointF(1915, 600));
    ASSERT_EQ(blendOf(widget)->getEdgeBlendGraphics().size(), 2u);
    // rightClick() is not used in this test, because it would set the scale back to a fifth and
    // centre on the clicked point. At 0.4 the click at (960, 300) falls about 216 pixels left of
    // and 240 above the centre of the view, which leaves room for the menu to open inside it.
    view->setTransform(QTransform::fromScale(0.4, 0.4));
    view->centerOn(widget->mapToScene(QPointF(1500, 900)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    const QPoint pixel = view->mapFromScene(widget->mapToScene(QPointF(960, 300)));
    QTest::mousePress(view->viewport(), Qt::RightButton, {}, pixel);
    QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, pixel);
    QMenu* menu = activeMenu();
    ASSERT_NE(menu, nullptr);
    // The menu has to be on screen before its geometry is used and the picture taken, or the
    // picture could lack it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    // The menu is a window of its own with a geometry in screen coordinates. Mapping its corner
    // into the view gives the rectangle to cut from the picture of the view.
    const QRect inView(view->mapFromGlobal(menu->geometry().topLeft()), menu->size());
    EXPECT_TRUE(view->rect().contains(inView)) << "the menu lies over the view";
    const QImage picture = PlyraTest::takeScreenshot(view.get(), folder, "ProjectorContextMenu", {});
    ASSERT_FALSE(picture.isNull());
    EXPECT_FALSE(PlyraTest::isOneColour(picture.copy(inView)));
}

TEST_F(ContextMenuTest, MaskEntriesReachTheMaskLayerOfTheEnabledValue) {
    ProjectorWidget* widget = addToDocument(L"P1");
    auto* mask = dynamic_cast<MaskLayer*>(widget->getLayer(ProjectorLayer::Mask));
    auto* blendMask = dynamic_cast<MaskLayer*>(widget->getLayer(ProjectorLayer::BlendMask));
    ASSERT_TRUE(mask && blendMask);
    // The counts are compared with the ones before the click, so the test does not depend on how
    // many points a new mask has.
    const std::size_t maskPoints = mask->getMask()->getCtrlPts().size();
    const std::size_t blendMaskPoints = blendMask->getMask()->getCtrlPts().size();
    canvas.setEnabledLayer(ProjectorLayer::BlendMask);
    // The point lies on the top edge, a quarter of the way along it: 480 of 1920.
    rightClick(widget, QPointF(480, 0));
    choose(activeMenu(), entry(activeMenu(), kAddPoint));
    EXPECT_EQ(blendMask->getMask()->getCtrlPts().size(), blendMaskPoints + 1);
    EXPECT_EQ(mask->getMask()->getCtrlPts().size(), maskPoints);
    // Where the click landed, within the five raster pixels one view pixel covers here.
    EXPECT_NEAR(blendMask->rightClickPosition().x(), 480, 5);
    EXPECT_NEAR(blendMask->rightClickPosition().y(), 0, 5);
    EXPECT_EQ(mask->rightClickPosition(), QPointF()) << "only the enabled layer is told";
}

TEST_F(ContextMenuTest, ChangeGridSizeOpensTheDialogWhereTheMenuOpened) {
    ProjectorWidget* widget = addToDocument(L"P1");
    rightClick(widget, QPointF(500, 300));
    // rightClick() left the view centred on this point, so mapping it again gives the very pixel
    // that was clicked. That is why the global position can be compared exactly, while raster
    // positions need a tolerance.
    const QPoint pixel = view->mapFromScene(widget->mapToScene(QPointF(500, 300)));
    const QPointF screen = widget->getLayer(ProjectorLayer::Warp)->rightClickScreenPosition();
    EXPECT_EQ(screen, QPointF(view->viewport()->mapToGlobal(pixel)));
    choose(activeMenu(), entry(activeMenu(), QStringLiteral("Change Grid Size...\tCtrl+G")));
    QWidget* dialog = nullptr;
    // The dialog is a window, so it is searched by object name among the top-level widgets of the
    // application.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QStringLiteral("warpResolutionDialog"))
            dialog = top;
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(ContextMenuTest, ReturnAndEnterChooseTheHighlightedEntryNotTheSend) {
    ProjectorWidget* widget = addToDocument(L"P1");
    QSignalSpy sent(widget, &ProjectorWidget::sendToProj);
    // Return is the key of the main block and Enter the one of the keypad. "Send Warp" has Enter
    // as its shortcut, so an open menu must give the key to the highlighted entry instead of
    // firing the send.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key);
        rightClick(widget, QPointF(500, 300));
        QMenu* menu = activeMenu();
        ASSERT_NE(menu, nullptr);
        QAction* flip = entry(menu, QStringLiteral("Flip Vertically"));
        menu->setActiveAction(flip);
        // The spy watches an action of this menu, so its count is read before closeMenu() destroys
        // both.
        QSignalSpy flipped(flip, &QAction::triggered);
        QTest::keyClick(menu, key);
        EXPECT_EQ(flipped.count(), 1);
        EXPECT_EQ(sent.count(), 0);
        closeMenu();
    }
}

TEST_F(ContextMenuTest, ARightDragMovesNoWidget) {
    ProjectorWidget* widget = addToDocument(L"P1");
    look(widget, QPointF(500, 300));
    const QPoint from = view->mapFromScene(widget->mapToScene(QPointF(500, 300)));
    // 60 by 40 view pixels are 300 by 200 raster points here, far too much to pass for an unsteady
    // click.
    const QPoint to = from + QPoint(60, 40);
    const QPointF before = widget->pos();
    QTest::mousePress(view->viewport(), Qt::RightButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(to), QPointF(view->viewport()->mapToGlobal(to)),
                     Qt::NoButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    // Looked at while the button is still down, since the guide would be a sign of a drag in
    // progress. The flag gathers over the child items, and one visible guide is enough to fail.
    bool guideShown = false;
    for (QGraphicsItem* child : widget->childItems())
        guideShown |= dynamic_cast<SurfaceSnapGuide*>(child) && child->isVisible();
    EXPECT_FALSE(guideShown) << "no drag begins";
    QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, to);
    EXPECT_EQ(widget->pos(), before);
    EXPECT_EQ(widget->zValue(), 0);
}
