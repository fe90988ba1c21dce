/*
 * Gives dialogs their window flags from a replaceable process-wide policy, which the one-argument
 * constructor reads and passes on to the other.
 */
#include "Qt/HVLQtGui/HVLApplicationDialog.h"

IApplicationDialogFlags::~IApplicationDialogFlags() = default;

Qt::WindowFlags NullApplicationDialogFlags::addedFlags() const {
    return Qt::WindowFlags();
}

Qt::WindowFlags NullApplicationDialogFlags::removedFlags() const {
    return Qt::WindowFlags();
}

std::shared_ptr<IApplicationDialogFlags> HVLApplicationDialog::dialogFlags =
    std::make_shared<NullApplicationDialogFlags>();

namespace {

std::shared_ptr<IApplicationDialogFlags> policy() {
    std::shared_ptr<IApplicationDialogFlags> copy = HVLApplicationDialog::dialogFlags;
    // A null policy pointer counts as the policy that changes nothing, so the constructor can use
    // the result unchecked.
    return copy ? copy : std::make_shared<NullApplicationDialogFlags>();
}

}  // namespace

HVLApplicationDialog::HVLApplicationDialog(QWidget* parent)
    : HVLApplicationDialog(parent, policy()->addedFlags(), policy()->removedFlags()) {}

HVLApplicationDialog::HVLApplicationDialog(QWidget* parent, Qt::WindowFlags flags, Qt::WindowFlags removed)
    : QDialog(parent, flags) {
    // Reads the flags back from the finished QDialog, because masking `flags` beforehand would
    // miss the bits QDialog adds itself.
    setWindowFlags(windowFlags() & ~removed);
}

HVLApplicationDialog::~HVLApplicationDialog() = default;
