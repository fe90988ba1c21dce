/*
 * Checks the scene that lays projector widgets out on a grid of cells, together with the model,
 * undo stack, messages and device calls it works with. The fixture adds widgets in two ways: add()
 * puts one over a set the test owns, while addToDocument() goes through the model, so that the
 * configuration and the model's selection know the projector too. IdentificationTest builds on it
 * and records scene signals, slot selections and drawn markers, to compare their order and number.
 * One test runs this program again in a child process to measure peak memory.
 */
#include "PlyraMain/canvas/CanvasScene.h"
#include "PlyraMain/canvas/BlendLayer.h"
#include "PlyraMain/canvas/EdgeBlendGraphic.h"
#include "PlyraMain/canvas/IdentityLayer.h"
#include "PlyraMain/canvas/ProjectorWidget.h"
#include "PlyraMain/canvas/SurfaceSnapGuide.h"
#include "PlyraMain/shell/TestPatternDrawManager.h"
#include "PlyraMain/shell/PlyraModel.h"
#include "PlyraMain/shell/ProjectorSelection.h"
#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/blend/BrightnessUniformity.h"
#include "PlyraControl/blend/EdgeBlend.h"
#include "PlyraControl/patterns/AlignmentTestPattern.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/MemoryLocation.h"
#include "PlyraControl/document/PlyraManager.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/projector/PlyraProjector.h"
#include "PlyraUILogic/FlipConfigurationCommand.h"
#include "PlyraMain/canvas/BackgroundImageLayer.h"
#include "PlyraControl/warp/ForwardMap.h"
#include "PlyraControl/warp/WarpBackgroundImage.h"
#include "CanvasWorld.h"
#include "LogCapture.h"
#include "Screenshot.h"
#include "Common/HalvaneException.h"
#include "Common/Utf.h"
#include "FakeProjectors.h"
#include "ModalDialogAnswerer.h"
#include "SettingsSandbox.h"
#include "WaitUntil.h"
#include "Testing/FakeDeviceManager.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QScrollBar>
#include <QDialog>
#include <QThreadPool>
#include <QSignalSpy>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// A set stored at this position gets a free cell from the scene: four of them in a row take
// columns 0 to 3 of row 0.
const Point<int, 2> kFresh = PlyraControl::Set::DEFAULT_CANVAS_POSITION;

/// The canvas world with a canvas scene in its view, an application model and fake devices
/// for the sets the test adds; the scene's undo signals reach the world's stack.
class CanvasSceneTest : public PlyraTest::CanvasWorld {
protected:
    CanvasSceneTest() {
        manager.install();
        showWithUndo(&canvas);
    }
    // The undo stack and the view belong to the base class and outlive the members here. The
    // commands are dropped while the widgets and sets they may refer to still exist, and the view
    // lets go of the scene before the scene is destroyed.
    ~CanvasSceneTest() override {
        undoStack.clear();
        view->setScene(nullptr);
    }

    /// A new widget over a 1920 x 1080 set of projector `uid` stored at `stored`.
    ProjectorWidget* add(const std::wstring& uid, Point<int, 2> stored = kFresh) {
        PlyraTest::makeFakeProjectorDevice(manager, log, uid, uid);
        sets.push_back(std::make_unique<PlyraControl::Set>(PlyraProjectorUID(uid), Point<int, 2>(1920, 1080), uid,
                                                           Point<int, 2>(3, 3)));
        // Has to be stored before the widget is added, because addProjectorWidget() takes it as
        // the wanted cell and writes the cell it settles on back into the set.
        sets.back()->setCanvasPosition(stored);
        ProjectorWidget* widget = canvas.addProjectorWidget(sets.back().get());
        widget->setObjectName(QString::fromStdWString(uid));
        return widget;
    }
    /// A projector of the document, shown by the widget the model's announcement adds; an
    /// identifiable one has blending and reads its identity markers back into `drawings`.
    ProjectorWidget* addToDocument(const std::wstring& uid, bool identifiable = false) {
        PlatformTesting::FakeDevice* made = nullptr;
        if (identifiable) {
            auto fake = PlyraTest::makeIdentifiableProjectorDevice(manager, log, uid, uid);
            made = &fake.device;
            devices[uid] = made;
            drawings[uid] = fake.drawings;
        } else {
            made = &PlyraTest::makeFakeProjectorDevice(manager, log, uid, uid);
        }
        auto& device = *made;
        // The connection lasts for this one addition. If it were left in place, the next call
        // would connect a second time and the scene would be told twice about one projector.
        const auto connection =
            QObject::connect(&model, &PlyraModel::projectorAdded, &canvas, &CanvasScene::addProjectorWidget);
        const bool added = model.addProjector(new PlyraProjector(&device, &manager));  // the model takes it
        QObject::disconnect(connection);
        // Stays null when the projector was not added or has no widget. ADD_FAILURE records that
        // without ending the test, so the caller goes on with a null pointer.
        ProjectorWidget* widget = nullptr;
        if (!added || !canvas.getProjectorWidgetByUID(widget, PlyraProjectorUID(uid)))
            ADD_FAILURE() << "not added";
        else
            widget->setObjectName(QString::fromStdWString(uid));
        return widget;
    }
    PlyraControl::Configuration& configuration() { return *model.document->getConfiguration(); }
    /// The widget with the object name `name` among the scene's items.
    ProjectorWidget* widgetNamed(const QString& name) {
        // The scene may hold items of other kinds as well, which the cast turns into null and the
        // condition skips.
        for (QGraphicsItem* item : canvas.items())
            if (auto* widget = dynamic_cast<ProjectorWidget*>(item); widget && widget->objectName() == name)
                return widget;
        return nullptr;
    }
    /// The numbers the identity layers show, in the order the widgets were added.
    std::vector<QString> numbers() {
        // Going to Warp first makes the second call a real change of layer even when Identify is
        // already enabled. The canvas is left on Identify afterwards.
        canvas.setEnabledLayer(ProjectorLayer::Warp);
        canvas.setEnabledLayer(ProjectorLayer::Identify);
        std::vector<QString> shown;
        for (ProjectorWidget* widget : canvas.getProjectorWidgets())
            shown.push_back(dynamic_cast<IdentityLayer*>(widget->getLayer(ProjectorLayer::Identify))->getShownText());
        return shown;
    }
    /// Scale 1 again, told to the scene as a zoom tells it.
    void resetScale(double scale = 1) {
        // scale() multiplies into the present transform, so the old one is dropped first: two
        // calls with 0.5 leave a scale of 0.5, not 0.25. The scene follows through the signal, on
        // which it works out its cell size again.
        view->resetTransform();
        view->scale(scale, scale);
        Q_EMIT view->hasNewScale();
    }

    PlyraTest::SettingsSandbox settings;
    std::shared_ptr<PlatformTesting::FakeCallLog> log = std::make_shared<PlatformTesting::FakeCallLog>();
    PlatformTesting::FakeDeviceManager manager;
    PlyraModel model;
    std::vector<std::unique_ptr<PlyraControl::Set>> sets;                           // outlive the widgets of the scene
    std::map<std::wstring, PlatformTesting::FakeDevice*> devices;                   // the identifiable ones
    std::map<std::wstring, std::shared_ptr<PlyraTest::MarkerDrawingLog>> drawings;  // by projector UID
    // Declared last and therefore destroyed first, while the model, the sets and the device
    // manager still exist.
    CanvasScene canvas{view.get(), &model};
};

// One row gives the positions stored in the sets, then the cell and the number expected for each
// widget, all in the order of adding.
struct PlacementCase {
    const char* name;
    std::vector<Point<int, 2>> stored;
    std::vector<QPoint> cells;
    std::vector<QString> numbers;
};

// A set keeps its stored cell when that is free, and columns may be negative. In the second row
// the first set holds (2, 1), so the other one goes to (0, 0); that cell comes earlier in reading
// order, which makes the numbers 2 and 1 in the order of adding.
TEST_F(CanvasSceneTest, PlacesEachSetOnAFreeCellAndNumbersThemInReadingOrder) {
    const PlacementCase cases[] = {
        {"never placed", {Point<int, 2>(0, 0), kFresh}, {{0, 0}, {1, 0}}, {"1", "2"}},
        {"two at one cell", {Point<int, 2>(2, 1), Point<int, 2>(2, 1)}, {{2, 1}, {0, 0}}, {"2", "1"}},
        {"four fresh", {kFresh, kFresh, kFresh, kFresh}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {"1", "2", "3", "4"}},
        {"kept below row 0", {Point<int, 2>(-1, 2), kFresh}, {{-1, 2}, {0, 0}}, {"2", "1"}},
    };
    // Counts on across the rows, because removing a widget removes neither its fake device nor its
    // set, and a UID must not come up twice.
    int projector = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (ProjectorWidget* widget : canvas.getProjectorWidgets())
            canvas.removeProjectorWidget(*widget->getUID());
        std::vector<ProjectorWidget*> added;
        for (const auto& stored : c.stored)
            added.push_back(add(L"P" + std::to_wstring(++projector), stored));
        ASSERT_EQ(canvas.getProjectorWidgets(), added);
        for (size_t i = 0; i < added.size(); ++i) {
            EXPECT_EQ(added[i]->getIndex(), c.cells[i]) << i;
            // The sets of earlier rows are still in the vector, so those of this row are its last
            // entries. In the second row there are four sets and two widgets, and the first
            // widget's set is at index 4 - 2 + 0 = 2.
            const Point<int, 2> stored = sets[sets.size() - added.size() + i]->getCanvasPosition();
            EXPECT_EQ(QPoint(stored[0], stored[1]), c.cells[i]) << i;
            EXPECT_TRUE(canvas.isIndexOccupied(c.cells[i])) << i;
        }
        EXPECT_EQ(numbers(), c.numbers);
    }
}

