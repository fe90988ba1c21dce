#include "PlyraMain/canvas/WarpGraphic.h"
#include "PlyraMain/canvas/WarpLayer.h"
#include "PlyraUILogic/ChangeWarpResolutionCommand.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/warp/ForwardMapRBF.h"
#include "Common/CriticalSectionLock.h"
#include "Transforms/ControlPoint.h"
#include "Transforms/RadialBasisFunction.h"
#include "ProjectorWidgetTestSupport.h"
#include "WaitUntil.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QMouseEvent>
#include <QRunnable>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using ProjectorWidgetTesting::ProjectorWidgetWorld;

const int kWidth = 1920;
const int kHeight = 1080;

// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

// The jobs of a pool that have ended, told under a lock of our own: the pool's own wait is not
// seen by the thread sanitizer, so without it a job's last look at the test's stack would seem
// to race with what the test does there afterwards.
class EndedJobs {
public:
    void ended() {
        const std::lock_guard<std::mutex> hold(m_mutex);
        ++m_ended;
    }
    int count() {
        const std::lock_guard<std::mutex> hold(m_mutex);
        return m_ended;
    }

private:
    std::mutex m_mutex;
    int m_ended = 0;  // guarded by m_mutex
};

// Eight segments that all carry the number of their delivery.
WarpLineSegmentList numbered(int number) {
    return WarpLineSegmentList(8, WarpLineSegment{double(number), 1, 2, 3, 1 + number % 2});
}

// A stored list is one delivery whole: eight segments of one number, or nothing yet.
bool isWhole(const WarpLineSegmentList& lines) {
    if (lines.empty())
        return true;
    if (lines.size() != 8)
        return false;
    for (const WarpLineSegment& line : lines)
        if (line.x1 != lines[0].x1 || line.kind != 1 + int(lines[0].x1) % 2)
            return false;
    return true;
}

class WarpStressTest : public ProjectorWidgetWorld {
protected:
    WarpStressTest() {
        widget = addWidget(L"{0000-stress}", L"Stress", kWidth, kHeight);
        QApplication::setActiveWindow(view.get());
        view->activateWindow();
        view->centerOn(widget->mapToScene(QPointF(kWidth / 2, kHeight / 2)));
    }
    WarpGraphic* editor() const { return widget->getWarpGraphic(); }

    ProjectorWidget* widget = nullptr;
};

}  // namespace

// The evaluation jobs hand their lines over on pool threads while the UI thread paints, reads
// them and once rebuilds the layers (a new editor): every stored list is one delivery whole,
// the last one stays, and the repaint comes through the queued signal.
TEST_F(WarpStressTest, DeliveriesFromFourPoolThreadsLeaveTheLastListAndRepaintThroughTheQueue) {
    const auto callback = widget->getLineSegmentsCallback();
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    const int kDelivered = 99;  // by the four jobs; the hundredth comes alone, last
    std::atomic<int> tickets{0};
    std::atomic<int> budget{30};  // raised by the UI thread, so that deliveries overlap its work
    std::atomic<int> delivered{0};
    std::atomic<bool> stop{false};
    EndedJobs jobs;
    for (int job = 0; job < 4; ++job)
        pool.start(QRunnable::create([&] {
            while (!stop.load()) {
                int ticket = tickets.load();
                if (ticket >= kDelivered)
                    break;
                if (ticket >= budget.load()) {
                    std::this_thread::yield();
                    continue;
                }
                if (!tickets.compare_exchange_weak(ticket, ticket + 1))
                    continue;
                callback(numbered(ticket));
                delivered.fetch_add(1);
            }
            jobs.ended();
        }));

    int bad = 0;
    const auto paintAndRead = [&] {
        QImage image(400, 300, QImage::Format_ARGB32);
        QPainter painter(&image);
        canvas.render(&painter, QRectF(0, 0, 400, 300), widget->mapRectToScene(QRectF(800, 400, 400, 300)));
        painter.end();
        QCoreApplication::processEvents();
        bad += isWhole(editor()->getLineSegments()) ? 0 : 1;
    };
    const bool firstPart = PlyraTest::waitUntil(
        [&] {
            paintAndRead();
            return delivered.load() >= 30;
        },
        "the first thirty deliveries");
    // The rebuild while the next forty arrive.
    budget.store(70);
    WarpGraphic* before = editor();
    widget->initializeLayers();
    EXPECT_NE(editor(), before);
    budget.store(kDelivered);
    const bool all = firstPart && PlyraTest::waitUntil(
                                      [&] {
                                          paintAndRead();
                                          return delivered.load() >= kDelivered;
                                      },
                                      "every delivery");
    stop.store(true);
    pool.waitForDone();
    EXPECT_EQ(jobs.count(), 4);
    ASSERT_TRUE(all);
    EXPECT_EQ(delivered.load(), kDelivered);
    EXPECT_EQ(bad, 0);

    // The hundredth, from a pool thread once the others are done.
    PaintCounter counter;
    view->viewport()->installEventFilter(&counter);
    QCoreApplication::processEvents();
    counter.paints = 0;
    pool.start(QRunnable::create([&] {
        callback(numbered(1000));
        jobs.ended();
    }));
    pool.waitForDone();
    EXPECT_EQ(jobs.count(), 5);
    const auto stored = editor()->getLineSegments();
    ASSERT_EQ(stored.size(), 8u);
    EXPECT_EQ(stored[0].x1, 1000);
    EXPECT_EQ(counter.paints, 0);  // nothing is painted on the job's thread
    EXPECT_TRUE(PlyraTest::waitUntil([&] { return counter.paints > 0; }, "the queued repaint"));
    view->viewport()->removeEventFilter(&counter);
}

