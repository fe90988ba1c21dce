#pragma once

#include "PlyraMain/Export.h"
#include "PlyraMain/dialogs/SetupWizardDialog.h"
#include "PlyraControl/document/MemoryLocation.h"
#include <memory>

class HVLQAbstractListModel;
class PlyraModel;

namespace Ui {
class EditPropertiesDialog;
}

/// Step 1 of the new-file wizard, "File Properties": the name of the document's memory location
/// and its warp and blend slots, chosen among the slots every projector device of the document
/// offers. Accepting stores them in the document's configuration. The devices are asked at
/// construction; a device error there reads as no common slot and no unsaved-geometry warning
/// (logged). UI thread only.
class PLYRAMAIN_EXPORT EditPropertiesDialog : public SetupWizardDialog {
    Q_OBJECT
public:
    /// `model` (not owned) and its document outlive the dialog.
    explicit EditPropertiesDialog(PlyraModel* model, QWidget* parent = nullptr);
    ~EditPropertiesDialog() override;

    /// OK becomes "Next" and the step caption shows.
    int execAsWizardStep(const QString& title) override;

public Q_SLOTS:
    /// With a name: stores the chosen location (black-level slot disabled) and closes with 1;
    /// with an empty name it does nothing.
    void accept() override;
    /// Shows the "Please enter a name" row exactly while the name is empty.
    void showHideLabelEmptyWarning();

private:
    std::unique_ptr<Ui::EditPropertiesDialog> m_ui;
    PlyraModel* m_model;  // borrowed
    PlyraControl::MemoryLocation m_location;
    std::shared_ptr<HVLQAbstractListModel> m_warpSlots;
    std::shared_ptr<HVLQAbstractListModel> m_blendSlots;
};
