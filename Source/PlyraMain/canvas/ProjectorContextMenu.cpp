/*
 * Builds the right-click menu in two phases: `sample` copies what the canvas, widget and clipboard
 * say into a `State`, and the constructor turns that snapshot into entries. The constructor calls
 * its three helpers in display order, and each helper decides from the `State` alone whether an
 * entry is enabled. A chosen entry goes to the widget, to the widget's layer object or to the
 * canvas, through the guarded connection that `addEntry` makes. The snapshot is not refreshed
 * while the menu is open, so a menu needs a fresh `sample` each time it is built.
 */
#include "PlyraMain/canvas/ProjectorContextMenu.h"

#include "PlyraMain/canvas/BULayer.h"
#include "PlyraMain/canvas/BlendLayer.h"
#include "PlyraMain/canvas/CanvasGuard.h"
#include "PlyraMain/canvas/CanvasScene.h"
#include "PlyraMain/canvas/MaskLayer.h"
#include "PlyraMain/canvas/ProjectorWidget.h"
#include "PlyraMain/canvas/WarpGraphic.h"
#include "PlyraMain/canvas/WarpLayer.h"
#include "PlyraMain/shell/PastedLayerContext.h"
#include "PlyraMain/shell/PlyraModel.h"
#include "PlyraMain/shell/ShowSelectedPointsModel.h"
#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/document/Set.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QKeySequence>

#include <memory>

namespace {

const QString kResources = QStringLiteral(":/Plyra/Resources/");

// The screen mask counts here although it gets no mask entries in `addLayerEntries`. The answer
// only decides whether the paste entry also names its target layer.
bool isMask(ProjectorLayer layer) {
    return layer == ProjectorLayer::Mask || layer == ProjectorLayer::BlendMask || layer == ProjectorLayer::MapperMask ||
           layer == ProjectorLayer::ScreenMask;
}

QIcon resourceIcon(const char* name) {
    return QIcon(kResources + QLatin1String(name));
}

/// Adds an entry whose trigger runs `slot` on `receiver` under the canvas guard; the connection
/// goes with the receiver.
template <class Receiver>
QAction* addEntry(QMenu* menu, const QString& title, const QIcon& icon, bool enabled, Receiver* receiver,
                  void (Receiver::*slot)()) {
    // `Receiver` is deduced from both the object and the slot, so the two must name the same
    // class. A null receiver is accepted: callers pass the unchecked result of a `dynamic_cast`,
    // and the entry then appears disabled whatever `enabled` says.
    QAction* action = menu->addAction(icon, title);
    action->setEnabled(enabled && receiver);
    // The lambda holds a raw pointer, so the receiver is also given as the connection's context:
    // Qt drops the connection when that object is destroyed, before the pointer could be used
    // again.
    if (receiver)
        QObject::connect(action, &QAction::triggered, receiver,
                         [receiver, slot] { CanvasGuard::run([&] { (receiver->*slot)(); }); });
    return action;
}

/// The send entry's title and slot for the layer; no title for a layer that sends nothing.
struct SendEntry {
    QString title;
    void (ProjectorWidget::*slot)() = nullptr;
};

// Only the warp has a send slot of its own; blend, mask, brightness uniformity and screen mask all
// share the blend send and differ in the title alone. The other layers get a null slot, which is
// what the caller tests.
SendEntry sendEntryOf(ProjectorLayer layer) {
    switch (layer) {
    case ProjectorLayer::Warp: return {QStringLiteral("Send Warp"), &ProjectorWidget::sendWarpToSelectedProj};
    case ProjectorLayer::Blend: return {QStringLiteral("Send Blend"), &ProjectorWidget::sendBlendToSelectedProj};
    case ProjectorLayer::Mask: return {QStringLiteral("Send Mask"), &ProjectorWidget::sendBlendToSelectedProj};
    case ProjectorLayer::BrightnessUniformity:
        return {QStringLiteral("Send Brightness Uniformity"), &ProjectorWidget::sendBlendToSelectedProj};
    case ProjectorLayer::ScreenMask:
        return {QStringLiteral("Send Screen Mask"), &ProjectorWidget::sendBlendToSelectedProj};
    default: return {};
    }
}

}  // namespace