namespace {

// The widget's set joins a configuration, so that the editor's changes take its blend lock.
class WarpEditStress : public WarpStressTest {
protected:
    WarpEditStress() { widget->getSet()->setInterSet(configuration.getInterSet()); }
    ~WarpEditStress() override { widget->getSet()->setInterSet({}); }

    QPoint at(QPointF p) const { return view->mapFromScene(editor()->mapToScene(p)); }
    void click(QPointF p, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, at(p));
    }
    void drag(QPointF from, QPointF to) {
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at(from));
        for (const QPointF& p : {(from + to) / 2, to}) {
            QMouseEvent move(QEvent::MouseMove, QPointF(at(p)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &move);
        }
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at(to));
    }

    PlyraControl::Configuration configuration;
};

}  // namespace

// The blend calculation copies the warps on its thread under the configuration's blend lock
// alone while the editor drags, adds, deletes, flips, undoes and redoes on the UI thread: every
// look sees the warp's points whole, none of them freed.
TEST_F(WarpEditStress, ReadersUnderTheBlendLockSeeWholePointsWhileTheEditorEdits) {
    const ForwardMapRBF* warp = widget->getSet()->getForwardMapRBF();
    ASSERT_NE(warp, nullptr);
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::atomic<int> bad{0};
    std::thread reader([&] {
        while (!done.load()) {
            const std::lock_guard<CriticalSectionLock> held(*configuration.getBlendLock());
            const auto function = warp->getRadialBasisFunction();
            const auto points = function->getPoints();
            if (points.size() < 9 || points.size() > 10)
                ++bad;
            for (const Halvane::Transforms::ControlPoint* p : points)
                if (!(std::abs(p->getX() - kWidth / 2.0) <= kWidth && std::abs(p->getY() - kHeight / 2.0) <= kHeight))
                    ++bad;
            ++reads;
        }
    });
    // The edits start once the reader has had its first look, so that they overlap its reads.
    for (int spin = 0; reads.load() == 0 && spin < 100000000; ++spin)
        std::this_thread::yield();

    WarpLayer* layer = dynamic_cast<WarpLayer*>(widget->getLayer(ProjectorLayer::Warp));
    ASSERT_NE(layer, nullptr);
    const int rounds = 25;
    for (int round = 0; round < rounds; ++round) {
        drag(QPointF(960, 540), QPointF(960 + round % 3, 542));
        click(QPointF(500, 300), Qt::AltModifier);
        click(QPointF(500, 300));
        QTest::keyClick(view->viewport(), Qt::Key_Delete);
        EXPECT_EQ(undoStack.index(), 3);
        EXPECT_EQ(editor()->getNumCtrlPoints(), 9);
        undoStack.undo();
        EXPECT_EQ(editor()->getNumCtrlPoints(), 10);
        layer->flipPoints(true, false);
        layer->flipPoints(true, false);
        undoStack.undo();
        undoStack.redo();
        undoStack.undo();
        undoStack.undo();
    }
    done = true;
    reader.join();

    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(bad.load(), 0);
    EXPECT_TRUE(pushFailures.empty());
    EXPECT_EQ(editor()->getNumCtrlPoints(), 9);
    const auto* middle = editor()->getControlPoint(960, 540);
    ASSERT_NE(middle, nullptr);
    EXPECT_EQ(QPointF(middle->getX(), middle->getY()), QPointF(960, 540));
}

// A change of the warp's resolution resamples the radial-basis function and its undo reads it
// back from text, both while the blend calculation may copy the warp on its thread: the reader
// sees the grid of before or of after, whole.
TEST_F(WarpEditStress, ReadersUnderTheBlendLockSeeAWholeGridWhileTheResolutionChanges) {
    ForwardMapRBF* warp = widget->getSet()->getForwardMapRBF();
    ASSERT_NE(warp, nullptr);
    const std::size_t before = warp->getRadialBasisFunction()->getPoints().size();
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::atomic<int> bad{0};
    std::thread reader([&] {
        while (!done.load()) {
            const std::lock_guard<CriticalSectionLock> held(*configuration.getBlendLock());
            const auto points = warp->getRadialBasisFunction()->getPoints();
            if (points.size() != before && points.size() != 16)
                ++bad;
            for (const Halvane::Transforms::ControlPoint* p : points)
                if (!(std::abs(p->getX() - kWidth / 2.0) <= kWidth && std::abs(p->getY() - kHeight / 2.0) <= kHeight))
                    ++bad;
            ++reads;
        }
    });
    for (int spin = 0; reads.load() == 0 && spin < 100000000; ++spin)
        std::this_thread::yield();

    undoStack.push(new ChangeWarpResolutionCommand(editor(), warp, 4, 4, nullptr));
    EXPECT_EQ(warp->getRadialBasisFunction()->getPoints().size(), 16u);
    for (int round = 0; round < 25; ++round) {
        undoStack.undo();
        undoStack.redo();
    }
    undoStack.undo();
    done = true;
    reader.join();

    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(bad.load(), 0);
    EXPECT_TRUE(pushFailures.empty());
    EXPECT_EQ(warp->getRadialBasisFunction()->getPoints().size(), before);
}
