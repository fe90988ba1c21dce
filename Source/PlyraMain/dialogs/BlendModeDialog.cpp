/*
 * Lets the user choose how the sets are blended, shows the settings and previews for that choice,
 * and writes them to the configuration when the dialog is accepted. The mode buttons hold the
 * choice: getSelectedBlendMode reads it from them, and updateModePage brings the page, size,
 * previews and spin boxes in line with it. Table edits go to the blends through a model's
 * pushData, which on_buttonBox_accepted runs behind a progress dialog. The simple preview also
 * computes the planar layout behind the overlap limits, so updateModePage has to draw it before
 * setting them.
 */
#include "PlyraMain/dialogs/BlendModeDialog.h"
#include "PlyraMain/dialogs/AdvancedPlanarModel.h"
#include "PlyraMain/dialogs/AngleBlendModeModels.h"
#include "PlyraMain/dialogs/CustomPlanarBlendModeModel.h"
#include "PlyraMain/dialogs/PlyraNumericalTableView.h"
#include "PlyraControl/blend/BlendMode.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/Set.h"
#include "Qt/HVLQtGui/AdvProgressDialog.h"
#include "Qt/HVLQtGui/CheckableMessageBox.h"
#include "Qt/HVLQtGui/IconHelpers.h"
#include "Qt/HVLQtGui/MessageBoxes.h"

#include "ui_BlendModeDialog.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <log4cxx/logger.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("Plyra.PlyraMain.BlendModeDialog");

const char* const kBadge = ":/Plyra/Resources/check_applied18.png";
const QColor kBackground(240, 240, 240);
const QColor kCellColour(111, 154, 211);
constexpr int kProgressDelayMs = 1000;

// The cells of both previews: translucent blue with an opaque outline, corners of radius 2.
void drawCell(QPainter& painter, const QRectF& cell) {
    // The alpha goes on a copy so that the pen below keeps the opaque colour. At 128 of 255 the
    // fill is about half transparent, so the zone where two cells overlap comes out stronger than
    // either cell alone.
    QColor fill = kCellColour;
    fill.setAlpha(128);
    painter.setBrush(fill);
    painter.setPen(kCellColour);
    painter.drawRoundedRect(cell, 2, 2);
}

// Shows the model in its table with the copy bar (and paste when `paste`) above it, the columns
// fitted to their contents and, when `fitted`, kept so.
void showTable(PlyraNumericalTableView* table, QAbstractItemModel* model, QLayout* layout, bool paste, bool fitted) {
    table->setModel(model);
    QWidget* bar = PlyraNumericalTableView::createCopyPasteButtons(table, true, paste);
    bar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* own = new QVBoxLayout();  // owned by `layout` from the next line on
    // The cast is unchecked, so `layout` must really be a QBoxLayout. Index 0 puts the bar above
    // whatever the layout already holds.
    static_cast<QBoxLayout*>(layout)->insertLayout(0, own);
    own->addWidget(bar);
    // Fits the columns to the cells the model has now, which is why the model is set first.
    // Without `fitted` this happens once here, and later edits leave the widths alone.
    table->resizeColumnsToContents();
    if (fitted)
        table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

}  // namespace

