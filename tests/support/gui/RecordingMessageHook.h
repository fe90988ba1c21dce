#pragma once

#include "Qt/HVLQtGui/MessageBoxes.h"
#include <QString>
#include <deque>
#include <vector>

namespace PlyraTest {

/// Takes every message of the toolkit's routing functions for its lifetime, records it and
/// answers from a script (then 0, which gives the caller's default button). UI thread only.
class RecordingMessageHook {
public:
    struct Message {
        int kind;
        QString title;
        QString text;
        /// The text as a message box shows it: rendered when the box takes it for rich text.
        QString shownText() const;
    };

    RecordingMessageHook();
    ~RecordingMessageHook();
    RecordingMessageHook(const RecordingMessageHook&) = delete;
    RecordingMessageHook& operator=(const RecordingMessageHook&) = delete;

    /// The next message is answered with `button`; answers queue up in call order.
    void answerNext(QMessageBox::StandardButton button);
    /// The messages so far, in order.
    const std::vector<Message>& messages() const { return m_messages; }
    /// The texts of the messages so far.
    std::vector<QString> texts() const;
    /// Answers not used yet.
    int pendingAnswers() const { return int(m_answers.size()); }
    void clear() { m_messages.clear(); }

private:
    std::vector<Message> m_messages;
    std::deque<int> m_answers;
    ScopedMessageBoxHook m_hook;  // last: installed once the records exist
};

}  // namespace PlyraTest
