/*
 * Builds, wires up and takes down the main window, and guards its closing. The constructor creates
 * the form, undo stack, model and panels first, then fills the combos and collapsible panels, and
 * connects signals last, since the connections need those objects. From then on the model, its
 * projector selection and the undo stack drive the ribbon, side panel and test patterns through
 * signals. The destructor cuts these links before it deletes what the slots use. closeEvent lets
 * the window go only after checkIfClean agrees and the test-pattern check does not object.
 */
#include "PlyraMain/shell/Plyra.h"

#include "DeviceHub/DeviceManager.h"

#include "PlyraMain/canvas/CanvasScene.h"
#include "PlyraMain/canvas/CanvasView.h"
#include "PlyraMain/dialogs/EmptyPanel.h"
#include "PlyraMain/dialogs/IntroPanel.h"
#include "PlyraMain/dialogs/NewBlendPanel.h"
#include "PlyraMain/dialogs/SetupWizardDialog.h"
#include "PlyraMain/dialogs/TestPatternModels.h"
#include "PlyraMain/shell/MediaServerDeviceType.h"
#include "PlyraMain/shell/PlyraDefaultDialogFlags.h"
#include "PlyraMain/shell/PlyraResourcePaths.h"
#include "PlyraMain/shell/PlyraUiConstants.h"
#include "PlyraMain/shell/ProjectorSelection.h"
#include "PlyraMain/shell/ShowSelectedPointsModel.h"
#include "PlyraControl/document/PlyraManager.h"
#include "Qt/HVLQtGui/CollapsibleLabelPanel.h"
#include "Qt/HVLQtGui/HVLApplicationDialog.h"
#include "Qt/HVLQtGui/IconHelpers.h"
#include "Qt/HVLQtGui/MessageBoxes.h"
#include "Qt/HVLQtGui/ToolCombo.h"
#include "KelvraDevice1/KelvraDevice1.h"
#include "DeviceHub/DeviceType.h"
#include "Common/RunCatch.h"
#include "Common/Utf.h"

#include "ui_Plyra.h"

#include <QCloseEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QUndoStack>

#include <log4cxx/logger.h>

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("Plyra");

const QString kBulletSquare = QString::fromLatin1(PlyraResourcePaths::kColourSquare);

// Enters the type in both lists of the shared manager, the general one and the broadcast one.
void registerDeviceType(const DeviceType& type) {
    DeviceTypeManager& manager = DeviceTypeManager::getInstance();
    manager.addDeviceType(type);
    manager.addBroadcastDeviceType(type);
    LOG4CXX_INFO(logger, "Added support for device type: " << Common::wideToUtf8(type.getName()));
}

}  // namespace

