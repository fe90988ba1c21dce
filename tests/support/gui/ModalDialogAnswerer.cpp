/*
 * Gets past a call that blocks in a modal dialog by working from the event loop the dialog itself
 * runs. The constructor queues the first look, and each look ends in one of three ways: the dialog
 * goes to the answer, the round limit fails the test, or another look is queued. The answerer
 * therefore has to exist before the blocking call is made and stay alive during it.
 */
#include "ModalDialogAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace PlyraTest {

ModalDialogAnswerer::ModalDialogAnswerer(QString objectName, std::function<void(QWidget*)> answer, int maxRounds)
    : m_objectName(std::move(objectName)), m_answer(std::move(answer)), m_maxRounds(maxRounds) {
    QTimer::singleShot(0, this, [this] { look(); });
}

ModalDialogAnswerer::~ModalDialogAnswerer() {
    // Giving up has already failed the test, so only a dialog that was never reached is reported
    // here.
    if (!m_answered && !m_gaveUp)
        ADD_FAILURE() << "no modal dialog \"" << m_objectName.toStdString() << "\" came up to be answered";
}

void ModalDialogAnswerer::look() {
    ++m_rounds;
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->objectName() == m_objectName && modal->isVisible()) {
        // Set before the answer runs, because the answer may end the dialog or process events
        // itself.
        m_answered = true;
        m_answer(modal);
        return;
    }
    if (m_rounds >= m_maxRounds) {
        m_gaveUp = true;
        ADD_FAILURE() << "the modal widget is \"" << (modal ? modal->objectName().toStdString() : std::string("none"))
                      << "\", not \"" << m_objectName.toStdString() << "\", after " << m_rounds << " rounds";
        return;
    }
    QTimer::singleShot(0, this, [this] { look(); });
}

std::function<void(QWidget*)> clickButton(const QString& buttonObjectName) {
    // The name is captured by value, as the closure runs after this call has returned.
    return [buttonObjectName](QWidget* dialog) {
        auto* button = dialog->findChild<QAbstractButton*>(buttonObjectName);
        if (!button) {
            ADD_FAILURE() << "the dialog has no button \"" << buttonObjectName.toStdString() << "\"";
            return;
        }
        button->click();
    };
}

std::function<void(QWidget*)> rejectDialog() {
    return [](QWidget* dialog) {
        if (auto* d = qobject_cast<QDialog*>(dialog))
            d->reject();
        else
            dialog->close();
    };
}

}  // namespace PlyraTest