// The cell decides the number, not the order of adding. P4 at (0, 1) still comes after the three
// widgets of row 0. Once P1 is at (1, 1) the reading order is P2, P3, P4, P1, so the numbers in
// the order of adding are 4, 1, 2, 3.
TEST_F(CanvasSceneTest, AWidgetMovedToTheNextRowIsNumberedAfterRowZero) {
    for (int i = 1; i <= 4; ++i)
        add(L"P" + std::to_wstring(i));
    ProjectorWidget* last = widgetNamed("P4");
    ASSERT_NE(last, nullptr);
    last->setIndex(0, 1);
    canvas.updateGrid();
    EXPECT_FALSE(canvas.isIndexOccupied(QPoint(3, 0)));
    EXPECT_TRUE(canvas.isIndexOccupied(QPoint(0, 1)));
    EXPECT_EQ(numbers(), (std::vector<QString>{"1", "2", "3", "4"}));
    widgetNamed("P1")->setIndex(1, 1);
    canvas.updateGrid();
    EXPECT_EQ(numbers(), (std::vector<QString>{"4", "1", "2", "3"}));
}

// At scale 1 a cell is the raster of 1920 x 1080 plus 55 and 90. At half scale these margins
// double in scene units to 110 and 180, which keeps them the same size on the screen and gives
// 2030 x 1260.
TEST_F(CanvasSceneTest, CellsFitTheLargestWidgetWithMarginsOfConstantScreenSize) {
    ProjectorWidget* widget = add(L"P1");
    resetScale();
    EXPECT_EQ(canvas.getGridCellSize(), QSizeF(1975, 1170));
    // The scene begins 58.5 above row 0, a twentieth of the cell height, which makes it 1170 +
    // 58.5 = 1228.5 high.
    EXPECT_EQ(canvas.sceneRect(), QRectF(0, -58.5, 1975, 1228.5));
    EXPECT_EQ(canvas.getScenePosFromIndex(QPoint(2, -1)), QPointF(3950, -1170));

    QSignalSpy sizeChanged(&canvas, &CanvasScene::gridCellSizeChanged);
    resetScale(0.5);
    EXPECT_EQ(canvas.getGridCellSize(), QSizeF(2030, 1260));
    EXPECT_EQ(sizeChanged.count(), 1);
    // Telling the scene the same scale again, or asking it directly to work the size out, yields
    // the size it has, and then it sends no signal.
    resetScale(0.5);
    canvas.updateGridCellSize();
    EXPECT_EQ(sizeChanged.count(), 1);
    // The widget centres itself in the new cell.
    EXPECT_EQ(widget->mapToScene(widget->getContentBounds().center()), QPointF(1015, 630));

    resetScale();
    add(L"P2");
    // Adding a widget can fit the view to the grown scene and so change the scale. It is set to 1
    // again before the sizes are compared.
    resetScale();
    EXPECT_EQ(canvas.sceneRect(), QRectF(0, -58.5, 2 * 1975, 1228.5));
}

// The cell size does not depend on a widget being present: it stays when the last one goes,
// whereas the scene rectangle follows the cells in use. Each removal asks for the undo history to
// be cleared.
TEST_F(CanvasSceneTest, RemovingAProjectorKeepsTheCellAndClearsTheUndoHistory) {
    add(L"P1");
    add(L"P2", Point<int, 2>(1, 2));
    resetScale();
    // Without a command on the stack, the count of 0 after the removal would prove nothing.
    undoStack.push(new QUndoCommand("edit"));
    QSignalSpy reset(&canvas, &CanvasScene::resetUndoStack);
    QSignalSpy sizeChanged(&canvas, &CanvasScene::gridCellSizeChanged);

    canvas.removeProjectorWidget(PlyraProjectorUID(L"P2"));
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(undoStack.count(), 0);
    EXPECT_EQ(widgetNamed("P2"), nullptr);
    EXPECT_FALSE(canvas.isIndexOccupied(QPoint(1, 2)));
    // P2 had stretched the scene to column 1 and row 2; without it the scene is back to the one
    // cell of P1.
    EXPECT_EQ(canvas.sceneRect(), QRectF(0, -58.5, 1975, 1228.5));
    EXPECT_EQ(numbers(), (std::vector<QString>{"1"}));

    canvas.removeProjectorWidget(PlyraProjectorUID(L"P1"));
    EXPECT_TRUE(canvas.getProjectorWidgets().empty());
    EXPECT_TRUE(canvas.items().isEmpty());
    // An empty canvas keeps the last cell size and the extent of one cell.
    EXPECT_EQ(canvas.getGridCellSize(), QSizeF(1975, 1170));
    EXPECT_EQ(canvas.sceneRect(), QRectF(0, -58.5, 1975, 1228.5));
    EXPECT_EQ(sizeChanged.count(), 0);
    EXPECT_EQ(reset.count(), 2);
}

