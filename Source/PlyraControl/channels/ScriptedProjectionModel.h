#pragma once

#include "PlyraControl/Export.h"
#include "PlyraControl/channels/ProjectionModel.h"
#include "PlyraControl/channels/ProjectionModelScriptRunner.h"
#include "PlyraControl/channels/Viewport.h"
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

/// A projection model whose lens law is a Lua script: "channelToDegrees"(u, v) gives the
/// horizontal and vertical viewing angles in degrees of a picture position in fractions
/// (u right, v down), so that the local direction is (tan h, 1, tan w); "degreesToChannel"
/// is its inverse. The pose comes from the viewport.
/// A script that a runner stops (it ran past its instruction budget or its memory cap) stops
/// the model: calls in progress on other runners stop at their next hook call, and every
/// later call raises the first stop's text at once, until the model is assigned a script.
/// Thread rule: the mappings may run on many threads at once; each call borrows a runner of
/// its own from a pool guarded by one lock, which is held only to take or give back a runner:
/// a new runner (whose script runs once) is made outside it. The pool grows to the most calls
/// in progress at one time. Assignment must not run while the model is in use.
class PLYRACONTROL_EXPORT ScriptedProjectionModel : public ProjectionModel {
public:
    /// Loads one runner at once: a script that does not load or run raises HalvaneException
    /// with Lua's message. The file name is only kept.
    ScriptedProjectionModel(Viewport viewport, const std::wstring& script, const std::wstring& filename);
    ScriptedProjectionModel(const ScriptedProjectionModel& other);
    ScriptedProjectionModel& operator=(const ScriptedProjectionModel& other);
    ~ScriptedProjectionModel() override;

    /// False when the script does not answer two numbers; a Lua error raises HalvaneException.
    bool mapChannelToHeading(const Point<double, 2>& channel, Point<double, 3>& heading) override;
    /// False at or behind the eye plane or when the script does not answer two numbers; no
    /// range test, so a script that extrapolates gives positions outside the picture.
    bool mapGlobalToChannel(const Point<double, 3>& point, Point<int, 2>& channel) override;
    const Viewport& getViewport() const override { return m_viewport; }
    std::wstring getProjectionMapFilename() const override { return m_projectionMapFilename; }
    std::wstring getProjectionMapScript() const override { return m_projectionMapScript; }

    /// The number of idle runners in the pool.
    std::size_t getPooledRunnerCount() const;
    /// The text of the stop that stopped the model; empty while it is not stopped.
    std::wstring getStopText() const;

protected:
    /// Makes a runner loaded with the script; called without the pool's lock, so that other
    /// calls go on meanwhile. The constructors prime the pool with this class's own version.
    virtual std::unique_ptr<ProjectionModelScriptRunner> createRunner() const;
    /// The options every runner of the model is made with.
    ProjectionModelScriptRunner::Options runnerOptions() const;
    /// Lends a runner: the last pooled one, else a new one (made outside the lock).
    std::unique_ptr<ProjectionModelScriptRunner> getRunner();
    /// Gives a lent runner back to the pool.
    void returnRunner(std::unique_ptr<ProjectionModelScriptRunner> runner);

private:
    template <typename Mapping>
    bool withRunner(const Mapping& mapping);
    void primePool();
    [[noreturn]] void raiseStop();
    bool mapChannelToHeading(ProjectionModelScriptRunner& runner, const Point<double, 2>& channel,
                             Point<double, 3>& heading) const;
    bool mapGlobalToChannel(ProjectionModelScriptRunner& runner, const Point<double, 3>& point,
                            Point<int, 2>& channel) const;

    Viewport m_viewport;
    std::wstring m_projectionMapFilename;
    std::wstring m_projectionMapScript;
    std::size_t m_memoryLimit;  // read from the developer setting once, at construction
    mutable std::mutex m_runnerLock;
    std::vector<std::unique_ptr<ProjectionModelScriptRunner>> m_runners;  // guarded by m_runnerLock
    std::atomic<bool> m_stopped{false};  // set once m_stopText holds the first stop's text
    std::wstring m_stopText;             // guarded by m_runnerLock
};
