#pragma once

#include "PlyraUILogic/Export.h"
#include "PlyraUILogic/FocusObjectCommand.h"
#include "PlyraUILogic/IBrightnessGrid.h"

#include <QString>

/// Sets the intensities of brightness-uniformity points; undo gives back the intensities the
/// points had when the command was made.
class PLYRAUILOGIC_EXPORT ChangeIntensityValuesCommand : public FocusObjectCommand {
public:
    /// Text "Change Brightness Intensity". An empty set raises PlyraException (InvalidArgument)
    /// "uidIntensityPairs cannot be empty!"; a UID that names no point the grid's own exception.
    ChangeIntensityValuesCommand(IBrightnessGrid* grid, const IBrightnessGrid::IntensitySet& uidIntensityPairs,
                                 QUndoCommand* parent = nullptr);
    ~ChangeIntensityValuesCommand() override;
    /// Focuses the grid and sets the old intensities.
    void undo() override;
    /// Focuses the grid and sets the new intensities.
    void redo() override;

    /// The translated "Change Brightness Intensity", the command's text.
    static QString getCommandText();

private:
    // The old intensities are asked before the command part enters `parent`.
    static IBrightnessGrid::IntensitySet currentIntensities(IBrightnessGrid* grid,
                                                            const IBrightnessGrid::IntensitySet& pairs);
    ChangeIntensityValuesCommand(IBrightnessGrid* grid, const IBrightnessGrid::IntensitySet& newIntensities,
                                 IBrightnessGrid::IntensitySet oldIntensities, QUndoCommand* parent);

    IBrightnessGrid* m_grid;  // borrowed
    IBrightnessGrid::IntensitySet m_newIntensities;
    IBrightnessGrid::IntensitySet m_oldIntensities;
};
