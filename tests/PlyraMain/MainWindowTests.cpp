/*
 * Tests the Plyra main window at two levels: the generated form alone on a bare QMainWindow, and a
 * real Plyra object whose devices, settings, message boxes and, in one test, clock are replaced by
 * test doubles. The fixtures build on one another, from an application object to the form or the
 * window, and from the window to a canvas with two selected fake projectors. A test drives the
 * window with clicks, keys or direct calls and reads the outcome back from child widgets found by
 * object name, from the canvas scene, from the undo stack or from the recorded messages. Settings
 * text has to be written before the window is made, and the window has to be destroyed before the
 * fakes its projectors use; member order and explicit resets see to the second.
 */
#include "PlyraMain/shell/Plyra.h"
#include "PlyraMain/shell/MediaServerDeviceType.h"
#include "DeviceHub/DeviceType.h"
#include "PlyraMain/shell/HVLColorDialog.h"
#include "PlyraMain/canvas/CanvasScene.h"
#include "PlyraMain/canvas/ProjectorWidget.h"
#include "PlyraMain/dialogs/IntroPanel.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/PlyraManager.h"
#include "PlyraControl/projector/PlyraProjector.h"
#include "Qt/HVLQtGui/HVLApplicationDialog.h"
#include "Qt/HVLQtGui/TimeSource.h"
#include "Device/AbstractDevice.h"
#include "Device/Commands/DeviceCommands.h"
#include "Device/Exceptions.h"
#include "Device/Commands/Geometry.h"
#include "FakeProjectors.h"
#include "Testing/FakeDevice.h"
#include "Testing/FakeDeviceManager.h"
#include "CanvasWorld.h"
#include "LogCapture.h"
#include "RecordingMessageHook.h"
#include "Screenshot.h"
#include "SettingsSandbox.h"
#include "PlyraMain/shell/ProjectorSelection.h"
#include "PlyraControl/blend/BlendMode.h"

#include "ui_Plyra.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDoubleSpinBox>
#include <QGraphicsView>
#include <QGroupBox>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QLabel>
#include <QMetaMethod>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QUndoStack>
#include <gtest/gtest.h>

#include <algorithm>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// The main window's form, construction and teardown and close handling.