// The configuration is kept as a plain pointer and used until the dialog is accepted, so it must
// be non-null and outlive the dialog. The table models are children of the dialog and go with it.
BlendModeDialog::BlendModeDialog(PlyraControl::Configuration* configuration, int undershootMaximum, QWidget* parent)
    : HVLApplicationDialog(parent), m_ui(std::make_unique<Ui::BlendModeDialog>()), m_configuration(configuration) {
    m_ui->setupUi(this);

    // The mode the file was created with decides below which of the two special buttons are
    // offered. It starts as the current mode and is replaced when the attribute names a known
    // mode; an attribute that cannot be looked up leaves the current mode in place.
    int creationMode = m_configuration->getBlendMode();
    const std::string attribute =
        m_configuration->getAuthorAttributeValue(PlyraControl::Configuration::blendModeWhenFileCreatedAttributeName());
    if (!attribute.empty()) {
        BlendMode named = BlendModeNone;
        if (MarshalEnumFromStringMapInsensitive<BlendMode>::lookup(attribute, named))
            creationMode = named;
    }

    // The models are created for all table modes, not just the current one, so the user can switch
    // between pages freely. The advanced one must exist before updateModePage runs below, because
    // that draws its preview from it.
    m_sphericalModel = new SphericalBlendModeModel(this, m_configuration);
    showTable(m_ui->tableViewBlendDialogSpherical, m_sphericalModel, m_ui->layoutSphericalTable, true, true);
    m_advancedModel = new AdvancedPlanarModel(this, m_configuration);
    showTable(m_ui->tableViewBlendDialogAdvanced, m_advancedModel, m_ui->layoutAdvancedTable, true, false);
    m_projectorCentricModel = new ProjectorCentricBlendModeModel(this, m_configuration);
    showTable(m_ui->tableViewBlendDialogProjectorCentric, m_projectorCentricModel, m_ui->layoutPoseTable, false, true);
    m_customPlanarModel = new CustomPlanarBlendModeModel(this, m_configuration);
    m_ui->tableViewBlendDialogCustomPlanar->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_ui->tableViewBlendDialogCustomPlanar->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    showTable(m_ui->tableViewBlendDialogCustomPlanar, m_customPlanarModel, m_ui->layoutCustomTable, false, true);

    connect(m_advancedModel, &QAbstractItemModel::dataChanged, this, &BlendModeDialog::drawAdvancedBlendingPreview);
    // Both previews are pixmaps painted at their label's exact size, so eventFilter has to see the
    // labels' resize events to paint them again.
    m_ui->labelWallpaperPreview->installEventFilter(this);
    m_ui->labelAdvancedPreview->installEventFilter(this);

    // Overlaps are edited in pixels but stored as percentages; the first set's resolution is the
    // scale between the two for all sets.
    if (m_configuration->getSetCount() > 0)
        m_referenceResolution = m_configuration->getSets().begin()->second->getResolution();

    // Without the attribute, the button depends on whether the configuration has a screen geometry
    // interface. With it, the creation mode alone decides.
    const bool projectorCentricShown = attribute.empty() ? m_configuration->getScreenGeometryInterface() != nullptr
                                                         : creationMode == BlendModeBasicCentric;
    m_ui->btnProjectorCentric->setVisible(projectorCentricShown);
    m_ui->btnCustomPlanar->setVisible(creationMode == BlendModeCustomPlanar);

    // The limit is set before updateModePage loads the stored compensation, because a spin box
    // cuts a value down to the maximum it has at that moment.
    m_ui->spinBoxBlendUndershootCompensation->setMaximum(undershootMaximum);

    if (QAbstractButton* button = buttonOfMode(m_configuration->getBlendMode()))
        button->setChecked(true);
    // Checking a button from code does not emit clicked, so the page has to be brought up to date
    // by hand.
    updateModePage();
}

// Defined here because the unique_ptr needs the complete Ui::BlendModeDialog to delete it, and
// ui_BlendModeDialog.h is included here.
BlendModeDialog::~BlendModeDialog() = default;

// Redraws the preview whose label changed size, then passes the event on to the base class, so the
// label still handles its own resize.
bool BlendModeDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        if (watched == m_ui->labelWallpaperPreview)
            drawSimpleBlendingPreview();
        else if (watched == m_ui->labelAdvancedPreview)
            drawAdvancedBlendingPreview();
    }
    return HVLApplicationDialog::eventFilter(watched, event);
}

// The value -1 means no change and leaves even the page untouched. Other values outside the range
// check no button but still refresh the page. The range test relies on BlendModeNone being the
// lowest and BlendModeCustomPlanar the highest mode offered here.
void BlendModeDialog::selectBlendMode(int mode) {
    if (mode == -1)
        return;
    if (mode >= BlendModeNone && mode <= BlendModeCustomPlanar)
        buttonOfMode(mode)->setChecked(true);
    updateModePage();
}

