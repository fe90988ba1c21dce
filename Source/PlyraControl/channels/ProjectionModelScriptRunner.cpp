#include "PlyraControl/channels/ProjectionModelScriptRunner.h"

#include "PlyraControl/channels/ScriptPatterns.h"
#include "devflags/DeveloperSettings.h"
#include "Common/HalvaneException.h"
#include "Common/Utf.h"
#include <lua.hpp>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Registry keys: the addresses of these objects.
const char kChannelToDegreesKey = 0;
const char kDegreesToChannelKey = 0;
const char kStopMessageKey = 0;

const DeveloperSettings::Integer projectionScriptMemoryLimitMiB("projectionScriptMemoryLimitMiB",
                                                                ProjectionModelScriptRunner::kDefaultMemoryLimitMiB);

const DeveloperSettings::Integer projectionScriptTimeLimitMs("projectionScriptTimeLimitMs",
                                                             ProjectionModelScriptRunner::kDefaultTimeLimitMs);

constexpr std::size_t kMiB = 1024 * 1024;
constexpr std::chrono::milliseconds kLeastTimeLimit{1};
constexpr std::size_t kLeastMemoryLimit = kMiB;
// A check interval that takes a millisecond or more is a slow one, however fine the clock.
constexpr std::chrono::milliseconds kLeastPaceStep{1};
// A time limit of fewer steps of the bound clock than this reads the processor clock at the
// run's first check.
constexpr int kLeastBoundedLimitSteps = 32;

// The text Lua reports for a failed allocation; Lua keeps it interned for the state's life,
// so pushing it allocates nothing.
constexpr const char* kMemoryMessage = "not enough memory";
constexpr const char* kBinaryChunkMessage = "binary chunks are refused: only Lua text can be loaded";

}  // namespace

// The state the allocator, the hook, the pattern functions and the guarded library functions
// share; the first two find it through the allocator's user data, the pattern functions as
// their step account.
struct ProjectionModelScriptRunner::Sandbox final : ScriptPatterns::StepAccount {
    // How far apart the last two checks of the time were, by the bound clock.
    enum class Pace { Unknown, Close, Even, Far };

    // The processor time of one run. Reading the thread's processor clock is a system call, so
    // when there is a bound clock (cheap, and never slower than the processor clock) a check
    // reads it first and reads the processor clock only when the bound clock allows that the
    // run is past its limit.
    struct RunClock {
        CpuClock cpu;
        CpuClock bound;  // may be empty: then every check reads cpu
        std::chrono::nanoseconds step{0};
        std::chrono::nanoseconds limit{0};

        bool started = false;
        bool anchored = false;  // cpuStart is known
        std::chrono::nanoseconds boundFirst{0};
        std::chrono::nanoseconds boundAtLastCheck{0};
        std::chrono::nanoseconds boundAtCpuRead{0};
        std::chrono::nanoseconds cpuStart{0};
        std::chrono::nanoseconds cpuRead{0};
        Pace pace = Pace::Unknown;

        void begin() {
            started = false;
            anchored = false;
            pace = Pace::Unknown;
        }

        // The step of the pace; a fine bound clock still counts in milliseconds, as a slow
        // interval is one of milliseconds.
        std::chrono::nanoseconds paceStep() const { return std::max(step, std::chrono::nanoseconds(kLeastPaceStep)); }

        void readCpu(std::chrono::nanoseconds boundNow) {
            cpuRead = cpu();
            boundAtCpuRead = boundNow;
        }

