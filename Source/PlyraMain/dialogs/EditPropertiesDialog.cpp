/*
 * Lets the user name the document's memory location and pick its warp and blend slots. The
 * constructor copies the stored location, fills one slot list per combo box from the devices and
 * preselects the stored slots. accept() reads the widgets back, builds a new location and hands it
 * to the configuration. Nothing is written before that, so rejecting has nothing to restore.
 */
#include "PlyraMain/dialogs/EditPropertiesDialog.h"

#include "ui_EditPropertiesDialog.h"
#include "PlyraMain/dialogs/CommonMemorySlots.h"
#include "PlyraMain/dialogs/MemoryLocationNameValidator.h"
#include "PlyraMain/shell/HVLQAbstractListModel.h"
#include "PlyraMain/shell/PlyraModel.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/IAbstractListModel.h"
#include "PlyraControl/document/PlyraManager.h"
#include <QAbstractItemView>
#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>

#include <log4cxx/logger.h>

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("Plyra.PlyraMain.EditPropertiesDialog");

constexpr int kNameLength = 15;

// Turns the slot into a row of the list and selects it. A slot the list does not offer gives a row
// outside the combo's range, and the combo then keeps the row that setModel() left it with.
void selectSlot(QComboBox* combo, const HVLQAbstractListModel& slots, int slot) {
    // QComboBox::setModel() takes a non-const model, hence the cast. The combo does not own the
    // list; the dialog's shared pointers do.
    combo->setModel(const_cast<HVLQAbstractListModel*>(&slots));
    const int row = slots.getModel()->fromModelValue(slot);
    if (row >= 0 && row < combo->count())
        combo->setCurrentIndex(row);
    combo->view()->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
}

// The reverse of selectSlot(): the current row becomes a slot again. A combo without a current
// row, as with an empty list, gives -1.
int chosenSlot(const QComboBox* combo, const HVLQAbstractListModel& slots) {
    const int row = combo->currentIndex();
    return row >= 0 ? slots.getModel()->toModelValue(row) : -1;
}

}  // namespace

EditPropertiesDialog::EditPropertiesDialog(PlyraModel* model, QWidget* parent)
    : SetupWizardDialog(parent), m_ui(std::make_unique<Ui::EditPropertiesDialog>()), m_model(model),
      m_location(model->document->getConfiguration()->getMemoryLocation()) {
    m_ui->setupUi(this);
    m_ui->labelInstructions->hide();
    m_ui->labelExclamation->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &EditPropertiesDialog::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &EditPropertiesDialog::reject);
    connect(m_ui->lineEditWarpBlendName, &QLineEdit::textChanged, this,
            &EditPropertiesDialog::showHideLabelEmptyWarning);
    m_ui->labelExclamation->hide();
    m_ui->labelMessage->hide();
    m_ui->labelEmptyNameText->hide();
    m_ui->labelEmptyTextImage->hide();
    m_ui->lineEditWarpBlendName->setMaxLength(kNameLength);
    // setValidator() takes no ownership, so the line edit is also made the validator's parent and
    // deletes it.
    m_ui->lineEditWarpBlendName->setValidator(new MemoryLocationNameValidator(m_ui->lineEditWarpBlendName));

    m_warpSlots = std::make_shared<HVLQAbstractListModel>(commonMemorySlots(*m_model, logger));
    if (m_warpSlots->rowCount() == 0) {
        m_ui->labelExclamation->show();
        m_ui->labelMessage->show();
        for (QWidget* input : std::initializer_list<QWidget*>{m_ui->labelWarpBlendName, m_ui->lineEditWarpBlendName,
                                                              m_ui->labelWarpMemLoc, m_ui->comboBoxWarpMemoryLoc,
                                                              m_ui->labelBlendMemLoc, m_ui->comboBoxBlendMemoryLoc})
            input->setEnabled(false);
    }
    selectSlot(m_ui->comboBoxWarpMemoryLoc, *m_warpSlots, m_location.warpLocation());
    m_ui->lineEditWarpBlendName->setText(QString::fromStdWString(m_location.name()));
    // The blend combo gets a list of its own, for which the devices are asked a second time.
    m_blendSlots = std::make_shared<HVLQAbstractListModel>(commonMemorySlots(*m_model, logger));
    selectSlot(m_ui->comboBoxBlendMemoryLoc, *m_blendSlots, m_location.blendLocation());

    const bool needsSave = holdsUnsavedGeometry(*m_model, logger);
    m_ui->labelSaveWarningIcon->setVisible(needsSave);
    m_ui->labelSaveWarningText->setVisible(needsSave);
    // Must follow every show and hide above, because the size hint leaves out hidden widgets.
    setFixedSize(sizeHint());
}

// The lists go before the combo boxes, which hear of it and let them go.
EditPropertiesDialog::~EditPropertiesDialog() = default;

int EditPropertiesDialog::execAsWizardStep(const QString& title) {
    setWindowTitle(title);
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("Next"));
    m_ui->labelInstructions->setText(stepText() + tr(": Define File Properties"));
    m_ui->labelInstructions->show();
    // The caption shown just now needs room, so the size fixed by the constructor is worked out
    // again.
    setFixedSize(sizeHint());
    return exec();
}

void EditPropertiesDialog::accept() {
    const QString name = m_ui->lineEditWarpBlendName->text();
    if (name.isEmpty())
        return;
    // The location is replaced as a whole; the name and both slots come from the widgets, not from
    // the old value.
    m_location = PlyraControl::MemoryLocation(
        chosenSlot(m_ui->comboBoxWarpMemoryLoc, *m_warpSlots), chosenSlot(m_ui->comboBoxBlendMemoryLoc, *m_blendSlots),
        PlyraControl::MemoryLocation::kDisableMemoryLocation.blackLevelLocation(), name.toStdWString());
    m_model->document->getConfiguration()->setMemoryLocation(m_location);
    done(1);
}

void EditPropertiesDialog::showHideLabelEmptyWarning() {
    const bool empty = m_ui->lineEditWarpBlendName->text().isEmpty();
    m_ui->labelEmptyNameText->setVisible(empty);
    m_ui->labelEmptyTextImage->setVisible(empty);
}
