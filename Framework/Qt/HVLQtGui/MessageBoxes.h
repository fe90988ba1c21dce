#pragma once

#include "Qt/HVLQtGui/Export.h"
#include <QMessageBox>
#include <QString>
#include <functional>

/// The kind of a message handed to the message hook: 0 information, 1 and 4 the two question
/// kinds, 2 warning, 3 critical.
enum HVLMessageBoxType {
    HVLInformationMessage = 0,
    HVLAskQuestion = 1,
    HVLWarningMessage = 2,
    HVLCriticalMessage = 3,
    HVLQuestionMessage = 4,
};

/// Takes a message in place of a message box: kind, title and text in, the button pressed
/// out (a QMessageBox::StandardButton value, or 0 for the caller's default button).
using MessageBoxHook = std::function<int(int kind, const QString& title, const QString& text)>;

/// Installs `hook` for the whole process (an empty one shows the standard boxes again) and
/// answers the hook it replaces. UI thread only.
HVLQTGUI_EXPORT MessageBoxHook setMessageBoxHook(MessageBoxHook hook);

/// Installs a hook for its own lifetime and puts the previous one back at its end.
class HVLQTGUI_EXPORT ScopedMessageBoxHook {
public:
    explicit ScopedMessageBoxHook(MessageBoxHook hook);
    ~ScopedMessageBoxHook();
    ScopedMessageBoxHook(const ScopedMessageBoxHook&) = delete;
    ScopedMessageBoxHook& operator=(const ScopedMessageBoxHook&) = delete;

private:
    MessageBoxHook m_previous;
};

// Every message of the application goes through one of these: to the hook when one is
// installed (its answer 0 gives `defaultButton`), otherwise to the standard box.
HVLQTGUI_EXPORT QMessageBox::StandardButton showInformationMessage(
    QWidget* parent, const QString& title, const QString& text, QMessageBox::StandardButtons buttons = QMessageBox::Ok,
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
HVLQTGUI_EXPORT QMessageBox::StandardButton askQuestion(
    QWidget* parent, const QString& title, const QString& text,
    QMessageBox::StandardButtons buttons = QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No),
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
HVLQTGUI_EXPORT QMessageBox::StandardButton showWarningMessage(
    QWidget* parent, const QString& title, const QString& text, QMessageBox::StandardButtons buttons = QMessageBox::Ok,
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
HVLQTGUI_EXPORT QMessageBox::StandardButton showCriticalMessage(
    QWidget* parent, const QString& title, const QString& text, QMessageBox::StandardButtons buttons = QMessageBox::Ok,
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
HVLQTGUI_EXPORT QMessageBox::StandardButton showQuestionMessage(
    QWidget* parent, const QString& title, const QString& text,
    QMessageBox::StandardButtons buttons = QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No),
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
