#include "PlyraUILogic/InvertMaskCommand.h"

#include <QCoreApplication>

InvertMaskCommand::InvertMaskCommand(IMaskGraphic* maskGraphic, QUndoCommand* parent)
    : FocusObjectCommand(maskGraphic, parent), m_maskGraphic(maskGraphic) {
    setText(QCoreApplication::translate("QObject", "Invert Mask"));
}

InvertMaskCommand::~InvertMaskCommand() = default;

void InvertMaskCommand::undo() {
    focusTarget();
    m_maskGraphic->invertMask();
}

void InvertMaskCommand::redo() {
    focusTarget();
    m_maskGraphic->invertMask();
}
