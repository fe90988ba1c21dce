// The window's documents: new, open and save, the save job, the recent list, the copy of the
// document in the diagnostics data folder, the new-file wizard and the projector search, and
// the File tab's other commands, the demonstration selections, the About box and the guide.
#include "PlyraMain/shell/Plyra.h"

#include "PlyraMain/canvas/CanvasScene.h"
#include "PlyraMain/dialogs/AboutDialog.h"
#include "PlyraMain/dialogs/EditPropertiesDialog.h"
#include "PlyraMain/dialogs/EmptyPanel.h"
#include "PlyraMain/dialogs/IntroPanel.h"
#include "PlyraMain/dialogs/OperationInProgressDialog.h"
#include "PlyraMain/dialogs/OptionsDialog.h"
#include "PlyraMain/dialogs/SetupWizardDialog.h"
#include "PlyraMain/shell/FileDialogs.h"
#include "PlyraMain/shell/OpenFileProcessing.h"
#include "PlyraMain/shell/PlyraDiagnostics.h"
#include "PlyraMain/shell/PlyraSelectedDeviceObserver.h"
#include "PlyraMain/shell/PlyraUiConstants.h"
#include "PlyraMain/shell/WindowEventRecorder.h"
#include "PlyraMain/canvas/BlendStateManager.h"
#include "PlyraControl/PlyraException.h"
#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/blend/BlendMode.h"
#include "PlyraControl/channels/CustomPlanarScreenToChannelMap.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/InterSet.h"
#include "PlyraControl/document/MemoryLocation.h"
#include "PlyraControl/document/PlyraManager.h"
#include "PlyraControl/document/Set.h"
#include "Qt/HVLQtGui/CursorScopes.h"
#include "Qt/HVLQtGui/MessageBoxes.h"
#include "Qt/HVLQtGui/search/ProjectorSearchDialog.h"
#include "Qt/HVLQtGui/ToolCombo.h"
#include "DeviceHub/DeviceManager.h"
#include "Common/EventRecorder.h"

#include "ui_Plyra.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QUndoStack>
#include <QUrl>

#include <log4cxx/logger.h>

#include <filesystem>
#include <memory>

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("Plyra");

constexpr const char* kDefaultFolderKey = "defaultPlyraPath";
constexpr int kRecentFiles = 4;

QString recentKey(int slot) {
    return QStringLiteral("recent%1").arg(slot);
}

// sync writes pending changes now, so that a failure shows up in the status and can be logged; the
// caller is not told.
void syncSettings(QSettings& settings) {
    settings.sync();
    if (settings.status() != QSettings::NoError)
        LOG4CXX_ERROR(logger, "Unable to write the settings to " << settings.fileName().toStdString());
}

// Gives the configuration the document limits the settings hold; absent keys leave its own.
void applyDocumentLimits(PlyraControl::Configuration& configuration) {
    const QSettings settings;
    if (settings.contains(QStringLiteral("blendPixelLimit")))
        configuration.setBlendPixelMemoryLimit(settings.value(QStringLiteral("blendPixelLimit")).toULongLong());
    if (settings.contains(QStringLiteral("projectorCentricBlendExtrapolationLimit")))
        configuration.setProjectorCentricBlendExtrapolationLimit(
            settings.value(QStringLiteral("projectorCentricBlendExtrapolationLimit")).toInt());
}

// Starts the blend state manager again when it goes, whichever way the caller leaves.
class BlendStateRestart {
public:
    // Stops at construction and starts in the destructor, so early returns and exceptions restart
    // the manager too. A null manager is accepted and ignored. The shared pointer keeps the
    // manager alive in between.
    explicit BlendStateRestart(std::shared_ptr<BlendStateManager> manager) : m_manager(std::move(manager)) {
        if (m_manager)
            m_manager->stop();
    }
    ~BlendStateRestart() {
        if (m_manager)
            m_manager->start();
    }
    BlendStateRestart(const BlendStateRestart&) = delete;
    BlendStateRestart& operator=(const BlendStateRestart&) = delete;

private:
    std::shared_ptr<BlendStateManager> m_manager;
};

}  // namespace

