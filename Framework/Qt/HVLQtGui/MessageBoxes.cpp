#include "Qt/HVLQtGui/MessageBoxes.h"

#include <utility>

namespace {

MessageBoxHook& messageBoxHook() {
    static MessageBoxHook hook;  // empty at start-up; UI thread only
    return hook;
}

using StandardBox = QMessageBox::StandardButton (*)(QWidget*, const QString&, const QString&,
                                                    QMessageBox::StandardButtons, QMessageBox::StandardButton);

QMessageBox::StandardButton route(int kind, StandardBox standardBox, QWidget* parent, const QString& title,
                                  const QString& text, QMessageBox::StandardButtons buttons,
                                  QMessageBox::StandardButton defaultButton) {
    if (const MessageBoxHook& hook = messageBoxHook()) {
        const int answer = hook(kind, title, text);
        return answer != 0 ? static_cast<QMessageBox::StandardButton>(answer) : defaultButton;
    }
    return standardBox(parent, title, text, buttons, defaultButton);
}

}  // namespace

MessageBoxHook setMessageBoxHook(MessageBoxHook hook) {
    return std::exchange(messageBoxHook(), std::move(hook));
}

ScopedMessageBoxHook::ScopedMessageBoxHook(MessageBoxHook hook) : m_previous(setMessageBoxHook(std::move(hook))) {}

ScopedMessageBoxHook::~ScopedMessageBoxHook() {
    setMessageBoxHook(std::move(m_previous));
}

QMessageBox::StandardButton showInformationMessage(QWidget* parent, const QString& title, const QString& text,
                                                   QMessageBox::StandardButtons buttons,
                                                   QMessageBox::StandardButton defaultButton) {
    return route(HVLInformationMessage, &QMessageBox::information, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton askQuestion(QWidget* parent, const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) {
    return route(HVLAskQuestion, &QMessageBox::question, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton showWarningMessage(QWidget* parent, const QString& title, const QString& text,
                                               QMessageBox::StandardButtons buttons,
                                               QMessageBox::StandardButton defaultButton) {
    return route(HVLWarningMessage, &QMessageBox::warning, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton showCriticalMessage(QWidget* parent, const QString& title, const QString& text,
                                                QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton) {
    return route(HVLCriticalMessage, &QMessageBox::critical, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton showQuestionMessage(QWidget* parent, const QString& title, const QString& text,
                                                QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton) {
    return route(HVLQuestionMessage, &QMessageBox::question, parent, title, text, buttons, defaultButton);
}