Plyra::Plyra(QWidget* parent) : QMainWindow(parent) {
    // Has to exist before setUpToolCombos, which hands it to a combo as a plain pointer while the
    // window keeps ownership.
    m_showSelectedPointsModel = std::make_unique<ShowSelectedPointsModel>();
    m_developerSettings = std::make_unique<HVLQTDeveloperSettings>();
    m_ui = new Ui::Plyra();
    m_ui->setupUi(this);
    HVLApplicationDialog::dialogFlags = std::make_shared<PlyraDefaultDialogFlags>();
    registerDeviceTypes();
    resize(1000, 720);

    m_spinnerWidget = new QWidget(this);
    m_spinnerWidget->hide();
    auto* spinnerLayout = new QHBoxLayout(m_spinnerWidget);
    spinnerLayout->setSpacing(6);
    spinnerLayout->setContentsMargins(9, 0, 9, 0);
    m_spinnerTextLabel = new QLabel(m_spinnerWidget);
    spinnerLayout->addWidget(m_spinnerTextLabel);
    m_spinnerLabel = new QLabel(m_spinnerWidget);
    spinnerLayout->addWidget(m_spinnerLabel);
    // QLabel::setMovie does not take ownership, so the label is made the movie's parent and
    // deletes it.
    auto* spinner = new QMovie(QString::fromLatin1(PlyraResourcePaths::kSpinner), QByteArray(), m_spinnerLabel);
    m_spinnerLabel->setMovie(spinner);
    spinner->start();
    m_statusLabel = new QLabel(this);
    m_statusLabel->hide();
    m_statusLabel->setStyleSheet(QStringLiteral("margin: 0px 6px 0px 6px"));

    // The extension follows the asterisk directly, so an extension of .abc would give "Plyra Files
    // (*.abc)", the form Qt file dialogs expect.
    m_fileFilter = QStringLiteral("Plyra Files (*") +
                   QString::fromStdWString(PlyraManager::getPlyraFilenameExtension()) + QStringLiteral(")");
    updateRibbonEmpty(false);

    m_undoStack = new QUndoStack(this);
    // QUndoStack accepts a limit only while it is empty, so it is set straight after creation.
    // Past 1000 commands the oldest are dropped from the stack.
    m_undoStack->setUndoLimit(1000);
    m_model = new PlyraModel(this);

    m_ui->tabWidget->setCurrentIndex(0);
    // Called by hand because the signals that refresh the ribbon are connected only at the end.
    updateRibbon();
    m_ui->frameModeRibbon->hide();
    m_ui->statusBar->hide();

    m_introPanel = new IntroPanel(m_ui->stackedPanels);
    m_view = new CanvasView(m_ui->stackedPanels);
    m_view->setObjectName(QStringLiteral("canvasView"));
    m_emptyPanel = new EmptyPanel(m_ui->stackedPanels);
    m_ui->stackedPanels->addWidget(m_introPanel);
    m_ui->stackedPanels->addWidget(m_view);
    m_ui->stackedPanels->addWidget(m_emptyPanel);
    m_ui->stackedPanels->setCurrentWidget(m_introPanel);

    // A child of the view and not a page of the stack, so it lies over the canvas when shown.
    m_newBlendPanel = new NewBlendPanel(m_view);
    m_newBlendPanel->hide();

    initializeShortcuts();
    // Registers the type by name so that ProjectorLayer can travel through queued signal
    // connections, which store copies of their arguments.
    qRegisterMetaType<ProjectorLayer>("ProjectorLayer");
    SetupWizardDialog::m_stepCount = 2;

    setUpToolCombos();
    m_ui->btnSideBlendPointLabels->hide();
    m_ui->btnSideBUPointLabels->hide();
    m_ui->groupBoxSideBUDiameter->hide();
    m_ui->btnFileFileImport->hide();
    setUpCollapsiblePanels();
    // Last, for two reasons: the connections dereference the model, undo stack and panels, and the
    // index changes made while the combos were filled must not reach
    // handleTestPatternDrawIfRequired through them.
    connectSignals();
}

Plyra::~Plyra() {
    // This link goes before shutdownGUI, so ribbon updates the model asks for during the shutdown
    // no longer run.
    disconnect(m_model, &PlyraModel::ribbonNeedsUpdate, this, &Plyra::updateRibbon);
    shutdownGUI();
    // Nothing that goes after the form may reach a slot that uses it.
    m_model->getProjectorSelection()->disconnect(this);
    m_model->disconnect(this);
    m_undoStack->disconnect(this);
    // Frees only the struct of widget pointers. The widgets are children of the window and live
    // until the base class destructor, but slots can no longer reach them through m_ui, which is
    // why the disconnects come first.
    delete m_ui;
    m_ui = nullptr;
    // The model and the undo stack are also children of the window. Deleting a QObject takes it
    // off its parent's list, so the base destructor does not delete it a second time.
    delete m_model;
    m_model = nullptr;
    delete m_undoStack;
    m_undoStack = nullptr;
    m_developerSettings.reset();
    m_showSelectedPointsModel.reset();
}

void Plyra::registerDeviceTypes() {
    registerDeviceType(Halvane::KelvraDevice::getDisabledDeviceType());
    if (PlyraUiConstants::allowPartiallySupportedProjectors()) {
        // Without the media-server plug-in the type is missing; loading it logged why.
        if (const DeviceType* mediaServer = mediaServerDeviceType())
            registerDeviceType(*mediaServer);
    }
}