// Halves go up, not away from zero: 2.5 cells give 3, but -0.5 gives 0 and -1.5 gives -1, where
// std::round would give -1 and -2. A position one unit short of three cells still belongs to
// column 3.
TEST_F(CanvasSceneTest, ScenePositionsRoundToTheNearestCellCornerHalvesUp) {
    add(L"P1");
    resetScale();
    const double w = 1975, h = 1170;
    const struct {
        QPointF position;
        QPoint cell;
    } cases[] = {
        {{0.5 * w, 0.5 * h}, {1, 1}}, {{-0.5 * w, 0}, {0, 0}},        {{0.49 * w, 0}, {0, 0}},
        {{-0.51 * w, 0}, {-1, 0}},    {{2.5 * w, -1.5 * h}, {3, -1}}, {{3 * w - 1, 2 * h + 1}, {3, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position.x() << ", " << c.position.y());
        EXPECT_EQ(canvas.getIndexFromScenePos(c.position), c.cell);
    }
}

TEST_F(CanvasSceneTest, ModesReachEveryWidgetAndEachNewOne) {
    QSignalSpy keystone(&canvas, &CanvasScene::keystoneModeChanged);
    // The mode is off from the start, so this is no change and sends no signal; neither does the
    // second of the two calls with true.
    canvas.setKeystoneMode(false);
    EXPECT_EQ(keystone.count(), 0);
    canvas.setKeystoneMode(true);
    canvas.setKeystoneMode(true);
    ASSERT_EQ(keystone.count(), 1);
    EXPECT_TRUE(keystone.at(0).at(0).toBool());

    QSignalSpy adding(&canvas, &CanvasScene::addingEdgeBlendChanged);
    canvas.setAddingEdgeBlend(true);
    ASSERT_EQ(adding.count(), 1);
    EXPECT_FALSE(adding.at(0).at(0).toBool());

    canvas.setSpringMode(true);
    QSignalSpy sizeChanged(&canvas, &CanvasScene::gridCellSizeChanged);
    canvas.setOffsetLabels(true);
    EXPECT_EQ(sizeChanged.count(), 1);
    canvas.setEnabledLayer(ProjectorLayer::Mask);

    // Four signals write into one list, because separate spies would count them but not show their
    // order among each other.
    std::vector<std::string> announced;
    QObject::connect(&canvas, &CanvasScene::setActiveLayer,
                     [&](ProjectorLayer layer) { announced.push_back("layer " + std::to_string(layerBits(layer))); });
    QObject::connect(&canvas, &CanvasScene::springModeChanged,
                     [&](bool on) { announced.push_back(std::string("spring ") + (on ? "on" : "off")); });
    QObject::connect(&canvas, &CanvasScene::offsetLabelsChanged,
                     [&](bool on) { announced.push_back(std::string("labels ") + (on ? "on" : "off")); });
    QObject::connect(&canvas, &CanvasScene::keystoneModeChanged,
                     [&](bool on) { announced.push_back(std::string("keystone ") + (on ? "on" : "off")); });
    // Building a new widget's layers puts the canvas back on Warp; then the modes follow.
    add(L"P1");
    EXPECT_EQ(canvas.getEnabledLayer(), ProjectorLayer::Warp);
    EXPECT_EQ(announced, (std::vector<std::string>{"layer 1", "spring on", "labels on", "keystone on"}));

    QSignalSpy enabled(&canvas, &CanvasScene::enabledLayerChanged);
    QSignalSpy ribbon(&model, &PlyraModel::ribbonNeedsUpdate);
    canvas.setEnabledLayer(ProjectorLayer::Blend);
    EXPECT_EQ(canvas.getEnabledLayer(), ProjectorLayer::Blend);
    EXPECT_EQ(enabled.count(), 1);
    EXPECT_EQ(ribbon.count(), 1);
    // No identification is running, and in that state layerBeforeIdentify holds Identify. Choosing
    // a layer by hand does not store the layer left behind here.
    EXPECT_EQ(canvas.layerBeforeIdentify, ProjectorLayer::Identify);
}

// The projectors are added through the document, because the selection on the canvas has to show
// up in the model's projector selection as well.
TEST_F(CanvasSceneTest, SelectsOneOrAllWidgets) {
    ProjectorWidget* first = addToDocument(L"P1");
    ProjectorWidget* second = addToDocument(L"P2");
    ProjectorWidget* third = addToDocument(L"P3");
    canvas.selectAllProjectors();
    EXPECT_EQ(canvas.selectedProjectorWidgets(), (std::vector<ProjectorWidget*>{first, second, third}));
    EXPECT_EQ(model.getProjectorSelection()->getListSelectedProjectors().size(), 3u);
    EXPECT_TRUE(canvas.multipleProjectorsSelected());
    canvas.exclusivelySelect(second);
    EXPECT_EQ(canvas.selectedProjectorWidgets(), (std::vector<ProjectorWidget*>{second}));
    EXPECT_FALSE(canvas.multipleProjectorsSelected());
    ProjectorWidget* found = nullptr;
    EXPECT_TRUE(canvas.getProjectorWidgetByUID(found, PlyraProjectorUID(L"P3")));
    EXPECT_EQ(found, third);
    // A lookup that fails returns false and leaves the pointer it was given as it was, here still
    // at P3.
    EXPECT_FALSE(canvas.getProjectorWidgetByUID(found, PlyraProjectorUID(L"P9")));
    EXPECT_EQ(found, third);
}

struct FlipCase {
    const char* name;
    BlendMode mode;
    std::vector<const char*> selected;
    bool vertical;
};

// A single macro command is pushed per call, with one child for each selected projector. With
// nothing selected it is pushed too and has no children. The children flip the blend along with
// the warp when the blend mode is manual.
TEST_F(CanvasSceneTest, AFlipOfTheSelectionIsOneUndoStep) {
    const FlipCase cases[] = {
        {"nothing selected", BlendModePlanar, {}, true},
        {"two selected, planar", BlendModePlanar, {"P1", "P3"}, true},
        {"two selected, manual blend", BlendModeManual, {"P2", "P3"}, false},
    };
    addToDocument(L"P1");
    addToDocument(L"P2");
    addToDocument(L"P3");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        configuration().setBlendMode(c.mode);
        // Every widget is set explicitly to selected or not selected, so that nothing carries over
        // from the row before.
        for (ProjectorWidget* widget : canvas.getProjectorWidgets())
            widget->setSelected(std::find_if(c.selected.begin(), c.selected.end(), [&](const char* name) {
                                    return widget->objectName() == name;
                                }) != c.selected.end());
        // Emptied after the blend mode and the selection are set up, so that command 0 is the flip
        // itself.
        undoStack.clear();
        c.vertical ? canvas.flipConfigurationVert() : canvas.flipConfigurationHoriz();
        ASSERT_EQ(undoStack.count(), 1);
        const QUndoCommand* macro = undoStack.command(0);
        EXPECT_EQ(macro->text(), "Flip Configuration");
        ASSERT_EQ(macro->childCount(), static_cast<int>(c.selected.size()));
        for (int i = 0; i < macro->childCount(); ++i) {
            const auto* flip = dynamic_cast<const FlipConfigurationCommand*>(macro->child(i));
            ASSERT_NE(flip, nullptr);
            EXPECT_EQ(flip->includesBlend(), c.mode == BlendModeManual);
            EXPECT_EQ(flip->isVertical(), c.vertical);
            EXPECT_EQ(flip->isHorizontal(), !c.vertical);
        }
    }
}

// The second projector starts at (1, 0). Moving it to (0, 1) in manual mode changes the cell but
// no planar position, and setting that cell again in planar mode is no move. Going back to (1, 0)
// is the one step that counts.
TEST_F(CanvasSceneTest, ANewCellInPlanarBlendRecalculatesThePlanarPositionsOnce) {
    ProjectorWidget* first = addToDocument(L"P1");
    ProjectorWidget* second = addToDocument(L"P2");
    ASSERT_NE(second, nullptr);
    QSignalSpy blendChanged(&model, &PlyraModel::blendChanged);

    configuration().setBlendMode(BlendModeManual);
    second->setIndex(0, 1);
    EXPECT_EQ(blendChanged.count(), 0);

    configuration().setBlendMode(BlendModePlanar);
    second->setIndex(0, 1);
    EXPECT_EQ(blendChanged.count(), 0) << "its own cell again";
    second->setIndex(1, 0);
    EXPECT_EQ(blendChanged.count(), 1);
    // Side by side, the two blends take the left and the right half of the planar canvas.
    const auto left = first->getSet()->getBlend()->getPlanarBlendPosition();
    const auto right = second->getSet()->getBlend()->getPlanarBlendPosition();
    // Neither blend spans the whole width from 0 to 1: the left one starts before the right one
    // and ends short of 1, and the right one starts after 0.
    EXPECT_LT(left.left, right.left);
    EXPECT_GT(right.left, 0.0);
    EXPECT_LT(left.right, 1.0);
}

/// Two identifiable projectors of the document on the canvas, the first selected, the
/// configuration's memory location at (3, 4, 5).
class IdentificationTest : public CanvasSceneTest {
protected:
    IdentificationTest() {
        first = addToDocument(L"P1", true);
        second = addToDocument(L"P2", true);
        // This location means slot 3 for the warp and slot 4 for the blend, so expectSelections(3,
        // 4) recognises the return to it.
        configuration().setMemoryLocation(PlyraControl::MemoryLocation(3, 4, 5, L"Stored"));
        canvas.exclusivelySelect(first);
        canvas.setEnabledLayer(ProjectorLayer::Mask);
        // Three signals share one list, so that their order can be compared. The numbers are layer
        // bits: in the expectations 1 is Warp, 2 Blend, 4 Mask and 16 Identify.
        QObject::connect(&canvas, &CanvasScene::layerVisibilityChanged, [this](ProjectorLayer layer, bool visible) {
            events.push_back("visible " + std::to_string(layerBits(layer)) + (visible ? " on" : " off"));
        });
        QObject::connect(&canvas, &CanvasScene::identityMarkersChanged, [this] { events.push_back("markers"); });
        QObject::connect(&canvas, &CanvasScene::enabledLayerChanged, [this](ProjectorLayer layer) {
            events.push_back("enabled " + std::to_string(layerBits(layer)));
        });
        // Runs last, so that a test starts without the calls and drawings that adding and
        // selecting the projectors caused.
        forgetCalls();
    }
    /// Forgets the scene's events, the devices' calls and their drawings.
    void forgetCalls() {
        events.clear();
        log->clear();
        for (const auto& entry : drawings)
            entry.second->clear();
    }
    /// Both projectors were told to select these slots for warp and blend, once each.
    void expectSelections(int warp, int blend) const {
        for (const wchar_t* uid : {L"P1", L"P2"}) {
            SCOPED_TRACE(QString::fromWCharArray(uid).toStdString());
            // Comparing with a list of one element also catches a missing call, a repeated one and
            // a detour through another slot.
            EXPECT_EQ(warpSelections(uid), std::vector<int>{warp});
            EXPECT_EQ(blendSelections(uid), std::vector<int>{blend});
        }
    }
    /// The slots `uid`'s device was told to select through `operation`, in order (-2 is the
    /// disabled slot).
    std::vector<int> selections(const std::wstring& uid, const std::wstring& operation) const {
        // std::stol reads the number at the start of the logged arguments, so the slot has to be
        // the first of them; a call logged without a number there would make it throw.
        std::vector<int> slots;
        for (const auto& call : log->calls())
            if (call.device == uid && call.operation == operation)
                slots.push_back(static_cast<int>(std::stol(call.arguments)));
        return slots;
    }
    std::vector<int> warpSelections(const std::wstring& uid) const { return selections(uid, L"selectWarp"); }
    std::vector<int> blendSelections(const std::wstring& uid) const { return selections(uid, L"selectBlend"); }
    // Works for projectors added as identifiable, since the others have no entry in the map and
    // at() throws for them.
    std::vector<PlyraTest::DrawnMarker> markers(const std::wstring& uid) { return drawings.at(uid)->markers(); }

