#pragma once

#include "PlyraControl/Export.h"
#include <memory>
#include <string>
#include <utility>

struct lua_State;

/// One Lua interpreter loaded with a projection script. The script defines the global
/// functions "channelToDegrees"(u, v) -> h, w and "degreesToChannel"(h, w) -> u, v; both are
/// kept in the registry when the script has run, so later changes to the globals do not
/// redirect the calls. The interpreter opens only the base, math, string and table libraries,
/// without dofile, loadfile, load and loadstring, so a script cannot reach files or programs,
/// and a script that runs longer than the instruction budget stops with a Lua error.
/// Thread rule: one thread at a time per runner (the scripted model lends runners out).
class PLYRACONTROL_EXPORT ProjectionModelScriptRunner {
public:
    /// The number of Lua instructions one call (or the script's first run) may take.
    static constexpr long kInstructionBudget = 10'000'000;

    /// Loads and runs the script, then calls both functions once as a self test. Any failure
    /// raises HalvaneException with Lua's message.
    explicit ProjectionModelScriptRunner(const std::wstring& scriptText);
    ProjectionModelScriptRunner(const ProjectionModelScriptRunner&) = delete;
    ProjectionModelScriptRunner& operator=(const ProjectionModelScriptRunner&) = delete;
    ~ProjectionModelScriptRunner();

    /// Picture fractions to degrees; false (output untouched) unless the script answers two
    /// numbers. A Lua error raises HalvaneException; the runner stays usable.
    bool channelToDegrees(double u, double v, std::pair<double, double>& degrees);
    /// Degrees to picture fractions; as channelToDegrees.
    bool degreesToChannel(double h, double w, std::pair<double, double>& channel);

    /// The number of values on the Lua stack (zero between calls).
    int stackDepth() const;
    const std::wstring& getScriptText() const { return m_scriptText; }

private:
    struct StateCloser {
        void operator()(lua_State* state) const;
    };

    bool call(const void* key, double a, double b, std::pair<double, double>& out);
    [[noreturn]] void raiseLuaError();

    std::unique_ptr<lua_State, StateCloser> m_luaState;
    std::wstring m_scriptText;
    long m_instructionsLeft = kInstructionBudget;

    friend struct ScriptRunnerHook;
};