// The remembered folder comes first, then the desktop if it exists as a directory, then the home
// folder. The key is stored by rememberDefaultFolder.
QString getDefaultFolder() {
    const QSettings settings;
    if (settings.contains(QLatin1String(kDefaultFolderKey)))
        return settings.value(QLatin1String(kDefaultFolderKey)).toString();
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!desktop.isEmpty() && QFileInfo(desktop).isDir())
        return desktop;
    return QDir::homePath();
}

void rememberDefaultFolder(const QString& path) {
    if (path.isNull())
        return;
    const QFileInfo info(path);
    QSettings settings;
    // A directory is stored as given, a file by the folder that holds it: C:/shows/a.txt stores
    // C:/shows.
    settings.setValue(QLatin1String(kDefaultFolderKey), info.isDir() ? path : info.absolutePath());
    syncSettings(settings);
}

QString withSuffix(const QString& path, const QString& suffix) {
    // The comparison is case-sensitive: with the suffix .abc, show.abc stays as it is, while
    // show.ABC becomes show.ABC.abc. An empty suffix changes nothing.
    if (suffix.isEmpty() || path.endsWith(suffix, Qt::CaseSensitive))
        return path;
    return path + suffix;
}

QString chooseFileToOpen(QWidget* parent, const QString& caption, const QString& filter) {
    const QString path = QFileDialog::getOpenFileName(parent, caption, getDefaultFolder(), filter);
    // A cancelled dialog gives a null string, which openConfiguration recognises by isNull, and
    // leaves the remembered folder alone.
    if (path.isEmpty())
        return QString();
    rememberDefaultFolder(path);
    return path;
}

QString chooseFileToSave(QWidget* parent, const QString& caption, const QString& fileName, const QString& filter,
                         const QString& suffix) {
    QString path =
        QFileDialog::getSaveFileName(parent, caption, getDefaultFolder() + QStringLiteral("/") + fileName, filter);
    if (path.isEmpty())
        return QString();
    path = withSuffix(path, suffix);
    rememberDefaultFolder(path);
    return path;
}

bool Plyra::addProjectors() {
    PlyraSelectedDeviceObserver observer(m_model);
    ProjectorSearchDialog dialog(this, &observer, -1,
                                 Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint,
                                 -1);
    // Keeps the dialog 75 pixels below the screen height: on a screen 1080 high the limit is 1005.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        dialog.setMaximumHeight(screen->geometry().height() - 75);
    const QSettings settings;
    // Automatic selection is considered only when the automatic search is on; both count as on
    // while the settings lack them.
    if (settings.value(QStringLiteral("search/auto"), true).toBool()) {
        dialog.setAutoSearch();
        if (settings.value(QStringLiteral("search/select"), true).toBool())
            dialog.setAutoSelect();
    }
    dialog.exec();
    if (observer.devicesWereAdded()) {
        WaitCursor wait;
        // New projectors end the adding of an edge blend, in the button and in the scene, and
        // their widgets take over the brightness settings of the side page.
        m_ui->btnSideBlendAddEdgeblend->setChecked(false);
        if (m_scene)
            m_scene->setAddingEdgeBlend(false);
        applyBUModeToAllProjectors();
    }
    return m_model->document && m_model->document->getNumberOfProjectors() > 0;
}