// Returns the mode of the first checked button in the list. The None button is not asked: no other
// button being checked already means BlendModeNone.
int BlendModeDialog::getSelectedBlendMode() const {
    const std::pair<QAbstractButton*, int> order[] = {
        {m_ui->btnWallpaperSimple, BlendModePlanar},        {m_ui->btnWallpaper, BlendModeAdvancedPlanar},
        {m_ui->btnSpherical, BlendModeSpherical},           {m_ui->btnManual, BlendModeManual},
        {m_ui->btnProjectorCentric, BlendModeBasicCentric}, {m_ui->btnCustomPlanar, BlendModeCustomPlanar},
    };
    for (const auto& [button, mode] : order)
        if (button->isChecked())
            return mode;
    return BlendModeNone;
}

// This slot and the ones like it below are connected by their names in setupUi, so renaming a
// button or a slot breaks the connection without a compile error.
void BlendModeDialog::on_btnNone_clicked() {
    updateModePage();
}
void BlendModeDialog::on_btnManual_clicked() {
    updateModePage();
}
void BlendModeDialog::on_btnSpherical_clicked() {
    updateModePage();
}
void BlendModeDialog::on_btnWallpaperSimple_clicked() {
    updateModePage();
}
void BlendModeDialog::on_btnWallpaper_clicked() {
    updateModePage();
}
void BlendModeDialog::on_btnProjectorCentric_clicked() {
    updateModePage();
}
void BlendModeDialog::on_btnCustomPlanar_clicked() {
    updateModePage();
}

// Also runs when updateModePage sets the spin box from code, so the preview follows the stored
// overlap as well as the user's typing.
void BlendModeDialog::on_spinBoxWallpaperHorizontalOverlap_valueChanged(double) {
    drawSimpleBlendingPreview();
    update();
}

void BlendModeDialog::on_spinBoxWallpaperVerticalOverlap_valueChanged(double) {
    drawSimpleBlendingPreview();
    update();
}

void BlendModeDialog::on_chkUndershoot_stateChanged(int) {
    m_ui->spinBoxBlendUndershootCompensation->setEnabled(m_ui->chkUndershoot->isChecked());
}

QAbstractButton* BlendModeDialog::buttonOfMode(int mode) const {
    switch (mode) {
    case BlendModeSpherical: return m_ui->btnSpherical;
    case BlendModePlanar: return m_ui->btnWallpaperSimple;
    case BlendModeAdvancedPlanar: return m_ui->btnWallpaper;
    case BlendModeManual: return m_ui->btnManual;
    case BlendModeBasicCentric: return m_ui->btnProjectorCentric;
    case BlendModeCustomPlanar: return m_ui->btnCustomPlanar;
    default: return m_ui->btnNone;
    }
}

// The table whose width sets the dialog's width in adjustSizeToMode. The advanced planar page has
// a table too, but gets null here and so keeps the standard size.
PlyraNumericalTableView* BlendModeDialog::tableOfMode(int mode) const {
    switch (mode) {
    case BlendModeSpherical: return m_ui->tableViewBlendDialogSpherical;
    case BlendModeBasicCentric: return m_ui->tableViewBlendDialogProjectorCentric;
    case BlendModeCustomPlanar: return m_ui->tableViewBlendDialogCustomPlanar;
    default: return nullptr;
    }
}

// Reads the stored settings again each time a planar page is shown, which replaces values typed
// but not yet accepted.
void BlendModeDialog::loadUndershoot() {
    const bool use = m_configuration->getUseBlendUndershootCompensation();
    m_ui->chkUndershoot->setChecked(use);
    m_ui->spinBoxBlendUndershootCompensation->setEnabled(use);
    m_ui->spinBoxBlendUndershootCompensation->setValue(m_configuration->getBlendUndershootCompensation());
}

