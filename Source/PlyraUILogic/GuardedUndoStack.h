#pragma once

#include "PlyraUILogic/Export.h"

#include <QString>

#include <memory>

class QUndoCommand;
class QUndoStack;

/// Push, undo and redo for the callers of an undo stack, where an exception must not leave a
/// slot: a failing step is reported through RunCatch (which logs the full text) and answered as
/// the exception's message (empty on success), and the stack stays usable. UI thread only, like
/// the stack.
namespace GuardedUndoStack {

/// Pushes `command` (without parent), which runs its redo. When the redo throws, the command
/// is deleted and the stack is as before.
PLYRAUILOGIC_EXPORT QString push(QUndoStack& stack, std::unique_ptr<QUndoCommand> command);
/// A failed undo or redo leaves the stack's index where it was.
PLYRAUILOGIC_EXPORT QString undo(QUndoStack& stack);
PLYRAUILOGIC_EXPORT QString redo(QUndoStack& stack);

}  // namespace GuardedUndoStack
