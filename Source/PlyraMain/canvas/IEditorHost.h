#pragma once

#include <QRectF>

class ICanvasScene;
class QObject;

/// What an editor on a projector's layers asks of the projector widget that holds it; the
/// widget implements it. UI thread only.
class IEditorHost {
public:
    virtual ~IEditorHost() = default;

    /// The object the editor's signals are connected to; it outlives the editor.
    virtual QObject* hostObject() = 0;
    /// The widget's rubber band, in the editor's coordinates; empty when none is dragged.
    virtual QRectF getRubberBandRect() const = 0;
    /// The canvas scene the widget lies on; null while it lies on none.
    virtual ICanvasScene* canvasScene() const = 0;
    /// Whether the canvas edits the screen mask (no point may be added by Alt there).
    virtual bool canvasEditsScreenMask() const = 0;

    /// The editor's selection changed, or its points moved.
    virtual void updateSelectedPoints() = 0;
    /// The editor's points moved, were added or removed: the widget's size follows them.
    virtual void updateSize() = 0;
    /// The mask editor added points.
    virtual void updateMask() = 0;

protected:
    IEditorHost() = default;
    IEditorHost(const IEditorHost&) = default;
    IEditorHost& operator=(const IEditorHost&) = default;
};
