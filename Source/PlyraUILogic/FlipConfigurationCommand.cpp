#include "PlyraUILogic/FlipConfigurationCommand.h"
#include "PlyraControl/PlyraException.h"

namespace {

// Checked before the command part is made, which enters the parent's children at once.
QUndoCommand* parentOf(IProjectorWidget* widget, QUndoCommand* parent) {
    if (!widget)
        PLYRA_THROW(PlyraException::InvalidArgument, L"projectorWidget cannot be null");
    return parent;
}

}  // namespace

FlipConfigurationCommand::FlipConfigurationCommand(IProjectorWidget* projectorWidget, bool includeBlend, bool vertical,
                                                   bool horizontal, QUndoCommand* parent)
    : QUndoCommand(parentOf(projectorWidget, parent)), m_vertical(vertical), m_horizontal(horizontal),
      m_includeBlend(includeBlend), m_widget(projectorWidget) {}

FlipConfigurationCommand::~FlipConfigurationCommand() = default;

void FlipConfigurationCommand::undo() {
    m_widget->flipConfiguration(m_vertical, m_horizontal, m_includeBlend);
}

void FlipConfigurationCommand::redo() {
    m_widget->flipConfiguration(m_vertical, m_horizontal, m_includeBlend);
}
