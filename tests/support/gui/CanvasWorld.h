#pragma once

#include "PlyraMain/canvas/CanvasView.h"
#include "RecordingMessageHook.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QString>
#include <QUndoStack>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace PlyraTest {

/// The world of a canvas test: an application object (made unless the run has one), a shown
/// `CanvasView` of 1000 x 720 on a scene of its own, an undo stack that takes the undo signals
/// of canvas objects as the main window does, and the recording message hook. UI thread only.
/// Makes the application object before the world's widgets exist.
class CanvasApplication {
protected:
    CanvasApplication();
    ~CanvasApplication();

private:
    int m_argc = 1;
    char m_name[16] = "PlyraCanvas";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_application;
};

class CanvasWorld : public testing::Test, private CanvasApplication {
protected:
    CanvasWorld();
    ~CanvasWorld() override;

    /// Wires the three undo signals of `sender` to the stack: a command is pushed through the
    /// guarded push, a macro opens with its text ("Undo the last action" when the text is
    /// empty) and closes. Every step is also written to `undoLog` ("push <text>", "begin <text>",
    /// "end"), and a failed push to `pushFailures`.
    template <class Sender>
    void wireUndo(Sender* sender) {
        QObject::connect(sender, &Sender::addUndoCommand, &m_undoReceiver,
                         [this](QUndoCommand* command) { pushCommand(command); });
        QObject::connect(sender, &Sender::beginUndoMacro, &m_undoReceiver,
                         [this](const QString& text) { beginMacro(text); });
        QObject::connect(sender, &Sender::endUndoMacro, &m_undoReceiver, [this] { endMacro(); });
    }

    /// Shows `canvas` (a canvas scene) in the view with its undo signals wired as wireUndo wires
    /// them, and its undo reset clearing the stack, as the main window has it.
    template <class Canvas>
    void showWithUndo(Canvas* canvas) {
        view->setScene(canvas);
        wireUndo(canvas);
        QObject::connect(canvas, &Canvas::resetUndoStack, &undoStack, &QUndoStack::clear);
    }

    /// The scene rendered into a picture of `size` pixels (Format_ARGB32, transparent first).
    QImage renderScene(const QRectF& source, QSize size);

    RecordingMessageHook messages;
    QGraphicsScene scene;
    QUndoStack undoStack;  // after the scene: its commands go before the items they edit
    std::unique_ptr<CanvasView> view;
    std::vector<QString> undoLog;
    std::vector<QString> pushFailures;

private:
    void pushCommand(QUndoCommand* command);
    void beginMacro(const QString& text);
    void endMacro();

    QObject m_undoReceiver;  // context of the undo connections; goes first
};

}  // namespace PlyraTest
