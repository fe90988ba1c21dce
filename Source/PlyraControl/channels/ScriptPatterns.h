#pragma once

#include "PlyraControl/Export.h"

struct lua_State;

/// The pattern functions of a projection script's string table: find, match, gmatch and gsub,
/// with the answers and error texts of Lua 5.1's own, but bounded. Lua's own run in C, out of
/// reach of the count hook, and recurse once per pattern item: a pattern that backtracks
/// exponentially runs for hours, and a long one overflows the C stack. These count every
/// step of matching (one per item tried, per subject byte scanned, per replacement byte, and
/// one per 64 bytes compared at once) against the account they are given, and nest at most
/// kMaxDepth calls deep ("pattern too complex" beyond it).
/// Thread rule: they run on the thread of the Lua state that calls them, as any Lua function.
class PLYRACONTROL_EXPORT ScriptPatterns {
public:
    /// Nested match calls one pattern may need; a pattern item with a quantifier, a capture
    /// and the end of a capture take one each.
    static constexpr int kMaxDepth = 200;
    /// Captures one pattern may hold, as in Lua 5.1.
    static constexpr int kMaxCaptures = 32;

    /// Where the steps are charged. It must outlive the state.
    class StepAccount {
    public:
        /// The steps a call may still take (0 when none are left).
        virtual long stepsLeft(lua_State* state) = 0;
        /// Books steps taken. When more were taken than were left it raises a Lua error and
        /// does not return.
        virtual void charge(lua_State* state, long steps) = 0;

    protected:
        ~StepAccount() = default;
    };

    /// Replaces find, match, gmatch and gsub in the global string table (which strings also
    /// reach as methods) with the bounded ones. Call it in protected mode, after the string
    /// library is open.
    static void install(lua_State* state, StepAccount& account);
};
