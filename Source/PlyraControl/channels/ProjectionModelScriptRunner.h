#pragma once

#include "PlyraControl/Export.h"
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>

struct lua_State;

/// One Lua interpreter loaded with a projection script. The script defines the global
/// functions "channelToDegrees"(u, v) -> h, w and "degreesToChannel"(h, w) -> u, v; both are
/// kept in the registry when the script has run, so later changes to the globals do not
/// redirect the calls. The interpreter opens the base (with coroutines), math, string and table
/// libraries, without dofile, loadfile and newproxy, so a script cannot reach files or
/// programs; load and loadstring take Lua text only, never a precompiled chunk, which Lua does
/// not check.
///
/// A script cannot hang or exhaust its caller: every run (the first one and each call) may
/// take kInstructionBudget instructions, counted by a hook; once they are spent the hook raises
/// again at every further instruction of every coroutine, so no pcall keeps the script going.
/// Work that library functions do in C, out of the hook's reach, is charged to the same budget
/// before it runs: the pattern functions (ScriptPatterns) per step, load and loadstring per
/// byte of text, table.sort n * ceil(log2 n) for n elements, table.insert and table.remove per
/// element they move, collectgarbage (but for "count") per byte the interpreter holds; and
/// string.rep of an empty string answers it at once, whatever the count.
/// Its memory is capped (the developer setting projectionScriptMemoryLimitMiB, 64 by default).
/// Some work costs few instructions but time that grows with the size of a string (a
/// concatenation or string.upper whose result equals a live string, so nothing is allocated
/// either); so the processor time of each run (as for the budget: the first run and each call)
/// is bounded too (the developer setting projectionScriptTimeLimitMs, kDefaultTimeLimitMs by
/// default). The time is checked by the hook, by every charge that brings the steps since the
/// last check to the hook's interval (a single charge of kHookInterval steps or more is
/// checked before its work), and by the allocator once per MiB allocated, which past the limit
/// refuses every allocation; a run that the allocator stopped fails even if the script ends
/// before the hook raises the stop, as it may have caught the refusals. A check reads the
/// cheap coarse clock of real time; the thread's processor clock (a system call) is read only
/// once that clock allows that the run is past its limit, since a thread's processor time
/// never grows faster than real time. The run's time starts at its first check (after at
/// most kHookInterval instructions, so that short calls read no clock at all); the real time
/// up to the first reading of the processor clock, a step or two of the coarse clock later,
/// counts in full. The hook's interval shrinks (down to every instruction) while checks come
/// further apart than a step of the coarse clock, and grows back to kHookInterval while they
/// come closer. So a run ends within its time limit plus a step or two of the coarse clock
/// and the time of the one operation that crosses the limit (a Lua operation on the largest
/// string the memory cap allows takes some tens of milliseconds).
/// A stopped run raises HalvaneException with a text that names the script and the reason.
/// Thread rule: one thread at a time per runner (the scripted model lends runners out); only
/// the stop request is read from other threads.
class PLYRACONTROL_EXPORT ProjectionModelScriptRunner {
public:
    /// The number of Lua instructions one call (or the script's first run) may take.
    static constexpr long kInstructionBudget = 10'000'000;
    /// The hook counts instructions in steps of at most this many.
    static constexpr int kHookInterval = 100;
    /// The memory cap when the developer setting does not give one, in MiB.
    static constexpr int kDefaultMemoryLimitMiB = 64;
    /// The processor time one run may take when the developer setting does not give one, in
    /// ms. A sound script's call takes microseconds; 10 million instructions take well under a
    /// second even in a sanitizer build, so the instruction budget still ends a plain endless
    /// loop first.
    static constexpr int kDefaultTimeLimitMs = 5000;

    /// Why the last run ended before its end.
    enum class Stop { None, InstructionBudget, TimeLimit, MemoryLimit, Requested };

    /// Reads the processor time the calling thread has used.
    using CpuClock = std::function<std::chrono::nanoseconds()>;

    struct Options {
        /// Names the script in messages (the file it came from); empty: "projection map".
        std::wstring scriptName;
        long instructionBudget = kInstructionBudget;
        /// Bytes the interpreter may hold at once (at least 1 MiB is granted).
        std::size_t memoryLimit = memoryLimitFromSettings();
        /// When another thread sets it, a run stops at its next hook call (borrowed; may be null).
        const std::atomic<bool>* stopRequest = nullptr;
        /// The processor time one run may take (at least 1 ms is granted).
        std::chrono::milliseconds timeLimit = timeLimitFromSettings();
        /// The clock the time limit is measured with; empty: threadCpuTime.
        CpuClock cpuClock;
        /// A cheap clock that never runs slower than cpuClock, read at every check, and the
        /// step in which it moves; cpuClock is read only when this clock allows that the run
        /// is past its limit. Empty: with the default cpuClock, the coarse monotonic clock;
        /// with another cpuClock, none (every check reads cpuClock, and the first starts the
        /// run's time).
        CpuClock boundClock;
        std::chrono::nanoseconds boundClockStep{0};
    };

    /// The memory cap of the developer setting, in bytes.
    static std::size_t memoryLimitFromSettings();
    /// The time limit of the developer setting.
    static std::chrono::milliseconds timeLimitFromSettings();
    /// The processor time the calling thread has used (CLOCK_THREAD_CPUTIME_ID).
    static std::chrono::nanoseconds threadCpuTime();

    /// Loads and runs the script, then calls both functions once as a self test. Any failure
    /// raises HalvaneException with Lua's message (or the stop's text).
    ProjectionModelScriptRunner(const std::wstring& scriptText, Options options);
    /// As above, with the default options.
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
    /// The name messages give the script.
    const std::wstring& getScriptName() const { return m_scriptName; }
    /// The instructions the hook counted in the last run (the first run or the last call).
    long getCountedInstructions() const;
    /// Why the last run was stopped (None when it ended by itself or with a Lua error).
    Stop getLastStop() const;
    /// Bytes the interpreter holds now.
    std::size_t getMemoryInUse() const;

    struct Sandbox;

private:
    struct StateCloser {
        void operator()(lua_State* state) const;
    };

    void beginRun();
    bool call(const void* key, double a, double b, std::pair<double, double>& out);
    void raiseIfStopped();
    [[noreturn]] void raiseLuaError(int status);

    std::unique_ptr<Sandbox> m_sandbox;  // outlives the state: it holds the allocator's account
    std::unique_ptr<lua_State, StateCloser> m_luaState;
    std::wstring m_scriptText;
    std::wstring m_scriptName;
};
