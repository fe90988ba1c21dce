#include "PlyraControl/channels/ScriptedProjectionModel.h"

#include "Common/RotationMatrix.h"
#include <cmath>
#include <functional>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Gives the borrowed runner back however the call ends.
class RunnerLoan {
public:
    RunnerLoan(ProjectionModelScriptRunner* runner, std::function<void(ProjectionModelScriptRunner*)> giveBack)
        : m_runner(runner), m_giveBack(std::move(giveBack)) {}
    RunnerLoan(const RunnerLoan&) = delete;
    RunnerLoan& operator=(const RunnerLoan&) = delete;
    ~RunnerLoan() { m_giveBack(m_runner); }
    ProjectionModelScriptRunner& operator*() const { return *m_runner; }

private:
    ProjectionModelScriptRunner* m_runner;
    std::function<void(ProjectionModelScriptRunner*)> m_giveBack;
};

}  // namespace

ScriptedProjectionModel::ScriptedProjectionModel(Viewport viewport, const std::wstring& script,
                                                 const std::wstring& filename)
    : m_viewport(std::move(viewport)), m_projectionMapFilename(filename), m_projectionMapScript(script) {
    primePool();
}

ScriptedProjectionModel::ScriptedProjectionModel(const ScriptedProjectionModel& other)
    : ProjectionModel(other), m_viewport(other.m_viewport), m_projectionMapFilename(other.m_projectionMapFilename),
      m_projectionMapScript(other.m_projectionMapScript) {
    primePool();
}

ScriptedProjectionModel& ScriptedProjectionModel::operator=(const ScriptedProjectionModel& other) {
    if (this == &other)
        return *this;
    m_viewport = other.m_viewport;
    m_projectionMapFilename = other.m_projectionMapFilename;
    m_projectionMapScript = other.m_projectionMapScript;
    {
        std::lock_guard<std::mutex> lock(m_runnerLock);
        while (!m_runners.empty())
            m_runners.pop_back();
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

void ScriptedProjectionModel::primePool() {
    returnRunner(getRunner());
}

ProjectionModelScriptRunner* ScriptedProjectionModel::getRunner() {
    std::lock_guard<std::mutex> lock(m_runnerLock);
    if (m_runners.empty())
        return new ProjectionModelScriptRunner(std::wstring(m_projectionMapScript));
    ProjectionModelScriptRunner* runner = m_runners.back().release();
    m_runners.pop_back();
    return runner;
}

void ScriptedProjectionModel::returnRunner(ProjectionModelScriptRunner* runner) {
    std::lock_guard<std::mutex> lock(m_runnerLock);
    m_runners.emplace_back(runner);
}

bool ScriptedProjectionModel::mapChannelToHeading(const Point<double, 2>& channel, Point<double, 3>& heading) {
    RunnerLoan runner(getRunner(), [this](ProjectionModelScriptRunner* r) { returnRunner(r); });
    return mapChannelToHeading(*runner, channel, heading);
}

bool ScriptedProjectionModel::mapGlobalToChannel(const Point<double, 3>& point, Point<int, 2>& channel) {
    RunnerLoan runner(getRunner(), [this](ProjectionModelScriptRunner* r) { returnRunner(r); });
    return mapGlobalToChannel(*runner, point, channel);
}

bool ScriptedProjectionModel::mapChannelToHeading(ProjectionModelScriptRunner& runner, const Point<double, 2>& channel,
                                                  Point<double, 3>& heading) const {
    const double u = channel.x / m_viewport.getWidth();
    const double v = channel.y / m_viewport.getHeight();
    std::pair<double, double> degrees;
    if (!runner.channelToDegrees(u, v, degrees))
        return false;
    const Point<double, 3> local{std::tan(degrees.first * kPi / 180.0), 1.0, std::tan(degrees.second * kPi / 180.0)};
    heading = Common::multiply(m_viewport.getRotation(), local);
    return true;
}

bool ScriptedProjectionModel::mapGlobalToChannel(ProjectionModelScriptRunner& runner, const Point<double, 3>& point,
                                                 Point<int, 2>& channel) const {
    const Point<double, 3> local = Common::multiply(m_viewport.getInverseRotation(), point - m_viewport.getPosition());
    if (local.y <= 1e-6)
        return false;
    const double h = std::atan(local.x / local.y) * 180.0 / kPi;
    const double w = std::atan(local.z / local.y) * 180.0 / kPi;
    std::pair<double, double> fractions;
    if (!runner.degreesToChannel(h, w, fractions))
        return false;
    channel = {doubleToInt(m_viewport.getWidth() * fractions.first),
               doubleToInt(m_viewport.getHeight() * fractions.second)};
    return true;
}
