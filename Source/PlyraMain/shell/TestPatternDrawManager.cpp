/*
 * Sends point test patterns to projectors through a queue, so that callers need not wait for a
 * device. A request copies the projector's last queued state, changes one part and emits the whole
 * state over a queued connection to a slot in the object's own thread. The slot drops states that
 * a newer one has replaced or that are already drawn, then calls the device. Both state maps share
 * one recursive lock, which is not held while a pattern is sent; flushing has its own mutex and
 * counters.
 */
#include "PlyraMain/shell/TestPatternDrawManager.h"
#include "PlyraMain/shell/DeviceFailureText.h"
#include "PlyraMain/shell/PlyraConstants.h"
#include "PlyraMain/shell/PlyraModel.h"
#include "Common/HalvaneException.h"
#include "Common/RunCatch.h"
#include "Communicator/DeviceException.h"
#include "DeviceHub/Device.h"
#include <QEvent>
#include <QThread>
#include <log4cxx/logger.h>

namespace {
log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("Plyra.PlyraMain.TestPatternDrawManager");
const PlyraProjectorUID kInvalidUid(L"invalid");
}  // namespace

using DrawState = TestPatternDrawManager::TestPatternDrawState;

DrawState::TestPatternDrawState() : uid(kInvalidUid) {}

DrawState::TestPatternDrawState(const PlyraProjectorUID& projector) : uid(projector) {}

DrawState::TestPatternDrawState(const PlyraProjectorUID& projector, TestPatternInterface::TestPatternColour c,
                                std::vector<Point2I> points, bool on, bool wasCleared)
    : uid(projector), colour(c), selectedPoints(std::move(points)), enabled(on), cleared(wasCleared), valid(true) {}

DrawState DrawState::createInvalidState(const PlyraProjectorUID& projector) {
    return TestPatternDrawState(projector);
}

// Points are compared in order, so the same points in another order make a different state. The
// valid flag takes no part.
bool DrawState::operator==(const TestPatternDrawState& other) const {
    if (uid.asString() != other.uid.asString() || colour != other.colour || enabled != other.enabled ||
        cleared != other.cleared || selectedPoints.size() != other.selectedPoints.size())
        return false;
    for (size_t i = 0; i < selectedPoints.size(); ++i)
        if (selectedPoints[i].x != other.selectedPoints[i].x || selectedPoints[i].y != other.selectedPoints[i].y)
            return false;
    return true;
}

TestPatternDrawManager::TestPatternDrawManager(PlyraModel* model) : m_model(model) {
    // Queued even when sender and receiver share a thread: the emit returns at once, and the slot
    // runs later from the event loop of this object's thread.
    connect(this, &TestPatternDrawManager::queueUpdateSelectedPoints, this,
            &TestPatternDrawManager::updateSelectedPoints, Qt::QueuedConnection);
    connect(this, &TestPatternDrawManager::queueUpdateColour, this, &TestPatternDrawManager::updateColour,
            Qt::QueuedConnection);
    connect(this, &TestPatternDrawManager::queueUpdateEnabled, this, &TestPatternDrawManager::updateEnabled,
            Qt::QueuedConnection);
    connect(this, &TestPatternDrawManager::queueClear, this, &TestPatternDrawManager::clear, Qt::QueuedConnection);
    connect(this, &TestPatternDrawManager::queueFlushEvent, this, &TestPatternDrawManager::flushEvent,
            Qt::QueuedConnection);
}

TestPatternDrawManager::~TestPatternDrawManager() = default;

// The caller must hold m_lock. A projector without an entry gets a default state that carries its
// own uid.
DrawState TestPatternDrawManager::lastQueuedLocked(const PlyraProjectorUID& uid) const {
    const auto it = m_lastQueued.find(uid.asString());
    return it == m_lastQueued.end() ? DrawState::createInvalidState(uid) : it->second;
}

DrawState TestPatternDrawManager::getLastQueuedDrawState(const PlyraProjectorUID& uid) const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return lastQueuedLocked(uid);
}

// The caller must hold m_lock. The result tells whether to emit: enabling a projector twice in a
// row queues the first request and returns false for the second.
bool TestPatternDrawManager::storeQueued(const DrawState& state) {
    // A projector without an entry compares with the state of the projector "invalid", so its
    // first request is always queued.
    auto [it, created] = m_lastQueued.try_emplace(state.uid.asString(), DrawState());
    if (!created && it->second == state)
        return false;
    it->second = state;
    return true;
}

// Starts from the last queued state, so the request also carries the colour and points asked for
// earlier. Storing and emitting under one lock keeps the order of the queue equal to the order of
// the stored states.
void TestPatternDrawManager::queueUpdateEnabledEvent(const PlyraProjectorUID& uid, bool enabled) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    DrawState state = lastQueuedLocked(uid);
    state.enabled = enabled;
    state.cleared = false;
    state.valid = true;
    if (storeQueued(state))
        Q_EMIT queueUpdateEnabled(state);
}

