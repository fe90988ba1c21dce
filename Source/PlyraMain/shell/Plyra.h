#pragma once

#include "PlyraMain/Export.h"
#include "PlyraMain/canvas/ProjectorLayer.h"
#include "PlyraMain/shell/PlyraModel.h"
#include "PlyraControl/projector/PlyraProjectorUID.h"
#include "Qt/HVLQtGui/HVLQTDeveloperSettings.h"

#include <QColor>
#include <QMainWindow>
#include <QString>

#include <functional>
#include <memory>
#include <set>

class CanvasScene;
class IDeviceManager;
class CanvasView;
class EmptyPanel;
class IntroPanel;
class NewBlendPanel;
class PlyraProjector;
class ProjectorWidget;
class ShowSelectedPointsModel;
class QAbstractButton;
class QCloseEvent;
class QLabel;
class QUndoCommand;
class QUndoStack;

namespace Ui {
class Plyra;
}

/// The application's main window: the ribbon, the layer panel with its side tool pages, the
/// panel stack (intro page, canvas, empty-canvas page) and the status bar of the form, the
/// application model, the undo stack (limit 1000) and the canvas of the open document. The
/// ribbon and the layer panel are derived from the model's state each time it changes.
/// UI thread only.
class PLYRAMAIN_EXPORT Plyra : public QMainWindow {
    Q_OBJECT

public:
    explicit Plyra(QWidget* parent = nullptr);
    ~Plyra() override;

    /// The canvas for the open document: the scene on the view, one widget per set, the warp
    /// layer edited, the undo stack empty.
    void setupGUI();
    /// Takes the canvas down again; the empty panel shows.
    void shutdownGUI();
    /// Asks to save unsaved changes: true when the caller may go on (saved or discarded).
    bool checkIfClean();
    /// "<application name> - <file name or Untitled>", with " *" while not clean.
    void updateAppTitleBarText();

    /// Shows or hides the layer panel and the status bar and enables the select and zoom buttons.
    void updateRibbonEmpty(bool visible);
    void updateFileRibbon();
    void updateProjectorRibbon();
    void updateTestPatternRibbon();
    void applyBUModeToAllProjectors();
    PlyraProjector* getSelectedProjector() const;
    ProjectorWidget* getSelectedProjectorWidget() const;

public Q_SLOTS:
    void updateRibbon();
    void updateHomeRibbon();
    void updateLayerButtons();
    void updateSideFixedButtons();
    void updateBUModeButtons();
    void resetSideBUButtons();
    void updateAddingEdgeBlend(bool on);
    void setOffsetLabelsGUI(bool on);
    void statusMessage(QString text);
    void statusClear();
    void spinnerMessage(QString text);
    void spinnerClear();

    void undo();
    void redo();
    void addUndoCommand(QUndoCommand* command);
    void beginUndoMacro(QString undoText);
    void endUndoMacro();
    void resetUndoStack();
    void cleanChanged(bool clean);
    void handleCanUndoChanged(bool canUndo);
    void handleCanRedoChanged(bool canRedo);
    void resetDirtyFlag();

    void projectorAdd();
    void projectorRemoved(const PlyraProjectorUID& uid);
    void newConfiguration();
    void openConfiguration(const QString& fileName);
    void editMemoryLocations();
    void handleTestPatternDrawIfRequired();
    /// Draws the test pattern of the document's blend mode with the ribbon's settings.
    void handleTestPatternDraw();
    /// Clears every test pattern (without a projector, a canvas or during identification:
    /// nothing), then redraws the selected points when asked.
    void handleTestPatternClear(bool redrawSelectedPoints = true);
    void handlePowerOnProjectorsIfRequired(std::set<PlyraProjector*> projectors,
                                           PlyraModel::UserResponseCallbacks callbacks);
    void drawSelectedPointsOnAllProjectors();
    void handleReset();
    void offsetLabelsToggled();
    void escapePressed();
    void toggleIdentifyProjectors();
    void identifyProjectorsChanged();
    void keystoneModeChanged(bool on);
    void launchLogsDir();
    void launchDiagnosticsDir();
    void launchExportDiagnosticsDlg();
    void openProjectorControlDialog();
    void openProjectorWarpResolutionDialog();
    void openProjectorGlobalIntensityDialog();
    void mnuHelpAbout_clicked();
    void demoNative();
    void demoWarpsOnly();
    void demoBlendsOnly();
    void demoWarpsAndBlends();

