/*
 * Checks the panel that lets a user click near an edge of a blend to add an edge blend there. A
 * fixture puts the panel over an 800 x 600 blend in a half-scale view, and the tests send real
 * mouse events to the viewport. Hovering sets the position from which the preview quarter is
 * computed and painted. A left click then adds the edge blend to the same blend and emits the
 * signal.
 */
#include "PlyraMain/canvas/AddEdgeBlendPanel.h"
#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/blend/EdgeBlend.h"
#include "PlyraControl/document/Set.h"
#include "CanvasWorld.h"

#include <QGraphicsRectItem>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

class AddEdgeBlendPanelTest : public PlyraTest::CanvasWorld {
protected:
    AddEdgeBlendPanelTest() {
        scene.setSceneRect(-200, -200, 1400, 1000);
        holder.setPen(Qt::NoPen);
        scene.addItem(&holder);
        panel = std::make_unique<AddEdgeBlendPanel>(set.getBlend(), view.get(), &holder);
        panel->setObjectName(QStringLiteral("addEdgeBlendPanel"));
        // At half scale the 800 x 600 panel takes 400 x 300 viewport pixels, centred on its
        // middle, so points near its edges stay reachable by the mouse.
        view->setTransform(QTransform::fromScale(0.5, 0.5));
        view->centerOn(400, 300);
    }
    ~AddEdgeBlendPanelTest() override {
        // The panel goes first, while its parent item and the blend still exist. The holder is a
        // member, so it leaves the scene, which would otherwise own it.
        panel.reset();
        scene.removeItem(&holder);
    }

    QPoint at(QPointF p) const { return view->mapFromScene(panel->mapToScene(p)); }
    void hover(QPointF p) {
        // Starting one pixel off makes the second call a real move even when the pointer already
        // rests at `p`.
        QTest::mouseMove(view->viewport(), at(p) + QPoint(1, 1));
        QTest::mouseMove(view->viewport(), at(p));
    }

    PlyraControl::Set set{PlyraProjectorUID(L"{0000-panel}"), Point<int, 2>(800, 600), L"Panel", Point<int, 2>(3, 3)};
    QGraphicsRectItem holder;
    std::unique_ptr<AddEdgeBlendPanel> panel;
};

// Pointer and expected preview are both in panel coordinates.
struct PreviewCase {
    const char* edge;
    QPointF pointer;
    QRectF preview;
};

// A preview is a quarter deep: 800 / 4 = 200 at the sides, 600 / 4 = 150 at top and bottom. At
// (10, 10) the left and top edges are equally near, and the top wins.
const PreviewCase kPreviews[] = {
    {"left", {40, 300}, {0, 0, 200, 600}},
    {"bottom", {400, 560}, {0, 450, 800, 150}},
    {"top", {400, 30}, {0, 0, 800, 150}},
    {"right", {780, 300}, {600, 0, 200, 600}},
    {"top-left corner", {10, 10}, {0, 0, 800, 150}},
};

}  // namespace

TEST_F(AddEdgeBlendPanelTest, CoversTheBlendWithItsCursorAndTooltip) {
    EXPECT_EQ(panel->boundingRect(), QRectF(0, 0, 800, 600));
    EXPECT_EQ(panel->toolTip(), QString("<html><head/><body><p>Click near an edge to add a new edge blend.</p><p>To "
                                        "cancel, press Escape or toggle the add blend button off.</p></body></html>"));
    EXPECT_EQ(panel->cursor().hotSpot(), QPoint(32, 32));
    EXPECT_FALSE(panel->cursor().pixmap().isNull());
    EXPECT_EQ(panel->acceptedMouseButtons(), Qt::LeftButton);
    EXPECT_TRUE(panel->acceptHoverEvents());
    EXPECT_TRUE(panel->flags().testFlag(QGraphicsItem::ItemIsFocusable));
}

TEST_F(AddEdgeBlendPanelTest, PreviewsTheQuarterNextToTheNearestEdge) {
    for (const auto& c : kPreviews) {
        SCOPED_TRACE(c.edge);
        hover(c.pointer);
        EXPECT_EQ(panel->previewRect(panel->hoverPosition()), c.preview);
    }
    EXPECT_TRUE(panel->previewRect(QPointF(-1, -1)).isNull());
    // The far border is exclusive: x = 800 is already outside.
    EXPECT_TRUE(panel->previewRect(QPointF(800, 10)).isNull());

    // Drawn in translucent grey inside the quarter only.
    hover(QPointF(400, 560));
    QImage image(800, 600, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        // Source and target have the same size, so image pixels equal panel coordinates.
        scene.render(&painter, QRectF(0, 0, 800, 600), panel->mapRectToScene(panel->boundingRect()));
    }
    const QColor grey = image.pixelColor(400, 500);
    // Premultiplied blending rounds: 128 * 64 / 255 gives 32, and back 32 * 255 / 64 = 127.5,
    // hence the tolerance.
    EXPECT_NEAR(grey.red(), 128, 1);
    EXPECT_NEAR(grey.green(), 128, 1);
    EXPECT_NEAR(grey.blue(), 128, 1);
    EXPECT_EQ(grey.alpha(), 64);
    // Ten pixels above the quarter, which starts at y = 450.
    EXPECT_EQ(image.pixelColor(400, 440), QColor(Qt::transparent));

    // Once the pointer has left, nothing is previewed.
    panel->resetHoverPosition();
    EXPECT_EQ(panel->hoverPosition(), QPointF(-1, -1));
}

TEST_F(AddEdgeBlendPanelTest, AClickAddsTheEdgeBlendOfTheNearestEdge) {
    QSignalSpy added(panel.get(), &AddEdgeBlendPanel::edgeBlendAdded);
    // The layer hides the panel on the signal: by then the hover position is forgotten.
    QPointF hoverAtSignal;
    QObject::connect(panel.get(), &AddEdgeBlendPanel::edgeBlendAdded, [&] { hoverAtSignal = panel->hoverPosition(); });
    hover(QPointF(400, 560));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at(QPointF(400, 560)));
    ASSERT_EQ(added.count(), 1);
    ASSERT_EQ(set.getBlend()->getNumEdgeBlends(), 1);
    const EdgeBlend* edgeBlend = set.getBlend()->getEdgeBlend(0);
    EXPECT_EQ(edgeBlend->getSize(), (Point<int, 2>{800, 600}));
    const auto black = edgeBlend->getBlackCtrlPts();
    ASSERT_EQ(black.size(), 3u);
    // The black curve lies on the bottom edge and the white one 150 further in, matching the
    // previewed quarter.
    for (const auto* p : black)
        EXPECT_EQ(p->y, 600);
    for (const auto* p : edgeBlend->getWhiteCtrlPts())
        EXPECT_EQ(p->y, 450);
    EXPECT_EQ(hoverAtSignal, QPointF(-1, -1));

    // The right button is not the panel's.
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, at(QPointF(40, 300)));
    EXPECT_EQ(added.count(), 1);
    EXPECT_EQ(set.getBlend()->getNumEdgeBlends(), 1);
}
