/*
 * Leads from the panel's button through a modal blend mode dialog to the model given by setModel,
 * which hears of a change only on acceptance.
 */
#include "PlyraMain/dialogs/NewBlendPanel.h"
#include "PlyraMain/canvas/CanvasView.h"
#include "PlyraMain/dialogs/BlendModeDialog.h"
#include "PlyraMain/shell/PlyraModel.h"
#include "PlyraControl/blend/BlendMode.h"
#include "PlyraControl/document/PlyraManager.h"

#include "ui_NewBlendPanel.h"

NewBlendPanel::NewBlendPanel(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::NewBlendPanel>()) {
    m_ui->setupUi(this);
    // With another parent, or none, the cast gives null and no resize signal is followed.
    if (auto* view = qobject_cast<CanvasView*>(parent))
        connect(view, &CanvasView::hasNewSize, this, &NewBlendPanel::adjustToParentSize);
}

NewBlendPanel::~NewBlendPanel() = default;

void NewBlendPanel::setModel(PlyraModel* model) {
    m_model = model;
}

// Connected by setupUi through its name alone, so renaming it or the button breaks the link
// without a compile error.
void NewBlendPanel::on_btnEnableBlending_clicked() {
    if (!m_model || !m_model->document)
        return;
    PlyraManager& document = *m_model->document;
    BlendModeDialog dialog(document.getConfiguration().get(), document.getBlendUndershootHandlingMaximum(), nullptr);
    dialog.selectBlendMode(BlendModePlanar);
    if (dialog.exec() == QDialog::Accepted)
        m_model->notifyBlendChanged();
}

void NewBlendPanel::adjustToParentSize() {
    if (QWidget* parent = parentWidget())
        setFixedSize(parent->size());
}
