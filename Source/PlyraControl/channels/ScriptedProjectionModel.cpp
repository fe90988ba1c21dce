/*
 * Maps between a projector's channel pixels and directions or world points by asking a script for
 * the angles. Each public mapping borrows a script runner from a mutex-guarded pool, does the
 * viewport geometry around the script call and puts the runner back, also when an exception passes
 * through. Concurrent calls therefore work on separate runners. Once a runner stops for a reason
 * other than a request, the model keeps that text and refuses further mappings until it is
 * assigned anew.
 */
#include "PlyraControl/channels/ScriptedProjectionModel.h"

#include "Common/HalvaneException.h"
#include "Common/RotationMatrix.h"
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

ScriptedProjectionModel::ScriptedProjectionModel(Viewport viewport, const std::wstring& script,
                                                 const std::wstring& filename)
    : m_viewport(std::move(viewport)), m_projectionMapFilename(filename), m_projectionMapScript(script),
      m_memoryLimit(ProjectionModelScriptRunner::memoryLimitFromSettings()) {
    primePool();
}

// Pooled runners and the stop state are not copied: a runner's options hold the address of its own
// model's m_stopped, so the copy builds its own.
ScriptedProjectionModel::ScriptedProjectionModel(const ScriptedProjectionModel& other)
    : ProjectionModel(other), m_viewport(other.m_viewport), m_projectionMapFilename(other.m_projectionMapFilename),
      m_projectionMapScript(other.m_projectionMapScript), m_memoryLimit(other.m_memoryLimit) {
    primePool();
}

ScriptedProjectionModel& ScriptedProjectionModel::operator=(const ScriptedProjectionModel& other) {
    if (this == &other)
        return *this;
    // These members are written without the lock, so no mapping may run on this object meanwhile.
    // A runner still on loan would also come back to the pool with the old script.
    m_viewport = other.m_viewport;
    m_projectionMapFilename = other.m_projectionMapFilename;
    m_projectionMapScript = other.m_projectionMapScript;
    m_memoryLimit = other.m_memoryLimit;
    {
        // The pooled runners were built from the previous script and must go before the pool is
        // primed again.
        std::lock_guard<std::mutex> lock(m_runnerLock);
        while (!m_runners.empty())
            m_runners.pop_back();
        m_stopText.clear();
        m_stopped.store(false, std::memory_order_release);
    }
    primePool();
    return *this;
}

ScriptedProjectionModel::~ScriptedProjectionModel() {
    std::lock_guard<std::mutex> lock(m_runnerLock);
    while (!m_runners.empty())
        m_runners.pop_back();
}

std::size_t ScriptedProjectionModel::getPooledRunnerCount() const {
    std::lock_guard<std::mutex> lock(m_runnerLock);
    return m_runners.size();
}

std::wstring ScriptedProjectionModel::getStopText() const {
    std::lock_guard<std::mutex> lock(m_runnerLock);
    return m_stopText;
}

ProjectionModelScriptRunner::Options ScriptedProjectionModel::runnerOptions() const {
    ProjectionModelScriptRunner::Options options;
    options.scriptName = m_projectionMapFilename;
    options.memoryLimit = m_memoryLimit;
    options.stopRequest = &m_stopped;
    return options;
}

std::unique_ptr<ProjectionModelScriptRunner> ScriptedProjectionModel::createRunner() const {
    return std::make_unique<ProjectionModelScriptRunner>(m_projectionMapScript, runnerOptions());
}

// Builds one runner up front, so an exception from building it leaves the constructor or
// assignment rather than the first mapping.
void ScriptedProjectionModel::primePool() {
    returnRunner(ScriptedProjectionModel::createRunner());
}

std::unique_ptr<ProjectionModelScriptRunner> ScriptedProjectionModel::getRunner() {
    {
        std::lock_guard<std::mutex> lock(m_runnerLock);
        if (!m_runners.empty()) {
            std::unique_ptr<ProjectionModelScriptRunner> runner = std::move(m_runners.back());
            m_runners.pop_back();
            return runner;
        }
    }
    // Built outside the lock, so other threads can use the pool meanwhile. The pool grows to the
    // largest number of runners on loan at once.
    return createRunner();
}

