#include "PlyraUILogic/FocusObjectCommand.h"
#include "PlyraControl/PlyraException.h"

namespace {

// Checked before the command part is made: a command with a parent enters the parent's list
// of children at once, and would stay there, freed, if the constructor failed afterwards.
QUndoCommand* parentOf(IFocusObject* object, QUndoCommand* parent) {
    if (!object)
        PLYRA_THROW(PlyraException::InvalidArgument, L"object cannot be null");
    return parent;
}

}  // namespace

FocusObjectCommand::FocusObjectCommand(IFocusObject* object, QUndoCommand* parent)
    : QUndoCommand(parentOf(object, parent)), m_object(object) {}

FocusObjectCommand::~FocusObjectCommand() = default;

void FocusObjectCommand::undo() {
    focusTarget();
}

void FocusObjectCommand::redo() {
    focusTarget();
}

void FocusObjectCommand::focusTarget() {
    m_object->focusObject(m_object);
}