void TestPatternDrawManager::queueUpdateColourEvent(const PlyraProjectorUID& uid,
                                                    TestPatternInterface::TestPatternColour colour) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    DrawState state = lastQueuedLocked(uid);
    state.colour = colour;
    state.cleared = false;
    state.valid = true;
    if (storeQueued(state))
        Q_EMIT queueUpdateColour(state);
}

void TestPatternDrawManager::queueUpdateSelectedPointsEvent(const PlyraProjectorUID& uid,
                                                            const std::vector<Point2I>& points, bool redraw) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    DrawState state = lastQueuedLocked(uid);
    state.selectedPoints = points;
    state.cleared = false;
    state.valid = true;
    // A redraw goes out even when the points are the queued ones.
    if (storeQueued(state) || redraw)
        Q_EMIT queueUpdateSelectedPoints(state, redraw);
}

// Marks the state as cleared but keeps its colour, points and enabled flag, so a later update
// carries on from them.
void TestPatternDrawManager::queueClearEvent(const PlyraProjectorUID& uid) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    DrawState state = lastQueuedLocked(uid);
    state.cleared = true;
    state.valid = true;
    if (storeQueued(state))
        Q_EMIT queueClear(state);
}

// The next request for a projector is queued again even if it repeats the old one. A request still
// waiting in the queue is now compared with a default state and dropped unless it equals that.
void TestPatternDrawManager::resetStates() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_lastDrawn.clear();
    m_lastQueued.clear();
}

// Blocks the caller until the requests queued before this call have been handled. Called from the
// draw thread itself, it would wait for work that this very thread has to do.
void TestPatternDrawManager::flushEventQueue() {
    QThread* own = thread();
    if (own == QThread::currentThread() || !own->isRunning()) {
        // Nothing would work the queue off while we wait.
        LOG4CXX_WARN(logger, "flushEventQueue: the draw thread cannot work the queue off now");
        return;
    }
    // Flush events are queued in the order of their numbers, under the flush lock, and each
    // one handled counts one up: this flush is done once the count reaches its number.
    std::unique_lock<std::mutex> lock(m_flushMutex);
    const unsigned long long number = ++m_flushesAsked;
    Q_EMIT queueFlushEvent();
    // The wait releases the mutex so that flushEvent can count. If two callers hold numbers 4 and
    // 5, a count of 4 lets the first go on while the second keeps waiting.
    m_flushed.wait(lock, [&] { return m_flushesDone >= number; });
}

void TestPatternDrawManager::flushEvent() {
    std::lock_guard<std::mutex> lock(m_flushMutex);
    ++m_flushesDone;
    // Wakes all waiters, since each one waits for a different number.
    m_flushed.notify_all();
}

bool TestPatternDrawManager::event(QEvent* event) {
    if (event->type() == QEvent::MetaCall) {
        // The request was queued while its sender held the lock.
        std::lock_guard<std::recursive_mutex> handOver(m_lock);
    }
    return QObject::event(event);
}

// Decides whether a slot may draw its state, and hands back the state drawn before it. If red and
// then blue were queued, the red request no longer matches the last queued state and is dropped;
// blue is drawn.
bool TestPatternDrawManager::takeForDrawing(const DrawState& state, bool evenIfDrawn, DrawState& previous) {
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (state != lastQueuedLocked(state.uid))
            return false;  // a newer request follows
        const auto drawn = m_lastDrawn.find(state.uid.asString());
        if (!evenIfDrawn && drawn != m_lastDrawn.end() && drawn->second == state)
            return false;
    }
    // Asked without the lock: the model may take a while, and the queue must stay open.
    if (!m_model->canSendPointsToProjector(state.uid))
        return false;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // On a projector's first drawing, previous becomes a default state, against which the slots
    // compare the enabled flag and the colour.
    auto [drawn, created] = m_lastDrawn.try_emplace(state.uid.asString(), DrawState::createInvalidState(state.uid));
    (void)created;
    previous = drawn->second;
    drawn->second = state;
    return true;
}

// A state supersedes the requests queued before it, of every kind: when it comes with a colour
// or points but the device has not yet been switched to its enabled flag (the enable request
// was superseded), the switch is made here too, so that no change is lost.
void TestPatternDrawManager::updateEnabled(DrawState state) {
    DrawState previous;
    if (!takeForDrawing(state, false, previous))
        return;
    // Switches the pattern and sets the colour first, then sends the points.
    changeEnabled(state);
    execDraw(state);
}

void TestPatternDrawManager::updateColour(DrawState state) {
    DrawState previous;
    if (!takeForDrawing(state, false, previous))
        return;
    // Example: enable and then a colour are queued quickly. The enable request is dropped as
    // outdated, but the colour request carries enabled = true while previous still says false, so
    // the switch happens here.
    if (previous.enabled != state.enabled)
        changeEnabled(state);  // sets the colour too
    else
        changeColour(state);
    execDraw(state);
}