namespace {

namespace D2 = Halvane::DeviceFramework2::Device;
namespace Geometry = Halvane::DeviceFramework2::Device::Geometry;

// One expected row of the form. The columns mean different things by class: text is a button's or
// label's text or a group box's title and must be empty for other widgets, while icon, checkable
// and checked are compared for buttons alone.
struct FormObject {
    // Object name, looked up through the whole child tree of the window. It is read as Latin-1, so
    // it must stay plain ASCII.
    const char* name;
    // The exact runtime class, not a base: a promoted button is listed as EnterToolButton, and
    // QToolButton would fail for it although it may derive from that.
    const char* className;
    // UTF-8 text. The u8 literals fit a const char* only while u8 strings are arrays of char,
    // which stops being so in C++20 unless char8_t is switched off.
    const char* text;
    // Compared for every row, so an empty string asserts that the widget has no tooltip, not that
    // the tooltip is left unchecked.
    const char* toolTip;
    const char* icon;  // the resource path of the normal, off image; empty for none
    // Compared with the button's own property; for a group box the test expects not checkable
    // without looking at this column.
    bool checkable;
    // State straight after set-up, before a window slot has run; btnHomeSelectPointsShow, for
    // example, starts checked.
    bool checked;
    // The effective state from QWidget::isEnabled(), which is also false when a parent widget is
    // disabled, so disabling a container in the form changes the rows of its children too.
    bool enabled;
};

// Every object of the form that shows something or has a state, as set-up leaves it.
const FormObject kFormObjects[] = {
    {"btnFileFileNew", "EnterToolButton", u8"New", u8"Create a new file (Ctrl+N).",
     ":/Plyra/Resources/document_plain_new32.png", false, false, true},
    {"btnFileFileOpen", "EnterToolButton", u8"Open", u8"Open an existing file (Ctrl+O)",
     ":/Plyra/Resources/folder_document32.png", false, false, true},
    {"btnFileFileImport", "EnterToolButton", u8"Import", u8"Import warps and blends from a different file format",
     ":/Plyra/Resources/projector_import.png", false, false, false},
    {"btnFileFileSave", "EnterToolButton", u8"Save", u8"Save the current configuration (Ctrl+S)",
     ":/Plyra/Resources/floppy_disk32.png", false, false, true},
    {"btnFileFileSaveAs", "EnterToolButton", u8"Save As",
     u8"Save the current configuration to a new file name (Ctrl+Shift+S)", ":/Plyra/Resources/floppy_disks32.png",
     false, false, true},
    {"btnFileFileProperties", "EnterToolButton", u8"Properties",
     u8"View and edit properties pertaining to this configuration", ":/Plyra/Resources/config_properties.png", false,
     false, false},
    {"ribbonFileFileLabel", "QLabel", u8"File", u8"", "", false, false, true},
    {"btnFileDownloadWarp", "EnterToolButton", u8"Warp", u8"Download warp from a selected projector",
     ":/Plyra/Resources/warp_download32.png", false, false, true},
    {"btnFileDownloadBlend", "EnterToolButton", u8"Blend / Mask / B.U.",
     u8"Download blends, masks, and brightness uniformity from a selected projector",
     ":/Plyra/Resources/blend_download32.png", false, false, true},
    {"ribbonFileDownloadLabel", "QLabel", u8"Download", u8"", "", false, false, true},
    {"btnFileEditOptions", "EnterToolButton", u8"Options", u8"Edit new file options", ":/Plyra/Resources/options.png",
     false, false, true},
    {"ribbonFileEditLabel", "QLabel", u8"Edit", u8"", "", false, false, true},
    {"btnHomeEditUndo", "EnterToolButton", u8"Undo", u8"Undo the last action (Ctrl+Z)",
     ":/Plyra/Resources/edit_undo.png", false, false, false},
    {"btnHomeEditRedo", "EnterToolButton", u8"Redo", u8"Redo the previously undone action (Ctrl+Y)",
     ":/Plyra/Resources/edit_redo.png", false, false, false},
    {"ribbonHomeEditLabel", "QLabel", u8"Edit", u8"", "", false, false, true},
    {"btnHomeProjectorAdd", "EnterToolButton", u8"Add",
     u8"<html><body>Add a new projector to the current configuration</body></html>", ":/Plyra/Resources/projector.png",
     false, false, true},
    {"btnHomeProjectorRemove", "EnterToolButton", u8"Remove",
     u8"Remove selected projectors from the current configuration", ":/Plyra/Resources/projector_remove.png", false,
     false, true},
    {"btnHomeProjectorSelectAll", "EnterToolButton", u8"Select All",
     u8"Select all projectors in the current configuration (Ctrl+A)", ":/Plyra/Resources/projector_selectall.png",
     false, false, true},
    {"btnHomeProjectorSwap", "EnterToolButton", u8"Swap", u8"Replace selected projectors in the current configuration",
     ":/Plyra/Resources/projector_swap.png", false, false, false},
    {"btnHomeProjectorIdentify", "EnterToolButton", u8"Identify",
     u8"Show the projector identity markers (Ctrl+Shift+I)", ":/Plyra/Resources/projector_identity.png", true, false,
     true},
    {"ribbonHomeProjectorLabel", "QLabel", u8"Projector", u8"", "", false, false, true},
    {"btnHomeSendAll", "EnterToolButton", u8"All", u8"Send everything to selected projectors",
     ":/Plyra/Resources/all_upload32.png", false, false, true},
    {"btnHomeSendWarp", "EnterToolButton", u8"Warp", u8"Send warps to selected projectors",
     ":/Plyra/Resources/warp_upload32.png", false, false, true},
    {"btnHomeSendBlend", "EnterToolButton", u8"Blend / Mask / B.U.",
     u8"Send blends, masks, and brightness uniformity to selected projectors", ":/Plyra/Resources/blend_upload32.png",
     false, false, true},
    {"ribbonHomeSendLabel", "QLabel", u8"Send", u8"", "", false, false, true},
    {"btnHomeSelectPointsShow", "EnterToolButton", u8"Show", u8"Show selected points on all projectors",
     ":/Plyra/Resources/show_selectpts_02.png", true, true, true},
    {"cmbHomeSelectPointsColor", "ToolCombo", u8"Point Color",
     u8"Change the color of selected points for all selected projectors", ":/Plyra/Resources/selectpts_color.png",
     false, false, true},
    {"ribbonHomeSelectPointsLabel", "QLabel", u8"Select Points", u8"", "", false, false, true},
    {"btnProjectorImageImport", "EnterToolButton", u8"Import",
     u8"Import an image file (PNG, BMP, JPEG )and use as warp background image",
     ":/Plyra/Resources/folder_document32.png", false, false, true},
    {"ribbonProjectorImageLabel", "QLabel", u8"Image", u8"", "", false, false, true},
    {"btnTestPatternTestPatternAuto", "EnterToolButton", u8"Auto", u8"Automatically draw a test pattern on the screen",
     ":/Plyra/Resources/testpattern_auto.png", true, false, true},
    {"btnTestPatternTestPatternDraw", "EnterToolButton", u8"Draw", u8"Draw a test pattern on the screen",
     ":/Plyra/Resources/testpattern_draw.png", false, false, true},
    {"btnTestPatternTestPatternClear", "EnterToolButton", u8"Clear", u8"Clear the test pattern from the screen",
     ":/Plyra/Resources/testpattern_clear.png", false, false, true},
    {"cmbPlanarTestPatternGridDensity", "ToolCombo", u8"Pattern", u8"Select a test pattern",
     ":/Plyra/Resources/testpattern_griddensity.png", true, false, true},
    {"cmbPlanarTestPatternLineColor", "ToolCombo", u8"Line Color",
     u8"Select the color of the lines in the test pattern", ":/Plyra/Resources/testpattern_linecolor.png", true, false,
     true},
    {"cmbPlanarTestPatternFillColor", "ToolCombo", u8"Fill Color",
     u8"Select the color of the filled-in areas of the test pattern", ":/Plyra/Resources/testpattern_fill.png", true,
     false, true},
    {"btnSphericalTestPattern1Degrees", "QToolButton", u8" 1°",
     u8"Select the color of the grid points at every 1° in the test pattern", ":/Plyra/Resources/bullet_square.png",
     false, false, true},
    {"btnSphericalTestPattern5Degrees", "QToolButton", u8" 5°",
     u8"Select the color of the grid points at every 5° in the test pattern", ":/Plyra/Resources/bullet_square.png",
     false, false, true},
    {"btnSphericalTestPattern90Degrees", "QToolButton", u8"90°",
     u8"Select the color of the grid points at every 90° in the test pattern", ":/Plyra/Resources/bullet_square.png",
     false, false, true},
    {"labelGridColor", "QLabel", u8"Grid Color", u8"", "", false, false, true},
    {"cmbSphericalTestPatternPointSize", "ToolCombo", u8"Point Size",
     u8"Select the size of the grid points in the test pattern", ":/Plyra/Resources/testpattern_medium.png", true,
     false, true},
    {"btnSphericalTestPatternDrawBorders", "QToolButton", u8"Draw Borders",
     u8"Draw a border at the edge of each channel on the screen", ":/Plyra/Resources/testpattern_outlines.png", true,
     false, true},
    {"cmbSphericalTestPatternFillColor", "ToolCombo", u8"Fill Color",
     u8"Select the color of the filled-in areas of the test pattern", ":/Plyra/Resources/testpattern_fill.png", true,
     false, true},
    {"btnProjectorCentricTestPatternMajor", "QToolButton", u8"Major",
     u8"Select the color of the grid line points in the test pattern", ":/Plyra/Resources/bullet_square.png", false,
     false, true},
    {"btnProjectorCentricTestPatternMinor", "QToolButton", u8"Minor",
     u8"Select the color of the grid filler points in the test pattern", ":/Plyra/Resources/bullet_square.png", false,
     false, true},
    {"label_2", "QLabel", u8"Grid Color", u8"", "", false, false, true},
    {"cmbProjectorCentricTestPatternPointSize", "ToolCombo", u8"Point Size",
     u8"Select the size of the grid points in the test pattern", ":/Plyra/Resources/testpattern_medium.png", true,
     false, true},
    {"cmbProjectorCentricTestPatternGridDensity", "ToolCombo", u8"Density",
     u8"Select a grid density for the test pattern: fine, medium, or coarse",
     ":/Plyra/Resources/griddensity_medium.png", true, false, true},
    {"cmbProjectorCentricTestPatternFillColor", "ToolCombo", u8"Fill Color",
     u8"Select the color of the filled-in areas of the test pattern", ":/Plyra/Resources/testpattern_fill.png", true,
     false, true},
    {"btnTestPatternDemoNative", "QToolButton", u8"Native",
     u8"Show what the projectors are displaying natively, with no warps or blends", ":/Plyra/Resources/demo_native.png",
     false, false, true},
    {"btnTestPatternDemoWarpsAndBlends", "QToolButton", u8"Warps && Blends",
     u8"Show both the warps and blends that have been configured", ":/Plyra/Resources/demo_warp_blend.png", false,
     false, true},
    {"btnTestPatternDemoWarpsOnly", "QToolButton", u8"Warps Only", u8"Show only the warps that have been configured",
     ":/Plyra/Resources/demo_warp.png", false, false, true},
    {"btnTestPatternDemoBlendsOnly", "QToolButton", u8"Blends Only", u8"Show only the blends that have been configured",
     ":/Plyra/Resources/demo_blend.png", false, false, true},
    {"ribbonTestPatternTestPatternLabel", "QLabel", u8"Test Pattern", u8"", "", false, false, true},
    {"ribbonTestPatternOptionsPlanarLabel", "QLabel", u8"Options", u8"", "", false, false, true},
    {"ribbonTestPatternOptionsSphericalLabel", "QLabel", u8"Options", u8"", "", false, false, true},
    {"ribbonTestPatternOptionsProjectorCentricLabel", "QLabel", u8"Options", u8"", "", false, false, true},
    {"ribbonTestPatternDemoLabel", "QLabel", u8"Demo", u8"", "", false, false, true},
    {"btnViewZoomIn", "EnterToolButton", u8"In", u8"Zoom in (Ctrl++)", ":/Plyra/Resources/zoom_in.png", false, false,
     true},
    {"btnViewZoomOut", "EnterToolButton", u8"Out", u8"Zoom out (Ctrl+-)", ":/Plyra/Resources/zoom_out.png", false,
     false, true},
    {"btnViewZoomFit", "EnterToolButton", u8"Fit",
     u8"Adjust the zoom so that all projectors become fully visible (Ctrl+0)", ":/Plyra/Resources/zoom_revert.png",
     false, false, true},
    {"ribbonViewZoomLabel", "QLabel", u8"Zoom", u8"", "", false, false, true},
    {"btnHelpDiagnosticsView", "EnterToolButton", u8"View",
     u8"Launch an explorer window showing the diagnostics folder (logs & data) for this session. (Ctrl+Shift+D)",
     ":/Plyra/Resources/diagnostics_view.png", false, false, true},
    {"btnHelpDiagnosticsExport", "EnterToolButton", u8"Export",
     u8"Prepare and export a diagnostic bundle from a Plyra session (Ctrl+Shift+E)",
     ":/Plyra/Resources/diagnostics_export02.png", false, false, true},
    {"ribbonHelpDiagnosticsLabel", "QLabel", u8"Diagnostics", u8"", "", false, false, true},
    {"btnHelpHelpDocumentation", "EnterToolButton", u8"User Manual", u8"Open user manual (PDF)",
     ":/Plyra/Resources/help_documentation.png", false, false, true},
    {"btnHelpHelpAbout", "EnterToolButton", u8"About", u8"Display product and licensing information.",
     ":/Plyra/Resources/information.png", false, false, true},
    {"ribbonHelpHelpLabel", "QLabel", u8"Help", u8"", "", false, false, true},
    {"btnDeveloperUtilityStartEventRecorder", "EnterToolButton", u8"Start", u8"Start recording events.",
     ":/Plyra/Resources/RecordButton.png", false, false, true},
    {"btnDeveloperUtilityStopEventRecorder", "EnterToolButton", u8"Stop", u8"Stop recording events.",
     ":/Plyra/Resources/StopButton.png", false, false, true},
    {"btnDeveloperUtilitySaveRecordedEvents", "EnterToolButton", u8"Save", u8"Save recorded events.",
     ":/Plyra/Resources/floppy_disk32.png", false, false, true},
    {"ribbonDeveloperEventRecorderLabel", "QLabel", u8"Event Recorder", u8"", "", false, false, true},
    {"btnDeveloperOfflineModeOpen", "EnterToolButton", u8"Open", u8"Not implemented yet",
     ":/Plyra/Resources/folder_document32.png", false, false, false},
    {"label", "QLabel", u8"Offline Mode", u8"", "", false, false, true},
    {"btnWarpVisible", "EnterToolButton", u8"",
     u8"<html><head/><body><p><span style=\" font-weight:600;\">Show Warps</span><br/>Show the warp graphic overlay, "
     u8"even when warp is not selected</p></body></html>",
     ":/Plyra/Resources/eye20.png", true, false, true},
    {"btnWarpLayer", "EnterToolButton", u8"Warp",
     u8"<html><head/><body><p><span style=\" font-weight:600;\">Warp</span><br/>View and edit warp attributes of the "
     u8"projectors</p></body></html>",
     ":/Plyra/Resources/warp32.png", false, false, true},
    {"frame_9", "QFrame", u8"", u8"", "", false, false, true},
    {"frame_5", "QFrame", u8"", u8"", "", false, false, true},
    {"frame_2", "QFrame", u8"", u8"", "", false, false, true},
    {"btnBlendVisible", "EnterToolButton", u8"",
     u8"<html><head/><body><p><span style=\" font-weight:600;\">Show Blends</span><br/>Show the blend graphic overlay, "
     u8"even when blending is not selected</p></body></html>",
     ":/Plyra/Resources/eye20.png", true, false, true},
    {"btnBlendSendable", "EnterToolButton", u8"",
     u8"<html><head/><body><p><span style=\" font-weight:600;\">Enable Sending Blends</span><br/>Sending while "
     u8"disabled will clear the existing blends from the projector</p></body></html>",
     ":/Plyra/Resources/sidebar_sendpack_16.png", true, false, true},
    {"btnBlendingLayer", "EnterToolButton", u8"Blend",
     u8"<html><head/><body><p><span style=\" font-weight:600;\">Blend</span><br/>View and edit blend attributes of the "
     u8"projectors</p></body></html>",
     ":/Plyra/Resources/blend32.png", false, false, true},
    {"frame_10", "QFrame", u8"", u8"", "", false, false, true},
    {"frame_13", "QFrame", u8"", u8"", "", false, false, true},
    {"frame_6", "QFrame", u8"", u8"", "", false, false, true},
    {"btnBlendMaskingLayer", "EnterToolButton", u8"Blend Mask",
     u8"<html><head/><body><p><span style=\" font-weight:600;\">Blend Mask</span><br/>View and edit projector blend "
     u8"masks</p></body></html>",
     ":/Plyra/Resources/blend32.png", false, false, true},
    {"collapsibleBlendMaskFrame", "CollapsibleLabelPanel", u8"", u8"", "", false, false, true},
    {"blendMaskWidget", "QWidget", u8"", u8"", "", false, false, true},
    {"frame_35", "QFrame", u8"", u8"", "", false, false, true},
    {"frame_3", "QFrame", u8"", u8"", "", false, false, true},
    {"btnMaskVisible", "EnterToolButton", u8"",
     u8"<html><head/><body><p><span style=\" font-weight:600;\">Show Masks</span><br/>Show the mask graphic overlay, "
     u8"even when mask is not selected</p></body></html>",
     ":/Plyra/Resources/eye20.png", true, false, true},
    {"btnMaskSendable", "EnterToolButton", u8"",
     u8"<html><head/><body><p><span style=\" font-weight:600;\">Enable Sending Masks</span><br/>Sending while disabled "
     u8"will clear the existing masks from the projector</p></body></html>",
     ":/Plyra/Resources/sidebar_sendpack_16.png", true, false, true},
    {"btnMaskingLayer", "EnterToolButton", u8"Mask",
     u8"<html><head/><body><p><span style=\" font-weight:600;\">Mask</span><br/>View and edit mask attributes of the "
     u8"projectors</p></body></html>",
     ":/Plyra/Resources/mask32.png", false, false, true},
    {"frame_11", "QFrame", u8"", u8"", "", false, false, true},
    {"frame_14", "QFrame", u8"", u8"", "", false, false, true},
    {"frame_7", "QFrame", u8"", u8"", "", false, false, true},
    {"btnMapperMaskingLayer", "EnterToolButton", u8"Mapper Mask",
     u8"<html><head/><body><p><span style=\" font-weight:600;\">Mapper Mask</span><br/>View and edit Quillon mapper "
     u8"masks</p></body></html>",
     ":/Plyra/Resources/mapper_mask.png", false, false, true},
    {"collapsibleMapperMaskFrame", "CollapsibleLabelPanel", u8"", u8"", "", false, false, true},
    {"mapperMaskWidget", "QWidget", u8"", u8"", "", false, false, true},
    {"frame_37", "QFrame", u8"", u8"", "", false, false, true},
    {"btnScreenMaskVisible", "EnterToolButton", u8"",
     u8"<html><head/><body><p><span style=\" font-weight:600;\">Show Screen Masks</span><br/>Show the screen mask "
     u8"graphic overlay, even when screen mask is not selected</p></body></html>",
     ":/Plyra/Resources/eye20.png", true, false, true},
    {"btnScreenMaskSendable", "EnterToolButton", u8"",
     u8"<html><head/><body><p><span style=\" font-weight:600;\">Enable Sending Screen Masks</span><br/>Sending while "
     u8"disabled will clear the existing screen masks from the projector</p></body></html>",
     ":/Plyra/Resources/sidebar_sendpack_16.png", true, false, true},
    {"btnScreenMaskingLayer", "EnterToolButton", u8"Screen Mask",
     u8"<html><head/><body><p><span style=\" font-weight:600;\">Screen Mask</span><br/>View and edit Quillon generated "
     u8"screen mask</p></body></html>",
     ":/Plyra/Resources/screen_mask.png", false, false, true},
    {"screenMaskFrame_1", "QFrame", u8"", u8"", "", false, false, true},
    {"screenMaskFrame_2", "QFrame", u8"", u8"", "", false, false, true},
    {"screenMaskFrame_3", "QFrame", u8"", u8"", "", false, false, true},
    {"collapsibleScreenMaskFrame", "CollapsibleLabelPanel", u8"", u8"", "", false, false, true},
    {"screenMaskWidget", "QWidget", u8"", u8"", "", false, false, true},
    {"frame_4", "QFrame", u8"", u8"", "", false, false, true},
    {"btnBrightnessVisible", "EnterToolButton", u8"",
     u8"<html><head/><body><p><span style=\" font-weight:600;\">Show Brightness Uniformity</span><br/>Show the "
     u8"brightness uniformity graphic overlay, even when brightness uniformity is not selected</p></body></html>",
     ":/Plyra/Resources/eye20.png", true, false, true},
    {"btnBrightnessSendable", "EnterToolButton", u8"",
     u8"<html><head/><body><p><span style=\" font-weight:600;\">Enable Sending Brightness "
     u8"Uniformity</span><br/>Sending while disabled will clear the existing brightness uniformity from the "
     u8"projector</p></body></html>",
     ":/Plyra/Resources/sidebar_sendpack_16.png", true, false, true},
    {"btnBrightnessLayer", "EnterToolButton", u8"Brightness",
     u8"<html><head/><body><p><span style=\" font-weight:600;\">Brightness Uniformity</span><br/>View and edit the "
     u8"brightness uniformity of the projectors</p></body></html>",
     ":/Plyra/Resources/brightness32.png", false, false, true},
    {"frame_12", "QFrame", u8"", u8"", "", false, false, true},
    {"frame_15", "QFrame", u8"", u8"", "", false, false, true},
    {"frame_8", "QFrame", u8"", u8"", "", false, false, true},
    {"frame", "QFrame", u8"", u8"", "", false, false, true},
    {"groupBoxSideBUDiameter", "QGroupBox", u8"Circle Diameter",
     u8"<html><head/><body><p><span style=\" font-weight:600;\">Circle Diameter</span><br/>When in Boundary Mode, "
     u8"solitary control points (points not part of a line) represent a circular boundary with the given diameter (as "
     u8"a percentage of image height).</p></body></html>",
     "", false, false, true},
    {"doubleSpinBoxSideBUDiameter", "QDoubleSpinBox", u8"", u8"", "", false, false, true},
    {"widgetSideBUPlaceholder", "QWidget", u8"", u8"", "", false, false, true},
    {"labelSideBUBetaLabel", "QLabel", u8"(Beta Feature)", u8"", "", false, false, true},
    {"btnSideWarpKeystoneMode", "EnterToolButton", u8"Keystone\nMode",
     u8"<html><head/><body><p><span style=\" font-weight:600; color:#575757;\">Keystone Mode</span><br/><span style=\" "
     u8"color:#575757;\">Specify corner points such that warp updates in a perspective correct "
     u8"manner</span></p></body></html>",
     ":/Plyra/Resources/Keystone_32.png", true, false, true},
    {"btnSideWarpSpringMode", "EnterToolButton", u8"Spring\nMode",
     u8"<html><head/><body><p><span style=\" font-weight:600; color:#575757;\">Spring Mode</span><br/><span style=\" "
     u8"color:#575757;\">Moving a control point adjusts the position of other control points on the same "
     u8"curve</span></p></body></html>",
     ":/Plyra/Resources/warp_spring_mode.png", true, false, true},
    {"btnSideWarpOffsetLabels", "EnterToolButton", u8"Offset\nLabels",
     u8"<html><head/><body><p><span style=\" font-weight:600;\">Offset Labels</span><br/>Shows offset labels, "
     u8"identifying each point’s displacement from its default location in projector pixels (Ctrl+L)</p></body></html>",
     ":/Plyra/Resources/point_labels.png", true, false, true},
    {"warpOptionsSeparator", "QFrame", u8"", u8"", "", false, false, true},
    {"btnSideWarpResetWarp", "EnterToolButton", u8"Reset", u8"Reset Warp", ":/Plyra/Resources/reset.png", false, false,
     true},
    {"pageSideWarp", "QWidget", u8"", u8"", "", false, false, true},
    {"btnSideBlendMode", "EnterToolButton", u8"Blend\nMode",
     u8"<html><head/><body><p><span style=\" font-weight:600;\">Blend Mode</span><br/>Select blend mode and edit "
     u8"global blending properties</p></body></html>",
     ":/Plyra/Resources/blend_mode.png", false, false, true},
    {"btnSideBlendAddEdgeblend", "EnterToolButton", u8"Add",
     u8"<html><head/><body><p><span style=\" font-weight:600;\">Add Blend</span><br/>Allows you to add a blend by "
     u8"clicking its location on the projector.</p></body></html>",
     ":/Plyra/Resources/blend_add_edge.png", true, false, true},
    {"btnSideBlendDeleteEdgeblend", "EnterToolButton", u8"Delete",
     u8"<html><head/><body><p><span style=\" font-weight:600;\">Delete Edge Blend</span><br/>Delete the selected blend "
     u8"from the selected projectors</p></body></html>",
     ":/Plyra/Resources/blend_remove_edge.png", false, false, true},
    {"btnSideBlendDropoff", "EnterToolButton", u8"Custom\nDrop-off",
     u8"<html><head/><body><p><span style=\" font-weight:600;\">Custom Drop-off Control</span><br/>Edit the drop-off "
     u8"curve of the selected blend</p></body></html>",
     ":/Plyra/Resources/blend_dropoff.png", false, false, false},
    {"btnSideBlendPointLabels", "EnterToolButton", u8"",
     u8"<html><head/><body><p><span style=\" font-weight:600;\">Point Label Control</span><br/>Show or change the "
     u8"labels at the edge blend control points</p></body></html>",
     ":/Plyra/Resources/point_labels.png", false, false, false},
    {"frame_16", "QFrame", u8"", u8"", "", false, false, true},
    {"pageSideBlends", "QWidget", u8"", u8"", "", false, false, true},
    {"line", "QFrame", u8"", u8"", "", false, false, true},
    {"btnSideMaskResetMask", "EnterToolButton", u8"Reset", u8"", ":/Plyra/Resources/reset.png", false, false, true},
    {"pageSideMask", "QWidget", u8"", u8"", "", false, false, true},
    {"btnSideBUPointLabels", "EnterToolButton", u8"",
     u8"<html><head/><body><p><span style=\" font-weight:600;\">Point Label Control</span><br/>Show or change the "
     u8"labels at the control points</p></body></html>",
     ":/Plyra/Resources/point_labels.png", false, false, false},
    {"btnSideBUPointMode", "EnterToolButton", u8"Point\nMode",
     u8"<html><head/><body><p><span style=\" font-weight:600; color:#575757;\">Point Mode</span><br/><span style=\" "
     u8"color:#575757;\">Provides a simple means of changing local brightness.</span></p></body></html>",
     ":/Plyra/Resources/pointMode.png", true, true, true},
    {"line_3", "QFrame", u8"", u8"", "", false, false, true},
    {"btnSideBUBoundaryMode", "EnterToolButton", u8"Boundary\nMode",
     u8"<html><head/><body><p><span style=\" font-weight:600; color:#575757;\">Boundary Mode</span><br/><span style=\" "
     u8"color:#575757;\">Offers more precise control by defining brightness along boundaries.</span></p></body></html>",
     ":/Plyra/Resources/boundaryMode.png", true, false, true},
    {"line_2", "QFrame", u8"", u8"", "", false, false, true},
    {"btnSideBUResetBU", "EnterToolButton", u8"Reset", u8"Reset Brightness Uniformity", ":/Plyra/Resources/reset.png",
     false, false, true},
    {"pageSideBU", "QWidget", u8"", u8"", "", false, false, true},
    {"frame_17", "QFrame", u8"", u8"", "", false, false, true},
    {"pageIdentity", "QWidget", u8"", u8"", "", false, false, true},
    {"stackedSideToolBar", "QStackedWidget", u8"", u8"", "", false, false, true},
    {"btnSideFixedSend", "EnterToolButton", u8"Send", u8"", ":/Plyra/Resources/send_32.png", false, false, false},
    {"sendFrame", "QFrame", u8"", u8"", "", false, false, true},
    {"frameModeRibbon", "QFrame", u8"", u8"", "", false, false, true},
    {"stackedPanels", "QStackedWidget", u8"", u8"", "", false, false, true},
    {"tabWidget", "QTabWidget", u8"", u8"", "", false, false, true},
    {"centralWidget", "QWidget", u8"", u8"", "", false, false, true},
    {"statusBar", "QStatusBar", u8"", u8"", "", false, false, true},
};

/// An application object for the run (made unless the run has one).
class WindowApplication : public testing::Test, private PlyraTest::CanvasApplication {};

/// The form set up on a plain main window: what set-up alone makes.
class PlyraForm : public WindowApplication {
protected:
    // The body runs after both members exist, so the form is filled in on a finished window. Tests
    // of this fixture see no behaviour of the Plyra class, just what the generated code makes.
    PlyraForm() { ui.setupUi(&window); }
    QMainWindow window;
    // Holds plain pointers to widgets that the window owns, so nothing in it may be used once the
    // window is gone.
    Ui::Plyra ui;
};

// Renders an icon to pixels, since two QIcon objects made separately can't be compared directly.
// The default mode and state are normal and off, and both sides are asked for the same size, so
// equal sources give equal images. An icon without a readable picture gives a null image, and two
// null images are equal.
QImage iconImage(const QIcon& icon) {
    return icon.pixmap(QSize(32, 32)).toImage();
}

// Walks the table once and checks what all rows share first (class, tooltip, enabled), then
// branches by widget kind for the text and, for buttons, the icon and check state. Objects of the
// form that are missing from the table are not noticed here.
TEST_F(PlyraForm, EveryObjectHasItsClassTextTooltipIconAndState) {
    for (const FormObject& o : kFormObjects) {
        // Adds the object's name to the message of a failure inside the loop, which would
        // otherwise show the values but not the row.
        SCOPED_TRACE(o.name);
        QObject* object = window.findChild<QObject*>(QString::fromLatin1(o.name));
        // Fatal because the pointer is used next. It ends the whole test, so rows after a missing
        // object go unchecked until that one is mended.
        ASSERT_NE(object, nullptr);
        // metaObject() is virtual and gives the most derived class that has Q_OBJECT. A subclass
        // without that macro would report its base's name.
        EXPECT_STREQ(object->metaObject()->className(), o.className);
        auto* widget = qobject_cast<QWidget*>(object);
        // The table may list widgets only; a layout or an action found by name would stop the test
        // here.
        ASSERT_NE(widget, nullptr);
        // fromUtf8 matters for tooltips with a degree sign or a curly apostrophe, as in "each
        // point’s displacement"; Latin-1 decoding would garble them.
        EXPECT_EQ(widget->toolTip(), QString::fromUtf8(o.toolTip));
        EXPECT_EQ(widget->isEnabled(), o.enabled);
        // The ToolCombo rows have to take this branch too: they carry a text and an icon, and in
        // the last branch a text that isn't empty is a failure. So the table holds only while
        // ToolCombo is a QAbstractButton.
        if (auto* button = qobject_cast<QAbstractButton*>(object)) {
            EXPECT_EQ(button->text(), QString::fromUtf8(o.text));
            EXPECT_EQ(button->isCheckable(), o.checkable);
            EXPECT_EQ(button->isChecked(), o.checked);
            // A button row must name an icon path. Without this check an empty path would compare
            // the button with an empty icon.
            ASSERT_NE(*o.icon, 0);
            // An icon made from a path counts as not null even if the file can't be read, so this
            // shows that the form set an icon, and the image comparison after it shows which one.
            EXPECT_FALSE(button->icon().isNull());
            // The form's image is the one at the path (both empty while the picture is missing).
            EXPECT_EQ(iconImage(button->icon()), iconImage(QIcon(QString::fromLatin1(o.icon))));
        } else if (auto* label = qobject_cast<QLabel*>(object)) {
            // QLabel derives from QFrame, but the frame rows don't land here because the cast
            // looks for QLabel itself. Label texts such as the ribbon captions are checked in this
            // branch.
            EXPECT_EQ(label->text(), QString::fromUtf8(o.text));
        } else if (auto* box = qobject_cast<QGroupBox*>(object)) {
            EXPECT_EQ(box->title(), QString::fromUtf8(o.text));
            // A checkable group box would disable its contents when unchecked, which the enabled
            // column of the child rows couldn't explain.
            EXPECT_FALSE(box->isCheckable());
        } else {
            // Checks the table rather than the widget: frames, pages, stacks and the spin box have
            // no text to compare, so a text written in such a row would otherwise be ignored
            // silently.
            EXPECT_EQ(*o.text, 0);
        }
    }
}

// Covers what the table has no columns for: window properties, tab and page order, the start page
// and the spin box settings. Several values differ from those of a real window, whose constructor
// changes them.
TEST_F(PlyraForm, TheWindowTabsAndStacksStartAsSetUpLeavesThem) {
    // The fixture's window had no name, so set-up gave it the form's. A window that already has a
    // name is covered by AWindowThatHasANameKeepsIt.
    EXPECT_EQ(window.objectName(), QStringLiteral("Plyra"));
    // The size stored in the form. A real Plyra comes up as 1000 by 720 instead.
    EXPECT_EQ(window.size(), QSize(1542, 987));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Plyra"));
    EXPECT_EQ(window.centralWidget(), ui.centralWidget);
    EXPECT_EQ(window.statusBar(), ui.statusBar);
    EXPECT_EQ(ui.statusBar->styleSheet(), QStringLiteral("QStatusBar{ background-color:#E0E0E0; }"));
    QStringList titles;
    for (int i = 0; i < ui.tabWidget->count(); ++i)
        titles << ui.tabWidget->tabText(i);
    // The form holds seven tabs. A real window shows neither "Projector" nor, outside developer
    // mode, "Developer", so code that uses tab numbers has to allow for the removed ones.
    EXPECT_EQ(titles, (QStringList{"File", "Home", "Projector", "Test Pattern", "View", "Help", "Developer"}));
    EXPECT_EQ(ui.tabWidget->currentIndex(), 0);
    // The panels are not part of the form: the stack is empty here and holds three once the window
    // has been constructed.
    EXPECT_EQ(ui.stackedPanels->count(), 0);
    // Page 1 of the list checked below, and still the current page in a fresh window.
    EXPECT_EQ(ui.stackedSideToolBar->currentWidget(), ui.pageSideBlends);
    QStringList pages;
    for (int i = 0; i < ui.stackedSideToolBar->count(); ++i)
        pages << ui.stackedSideToolBar->widget(i)->objectName();
    // The order is a rule, not a detail: other tests, and code that switches by number, rely on
    // warp 0, blends 1, mask 2, brightness uniformity 3 and identity 4. Inserting a page in the
    // middle would shift them.
    EXPECT_EQ(pages, (QStringList{"pageSideWarp", "pageSideBlends", "pageSideMask", "pageSideBU", "pageIdentity"}));
    // An exact comparison of doubles is sound here, since 5.0 has an exact binary form and the box
    // rounds to one decimal.
    EXPECT_EQ(ui.doubleSpinBoxSideBUDiameter->value(), 5.0);
    EXPECT_EQ(ui.doubleSpinBoxSideBUDiameter->decimals(), 1);
    EXPECT_EQ(ui.doubleSpinBoxSideBUDiameter->suffix(), QStringLiteral("%"));
    // A typed value outside the range goes to the nearest bound instead of falling back to the
    // previous value.
    EXPECT_EQ(ui.doubleSpinBoxSideBUDiameter->correctionMode(), QAbstractSpinBox::CorrectToNearestValue);
    // "&&" shows one ampersand and gives no mnemonic.
    EXPECT_EQ(ui.btnTestPatternDemoWarpsAndBlends->text(), QStringLiteral("Warps && Blends"));
    EXPECT_EQ(ui.btnSideWarpKeystoneMode->icon().isNull(), false);
}

// Shows that the two modes are kept exclusive by the window's code and not by the form. Whoever
// relies on one of them being off must have the slots connected.
TEST_F(PlyraForm, PointAndBoundaryModeAreNotGrouped) {
    // Without the window's slots, checking one mode leaves the other as it was.
    ui.btnSideBUBoundaryMode->click();
    // The click toggles it from unchecked, as the table lists it, to checked.
    EXPECT_TRUE(ui.btnSideBUBoundaryMode->isChecked());
    // Checked since set-up. A button group or the autoExclusive property would have unchecked it
    // on the click above.
    EXPECT_TRUE(ui.btnSideBUPointMode->isChecked());
}

// Generated set-up code names the window only if its name is empty. The test makes its own window
// because PlyraForm has already run set-up on its member, which by then has a name.
TEST_F(WindowApplication, AWindowThatHasANameKeepsIt) {
    QMainWindow window;
    // Has to come before setupUi(), which looks at the name when it runs.
    window.setObjectName(QStringLiteral("Named"));
    Ui::Plyra ui;
    ui.setupUi(&window);
    EXPECT_EQ(window.objectName(), QStringLiteral("Named"));
}

/// The main window in a settings sandbox, with the dialog policy of before given back at the end.
class PlyraWindow : public WindowApplication {
protected:
    // The fake manager is put in place while no window exists yet. The window is left to the test
    // body, so a test can still write settings or start a log capture first.
    PlyraWindow() { manager.install(); }
    // dialogFlags is shared by the whole process, so a policy left behind would shape the dialogs
    // of later tests. This body runs before the members are destroyed, so a window still held here
    // is destroyed after the old policy is back.
    ~PlyraWindow() override { HVLApplicationDialog::dialogFlags = m_previousFlags; }

