/*
 * Holds two absolute brightness values, both supplied by the caller, so undo and redo focus the
 * widget and then set a stored value without ever asking the widget for its current one.
 */
#include "PlyraUILogic/ChangeGlobalIntensityCommand.h"

ChangeGlobalIntensityCommand::ChangeGlobalIntensityCommand(IProjectorWidget* widget, double newValue, double oldValue,
                                                           QUndoCommand* parent)
    : FocusObjectCommand(widget, parent), m_newValue(newValue), m_oldValue(oldValue), m_widget(widget) {}

ChangeGlobalIntensityCommand::~ChangeGlobalIntensityCommand() = default;

void ChangeGlobalIntensityCommand::undo() {
    focusTarget();
    m_widget->setGlobalBrightness(m_oldValue);
}

void ChangeGlobalIntensityCommand::redo() {
    focusTarget();
    m_widget->setGlobalBrightness(m_newValue);
}
