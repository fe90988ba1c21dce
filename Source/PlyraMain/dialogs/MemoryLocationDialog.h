#pragma once

#include "PlyraMain/Export.h"
#include "Qt/HVLQtGui/HVLApplicationDialog.h"
#include "PlyraControl/document/MemoryLocation.h"

#include <memory>
#include <string>

class HVLQAbstractListModel;
class PlyraModel;

namespace Ui {
class MemoryLocationDialog;
}

/// Asks which projector memory slot a warp or a blend is to be downloaded from: the slots that
/// every projector device of the document offers, the document's warp slot preselected, and a
/// red warning while some device holds geometry not yet stored in its own memory. It downloads
/// nothing and leaves the document's configuration alone. The devices are asked synchronously
/// at construction; a device error there gives an empty, disabled list and no warning (logged).
/// UI thread only.
class PLYRAMAIN_EXPORT MemoryLocationDialog : public HVLApplicationDialog {
    Q_OBJECT

public:
    /// `subject` is "Warp" or "Blend"; `model` (not owned) outlives the dialog.
    MemoryLocationDialog(PlyraModel* model, const std::string& subject, QWidget* parent = nullptr);
    ~MemoryLocationDialog() override;

    /// The chosen warp slot once accepted (-1 when no slot was offered); the configuration's
    /// until then.
    int warpLocation() const { return m_location.warpLocation(); }

public Q_SLOTS:
    /// Takes the chosen slot into the working copy (black-level slot disabled) and closes with 1.
    void accept() override;

private:
    std::unique_ptr<Ui::MemoryLocationDialog> m_ui;
    PlyraModel* m_model;  // borrowed
    PlyraControl::MemoryLocation m_location;
    std::shared_ptr<HVLQAbstractListModel> m_slots;
};