    ProjectorWidget* first = nullptr;
    ProjectorWidget* second = nullptr;
    std::vector<std::string> events;
};

using Markers = std::vector<PlyraTest::DrawnMarker>;

struct IdentifyCase {
    const char* name;
    const wchar_t* failingWarp;  // the projector whose warp selection fails; null for none
};

// Both rows go through a whole identification and back, and the second shows that a projector
// refusing a slot is reported without stopping anything. The row begins and ends on Mask, so the
// next one starts from the same layer.
TEST_F(IdentificationTest, StartsOnTheDisabledLocationWithNumberedMarkersAndEndsOnTheStoredOne) {
    const IdentifyCase cases[] = {{"every projector answers", nullptr}, {"P1 fails its warp selection", L"P1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The row before ended with the second projector selected, and the highlighted marker
        // depends on the selection.
        canvas.exclusivelySelect(first);
        if (c.failingWarp)
            devices.at(c.failingWarp)
                ->script(L"WarpInterface", L"selectWarp")
                .throws(HalvaneException(L"The warp slot cannot be selected."));
        // Comes after the selection and the scripted failure, so that the events and drawings
        // compared below stem from the toggling alone.
        forgetCalls();
        PlyraTest::LogCapture capture("Plyra.PlyraModel");

        canvas.toggleIdentifyProjectors();
        EXPECT_EQ(canvas.layerBeforeIdentify, ProjectorLayer::Mask);
        EXPECT_EQ(canvas.getEnabledLayer(), ProjectorLayer::Identify);
        // Identify is enabled first, then Mask, the layer left behind, is made visible, and the
        // markers come last.
        EXPECT_EQ(events, (std::vector<std::string>{"enabled 16", "visible 4 on", "markers"}));
        // The log records the attempt, so the failing projector counts as well: P1 is asked once
        // for each slot, and its failed warp does not keep it from being asked for the blend.
        expectSelections(-2, -2);
        EXPECT_EQ(capture.contains("Error selecting warp."), c.failingWarp != nullptr);
        EXPECT_FALSE(capture.contains("Error selecting blend."));
        if (c.failingWarp) {
            // The projector that did not take the disabled location is named, with its words.
            ASSERT_EQ(messages.messages().size(), 1u);
            EXPECT_EQ(messages.messages()[0].kind, int(HVLCriticalMessage));
            EXPECT_EQ(messages.messages()[0].title, "Error");
            EXPECT_EQ(messages.messages()[0].text.toStdString(),
                      "Plyra was unable to select the memory location \"Disabled\" on the following:<p> <ul><li>" +
                          Common::wideToUtf8(configuration().getSet(PlyraProjectorUID(c.failingWarp))->getName()) +
                          ": The warp slot cannot be selected.</li></ul><p>");
            messages.clear();
        }
        EXPECT_TRUE(messages.messages().empty());
        // The selected widget's projector shows the highlighted box.
        EXPECT_EQ(markers(L"P1"), (Markers{{L"1", 2}}));
        // The second number tells the box colour: 2 is the highlighted box, 0 the plain one.
        EXPECT_EQ(markers(L"P2"), (Markers{{L"2", 0}}));

        // A new selection draws on both projectors, as one loses the highlight and the other gains
        // it. The logs were not cleared in between, so the earlier drawing is still the first
        // entry.
        canvas.exclusivelySelect(second);
        EXPECT_EQ(markers(L"P1"), (Markers{{L"1", 2}, {L"1", 0}}));
        EXPECT_EQ(markers(L"P2"), (Markers{{L"2", 0}, {L"2", 2}}));

        // The script has to go before identification ends, or selecting the stored location would
        // fail on P1 as well and bring up a second message.
        if (c.failingWarp)
            devices.at(c.failingWarp)->script(L"WarpInterface", L"selectWarp").reset();
        forgetCalls();
        canvas.toggleIdentifyProjectors();
        EXPECT_EQ(canvas.layerBeforeIdentify, ProjectorLayer::Identify);
        EXPECT_EQ(canvas.getEnabledLayer(), ProjectorLayer::Mask);
        // On the way back the markers are announced before the layer changes and once more after
        // it, so they are taken off while Identify is still enabled.
        EXPECT_EQ(events, (std::vector<std::string>{"markers", "enabled 4", "markers"}));
        expectSelections(3, 4);
        EXPECT_TRUE(messages.messages().empty());
        // Outside identification the markers are taken off, not drawn again.
        for (const wchar_t* uid : {L"P1", L"P2"}) {
            EXPECT_TRUE(markers(uid).empty());
            EXPECT_GT(drawings.at(uid)->clears(), 0);
        }
    }
}

// Enabling Identify as a layer shows it on the canvas without selecting any slot on P1 or
// remembering a layer. Only the toggle does that, and any other layer chosen afterwards ends it as
// a second toggle would.
TEST_F(IdentificationTest, ChoosingALayerEndsItButChoosingIdentifyDoesNotStartIt) {
    canvas.setEnabledLayer(ProjectorLayer::Identify);
    EXPECT_EQ(canvas.layerBeforeIdentify, ProjectorLayer::Identify);
    EXPECT_TRUE(warpSelections(L"P1").empty());
    EXPECT_TRUE(blendSelections(L"P1").empty());
    EXPECT_EQ(events, std::vector<std::string>{"enabled 16"});

    canvas.setEnabledLayer(ProjectorLayer::Warp);
    canvas.toggleIdentifyProjectors();
    forgetCalls();
    // Warp is the remembered layer at this point, but the layer chosen here wins: the canvas goes
    // to Blend and the stored slots are selected again.
    canvas.setEnabledLayer(ProjectorLayer::Blend);
    EXPECT_EQ(canvas.layerBeforeIdentify, ProjectorLayer::Identify);
    EXPECT_EQ(events, (std::vector<std::string>{"markers", "enabled 2"}));
    expectSelections(3, 4);
}

TEST_F(IdentificationTest, AProjectorLeftOnTheDisabledLocationWhenItEndsIsNamed) {
    canvas.toggleIdentifyProjectors();
    ASSERT_TRUE(messages.messages().empty());
    // The words contain markup characters, and the message is built as rich text. They are
    // compared with the text as shown, so they have to reach the reader literally and not as
    // formatting.
    const std::wstring words = L"Json response contained Error tag: {\"message\":\"<b>locked</b> & busy\"}";
    devices.at(L"P2")->script(L"BlendingInterface", L"selectBlend").throws(HalvaneParseException(words));
    forgetCalls();
    canvas.setEnabledLayer(ProjectorLayer::Blend);
    // Identification ends all the same; the other projector takes the stored location back.
    EXPECT_EQ(canvas.layerBeforeIdentify, ProjectorLayer::Identify);
    EXPECT_EQ(canvas.getEnabledLayer(), ProjectorLayer::Blend);
    // One failing call holds up neither the other projector nor the other slot: P1 takes blend
    // slot 4, and P2 still takes warp slot 3.
    EXPECT_EQ(blendSelections(L"P1"), std::vector<int>{4});
    EXPECT_EQ(warpSelections(L"P2"), std::vector<int>{3});
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].kind, int(HVLCriticalMessage));
    EXPECT_EQ(messages.messages()[0].title, "Error");
    const QString shown = messages.messages()[0].shownText();
    EXPECT_TRUE(shown.startsWith("Plyra was unable to select the memory location \"Stored\" on the following:"))
        << shown.toStdString();
    const auto name = [this](const wchar_t* uid) {
        return QString::fromStdWString(configuration().getSet(PlyraProjectorUID(uid))->getName());
    };
    EXPECT_TRUE(shown.contains(name(L"P2") + ": " + QString::fromStdWString(words))) << shown.toStdString();
    // The projector that took the location back must not appear in the list of failures.
    EXPECT_FALSE(shown.contains(name(L"P1"))) << shown.toStdString();
}

TEST_F(IdentificationTest, AWidgetAddedMeanwhileEndsItAndTheCanvasEditsWarp) {
    canvas.toggleIdentifyProjectors();
    forgetCalls();
    // Building a widget's layers puts the canvas on Warp, which ends identification first.
    ProjectorWidget* third = addToDocument(L"P3", true);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(canvas.getEnabledLayer(), ProjectorLayer::Warp);
    EXPECT_EQ(canvas.layerBeforeIdentify, ProjectorLayer::Identify);
    // This looks at P1 and P2, the projectors that were being identified; both leave the disabled
    // slots for the stored ones.
    expectSelections(3, 4);
    ASSERT_FALSE(events.empty());
    // Only the first event is fixed here: the markers come off before the layer changes that the
    // new widget brings.
    EXPECT_EQ(events.front(), "markers");
    const auto* identity = dynamic_cast<IdentityLayer*>(third->getLayer(ProjectorLayer::Identify));
    ASSERT_NE(identity, nullptr);
    // The newcomer must not be left with its identity layer on after identification has ended.
    EXPECT_FALSE(identity->isEnabled());
}