    // Finds a widget of the window by type and object name at any depth. A miss is recorded as a
    // failure and null is returned, so a caller that must not go on with null adds its own
    // ASSERT_NE. It needs a window, as the pointer is used unchecked.
    template <class T>
    T* child(const char* name) {
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        // EXPECT and not ASSERT: the fatal macros return without a value and so can't be used in a
        // function that returns a pointer.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Found by type alone, which gives the first PlyraModel among the window's children; null if
    // there is none. The window owns it.
    PlyraModel* model() { return window->findChild<PlyraModel*>(); }
    // Found like the model. The pointer ends with the window, so it must be fetched again after
    // the window is replaced.
    QUndoStack* undoStack() { return window->findChild<QUndoStack*>(); }

    /// A projector of the window's document. `showsPattern`: its device shows a test pattern;
    /// `failsSaveQuestion`: asking whether it holds unstored geometry throws.
    PlatformTesting::FakeDevice& addProjector(const std::wstring& uid, bool showsPattern = false,
                                              bool failsSaveQuestion = false) {
        // The projectors of one test share one call log. The configuration is filled in completely
        // before the device is built from it; answers are scripted afterwards on the device
        // itself.
        PlatformTesting::FakeDevice::Config config = PlyraTest::fakeProjectorConfig(uid, uid, log);
        // These commands are made known on the configuration for the failing case only. The
        // failure is attached to one of them further down, once the device exists.
        if (failsSaveQuestion)
            config.scriptCommand<Geometry::RunSaveLastSetWhiteLevelBlend>()
                .scriptCommand<Geometry::GetWhiteLevelBlendSaveProgress>()
                .scriptCommand<Geometry::RunSaveLastSetWarp>()
                .scriptCommand<Geometry::GetWithParameterCanSaveInPowerState>()
                .scriptCommand<D2::GetEPowerState>()
                .scriptCommand<Geometry::GetWarpSaveProgress>();
        // Serves as the key between the next two calls: the same text is scripted and then
        // requested, so the manager hands back the fake made here. For uid P1 it is <device
        // UID="P1"/>.
        const std::wstring description = L"<device UID=\"" + uid + L"\"/>";
        // Ownership moves to the manager here, which is why the rest of the function works with a
        // reference.
        manager.scriptCreate(description, std::make_unique<PlatformTesting::FakeDevice>(config));
        // A cast to a reference throws std::bad_cast if the manager returns some other device, so
        // a wrong match stops the test here instead of leading to misleading results later.
        auto& device = dynamic_cast<PlatformTesting::FakeDevice&>(*manager.createDevice(description, true, L""));
        // The answer that the pattern check on closing depends on;
        // TheWindowClosesOnlyWhenTheDocumentIsSafe uses it to get the second question.
        if (showsPattern)
            device.script(L"TestPatternInterface", L"isInternalTestPatternShowing").returns(true);
        // Makes one query fail by exception, so the failure comes up while the window is working
        // out whether something is unsaved.
        if (failsSaveQuestion)
            device.command<D2::GetEPowerState>().throws(
                D2::Exceptions::CmdResultNotAvailableException("GetEPowerState", "no answer"));
        // A refused projector is reported here. Without the check a test would run on a document
        // with fewer projectors than it names and fail somewhere less clear.
        EXPECT_TRUE(model()->addProjector(new PlyraProjector(&device, &manager)));
        return device;
    }
    /// Leaves an unsaved change, as an edit does.
    void makeUnclean() {
        // A plain QUndoCommand does nothing when run or undone. Its presence on the stack is what
        // counts as an unsaved change, so no document content has to be altered.
        auto* command = new QUndoCommand(QStringLiteral("edit"));
        window->addUndoCommand(command);
    }

    // Declared first, so it is made before the other members and destroyed after them; the window
    // never runs outside the sandbox.
    PlyraTest::SettingsSandbox settings;
    // Shared ownership, because the configurations and the devices built from them are given the
    // log as well.
    std::shared_ptr<PlatformTesting::FakeCallLog> log = std::make_shared<PlatformTesting::FakeCallLog>();
    PlatformTesting::FakeDeviceManager manager;
    PlyraTest::RecordingMessageHook messages;
    // Declared after the fakes and therefore destroyed before them, since its projectors hold
    // pointers to the manager and its devices. Keep it below them. Empty until a test makes it.
    std::unique_ptr<Plyra> window;

private:
    // Taken while the fixture is constructed, before a window can replace the policy. Holding the
    // shared pointer also keeps the old policy alive until the destructor puts it back.
    std::shared_ptr<IApplicationDialogFlags> m_previousFlags = HVLApplicationDialog::dialogFlags;
};

// Partly supported projectors allowed: the media-server type of the build's plug-in is registered
// after the disabled one, for searches too.
TEST_F(PlyraWindow, AllowingPartlySupportedProjectorsRegistersTheMediaServerType) {
    // Written before the window exists, so the constructor meets it. Fatal on failure, since the
    // window would then come up with default settings and the checks would blame the registration.
    ASSERT_TRUE(settings.writeIniText(QStringLiteral("[General]\nallowPartiallySupportedProjectors=true\n")));
    // Started before the window, because the messages wanted are logged by its constructor.
    PlyraTest::LogCapture capture("Plyra");
    window = std::make_unique<Plyra>();
    std::vector<std::string> registrations;
    // rfind with position 0 can match at the start only, so this is a "starts with" test. Other
    // messages in the log are skipped and the order of the matching ones is kept.
    for (const std::string& message : capture.messages())
        if (message.rfind("Added support for device type: ", 0) == 0)
            registrations.push_back(message);
    // A vector comparison, so the order and the number of registrations count: a second
    // registration of the same type would fail as well.
    EXPECT_EQ(registrations, (std::vector<std::string>{"Added support for device type: KelvraDisabled",
                                                       "Added support for device type: Vexa"}));
    // The type manager is one object for the whole process and outlives this window, so a
    // registered type can still be there in later tests.
    const DeviceType* type = DeviceTypeManager::getInstance().getType(L"Vexa");
    ASSERT_NE(type, nullptr);
    // Compares pointers: the manager must hold the very object that mediaServerDeviceType()
    // returns, not another type with the same name.
    EXPECT_EQ(type, mediaServerDeviceType());
    const auto broadcast = DeviceTypeManager::getInstance().getBroadcastTypes();
    // Looked up separately, because a type can be found by name without being in the list used for
    // searches.
    EXPECT_NE(std::find(broadcast.begin(), broadcast.end(), type), broadcast.end());
}

// The state straight after construction with default settings, before setupGUI() has run. It is
// the counterpart of the form tests: differences from the table come from the window's
// constructor.
TEST_F(PlyraWindow, AFreshWindowShowsTheIntroPanelAndTheEmptyRibbon) {
    // Has to be alive while the constructor runs, or the registration messages are missed.
    PlyraTest::LogCapture capture("Plyra");
    window = std::make_unique<Plyra>();
    std::vector<std::string> registrations;
    for (const std::string& message : capture.messages())
        if (message.rfind("Added support for device type: ", 0) == 0)
            registrations.push_back(message);
    // With no setting written, partly supported projectors are off, so the media-server type must
    // not be registered.
    EXPECT_EQ(registrations, std::vector<std::string>{"Added support for device type: KelvraDisabled"});

    // The constructor replaces the form's size of 1542 by 987.
    EXPECT_EQ(window->size(), QSize(1000, 720));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Halvane Plyra - Untitled"));
    auto* panels = child<QStackedWidget>("stackedPanels");
    ASSERT_NE(panels, nullptr);
    // The stack is empty in the form; its panels are added by the window. Fatal, so the current
    // panel is looked at only when the stack is as expected.
    ASSERT_EQ(panels->count(), 3);
    EXPECT_NE(qobject_cast<IntroPanel*>(panels->currentWidget()), nullptr);
    auto* tabs = child<QTabWidget>("tabWidget");
    ASSERT_NE(tabs, nullptr);
    // Identified by the page's object name and not by number, since the window removes tabs of the
    // form and the numbers shift.
    EXPECT_EQ(tabs->currentWidget()->objectName(), QStringLiteral("tabFile"));
    // isHidden() and not isVisible(): the window is never shown here, so isVisible() would be
    // false for every child. isHidden() tells whether the widget itself was hidden and would stay
    // so when its parent appears.
    EXPECT_TRUE(child<QWidget>("frameModeRibbon")->isHidden());
    EXPECT_TRUE(child<QStatusBar>("statusBar")->isHidden());
    EXPECT_TRUE(child<QWidget>("btnFileFileImport")->isHidden());
    EXPECT_TRUE(child<QWidget>("btnSideBlendPointLabels")->isHidden());
    EXPECT_TRUE(child<QWidget>("btnSideBUPointLabels")->isHidden());
    EXPECT_TRUE(child<QWidget>("groupBoxSideBUDiameter")->isHidden());
    EXPECT_EQ(child<ToolCombo>("cmbPlanarTestPatternGridDensity")->currentIndex(), 4);
    // The point colour combo starts on its model's default row, disabled while no widget is
    // selected.
    EXPECT_EQ(child<ToolCombo>("cmbHomeSelectPointsColor")->currentIndex(), 5);
    EXPECT_FALSE(child<QWidget>("cmbHomeSelectPointsColor")->isEnabled());
    // Still the form's start page, the blend page. The page changes to warp once the canvas is set
    // up.
    EXPECT_EQ(child<QStackedWidget>("stackedSideToolBar")->currentIndex(), 1);
    for (const char* panel :
         {"collapsibleBlendMaskFrame", "collapsibleMapperMaskFrame", "collapsibleScreenMaskFrame"}) {
        SCOPED_TRACE(panel);
        // The form's objects are of class CollapsibleLabelPanel; findChild also accepts a derived
        // class, so the lookup by the base type works.
        EXPECT_TRUE(child<CollapsiblePanel>(panel)->isCollapsed());
    }
}

// Builds one window for each settings text and compares the full list of tab titles, so a tab that
// is lost, added or moved is noticed as well.
TEST_F(PlyraWindow, TheDeveloperTabShowsOnlyInDeveloperMode) {
    struct Case {
        // An empty text stands for settings without the key and so tests the default, which must
        // equal an explicit false.
        const char* ini;
        QStringList tabs;
    };
    // "Projector" is one of the form's tabs but shows in none of these cases.
    const QStringList usual{"File", "Home", "Test Pattern", "View", "Help"};
    const Case cases[] = {
        {"", usual},
        {"[General]\ndeveloperMode=false\n", usual},
        {"[General]\ndeveloperMode=true\n", usual + QStringList{"Developer"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        // Written before the window of the same round is made; a window that already exists would
        // not show the change.
        ASSERT_TRUE(settings.writeIniText(QString::fromLatin1(c.ini)));
        window = std::make_unique<Plyra>();
        auto* tabs = child<QTabWidget>("tabWidget");
        QStringList titles;
        for (int i = 0; i < tabs->count(); ++i)
            titles << tabs->tabText(i);
        EXPECT_EQ(titles, c.tabs);
        // Destroys this window before the next one is made. Assigning a new window without it
        // would construct the second while the first still lives.
        window.reset();
    }
}

// Follows the status bar on a virtual clock. Times count from the first message: it is due to
// clear at 5000 ms, the second, shown at 3000, at 8000, and "File saved", shown at 5000, at 10000.
TEST_F(PlyraWindow, StatusMessagesClearAfterFiveSecondsAndBringTheSpinnerBack) {
    auto time = std::make_shared<VirtualTimeSource>();
    // Installed before the window is made so that the window's timers run on it, and the source it
    // replaces is kept for the end. Avoid fatal asserts in this test: leaving early would skip
    // putting the old source back.
    const auto previous = HVLTimeSource::install(time);
    window = std::make_unique<Plyra>();
    QStatusBar* bar = child<QStatusBar>("statusBar");
    // Collects the texts a user would see. isVisibleTo(bar) asks whether a label would show if the
    // bar did, which works in a window that was never shown; isVisible() would be false
    // throughout. It uses the bar's pointer, so it must not be called after the window is reset.
    auto shown = [bar] {
        QStringList texts;
        for (QLabel* label : bar->findChildren<QLabel*>())
            if (label->isVisibleTo(bar) && !label->text().isEmpty())
                texts << label->text();
        return texts;
    };
    window->statusMessage(QStringLiteral("first"));
    EXPECT_EQ(shown(), QStringList{"first"});
    // Leaves the first message 2000 ms of its five seconds.
    time->advance(3000);
    window->statusMessage(QStringLiteral("second"));
    // The new message takes the place of the old one instead of showing beside it.
    EXPECT_EQ(shown(), QStringList{"second"});
    // The first message's timer is not cancelled: it takes the second away early.
    time->advance(2000);
    // Time is now 5000: the second message has been up for two seconds only. Its own timer is
    // still running and goes off at 8000, when it has to do no harm.
    EXPECT_TRUE(shown().isEmpty());

    // A spinner text has no time limit: it gives way to a status message but is remembered and
    // returns after it.
    window->spinnerMessage(QStringLiteral("Sending"));
    EXPECT_EQ(shown(), QStringList{"Sending"});
    window->statusMessage(QStringLiteral("File saved"));
    EXPECT_EQ(shown(), QStringList{"File saved"});
    // Moves from 5000 to 10000 in one go, past the second message's leftover timer at 8000 as well
    // as the one for "File saved". Only the state at the end is checked.
    time->advance(5000);
    EXPECT_EQ(shown(), QStringList{"Sending"});
    // Ends the remembered text too, so nothing comes back after it.
    window->spinnerClear();
    EXPECT_TRUE(shown().isEmpty());
    // The window goes while the virtual source is still installed, so its teardown uses the source
    // its timers were started on.
    window.reset();
    HVLTimeSource::install(previous);
}

// Pins down what happens at the limit: the oldest command is dropped, so a user can't undo past
// the last thousand steps.
TEST_F(PlyraWindow, TheUndoStackKeepsTheLatestThousandCommands) {
    window = std::make_unique<Plyra>();
    QUndoStack* stack = undoStack();
    ASSERT_NE(stack, nullptr);
    // QUndoStack accepts a new limit only while it is empty, so the window has to set it before
    // the first command.
    EXPECT_EQ(stack->undoLimit(), 1000);
    // One more than the limit, each command named by its number: pushing "1001" drops "1", which
    // leaves "2" at index 0 and "1001" at index 999. The stack owns the commands and deletes the
    // dropped one.
    for (int i = 1; i <= 1001; ++i)
        window->addUndoCommand(new QUndoCommand(QString::number(i)));
    EXPECT_EQ(stack->count(), 1000);
    EXPECT_EQ(stack->text(0), QStringLiteral("2"));
    EXPECT_EQ(stack->text(999), QStringLiteral("1001"));
}

// Constructing the window sets a policy for the application's dialogs, so a dialog made afterwards
// shows it without further calls.
TEST_F(PlyraWindow, LaterDialogsAreFixedInSizeWithoutMinimiseMaximiseOrHelpButtons) {
    window = std::make_unique<Plyra>();
    // Made after the window on purpose; a dialog made before it would have the flags of the
    // earlier policy.
    HVLApplicationDialog dialog(window.get());
    const auto flags = dialog.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowFlags(0x100));
    // Tests the bits one by one, so a failure names the one that is left. It prints in decimal:
    // 16384 for 0x4000.
    for (int removed : {0x4000, 0x8000, 0x10000})
        EXPECT_FALSE(flags & Qt::WindowFlags(removed)) << removed;
}

// Guards the connections made by name. Renaming a widget or a slot breaks such a connection
// without a compile error, at most with a warning at run time, so the real slots are read from the
// meta-object and compared with a fixed list.
TEST_F(PlyraWindow, TheFormReachesExactlyTheNamedSlots) {
    window = std::make_unique<Plyra>();
    // Each entry is an object name, a space and the signal's signature without spaces inside, as
    // the meta-object spells it. It is a set, so the order here doesn't matter.
    const std::set<std::string> expected = {
        "btnFileFileNew clicked()",
        "btnFileFileOpen clicked()",
        "btnFileFileSave clicked()",
        "btnFileFileSaveAs clicked()",
        "btnFileDownloadWarp clicked()",
        "btnFileDownloadBlend clicked()",
        "btnFileFileProperties clicked()",
        "btnFileEditOptions clicked()",
        "btnHomeEditUndo clicked()",
        "btnHomeEditRedo clicked()",
        "btnHomeProjectorAdd clicked()",
        "btnHomeProjectorRemove clicked()",
        "btnHomeProjectorSelectAll clicked()",
        "btnHomeSendAll clicked()",
        "btnHomeSendWarp clicked()",
        "btnHomeSendBlend clicked()",
        "btnHomeSelectPointsShow clicked()",
        "btnProjectorImageImport clicked()",
        "btnTestPatternTestPatternDraw clicked()",
        "btnTestPatternTestPatternClear clicked()",
        "btnSphericalTestPattern1Degrees clicked()",
        "btnSphericalTestPattern5Degrees clicked()",
        "btnSphericalTestPattern90Degrees clicked()",
        "btnProjectorCentricTestPatternMajor clicked()",
        "btnProjectorCentricTestPatternMinor clicked()",
        "btnViewZoomIn clicked()",
        "btnViewZoomOut clicked()",
        "btnViewZoomFit clicked()",
        "btnDeveloperUtilityStartEventRecorder clicked()",
        "btnDeveloperUtilityStopEventRecorder clicked()",
        "btnDeveloperUtilitySaveRecordedEvents clicked()",
        "btnDeveloperOfflineModeOpen clicked()",
        "btnTestPatternTestPatternAuto toggled(bool)",
        "btnWarpLayer clicked()",
        "btnBlendingLayer clicked()",
        "btnBlendMaskingLayer clicked()",
        "btnMaskingLayer clicked()",
        "btnMapperMaskingLayer clicked()",
        "btnScreenMaskingLayer clicked()",
        "btnBrightnessLayer clicked()",
        "btnSideWarpSpringMode clicked()",
        "btnSideWarpKeystoneMode clicked()",
        "btnSideBlendMode clicked()",
        "btnSideBlendAddEdgeblend clicked()",
        "btnSideBlendDeleteEdgeblend clicked()",
        "btnSideBlendDropoff clicked()",
        "btnSideBUPointMode clicked()",
        "btnSideBUBoundaryMode clicked()",
        "btnSideFixedSend clicked()",
        "btnWarpVisible toggled(bool)",
        "btnBlendVisible toggled(bool)",
        "btnMaskVisible toggled(bool)",
        "btnScreenMaskVisible toggled(bool)",
        "btnBrightnessVisible toggled(bool)",
        "btnBlendSendable toggled(bool)",
        "btnMaskSendable toggled(bool)",
        "btnScreenMaskSendable toggled(bool)",
        "btnBrightnessSendable toggled(bool)",
        "doubleSpinBoxSideBUDiameter valueChanged(double)",
    };
    // Every slot on_<object>_<signal> whose object is a child with that signal, as connection
    // by name sees it; each of them is connected (taking the connection away finds it).
    std::set<std::string> reached;
    // The meta-object lists the slots that moc knows about; a function not declared as a slot
    // would not appear and could not be connected by name.
    const QMetaObject* meta = window->metaObject();
    // methodOffset() is the first method that Plyra declares itself, so the slots inherited from
    // QMainWindow and its bases are left out.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod slot = meta->method(i);
        const QByteArray signature = slot.methodSignature();
        // Signals and ordinary slots are passed over; only names starting with "on_" take part in
        // connection by name.
        if (slot.methodType() != QMetaMethod::Slot || !signature.startsWith("on_"))
            continue;
        // Searches backwards from the parenthesis, so an underscore in a parameter type can't be
        // taken for the separator. In "on_btnWarpVisible_toggled(bool)" the cut is at 17:
        // characters 3 to 16 are "btnWarpVisible" and the rest from 18 is "toggled(bool)".
        const int cut = signature.lastIndexOf('_', signature.indexOf('('));
        const QString objectName = QString::fromLatin1(signature.mid(3, cut - 3));
        const QByteArray signal = signature.mid(cut + 1);
        // Null for a slot whose widget is not in the window; Qt would not connect that slot
        // either, so it is left out and doesn't fail.
        QObject* object = window->findChild<QObject*>(objectName);
        if (!object)
            continue;
        // Needs the full signature. "clicked()" is found although the signal is clicked(bool),
        // because moc also lists the shorter form that the default argument allows.
        const int index = object->metaObject()->indexOfSignal(signal.constData());
        if (index < 0)
            continue;
        reached.insert(objectName.toStdString() + " " + signal.toStdString());
        // disconnect() returns true only if there was a connection to remove, which makes it a
        // test for one. The window is left without these connections, so nothing that needs them
        // may follow in this test.
        EXPECT_TRUE(QObject::disconnect(object, object->metaObject()->method(index), window.get(), slot))
            << signature.constData();
    }
    // Fails both for a listed pair that is no longer reached and for a new slot that is not yet in
    // the list.
    EXPECT_EQ(reached, expected);
}

// The standard colours of QColorDialog belong to the process and not to a dialog, so making one
// HVLColorDialog is enough to change them for pickers opened later.
TEST_F(WindowApplication, AColourDialogPutsThePresetsIntoEveryColourPicker) {
    struct Preset {
        // Index into Qt's standard colours, not a position in this table; the slots in between are
        // not checked.
        int slot;
        // Written without alpha bits. QColor(QRgb) ignores alpha and gives an opaque colour, so
        // 0xAA0000 becomes a solid dark red.
        QRgb rgb;
    };
    const Preset presets[] = {{2, 0xAA0000},  {6, 0x00FFFF},  {9, 0xAA55FF},  {11, 0x005500},
                              {12, 0x0000FF}, {18, 0xFF00FF}, {24, 0xFF0000}, {30, 0xFFFF00},
                              {38, 0x00AA00}, {42, 0xFFFFFF}, {45, 0xAAAA00}, {47, 0xAAFF00}};
    // Overwrites the slots first, so a match below can't come from Qt's defaults or from a dialog
    // made earlier in the run.
    for (const Preset& p : presets)
        QColorDialog::setStandardColor(p.slot, Qt::transparent);
    // Construction alone has to set the presets; the dialog is never shown, and its start colour
    // plays no part.
    HVLColorDialog dialog(Qt::red);
    for (const Preset& p : presets) {
        SCOPED_TRACE(p.slot);
        EXPECT_EQ(QColorDialog::standardColor(p.slot), QColor(p.rgb));
        // The filler colour has alpha 0, so 255 shows that the slot was written and is fully
        // opaque.
        EXPECT_EQ(QColorDialog::standardColor(p.slot).alpha(), 255);
    }
}

// Closes a window with an unsaved change and scripted answers. The save prompt comes first; the
// question about a test pattern still showing follows only if the first one allowed closing. None
// of the cases answers yes, so saving is not covered here.
TEST_F(PlyraWindow, TheWindowClosesOnlyWhenTheDocumentIsSafe) {
    struct Case {
        const char* name;
        // Passed to the fake projector; without a pattern the second question must not be asked.
        bool showsPattern;
        // Used up from the front, one for each question, so the order has to be that in which the
        // window asks.
        std::vector<QMessageBox::StandardButton> answers;  // save prompt, then the pattern check
        bool closes;
        // Shows which questions were asked and in what order: 4 is what the save prompt records
        // and 2 the pattern check.
        std::vector<int> kinds;  // of the messages asked
    };
    // The third row is the telling one: "no" lets the close go on past the save prompt, and
    // "cancel" in the second question still keeps the window, so the list is {4, 2}. In the first
    // row the close ends at the save prompt and the list is {4}.
    const Case cases[] = {
        {"cancel in the save prompt", false, {QMessageBox::Cancel}, false, {4}},
        {"no in the save prompt", false, {QMessageBox::No}, true, {4}},
        {"patterns kept on cancel", true, {QMessageBox::No, QMessageBox::Cancel}, false, {4, 2}},
        {"patterns left on no", true, {QMessageBox::No, QMessageBox::No}, true, {4, 2}},
    };
    // Gives each round a new projector identity, P1 to P4, since the fake manager lives on from
    // round to round while the window does not.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window = std::make_unique<Plyra>();
        addProjector(L"P" + std::to_wstring(++n), c.showsPattern);
        makeUnclean();
        // Drops whatever set-up recorded, so the messages counted below come from closing alone.
        messages.clear();
        for (auto answer : c.answers)
            messages.answerNext(answer);
        // close() sends the close event although the window was never shown, and returns whether
        // the event was accepted.
        EXPECT_EQ(window->close(), c.closes);
        std::vector<int> kinds;
        for (const auto& message : messages.messages())
            kinds.push_back(message.kind);
        EXPECT_EQ(kinds, c.kinds);
        // Fatal, because the first message is read next and an empty list would be read out of
        // bounds.
        ASSERT_FALSE(messages.messages().empty());
        EXPECT_EQ(messages.messages()[0].title, QStringLiteral("Save Changes?"));
        EXPECT_EQ(messages.messages()[0].text,
                  QStringLiteral("Would you like to save your changes to the current configuration ?"));
        // An answer left over means that a question was not asked; it would also be given to the
        // first question of the next round.
        EXPECT_EQ(messages.pendingAnswers(), 0);
        window.reset();
    }
}

// If finding out what is unsaved fails, the close is refused and the user is told, instead of work
// being lost or the exception leaving the event handler.
TEST_F(PlyraWindow, AFailingSaveQuestionKeepsTheWindowAndSaysSo) {
    window = std::make_unique<Plyra>();
    // The third argument makes the device's power-state query throw; the second, left false, keeps
    // the pattern check out of this test.
    addProjector(L"P1", false, true);
    makeUnclean();
    messages.clear();
    EXPECT_FALSE(window->close());
    // Just the error: the save prompt must not follow once the check has failed. Fatal because the
    // entry is read next.
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].kind, 3);
    EXPECT_EQ(messages.messages()[0].title, QStringLiteral("Halvane Plyra"));
    // Only the beginning is compared, so the wording after the first sentence is free to change.
    EXPECT_TRUE(messages.messages()[0].text.startsWith(
        QStringLiteral("Plyra could not check for unsaved changes, so the window stays open.")));
    window.reset();
}