        // Whether the run has used more than its limit. The run's time starts at its first check.
        bool isPastLimit() {
            if (!bound) {
                const std::chrono::nanoseconds now = cpu();
                if (!started) {
                    started = true;
                    cpuStart = now;
                    return false;
                }
                return now - cpuStart > limit;
            }
            const std::chrono::nanoseconds now = bound();
            if (!started) {
                started = true;
                boundFirst = boundAtLastCheck = now;
                pace = Pace::Unknown;
                // A short limit cannot spare the steps of the bound clock that a later first
                // reading would have to count: it reads the processor clock at once.
                if (limit < kLeastBoundedLimitSteps * paceStep()) {
                    readCpu(now);
                    cpuStart = cpuRead;
                    anchored = true;
                }
                return false;
            }
            const std::chrono::nanoseconds sinceCheck = now - boundAtLastCheck;
            boundAtLastCheck = now;
            pace = sinceCheck < paceStep() ? Pace::Close : sinceCheck >= 2 * paceStep() ? Pace::Far : Pace::Even;
            if (!anchored) {
                // Less than a step since the first check, and the limit is many steps.
                if (now == boundFirst)
                    return false;
                // The processor time since the first check is at most the bound clock's time
                // since then plus one step: all of it counts.
                readCpu(now);
                cpuStart = cpuRead - (now - boundFirst + step);
                anchored = true;
                return cpuRead - cpuStart > limit;
            }
            // The processor time now is at most that of the last reading plus the bound clock's
            // time since then (one step more for its rounding, and a little for the clocks'
            // different rates).
            const std::chrono::nanoseconds sinceRead = now - boundAtCpuRead;
            if (cpuRead - cpuStart + sinceRead + sinceRead / 1024 + step <= limit)
                return false;
            readCpu(now);
            return cpuRead - cpuStart > limit;
        }
    };

    std::size_t memoryLimit = 0;
    std::size_t memoryInUse = 0;
    bool memoryRefused = false;
    std::size_t bytesSinceClockRead = 0;

    long instructionBudget = 0;
    long instructionsLeft = 0;
    long instructionsCounted = 0;
    Stop stop = Stop::None;
    const std::atomic<bool>* stopRequest = nullptr;

    RunClock clock;
    // The hook's interval in this run, and the steps booked since the time was last checked.
    int hookCount = kHookInterval;
    long stepsSinceClockRead = 0;

    lua_State* mainState = nullptr;

    static Sandbox& of(lua_State* state) {
        void* data = nullptr;
        lua_getallocf(state, &data);
        return *static_cast<Sandbox*>(data);
    }

    // Lua's allocation function, with a cap on the bytes held at once. Lua 5.1 passes the old
    // size of every block (0 for a new one). Growing is refused once the run has to stop, and
    // the time is checked once per MiB grown; shrinking and freeing always succeed.
    static void* allocate(void* data, void* block, std::size_t oldSize, std::size_t newSize) {
        Sandbox& sandbox = *static_cast<Sandbox*>(data);
        if (newSize == 0) {
            std::free(block);
            sandbox.memoryInUse -= oldSize;
            return nullptr;
        }
        if (newSize > oldSize) {
            if (sandbox.stop != Stop::None)
                return nullptr;
            if (newSize - oldSize > sandbox.memoryLimit - sandbox.memoryInUse) {
                sandbox.memoryRefused = true;
                return nullptr;
            }
            sandbox.bytesSinceClockRead += newSize - oldSize;
            if (sandbox.bytesSinceClockRead >= kMiB) {
                sandbox.bytesSinceClockRead = 0;
                if (sandbox.clock.isPastLimit()) {
                    // The hook raises the stop at the next instruction of the main state (of
                    // a coroutine at its next hook call).
                    sandbox.stop = Stop::TimeLimit;
                    if (sandbox.mainState != nullptr)
                        lua_sethook(sandbox.mainState, &onCount, LUA_MASKCOUNT, 1);
                    return nullptr;
                }
            }
        }
        void* grown = std::realloc(block, newSize);
        if (grown == nullptr) {
            sandbox.memoryRefused = true;
            return nullptr;
        }
        sandbox.memoryInUse = sandbox.memoryInUse - oldSize + newSize;
        return grown;
    }