// Both pointers are used without a check, so they must be valid. Fields that belong to one layer
// keep their default of false while another layer is enabled.
ProjectorContextMenu::State ProjectorContextMenu::sample(ProjectorWidget* widget, CanvasScene* canvas, bool inside) {
    State state;
    state.layer = canvas->getEnabledLayer();
    // A widget without a set, or a set without a blend, counts as `BlendModeNone`, which leaves
    // both `manual` and `automatic` false.
    const Blend* blend = widget->getSet() ? widget->getSet()->getBlend() : nullptr;
    const BlendMode mode = blend ? blend->getMode() : BlendModeNone;
    const bool blendLayer = state.layer == ProjectorLayer::Blend;
    // `manual` and `automatic` can never both be true, but both can be false, on another layer or
    // in a mode that neither lists. Testing `!manual` is therefore not the same as testing
    // `automatic`.
    state.manual = blendLayer && mode == BlendModeManual;
    state.automatic =
        blendLayer && (mode == BlendModeSpherical || mode == BlendModePlanar || mode == BlendModeAdvancedPlanar);
    state.multiple = canvas->multipleProjectorsSelected();
    state.selectedPoints = static_cast<int>(canvas->getSelectedPoints().size());
    // `edges` is about the clicked widget and `selectionEdges` about the whole selection; the
    // Delete Blend entry picks one of them by `multiple`.
    state.edges = widget->hasEdgeBlend();
    state.selectionEdges = canvas->doSelectedProjectorWidgetsContainEdgeBlends();
    state.busy = canvas->isSending();
    state.inside = inside;
    state.keystone = canvas->getKeystoneMode();
    if (state.layer == ProjectorLayer::Warp) {
        WarpGraphic* warp = widget->getWarpGraphic();
        state.canAddWarpPoint = warp && warp->canAddFreeFormPoint();
    }
    state.canDeleteSelectedPoints = canvas->canDeleteSelectedPoints();
    // A layer object of another type, or none, fails the cast and leaves `segmentSelected` false,
    // which keeps the segment removal disabled.
    if (state.layer == ProjectorLayer::BrightnessUniformity) {
        state.boundaryMode = widget->getBUMode();
        if (auto* bu = dynamic_cast<BULayer*>(widget->getLayer(ProjectorLayer::BrightnessUniformity)))
            state.segmentSelected = bu->isSegmentSelected();
    }
    // Without a model, or when the clipboard text yields no pasted layer, `clipboardLayer` stays
    // empty, and that is what disables the paste entry. The name is converted to a `QString`
    // because the parsed object dies at the end of this statement.
    if (PlyraModel* model = canvas->getApplicationModel())
        if (const std::unique_ptr<PastedLayerContext> pasted = PastedLayerContext::create(model->getClipboardText())) {
            state.clipboardLayer = QString::fromStdWString(pasted->layerString());
            state.clipboardLayerValue = pasted->layer();
        }
    return state;
}

ProjectorContextMenu::ProjectorContextMenu(ProjectorWidget* widget, CanvasScene* canvas, const State& state,
                                           QWidget* parent)
    : QMenu(parent) {
    setObjectName(QStringLiteral("projectorContextMenu"));
    // Hidden, chosen or not: the chosen entry's slot has run by the time the deletion comes.
    connect(this, &QMenu::aboutToHide, this, &QObject::deleteLater);
    // The entries act on this widget, so the menu goes when the widget does. Both this signal and
    // the hiding may ask for the deletion; Qt allows repeated `deleteLater` calls and deletes the
    // object once.
    connect(widget, &QObject::destroyed, this, &QObject::deleteLater);
    addColourMenu(widget, state);
    // Text after the tab is drawn in the shortcut column but binds no key. Entries that call
    // `setShortcut` bind the key for real.
    addEntry(this, QStringLiteral("Projector Properties...\tCtrl+P"), resourceIcon("projector_preview_16_black.png"),
             !state.multiple && !state.busy, widget, &ProjectorWidget::showProjectorControlDialog);
    addLayerEntries(widget, canvas, state);
    addCommonEntries(widget, canvas, state);
}

ProjectorContextMenu::~ProjectorContextMenu() = default;

void ProjectorContextMenu::addColourMenu(ProjectorWidget* widget, const State& state) {
    const int count = selectedPointsColourCount();
    int current = selectedPointsColourIndex(widget->getTestPatternColour());
    // Valid positions run from 0 to `count` - 1. With seven colours, index 6 stays and index 7
    // becomes -1, which matches no position in the loop below.
    if (current >= count)
        current = -1;  // no colour of a widget: no entry checked, the menu's picture white
    const int white = selectedPointsColourIndex(7);
    QMenu* colours = addMenu(selectedPointsColourIcon(Qt::DecorationRole, current >= 0 ? current : white, false),
                             QStringLiteral("Selected Points Color"));
    colours->setObjectName(QStringLiteral("selectedPointsColorMenu"));
    // Disabling the menu's action greys the line that opens the submenu, so its entries need no
    // enabled state of their own.
    colours->menuAction()->setEnabled(!state.automatic && !state.busy && !state.multiple);
    m_colours = new QActionGroup(this);  // a child of the menu, deleted with it
    m_colours->setExclusive(true);
    // `position` is the index for the icon, the name and the check mark alike, so the three colour
    // functions must agree on one order.
    for (int position = 0; position < count; ++position) {
        QAction* action = colours->addAction(selectedPointsColourIcon(Qt::UserRole, position, false),
                                             selectedPointsColourName(position));
        action->setCheckable(true);
        action->setChecked(position == current);
        m_colours->addAction(action);
    }
    // One connection on the group serves all its entries, and the slot receives the chosen action.
    // `setChecked` in the loop does not emit `triggered`, so building the menu never changes the
    // colour.
    connect(m_colours, &QActionGroup::triggered, widget,
            [widget](QAction* action) { CanvasGuard::run([&] { widget->setSelPtsColor(action); }); });
}