// The document has a projector but nothing on its undo stack, and no pattern is showing, so there
// is nothing to ask. Adding a projector straight to the model must not count as an unsaved change.
TEST_F(PlyraWindow, ACleanWindowClosesWithoutAQuestion) {
    window = std::make_unique<Plyra>();
    addProjector(L"P1");
    messages.clear();
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(messages.messages().empty());
}

/// The window over a document of two fake projectors, shown on the canvas, both selected.
class PlyraCanvas : public PlyraWindow {
protected:
    // The order matters. The projectors are in the document before setupGUI(), which gives the
    // empty panel and not the canvas for a document without projectors; the selection and the
    // scene come after it.
    PlyraCanvas() {
        window = std::make_unique<Plyra>();
        addProjector(L"P1");
        addProjector(L"P2");
        window->setupGUI();
        // Both are selected because buttons such as the point colour combo are enabled only with a
        // selection.
        for (const wchar_t* uid : {L"P1", L"P2"})
            model()->getProjectorSelection()->changeSelectedProjector(PlyraProjectorUID(uid), true);
        // The window owns the scene. EXPECT is used because fatal asserts can't be used in a
        // constructor; tests then work with the pointer unchecked.
        scene = window->findChild<CanvasScene*>();
        EXPECT_NE(scene, nullptr);
    }
    // Destroys the window ahead of the base destructor, so it goes while its own dialog policy is
    // still in place. The scene pointer is dangling from here on.
    ~PlyraCanvas() override { window.reset(); }

