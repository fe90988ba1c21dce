/*
 * Changes the intensities of a set of grid points and can put the earlier ones back. The public
 * constructor takes a snapshot of the listed points through currentIntensities and hands it to the
 * private constructor. Afterwards undo and redo only focus the grid and send it one of the two
 * stored sets.
 */
#include "PlyraUILogic/ChangeIntensityValuesCommand.h"
#include "PlyraControl/PlyraException.h"

#include <QCoreApplication>

// The snapshot is an argument of the delegated call, so its checks and grid reads finish before
// the FocusObjectCommand base is built; a throw here leaves `parent` untouched.
ChangeIntensityValuesCommand::ChangeIntensityValuesCommand(IBrightnessGrid* grid,
                                                           const IBrightnessGrid::IntensitySet& uidIntensityPairs,
                                                           QUndoCommand* parent)
    : ChangeIntensityValuesCommand(grid, uidIntensityPairs, currentIntensities(grid, uidIntensityPairs), parent) {}

ChangeIntensityValuesCommand::ChangeIntensityValuesCommand(IBrightnessGrid* grid,
                                                           const IBrightnessGrid::IntensitySet& newIntensities,
                                                           IBrightnessGrid::IntensitySet oldIntensities,
                                                           QUndoCommand* parent)
    : FocusObjectCommand(grid, parent), m_grid(grid), m_newIntensities(newIntensities),
      m_oldIntensities(std::move(oldIntensities)) {
    setText(getCommandText());
}

ChangeIntensityValuesCommand::~ChangeIntensityValuesCommand() = default;

QString ChangeIntensityValuesCommand::getCommandText() {
    return QCoreApplication::translate("QObject", "Change Brightness Intensity");
}

IBrightnessGrid::IntensitySet ChangeIntensityValuesCommand::currentIntensities(
    IBrightnessGrid* grid, const IBrightnessGrid::IntensitySet& pairs) {
    // The checks of the command part come first.
    if (!grid)
        PLYRA_THROW(PlyraException::InvalidArgument, L"object cannot be null");
    if (pairs.empty())
        PLYRA_THROW(PlyraException::InvalidArgument, L"uidIntensityPairs cannot be empty!");
    IBrightnessGrid::IntensitySet old;
    // Only the UID of each pair is used here; the new intensity is ignored. If a pair asks for 0.8
    // and the point's t is 0.5, the snapshot holds 0.5 for that UID.
    for (const auto& pair : pairs)
        old.emplace(pair.first, grid->getPointInformation(pair.first).t);
    return old;
}

void ChangeIntensityValuesCommand::undo() {
    focusTarget();
    m_grid->changePointIntensities(m_oldIntensities);
}

void ChangeIntensityValuesCommand::redo() {
    focusTarget();
    m_grid->changePointIntensities(m_newIntensities);
}
