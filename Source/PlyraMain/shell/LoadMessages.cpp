/*
 * Turns load and projector-adding failures into HTML message boxes. Each public function builds
 * one translated text and passes it to showCritical, which handles cursor, parent and title in one
 * place. Those that take locations first format the list through joined. Text from outside is
 * HTML-escaped before it meets the markup.
 */
#include "PlyraMain/shell/LoadMessages.h"

#include "PlyraMain/shell/PlyraConstants.h"
#include "Qt/HVLQtGui/CursorScopes.h"
#include "Qt/HVLQtGui/MessageBoxes.h"
#include "Common/HalvaneException.h"
#include <QApplication>
#include <QObject>

namespace {

// A location A<B becomes A&lt;B plus a break tag, so its own characters show literally while the
// break still works as markup. An empty list gives an empty text, and the box still appears with
// its fixed sentences.
QString joined(const std::vector<std::wstring>& locations) {
    QString text;
    for (const std::wstring& location : locations)
        text += QString::fromStdWString(location).toHtmlEscaped() + QStringLiteral("<br>");
    return text;
}

void showCritical(const QString& text) {
    // Runs before the box is shown, so that an override cursor is gone while the user reads and
    // answers it.
    restoreNormalCursor();
    // The parent may be null: activeWindow gives null when no window of the application is active.
    showCriticalMessage(QApplication::activeWindow(), PlyraConstants::applicationName(), text, QMessageBox::Close,
                        QMessageBox::NoButton);
}

}  // namespace

void reportUnreachableProjectors(const std::vector<std::wstring>& locations) {
    showCritical(QObject::tr("<p>The system was unable to communicate with some of the projectors. The following "
                             "projectors were not added to the configuration:</p><p> %1 </p><p>Make sure that all "
                             "of the projectors are connected properly, and try again.</p>")
                     .arg(joined(locations)));
}

void reportUnsupportedFirmwareProjectors(const std::vector<std::wstring>& locations) {
    showCritical(QObject::tr("<p>The following projectors could not be added because the firmware version is not "
                             "supported.</p><p> %1 </p><p>Please upgrade to the latest firmware from "
                             "<a href=\"https://www.halvane.com\">https://www.halvane.com</a></p>")
                     .arg(joined(locations)));
}

void reportProjectorsWithoutWarp(const std::vector<std::wstring>& locations) {
    showCritical(QObject::tr("<p>These projectors do not support warping and could not be added to the "
                             "configuration.</p><p> %1 </p>")
                     .arg(joined(locations)));
}

void reportLoadFailure(const HalvaneExceptionBase& error) {
    // The reader's words may quote the file's markup: they are shown as text.
    showCritical(QObject::tr("<p>Failed to load Plyra file.</p>") +
                 QString::fromStdWString(error.getMessage()).toHtmlEscaped());
}

void reportUnknownLoadFailure() {
    showCritical(QObject::tr("<p>Failed to load Plyra file. An unknown error occurred.</p>"));
}

void reportObsoleteFile() {
    showCritical(QObject::tr("<p>This file was created by an earlier version of Plyra and cannot be opened.</p>"));
}