void TestPatternDrawManager::updateSelectedPoints(DrawState state, bool redraw) {
    DrawState previous;
    if (!takeForDrawing(state, redraw, previous))
        return;
    // A points request may have replaced both an enable and a colour request, so both are checked.
    // One call is enough, because changeEnabled goes on to set the colour.
    if (previous.enabled != state.enabled)
        changeEnabled(state);
    else if (previous.colour != state.colour)
        changeColour(state);
    execDraw(state);
}

void TestPatternDrawManager::clear(DrawState state) {
    DrawState previous;
    if (!takeForDrawing(state, false, previous))
        return;
    clearPointPattern(state.uid);
}

// Does not go through the queue: it runs in the caller's thread and leaves the queued and drawn
// states as they are.
void TestPatternDrawManager::clearTestPatternFromProjector(PlyraProjectorUID uid) {
    if (m_model->canSendPointsToProjector(uid))
        clearPointPattern(uid);
}

// Returns null when there is no device, when it lacks the interface or when the cast fails.
// deviceOut is filled before these checks, so it can be set although the result is null.
TestPatternInterface* TestPatternDrawManager::testPatternOf(const PlyraProjectorUID& uid, Device** deviceOut) const {
    Device* device = m_model->findProjectorDevice(uid);
    if (deviceOut)
        *deviceOut = device;
    if (!device || !device->containsInterface(TestPatternInterface::interfaceTypeName))
        return nullptr;
    return dynamic_cast<TestPatternInterface*>(device->getInterface(TestPatternInterface::interfaceTypeName));
}

void TestPatternDrawManager::clearPointPattern(const PlyraProjectorUID& uid) {
    try {
        if (TestPatternInterface* pattern = testPatternOf(uid))
            pattern->clearPointTestPattern();
    } catch (...) {
        // A clear is best effort: the device may be gone already.
    }
}

// The lock is recursive, so a thread that already holds it can report too. A slot connected
// directly to the signal runs while the lock is held.
void TestPatternDrawManager::reportDeviceMessage(const QString& text) {
    std::lock_guard<std::recursive_mutex> handOver(m_lock);
    Q_EMIT displayMessageRequest(HVLCriticalMessage, PlyraConstants::applicationName(), text);
}

// Does nothing but take and release the lock: it returns once a thread inside a locked section has
// left it, and the caller then sees what that thread wrote.
void TestPatternDrawManager::handOverFence() const {
    std::lock_guard<std::recursive_mutex> handOver(m_lock);
}

void TestPatternDrawManager::changeColour(const DrawState& state) {
    try {
        // A projector without a point pattern interface is passed over without a message.
        if (TestPatternInterface* pattern = testPatternOf(state.uid))
            pattern->setPointTestPatternColor(state.colour);
    } catch (...) {
        // Whatever the device throws is its failure (JSON devices throw parse errors for refusals).
        reportDeviceMessage(DeviceFailureText::literal(DeviceFailureText::of(std::current_exception())));
    }
}

// Clears the points first when switching off, then sets the flag, then the colour. A failed step
// is reported and ends the sequence, so one failure does not bring up several messages.
void TestPatternDrawManager::changeEnabled(const DrawState& state) {
    Device* device = nullptr;
    TestPatternInterface* pattern = nullptr;
    try {
        pattern = testPatternOf(state.uid, &device);
    } catch (...) {
        RunCatch::handleCurrentException(false);
        return;
    }
    if (pattern) {
        // Called in a handler: the failure in flight, whatever the device threw.
        const auto failed = [&](const char* what) {
            // The device is not null here, because testPatternOf returns a pattern only for a
            // device it has found.
            reportDeviceMessage(DeviceFailureText::literal(
                QString::fromUtf8(what) + QString::fromStdWString(device->getName()) +
                QStringLiteral(". \n The device is  ") + DeviceFailureText::of(std::current_exception())));
        };
        try {
            if (!state.enabled)
                pattern->clearPointTestPattern();
        } catch (...) {
            failed("Could not clear test points from ");
            return;
        }
        try {
            pattern->enablePointTestPattern(state.enabled);
        } catch (...) {
            failed("Could not enable point test pattern on ");
            return;
        }
        // Reached only after the device has accepted the switch.
        Q_EMIT m_model->ribbonNeedsUpdate();
    }
    changeColour(state);
}

void TestPatternDrawManager::execDraw(const DrawState& state) {
    // No points go out while the model is sending or when the pattern is off; the switch and
    // colour calls made before this are not affected.
    if (m_model->isSending() || !state.enabled)
        return;
    try {
        if (TestPatternInterface* pattern = testPatternOf(state.uid))
            pattern->setPointTestPattern(state.selectedPoints);
    } catch (...) {
        // Any failure of the device, not only those of the system's family: the projectors
        // that lost their connection are named.
        RunCatch::handleCurrentException(false);
        const std::vector<std::wstring> lost = m_model->getProjectorNamesThatFailedSendingTestPattern();
        // A message appears only if the model names projectors that failed; otherwise the failure
        // goes no further than RunCatch.
        if (!lost.empty())
            reportDeviceMessage(QString::fromStdWString(DeviceException::DEVICE_LOST_CONNECTION_WARNING(lost)));
    }
}
