#pragma once

#include "PlyraMain/Export.h"
#include "PlyraMain/canvas/ProjectorWidgetLayer.h"
#include "Common/Point.h"

#include <memory>
#include <vector>

class IFocusObject;
class IForwardMap;
class QGraphicsView;
class WarpGraphic;

/// The warp layer of a projector widget: it owns the projector's warp editor, which follows the
/// layer's enabled state, and joins it to the widget's uniform layer operations and undo path.
/// A layer made without a warp has no editor: its operations do nothing and it selects no
/// points. UI thread only.
class PLYRAMAIN_EXPORT WarpLayer : public ProjectorWidgetLayer {
    Q_OBJECT
public:
    /// `view` and `map` are borrowed and outlive the layer; `parent` is the projector widget.
    WarpLayer(QGraphicsView* view, IForwardMap* map, QGraphicsItem* parent);
    ~WarpLayer() override;

    /// The editor, for the widget's own connections; null without a warp.
    WarpGraphic* getWarpGraphic() const { return m_editor.get(); }
    /// The editor's flip: `vertical` top to bottom, `horizontal` left to right.
    void flipPoints(bool vertical, bool horizontal);

    // ProjectorWidgetLayer
    std::vector<Point<float, 2>> getSelectedPoints() override;
    void focusEditor() override;

public Q_SLOTS:
    /// "Reset Warp", one undoable macro.
    void reset() override;
    void addPointAtRightClickMousePos() override;
    bool canDeleteSelectedPoints() override;
    void deleteSelectedPoints() override;
    /// The widget is asked for the Warp layer, then the editor takes the keyboard focus.
    void handleFocusObject(IFocusObject* object) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    std::unique_ptr<WarpGraphic> m_editor;  // a child item; null without a warp
};
