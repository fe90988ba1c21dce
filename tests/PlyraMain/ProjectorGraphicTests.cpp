/*
 * Drives a canvas editor with simulated Qt mouse and key events and checks what comes out: rubber
 * bands, painted pixels, cursors, labels, undo macros and error messages. The fixture puts a layer
 * with its editor into a scene, and mouse input enters through the view's viewport, so scene
 * points pass through whole pixels on their way. Results are read back from the editor, the
 * recording host, the undo log and stack, and the collected messages. The geometry helpers and the
 * layer's default answers are tested without the fixture.
 */
#include "PlyraMain/canvas/ProjectorGraphic.h"
#include "PlyraUILogic/ICanvasScene.h"
#include "PlyraControl/PlyraException.h"
#include "CanvasWorld.h"
#include "EditorTestDoubles.h"
#include "WaitUntil.h"

#include <QGraphicsRectItem>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>

using EditorTest::BandEditor;
using EditorTest::EditorLayer;
using EditorTest::RecordingHost;

namespace {

class EditorBaseTest : public PlyraTest::CanvasWorld {
protected:
    // The identity transform makes one scene unit one viewport pixel, and (450, 300) is the centre
    // of the 900 by 600 scene. Tests that change the scale do so from this state.
    EditorBaseTest() {
        scene.setSceneRect(0, 0, 900, 600);
        layer = std::make_unique<EditorLayer>(view.get(), &host);
        scene.addItem(layer.get());
        wireUndo(layer.get());
        view->setTransform(QTransform());
        view->centerOn(450, 300);
    }
    // A scene deletes the items it still holds when it is destroyed, but this layer belongs to the
    // unique_ptr. Taking it out first leaves it with one owner.
    ~EditorBaseTest() override {
        if (layer)
            scene.removeItem(layer.get());
    }