void ScriptedProjectionModel::returnRunner(std::unique_ptr<ProjectionModelScriptRunner> runner) {
    if (!runner)
        return;
    std::lock_guard<std::mutex> lock(m_runnerLock);
    m_runners.push_back(std::move(runner));
}

void ScriptedProjectionModel::raiseStop() {
    std::wstring text;
    {
        std::lock_guard<std::mutex> lock(m_runnerLock);
        text = m_stopText;
    }
    HALVANE_THROW(HalvaneException, text);
}

template <typename Mapping>
bool ScriptedProjectionModel::withRunner(const Mapping& mapping) {
    if (m_stopped.load(std::memory_order_acquire))
        raiseStop();
    std::unique_ptr<ProjectionModelScriptRunner> runner = getRunner();
    using Stop = ProjectionModelScriptRunner::Stop;
    bool answered = false;
    try {
        answered = mapping(*runner);
    } catch (const HalvaneException& e) {
        // Read the stop before the runner is moved back; afterwards the pointer is null and
        // another thread may be using the runner.
        const Stop stop = runner->getLastStop();
        returnRunner(std::move(runner));
        // An exception without a stop concerns this call only; the model stays usable.
        if (stop == Stop::None)
            throw;
        // The first stop's text stands for the model; a requested stop raises that text too.
        if (stop != Stop::Requested) {
            std::lock_guard<std::mutex> lock(m_runnerLock);
            // Relaxed order is enough because the flag is only written under this lock. If two
            // threads stop together, the second finds it set and raises the first one's text.
            if (!m_stopped.load(std::memory_order_relaxed)) {
                m_stopText = e.getMessage();
                m_stopped.store(true, std::memory_order_release);
            }
        }
        raiseStop();
    } catch (...) {
        returnRunner(std::move(runner));
        throw;
    }
    returnRunner(std::move(runner));
    return answered;
}

bool ScriptedProjectionModel::mapChannelToHeading(const Point<double, 2>& channel, Point<double, 3>& heading) {
    return withRunner(
        [&](ProjectionModelScriptRunner& runner) { return mapChannelToHeading(runner, channel, heading); });
}

bool ScriptedProjectionModel::mapGlobalToChannel(const Point<double, 3>& point, Point<int, 2>& channel) {
    return withRunner([&](ProjectionModelScriptRunner& runner) { return mapGlobalToChannel(runner, point, channel); });
}

bool ScriptedProjectionModel::mapChannelToHeading(ProjectionModelScriptRunner& runner, const Point<double, 2>& channel,
                                                  Point<double, 3>& heading) const {
    const double u = channel.x / m_viewport.getWidth();
    const double v = channel.y / m_viewport.getHeight();
    std::pair<double, double> degrees;
    if (!runner.channelToDegrees(u, v, degrees))
        return false;
    // The y part is fixed at 1, so the heading is not normalised: angles (45, 0) give about (1, 1,
    // 0) before rotation.
    const Point<double, 3> local{std::tan(degrees.first * kPi / 180.0), 1.0, std::tan(degrees.second * kPi / 180.0)};
    heading = Common::multiply(m_viewport.getRotation(), local);
    return true;
}

bool ScriptedProjectionModel::mapGlobalToChannel(ProjectionModelScriptRunner& runner, const Point<double, 3>& point,
                                                 Point<int, 2>& channel) const {
    const Point<double, 3> local = Common::multiply(m_viewport.getInverseRotation(), point - m_viewport.getPosition());
    // Rejects points beside or behind the projector. Without this, local (-1, -1, 0) would give 45
    // degrees, just like (1, 1, 0), and y = 0 would divide by zero.
    if (local.y <= 1e-6)
        return false;
    const double h = std::atan(local.x / local.y) * 180.0 / kPi;
    const double w = std::atan(local.z / local.y) * 180.0 / kPi;
    std::pair<double, double> fractions;
    if (!runner.degreesToChannel(h, w, fractions))
        return false;
    // Fractions are not clamped: 0.5 of a width of 1000 gives 500, and 1.5 gives 1500, outside the
    // picture.
    channel = {doubleToInt(m_viewport.getWidth() * fractions.first),
               doubleToInt(m_viewport.getHeight() * fractions.second)};
    return true;
}
