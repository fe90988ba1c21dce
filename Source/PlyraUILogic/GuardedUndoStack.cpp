#include "PlyraUILogic/GuardedUndoStack.h"
#include "Common/HalvaneException.h"
#include "Common/RunCatch.h"
#include "Common/Utf.h"

#include <QUndoStack>

namespace GuardedUndoStack {

namespace {

// What the user is shown of the exception in flight: the family's message (the log gets the
// full text with the place of the throw), else RunCatch's text.
std::string shownText() {
    try {
        throw;
    } catch (const HalvaneExceptionBase& e) {
        if (!e.getMessage().empty())
            return Common::wideToUtf8(e.getMessage());
    } catch (...) {
    }
    return RunCatch::exceptionText(std::current_exception());
}

// Runs `step`; an exception is reported to this library's RunCatch handlers and answered as text.
template <typename Step>
QString guarded(Step&& step) {
    try {
        step();
        return QString();
    } catch (...) {
        const std::string text = shownText();
        RunCatch::handleCurrentException(false);
        return QString::fromStdString(text);
    }
}

}  // namespace

QString push(QUndoStack& stack, std::unique_ptr<QUndoCommand> command) {
    // The stack takes the command only once its redo has returned: until then it stays ours,
    // and a failed push deletes it.
    return guarded([&] {
        stack.push(command.get());
        command.release();
    });
}

QString undo(QUndoStack& stack) {
    return guarded([&] { stack.undo(); });
}

QString redo(QUndoStack& stack) {
    return guarded([&] { stack.redo(); });
}

}  // namespace GuardedUndoStack