    // The effective state: a button inside a disabled parent reads as disabled here too.
    bool enabled(const char* name) { return child<QWidget>(name)->isEnabled(); }
    /// Shows the window and makes it the active one, as shortcuts need.
    void activate() {
        // A window must be shown before it can become active, and shortcuts with window context
        // fire only in the active window.
        window->show();
        QApplication::setActiveWindow(window.get());
        // Activation is granted by the platform and may come late, so it is waited for. A failure
        // ends this helper only; the calling test runs on with the failure recorded.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // The horizontal scale of the canvas view, read from its transform: 1.0 is unscaled, and
    // larger is zoomed in.
    double scale() { return child<QGraphicsView>("canvasView")->transform().m11(); }

    // Owned by the window and valid as long as it lives.
    CanvasScene* scene = nullptr;
};

// While the projectors show their identity markers, commands that save, load, send, download or
// draw a pattern must be off. The identify button itself has to stay on, or the mode could not be
// left.
TEST_F(PlyraCanvas, IdentificationStopsEveryCommandThatWouldChangeTheProjectors) {
    const char* const stopped[] = {"btnFileFileSave",
                                   "btnFileFileSaveAs",
                                   "btnFileFileNew",
                                   "btnFileFileOpen",
                                   "btnHomeSendAll",
                                   "btnHomeSendWarp",
                                   "btnHomeSendBlend",
                                   "btnFileDownloadWarp",
                                   "btnFileDownloadBlend",
                                   "btnTestPatternTestPatternAuto",
                                   "btnTestPatternTestPatternDraw",
                                   "btnTestPatternTestPatternClear"};
    auto* identify = child<QToolButton>("btnHomeProjectorIdentify");
    // Checks the buttons with identification off first, so that finding them disabled afterwards
    // is due to the mode and not to the set-up.
    window->updateRibbon();
    for (const char* name : stopped)
        EXPECT_TRUE(enabled(name)) << name;
    EXPECT_TRUE(identify->isEnabled());
    EXPECT_FALSE(identify->isChecked());

    // The scene remembers here which layer to return to. A value other than Identify is what tells
    // the ribbon that identification is on, so the test can switch the mode without touching the
    // devices.
    scene->layerBeforeIdentify = ProjectorLayer::Warp;  // identification on
    window->updateRibbon();
    for (const char* name : stopped)
        EXPECT_FALSE(enabled(name)) << name;
    EXPECT_TRUE(identify->isEnabled());
    EXPECT_TRUE(identify->isChecked());
    // Identify stands for "off". It is set back so the window is destroyed in its usual state.
    scene->layerBeforeIdentify = ProjectorLayer::Identify;
}

// The state of the fixture before a test acts on it: canvas panel, warp layer and warp page. The
// other canvas tests build on it.
TEST_F(PlyraCanvas, TheCanvasShowsWithTheLayerPanelAndTheWarpPage) {
    EXPECT_EQ(child<QStackedWidget>("stackedPanels")->currentWidget()->objectName(), QStringLiteral("canvasView"));
    EXPECT_FALSE(child<QWidget>("frameModeRibbon")->isHidden());
    EXPECT_FALSE(child<QWidget>("statusBar")->isHidden());
    // One widget for each projector that the fixture added.
    EXPECT_EQ(scene->getProjectorWidgets().size(), 2u);
    EXPECT_EQ(scene->getEnabledLayer(), ProjectorLayer::Warp);
    // Page 0 is the warp page, in step with the enabled layer checked just above.
    EXPECT_EQ(child<QStackedWidget>("stackedSideToolBar")->currentIndex(), 0);
    EXPECT_TRUE(enabled("btnViewZoomIn"));
    EXPECT_TRUE(enabled("btnHomeProjectorSelectAll"));
    EXPECT_TRUE(enabled("btnSideFixedSend"));
    EXPECT_EQ(child<QWidget>("btnSideFixedSend")->toolTip(), QStringLiteral("Send Warp (Enter)"));
    // Setting up the canvas and selecting projectors must not leave undo steps, or a new document
    // would count as changed.
    EXPECT_EQ(undoStack()->count(), 0);
}

// Clicks one layer button and checks the three things that must follow together: the scene's layer
// and side page, the style of the whole button column, and which overlays are visible.
TEST_F(PlyraCanvas, EditingTheBlendMaskShowsItAloneInTheActiveStyle) {
    // Attached before the click, because the signals are sent while it is handled.
    QSignalSpy visibility(scene, &CanvasScene::layerVisibilityChanged);
    QTest::mouseClick(child<QWidget>("btnBlendMaskingLayer"), Qt::LeftButton);
    EXPECT_EQ(scene->getEnabledLayer(), ProjectorLayer::BlendMask);
    // The blend mask has no page of its own and shares page 1 with the blend layer.
    EXPECT_EQ(child<QStackedWidget>("stackedSideToolBar")->currentIndex(), 1);
    // The style sheets are compared as whole strings, so spaces count too, such as the one in "146
    // )".
    const QString active = QStringLiteral(
        "QToolButton { background-color: rgb(146, 146, 146 ); border:none; border-width:3; }:hover{ background-color: "
        "rgb(146, 146, 146 )}:focus{ border-image: url(:/Plyra/Resources/focus_border.png) repeat; }");
    const QString inactive = QStringLiteral(
        "QToolButton { background-color: #E0E0E0; border:none; border-width:3; }:hover{background-color: #FFFFFF "
        "}:focus{ border-image: url(:/Plyra/Resources/focus_border.png) repeat; }");
    for (const char* name : {"btnWarpLayer", "btnBlendingLayer", "btnBlendMaskingLayer", "btnMaskingLayer",
                             "btnMapperMaskingLayer", "btnScreenMaskingLayer", "btnBrightnessLayer"}) {
        SCOPED_TRACE(name);
        // The std::string is needed: comparing two const char* with == would compare addresses and
        // not names.
        EXPECT_EQ(child<QWidget>(name)->styleSheet(), std::string(name) == "btnBlendMaskingLayer" ? active : inactive);
    }
    // A layer may change more than once during the switch. Later signals overwrite earlier ones in
    // the map, which leaves the final state of each layer that changed.
    std::map<int, bool> shown;
    for (const QList<QVariant>& change : visibility)
        shown[int(change[0].value<ProjectorLayer>())] = change[1].toBool();
    EXPECT_TRUE(shown[int(ProjectorLayer::BlendMask)]);
    // Needed before the check for false: operator[] makes a missing entry and gives it false, so a
    // layer that sent no signal would pass. For the layer expected to be true a missing entry
    // fails by itself.
    ASSERT_EQ(shown.count(int(ProjectorLayer::MapperMask)), 1u);
    EXPECT_FALSE(shown[int(ProjectorLayer::MapperMask)]);
}

// The edge blend buttons belong to manual blending. Leaving that mode has to hide them, end the
// add mode and mark the document as changed.
TEST_F(PlyraCanvas, LeavingManualBlendHidesTheEdgeBlendButtonsAndMarksTheDocument) {
    auto configuration = model()->document->getConfiguration();
    // The mode is set on the configuration itself and the model is told separately, so the window
    // is checked when notifyBlendChanged() has run.
    configuration->setBlendMode(BlendModeManual);
    QTest::mouseClick(child<QWidget>("btnBlendingLayer"), Qt::LeftButton);
    model()->notifyBlendChanged();
    const char* const edgeButtons[] = {"btnSideBlendAddEdgeblend", "btnSideBlendDeleteEdgeblend",
                                       "btnSideBlendDropoff"};
    for (const char* name : edgeButtons)
        EXPECT_FALSE(child<QWidget>(name)->isHidden()) << name;
    // Entering manual mode in this way must not mark the document; the mark checked at the end
    // then comes from leaving it.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Halvane Plyra - Untitled"));
    // Turns the add mode on, so there is something for the mode change to switch off.
    child<QToolButton>("btnSideBlendAddEdgeblend")->click();
    EXPECT_TRUE(child<QToolButton>("btnSideBlendAddEdgeblend")->isChecked());

    configuration->setBlendMode(BlendModePlanar);
    model()->notifyBlendChanged();
    for (const char* name : edgeButtons)
        EXPECT_TRUE(child<QWidget>(name)->isHidden()) << name;
    // A button left checked while hidden would keep the add mode going with no visible way to end
    // it.
    EXPECT_FALSE(child<QToolButton>("btnSideBlendAddEdgeblend")->isChecked());
    // The asterisk is how the title shows unsaved changes.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Halvane Plyra - Untitled *"));
}

// Goes through the layer buttons in one window and compares, for each, the scene's layer, the side
// page, the send tooltip and the mask reset button.
TEST_F(PlyraCanvas, TheSidePageAndTheSendButtonFollowTheEditedLayer) {
    const struct {
        const char* button;
        ProjectorLayer layer;
        // Page number in the form's order: 0 warp, 1 blends, 2 mask, 3 brightness uniformity. Both
        // blend layers share page 1, and the three mask layers share page 2.
        int page;
        // For the blend mask and the mapper mask the part naming the layer is empty, which leaves
        // " (Enter)" with its leading space.
        const char* sendTip;
        // False for the screen mask alone, whose mask comes from outside and can't be reset here;
        // the tooltip then gives the reason.
        bool maskReset;
    } cases[] = {
        {"btnBlendingLayer", ProjectorLayer::Blend, 1, "Send Blend (Enter)", true},
        {"btnBlendMaskingLayer", ProjectorLayer::BlendMask, 1, " (Enter)", true},
        {"btnMaskingLayer", ProjectorLayer::Mask, 2, "Send Mask (Enter)", true},
        {"btnMapperMaskingLayer", ProjectorLayer::MapperMask, 2, " (Enter)", true},
        {"btnScreenMaskingLayer", ProjectorLayer::ScreenMask, 2, "Send Screen Mask (Enter)", false},
        {"btnBrightnessLayer", ProjectorLayer::BrightnessUniformity, 3, "Send Brightness Uniformity (Enter)", true},
        {"btnWarpLayer", ProjectorLayer::Warp, 0, "Send Warp (Enter)", true},
    };
    // One button serves the mask layers. Its state is checked for every row, also where the mask
    // page isn't showing, so a state left over from the screen mask would be noticed in the rows
    // after it.
    auto* reset = child<QToolButton>("btnSideMaskResetMask");
    // The canvas opens on the warp layer, so with that row last its click is a real change and
    // also shows the way back.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // click() does nothing on a disabled button, so a layer button that is wrongly disabled
        // shows up as a wrong layer in the next check.
        child<QToolButton>(c.button)->click();
        EXPECT_EQ(scene->getEnabledLayer(), c.layer);
        EXPECT_EQ(child<QStackedWidget>("stackedSideToolBar")->currentIndex(), c.page);
        // Called directly so that the tooltip is up to date when it is read.
        window->updateSideFixedButtons();
        EXPECT_EQ(child<QWidget>("btnSideFixedSend")->toolTip(), QString::fromLatin1(c.sendTip));
        EXPECT_EQ(reset->isEnabled(), c.maskReset);
        EXPECT_EQ(reset->toolTip(), c.maskReset
                                        ? QStringLiteral("Reset Mask")
                                        : QStringLiteral("Screen Mask was generated in Quillon and cannot be reset"));
    }
}