void Plyra::setUpToolCombos() {
    auto setUp = [this](ToolCombo* combo, QAbstractItemModel* model, int row) {
        // A model created without a parent is adopted by the window and deleted with it; one that
        // already has a parent keeps it.
        if (model && !model->parent())
            model->setParent(this);
        combo->setDisplayMode(1);
        combo->setModel(model);
        // The row comes after the model, since an index means nothing before there are rows to
        // select.
        combo->setCurrentIndex(row);
    };
    // Repeats setUp's steps by hand because a unique_ptr owns this model. setUp would also make
    // the window its parent and so give the object two owners.
    m_ui->cmbHomeSelectPointsColor->setDisplayMode(1);
    m_ui->cmbHomeSelectPointsColor->setModel(m_showSelectedPointsModel.get());
    m_ui->cmbHomeSelectPointsColor->setCurrentIndex(m_showSelectedPointsModel->defaultIndex());
    connect(m_ui->cmbHomeSelectPointsColor, &ToolCombo::activated, m_showSelectedPointsModel.get(),
            &ShowSelectedPointsModel::widgetItemChanged);
    setUp(m_ui->cmbPlanarTestPatternFillColor, new TestPatternFillColorModel(),
          TestPatternFillColorModel::getDefaultIndex());
    setUp(m_ui->cmbPlanarTestPatternLineColor, new TestPatternLineColorModel(),
          TestPatternLineColorModel::getDefaultIndex());
    auto* fillColours = new TestPatternFillColorModel();
    // Already parented when it reaches the spherical fill combo below, so setUp's adoption step
    // skips it.
    fillColours->setParent(this);
    setUp(m_ui->cmbPlanarTestPatternGridDensity, new TestPatternGridDensityModel(), fillColours->rowCount());
    setUp(m_ui->cmbSphericalTestPatternFillColor, fillColours, TestPatternFillColorModel::getDefaultIndex());
    setUp(m_ui->cmbSphericalTestPatternPointSize, new TestPatternPointSizeModel(),
          TestPatternPointSizeModel::getDefaultIndex());
    m_ui->btnSphericalTestPattern1Degrees->setIcon(recolorIcon(kBulletSquare, m_sphericalColour1));
    m_ui->btnSphericalTestPattern5Degrees->setIcon(recolorIcon(kBulletSquare, m_sphericalColour5));
    m_ui->btnSphericalTestPattern90Degrees->setIcon(recolorIcon(kBulletSquare, m_sphericalColour90));
    setUp(m_ui->cmbProjectorCentricTestPatternPointSize, new TestPatternPointSizeModel(),
          TestPatternPointSizeModel::getDefaultIndex());
    setUp(m_ui->cmbProjectorCentricTestPatternGridDensity, new PoseTestPatternGridDensityModel(),
          TestPatternPointSizeModel::getDefaultIndex());
    m_ui->btnProjectorCentricTestPatternMajor->setIcon(recolorIcon(kBulletSquare, m_projectorCentricMajorColour));
    m_ui->btnProjectorCentricTestPatternMinor->setIcon(recolorIcon(kBulletSquare, m_projectorCentricMinorColour));
    setUp(m_ui->cmbProjectorCentricTestPatternFillColor, new TestPatternFillColorModel(),
          TestPatternFillColorModel::getDefaultIndex());
}

void Plyra::setUpCollapsiblePanels() {
    QFont font;
    font.setPointSize(8);
    // One row per mask panel keeps the three set up alike. A further panel needs a row here and
    // its own panelCollapsed connection in connectSignals.
    const struct {
        CollapsibleLabelPanel* panel;
        QWidget* body;
        const char* title;
    } panels[] = {
        {m_ui->collapsibleBlendMaskFrame, m_ui->blendMaskWidget, "Blend Mask"},
        {m_ui->collapsibleMapperMaskFrame, m_ui->mapperMaskWidget, "Mapper Mask"},
        {m_ui->collapsibleScreenMaskFrame, m_ui->screenMaskWidget, "Screen Mask"},
    };
    for (const auto& p : panels) {
        p.panel->setTitle(tr(p.title));
        p.panel->setTitleFont(font);
        p.panel->setContentWidget(p.body);
        // The panelCollapsed connections are made later in connectSignals, so this first collapse
        // does not run their slots.
        p.panel->setCollapsed(true);
        p.panel->removeHeaderWidget();
        p.panel->setHeaderSpacing(15);
        // Maximum makes the size hint the upper limit for the height, so a panel does not stretch
        // into spare space when the others are collapsed.
        p.panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    }
}

