#include "PlyraControl/channels/ProjectionModelScriptRunner.h"

#include "Common/HalvaneException.h"
#include "Common/Utf.h"
#include <lua.hpp>

namespace {

// Registry keys: the addresses of these objects.
const char kChannelToDegreesKey = 0;
const char kDegreesToChannelKey = 0;
const char kRunnerKey = 0;

// The hook runs every kHookInterval instructions.
constexpr int kHookInterval = 1000;

void openLibrary(lua_State* state, lua_CFunction open, const char* name) {
    lua_pushcfunction(state, open);
    lua_pushstring(state, name);
    lua_call(state, 1, 0);
}

void removeGlobal(lua_State* state, const char* name) {
    lua_pushnil(state);
    lua_setglobal(state, name);
}

}  // namespace

struct ScriptRunnerHook {
    static void onCount(lua_State* state, lua_Debug*) {
        lua_pushlightuserdata(state, const_cast<char*>(&kRunnerKey));
        lua_rawget(state, LUA_REGISTRYINDEX);
        auto* runner = static_cast<ProjectionModelScriptRunner*>(lua_touserdata(state, -1));
        lua_pop(state, 1);
        if (runner == nullptr)
            return;
        runner->m_instructionsLeft -= kHookInterval;
        if (runner->m_instructionsLeft < 0)
            luaL_error(state, "the projection script ran past its instruction budget");
    }
};

void ProjectionModelScriptRunner::StateCloser::operator()(lua_State* state) const {
    lua_close(state);
}

ProjectionModelScriptRunner::ProjectionModelScriptRunner(const std::wstring& scriptText)
    : m_luaState(luaL_newstate()), m_scriptText(scriptText) {
    lua_State* state = m_luaState.get();
    if (state == nullptr)
        HALVANE_THROW(HalvaneException, L"cannot create a Lua state");
    openLibrary(state, luaopen_base, "");
    openLibrary(state, luaopen_math, LUA_MATHLIBNAME);
    openLibrary(state, luaopen_string, LUA_STRLIBNAME);
    openLibrary(state, luaopen_table, LUA_TABLIBNAME);
    for (const char* name : {"dofile", "loadfile", "load", "loadstring"})
        removeGlobal(state, name);
    lua_settop(state, 0);

    lua_pushlightuserdata(state, const_cast<char*>(&kRunnerKey));
    lua_pushlightuserdata(state, this);
    lua_rawset(state, LUA_REGISTRYINDEX);
    lua_sethook(state, &ScriptRunnerHook::onCount, LUA_MASKCOUNT, kHookInterval);

    const std::string text = Common::wideToUtf8(m_scriptText);
    if (luaL_loadbuffer(state, text.data(), text.size(), "projection map") != 0)
        raiseLuaError();
    m_instructionsLeft = kInstructionBudget;
    if (lua_pcall(state, 0, 0, 0) != 0)
        raiseLuaError();

    lua_pushlightuserdata(state, const_cast<char*>(&kChannelToDegreesKey));
    lua_getglobal(state, "channelToDegrees");
    lua_rawset(state, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(state, const_cast<char*>(&kDegreesToChannelKey));
    lua_getglobal(state, "degreesToChannel");
    lua_rawset(state, LUA_REGISTRYINDEX);
    lua_settop(state, 0);

    std::pair<double, double> degrees{0.0, 0.0};
    if (!channelToDegrees(0.0, 0.0, degrees))
        degrees = {0.0, 0.0};
    std::pair<double, double> ignored;
    degreesToChannel(degrees.first, degrees.second, ignored);
}

ProjectionModelScriptRunner::~ProjectionModelScriptRunner() = default;

bool ProjectionModelScriptRunner::channelToDegrees(double u, double v, std::pair<double, double>& degrees) {
    return call(&kChannelToDegreesKey, u, v, degrees);
}

bool ProjectionModelScriptRunner::degreesToChannel(double h, double w, std::pair<double, double>& channel) {
    return call(&kDegreesToChannelKey, h, w, channel);
}

int ProjectionModelScriptRunner::stackDepth() const {
    return lua_gettop(m_luaState.get());
}

bool ProjectionModelScriptRunner::call(const void* key, double a, double b, std::pair<double, double>& out) {
    lua_State* state = m_luaState.get();
    lua_settop(state, 0);
    lua_pushlightuserdata(state, const_cast<void*>(key));
    lua_rawget(state, LUA_REGISTRYINDEX);
    lua_pushnumber(state, a);
    lua_pushnumber(state, b);
    m_instructionsLeft = kInstructionBudget;
    if (lua_pcall(state, 2, LUA_MULTRET, 0) != 0)
        raiseLuaError();
    bool answered = false;
    if (lua_gettop(state) >= 2 && lua_isnumber(state, -2) && lua_isnumber(state, -1)) {
        out = {lua_tonumber(state, -2), lua_tonumber(state, -1)};
        answered = true;
    }
    lua_settop(state, 0);
    return answered;
}

void ProjectionModelScriptRunner::raiseLuaError() {
    lua_State* state = m_luaState.get();
    const char* message = lua_tostring(state, -1);
    const std::wstring text = Common::utf8ToWide(message != nullptr ? message : "(error object is not a string)");
    // Leave nothing behind: repeated failures must not grow the stack.
    lua_settop(state, 0);
    HALVANE_THROW(HalvaneException, text);
}