/// Drags `widget` by its title bar over `cells` columns to the right in the view and drops it.
void dragByTitleBar(CanvasView& view, CanvasScene& canvas, ProjectorWidget* widget, int cells) {
    const QRectF bounds = widget->boundingRect();
    // The grip lies halfway between the top edge of the whole widget and the top of its rubber
    // band rectangle, which is the height of the title bar.
    const QPointF grip(widget->getContentBounds().center().x(), (bounds.top() + widget->getRubberBandRect().top()) / 2);
    const QPointF from = widget->mapToScene(grip);
    const QPoint start = view.mapFromScene(from);
    // The distance is counted in cells of scene units, and mapping both ends to the view brings in
    // the current zoom.
    const QPoint end = view.mapFromScene(from + QPointF(cells * canvas.getGridCellSize().width(), 0));
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, start);
    // A move with the button held, as the window system sends it while dragging.
    for (const QPoint& at : {(start + end) / 2, end}) {
        QMouseEvent move(QEvent::MouseMove, at, view.viewport()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &move);
    }
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, end);
}

TEST_F(CanvasSceneTest, WidgetsMoveByDragAndDropIntoFreeCellsOnly) {
    ProjectorWidget* first = addToDocument(L"P1");
    addToDocument(L"P2");
    ProjectorWidget* third = addToDocument(L"P3");
    // The mouse events take positions in the viewport, so all title bars and target cells have to
    // lie within the visible part.
    view->zoomToFit(canvas.sceneRect());
    // In planar mode a new cell leads to blendChanged, which makes it a witness for whether a drop
    // recorded a move.
    configuration().setBlendMode(BlendModePlanar);
    QSignalSpy moved(&canvas, &CanvasScene::projectorsLocationChanged);
    QSignalSpy blendChanged(&model, &PlyraModel::blendChanged);
    const QPointF firstAt = first->pos(), thirdAt = third->pos();

    // The first one aimed at the second's cell: both stay where they were.
    first->setSelected(true);
    // The two selected widgets move together by one column. P3 could have gone to the free column
    // 3, but P1 would land on P2 in column 1, and one taken target sends the whole selection back.
    third->setSelected(true);
    dragByTitleBar(*view, canvas, first, 1);
    EXPECT_EQ(first->getIndex(), QPoint(0, 0));
    EXPECT_EQ(third->getIndex(), QPoint(2, 0));
    EXPECT_EQ(first->pos(), firstAt);
    EXPECT_EQ(third->pos(), thirdAt);
    // The end of a drag is announced even when no widget changed its cell.
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(blendChanged.count(), 0) << "their own cells again record nothing";

    canvas.exclusivelySelect(third);
    dragByTitleBar(*view, canvas, third, 1);
    EXPECT_EQ(third->getIndex(), QPoint(3, 0));
    const Point<int, 2> stored = third->getSet()->getCanvasPosition();
    EXPECT_EQ(QPoint(stored[0], stored[1]), QPoint(3, 0));
    EXPECT_FALSE(canvas.isIndexOccupied(QPoint(2, 0)));
    EXPECT_TRUE(canvas.isIndexOccupied(QPoint(3, 0)));
    EXPECT_EQ(moved.count(), 2);
    EXPECT_EQ(blendChanged.count(), 1);
    // The scene reaches from column 0 to column 3 and so counts four columns, although column 2 is
    // now empty.
    EXPECT_EQ(canvas.sceneRect().width(), 4 * canvas.getGridCellSize().width());
}

/// A canvas whose selection of a memory location fails as a whole.
class FailingSelectionCanvas : public CanvasScene {
public:
    using CanvasScene::CanvasScene;

protected:
    // Overrides the step that selects the disabled location when identification starts, so the
    // exception ends the whole job and is not gathered per projector like a device's failure.
    void selectMemoryEverywhere(const PlyraControl::MemoryLocation&) override {
        throw HalvaneException(L"The projectors could not be reached.");
    }
};

TEST_F(CanvasSceneTest, AFailureOfTheIdentificationJobIsShownAfterIt) {
    FailingSelectionCanvas failing(view.get(), &model);
    view->setScene(&failing);
    failing.setEnabledLayer(ProjectorLayer::Blend);
    failing.toggleIdentifyProjectors();
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].title, "Error");
    EXPECT_EQ(messages.messages()[0].text, "The projectors could not be reached.");
    // What was set before the failure stays: identification is on.
    EXPECT_EQ(failing.layerBeforeIdentify, ProjectorLayer::Blend);
    EXPECT_EQ(failing.getEnabledLayer(), ProjectorLayer::Identify);
    // The other canvas is destroyed at the end of this test, so the view is given the fixture's
    // scene again first.
    view->setScene(&canvas);
}

// The layer switches to Warp when a picture is really taken. An unknown projector and an image
// that cannot be shown both leave the canvas on Mask; the 2 x 2 PNG for P1 then makes the change.
TEST_F(CanvasSceneTest, AWarpBackgroundImageGoesToItsWidgetAndEnablesWarp) {
    add(L"P1");
    canvas.setEnabledLayer(ProjectorLayer::Mask);
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    const std::string png = bytes.toBase64().toStdString();
    const WarpBackgroundImage unknown(L"other", png, 2, 2);
    canvas.setWarpBackImg(PlyraProjectorUID(L"P9"), &unknown);
    EXPECT_EQ(canvas.getEnabledLayer(), ProjectorLayer::Mask);
    const WarpBackgroundImage broken(L"broken", "bm90IGEgcGljdHVyZQ==", 2, 2);
    canvas.setWarpBackImg(PlyraProjectorUID(L"P1"), &broken);
    EXPECT_EQ(canvas.getEnabledLayer(), ProjectorLayer::Mask);
    const WarpBackgroundImage image(L"image", png, 2, 2);
    canvas.setWarpBackImg(PlyraProjectorUID(L"P1"), &image);
    EXPECT_EQ(canvas.getEnabledLayer(), ProjectorLayer::Warp);
}

namespace {

// Base64 text of `picture` saved in `format`.
std::string pictureText(const QImage& picture, const char* format = "PNG") {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(picture.save(&buffer, format));
    return bytes.toBase64().toStdString();
}

QImage greyPicture(int width, int height) {
    QImage picture(width, height, QImage::Format_Grayscale8);
    picture.fill(QColor(128, 128, 128));
    return picture;
}

// Puts the most significant byte first, the order PNG uses for its numbers: 1921 is 0x781 and
// becomes 00 00 07 81.
void appendBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// A PNG chunk is the length, the type, the data and a CRC-32. The length counts the data alone,
// while the checksum covers type and data, which is why the two are joined first. The type has to
// be four characters long.
void appendChunk(std::string& png, const char* type, const std::string& data) {
    appendBigEndian(png, static_cast<std::uint32_t>(data.size()));
    const std::string typed = std::string(type, 4) + data;
    png += typed;
    appendBigEndian(png, static_cast<std::uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                                            static_cast<uInt>(typed.size()))));
}

// Base64 text of a mid-grey 8-bit PNG of `width` x `height`, written by hand: the rows are
// deflated one at a time, so that making it takes a row and the compressed stream (about
// 0.4 MB for 20000 x 20000), never the picture.
std::string greyPngText(int width, int height) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    appendBigEndian(header, static_cast<std::uint32_t>(width));
    appendBigEndian(header, static_cast<std::uint32_t>(height));
    // The length of 5 is given because the text contains zero bytes; without it the string would
    // end after the first byte.
    header += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit grey, deflate, no filter, no interlace
    appendChunk(png, "IHDR", header);

    z_stream stream{};
    // Window bits of 15 produce a zlib stream with its own header and checksum, as PNG requires,
    // not raw deflate data. Z_RLE looks for runs of one byte, which is all that rows of a single
    // grey contain.
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 15, 9, Z_RLE), Z_OK);
    // A row is one filter byte followed by a byte per pixel, hence width + 1. The value 0x80 is
    // 128, the same grey that greyPicture() uses.
    std::string row(static_cast<std::size_t>(width) + 1, '\x80');
    row[0] = '\0';  // no filter
    std::string compressed;
    char out[65536];
    // Makes one turn more than there are rows: the last one, with y equal to height, passes no
    // input and finishes the stream.
    for (int y = 0; y <= height; ++y) {
        const bool last = y == height;
        stream.next_in = last ? nullptr : reinterpret_cast<Bytef*>(row.data());
        stream.avail_in = last ? 0 : static_cast<uInt>(row.size());
        // A completely filled output buffer may mean that more output is waiting, so deflate() is
        // called again until it leaves room. With room left, the row has been consumed and its
        // memory can serve for the next turn.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(out);
            stream.avail_out = sizeof out;
            // Z_BUF_ERROR is allowed: it merely says that no progress was possible, for example
            // when the call before filled the buffer exactly and nothing was left.
            EXPECT_NE(deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH), Z_STREAM_ERROR);
            compressed.append(out, sizeof out - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    appendChunk(png, "IDAT", compressed);
    appendChunk(png, "IEND", std::string());
    return QByteArray::fromStdString(png).toBase64().toStdString();
}