    // The count hook. Once the run has to stop it raises at every instruction of the state it
    // runs in and of the main state (a new coroutine takes its hook from the state that makes
    // it), so a pcall that catches the error cannot keep the script going.
    static void onCount(lua_State* state, lua_Debug*) {
        Sandbox& sandbox = of(state);
        const int interval = lua_gethookcount(state);
        sandbox.instructionsCounted += interval;
        if (sandbox.stop == Stop::None) {
            sandbox.instructionsLeft -= interval;
            if (!sandbox.mustStop(true)) {
                sandbox.pace();
                // A coroutine left armed by an earlier stopped run, or made at another pace,
                // goes to the run's interval.
                if (interval != sandbox.hookCount)
                    lua_sethook(state, &onCount, LUA_MASKCOUNT, sandbox.hookCount);
                return;
            }
        }
        sandbox.raiseStop(state);
    }

    // Checks come about one step of the bound clock apart: the interval shrinks while they
    // come further apart (an instruction or a library call that takes long) and grows back
    // while they come closer.
    void pace() {
        if (clock.pace == Pace::Far)
            hookCount = std::max(1, hookCount / 4);
        else if (clock.pace == Pace::Close)
            hookCount = std::min(kHookInterval, hookCount * 2);
    }

    // Steps of C work, where the hook does not reach, count as instructions.
    long stepsLeft(lua_State*) override { return stop == Stop::None ? std::max(instructionsLeft, 0L) : 0; }
    void charge(lua_State* state, long steps) override {
        instructionsCounted += steps;
        if (stop == Stop::None) {
            instructionsLeft -= steps;
            stepsSinceClockRead += steps;
            const bool readClock = stepsSinceClockRead >= hookCount;
            if (readClock)
                stepsSinceClockRead = 0;
            if (!mustStop(readClock))
                return;
        }
        raiseStop(state);
    }

    // Books work that is yet to run, of `steps` steps however large; work past the budget
    // does not run, so no more than one step past it is booked.
    void chargeAhead(lua_State* state, double steps) {
        const double bookable = static_cast<double>(stepsLeft(state)) + 1.0;
        charge(state, static_cast<long>(std::max(0.0, std::min(steps, bookable))));
    }

    // Whether the run has to stop now; notes why. The time is checked only when asked.
    bool mustStop(bool checkTime) {
        if (instructionsLeft < 0)
            stop = Stop::InstructionBudget;
        else if (checkTime && clock.isPastLimit())
            stop = Stop::TimeLimit;
        else if (stopRequest != nullptr && stopRequest->load(std::memory_order_relaxed))
            stop = Stop::Requested;
        return stop != Stop::None;
    }

    // Arms the hook at every instruction and raises. The error value is a string made before
    // the script ran: raising it allocates nothing, also at the cap.
    void raiseStop(lua_State* state) {
        lua_sethook(state, &onCount, LUA_MASKCOUNT, 1);
        if (state != mainState)
            lua_sethook(mainState, &onCount, LUA_MASKCOUNT, 1);
        lua_pushlightuserdata(state, const_cast<char*>(&kStopMessageKey));
        lua_rawget(state, LUA_REGISTRYINDEX);
        lua_error(state);
    }
};