    // Ribbon buttons, connected by name by the form.
    void on_btnFileFileNew_clicked();
    void on_btnFileFileOpen_clicked();
    void on_btnFileFileSave_clicked();
    void on_btnFileFileSaveAs_clicked();
    void on_btnFileDownloadWarp_clicked();
    void on_btnFileDownloadBlend_clicked();
    void on_btnFileFileProperties_clicked();
    void on_btnFileEditOptions_clicked();
    void on_btnHomeEditUndo_clicked();
    void on_btnHomeEditRedo_clicked();
    void on_btnHomeProjectorAdd_clicked();
    void on_btnHomeProjectorRemove_clicked();
    void on_btnHomeProjectorSelectAll_clicked();
    void on_btnHomeSendAll_clicked();
    void on_btnHomeSendWarp_clicked();
    void on_btnHomeSendBlend_clicked();
    void on_btnHomeSelectPointsShow_clicked();
    void on_btnProjectorImageImport_clicked();
    void on_btnTestPatternTestPatternAuto_toggled(bool checked);
    void on_btnTestPatternTestPatternDraw_clicked();
    void on_btnTestPatternTestPatternClear_clicked();
    void on_btnSphericalTestPattern1Degrees_clicked();
    void on_btnSphericalTestPattern5Degrees_clicked();
    void on_btnSphericalTestPattern90Degrees_clicked();
    void on_btnProjectorCentricTestPatternMajor_clicked();
    void on_btnProjectorCentricTestPatternMinor_clicked();
    void on_btnViewZoomIn_clicked();
    void on_btnViewZoomOut_clicked();
    void on_btnViewZoomFit_clicked();
    void on_btnDeveloperUtilityStartEventRecorder_clicked();
    void on_btnDeveloperUtilityStopEventRecorder_clicked();
    void on_btnDeveloperUtilitySaveRecordedEvents_clicked();
    void on_btnDeveloperOfflineModeOpen_clicked();
    void on_btnDocumentation_clicked();

    // Layer panel and side pages, connected by name by the form (the three collapsed slots are
    // wired by the constructor: the content widgets have no such signal).
    void on_btnWarpLayer_clicked();
    void on_btnBlendingLayer_clicked();
    void on_btnBlendMaskingLayer_clicked();
    void on_btnMaskingLayer_clicked();
    void on_btnMapperMaskingLayer_clicked();
    void on_btnScreenMaskingLayer_clicked();
    void on_btnBrightnessLayer_clicked();
    void on_btnWarpVisible_toggled(bool checked);
    void on_btnBlendVisible_toggled(bool checked);
    void on_btnMaskVisible_toggled(bool checked);
    void on_btnScreenMaskVisible_toggled(bool checked);
    void on_btnBrightnessVisible_toggled(bool checked);
    void on_btnBlendSendable_toggled(bool checked);
    void on_btnMaskSendable_toggled(bool checked);
    void on_btnScreenMaskSendable_toggled(bool checked);
    void on_btnBrightnessSendable_toggled(bool checked);
    void on_btnSideWarpSpringMode_clicked();
    void on_btnSideWarpKeystoneMode_clicked();
    void on_btnSideBlendMode_clicked();
    void on_btnSideBlendAddEdgeblend_clicked();
    void on_btnSideBlendDeleteEdgeblend_clicked();
    void on_btnSideBlendDropoff_clicked();
    void on_btnSideBUPointMode_clicked();
    void on_btnSideBUBoundaryMode_clicked();
    void on_btnSideFixedSend_clicked();
    void on_doubleSpinBoxSideBUDiameter_valueChanged(double value);
    void on_blendMaskWidget_collapsed();
    void on_mapperMaskWidget_collapsed();
    void on_screenMaskWidget_collapsed();

private Q_SLOTS:
    void updateBlend();
    void clearAllTestPatterns();
    void setActiveLayer(ProjectorLayer layer);
    void updateShowSelectedPointsModel();

protected:
    /// Closes only when unsaved work is saved or discarded and test patterns are dealt with.
    void closeEvent(QCloseEvent* event) override;

private:
    void registerDeviceTypes();
    /// Runs a blocking draw request on a progress dialog's worker; a request that throws is
    /// reported, a cancelled run clears the patterns.
    void executeDrawTestPattern(std::function<void()> request);
    void reportTestPatternFailure();
    /// Asks for a new test-pattern colour starting at `colour`; a new one is stored, painted on
    /// `button` and drawn when the pattern draws itself.
    void chooseTestPatternColour(QColor& colour, QAbstractButton* button);
    void initializeShortcuts();
    void setUpToolCombos();
    void setUpCollapsiblePanels();
    void connectSignals();
    void paintColourButtons();
    /// Whether identification runs on the canvas.
    bool identifying() const;