    BandEditor& editor() { return layer->editor; }
    // The viewport pixel over a scene point, and the scene point the editor is given for it.
    QPoint at(QPointF scenePoint) const { return view->mapFromScene(scenePoint); }
    // Mapping to a pixel rounds to whole numbers, so the way back may not give the point that went
    // in. Expected positions are therefore compared with this value and not with the raw scene
    // point.
    QPointF seen(QPointF scenePoint) const { return view->mapToScene(at(scenePoint)); }
    // Each press adds its button to m_held, which moveTo() sends along. A drag therefore needs
    // press(), moveTo() and release() in that order.
    void press(Qt::MouseButton button, QPointF p) {
        QTest::mousePress(view->viewport(), button, {}, at(p));
        m_held |= button;
    }
    // A move with the pressed buttons held (QTest's own move carries no buttons).
    void moveTo(QPointF p) {
        // The first button argument is NoButton because a move is caused by no button; the held
        // ones go in the second. sendEvent() delivers at once, so the result can be checked on the
        // next line.
        QMouseEvent move(QEvent::MouseMove, QPointF(at(p)), Qt::NoButton, m_held, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
    }
    void release(Qt::MouseButton button, QPointF p) {
        QTest::mouseRelease(view->viewport(), button, {}, at(p));
        m_held &= ~Qt::MouseButtons(button);
    }
    Qt::MouseButtons m_held;

    // The editor drawn alone on a picture of its bounds, over `background`.
    QImage drawEditor(QColor background) {
        // The size equals the editor's bounds of 400 by 300 from the origin, so an image pixel has
        // the same coordinates as the editor's own point.
        QImage image(400, 300, QImage::Format_ARGB32);
        image.fill(background);
        QPainter painter(&image);
        QStyleOptionGraphicsItem option;
        editor().paint(&painter, &option, nullptr);
        return image;
    }

    // Declared before the layer, which keeps a pointer to it: members are destroyed in reverse
    // order, so the host outlives the layer.
    RecordingHost host;
    std::unique_ptr<EditorLayer> layer;
};

// The four bytes of a pixel as they lie in memory.
std::array<int, 4> bytesAt(const QImage& image, int x, int y) {
    // ARGB32 takes four bytes a pixel, hence 4 * x within the row. On a little-endian machine they
    // lie as blue, green, red, alpha.
    const uchar* pixel = image.constScanLine(y) + 4 * x;
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

}  // namespace

TEST_F(EditorBaseTest, LeftPressRecordsWhereTheGestureStartsAndRightPressLeavesIt) {
    press(Qt::RightButton, QPointF(120, 80));
    release(Qt::RightButton, QPointF(120, 80));
    // (-1, -1) is the position before any left press, so the right click has not been recorded.
    EXPECT_EQ(editor().pressPosition(), QPointF(-1, -1));
    EXPECT_TRUE(editor().rubberBandRect().isNull());

    press(Qt::LeftButton, QPointF(120, 80));
    EXPECT_EQ(editor().pressPosition(), seen(QPointF(120, 80)));
    // isNull() looks only at the size, and this rectangle has none either. Comparing the whole
    // rectangle also checks that it sits at the press point.
    EXPECT_EQ(editor().rubberBandRect(), QRectF(seen(QPointF(120, 80)), QSizeF(0, 0)));
    // The left button is still down here, so this covers a right press in the middle of a gesture.
    press(Qt::RightButton, QPointF(200, 150));
    EXPECT_EQ(editor().pressPosition(), seen(QPointF(120, 80)));
    EXPECT_EQ(editor().rubberBandRect(), QRectF(seen(QPointF(120, 80)), QSizeF(0, 0)));
}

TEST_F(EditorBaseTest, RubberBandKeepsItsDirectionAndNeedsMovement) {
    // A click without movement, also with a move event onto the press point, selects nothing.
    press(Qt::LeftButton, QPointF(300, 250));
    moveTo(QPointF(300, 250));
    release(Qt::LeftButton, QPointF(300, 250));
    EXPECT_TRUE(editor().bands.empty());

    // Dragged up and to the left: negative width and height, from the press point.
    press(Qt::LeftButton, QPointF(300, 250));
    moveTo(QPointF(200, 200));
    moveTo(QPointF(100, 50));
    // Each of the two moves reports one band, while the earlier move onto the press point reported
    // none. The assertion stops the test before back() could be called on an empty list.
    ASSERT_EQ(editor().bands.size(), 2u);
    const QRectF band = editor().bands.back();
    // The band is not normalized: topLeft() is where the drag began, even though it lies below and
    // to the right of the other corner. From (300, 250) to (100, 50) both width and height are
    // about -200.
    EXPECT_EQ(band.topLeft(), seen(QPointF(300, 250)));
    EXPECT_EQ(band.bottomRight(), seen(QPointF(100, 50)));
    EXPECT_LT(band.width(), 0);
    EXPECT_LT(band.height(), 0);
    release(Qt::LeftButton, QPointF(100, 50));

    // After the release a move is no band any more.
    moveTo(QPointF(50, 50));
    EXPECT_EQ(editor().bands.size(), 2u);
}

TEST_F(EditorBaseTest, RubberBandIsDrawnInTranslucentBlueOnlyWhileEnabled) {
    // The button stays down for the whole test, so the band still exists each time the editor is
    // drawn.
    press(Qt::LeftButton, QPointF(300, 250));
    moveTo(QPointF(100, 50));

    // Inside the band, away from its pen: the band's blue with alpha 92, over white and over
    // nothing (bytes B, G, R, A).
    const std::array<int, 4> overWhite{239, 196, 163, 255};
    // ARGB32 is not premultiplied, so over nothing the pure colour remains with its alpha. Over
    // white each channel is c * 92 / 255 + 163: blue 211 gives 76 + 163 = 239, green 91 gives 33 +
    // 163 = 196, red 0 gives 163.
    const std::array<int, 4> overNothing{211, 91, 0, 92};
    EXPECT_EQ(bytesAt(drawEditor(Qt::white), 200, 150), overWhite);
    EXPECT_EQ(bytesAt(drawEditor(Qt::transparent), 200, 150), overNothing);
    // Outside the band nothing is drawn.
    EXPECT_EQ(bytesAt(drawEditor(Qt::transparent), 350, 280), (std::array<int, 4>{0, 0, 0, 0}));

    editor().setEnabled(false);
    // An empty shape means the disabled editor is not hit by the mouse either; enabling it brings
    // back the full area.
    EXPECT_TRUE(editor().shape().isEmpty());
    EXPECT_EQ(bytesAt(drawEditor(Qt::transparent), 200, 150), (std::array<int, 4>{0, 0, 0, 0}));
    editor().setEnabled(true);
    EXPECT_EQ(editor().shape().boundingRect(), QRectF(0, 0, 400, 300));
}

TEST_F(EditorBaseTest, ExtentCoversTheBoundsAndTheWidgetsBand) {
    EXPECT_EQ(editor().calculatedBounds(), QRectF(0, 0, 400, 300));
    EXPECT_EQ(editor().boundingRect(), QRectF(0, 0, 400, 300));
    host.widgetBand = QRectF(350, -20, 100, 50);
    // This is the union of both rectangles: x runs from 0 to 350 + 100 = 450, y from -20 to 300,
    // which gives a height of 320. The calculated bounds do not take in the widget's band.
    EXPECT_EQ(editor().boundingRect(), QRectF(0, -20, 450, 320));
    EXPECT_EQ(editor().calculatedBounds(), QRectF(0, 0, 400, 300));
}

TEST_F(EditorBaseTest, DragMacroOpensOnceAndClosesOnlyWhatIsOpen) {
    // Closing with nothing open must not send an end, as the stack would have no begin to match
    // it.
    editor().setMouseMoveUndoMacro(false);
    EXPECT_TRUE(undoLog.empty());

    editor().setMouseMoveUndoMacro(true);
    // The second call must not begin a nested macro; the log below shows a single begin and a
    // single end for the doubled calls.
    editor().setMouseMoveUndoMacro(true);
    Q_EMIT editor().addUndoCommand(new QUndoCommand(QStringLiteral("Move Points")));
    editor().setMouseMoveUndoMacro(false);
    editor().setMouseMoveUndoMacro(false);

    const std::vector<QString> expected{"begin Undo Movement", "push Move Points", "end"};
    EXPECT_EQ(undoLog, expected);
    ASSERT_EQ(undoStack.count(), 1);
    EXPECT_EQ(undoStack.text(0), QStringLiteral("Undo Movement"));
    // The command lies inside the macro as its child, so one undo step takes back the whole drag.
    EXPECT_EQ(undoStack.command(0)->childCount(), 1);

    // A macro without a name from the layer still opens, under the main window's name.
    Q_EMIT layer->beginUndoMacro(QString());
    Q_EMIT layer->addUndoCommand(new QUndoCommand(QStringLiteral("Add Point")));
    Q_EMIT layer->endUndoMacro();
    ASSERT_EQ(undoStack.count(), 2);
    EXPECT_EQ(undoStack.text(1), QStringLiteral("Undo the last action"));
}

TEST_F(EditorBaseTest, SignalsReachTheWidgetOnlyWithViewAndWidget) {
    Q_EMIT editor().ctrlPtsMoved();
    Q_EMIT editor().ctrlPtsSelectionChanged();
    Q_EMIT editor().maskChanged();
    // Three signals lead to four calls, since one of the first two asks the widget for two
    // updates. The list comparison also fixes their order.
    EXPECT_EQ(host.calls, QStringList({"updateSelectedPoints", "updateSize", "updateSelectedPoints", "updateMask"}));
    EXPECT_EQ(editor().layer(), layer.get());

    RecordingHost other;
    // Declared before the editor that becomes its child. The child is destroyed first and detaches
    // itself; the other way round the parent would try to delete an object on the stack.
    QGraphicsRectItem plainParent;
    BandEditor withoutView(nullptr, &other, &plainParent);
    Q_EMIT withoutView.ctrlPtsMoved();
    Q_EMIT withoutView.maskChanged();
    EXPECT_TRUE(other.calls.isEmpty());
    // The parent is a plain rectangle and not a layer, so there is none to return.
    EXPECT_EQ(withoutView.layer(), nullptr);
}

TEST_F(EditorBaseTest, CanvasSceneComesFromTheWidget) {
    struct Scene : ICanvasScene {
        bool getKeystoneMode() const override { return false; }
        void setKeystoneMode(bool) override {}
    } canvas;
    EXPECT_EQ(editor().getCanvasScene(), nullptr);
    host.scene = &canvas;
    EXPECT_EQ(editor().getCanvasScene(), &canvas);
    BandEditor withoutWidget(view.get(), nullptr, nullptr);
    EXPECT_EQ(withoutWidget.getCanvasScene(), nullptr);
}

TEST_F(EditorBaseTest, CursorShowsWhereAltMayAddAPoint) {
    struct Case {
        const char* name;
        bool cursorEnabled, canAdd, screenMask;
        Qt::KeyboardModifiers modifiers;
        Qt::CursorShape expected;  // from the cross cursor set before
    };
    // Three outcomes are possible. Bitmap means a point may be added, cross means the cursor was
    // left alone, and arrow means it was reset. A refusing editor or an edited screen mask only
    // matters while Alt is down: shift alone still resets to the arrow with the mask on.
    const Case cases[] = {
        {"alt adds", true, true, false, Qt::AltModifier, Qt::BitmapCursor},
        {"alt with shift adds", true, true, false, Qt::AltModifier | Qt::ShiftModifier, Qt::BitmapCursor},
        {"editor refuses", true, false, false, Qt::AltModifier, Qt::CrossCursor},
        {"screen mask edited", true, true, true, Qt::AltModifier, Qt::CrossCursor},
        {"cursor disabled", false, true, false, Qt::AltModifier, Qt::ArrowCursor},
        {"no alt", true, true, false, Qt::NoModifier, Qt::ArrowCursor},
        {"shift only", true, true, true, Qt::ShiftModifier, Qt::ArrowCursor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cross is set anew for each case, because it is what tells an untouched cursor from
        // one reset to the arrow.
        editor().setCursor(Qt::CrossCursor);
        editor().enableAddPointCursor(c.cursorEnabled);
        editor().canAdd = c.canAdd;
        host.screenMask = c.screenMask;
        editor().updateCursor(c.modifiers);
        EXPECT_EQ(editor().cursor().shape(), c.expected);
        if (c.expected == Qt::BitmapCursor) {
            EXPECT_EQ(editor().cursor().hotSpot(), QPoint(15, 15));
            EXPECT_EQ(editor().cursor().pixmap().size(), QSize(32, 32));
        }
    }
}

TEST_F(EditorBaseTest, AltAnywhereUpdatesEveryEnabledEditorAndStillArrives) {
    EditorLayer second(view.get(), &host);
    EditorLayer disabled(view.get(), &host);
    disabled.editor.setEnabled(false);
    disabled.editor.setCursor(Qt::CrossCursor);

    // Some other widget of the application has the keyboard.
    struct KeyWidget : QWidget {
        // Presses are stored as the key and releases as its negative, so one list shows both kinds
        // and their order.
        void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
        void keyReleaseEvent(QKeyEvent* event) override { keys.push_back(-event->key()); }
        std::vector<int> keys;
    } elsewhere;
    QTest::keyPress(&elsewhere, Qt::Key_Alt);
    EXPECT_EQ(editor().cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(second.editor.cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(disabled.editor.cursor().shape(), Qt::CrossCursor);

    QTest::keyRelease(&elsewhere, Qt::Key_Alt);
    EXPECT_EQ(editor().cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(second.editor.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(disabled.editor.cursor().shape(), Qt::CrossCursor);
    // The editors only watch the key: the widget it was sent to still gets the press and the
    // release, once each.
    EXPECT_EQ(elsewhere.keys, (std::vector<int>{Qt::Key_Alt, -Qt::Key_Alt}));

    // While the screen mask is edited Alt leaves the cursor.
    host.screenMask = true;
    QTest::keyPress(&elsewhere, Qt::Key_Alt);
    EXPECT_EQ(editor().cursor().shape(), Qt::ArrowCursor);
}

TEST_F(EditorBaseTest, LabelsKeepTheirSizeOnScreenAndStayInsideTheArea) {
    struct Case {
        double scale;
        bool bold;
        int pixelSize;
        bool hasText;
    };
    // The pixel size grows as the view shrinks, but not strictly in proportion: 40 at scale 0.25
    // shows as 10 pixels, 80 at 0.1 as 8. At 1/16 and below the text is left out.
    const Case cases[] = {
        {1.0, false, 11, true},        {1.0, true, 14, true},        {0.25, false, 40, true}, {0.25, true, 52, true},
        {2.0, false, 6, true},         {0.5, false, 20, true},       {0.1, false, 80, true},  {0.1, true, 110, true},
        {1.0 / 16, false, 128, false}, {1.0 / 40, true, 176, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << (c.bold ? " bold" : ""));
        view->setTransform(QTransform::fromScale(c.scale, c.scale));
        // The limit of 1e6 is far beyond the label, so it stays on the right and below the point.
        const PointLabelAttributes label =
            editor().getPointLabelAttributes("17", QPointF(100, 100), QPointF(1e6, 1e6), 5, c.bold);
        EXPECT_EQ(label.font.pixelSize(), c.pixelSize);
        EXPECT_EQ(label.font.bold(), c.bold);
        EXPECT_EQ(label.text, c.hasText ? QString("17") : QString());
        // Scene units per screen pixel, capped at 16. At scale 0.25 this is 4, so the label starts
        // at 100 + 5 * 4 = 120; at 1/40 the cap gives 180 and not 300.
        const double a = std::min(1.0 / c.scale, 16.0);
        EXPECT_DOUBLE_EQ(label.rect.left(), 100 + 5 * a);
        EXPECT_DOUBLE_EQ(label.rect.top(), 100 + 5 * a);
        if (c.bold)
            EXPECT_EQ(label.highlightRect, label.rect.adjusted(-1.5 * a, -1.5 * a, 1.5 * a, 1.5 * a));
        else
            EXPECT_TRUE(label.highlightRect.isNull());
    }

    view->setTransform(QTransform());
    const PointLabelAttributes wide =
        editor().getPointLabelAttributes("17", QPointF(100, 100), QPointF(1e6, 1e6), 5, false);
    // Both limits below are built from this label's size, so it must be a real one.
    ASSERT_GT(wide.rect.width(), 0);
    // A label that would pass the limit's x or y goes to the other side of the point.
    const PointLabelAttributes right =
        editor().getPointLabelAttributes("17", QPointF(100, 100), QPointF(105 + wide.rect.width() - 1, 1e6), 5, false);
    // Placed normally, the label would end at 105 + width, one unit past the limit. It moves to
    // the left and ends at 100 - 5 = 95, while its top stays at 105 because the y limit is far
    // away.
    EXPECT_DOUBLE_EQ(right.rect.right(), 95);
    EXPECT_DOUBLE_EQ(right.rect.top(), 105);
    // The same for y alone: the label goes above the point with its bottom at 95 and keeps its
    // left edge at 105.
    const PointLabelAttributes below =
        editor().getPointLabelAttributes("17", QPointF(100, 100), QPointF(1e6, 105 + wide.rect.height() - 1), 5, false);
    EXPECT_DOUBLE_EQ(below.rect.left(), 105);
    EXPECT_DOUBLE_EQ(below.rect.bottom(), 95);
    EXPECT_EQ(right.rect.size(), wide.rect.size());

    // Without a view the scale is 1 whatever shows.
    BandEditor withoutView(nullptr, nullptr, nullptr);
    const PointLabelAttributes plain =
        withoutView.getPointLabelAttributes("3", QPointF(0, 0), QPointF(1e6, 1e6), 5, true);
    EXPECT_EQ(plain.font.pixelSize(), 14);
    EXPECT_EQ(plain.text, QString("3"));
}

TEST(EditorGeometry, CornersAndTolerances) {
    struct Case {
        double x, y;
        bool corner;
    };
    const double w = 1920, h = 1200;
    // A corner needs both coordinates within 1e-7 of an edge, counted inwards and outwards, with
    // the limit itself included. The middle of an edge fails because only one coordinate fits.
    const Case corners[] = {
        {0, 0, true},
        {w, 0, true},
        {0, h, true},
        {w, h, true},
        {0.9e-7, h, true},
        {-1e-7, 0, true},
        {w - 0.5e-7, h + 0.5e-7, true},
        {2e-7, 0, false},
        {w, h - 2e-7, false},
        {w / 2, 0, false},
        {0, h / 2, false},
        {w + 1e-6, h, false},
    };
    for (const Case& c : corners) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(BandEditor::isCornerPoint(c.x, c.y, w, h), c.corner);
    }
    struct Tolerance {
        double a, b, tolerance;
        bool equal;
    };
    // The tolerance is inclusive: a difference of exactly 1e-7 passes, and with a tolerance of 0
    // equal values still match. Each pair is also tried swapped, so the sign of the difference
    // must not matter.
    const Tolerance tolerances[] = {
        {0, 1e-7, 1e-7, true},       {0, -1e-7, 1e-7, true}, {0, 1.5e-7, 1e-7, false},
        {5, 5 - 0.5e-7, 1e-7, true}, {5, 5, 0, true},        {5, 5.25, 0.2, false},
    };
    for (const Tolerance& t : tolerances) {
        SCOPED_TRACE(testing::Message() << t.a << " ~ " << t.b << " within " << t.tolerance);
        EXPECT_EQ(BandEditor::areEqualWithinTolerance(t.a, t.b, t.tolerance), t.equal);
        EXPECT_EQ(BandEditor::areEqualWithinTolerance(t.b, t.a, t.tolerance), t.equal);
    }
}

TEST(EditorGeometry, PairLookupFindsTheFirstMatchingUID) {
    // The UID "b" occurs twice with different points, so the values 3 and 4 show that the earlier
    // entry wins.
    const IProjectorGraphic::MoveSet moves{{L"a", {1, 2}}, {L"b", {3, 4}}, {L"b", {5, 6}}};
    const auto* found = BandEditor::getPairWithMatchingUID(moves, L"b");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->second.x, 3);
    EXPECT_EQ(found->second.y, 4);
    EXPECT_EQ(BandEditor::getPairWithMatchingUID(moves, L"c"), nullptr);
    EXPECT_EQ(BandEditor::getPairWithMatchingUID(IProjectorGraphic::MoveSet(), L"a"), nullptr);
}

TEST_F(EditorBaseTest, GuardShowsTheFailureClosesTheDragAndTheLoopGoesOn) {
    struct Case {
        const char* name;
        std::function<void()> fail;
        QString text;
    };
    // One case for each kind of failure: the program's own exception, a standard one, and a thrown
    // int, which carries no text and gets the general message.
    const Case cases[] = {
        {"family", [] { PLYRA_THROW(PlyraException::GeneralError, L"boom"); }, "boom"},
        {"standard", [] { throw std::runtime_error("bad state"); }, "bad state"},
        {"anything", [] { throw 42; }, "(...) No details"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        undoLog.clear();
        // Opens a macro as a drag does, so that the failure has something to close.
        editor().setMouseMoveUndoMacro(true);
        bool ranAfter = false;
        // Starts as true, so that false afterwards can only come from the return value of
        // runGuarded().
        bool finished = true;
        // As a slot runs: queued from the event loop, with another call queued behind it.
        QMetaObject::invokeMethod(
            &editor(), [&] { finished = editor().runGuarded(c.fail); }, Qt::QueuedConnection);
        // Calls queued for the same object run in the order they were posted. Once ranAfter is
        // set, the guarded call has finished too, and its exception has not left the event loop.
        QMetaObject::invokeMethod(
            &editor(), [&] { ranAfter = true; }, Qt::QueuedConnection);
        // Both queued calls hold references to locals of this iteration, so they have to run
        // before it ends.
        ASSERT_TRUE(PlyraTest::waitUntil([&] { return ranAfter; }, "the call queued after the failure"));
        EXPECT_FALSE(finished);
        ASSERT_EQ(messages.messages().size(), 1u);
        EXPECT_EQ(messages.messages()[0].kind, 3);
        EXPECT_EQ(messages.messages()[0].title, QStringLiteral("Error"));
        EXPECT_EQ(messages.messages()[0].text, c.text);
        EXPECT_FALSE(editor().isUndoMacroOpen());
        // The guard itself sent the end, as nobody called setMouseMoveUndoMacro(false).
        EXPECT_EQ(undoLog, (std::vector<QString>{"begin Undo Movement", "end"}));
    }
    EXPECT_TRUE(editor().runGuarded([] {}));
    // The one message is left from the last case; a call that succeeds adds none.
    EXPECT_EQ(messages.messages().size(), 1u);
}

TEST(LayerBase, AnswersWhatALayerWithoutItsOwnEditorAnswers) {
    RecordingHost host;
    EditorLayer layer(nullptr, &host);
    ProjectorWidgetLayer& base = layer;
    EXPECT_TRUE(base.canDeleteSelectedPoints());
    EXPECT_EQ(base.rightClickPosition(), QPointF(0, 0));
    EXPECT_EQ(base.rightClickScreenPosition(), QPointF(0, 0));
    // Graphics items accept all buttons by default. The layer takes only the left one, while its
    // editor below also takes the right.
    EXPECT_EQ(base.acceptedMouseButtons(), Qt::MouseButtons(Qt::LeftButton));
    EXPECT_TRUE(base.boundingRect().isNull());
    EXPECT_TRUE(base.getSelectedPoints().empty());
    EXPECT_EQ(layer.editor.acceptedMouseButtons(), Qt::MouseButtons(Qt::LeftButton | Qt::RightButton));
    EXPECT_TRUE(layer.editor.acceptHoverEvents());
    EXPECT_TRUE(layer.editor.flags().testFlag(QGraphicsItem::ItemIsFocusable));
}