void Plyra::newConfiguration() {
    if (m_model->isSending())
        return;
    // Both questions come before anything is torn down, so a refusal leaves the open document in
    // place; the test patterns are dealt with only once unsaved work is settled.
    if (!checkIfClean() || !m_model->checkAndClearTestPatterns())
        return;
    m_model->resetTestPatternStateToFresh();
    BlendStateRestart restart(m_model->getBlendStateManager());
    // The canvas is taken down while the model still holds what its widgets show.
    shutdownGUI();
    m_model->clear();

    m_model->document = std::make_unique<PlyraManager>();
    m_model->document->newConfiguration();
    applyDocumentLimits(*m_model->document->getConfiguration());

    // The canvas is built before the search, so the steps after addProjectors find a scene to
    // apply the settings to; until projectors are found the empty panel is the page shown.
    setupGUI();
    m_ui->stackedPanels->setCurrentWidget(m_emptyPanel);
    updateRibbonEmpty(false);

    if (addProjectors()) {
        m_ui->tabWidget->setCurrentWidget(m_ui->tabHome);
        const QSettings settings;
        if (settings.value(PlyraUiConstants::optionShowSetupWizard, true).toBool())
            runNewConfigurationWizard();
        // The search and the wizard may change the new document, but one that nobody has worked on
        // yet counts as clean.
        m_clean = true;
        if (m_scene) {
            const bool spring = settings.value(PlyraUiConstants::optionEnableSpringMode, false).toBool();
            m_ui->btnSideWarpSpringMode->setChecked(spring);
            resetSideBUButtons();
            updateLayerButtons();
            // setChecked emits no clicked signal, so the slot is called directly to bring the
            // scene into spring mode.
            if (spring)
                on_btnSideWarpSpringMode_clicked();
            m_scene->setOffsetLabels(settings.value(PlyraUiConstants::optionEnableOffsetLabels, false).toBool());
            setOffsetLabelsGUI(m_scene->getOffsetLabels());
            const bool showPoints = settings.value(PlyraUiConstants::optionShowSelectedPoints, true).toBool();
            m_scene->showSelectedPointsOnAllProjectors(showPoints);
            m_ui->btnHomeSelectPointsShow->setChecked(showPoints);
            const bool showPattern = settings.value(PlyraUiConstants::optionShowTestPattern, true).toBool();
            m_ui->cmbPlanarTestPatternGridDensity->setCurrentIndex(
                settings.value(PlyraUiConstants::optionTestPatternGridDensity, 4).toInt());
            m_ui->btnTestPatternTestPatternAuto->setChecked(showPattern);
            handleTestPatternDrawIfRequired();
            // The evaluations the new widgets started read the warps their grid replaces: they
            // end first.
            m_model->cancelAllWarpEvaluatorJobs();
            // Without stored values the new projectors start with a warp resolution of 3 by 3.
            m_scene->setInitialWarpResolutionOnAllProjectors(
                Point<int, 2>(settings.value(PlyraUiConstants::optionWarpResolutionX, 3).toInt(),
                              settings.value(PlyraUiConstants::optionWarpResolutionY, 3).toInt()));
        }
    } else {
        // Without a projector the new document is given up: the intro page returns with a fresh
        // recent list and the model is cleared again.
        m_introPanel->updateRecentFiles();
        m_ui->stackedPanels->setCurrentWidget(m_introPanel);
        m_model->clear();
    }
    updateRibbon();
    updateAppTitleBarText();
}

void Plyra::openConfiguration(const QString& requestedName) {
    if (m_model->isSending())
        return;
    if (!checkIfClean() || !m_model->checkAndClearTestPatterns())
        return;
    m_model->resetTestPatternStateToFresh();
    // From here on a cancelled file dialog or a failed open returns early; the guard starts the
    // manager again in those cases too.
    BlendStateRestart restart(m_model->getBlendStateManager());

    QString fileName = requestedName;
    // A null name asks the user; any other name is opened without a dialog.
    if (fileName.isNull())
        fileName = chooseFileToOpen(this, tr("Open File"), m_fileFilter);
    if (fileName.isNull())
        return;
    fileName = QDir::toNativeSeparators(fileName);

    // Deleted at the end unless the document opened into it is kept.
    std::unique_ptr<IDeviceManager> temporary = DeviceManager::getTemporaryInstance();
    // The file is read into a separate document while the old one still stands, so a failed open
    // changes neither the canvas nor the model's document.
    std::unique_ptr<PlyraManager> opened = OpenFileProcessing::openDocument(fileName, temporary.get(), 3);
    if (!opened)
        return;

    applyDocumentLimits(*opened->getConfiguration());
    updateDiagnosticsDataWithRecentFile(fileName);
    updateRecent(fileName);
    shutdownGUI();
    m_model->clear();

    // The old document goes before the global manager takes the new devices.
    const bool hadProjectors = m_model->document && m_model->document->getNumberOfProjectors() > 0;
    // The lambda works on locals by reference, so it must have finished before temporary is moved
    // away below; run therefore has to wait for it.
    auto swap = [this, &opened, &temporary] {
        m_model->document = std::move(opened);
        DeviceManager::getInstance().adoptDevices(temporary.get());
    };
    if (hadProjectors) {
        OperationInProgressDialog dialog(swap, tr("Opening file"), this);
        dialog.run();
    } else {
        swap();
    }

    // The previous document has gone: its manager may go now, the new one stays with its document.
    m_openedDeviceManager = std::move(temporary);
    m_model->removeNonExistentProjectors();
    setupGUI();
    m_ui->tabWidget->setCurrentWidget(m_ui->tabHome);
    handleTestPatternDrawIfRequired();
    // Set after the set-up steps above, so that changes they report do not mark the freshly opened
    // document as unsaved.
    m_clean = true;
    updateAppTitleBarText();
}