// The limit in the text is the raster of the projectors that addToDocument() makes, not the 1920 x
// 1080 of the sets made by add(). The report of the child process is compared with the same
// wording.
QString tooLarge(const QString& name, int width, int height) {
    return QStringLiteral(
               "The background picture \"%1\" is %2 x %3 pixels, larger than the projector's 1920 x 1200; "
               "it is not shown.")
        .arg(name)
        .arg(width)
        .arg(height);
}

QString unreadable(const QString& name) {
    return QStringLiteral("The background picture \"%1\" is not a readable PNG picture; it is not shown.").arg(name);
}

struct BackgroundCase {
    const char* name;
    std::string text;
    QSize shown;                                  // empty: nothing shown
    std::function<QString(const QString&)> warn;  // of the picture's name; none: no warning
};

// The variable that makes the oversized-picture case run in a process of its own; it names the
// file that receives the growth of the peak memory (KiB) and the messages.
const char* const kOversizedReport = "PLYRA_OVERSIZED_BACKGROUND_REPORT";

// The figure is the highest resident memory since the process began, in KiB on Linux. It does not
// go down, so a difference between two readings shows only growth beyond the earlier peak.
long peakKiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

// The limit includes the raster itself: 1920 x 1200 is shown, and a single pixel more in either
// direction is refused. White space around the text does no harm. A picture that is refused
// changes neither the layer nor the text kept in the document.
TEST_F(CanvasSceneTest, ABackgroundPictureShowsOnlyAsAPngWithinTheProjectorsRaster) {
    ProjectorWidget* widget = addToDocument(L"P1");  // a raster of 1920 x 1200
    auto* background = qobject_cast<BackgroundImageLayer*>(widget->getLayer(ProjectorLayer::BackgroundImage));
    ASSERT_NE(background, nullptr);
    const std::string fits = pictureText(greyPicture(1920, 1200));
    const auto larger = [](int width, int height) {
        return [width, height](const QString& name) { return tooLarge(name, width, height); };
    };
    const BackgroundCase cases[] = {
        {"the projector's raster", fits, QSize(1920, 1200), {}},
        {"as the document keeps it", "\n        " + fits + "\n    ", QSize(1920, 1200), {}},
        {"a smaller one", pictureText(greyPicture(640, 400)), QSize(640, 400), {}},
        {"one pixel wider", pictureText(greyPicture(1921, 1200)), QSize(0, 0), larger(1921, 1200)},
        {"one pixel higher", pictureText(greyPicture(1920, 1201)), QSize(0, 0), larger(1920, 1201)},
        {"a BMP", pictureText(greyPicture(4, 4), "BMP"), QSize(0, 0), unreadable},
        {"a cut PNG", fits.substr(0, 400), QSize(0, 0), unreadable},
        {"no picture", "", QSize(0, 0), {}},
    };
    int index = 0;
    for (const BackgroundCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The picture of the row before would otherwise still be there and could hide a refusal.
        // Going back to Mask makes the switch to Warp visible again.
        background->reset();
        canvas.setEnabledLayer(ProjectorLayer::Mask);
        messages.clear();
        // The document looks pictures up by name, so each row gets a number of its own.
        const QString name = QStringLiteral("wall %1.png").arg(++index);
        // The document is told 1920 x 1200 in every row, whatever the picture measures, so a
        // refusal for size rests on the picture's own data.
        model.document->addWarpBackgroundImage(
            std::make_unique<WarpBackgroundImage>(name.toStdWString(), c.text, 1920, 1200));
        const WarpBackgroundImage* image = model.document->getWarpBkgndImgByName(name.toStdWString());
        ASSERT_NE(image, nullptr);
        canvas.setWarpBackImg(PlyraProjectorUID(L"P1"), image);
        EXPECT_EQ(background->image().size(), c.shown);
        EXPECT_EQ(canvas.getEnabledLayer(), c.shown.isEmpty() ? ProjectorLayer::Mask : ProjectorLayer::Warp);
        // A row without a function for the text expects no message, as an empty std::function
        // counts as false.
        if (!c.warn) {
            EXPECT_TRUE(messages.messages().empty());
        } else {
            ASSERT_EQ(messages.messages().size(), 1u);
            EXPECT_EQ(messages.messages()[0].kind, HVLWarningMessage);
            EXPECT_EQ(messages.messages()[0].title, "Halvane Plyra");
            EXPECT_EQ(messages.messages()[0].text, c.warn(name));
        }
        // The document keeps the text as it was.
        EXPECT_EQ(model.document->getWarpBkgndImgByName(name.toStdWString())->getImgData(), c.text);
    }
}

// A 20000 x 20000 grey PNG of 0.4 MB on a projector of 1920 x 1200, in a new process of this
// program so that its peak memory holds nothing of the tests before: the warning, and the peak
// up by less than 100 MiB (the picture would take 400 MB).
TEST_F(CanvasSceneTest, AnOversizedBackgroundPictureIsRefusedBeforeItsPixelsAreRead) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The child's environment is made here: between fork and exec it only calls what is safe
    // in a child of a process with threads.
    std::vector<std::string> variables{std::string(kOversizedReport) + "=" + folder.filePath("report").toStdString()};
    // The environment of this process is passed on as well, because the child may need its
    // settings to start.
    for (char** variable = environ; *variable; ++variable)
        variables.emplace_back(*variable);
    // These pointers lead into the strings of `variables`, so nothing may be added there any more:
    // growing the vector would move the strings. execve() finds the end of the list by the null
    // pointer.
    std::vector<char*> environment;
    for (std::string& variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);
    char program[] = "PlyraMainTests";
    // Has to match the name of the test below exactly. A child that ran no test would leave no
    // report, and opening the file would then fail.
    char filter[] = "--gtest_filter=CanvasSceneTest.OversizedBackgroundPictureInAProcessOfItsOwn";
    char* arguments[] = {program, filter, nullptr};
    // Waiting output of the stdio streams is written before the process is doubled, so the child
    // gets no copy of it.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child's own test output goes to /dev/null so that it does not mix with this run's.
        // /proc/self/exe starts the same program again, and 127 is reached only when execve()
        // fails, which the check of the exit status shows.
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, 1);
        ::dup2(quiet, 2);
        ::execve("/proc/self/exe", arguments, environment.data());
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal stops the test here, since WEXITSTATUS has a meaning only after a
    // normal exit.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    QFile file(folder.filePath("report"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the child wrote no report";
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    // The lines are the growth, the number of messages and the messages. With no message the split
    // still gives three entries, the last one empty, so lines[2] exists and the comparisons below
    // report what is wrong.
    ASSERT_GE(lines.size(), 3);
    bool number = false;
    const long grownKiB = lines[0].toLong(&number);
    ASSERT_TRUE(number) << lines[0].toStdString();
    EXPECT_LT(grownKiB, 100 * 1024) << "the peak memory grew by " << grownKiB << " KiB";
    EXPECT_EQ(lines[1].toStdString(), "1 message");
    EXPECT_EQ(lines[2].toStdString(), tooLarge("wall.png", 20000, 20000).toStdString());
}

// The process of its own of the test above; skipped in every other run.
TEST_F(CanvasSceneTest, OversizedBackgroundPictureInAProcessOfItsOwn) {
    const char* report = std::getenv(kOversizedReport);
    if (!report)
        GTEST_SKIP() << "run by AnOversizedBackgroundPictureIsRefusedBeforeItsPixelsAreRead";
    addToDocument(L"P1");
    const WarpBackgroundImage image(L"wall.png", greyPngText(20000, 20000), 20000, 20000);
    // Read after the picture's text has been made, so that the text and the work of making it
    // already belong to the peak and only what setWarpBackImg() needs beyond that counts.
    const long before = peakKiB();
    canvas.setWarpBackImg(PlyraProjectorUID(L"P1"), &image);
    const long grown = peakKiB() - before;
    QFile file(QString::fromUtf8(report));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QString text = QString::number(grown) + QStringLiteral("\n%1 message\n").arg(messages.messages().size());
    for (const auto& message : messages.messages())
        text += message.text + QLatin1Char('\n');
    file.write(text.toUtf8());
}