    // Documents: new, open, save, the recent list and the diagnostics copy (PlyraFiles.cpp).
    /// Runs the projector search; true when the document has a projector afterwards.
    bool addProjectors();
    /// Saves under the document's name (asking for one when it has none) or, without
    /// `useCurrentName`, always under a name asked for. Does nothing while sending or while the
    /// intro panel shows; a failure is shown and leaves the clean state as it was.
    void saveFile(const QString& caption, bool useCurrentName);
    void updateRecent(const QString& fileName);
    void updateDiagnosticsDataWithRecentFile(const QString& fileName);
    void processCustomPlanarLayout(const std::wstring& target);
    void runNewConfigurationWizard();
    ProjectorLayer enabledLayer() const;
    int blendMode() const;

    // Members in construction order; the destructor tears them down in its own order.
    CanvasScene* m_scene = nullptr;  // owned while a document shows (child of the window)
    bool m_spinnerActive = false;
    bool m_clean = true;
    QColor m_sphericalColour1{"#FFFFFF"};
    QColor m_sphericalColour5{"#FF0000"};
    QColor m_sphericalColour90{"#00FF00"};
    QColor m_projectorCentricMajorColour{"#00FF00"};
    QColor m_projectorCentricMinorColour{"#FFFFFF"};
    QString m_fileFilter;
    std::unique_ptr<ShowSelectedPointsModel> m_showSelectedPointsModel;  // the point colour combo's list
    std::unique_ptr<HVLQTDeveloperSettings> m_developerSettings;
    Ui::Plyra* m_ui = nullptr;           // owned; deleted in the destructor's order
    IntroPanel* m_introPanel = nullptr;  // pages of stackedPanels
    CanvasView* m_view = nullptr;
    EmptyPanel* m_emptyPanel = nullptr;
    NewBlendPanel* m_newBlendPanel = nullptr;  // child of the view
    QWidget* m_spinnerWidget = nullptr;        // child of the window while not in the status bar
    QLabel* m_spinnerTextLabel = nullptr;
    QLabel* m_spinnerLabel = nullptr;
    QLabel* m_statusLabel = nullptr;    // child of the window, then of the status bar
    QUndoStack* m_undoStack = nullptr;  // owned; deleted in the destructor's order
    PlyraModel* m_model = nullptr;      // owned; deleted in the destructor's order
    bool m_springModeBeforeKeystone = false;
    // The emptied temporary manager of the last open: its document's projectors still ask it
    // whether it holds their devices when they go, so it outlives that document (and the model).
    std::unique_ptr<IDeviceManager> m_openedDeviceManager;
};
