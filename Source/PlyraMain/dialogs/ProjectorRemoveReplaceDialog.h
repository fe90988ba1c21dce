#pragma once

#include "PlyraMain/Export.h"
#include "Qt/HVLQtGui/HVLApplicationDialog.h"
#include "PlyraMain/shell/MissingProjectorModel.h"
#include <memory>
#include <string>
#include <vector>

class Device;
class IDeviceManager;
class PlyraManager;
class PlyraProjector;

namespace PlyraControl {
class MemoryLocation;
}
namespace Ui {
class ProjectorRemoveReplaceDialog;
}

/// "Unable to find projectors": for each projector of a file being opened that could not be
/// reached, the user chooses to replace it by a found projector of the same native resolution,
/// to use it offline, or to remove it from the file. The devices it makes belong to the given
/// device manager; one it made and the user then discarded is released at once. What a slot
/// raises is shown in a critical box and the row keeps its state. UI thread only.
class PLYRAMAIN_EXPORT ProjectorRemoveReplaceDialog : public HVLApplicationDialog {
    Q_OBJECT
public:
    /// `document`, the projectors and `manager` are borrowed and outlive the dialog; row n is
    /// missing projector n.
    ProjectorRemoveReplaceDialog(PlyraManager* document, std::vector<PlyraProjector*> missing, IDeviceManager* manager,
                                 QWidget* parent = nullptr);
    ~ProjectorRemoveReplaceDialog() override;

    /// The device chosen to replace or stand in for `projector`; null when none was chosen or
    /// it is not one of the missing projectors.
    Device* getReplacementDevice(const PlyraProjector* projector) const;
    /// Whether removal was chosen for `projector`; false when it is not one of them.
    bool isRemovalChosen(const PlyraProjector* projector) const;

public Q_SLOTS:
    /// Releases the devices of rows now marked for removal, then enables the buttons.
    void updateStatus();

private Q_SLOTS:
    void on_checkBoxSelectAll_clicked(bool checked);
    void on_pushButtonReplace_clicked();
    void on_pushButtonOffline_clicked();
    void on_pushButtonRemove_clicked();

private:
    using Action = MissingProjectorModel::SelectionActionEnum;

    Device* chooseReplacementProjector(const std::vector<std::wstring>& inUseUids, const PlyraProjector& projector);
    Device* createOfflineProjector(const PlyraProjector& projector, const PlyraControl::MemoryLocation& location);
    void applyAction(int row, Action action);
    void applyActionToCheckedRows(Action action);
    void setAllRowsChecked(bool checked);
    std::vector<std::wstring> inUseUids() const;
    int rowOf(const PlyraProjector* projector) const;
    /// Fits every column but the last, which stretches, to its contents.
    void resizeColumns();
    /// The columns as above and the rows to their contents.
    void resizeTable();

    std::unique_ptr<Ui::ProjectorRemoveReplaceDialog> m_ui;
    std::unique_ptr<MissingProjectorModel> m_model;
    std::vector<PlyraProjector*> m_missing;  // borrowed, row order
    PlyraManager* m_document;                // borrowed
    IDeviceManager* m_manager;               // borrowed
};