TEST_F(CanvasSceneTest, TheControlDialogOfAProjectorWithoutSetIsOnlyLogged) {
    ProjectorWidget* first = addToDocument(L"P1");
    addToDocument(L"P2");
    // With both selected at first, P1 losing its selection shows that the request still narrows
    // the selection to the projector asked for, although that one has no widget any more.
    canvas.selectAllProjectors();
    // The widget and the warp evaluator both use the set, so they have to go before the set is
    // taken out of the configuration.
    canvas.removeProjectorWidget(PlyraProjectorUID(L"P2"));
    model.removeWarpEvaluator(PlyraProjectorUID(L"P2"));  // it evaluates the set's warp
    configuration().removeSet(PlyraProjectorUID(L"P2"));
    PlyraTest::LogCapture capture("Plyra.PlyraMain.CanvasScene");
    canvas.invokeProjectorControlDialog(PlyraProjectorUID(L"P2"));
    EXPECT_FALSE(first->isSelected());
    ASSERT_EQ(capture.entries().size(), 1u);
    EXPECT_EQ(capture.entries()[0].level, "DEBUG");
    EXPECT_EQ(capture.entries()[0].message, "Couldn't find PlyraControl::Set for projector with Uid P2");
}

TEST_F(CanvasSceneTest, TheWidgetsRequestsReachTheTestPatternQueue) {
    TestPatternDrawManager& queue = *model.getTestPatternManager();
    ProjectorWidget* first = add(L"P1");
    ProjectorWidget* second = add(L"P2");
    // Each new widget pushes its colour and the show-selected-points flag.
    for (const wchar_t* uid : {L"P1", L"P2"}) {
        SCOPED_TRACE(QString::fromWCharArray(uid).toStdString());
        const auto state = queue.getLastQueuedDrawState(PlyraProjectorUID(uid));
        EXPECT_EQ(state.colour, TestPatternInterface::TestPatternColour(ProjectorWidget::kDefaultTestPatternColour));
        EXPECT_TRUE(state.enabled);
        EXPECT_TRUE(state.selectedPoints.empty());
    }
    second->setTestPatternColour(TestPatternInterface::Cyan);
    EXPECT_EQ(queue.getLastQueuedDrawState(PlyraProjectorUID(L"P2")).colour, TestPatternInterface::Cyan);
    EXPECT_EQ(queue.getLastQueuedDrawState(PlyraProjectorUID(L"P1")).colour,
              TestPatternInterface::TestPatternColour(ProjectorWidget::kDefaultTestPatternColour));

    // The flag holds for widgets added later too: P3 comes after this call and starts switched off
    // like the other two.
    canvas.showSelectedPointsOnAllProjectors(false);
    ProjectorWidget* third = add(L"P3");
    for (ProjectorWidget* widget : {first, second, third}) {
        SCOPED_TRACE(widget->objectName().toStdString());
        EXPECT_FALSE(widget->getTestPatternEnabled());
        EXPECT_FALSE(queue.getLastQueuedDrawState(*widget->getUID()).enabled);
    }

    // Redraws go out for every widget even though their points are the queued ones; a blend
    // update queues the points afresh after the states were forgotten.
    struct RelayCase {
        const char* name;
        std::function<void()> run;
        bool redraw;
    };
    const RelayCase relays[] = {
        {"redraw", [&] { canvas.redrawSelectedPointsOnAllProjectors(); }, true},
        {"blends",
         [&] {
             queue.resetStates();
             canvas.updateAllCanvasBlends();
         },
         false},
    };
    for (const auto& c : relays) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::wstring, bool>> queued;
        // The direct connection runs the lambda within the emitting call, so the list is complete
        // when run() returns. It is cut right afterwards, because the list it writes to ends with
        // this turn of the loop.
        const auto connection = QObject::connect(
            &queue, &TestPatternDrawManager::queueUpdateSelectedPoints, &canvas,
            [&](const TestPatternDrawManager::TestPatternDrawState& state, bool redraw) {
                queued.emplace_back(state.uid.asString(), redraw);
            },
            Qt::DirectConnection);
        c.run();
        QObject::disconnect(connection);
        EXPECT_EQ(queued, (std::vector<std::pair<std::wstring, bool>>{
                              {L"P1", c.redraw}, {L"P2", c.redraw}, {L"P3", c.redraw}}));
    }
    // Empties the queue while the widgets and devices of the test still exist.
    queue.flushEventQueue();
}

TEST_F(CanvasSceneTest, SelectedPointsAreReportedQueuedAndDeletedForTheSelectedWidgetsOnly) {
    ProjectorWidget* first = addToDocument(L"P1");
    ProjectorWidget* second = addToDocument(L"P2");
    configuration().setBlendMode(BlendModeManual);
    canvas.setEnabledLayer(ProjectorLayer::Blend);
    std::vector<Point<int, 2>> picked;
    for (ProjectorWidget* widget : {first, second}) {
        auto* layer = dynamic_cast<BlendLayer*>(widget->getLayer(ProjectorLayer::Blend));
        ASSERT_NE(layer, nullptr);
        // Takes the place of a right click near the left edge, halfway down the raster height of
        // 1200; the new edge blend is made for that place.
        layer->setRightClickPositions(QPointF(5, 600), QPointF());
        layer->addEdgeBlendAtRightClickMousePos();
        ASSERT_EQ(layer->getEdgeBlendGraphics().size(), 1u);
        // A click on the edge blend's inner white control point selects it (a deletion names
        // inner points only: the curves keep their ends).
        EdgeBlendGraphic* editor = layer->getEdgeBlendGraphics().front();
        ASSERT_EQ(editor->getEdgeBlend()->getWhiteCtrlPts().size(), 3u);
        const Point<double, 2>& point = *editor->getEdgeBlend()->getWhiteCtrlPts().at(1);
        // The control point is given in the editor's own coordinates, so it is mapped to the scene
        // and from there to the pixels of the viewport, where the click is sent.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->mapFromScene(editor->mapToScene(QPointF(point[0], point[1]))));
        ASSERT_EQ(widget->getSelectedPoints().size(), 1u);
        picked.push_back(widget->getSelectedPoints().front());
    }
    // Deselecting P1 on the canvas does not deselect the point inside it, so from here on the two
    // kinds of selection differ.
    canvas.exclusivelySelect(second);
    EXPECT_EQ(first->getSelectedPoints().size(), 1u) << "the editor keeps its points";
    EXPECT_EQ(canvas.getSelectedPoints(), (std::vector<Point<int, 2>>{picked[1]}));

    TestPatternDrawManager& queue = *model.getTestPatternManager();
    // Queuing goes by the widget passed in: P1 is not selected now, and its point is queued all
    // the same.
    canvas.updateSelectedPoints(first, true);
    const auto state = queue.getLastQueuedDrawState(PlyraProjectorUID(L"P1"));
    ASSERT_EQ(state.selectedPoints.size(), 1u);
    EXPECT_EQ(state.selectedPoints.front(), Point2I(picked[0]));

    // A deletion becomes visible as an undo command that the widget sends, so the spies tell which
    // widgets took part.
    QSignalSpy firstEdits(first, &ProjectorWidget::addUndoCommand);
    QSignalSpy secondEdits(second, &ProjectorWidget::addUndoCommand);
    canvas.deleteSelectedPoints();
    EXPECT_EQ(firstEdits.count(), 0);
    EXPECT_EQ(secondEdits.count(), 1);
    queue.flushEventQueue();
}

TEST_F(CanvasSceneTest, EveryWidgetTakesTheInitialWarpResolution) {
    add(L"P1");
    add(L"P2");
    // Two different numbers, so that exchanged columns and rows would be noticed.
    const Point<int, 2> grid(5, 4);
    canvas.setInitialWarpResolutionOnAllProjectors(grid);
    for (const auto& set : sets) {
        SCOPED_TRACE(QString::fromStdWString(set->getName()).toStdString());
        EXPECT_EQ(set->getForwardMap()->getResolution(), grid);
    }
}

TEST_F(CanvasSceneTest, AResetReachesTheSelectedWidgetsOnly) {
    ProjectorWidget* first = add(L"P1");
    ProjectorWidget* second = add(L"P2");
    ProjectorWidget* third = add(L"P3");
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    for (ProjectorWidget* widget : {first, second, third})
        widget->setWarpBackImg(red);
    second->setSelected(true);
    third->setSelected(true);
    // The reset works on the enabled layer, here the background image: P2 and P3 lose their
    // picture, and P1 keeps its red one.
    canvas.setEnabledLayer(ProjectorLayer::BackgroundImage);
    canvas.resetProjectorLayer();
    for (ProjectorWidget* widget : {first, second, third}) {
        SCOPED_TRACE(widget->objectName().toStdString());
        QImage picture(8, 8, QImage::Format_ARGB32);
        // A pixel that the scene did not paint would stay transparent and match neither of the two
        // expected colours.
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        // A place where the warp editor draws neither hint lines nor curves.
        canvas.render(&painter, QRectF(0, 0, 8, 8), widget->mapRectToScene(QRectF(1000, 600, 100, 100)));
        painter.end();
        // The white raster shows where the picture was dropped.
        EXPECT_EQ(picture.pixelColor(4, 4), widget->isSelected() ? QColor(Qt::white) : QColor(Qt::red));
    }
}

