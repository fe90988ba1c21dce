#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QWidget;

namespace PlyraTest {

/// Answers the modal dialog that a call under test opens: a zero-delay single shot on the UI
/// thread looks at QApplication::activeModalWidget() and, once it is the widget of the object
/// name, hands it to `answer` (which clicks, types or closes it). While another or no modal
/// widget is up it looks again at the next round of events, at most `maxRounds` times; then
/// the test fails. UI thread only.
class ModalDialogAnswerer : public QObject {
public:
    ModalDialogAnswerer(QString objectName, std::function<void(QWidget*)> answer, int maxRounds = 100000);
    ~ModalDialogAnswerer() override;

    /// Whether the dialog was found and answered.
    bool answered() const { return m_answered; }
    /// Rounds of events it looked in.
    int rounds() const { return m_rounds; }

private:
    void look();

    QString m_objectName;
    std::function<void(QWidget*)> m_answer;
    int m_maxRounds;
    int m_rounds = 0;
    bool m_answered = false;
    bool m_gaveUp = false;
};

/// The usual answers: a click on the child button of that object name, or reject().
std::function<void(QWidget*)> clickButton(const QString& buttonObjectName);
std::function<void(QWidget*)> rejectDialog();

}  // namespace PlyraTest