void Plyra::connectSignals() {
    // cmbHomeSelectPointsColor's activated(int) is wired with its combo's set-up.
    connect(m_ui->collapsibleBlendMaskFrame, &CollapsiblePanel::panelCollapsed, this,
            &Plyra::on_blendMaskWidget_collapsed);
    connect(m_ui->collapsibleMapperMaskFrame, &CollapsiblePanel::panelCollapsed, this,
            &Plyra::on_mapperMaskWidget_collapsed);
    connect(m_ui->collapsibleScreenMaskFrame, &CollapsiblePanel::panelCollapsed, this,
            &Plyra::on_screenMaskWidget_collapsed);
    // A new combo that influences a test pattern has to be added to this list or the one below, or
    // changing it will not trigger the redraw slot.
    for (ToolCombo* combo : {m_ui->cmbPlanarTestPatternFillColor, m_ui->cmbPlanarTestPatternLineColor,
                             m_ui->cmbPlanarTestPatternGridDensity, m_ui->cmbSphericalTestPatternFillColor,
                             m_ui->cmbSphericalTestPatternPointSize})
        connect(combo, &ToolCombo::currentIndexChanged, this, &Plyra::handleTestPatternDrawIfRequired);
    connect(m_ui->btnSphericalTestPatternDrawBorders, &QToolButton::toggled, this,
            &Plyra::handleTestPatternDrawIfRequired);
    for (ToolCombo* combo :
         {m_ui->cmbProjectorCentricTestPatternPointSize, m_ui->cmbProjectorCentricTestPatternGridDensity,
          m_ui->cmbProjectorCentricTestPatternFillColor})
        connect(combo, &ToolCombo::currentIndexChanged, this, &Plyra::handleTestPatternDrawIfRequired);
    connect(m_emptyPanel, &EmptyPanel::addProjector, this, &Plyra::projectorAdd);
    connect(m_introPanel, &IntroPanel::newConfigurationClicked, this, &Plyra::newConfiguration);
    connect(m_introPanel, &IntroPanel::openConfigurationClicked, this, &Plyra::openConfiguration);
    // The destructor fetches the selection the same way to disconnect it, so the model must keep
    // returning the same object for the window's whole life.
    ProjectorSelection* selection = m_model->getProjectorSelection();
    // Qt calls slots in the order they were connected, so a changed selection updates the ribbon
    // first, then the selected-points model, then the side buttons.
    connect(selection, &ProjectorSelection::projectorSelectionChanged, this, &Plyra::updateRibbon);
    connect(selection, &ProjectorSelection::projectorSelectionChanged, this, &Plyra::updateShowSelectedPointsModel);
    connect(selection, &ProjectorSelection::projectorSelectionChanged, this, &Plyra::updateSideFixedButtons);
    connect(m_model, &PlyraModel::blendChanged, this, &Plyra::updateBlend);
    connect(m_model, &PlyraModel::blendChanged, this, &Plyra::updateSideFixedButtons);
    connect(m_model, &PlyraModel::blendChanged, this, &Plyra::handleTestPatternDrawIfRequired);
    connect(m_model, &PlyraModel::memLocNotSet, this, &Plyra::editMemoryLocations);
    connect(m_model, &PlyraModel::promptUserPowerOnProjectorsIfNeeded, this, &Plyra::handlePowerOnProjectorsIfRequired);
    connect(m_model, &PlyraModel::spinnerClear, this, &Plyra::spinnerClear);
    connect(m_model, &PlyraModel::spinnerMessage, this, &Plyra::spinnerMessage);
    connect(m_model, &PlyraModel::statusMessage, this, &Plyra::statusMessage);
    connect(m_ui->btnHelpHelpAbout, &QToolButton::clicked, this, &Plyra::mnuHelpAbout_clicked);
    connect(m_model, &PlyraModel::ribbonNeedsUpdate, this, &Plyra::updateRibbon);
    connect(m_model, &PlyraModel::sidePanelFixedButtonsNeedUpdate, this, &Plyra::updateSideFixedButtons);
    connect(m_undoStack, &QUndoStack::cleanChanged, this, &Plyra::cleanChanged);
    connect(m_undoStack, &QUndoStack::canRedoChanged, this, &Plyra::handleCanRedoChanged);
    connect(m_undoStack, &QUndoStack::canUndoChanged, this, &Plyra::handleCanUndoChanged);
    // Sending to the projectors and drawing test patterns, connected further below, both end with
    // the selected points being drawn again.
    connect(m_model, &PlyraModel::sendToProjectorsComplete, this, &Plyra::drawSelectedPointsOnAllProjectors);
    for (QToolButton* reset : {m_ui->btnSideWarpResetWarp, m_ui->btnSideMaskResetMask, m_ui->btnSideBUResetBU})
        connect(reset, &QToolButton::clicked, this, &Plyra::handleReset);
    connect(m_ui->btnSideWarpOffsetLabels, &QToolButton::clicked, this, &Plyra::offsetLabelsToggled);
    connect(m_introPanel, &IntroPanel::cleanFileOpened, this, &Plyra::resetDirtyFlag);
    connect(m_model, &PlyraModel::testPatternsDrawn, this, &Plyra::drawSelectedPointsOnAllProjectors);
    connect(m_model, &PlyraModel::resetBUButtons, this, &Plyra::resetSideBUButtons);
    connect(m_model, &PlyraModel::BUChanged, this, &Plyra::updateBUModeButtons);
    connect(m_ui->btnTestPatternDemoNative, &QToolButton::clicked, this, &Plyra::demoNative);
    connect(m_ui->btnTestPatternDemoWarpsOnly, &QToolButton::clicked, this, &Plyra::demoWarpsOnly);
    connect(m_ui->btnTestPatternDemoBlendsOnly, &QToolButton::clicked, this, &Plyra::demoBlendsOnly);
    connect(m_ui->btnTestPatternDemoWarpsAndBlends, &QToolButton::clicked, this, &Plyra::demoWarpsAndBlends);
}