// The counterpart of PlyraCanvas: with an empty document the same setupGUI() leaves the mode
// ribbon and status bar hidden and the selection and zoom buttons off.
TEST_F(PlyraWindow, ACanvasWithoutProjectorsShowsTheEmptyPanel) {
    window = std::make_unique<Plyra>();
    window->setupGUI();
    window->updateLayerButtons();
    // The second operand is a std::string so that the characters are compared and not two
    // pointers.
    EXPECT_EQ(child<QStackedWidget>("stackedPanels")->currentWidget()->metaObject()->className(),
              std::string("EmptyPanel"));
    EXPECT_TRUE(child<QWidget>("frameModeRibbon")->isHidden());
    EXPECT_TRUE(child<QWidget>("statusBar")->isHidden());
    for (const char* name : {"btnHomeProjectorSelectAll", "btnViewZoomFit", "btnViewZoomIn", "btnViewZoomOut"})
        EXPECT_FALSE(child<QWidget>(name)->isEnabled()) << name;
    window->shutdownGUI();
    // The scene must be gone as soon as shutdownGUI() returns. One that merely waited for
    // deleteLater() would still be found as a child here.
    EXPECT_EQ(window->findChild<CanvasScene*>(), nullptr);
}

// Follows the combo in both directions: it shows the colour of the selected widgets, hands a
// chosen colour to them, and goes blank when nothing is selected.
TEST_F(PlyraCanvas, ThePointColourComboListsTheSelectedWidgetsColourAndGivesThemAChosenOne) {
    auto* combo = child<ToolCombo>("cmbHomeSelectPointsColor");
    EXPECT_TRUE(combo->isEnabled());
    EXPECT_EQ(combo->currentIndex(), 5);  // both widgets start yellow
    // Made before the choice, to see that choosing an entry reports it exactly once.
    QSignalSpy chosen(combo, &ToolCombo::activated);
    // Calls the combo's handler by name through the meta-object, as if the menu entry had been
    // picked, without opening a menu. invokeMethod() returns false if there is no such method,
    // hence the check.
    ASSERT_TRUE(QMetaObject::invokeMethod(combo, "menuEntrySelected", Q_ARG(int, 2)));  // "Cyan"
    ASSERT_EQ(chosen.count(), 1);
    // The widgets hold a colour number that is not the row: row 2 gives 3. The combo has to turn
    // it back, which the check after updateHomeRibbon() covers.
    for (ProjectorWidget* widget : scene->getProjectorWidgets())
        EXPECT_EQ(widget->getTestPatternColour(), 3);
    window->updateHomeRibbon();
    EXPECT_EQ(combo->currentIndex(), 2);

    model()->getProjectorSelection()->clearProjectorList();
    // No call to update the ribbon here: clearing the selection must reach the combo by itself. -1
    // means that no row is current.
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_FALSE(combo->isEnabled());
}

