#pragma once

#include "PlyraMain/Export.h"
#include "PlyraMain/canvas/ProjectorLayer.h"

#include <QMenu>
#include <QString>

class CanvasScene;
class ProjectorWidget;
class QActionGroup;

/// The right-click menu of a projector widget: the editing commands of the layer enabled on the
/// canvas, the projector's properties, the colour of its selected points, copy and paste of the
/// layer, the flips and the send. Each entry is enabled by the canvas's state sampled once when
/// the menu is built; a chosen entry calls its slot under the canvas guard. The menu deletes
/// itself, with its colour group, once it is hidden. UI thread only.
class PLYRAMAIN_EXPORT ProjectorContextMenu : public QMenu {
    Q_OBJECT
public:
    /// What the entries are enabled by.
    struct State {
        ProjectorLayer layer = ProjectorLayer::Warp;  // enabled on the canvas
        bool manual = false;                          // Blend enabled in manual blend
        bool automatic = false;                       // Blend enabled in a calculated blend (1, 2, 3)
        bool multiple = false;                        // more than one projector selected
        int selectedPoints = 0;                       // selected on the canvas
        bool edges = false;                           // the widget's blend layer holds an edge blend
        bool selectionEdges = false;                  // the selected widgets hold edge blends
        bool busy = false;                            // a send or test-pattern job runs
        bool inside = false;                          // the click lies in the rubber-band rectangle
        bool keystone = false;                        // the canvas is in keystone mode
        bool canAddWarpPoint = false;                 // the warp editor can add a free-form point
        bool canDeleteSelectedPoints = false;         // the canvas can delete its selected points
        bool boundaryMode = false;                    // brightness uniformity edits boundaries
        bool segmentSelected = false;                 // a brightness polygon segment is selected
        QString clipboardLayer;                       // the clipboard's layer name; empty without one
        ProjectorLayer clipboardLayerValue = ProjectorLayer::Identify;
    };

    /// The state of `canvas` around `widget` now; `inside` says where the click lay.
    static State sample(ProjectorWidget* widget, CanvasScene* canvas, bool inside);

    /// Builds the entries for `state`; `widget` and `canvas` are borrowed, the menu's entries
    /// do nothing once either is gone.
    ProjectorContextMenu(ProjectorWidget* widget, CanvasScene* canvas, const State& state, QWidget* parent = nullptr);
    ~ProjectorContextMenu() override;

    /// The seven entries of the selected-points colour submenu, Blue to White.
    QActionGroup* colourGroup() const { return m_colours; }

private:
    void addColourMenu(ProjectorWidget* widget, const State& state);
    void addLayerEntries(ProjectorWidget* widget, CanvasScene* canvas, const State& state);
    void addCommonEntries(ProjectorWidget* widget, CanvasScene* canvas, const State& state);

    QActionGroup* m_colours = nullptr;  // child of the menu
};
