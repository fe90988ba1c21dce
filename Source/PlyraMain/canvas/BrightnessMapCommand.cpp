/*
 * Holds two full copies of the map and, on undo or redo, focuses the editor and then overwrites
 * its map with the matching copy, so the result does not depend on the map's current state.
 */
#include "PlyraMain/canvas/BrightnessMapCommand.h"

#include "PlyraMain/canvas/BrightnessGrid.h"

#include <utility>

BrightnessMapCommand::BrightnessMapCommand(BrightnessGrid* grid, BrightnessUniformity before,
                                           BrightnessUniformity after, QUndoCommand* parent)
    : FocusObjectCommand(static_cast<IBrightnessGrid*>(grid), parent), m_grid(grid), m_before(std::move(before)),
      m_after(std::move(after)) {}

BrightnessMapCommand::~BrightnessMapCommand() = default;

void BrightnessMapCommand::undo() {
    focusTarget();
    m_grid->restoreMap(m_before);
}

void BrightnessMapCommand::redo() {
    focusTarget();
    m_grid->restoreMap(m_after);
}
