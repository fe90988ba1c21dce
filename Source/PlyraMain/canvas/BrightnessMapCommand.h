#pragma once

#include "PlyraMain/Export.h"
#include "PlyraControl/blend/BrightnessUniformity.h"
#include "PlyraUILogic/FocusObjectCommand.h"

class BrightnessGrid;

/// The record of a brightness-uniformity map around an edit whose own commands cannot give the
/// polylines back (a reset, a deletion, an addition into a polyline): redo puts the map as it
/// was after the edit, undo as it was before, points, UIDs, intensities, polylines, boundary
/// mode, circle diameter and global intensity alike. It is the last command of the edit's
/// macro, so its undo runs first and the edit's own commands then find what they recorded.
/// Has no text of its own. UI thread only, as the editor.
class PLYRAMAIN_EXPORT BrightnessMapCommand : public FocusObjectCommand {
public:
    /// `grid` is borrowed and outlives the command.
    BrightnessMapCommand(BrightnessGrid* grid, BrightnessUniformity before, BrightnessUniformity after,
                         QUndoCommand* parent = nullptr);
    ~BrightnessMapCommand() override;
    /// Focuses the editor and gives it the map before the edit.
    void undo() override;
    /// Focuses the editor and gives it the map after the edit.
    void redo() override;

    const BrightnessUniformity& before() const { return m_before; }
    const BrightnessUniformity& after() const { return m_after; }

private:
    BrightnessGrid* m_grid;  // borrowed
    BrightnessUniformity m_before;
    BrightnessUniformity m_after;
};
