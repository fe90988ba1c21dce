/*
 * Turns a caught failure into words, and keeps a message box from rendering such words as markup.
 */
#include "PlyraMain/shell/DeviceFailureText.h"

#include "Common/HalvaneException.h"
#include <QTextDocument>

#include <exception>

namespace DeviceFailureText {

QString of(std::exception_ptr failure) noexcept {
    try {
        // The inner try sorts the failure by type; the outer one catches what building the text
        // throws, since an exception leaving a noexcept function ends the program.
        try {
            if (failure)
                std::rethrow_exception(failure);
        } catch (const HalvaneExceptionBase& e) {
            return QString::fromStdWString(e.getMessage());
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        } catch (...) {
        }
        return QStringLiteral("(...) No details");
    } catch (...) {
        return QString();  // building the text itself failed (out of memory)
    }
}

QString literal(const QString& message) {
    return Qt::mightBeRichText(message) ? Qt::convertFromPlainText(message, Qt::WhiteSpaceNormal) : message;
}

}  // namespace DeviceFailureText