// Compares the whole list of shortcuts in the order of their creation, so a shortcut that is lost,
// doubled or moved fails the test. A new shortcut has to be added here at its place.
TEST_F(PlyraCanvas, TheShortcutsAreTheWindowsInTheirOrder) {
    std::vector<QKeySequence> expected = {
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
        QKeySequence(Qt::CTRL | Qt::Key_S),
        QKeySequence(Qt::CTRL | Qt::Key_O),
        QKeySequence(Qt::CTRL | Qt::Key_N),
        QKeySequence(Qt::CTRL | Qt::Key_A),
        QKeySequence(Qt::Key_Escape),
        QKeySequence(Qt::CTRL | Qt::Key_Plus),
        QKeySequence(Qt::CTRL | Qt::Key_Equal),
        QKeySequence(Qt::CTRL | Qt::Key_Minus),
        QKeySequence(Qt::CTRL | Qt::Key_0),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E),
        QKeySequence(Qt::CTRL | Qt::Key_P),
        QKeySequence(Qt::CTRL | Qt::Key_G),
        QKeySequence(Qt::CTRL | Qt::Key_I),
        QKeySequence(QKeySequence::Undo),
        QKeySequence(QKeySequence::Redo),
        QKeySequence(Qt::CTRL | Qt::Key_L),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I),
    };
    // The window adds Ctrl+Y only where the platform's first binding for redo is another key.
    // Where Ctrl+Y already is that binding, as on Windows, a second shortcut for it would be
    // ambiguous and neither would fire as usual.
    if (!QKeySequence::keyBindings(QKeySequence::Redo).startsWith(QKeySequence(Qt::CTRL | Qt::Key_Y)))
        expected.push_back(QKeySequence(Qt::CTRL | Qt::Key_Y));
    std::vector<QKeySequence> made;
    // Direct children only, which leaves out shortcuts that belong to widgets inside the window.
    // They come in the order in which they were added to the window.
    for (QShortcut* shortcut : window->findChildren<QShortcut*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Window context lets a shortcut work wherever the focus is inside the window, which
        // ZoomEscapeUndoAndRedoKeysReachTheirCommands relies on.
        EXPECT_EQ(shortcut->context(), Qt::WindowShortcut);
        EXPECT_TRUE(shortcut->isEnabled());
        made.push_back(shortcut->key());
    }
    EXPECT_EQ(made, expected);
}

