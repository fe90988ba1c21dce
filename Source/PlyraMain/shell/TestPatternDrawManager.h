#pragma once

#include "PlyraMain/Export.h"
#include "Qt/HVLQtGui/MessageBoxes.h"
#include "PlyraControl/projector/PlyraProjectorUID.h"
#include "Devices/PatternInterfaces.h"
#include "Common/Point.h"
#include <QObject>
#include <QString>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class Device;
class PlyraModel;

/// Keeps the point test pattern of each projector (the device's own pattern that shows the
/// canvas's selected control points as dots) in step with the canvas. Requests record the
/// latest state per projector and queue an event unless they change nothing; the events run
/// in order on the manager's own thread, where each acts only when it still carries its
/// projector's newest state, so bursts of requests collapse into one device call.
///
/// Thread rule: the queue operations, getLastQueuedDrawState, resetStates and flushEventQueue
/// may be called from any thread but the manager's own (flushEventQueue there returns at
/// once); the slots run on the manager's thread. One recursive lock guards both state maps
/// and is never held during a device call.
class PLYRAMAIN_EXPORT TestPatternDrawManager : public QObject {
    Q_OBJECT

public:
    /// One projector's point-pattern state, carried in queued signals.
    class PLYRAMAIN_EXPORT TestPatternDrawState {
    public:
        /// The invalid state of the projector "invalid".
        TestPatternDrawState();
        /// The invalid state of `uid`: colour 8, no points, every flag false.
        explicit TestPatternDrawState(const PlyraProjectorUID& uid);
        /// A valid state.
        TestPatternDrawState(const PlyraProjectorUID& uid, TestPatternInterface::TestPatternColour colour,
                             std::vector<Point2I> selectedPoints, bool enabled, bool cleared);
        static TestPatternDrawState createInvalidState(const PlyraProjectorUID& uid);

        /// Equal identifiers, colours, enabled flags, points and cleared flags; validity does
        /// not count.
        bool operator==(const TestPatternDrawState& other) const;
        bool operator!=(const TestPatternDrawState& other) const { return !(*this == other); }

        bool isValid() const { return valid; }
        int numSelectedPoints() const { return static_cast<int>(selectedPoints.size()); }
        /// Whether the selected points are to be drawn.
        bool showSelectedPointsEnabledState() const { return enabled; }

        PlyraProjectorUID uid;
        TestPatternInterface::TestPatternColour colour = TestPatternInterface::Black;
        std::vector<Point2I> selectedPoints;
        bool enabled = false;
        bool cleared = false;
        bool valid = false;
    };

    /// The model is not owned and outlives the manager.
    explicit TestPatternDrawManager(PlyraModel* model);
    ~TestPatternDrawManager() override;

    void queueUpdateEnabledEvent(const PlyraProjectorUID& uid, bool enabled);
    void queueUpdateColourEvent(const PlyraProjectorUID& uid, TestPatternInterface::TestPatternColour colour);
    void queueUpdateSelectedPointsEvent(const PlyraProjectorUID& uid, const std::vector<Point2I>& points, bool redraw);
    void queueClearEvent(const PlyraProjectorUID& uid);
    /// The last queued state, or the invalid state of `uid`.
    TestPatternDrawState getLastQueuedDrawState(const PlyraProjectorUID& uid) const;
    /// Returns when every event queued before the call has been handled on the manager's
    /// thread (at once when that thread does not run, or when called on it).
    void flushEventQueue();
    /// Forgets every drawn and queued state.
    void resetStates();
    /// Passes the manager's lock: a receiver of displayMessageRequest on another thread calls
    /// it before it reads the request, which was sent under that lock.
    void handOverFence() const;

Q_SIGNALS:
    void queueUpdateSelectedPoints(TestPatternDrawManager::TestPatternDrawState state, bool redraw);
    void queueUpdateColour(TestPatternDrawManager::TestPatternDrawState state);
    void queueUpdateEnabled(TestPatternDrawManager::TestPatternDrawState state);
    void queueClear(TestPatternDrawManager::TestPatternDrawState state);
    void queueFlushEvent();
    void displayMessageRequest(HVLMessageBoxType type, const QString& title, const QString& text);

public Q_SLOTS:
    void clearTestPatternFromProjector(PlyraProjectorUID uid);
    void updateSelectedPoints(TestPatternDrawManager::TestPatternDrawState state, bool redraw);
    void updateColour(TestPatternDrawManager::TestPatternDrawState state);
    void updateEnabled(TestPatternDrawManager::TestPatternDrawState state);
    void clear(TestPatternDrawManager::TestPatternDrawState state);
    void flushEvent();

protected:
    /// Every queued request passes its state through the manager's lock before it is read
    /// (the sanitizers do not see the hand-over inside Qt's event queue).
    bool event(QEvent* event) override;
    virtual void changeEnabled(const TestPatternDrawState& state);
    virtual void changeColour(const TestPatternDrawState& state);
    virtual void execDraw(const TestPatternDrawState& state);

private:
    /// Stores `state` as the last queued one unless it is that already; answers whether it did.
    bool storeQueued(const TestPatternDrawState& state);
    /// Whether the state is its projector's newest, differs from the last drawn one (unless
    /// `evenIfDrawn`) and the model lets points go to the projector; then it becomes the last
    /// drawn state and `previous` receives the one it replaces.
    bool takeForDrawing(const TestPatternDrawState& state, bool evenIfDrawn, TestPatternDrawState& previous);
    TestPatternDrawState lastQueuedLocked(const PlyraProjectorUID& uid) const;
    /// The projector's test-pattern interface, or null (no projector, device or interface).
    TestPatternInterface* testPatternOf(const PlyraProjectorUID& uid, Device** device = nullptr) const;
    void clearPointPattern(const PlyraProjectorUID& uid);
    void reportDeviceMessage(const QString& text);

    PlyraModel* const m_model;
    mutable std::recursive_mutex m_lock;  // guards both maps
    std::map<std::wstring, TestPatternDrawState> m_lastDrawn;
    std::map<std::wstring, TestPatternDrawState> m_lastQueued;
    std::mutex m_flushMutex;  // guards the two flush counts
    std::condition_variable m_flushed;
    unsigned long long m_flushesAsked = 0;
    unsigned long long m_flushesDone = 0;
};

Q_DECLARE_METATYPE(TestPatternDrawManager::TestPatternDrawState)
Q_DECLARE_METATYPE(TestPatternInterface::TestPatternColour)
Q_DECLARE_METATYPE(std::vector<Point2I>)