void BlendModeDialog::updateModePage() {
    // The style sheets of the whole group are cleared before the badge is put on the chosen button
    // further down.
    for (QAbstractButton* button : m_ui->modeGroup->buttons())
        button->setStyleSheet(QString());

    const int mode = getSelectedBlendMode();
    QWidget* page = m_ui->nonePanel;
    bool undershootShown = false;
    QString title = tr("Options");
    switch (mode) {
    case BlendModeSpherical: page = m_ui->sphericalPanel; break;
    case BlendModePlanar:
        page = m_ui->planarPanel;
        undershootShown = true;
        break;
    case BlendModeAdvancedPlanar:
        page = m_ui->advancedPanel;
        undershootShown = true;
        break;
    case BlendModeManual:
        page = m_ui->manualPanel;
        title.clear();
        break;
    case BlendModeBasicCentric: page = m_ui->posePanel; break;
    case BlendModeCustomPlanar: page = m_ui->customPanel; break;
    default:
        title.clear();
        m_ui->chkUndershoot->setChecked(false);
        break;
    }
    m_ui->stackedWidget->setCurrentWidget(page);
    m_ui->grpBoxOptions->setTitle(title);
    m_ui->warpBorderFrame->setVisible(undershootShown);
    if (undershootShown)
        loadUndershoot();
    setBackgroundImageTopRight(buttonOfMode(mode), QString::fromLatin1(kBadge));

    // The resize comes before the drawing because the previews take their labels' current size. If
    // the layout changes a label later, eventFilter draws it again.
    adjustSizeToMode(mode);
    drawSimpleBlendingPreview();
    drawAdvancedBlendingPreview();

    // Needs the m_planarLayout just set by drawSimpleBlendingPreview. With a width of 1920, two
    // columns allow an overlap of 1824 pixels and other counts allow 960. The maxima are set
    // before the values, which would otherwise be cut to the old limits.
    const int refW = m_referenceResolution.x;
    const int refH = m_referenceResolution.y;
    m_ui->spinBoxWallpaperHorizontalOverlap->setMaximum(refW * (m_planarLayout.x == 2 ? 0.95 : 0.5));
    m_ui->spinBoxWallpaperVerticalOverlap->setMaximum(refH * (m_planarLayout.y == 2 ? 0.95 : 0.5));
    // The 0.1 keeps a stored percentage that rounds just below a whole pixel on that pixel.
    m_ui->spinBoxWallpaperHorizontalOverlap->setValue(m_configuration->getPlanarHOverlapPercent() / 100.0 * refW + 0.1);
    m_ui->spinBoxWallpaperVerticalOverlap->setValue(m_configuration->getPlanarVOverlapPercent() / 100.0 * refH + 0.1);

    m_ui->labelWallpaperNxN->setText(QStringLiteral("%1 x %2%3")
                                         .arg(m_planarLayout.y)
                                         .arg(m_planarLayout.x)
                                         .arg(m_stacked ? tr(" (stacked)") : QString()));
}

void BlendModeDialog::adjustSizeToMode(int mode) {
    PlyraNumericalTableView* table = tableOfMode(mode);
    if (!table) {
        resize(kWidth, kHeight);
        return;
    }
    QHeaderView* header = table->horizontalHeader();
    // A stretched last column would count its extra width in header->length() and keep the dialog
    // from shrinking, so stretching is off while measuring and on again after the resize.
    header->setStretchLastSection(false);
    table->resizeColumnsToContents();
    int left = 0;
    int right = 0;
    if (layout()) {
        const QMargins margins = layout()->contentsMargins();
        left = margins.left();
        right = margins.right();
    }
    // For example, a row header of 30, columns of 500, a frame of 1, a scroll bar of 17 and
    // margins of 9 on each side give 30 + 500 + 36 + 18 = 584.
    const int width = table->verticalHeader()->width() + header->length() +
                      2 * (table->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent)) + left + right;
    resize(width, kHeight);
    header->setStretchLastSection(true);
}

