#pragma once

#include "PlyraUILogic/Export.h"
#include "PlyraUILogic/IProjectorWidget.h"

#include <QUndoCommand>

/// Mirrors a projector's configuration; the flip undoes itself, so undo and redo make the same
/// call. Focuses nothing and has no text of its own (a caller's macro names it).
class PLYRAUILOGIC_EXPORT FlipConfigurationCommand : public QUndoCommand {
public:
    /// Note the order: `includeBlend` comes first here, last in flipConfiguration. A null
    /// widget raises PlyraException (InvalidArgument) "projectorWidget cannot be null".
    FlipConfigurationCommand(IProjectorWidget* projectorWidget, bool includeBlend, bool vertical, bool horizontal,
                             QUndoCommand* parent = nullptr);
    ~FlipConfigurationCommand() override;
    void undo() override;
    void redo() override;

    bool includesBlend() const { return m_includeBlend; }
    bool isVertical() const { return m_vertical; }
    bool isHorizontal() const { return m_horizontal; }

private:
    bool m_vertical;
    bool m_horizontal;
    bool m_includeBlend;
    IProjectorWidget* m_widget;  // borrowed
};
