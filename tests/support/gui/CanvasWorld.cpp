/*
 * Builds the canvas fixture and carries undo signals from canvas objects to one undo stack,
 * logging each step before the stack acts on it.
 */
#include "CanvasWorld.h"

#include "PlyraUILogic/GuardedUndoStack.h"

#include <QPainter>

namespace PlyraTest {

CanvasApplication::CanvasApplication() {
    if (!QCoreApplication::instance())
        m_application = std::make_unique<QApplication>(m_argc, m_argv);
}

CanvasApplication::~CanvasApplication() = default;

CanvasWorld::CanvasWorld() {
    // QUndoStack accepts a limit only while it is empty.
    undoStack.setUndoLimit(1000);
    view = std::make_unique<CanvasView>();
    view->setObjectName(QStringLiteral("canvasView"));
    view->setScene(&scene);
    view->resize(1000, 720);
    view->show();
}

CanvasWorld::~CanvasWorld() {
    // The view goes first, while the scene, the stack and the undo receiver are all still alive.
    view.reset();
}

void CanvasWorld::pushCommand(QUndoCommand* command) {
    // The text is copied first: the push takes ownership, and the command may be gone afterwards.
    const QString text = command->text();
    undoLog.push_back(QStringLiteral("push ") + text);
    const QString failure = GuardedUndoStack::push(undoStack, std::unique_ptr<QUndoCommand>(command));
    if (!failure.isEmpty())
        pushFailures.push_back(failure);
}

void CanvasWorld::beginMacro(const QString& text) {
    const QString name = text.isEmpty() ? QStringLiteral("Undo the last action") : text;
    undoLog.push_back(QStringLiteral("begin ") + name);
    undoStack.beginMacro(name);
}

void CanvasWorld::endMacro() {
    undoLog.push_back(QStringLiteral("end"));
    undoStack.endMacro();
}

QImage CanvasWorld::renderScene(const QRectF& source, QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The default aspect mode keeps proportions, so a source of another shape leaves transparent
    // margins.
    scene.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)), source);
    return image;
}

}  // namespace PlyraTest