struct BringIntoViewCase {
    const char* name;
    Point<int, 2> secondCell;
    bool centred;  // else the whole scene is fitted into the view
};

// Two columns are 3950 / 1960, about 2 widgets wide, and four rows 4738.5 / 1155, about 4.1 high,
// so both are fitted. Ten columns come to about 10.1, and five rows to 5908.5 / 1155, about 5.1,
// so these two are centred.
TEST_F(CanvasSceneTest, ANewWidgetIsCentredOnAFarSpreadCanvasAndTheCanvasFittedOtherwise) {
    // The widget's scene rectangle is 1960 x 1155: a scene more than 8 times as wide (10 cells
    // of 1975) or more than 5 times as high (5.05 cells of 1170) centres the new one.
    const BringIntoViewCase cases[] = {
        {"side by side", Point<int, 2>(1, 0), false},
        {"ten columns", Point<int, 2>(9, 0), true},
        {"four rows", Point<int, 2>(0, 3), false},
        {"five rows", Point<int, 2>(0, 4), true},
    };
    int projector = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (ProjectorWidget* widget : canvas.getProjectorWidgets())
            canvas.removeProjectorWidget(*widget->getUID());
        resetScale();
        add(L"A" + std::to_wstring(++projector), Point<int, 2>(0, 0));
        // Taken after the first widget is there, because adding that one can itself change the
        // zoom.
        const double scaleBefore = view->transform().m11();
        ProjectorWidget* second = add(L"A" + std::to_wstring(++projector), c.secondCell);
        const QRectF shown = view->mapToScene(view->viewport()->rect()).boundingRect();
        // Kept for the comparison at the end: in the centred rows the view is centred on the
        // widget once more, and scroll bars that do not move show that it already stood there.
        const int across = view->horizontalScrollBar()->value(), down = view->verticalScrollBar()->value();
        if (c.centred) {
            EXPECT_EQ(view->transform().m11(), scaleBefore);
            EXPECT_FALSE(shown.contains(canvas.sceneRect()));
            // The view stands where centring on the widget puts it.
            view->centerOn(second->sceneBoundingRect().center());
        } else {
            // One scene unit of tolerance absorbs the rounding of the scroll bars and the viewport
            // to whole pixels.
            EXPECT_TRUE(shown.adjusted(-1, -1, 1, 1).contains(canvas.sceneRect()))
                << shown.width() << " x " << shown.height();
        }
        EXPECT_EQ(view->horizontalScrollBar()->value(), across);
        EXPECT_EQ(view->verticalScrollBar()->value(), down);
    }
}

TEST_F(CanvasSceneTest, TheControlDialogOfAProjectorWithASetOpensModal) {
    addToDocument(L"P1");
    ProjectorWidget* second = addToDocument(L"P2");
    canvas.selectAllProjectors();
    QString title;
    // Set up before the call, because the modal dialog does not return until it is closed. The
    // lambda runs while the dialog is open, reads its title and ends it with reject().
    PlyraTest::ModalDialogAnswerer answerer("ProjectorControl", [&](QWidget* shown) {
        title = shown->windowTitle();
        EXPECT_EQ(shown->parentWidget(), nullptr);
        static_cast<QDialog*>(shown)->reject();
    });
    PlyraTest::LogCapture capture("Plyra.PlyraMain.CanvasScene");
    canvas.invokeProjectorControlDialog(PlyraProjectorUID(L"P2"));
    EXPECT_TRUE(answerer.answered());
    EXPECT_TRUE(title.endsWith("P2")) << title.toStdString();
    EXPECT_EQ(canvas.selectedProjectorWidgets(), (std::vector<ProjectorWidget*>{second}));
    EXPECT_TRUE(capture.entries().empty());
    // Reads the dialog started end before the fakes go.
    EXPECT_TRUE(PlyraTest::waitUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; },
                                     "the dialog's reads to end"));
}

TEST_F(CanvasSceneTest, TheBrightnessSettingsOfAWidgetAreThoseOfItsSetsMap) {
    ProjectorWidget* widget = add(L"P1");
    // Read through the set itself, to show that what the widget is told arrives in the map and is
    // not merely repeated by the widget.
    const BrightnessUniformity& map = *widget->getSet()->getBrightnessUniformity();
    EXPECT_EQ(canvas.getDefaultDiameter(), BrightnessUniformity::kDiameterDefault);
    EXPECT_EQ(ProjectorWidget::getBUDiameterDefault(), 5.0);
    EXPECT_EQ(widget->getBUDiameter(), 5.0);
    EXPECT_FALSE(widget->getBUMode());
    widget->setBUDiameter(7.5);
    widget->setBUMode(true);
    EXPECT_EQ(map.getBUCircleDiameter(), 7.5);
    EXPECT_TRUE(map.isBUBoundaryMode());
    EXPECT_EQ(widget->getBUDiameter(), 7.5);
    EXPECT_TRUE(widget->getBUMode());
}

TEST_F(CanvasSceneTest, TheSnapGuideIsARoundedHalfTransparentRectangle) {
    auto* guide = new SurfaceSnapGuide(nullptr);  // the scene takes it
    // This is the scene of the base class, which renderScene() draws; the canvas takes no part in
    // this test.
    scene.addItem(guide);
    guide->setRect(0, 0, 20, 20);
    guide->show();
    const QImage picture = renderScene(QRectF(0, 0, 20, 20), QSize(20, 20));
    const QColor inside = picture.pixelColor(10, 10);
    EXPECT_EQ(inside.alpha(), 128);
    // The fill is half transparent, and converting such a colour can shift it by a step or two.
    EXPECT_NEAR(inside.red(), 238, 2);
    // The corners are cut off by the radius of 2; the edges between them are filled.
    for (const QPoint corner : {QPoint(0, 0), QPoint(19, 0), QPoint(0, 19), QPoint(19, 19)})
        EXPECT_LT(picture.pixelColor(corner).alpha(), 64) << corner.x() << ", " << corner.y();
    EXPECT_EQ(picture.pixelColor(10, 0).alpha(), 128);
    EXPECT_EQ(picture.pixelColor(0, 10).alpha(), 128);
}

// One thread draws 200 markers while this one reads them. The reader may see fewer than were
// drawn, but no half-finished marker: each has the full text and its own box colour, which
// alternates between 0 for black and 2 for the highlight.
TEST(MarkerDrawingLog, ReadsBackEachMarkerWhileAnotherThreadDraws) {
    PlyraTest::MarkerDrawingLog drawings;
    constexpr int kMarkers = 200;
    const int size = 9;
    const auto text = AlignmentTestPattern::convertTextToBoxes({301, 57}, L"7.", size);
    std::thread device([&] {
        for (int i = 0; i < kMarkers; ++i) {
            drawings.cleared();
            drawings.drew(text, size, Point<int, 3>(255, 255, 255));
            drawings.drew({{10, 10}}, 40, i % 2 ? Point<int, 3>(111, 154, 211) : Point<int, 3>(0, 0, 0));
            drawings.flushed();
        }
    });
    size_t seen = 0;
    while (seen < static_cast<size_t>(kMarkers)) {
        const auto markers = drawings.markers();
        // cleared() notes that the device was cleared but keeps the markers recorded so far, so a
        // later reading has at least as many as the one before.
        ASSERT_GE(markers.size(), seen);
        seen = markers.size();
        for (size_t i = 0; i < markers.size(); ++i)
            ASSERT_EQ(markers[i], (PlyraTest::DrawnMarker{L"7.", i % 2 ? 2 : 0})) << i;
    }
    // The loop ends when the last marker is seen, at which point the thread may still be
    // finishing; it is joined before the counts are compared.
    device.join();
    EXPECT_EQ(drawings.clears(), kMarkers);
    // Boxes that form no known character read as a question mark, and a box colour that is neither
    // black nor the highlight reads as -1.
    drawings.cleared();
    drawings.drew({{0, 0}, {9, 0}}, size, Point<int, 3>(255, 255, 255));
    drawings.drew({{10, 10}}, 40, Point<int, 3>(5, 5, 5));
    drawings.flushed();
    EXPECT_EQ(drawings.markers().back(), (PlyraTest::DrawnMarker{L"?", -1}));
}

TEST_F(CanvasSceneTest, Screenshot) {
    const QString folder = PlyraTest::screenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "the screenshot entry sets the folder";
    add(L"P1");
    ProjectorWidget* selected = add(L"P2");
    add(L"P3");
    canvas.exclusivelySelect(selected);
    view->resize(1000, 360);
    // Fitting depends on the size of the view, so it comes after the resizing.
    view->zoomToFit(canvas.sceneRect());
    EXPECT_FALSE(PlyraTest::takeScreenshot(view.get(), folder, "CanvasScene", {}).isNull());
}

}  // namespace