void Plyra::saveFile(const QString& caption, bool useCurrentName) {
    if (m_model->isSending() || m_ui->stackedPanels->currentWidget() == m_introPanel || !m_model->document)
        return;
    // An empty target leads to the file dialog: Save As starts with one, and so does a document
    // that has no name yet.
    QString target = useCurrentName ? QString::fromStdWString(m_model->document->getFilename()) : QString();
    if (target.isEmpty()) {
        target = chooseFileToSave(this, caption, QString(), m_fileFilter,
                                  QString::fromStdWString(PlyraManager::getPlyraFilenameExtension()));
        if (target.isNull())
            return;
    }
    processCustomPlanarLayout(target.toStdWString());

    // The devices are taken here, on the UI thread; the job only uses them.
    const std::vector<PlyraModel::DeviceEntry> devices = m_model->getDevices();
    const QString message =
        m_model->isDelayedSaveEnabled(devices)
            ? tr("Saving file.\n\nDo not disconnect computers or power off the projectors while the configuration is "
                 "being saved.\nSaving the warps and blends may take up to a minute to complete.")
            : tr("Saving File");
    QString error;
    PlyraManager* document = m_model->document.get();
    PlyraModel* model = m_model;
    const std::wstring path = target.toStdWString();
    {
        // The job lets no exception out and shows no message itself: it leaves its result in
        // error, which is read after run, and an empty text means success. It uses locals by
        // reference, so they have to live until it has ended.
        OperationInProgressDialog dialog(
            [&] {
                try {
                    document->save(path, L"Plyra");
                    // The file is written first; if this step throws, the file has already been
                    // saved, yet the failure is shown and the window stays unclean.
                    model->execSaveAllGeometryIfNeeded(devices);
                } catch (const PlyraException& e) {
                    if (e.getExceptionType() == PlyraException::FileError)
                        error =
                            tr("There was a problem saving your file. Please ensure the file is not read-only and "
                               "not in use by another application and try again.");
                    else if (e.getExceptionType() == PlyraException::WarpPreviewCommitFailed)
                        error = tr("Failed to commit warp preview to projector memory.");
                    else
                        error = tr("There was an unknown error saving the file.");
                } catch (...) {
                    error = tr("There was an unknown error saving the file.");
                }
            },
            message, this);
        dialog.run();
    }
    if (!error.isEmpty()) {
        showCriticalMessage(this, QCoreApplication::applicationName(), error, QMessageBox::Close,
                            QMessageBox::NoButton);
        return;
    }
    updateDiagnosticsDataWithRecentFile(target);
    updateRecent(target);
    // setClean marks the present undo position as the saved one; m_clean needs its own assignment
    // because cleanChanged does not take over a true value.
    m_undoStack->setClean();
    m_clean = true;
    updateAppTitleBarText();
    statusMessage(tr("File saved"));
}

void Plyra::updateRecent(const QString& fileName) {
    // The absolute path makes a relative and a full name of one file equal, so the removal below
    // finds an earlier entry.
    const QString path = QFileInfo(fileName).absoluteFilePath();
    QSettings settings;
    QStringList list;
    for (int slot = 0; slot < kRecentFiles; ++slot) {
        const QString value = settings.value(recentKey(slot)).toString();
        if (!value.isEmpty())
            list.append(value);
    }
    // Example with A, B, C, D stored: opening C gives C, A, B, D, while opening E gives E, A, B, C
    // and drops D.
    list.removeAll(path);
    list.prepend(path);
    while (list.size() > kRecentFiles)
        list.removeLast();
    for (int slot = 0; slot < kRecentFiles; ++slot) {
        if (slot < list.size())
            settings.setValue(recentKey(slot), list[slot]);
        else
            settings.remove(recentKey(slot));
    }
    syncSettings(settings);
}