void ProjectorContextMenu::addLayerEntries(ProjectorWidget* widget, CanvasScene* canvas, const State& s) {
    const QIcon addPoint = resourceIcon("add_point_16.png");
    const QIcon reset = resourceIcon("reset.png");
    const QString addPointTitle = QStringLiteral("Add Point\tAlt+Click");
    const QString deleteTitle = QStringLiteral("Delete Point(s)");
    const QKeySequence deleteKey(QStringLiteral("Delete"));
    // May be null or of an unexpected type. Entries that call the layer are then disabled by
    // `addEntry`, while those that go through the canvas keep their own conditions.
    ProjectorWidgetLayer* layer = widget->getLayer(s.layer);
    switch (s.layer) {
    case ProjectorLayer::Warp: {
        addSeparator();
        // In keystone mode this entry and the grid size are disabled, but the reset stays
        // available. The slot works from the right-click position, so the click must lie inside
        // and a single projector must be selected.
        addEntry(this, addPointTitle, addPoint, s.canAddWarpPoint && !s.multiple && s.inside && !s.keystone, layer,
                 &ProjectorWidgetLayer::addPointAtRightClickMousePos);
        // The warp relies on the canvas's own answer, not on the number of selected points as the
        // other layers do. It goes through the canvas and, unlike adding a point, is allowed with
        // several projectors selected.
        addEntry(this, deleteTitle, QIcon(), s.canDeleteSelectedPoints && s.inside, canvas,
                 &CanvasScene::deleteSelectedPoints)
            ->setShortcut(deleteKey);
        addSeparator();
        addEntry(this, QStringLiteral("Change Grid Size...\tCtrl+G"), resourceIcon("warp_res_16.png"),
                 !s.multiple && !s.keystone, widget, &ProjectorWidget::showWarpResolutionDialogAtRightClick);
        addEntry(this, QStringLiteral("Reset Warp"), reset, true, canvas, &CanvasScene::resetProjectorLayer);
        break;
    }
    case ProjectorLayer::Blend: {
        auto* blend = dynamic_cast<BlendLayer*>(layer);
        addSeparator();
        // Adding a point needs an existing edge blend to put it on, hence `edges`; in a calculated
        // blend `manual` is false and the entry is disabled.
        addEntry(this, addPointTitle, addPoint, s.manual && s.edges && !s.multiple && s.inside, blend,
                 &BlendLayer::addPointAtRightClickMousePos);
        addEntry(this, deleteTitle, QIcon(), s.manual && s.edges && s.selectedPoints > 0 && s.inside, canvas,
                 &CanvasScene::deleteSelectedPoints)
            ->setShortcut(deleteKey);
        // Does not ask for `edges`: a manual blend that has no edge blend yet must still be able
        // to get its first one.
        addEntry(this, QStringLiteral("Add Blend"), resourceIcon("blend_add_16.png"),
                 s.manual && !s.multiple && s.inside, blend, &BlendLayer::addEdgeBlendAtRightClickMousePos);
        // With two projectors selected, the clicked one may hold no edge blend while the other
        // does: `selectionEdges` then enables the entry although `edges` is false.
        addEntry(this, QStringLiteral("Delete Blend"), resourceIcon("blend_delete_16.png"),
                 s.manual && (s.multiple ? s.selectionEdges : s.edges), canvas, &CanvasScene::removeEdgeBlend);
        addSeparator();
        addEntry(this, QStringLiteral("Custom Drop-off Curve..."), resourceIcon("blend_dropoff_16.png"),
                 s.manual && s.edges && !s.multiple, blend, &BlendLayer::changeDropOffCurve);
        break;
    }
    // The three layers share one editor class, so one set of entries serves them.
    case ProjectorLayer::Mask:
    case ProjectorLayer::BlendMask:
    case ProjectorLayer::MapperMask: {
        auto* mask = dynamic_cast<MaskLayer*>(layer);
        addSeparator();
        addEntry(this, addPointTitle, addPoint, !s.multiple && s.inside, mask,
                 &MaskLayer::addPointAtRightClickMousePos);
        addEntry(this, deleteTitle, QIcon(), s.selectedPoints >= 1 && s.inside, canvas,
                 &CanvasScene::deleteSelectedPoints)
            ->setShortcut(deleteKey);
        addEntry(this, QStringLiteral("Reset Mask"), reset, true, canvas, &CanvasScene::resetProjectorLayer);
        // Like the reset, this needs neither a click inside nor a single selection, but it calls
        // the clicked widget's layer directly, whereas the reset goes through the canvas.
        addEntry(this, QStringLiteral("Invert Mask"), QIcon(), true, mask, &MaskLayer::invertMask);
        break;
    }
    case ProjectorLayer::BrightnessUniformity: {
        auto* bu = dynamic_cast<BULayer*>(layer);
        addSeparator();
        addEntry(this, addPointTitle, addPoint, !s.multiple && s.inside, bu, &BULayer::addPointAtRightClickMousePos);
        addEntry(this, deleteTitle, QIcon(), s.selectedPoints >= 1 && s.inside, canvas,
                 &CanvasScene::deleteSelectedPoints)
            ->setShortcut(deleteKey);
        addEntry(this, QStringLiteral("Edit Brightness..."), QIcon(), s.selectedPoints >= 1 && !s.multiple && s.inside,
                 bu, &BULayer::editBrightness)
            ->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
        addSeparator();
        // Outside boundary mode these entries are left out altogether, not just disabled.
        if (s.boundaryMode) {
            // A polyline needs two points and a polygon three: with exactly two selected, this
            // entry is enabled and the next one is not.
            addEntry(this, QStringLiteral("Create Polyline Boundary"), resourceIcon("createPolyline.png"),
                     s.selectedPoints >= 2 && !s.multiple && s.inside, bu, &BULayer::createPolylineFromSelected);
            addEntry(this, QStringLiteral("Create Polygon Boundary"), resourceIcon("createPolygon.png"),
                     s.selectedPoints >= 3 && !s.multiple && s.inside, bu, &BULayer::createPolygonFromSelected);
            // Depends on a selected segment and not on the point count, so it can be enabled with
            // no points selected.
            addEntry(this, QStringLiteral("Remove Polygon Segment(s)"), QIcon(),
                     s.segmentSelected && !s.multiple && s.inside, bu, &BULayer::removePolygonSegments);
            // Inside the condition, so that without the boundary entries only the separator above
            // stands before the global intensity.
            addSeparator();
        }
        addEntry(this, QStringLiteral("Change Global Intensity...\tCtrl+I"),
                 resourceIcon("globalbrightnessuniformity.png"), !s.multiple, widget,
                 &ProjectorWidget::showGlobalIntensityDialogAtRightClick);
        addEntry(this, QStringLiteral("Reset Brightness Uniformity"), reset, true, canvas,
                 &CanvasScene::resetProjectorLayer);
        break;
    }
    default: break;  // the screen mask and the background image have no entries of their own
    }
}