void BlendModeDialog::drawSimpleBlendingPreview() {
    const int mode = getSelectedBlendMode();
    // With no sets the layout stays 0 x 0 and the label keeps its picture. Returning here also
    // keeps the divisions by the reference resolution below from running without a set to take it
    // from.
    m_planarLayout = Point<int, 2>{0, 0};
    if (m_configuration->getSetCount() == 0)
        return;

    PlyraControl::StackMap stacks;
    m_configuration->determineStacks(stacks, m_planarLayout, mode);
    m_stacked = stacks.size() > 1;

    std::vector<Point<int, 2>> positions;
    // The smallest canvas position becomes the origin of the picture: sets in columns 3 and 4 are
    // drawn in columns 0 and 1.
    int minX = std::numeric_limits<int>::max();
    int minY = std::numeric_limits<int>::max();
    for (const auto& entry : m_configuration->getSets()) {
        const Point<int, 2> position = entry.second->getCanvasPosition();
        positions.push_back(position);
        minX = std::min(minX, position.x);
        minY = std::min(minY, position.y);
    }

    const Point<int, 2> layout = m_configuration->previewPlanarLayout(static_cast<BlendMode>(mode));
    const double cols = layout.x;
    const double rows = layout.y;
    const double h = m_ui->spinBoxWallpaperHorizontalOverlap->value() / m_referenceResolution.x;
    const double v = m_ui->spinBoxWallpaperVerticalOverlap->value() / m_referenceResolution.y;
    const QSize size = m_ui->labelWallpaperPreview->size();

    // The size of the whole arrangement, counting a cell as 4 x 3 units whatever the sets'
    // resolution. Two columns with h = 0.25 and one row make 7 x 3 units.
    const double totalWidth = (cols - h * (cols - 1)) * 4;
    const double totalHeight = (rows - v * (rows - 1)) * 3;
    double cellW = 0;
    double cellH = 0;
    // Compares the two aspect ratios without dividing, to find which side of the label limits the
    // scale. A label of 350 x 200 with 7 x 3 units gives 1400 > 1050, so the width decides: cells
    // are 200 x 150, the column step is 150, and the second cell ends exactly at 350.
    if (size.height() * totalWidth > size.width() * totalHeight) {
        cellW = size.width() * 4 / totalWidth;
        cellH = size.width() * 3 / totalWidth;
    } else {
        cellW = size.height() * 4 / totalHeight;
        cellH = size.height() * 3 / totalHeight;
    }
    const double columnStep = (1 - h) * cellW;
    const double rowStep = (1 - v) * cellH;

    QPixmap picture(size);
    picture.fill(kBackground);
    {
        QPainter painter(&picture);
        for (const Point<int, 2>& position : positions)
            drawCell(painter, QRectF(static_cast<double>(position.x - minX) * columnStep,
                                     static_cast<double>(position.y - minY) * rowStep, cellW - 1, cellH - 1));
    }
    m_ui->labelWallpaperPreview->setPixmap(picture);
}

void BlendModeDialog::drawAdvancedBlendingPreview() {
    // The bounds start as the unit square and only grow, so w and h below are at least 1 and a
    // layout that fills part of the square is shown at its true place in it.
    double minL = 0;
    double minT = 0;
    double maxR = 1;
    double maxB = 1;
    const int count = m_configuration->getSetCount();
    for (int row = 0; row < count; ++row) {
        const PlanarBlendPosition p = m_advancedModel->getBlendPos(row);
        minL = std::min(minL, p.left);
        minT = std::min(minT, p.top);
        maxR = std::max(maxR, p.right);
        maxB = std::max(maxB, p.bottom);
    }
    const double w = maxR - minL;
    const double h = maxB - minT;
    const QSize size = m_ui->labelAdvancedPreview->size();

    QPixmap picture(size);
    picture.fill(kBackground);
    {
        QPainter painter(&picture);
        for (int row = 0; row < count; ++row) {
            const PlanarBlendPosition p = m_advancedModel->getBlendPos(row);
            // The two axes are scaled separately to fill the label. With minL = -0.25 and maxR = 1
            // on a label 500 wide, a blend from 0 to 0.5 starts at 100 and is 200 - 1 wide; the
            // pixel taken off leaves room for the outline.
            drawCell(painter,
                     QRectF((p.left - minL) / w * size.width(), (p.top - minT) / h * size.height(),
                            (p.right - p.left) / w * size.width() - 1, (p.bottom - p.top) / h * size.height() - 1));
        }
    }
    m_ui->labelAdvancedPreview->setPixmap(picture);
}