void Plyra::updateDiagnosticsDataWithRecentFile(const QString& fileName) {
    namespace fs = std::filesystem;
    fs::path folder;
    try {
        // The folder lookup throws without a diagnostics service; the copy is then given up, and
        // opening or saving goes on.
        folder = PlyraDiagnostics::getDataSubDirectory();
    } catch (...) {
        LOG4CXX_ERROR(logger, "Caught unknown exception while accessing diagnostics data directory: ");
        return;
    }
    const fs::path document(fileName.toStdWString());
    // The overloads that take this code report failure through it instead of throwing; if the
    // folders cannot be compared, equivalent gives false and the copy is tried.
    std::error_code failure;
    // A document kept in the data folder itself is its own copy: deleting the others would
    // delete it.
    if (fs::equivalent(fs::absolute(document, failure).parent_path(), folder, failure))
        return;
    try {
        // Removes earlier document copies by their extension, so other files stay. A failure here
        // is logged and the copy below is still tried.
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            if (entry.is_regular_file() &&
                entry.path().extension().wstring() == PlyraManager::getPlyraFilenameExtension())
                fs::remove(entry.path());
        }
    } catch (...) {
        LOG4CXX_ERROR(logger,
                      "Caught unknown exception while accessing diagnostics data directory: " << folder.string());
    }
    // Replaces a file of the same name; a failed copy is passed over without a log entry.
    fs::copy_file(document, folder / document.filename(), fs::copy_options::overwrite_existing, failure);
}

void Plyra::processCustomPlanarLayout(const std::wstring& target) {
    namespace fs = std::filesystem;
    if (!m_model->document)
        return;
    const auto configuration = m_model->document->getConfiguration();
    if (configuration->getBlendMode() != BlendModeCustomPlanar)
        return;
    const fs::path folder = fs::absolute(fs::path(target)).parent_path();
    for (const auto& [uid, set] : configuration->getSets()) {
        // The blend lock is held while the set's blend and its layout are read, and for the copy
        // as well; it is released and taken again for each set.
        std::lock_guard<CriticalSectionLock> lock(*configuration->getBlendLock());
        const Blend* blend = set->getBlend();
        const auto layout = blend ? blend->getCustomPlanarScreenToChannelMap() : nullptr;
        if (!layout)
            continue;
        const fs::path source(layout->getFilename());
        std::error_code failure;
        if (source.empty() || !fs::exists(source, failure))
            continue;
        // The layout keeps its file name beside the document: C:/maps/wall.txt, saved with a
        // document in D:/shows, goes to D:/shows/wall.txt. A file already there is kept, so two
        // sets sharing a layout cause one copy.
        const fs::path destination = folder / source.filename();
        if (!fs::exists(destination, failure))
            fs::copy_file(source, destination, failure);
    }
}

void Plyra::runNewConfigurationWizard() {
    // The count covers the two dialogs below and is set before the first is created.
    SetupWizardDialog::m_stepCount = 2;
    const QString caption = tr("File Setup Wizard");
    // Only Back in the options step repeats the loop. Leaving the properties step unaccepted ends
    // the wizard without the options step, and any other result of the options step ends it too.
    for (;;) {
        {
            // The inner scope destroys this dialog before the options dialog asks for the active
            // window to be its parent.
            EditPropertiesDialog properties(m_model, QApplication::activeWindow());
            if (properties.execAsWizardStep(caption) != QDialog::Accepted)
                return;
        }
        OptionsDialog options(QApplication::activeWindow());
        if (options.execAsWizardStep(caption) != SetupWizardDialog::kBack)
            return;
        // Going back makes the memory location invalid before the properties step opens again.
        m_model->document->getConfiguration()->setMemoryLocation(PlyraControl::MemoryLocation::kInvalidMemoryLocation);
    }
}

void Plyra::on_btnFileFileNew_clicked() {
    if (m_model->isSending())
        return;
    // On the intro page no document is shown, so a leftover unclean flag is cleared and
    // checkIfClean has nothing to ask about.
    if (m_ui->stackedPanels->currentWidget() == m_introPanel)
        m_clean = true;
    newConfiguration();
}

void Plyra::on_btnFileFileOpen_clicked() {
    if (m_model->isSending())
        return;
    if (m_ui->stackedPanels->currentWidget() == m_introPanel)
        m_clean = true;
    openConfiguration(QString());
}

void Plyra::on_btnFileFileSave_clicked() {
    saveFile(tr("Save File"), true);
}

