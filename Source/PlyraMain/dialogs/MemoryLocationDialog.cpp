#include "PlyraMain/dialogs/MemoryLocationDialog.h"

#include "ui_MemoryLocationDialog.h"
#include "PlyraMain/dialogs/CommonMemorySlots.h"
#include "PlyraMain/shell/HVLQAbstractListModel.h"
#include "PlyraMain/shell/PlyraModel.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/IAbstractListModel.h"
#include "PlyraControl/document/PlyraManager.h"
#include <QCoreApplication>
#include <QPushButton>

#include <log4cxx/logger.h>

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("Plyra.PlyraMain.MemoryLocationDialog");

}  // namespace

MemoryLocationDialog::MemoryLocationDialog(PlyraModel* model, const std::string& subject, QWidget* parent)
    : HVLApplicationDialog(parent), m_ui(std::make_unique<Ui::MemoryLocationDialog>()), m_model(model),
      m_location(model->document->getConfiguration()->getMemoryLocation()) {
    m_ui->setupUi(this);
    const std::string title = "Download " + subject;
    setWindowTitle(QCoreApplication::translate("MemoryLocationDialog", title.c_str()));
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &MemoryLocationDialog::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &MemoryLocationDialog::reject);

    // The devices are asked here and now; one that fails leaves nothing to offer, which the
    // caller then downloads as the invalid slot, rather than an exception out of a constructor.
    const std::shared_ptr<IAbstractListModel> slots = commonMemorySlots(*m_model, logger);
    m_slots = std::make_shared<HVLQAbstractListModel>(slots);
    if (m_slots->rowCount() == 0)
        m_ui->comboBoxMemLocDwnld->setEnabled(false);
    m_ui->comboBoxMemLocDwnld->setModel(m_slots.get());
    const int row = slots->fromModelValue(m_location.warpLocation());
    if (row >= 0)
        m_ui->comboBoxMemLocDwnld->setCurrentIndex(row);

    const bool needsSave = holdsUnsavedGeometry(*m_model, logger);
    m_ui->labelSaveWarningIcon->setVisible(needsSave);
    m_ui->labelSaveWarningText->setVisible(needsSave);
    // Tall enough for the wrapped warning at the form's width.
    resize(width(), qMax(height(), heightForWidth(width())));
}

// The list goes before the combo box, which hears of it and lets it go.
MemoryLocationDialog::~MemoryLocationDialog() = default;

void MemoryLocationDialog::accept() {
    const int row = m_ui->comboBoxMemLocDwnld->currentIndex();
    const int warp = row >= 0 ? m_slots->getModel()->toModelValue(row) : -1;
    m_location = PlyraControl::MemoryLocation(warp, m_location.blendLocation(),
                                              PlyraControl::MemoryLocation::kDisableMemoryLocation.blackLevelLocation(),
                                              m_location.name());
    done(1);
}