void ProjectorContextMenu::addCommonEntries(ProjectorWidget* widget, CanvasScene* canvas, const State& s) {
    addSeparator();
    const QString layerName = ProjectorWidget::layerDisplayName(s.layer);
    // Copying is refused for a blend that is not manual. The layer test matters because `manual`
    // is false on every other layer: for Warp the bracket is false, so the entry depends on
    // `multiple` alone.
    addEntry(this, QStringLiteral("Copy ") + layerName + QStringLiteral("\tCtrl+C"), QIcon(),
             !s.multiple && !(s.layer == ProjectorLayer::Blend && !s.manual), widget,
             &ProjectorWidget::copyCurrentLayer);
    QString pasteName = s.clipboardLayer;
    // The target is named only for mask to mask, where source and target may be different kinds of
    // mask. With an empty clipboard the title is just "Paste", and the entry is disabled.
    if (!s.clipboardLayer.isEmpty() && isMask(s.layer) && isMask(s.clipboardLayerValue))
        pasteName += QStringLiteral(" to ") + layerName;
    addEntry(this, QStringLiteral("Paste ") + pasteName + QStringLiteral("\tCtrl+V"), QIcon(),
             !s.multiple && !s.clipboardLayer.isEmpty(), widget, &ProjectorWidget::pasteCopiedLayer);
    addSeparator();
    addEntry(this, QStringLiteral("Flip Vertically"), QIcon(), true, canvas, &CanvasScene::flipConfigurationVert);
    addEntry(this, QStringLiteral("Flip Horizontally"), QIcon(), true, canvas, &CanvasScene::flipConfigurationHoriz);
    const SendEntry send = sendEntryOf(s.layer);
    // Layers that send nothing get neither the entry nor its separator, so the menu does not end
    // in an empty group.
    if (send.slot) {
        addSeparator();
        addEntry(this, send.title, resourceIcon("send_16.png"), !s.busy, widget, send.slot)
            ->setShortcut(QKeySequence(QStringLiteral("Enter")));
    }
}
