#pragma once

#include "PlyraUILogic/Export.h"
#include "PlyraUILogic/FocusObjectCommand.h"
#include "PlyraUILogic/IProjectorWidget.h"

/// Sets a projector's global brightness. Has no text of its own.
class PLYRAUILOGIC_EXPORT ChangeGlobalIntensityCommand : public FocusObjectCommand {
public:
    ChangeGlobalIntensityCommand(IProjectorWidget* widget, double newValue, double oldValue,
                                 QUndoCommand* parent = nullptr);
    ~ChangeGlobalIntensityCommand() override;
    /// Focuses the widget and sets the old value.
    void undo() override;
    /// Focuses the widget and sets the new value.
    void redo() override;

private:
    double m_newValue;
    double m_oldValue;
    IProjectorWidget* m_widget;  // borrowed
};