// Runs `push` through the progress dialog and reports its error text, if there is one, in the log
// and in a message box. Nothing is returned, so the caller carries on with its remaining settings
// after a failed push too.
void BlendModeDialog::runPush(const std::function<void()>& push) {
    BaseUILib::AdvProgressDialog progress(QApplication::activeWindow(), push,
                                          tr("Please wait while blends finish rendering"), Qt::WindowFlags(),
                                          kProgressDelayMs);
    const int result = progress.exec();
    if (result == 0 && !progress.errorText().isEmpty()) {
        LOG4CXX_WARN(logger, "The blend parameters were not all written: " << progress.errorText().toStdString());
        showCriticalMessage(QApplication::activeWindow(), QApplication::applicationName(), progress.errorText(),
                            QMessageBox::Close);
    }
}

void BlendModeDialog::on_buttonBox_accepted() {
    PlyraControl::Configuration& configuration = *m_configuration;
    const auto undershootFromForm = [&] {
        configuration.setUseBlendUndershootCompensation(m_ui->chkUndershoot->isChecked());
        // The cast drops a fraction: 12.7 would be stored as 12.
        configuration.setBlendUndershootCompensation(
            static_cast<int>(m_ui->spinBoxBlendUndershootCompensation->value()));
    };

    if (m_ui->btnManual->isChecked()) {
        configuration.setBlendMode(BlendModeManual);
        configuration.setUseBlendUndershootCompensation(false);
    } else if (m_ui->btnWallpaperSimple->isChecked()) {
        // The reverse of the conversion in updateModePage: 192 pixels at a width of 1920 are
        // stored as 10 percent.
        configuration.setPlanarHOverlapPercent(m_ui->spinBoxWallpaperHorizontalOverlap->value() /
                                               m_referenceResolution.x * 100.0);
        configuration.setPlanarVOverlapPercent(m_ui->spinBoxWallpaperVerticalOverlap->value() /
                                               m_referenceResolution.y * 100.0);
        configuration.setBlendMode(BlendModePlanar);
        undershootFromForm();
    } else if (m_ui->btnWallpaper->isChecked()) {
        configuration.setBlendMode(BlendModeAdvancedPlanar);
        runPush([model = m_advancedModel] { model->pushData(); });
        undershootFromForm();
    } else if (m_ui->btnSpherical->isChecked()) {
        configuration.setBlendMode(BlendModeSpherical);
        runPush([model = m_sphericalModel] { model->pushData(); });
        configuration.setUseBlendUndershootCompensation(false);
    } else if (m_ui->btnProjectorCentric->isChecked()) {
        configuration.setBlendMode(BlendModeBasicCentric);
        runPush([model = m_projectorCentricModel] { model->pushData(); });
        configuration.setUseBlendUndershootCompensation(false);
    } else if (m_ui->btnCustomPlanar->isChecked()) {
        configuration.setBlendMode(BlendModeCustomPlanar);
        runPush([model = m_customPlanarModel] { model->pushData(); });
        configuration.setUseBlendUndershootCompensation(false);
        // Validity is asked after the push. An invalid layout takes back the mode set above, so
        // the configuration ends without blending once the user has closed the warning.
        if (!m_customPlanarModel->isValid()) {
            CheckableMessageBox box(nullptr, QMessageBox::Warning,
                                    tr("Invalid layout file specified! No blend will be applied."),
                                    Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
            box.exec();
            configuration.setBlendMode(BlendModeNone);
            configuration.setUseBlendUndershootCompensation(false);
        }
    } else {
        // Reached for the None button and also when no button is checked, matching the fallback of
        // getSelectedBlendMode.
        configuration.setBlendMode(BlendModeNone);
        configuration.setUseBlendUndershootCompensation(false);
    }
}