void Plyra::closeEvent(QCloseEvent* event) {
    // Unsaved work is never dropped by a failing question: the close is refused and said so.
    bool clean = false;
    try {
        clean = checkIfClean();
    } catch (...) {
        // The text is fetched inside the handler and before handleCurrentException runs, because
        // std::current_exception returns null once no exception is being handled.
        const std::string reason = RunCatch::exceptionText(std::current_exception());
        RunCatch::handleCurrentException(false);
        showCriticalMessage(this, QCoreApplication::applicationName(),
                            tr("Plyra could not check for unsaved changes, so the window stays open.") +
                                QStringLiteral("\n") + QString::fromStdString(reason),
                            QMessageBox::Close);
        event->ignore();
        return;
    }
    if (!clean) {
        event->ignore();
        return;
    }
    // The document is safe by now: a failing test-pattern check is logged and the window goes.
    try {
        // A false result and an exception part ways here: false keeps the window open, while an
        // exception falls through to accept.
        if (!m_model->checkAndClearTestPatterns()) {
            event->ignore();
            return;
        }
    } catch (...) {
        RunCatch::handleCurrentException(false);
    }
    event->accept();
}

bool Plyra::checkIfClean() {
    if (m_clean)
        return true;
    const QString text =
        m_model->isDelayedSaveEnabled()
            ? tr("The warps and blends must be saved to the projector to be applied. Do you want to save this "
                 "configuration to the projector?")
            : tr("Would you like to save your changes to the current configuration ?");
    const auto answer =
        showQuestionMessage(this, tr("Save Changes?"), text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Yes) {
        // Goes through the Save button's slot; the outcome is read back from m_clean instead of a
        // return value.
        on_btnFileFileSave_clicked();
        // A save that failed or was abandoned leaves the window unclean: the caller stops.
        return m_clean;
    }
    // The result says whether the caller may go on, not whether anything was saved: No gives true
    // although m_clean is still false, while Cancel gives false.
    return answer == QMessageBox::No;
}
