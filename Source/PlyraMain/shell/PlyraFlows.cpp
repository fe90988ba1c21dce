// The window's file, projector, send, test-pattern and dialog commands. Their work comes with
// the window flows (new, open, save, the search, the sends, the test patterns, the dialogs);
// until then each of them leaves everything as it is.
#include "PlyraMain/shell/Plyra.h"

void Plyra::projectorAdd() {}

void Plyra::openProjectorControlDialog() {}

void Plyra::openProjectorWarpResolutionDialog() {}

void Plyra::openProjectorGlobalIntensityDialog() {}

void Plyra::on_btnHomeProjectorAdd_clicked() {}

void Plyra::on_btnHomeProjectorRemove_clicked() {}

void Plyra::on_btnHomeSelectPointsShow_clicked() {}

void Plyra::on_btnProjectorImageImport_clicked() {}

void Plyra::on_btnSideBlendMode_clicked() {}
