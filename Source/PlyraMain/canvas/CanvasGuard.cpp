/*
 * Handles an exception in a fixed order: log it, run the clean-up, then show the message.
 */
#include "PlyraMain/canvas/CanvasGuard.h"

#include "Common/HalvaneException.h"
#include "Common/RunCatch.h"
#include "Qt/HVLQtGui/MessageBoxes.h"

#include <QApplication>
#include <QString>
#include <exception>

namespace CanvasGuard {

namespace {

// The message the operator reads: the family's message without the place of the throw.
QString messageOf(const std::exception_ptr& exception) {
    // Rethrowing is the way to recover the type behind the pointer; the last clause covers objects
    // of neither family.
    try {
        std::rethrow_exception(exception);
    } catch (const HalvaneExceptionBase& e) {
        return QString::fromStdWString(e.getMessage());
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QString::fromStdString(RunCatch::exceptionText(exception));
    }
}

}  // namespace

void reportCurrentException(const std::function<void()>& cleanUp) {
    // Held from the start, so the box reports the original exception even if the clean-up throws
    // another.
    const std::exception_ptr exception = std::current_exception();
    RunCatch::handleCurrentException(false);
    if (cleanUp) {
        try {
            cleanUp();
        } catch (...) {
            // A failing clean-up is logged and swallowed, so the box still opens.
            RunCatch::handleCurrentException(false);
        }
    }
    showCriticalMessage(QApplication::activeWindow(), QObject::tr("Error"), messageOf(exception), QMessageBox::Close);
}

}  // namespace CanvasGuard