namespace {

using Sandbox = ProjectionModelScriptRunner::Sandbox;

bool isBinaryChunk(const char* text, std::size_t size) {
    return size > 0 && text[0] == LUA_SIGNATURE[0];
}

// load's and loadstring's answer: the function, or nil and the message.
int loadResult(lua_State* state, int status) {
    if (status == 0)
        return 1;
    lua_pushnil(state);
    lua_insert(state, -2);
    return 2;
}

int refuseBinaryChunk(lua_State* state) {
    lua_pushnil(state);
    lua_pushstring(state, kBinaryChunkMessage);
    return 2;
}

int loadText(lua_State* state, const char* defaultName) {
    std::size_t size = 0;
    const char* text = luaL_checklstring(state, 1, &size);
    const char* name = luaL_optstring(state, 2, defaultName != nullptr ? defaultName : text);
    if (isBinaryChunk(text, size))
        return refuseBinaryChunk(state);
    // Reading the text allocates little (a text of blanks nothing at all): it is charged.
    Sandbox::of(state).chargeAhead(state, static_cast<double>(size));
    return loadResult(state, luaL_loadbuffer(state, text, size, name));
}

// loadstring(text [, name]), refusing precompiled chunks.
int guardedLoadstring(lua_State* state) {
    return loadText(state, nullptr);
}

struct PieceReader {
    bool started = false;
    bool refused = false;
};

// Hands load's pieces to Lua as its own reader does; the first non-empty piece decides
// whether the chunk is text.
const char* readPiece(lua_State* state, void* data, std::size_t* size) {
    PieceReader& reader = *static_cast<PieceReader*>(data);
    luaL_checkstack(state, 2, "too many nested functions");
    lua_pushvalue(state, 1);
    lua_call(state, 0, 1);
    if (lua_isnil(state, -1)) {
        *size = 0;
        return nullptr;
    }
    if (!lua_isstring(state, -1))
        luaL_error(state, "reader function must return a string");
    lua_replace(state, 3);
    const char* piece = lua_tolstring(state, 3, size);
    if (!reader.started && *size > 0) {
        reader.started = true;
        if (isBinaryChunk(piece, *size)) {
            reader.refused = true;
            *size = 0;
            return nullptr;
        }
    }
    // Each piece is charged before Lua reads it; a stop raised here makes load answer nil and
    // the stop's text, and the next instruction raises it again.
    Sandbox::of(state).chargeAhead(state, static_cast<double>(*size));
    return piece;
}

// load(reader [, name]) as Lua 5.1 has it, and load(text [, name]) as later versions have it;
// both refuse precompiled chunks.
int guardedLoad(lua_State* state) {
    if (lua_type(state, 1) == LUA_TSTRING)
        return loadText(state, "=(load)");
    const char* name = luaL_optstring(state, 2, "=(load)");
    luaL_checktype(state, 1, LUA_TFUNCTION);
    lua_settop(state, 3);
    PieceReader reader;
    const int status = lua_load(state, &readPiece, &reader, name);
    if (reader.refused) {
        lua_pop(state, 1);
        return refuseBinaryChunk(state);
    }
    return loadResult(state, status);
}

// xpcall(f, handler) that calls the handler once the error has unwound, not at the place of
// the error: an error raised by the count hook arrives with hooks off, and a handler run
// there would not be counted.
int guardedXpcall(lua_State* state) {
    luaL_checkany(state, 2);
    lua_settop(state, 2);
    lua_insert(state, 1);  // handler, f
    const int status = lua_pcall(state, 0, LUA_MULTRET, 0);
    if (status == 0) {
        lua_pushboolean(state, 1);
        lua_replace(state, 1);
        return lua_gettop(state);
    }
    if (status == LUA_ERRRUN) {
        lua_pushvalue(state, 1);
        lua_insert(state, -2);  // handler, error
        if (lua_pcall(state, 1, 1, 0) != 0) {
            lua_pop(state, 1);
            lua_pushliteral(state, "error in error handling");
        }
    }
    lua_pushboolean(state, 0);
    lua_insert(state, -2);
    return 2;
}

// Calls the library's own function, kept as the first upvalue, with the arguments as given.
int callKept(lua_State* state) {
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
    return lua_gettop(state);
}

// string.rep that answers an empty string at once (Lua 5.1 loops count times over nothing,
// seconds for a large count, without an instruction or an allocation), and refuses a result
// larger than the memory left before it starts building it: Lua builds it a byte at a time and
// would spend seconds on the way to the cap.
int guardedRep(lua_State* state) {
    std::size_t size = 0;
    luaL_checklstring(state, 1, &size);
    const lua_Integer count = luaL_checkinteger(state, 2);
    if (size == 0 || count <= 0) {
        lua_pushliteral(state, "");
        return 1;
    }
    Sandbox& sandbox = Sandbox::of(state);
    if (static_cast<double>(size) * static_cast<double>(count) >
        static_cast<double>(sandbox.memoryLimit - sandbox.memoryInUse)) {
        sandbox.memoryRefused = true;
        lua_pushstring(state, kMemoryMessage);
        return lua_error(state);
    }
    return callKept(state);
}

// The table functions below move or compare elements in C, where the hook does not reach, and
// allocate nothing: each is charged before it runs, with the elements as Lua 5.1 counts them
// (the table's length, and positions as C ints).
int guardedSort(lua_State* state) {
    luaL_checktype(state, 1, LUA_TTABLE);
    const double n = static_cast<double>(lua_objlen(state, 1));
    if (n > 1)
        Sandbox::of(state).chargeAhead(state, n * std::ceil(std::log2(n)));
    return callKept(state);
}

// table.insert(t, pos, value) moves the elements from pos to the end up by one.
int guardedInsert(lua_State* state) {
    luaL_checktype(state, 1, LUA_TTABLE);
    if (lua_gettop(state) == 3 && lua_isnumber(state, 2)) {
        const double end = static_cast<double>(lua_objlen(state, 1)) + 1;
        const double pos = static_cast<int>(lua_tointeger(state, 2));
        if (pos < end)
            Sandbox::of(state).chargeAhead(state, end - pos);
    }
    return callKept(state);
}

// table.remove(t, pos) moves the elements after pos down by one.
int guardedRemove(lua_State* state) {
    luaL_checktype(state, 1, LUA_TTABLE);
    const double end = static_cast<double>(lua_objlen(state, 1));
    if (lua_isnumber(state, 2)) {
        const double pos = static_cast<int>(lua_tointeger(state, 2));
        if (pos >= 1 && pos < end)
            Sandbox::of(state).chargeAhead(state, end - pos);
    }
    return callKept(state);
}

// collectgarbage walks the whole heap in C; every option but "count" is charged a step per
// byte the interpreter holds.
int guardedCollectgarbage(lua_State* state) {
    const char* option = luaL_optstring(state, 1, "collect");
    if (std::strcmp(option, "count") != 0) {
        Sandbox& sandbox = Sandbox::of(state);
        sandbox.chargeAhead(state, static_cast<double>(sandbox.memoryInUse));
    }
    return callKept(state);
}

// Puts `function` in place of table[name] (the globals when `table` is null), with the
// function it replaces as its upvalue.
void guard(lua_State* state, const char* table, const char* name, lua_CFunction function) {
    if (table != nullptr)
        lua_getglobal(state, table);
    else
        lua_pushvalue(state, LUA_GLOBALSINDEX);
    lua_getfield(state, -1, name);
    lua_pushcclosure(state, function, 1);
    lua_setfield(state, -2, name);
    lua_pop(state, 1);
}

// Opens the libraries and puts the guards in place; run in protected mode.
int openSandbox(lua_State* state) {
    const std::pair<lua_CFunction, const char*> libraries[] = {{luaopen_base, ""},
                                                               {luaopen_math, LUA_MATHLIBNAME},
                                                               {luaopen_string, LUA_STRLIBNAME},
                                                               {luaopen_table, LUA_TABLIBNAME}};
    for (const auto& [open, name] : libraries) {
        lua_pushcfunction(state, open);
        lua_pushstring(state, name);
        lua_call(state, 1, 0);
    }
    // Files, and userdata with finalisers (which Lua runs with hooks off).
    for (const char* name : {"dofile", "loadfile", "newproxy"}) {
        lua_pushnil(state);
        lua_setglobal(state, name);
    }
    lua_register(state, "load", &guardedLoad);
    lua_register(state, "loadstring", &guardedLoadstring);
    lua_register(state, "xpcall", &guardedXpcall);
    guard(state, LUA_STRLIBNAME, "rep", &guardedRep);
    guard(state, LUA_TABLIBNAME, "sort", &guardedSort);
    guard(state, LUA_TABLIBNAME, "insert", &guardedInsert);
    guard(state, LUA_TABLIBNAME, "remove", &guardedRemove);
    guard(state, nullptr, "collectgarbage", &guardedCollectgarbage);
    ScriptPatterns::install(state, Sandbox::of(state));

    lua_pushlightuserdata(state, const_cast<char*>(&kStopMessageKey));
    lua_pushliteral(state, "the projection script was stopped");
    lua_rawset(state, LUA_REGISTRYINDEX);
    lua_settop(state, 0);
    return 0;
}

// Keeps the two functions in the registry; run in protected mode.
int keepFunctions(lua_State* state) {
    lua_pushlightuserdata(state, const_cast<char*>(&kChannelToDegreesKey));
    lua_getglobal(state, "channelToDegrees");
    lua_rawset(state, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(state, const_cast<char*>(&kDegreesToChannelKey));
    lua_getglobal(state, "degreesToChannel");
    lua_rawset(state, LUA_REGISTRYINDEX);
    lua_settop(state, 0);
    return 0;
}

std::wstring scriptLabel(const std::wstring& name) {
    return L"the projection script \"" + (name.empty() ? std::wstring(L"projection map") : name) + L"\"";
}

}  // namespace

std::size_t ProjectionModelScriptRunner::memoryLimitFromSettings() {
    const int mebibytes = projectionScriptMemoryLimitMiB.value();
    return mebibytes > 0 ? static_cast<std::size_t>(mebibytes) * kMiB : kDefaultMemoryLimitMiB * kMiB;
}

std::chrono::milliseconds ProjectionModelScriptRunner::timeLimitFromSettings() {
    const int milliseconds = projectionScriptTimeLimitMs.value();
    return std::chrono::milliseconds(milliseconds > 0 ? milliseconds : kDefaultTimeLimitMs);
}

std::chrono::nanoseconds ProjectionModelScriptRunner::threadCpuTime() {
    timespec time{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time) != 0)
        return std::chrono::nanoseconds(0);
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

namespace {

// The coarse monotonic clock: a few nanoseconds a reading, in steps of a scheduler tick.
std::chrono::nanoseconds coarseTime() {
    timespec time{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &time);
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

std::chrono::nanoseconds monotonicTime() {
    return std::chrono::steady_clock::now().time_since_epoch();
}

// Its step; zero where it cannot be had or is too coarse to bound a time limit with (then the
// monotonic clock, a few times dearer, bounds it).
std::chrono::nanoseconds coarseStep() {
    static const std::chrono::nanoseconds step = [] {
        timespec resolution{};
        timespec time{};
        if (clock_getres(CLOCK_MONOTONIC_COARSE, &resolution) != 0 || clock_gettime(CLOCK_MONOTONIC_COARSE, &time) != 0)
            return std::chrono::nanoseconds(0);
        const std::chrono::nanoseconds found =
            std::chrono::seconds(resolution.tv_sec) + std::chrono::nanoseconds(resolution.tv_nsec);
        return found <= std::chrono::milliseconds(20) ? found : std::chrono::nanoseconds(0);
    }();
    return step;
}

}  // namespace

void ProjectionModelScriptRunner::StateCloser::operator()(lua_State* state) const {
    lua_close(state);
}

ProjectionModelScriptRunner::ProjectionModelScriptRunner(const std::wstring& scriptText, Options options)
    : m_sandbox(std::make_unique<Sandbox>()), m_scriptText(scriptText) {
    Sandbox& sandbox = *m_sandbox;
    sandbox.memoryLimit = std::max(options.memoryLimit, kLeastMemoryLimit);
    sandbox.instructionBudget = options.instructionBudget;
    sandbox.stopRequest = options.stopRequest;
    sandbox.clock.limit = std::max(options.timeLimit, kLeastTimeLimit);
    if (options.cpuClock) {
        sandbox.clock.cpu = std::move(options.cpuClock);
        sandbox.clock.bound = std::move(options.boundClock);
        sandbox.clock.step = options.boundClockStep;
    } else {
        sandbox.clock.cpu = &threadCpuTime;
        sandbox.clock.bound = options.boundClock;
        sandbox.clock.step = options.boundClockStep;
        if (!sandbox.clock.bound && coarseStep() > std::chrono::nanoseconds(0)) {
            sandbox.clock.bound = &coarseTime;
            sandbox.clock.step = coarseStep();
        } else if (!sandbox.clock.bound) {
            sandbox.clock.bound = &monotonicTime;
            sandbox.clock.step = std::chrono::nanoseconds(0);
        }
    }
    m_scriptName = std::move(options.scriptName);

    m_luaState.reset(lua_newstate(&Sandbox::allocate, &sandbox));
    lua_State* state = m_luaState.get();
    if (state == nullptr)
        HALVANE_THROW(HalvaneException, scriptLabel(m_scriptName) + L": cannot create a Lua state");
    sandbox.mainState = state;
    if (int status = lua_cpcall(state, &openSandbox, nullptr))
        raiseLuaError(status);

    const std::string text = Common::wideToUtf8(m_scriptText);
    if (isBinaryChunk(text.data(), text.size()))
        HALVANE_THROW(HalvaneException,
                      scriptLabel(m_scriptName) + L" is a precompiled Lua chunk, which is refused: give it as text");
    const std::string chunkName =
        m_scriptName.empty() ? std::string("projection map") : "@" + Common::wideToUtf8(m_scriptName);
    beginRun();
    if (int status = luaL_loadbuffer(state, text.data(), text.size(), chunkName.c_str()))
        raiseLuaError(status);
    if (int status = lua_pcall(state, 0, 0, 0))
        raiseLuaError(status);
    raiseIfStopped();
    if (int status = lua_cpcall(state, &keepFunctions, nullptr))
        raiseLuaError(status);

    std::pair<double, double> degrees{0.0, 0.0};
    if (!channelToDegrees(0.0, 0.0, degrees))
        degrees = {0.0, 0.0};
    std::pair<double, double> ignored;
    degreesToChannel(degrees.first, degrees.second, ignored);
}

ProjectionModelScriptRunner::ProjectionModelScriptRunner(const std::wstring& scriptText)
    : ProjectionModelScriptRunner(scriptText, Options()) {}

ProjectionModelScriptRunner::~ProjectionModelScriptRunner() {
    // Closing runs no script code (no finalisers can be made); should it ever, it stops at once.
    if (m_luaState) {
        m_sandbox->stop = Stop::Requested;
        lua_sethook(m_luaState.get(), &Sandbox::onCount, LUA_MASKCOUNT, 1);
    }
}

bool ProjectionModelScriptRunner::channelToDegrees(double u, double v, std::pair<double, double>& degrees) {
    return call(&kChannelToDegreesKey, u, v, degrees);
}

bool ProjectionModelScriptRunner::degreesToChannel(double h, double w, std::pair<double, double>& channel) {
    return call(&kDegreesToChannelKey, h, w, channel);
}

int ProjectionModelScriptRunner::stackDepth() const {
    return lua_gettop(m_luaState.get());
}

long ProjectionModelScriptRunner::getCountedInstructions() const {
    return m_sandbox->instructionsCounted;
}

ProjectionModelScriptRunner::Stop ProjectionModelScriptRunner::getLastStop() const {
    return m_sandbox->stop;
}

std::size_t ProjectionModelScriptRunner::getMemoryInUse() const {
    return m_sandbox->memoryInUse;
}

void ProjectionModelScriptRunner::beginRun() {
    Sandbox& sandbox = *m_sandbox;
    sandbox.instructionsLeft = sandbox.instructionBudget;
    sandbox.instructionsCounted = 0;
    sandbox.stop = Stop::None;
    sandbox.memoryRefused = false;
    sandbox.clock.begin();
    sandbox.hookCount = kHookInterval;
    sandbox.stepsSinceClockRead = 0;
    sandbox.bytesSinceClockRead = 0;
    lua_sethook(m_luaState.get(), &Sandbox::onCount, LUA_MASKCOUNT, kHookInterval);
}

bool ProjectionModelScriptRunner::call(const void* key, double a, double b, std::pair<double, double>& out) {
    lua_State* state = m_luaState.get();
    lua_settop(state, 0);
    beginRun();
    if (m_sandbox->stopRequest != nullptr && m_sandbox->stopRequest->load(std::memory_order_relaxed)) {
        m_sandbox->stop = Stop::Requested;
        raiseLuaError(LUA_ERRRUN);
    }
    lua_pushlightuserdata(state, const_cast<void*>(key));
    lua_rawget(state, LUA_REGISTRYINDEX);
    lua_pushnumber(state, a);
    lua_pushnumber(state, b);
    if (int status = lua_pcall(state, 2, LUA_MULTRET, 0))
        raiseLuaError(status);
    raiseIfStopped();
    bool answered = false;
    if (lua_gettop(state) >= 2 && lua_isnumber(state, -2) && lua_isnumber(state, -1)) {
        out = {lua_tonumber(state, -2), lua_tonumber(state, -1)};
        answered = true;
    }
    lua_settop(state, 0);
    return answered;
}

void ProjectionModelScriptRunner::raiseIfStopped() {
    // The allocator stops a run without raising: should the script have ended before the hook
    // raised it, after refused allocations that it caught, its answer does not count.
    if (m_sandbox->stop != Stop::None)
        raiseLuaError(LUA_ERRRUN);
}

void ProjectionModelScriptRunner::raiseLuaError(int status) {
    lua_State* state = m_luaState.get();
    Sandbox& sandbox = *m_sandbox;
    // Only a string is read as it is: converting a number in place could allocate at the cap.
    std::string message = "(error object is not a string)";
    if (lua_gettop(state) > 0 && lua_type(state, -1) == LUA_TSTRING)
        message = lua_tostring(state, -1);
    else if (lua_gettop(state) > 0 && lua_type(state, -1) == LUA_TNUMBER)
        message = std::to_string(lua_tonumber(state, -1));
    // Leave nothing behind: repeated failures must not grow the stack.
    lua_settop(state, 0);
    // A refused allocation is the memory cap's, unless the run was stopped for another reason
    // (past its time, the allocator refuses every allocation).
    if (sandbox.stop == Stop::None && (status == LUA_ERRMEM || (sandbox.memoryRefused && message == kMemoryMessage)))
        sandbox.stop = Stop::MemoryLimit;

    // A stopped run may leave its garbage at the cap; the runner goes back to the pool light.
    if (sandbox.stop != Stop::None)
        lua_gc(state, LUA_GCCOLLECT, 0);

    const std::wstring label = scriptLabel(m_scriptName);
    switch (sandbox.stop) {
    case Stop::InstructionBudget:
        HALVANE_THROW(HalvaneException, label + L" was stopped: it ran past its budget of " +
                                            std::to_wstring(sandbox.instructionBudget) + L" Lua instructions");
    case Stop::TimeLimit:
        HALVANE_THROW(
            HalvaneException,
            label + L" was stopped: it ran past its time of " +
                std::to_wstring(std::chrono::duration_cast<std::chrono::milliseconds>(sandbox.clock.limit).count()) +
                L" ms");
    case Stop::MemoryLimit:
        HALVANE_THROW(HalvaneException, label + L" was stopped: it needed more than the " +
                                            std::to_wstring(sandbox.memoryLimit / kMiB) + L" MiB of memory it may use");
    case Stop::Requested:
        HALVANE_THROW(HalvaneException, label + L" was stopped: another call of the same script was stopped");
    case Stop::None: break;
    }
    // Lua names the script where the error has a place in it; elsewhere (an error raised by a
    // library function, a refused chunk) the name goes in front.
    const std::string where =
        m_scriptName.empty() ? std::string("[string \"projection map\"]") : Common::wideToUtf8(m_scriptName);
    if (message.compare(0, where.size(), where) != 0)
        message = where + ": " + message;
    HALVANE_THROW(HalvaneException, Common::utf8ToWide(message));
}
