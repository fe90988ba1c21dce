#pragma once

#include "devflags/DeveloperSettings.h"
#include <QString>
#include <QStringList>

// The constants that the main window library's source files share: logger names, settings
// keys of the new-file options, the send-action labels, the colour names, developer settings
// and a few texts. Like the colours, every source file that includes this holds its own copy.
namespace PlyraUiConstants {

// Logger names, one logger per source file.
constexpr char kCanvasSceneLoggerName[] = "Plyra.CanvasScene";
constexpr char kMainWindowLoggerName[] = "Plyra";
constexpr char kPlyraModelLoggerName[] = "Plyra.PlyraModel";
constexpr char kWarpGraphicLoggerName[] = "Plyra.WarpGraphic";

// Settings-store keys of the new-file options (options dialog, new document, new projector).
static const QString optionEnableOffsetLabels = QStringLiteral("optionEnableOffsetLabels");
static const QString optionEnableSpringMode = QStringLiteral("optionEnableSpringMode");
static const QString optionShowSelectedPoints = QStringLiteral("optionShowSelectedPoints");
static const QString optionShowSetupWizard = QStringLiteral("optionShowSetupWizard");
static const QString optionShowTestPattern = QStringLiteral("optionShowTestPattern");
static const QString optionTestPatternGridDensity = QStringLiteral("optionTestPatternGridDensity");
static const QString optionWarpResolutionX = QStringLiteral("optionWarpResolutionX");
static const QString optionWarpResolutionY = QStringLiteral("optionWarpResolutionY");

// The labels of the send actions, one per edited layer.
static const QString sendWarpText = QStringLiteral("Send Warp");
static const QString sendBlendText = QStringLiteral("Send Blend");
static const QString sendMaskText = QStringLiteral("Send Mask");
static const QString sendScreenMaskText = QStringLiteral("Send Screen Mask");
static const QString sendBrightnessUniformityText = QStringLiteral("Send Brightness Uniformity");

/// The colours a projector's test pattern can be switched to, in the order they are offered.
static const QStringList colourNames = {QStringLiteral("White"),  QStringLiteral("Red"),    QStringLiteral("Green"),
                                        QStringLiteral("Blue"),   QStringLiteral("Yellow"), QStringLiteral("Cyan"),
                                        QStringLiteral("Magenta")};

/// The name of the diagnostics folder.
static const std::wstring diagnosticsFolderName = L"Diagnostics";

/// Splits a location into an IPv4 address (first group) and the rest (second group).
static const QString locationSplitPattern = QStringLiteral("^(\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3})(.*)$");

// Developer settings. "developerMode" and the narrow and wide "logging.ImageDirectory" are the
// ones the developer-settings interface declares (DeveloperSettings::developerMode, ...).

/// Whether projectors that are only partly supported (the media server) may be used; by
/// default whatever "developerMode" answers at the time of the read.
static const DeveloperSettings::Boolean allowPartiallySupportedProjectors(
    "allowPartiallySupportedProjectors",
    DeveloperSettings::Boolean::DefaultFunction([] { return DeveloperSettings::developerMode.value(); }));

}  // namespace PlyraUiConstants
