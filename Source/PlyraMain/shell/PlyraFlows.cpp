// The window's file, projector, send, test-pattern and dialog commands. Their work comes with
// the window flows (new, open, save, the search, the sends, the test patterns, the dialogs);
// until then each of them leaves everything as it is.
#include "PlyraMain/shell/Plyra.h"

void Plyra::projectorAdd() {}

void Plyra::handleTestPatternDrawIfRequired() {}

void Plyra::drawSelectedPointsOnAllProjectors() {}

void Plyra::identifyProjectorsChanged() {}

void Plyra::openProjectorControlDialog() {}

void Plyra::openProjectorWarpResolutionDialog() {}

void Plyra::openProjectorGlobalIntensityDialog() {}

void Plyra::on_btnHomeProjectorAdd_clicked() {}

void Plyra::on_btnHomeProjectorRemove_clicked() {}

void Plyra::on_btnHomeSendAll_clicked() {}

void Plyra::on_btnHomeSendWarp_clicked() {}

void Plyra::on_btnHomeSendBlend_clicked() {}

void Plyra::on_btnHomeSelectPointsShow_clicked() {}

void Plyra::on_btnProjectorImageImport_clicked() {}

void Plyra::on_btnTestPatternTestPatternDraw_clicked() {}

void Plyra::on_btnTestPatternTestPatternClear_clicked() {}

void Plyra::on_btnSphericalTestPattern1Degrees_clicked() {}

void Plyra::on_btnSphericalTestPattern5Degrees_clicked() {}

void Plyra::on_btnSphericalTestPattern90Degrees_clicked() {}

void Plyra::on_btnProjectorCentricTestPatternMajor_clicked() {}

void Plyra::on_btnProjectorCentricTestPatternMinor_clicked() {}

void Plyra::on_btnSideBlendMode_clicked() {}

void Plyra::on_btnSideFixedSend_clicked() {}

void Plyra::on_btnTestPatternTestPatternAuto_toggled(bool) {}

void Plyra::handlePowerOnProjectorsIfRequired(std::set<PlyraProjector*>, PlyraModel::UserResponseCallbacks callbacks) {
    // Without the power-on question the operation does not go on.
    if (callbacks.onCancel)
        callbacks.onCancel();
}