// Sends real key events, to show that the shortcuts listed in the test above are connected to the
// right commands and aren't swallowed by the focused widget.
TEST_F(PlyraCanvas, ZoomEscapeUndoAndRedoKeysReachTheirCommands) {
    // Without an active window the shortcuts would not fire and no widget could take the focus.
    activate();
    auto* view = child<QGraphicsView>("canvasView");
    // Both keys zoom in, because on many keyboards the plus sign is the shifted equals key and
    // Ctrl with it arrives as Ctrl+=.
    for (Qt::Key key : {Qt::Key_Plus, Qt::Key_Equal}) {
        // Read anew for each key, so the second one has to enlarge the view further.
        const double before = scale();
        QTest::keyClick(view, key, Qt::ControlModifier);
        EXPECT_GT(scale(), before) << key;
    }

    auto* add = child<QToolButton>("btnSideBlendAddEdgeblend");
    add->setCheckable(true);
    // Stands for an add mode in progress, which Escape has to end.
    add->setChecked(true);
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(add->isChecked());

    // With the focus in the side bar the standard keys still reach the window's stack.
    window->addUndoCommand(new QUndoCommand(QStringLiteral("edit")));
    // index() counts the commands in effect: 1 after the push, 0 after undoing it, while the
    // command itself stays on the stack for redo. Fatal, since the key checks below start from it.
    ASSERT_EQ(undoStack()->index(), 1);
    auto* side = child<QWidget>("btnSideBlendMode");
    side->setFocus();
    ASSERT_TRUE(side->hasFocus());
    // Sends the platform's own undo binding, so the test doesn't depend on which key that is.
    QTest::keySequence(side, QKeySequence(QKeySequence::Undo));
    EXPECT_EQ(undoStack()->index(), 0);
    EXPECT_TRUE(enabled("btnHomeEditRedo"));
    QTest::keySequence(side, QKeySequence(QKeySequence::Redo));
    EXPECT_EQ(undoStack()->index(), 1);
    // The tooltip's Ctrl+Y redoes on every platform.
    QTest::keySequence(side, QKeySequence(QKeySequence::Undo));
    EXPECT_EQ(undoStack()->index(), 0);
    QTest::keyClick(side, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(undoStack()->index(), 1);
}

/// The window as it opens, for its picture.
class PlyraIntro : public PlyraWindow {};

// Takes a picture of the freshly opened window. It does so only when a folder is set, so in other
// runs the test counts as skipped and not as passed.
TEST_F(PlyraIntro, Screenshot) {
    const QString folder = PlyraTest::screenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "the screenshot entry sets the folder";
    window = std::make_unique<Plyra>();
    window->show();
    // A null picture means that none was taken. The names are the parts of the window passed along
    // with it.
    EXPECT_FALSE(
        PlyraTest::takeScreenshot(window.get(), folder, "Plyra-intro", {"tabWidget", "stackedPanels"}).isNull());
}

// Takes a picture of the canvas with two projectors. The order is show, wait for the layout, fit,
// message, picture, since the fit depends on the final size of the view.
TEST_F(PlyraCanvas, Screenshot) {
    const QString folder = PlyraTest::screenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "the screenshot entry sets the folder";
    window->show();
    // Being exposed is enough for a picture; unlike the shortcut tests, this one doesn't need the
    // window to be active.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Fitting before the layout has settled would use a size that still changes.
    ASSERT_TRUE(PlyraTest::waitForSettledLayout(window.get(), "the window"));
    window->on_btnViewZoomFit_clicked();  // the canvas was fitted before the window had its size
    // Gives the status bar a text to show. It clears after five seconds, so the picture is taken
    // straight after.
    window->statusMessage(QStringLiteral("2 projectors"));
    EXPECT_FALSE(PlyraTest::takeScreenshot(window.get(), folder, "Plyra-canvas",
                                           {"tabWidget", "frameModeRibbon", "canvasView", "statusBar"})
                     .isNull());
}

}  // namespace
