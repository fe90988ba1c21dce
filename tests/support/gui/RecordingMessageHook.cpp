/*
 * Stores each message the hook receives and replies with the scripted buttons, first in, first
 * out; once the script is used up the reply is 0.
 */
#include "RecordingMessageHook.h"

#include <QTextDocument>

namespace PlyraTest {

RecordingMessageHook::RecordingMessageHook()
    : m_hook([this](int kind, const QString& title, const QString& text) {
          // Recorded before the script is consulted, so a message without a scripted answer is
          // listed too.
          m_messages.push_back({kind, title, text});
          if (m_answers.empty())
              return 0;
          const int answer = m_answers.front();
          m_answers.pop_front();
          return answer;
      }) {}

RecordingMessageHook::~RecordingMessageHook() = default;

void RecordingMessageHook::answerNext(QMessageBox::StandardButton button) {
    m_answers.push_back(int(button));
}

QString RecordingMessageHook::Message::shownText() const {
    // A message box's label takes the text for rich text as Qt::mightBeRichText decides.
    QTextDocument document;
    // A text with bold tags around "Hi" gives "Hi", while "a < b" stays as written.
    if (Qt::mightBeRichText(text))
        document.setHtml(text);
    else
        document.setPlainText(text);
    return document.toPlainText();
}

std::vector<QString> RecordingMessageHook::texts() const {
    std::vector<QString> result;
    for (const Message& m : m_messages)
        result.push_back(m.text);
    return result;
}

}  // namespace PlyraTest
