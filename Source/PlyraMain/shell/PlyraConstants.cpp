/*
 * Builds the application's fixed texts from literals at each call. The application name is taken
 * from the product name and the combined name from the version, so an edit to the product name or
 * the version reaches the dependent text too.
 */
#include "PlyraMain/shell/PlyraConstants.h"

namespace PlyraConstants {

QString productName() {
    return QStringLiteral("Halvane ") + QStringLiteral("Plyra");
}

QString applicationName() {
    return productName();
}

QString applicationVersion() {
    return QStringLiteral("2") + QStringLiteral(".") + QStringLiteral("11");
}

QString applicationNameAndVersion() {
    return QStringLiteral("Plyra ") + applicationVersion();
}

QString engineeringBuild() {
    return QString();
}

QString iconResourcePath() {
    return QStringLiteral(":/Plyra/Resources/plyra_icon.ico");
}

QString splashScreenResourcePath() {
    return QStringLiteral(":/Plyra/Resources/splashscreen_plyra2.png");
}

QString offlineProjectorLocationDescriptionText() {
    return QStringLiteral("Offline");
}

}  // namespace PlyraConstants