void Plyra::on_btnFileFileSaveAs_clicked() {
    saveFile(tr("Save File As"), false);
}

void Plyra::on_btnFileDownloadWarp_clicked() {
    // After a successful download the recorded commands describe a state that is gone, so they are
    // dropped; when the call returns false the history stays.
    if (m_model->downloadAndApplyWarpFromSelectedProjector())
        m_undoStack->clear();
}

void Plyra::on_btnFileDownloadBlend_clicked() {
    if (m_model->downloadAndApplyBlendFromSelectedProjector())
        m_undoStack->clear();
}

void Plyra::editMemoryLocations() {
    on_btnFileFileProperties_clicked();
}

void Plyra::on_btnFileFileProperties_clicked() {
    EditPropertiesDialog dialog(m_model, nullptr);
    dialog.exec();
}

void Plyra::on_btnFileEditOptions_clicked() {
    OptionsDialog dialog(nullptr);
    dialog.exec();
}

void Plyra::on_btnDeveloperUtilityStartEventRecorder_clicked() {
    windowEventRecorder().enabled = true;
}

void Plyra::on_btnDeveloperUtilityStopEventRecorder_clicked() {
    windowEventRecorder().enabled = false;
}

void Plyra::on_btnDeveloperUtilitySaveRecordedEvents_clicked() {
    windowEventRecorder().dump(L"Events.txt");
}

void Plyra::mnuHelpAbout_clicked() {
    // Spelt out here separately from PlyraConstants::applicationVersion: the first two numbers, 2
    // and 11, have to be changed in both places.
    const QString version = QStringLiteral("2") + QStringLiteral(".") + QStringLiteral("11") + QStringLiteral(".") +
                            QStringLiteral("0") + QStringLiteral(".") + QStringLiteral("4");
    AboutDialog dialog(QStringLiteral("Build ") + version + QStringLiteral(" Oct 21 2024"), QStringLiteral("2006"),
                       Qt::Dialog);
    dialog.setModal(true);
    dialog.exec();
}

void Plyra::on_btnDocumentation_clicked() {
    const QString guide =
        QCoreApplication::applicationDirPath() + QStringLiteral("/Documentation/Plyra Install and User Guide.pdf");
    // A missing guide makes the button do nothing.
    if (QFileInfo::exists(guide))
        QDesktopServices::openUrl(QUrl::fromLocalFile(guide));
}

namespace {

// Shows the stored slot on every projector; the projectors that refuse are named.
void selectDemo(PlyraModel& model, bool documentWarp, bool documentBlend) {
    // A false answer from the prompt stops here, before a projector is asked to select anything.
    if (!model.document || !model.canContinueOperationPromptSaveAllGeometryIfNeeded())
        return;
    const PlyraControl::MemoryLocation document = model.document->getConfiguration()->getMemoryLocation();
    const PlyraControl::MemoryLocation& disabled = PlyraControl::MemoryLocation::kDisableMemoryLocation;
    std::vector<PlyraModel::RefusedSelection> refused;
    auto select = [&](const PlyraControl::MemoryLocation& location, PlyraModel::WarpBlendSelection selection) {
        for (auto& refusal : model.selectMemoryOnAllProjectors(location, selection, false))
            refused.push_back(refusal);
        // Refusals are reported per selection and then cleared, so a second selection lists only
        // its own.
        if (!refused.empty())
            model.notifyUser(HVLWarningMessage, QCoreApplication::applicationName(),
                             model.refusedSelectionText(location, refused));
        refused.clear();
    };
    // Equal flags need one selection for both parts: true, true shows the document's location,
    // false, false the disabled one. Mixed flags need two: true, false takes the warp from the
    // document's location and selects the disabled one for the blend.
    if (documentWarp == documentBlend) {
        select(documentWarp ? document : disabled, PlyraModel::Both);
    } else {
        select(documentWarp ? document : disabled, PlyraModel::Warp);
        select(documentBlend ? document : disabled, PlyraModel::Blend);
    }
}

}  // namespace

void Plyra::demoNative() {
    selectDemo(*m_model, false, false);
}

void Plyra::demoWarpsOnly() {
    selectDemo(*m_model, true, false);
}

void Plyra::demoBlendsOnly() {
    selectDemo(*m_model, false, true);
}

void Plyra::demoWarpsAndBlends() {
    selectDemo(*m_model, true, true);
}
