#pragma once

#include "PlyraUILogic/Export.h"
#include "PlyraUILogic/IFocusObject.h"

#include <QUndoCommand>

/// An undo command whose every undo and redo first brings its object into focus, so that the
/// user sees what the step changes. Sets no text.
class PLYRAUILOGIC_EXPORT FocusObjectCommand : public QUndoCommand {
public:
    /// A null `object` raises PlyraException (InvalidArgument) "object cannot be null", before
    /// anything is added to `parent`.
    FocusObjectCommand(IFocusObject* object, QUndoCommand* parent = nullptr);
    ~FocusObjectCommand() override;
    /// Both focus the object and nothing else.
    void undo() override;
    void redo() override;

protected:
    /// The object's focusObject with the object itself.
    void focusTarget();

private:
    IFocusObject* m_object;  // borrowed, never null
};
