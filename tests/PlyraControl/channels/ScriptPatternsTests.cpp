/*
 * Runs the same string calls in two Lua states, one with the stock library and one where
 * ScriptPatterns has taken over the pattern functions, and compares the answers as text. The Lua
 * driver turns return values or an error into one string, so matches, types and messages are
 * compared together; answerOf() sends either a written expression or a generated call through it.
 * CountingAccount is the step budget that the installed functions draw on. After the written and
 * random comparisons come patterns with enormous running times, where the budget or the depth
 * limit has to end the call.
 */
#include "PlyraControl/channels/ScriptPatterns.h"

#include <lua.hpp>
#include <gtest/gtest.h>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Steps granted and booked; an overdrawn account raises "out of steps".
class CountingAccount : public ScriptPatterns::StepAccount {
public:
    // The number granted is for the account's whole life: calls in the same state draw on one
    // budget.
    explicit CountingAccount(long steps) : m_left(steps) {}
    // Once overdrawn the balance is negative, so it is cut to 0 and callers never see a negative
    // number of steps.
    long stepsLeft(lua_State*) override { return m_left > 0 ? m_left : 0; }
    // The steps are booked before the balance is tested, so charged() includes the overdraft.
    // Spending exactly what is left is allowed: from 5, charge 5 leaves 0 and passes, and one more
    // step gives -1 and raises.
    void charge(lua_State* state, long steps) override {
        m_charged += steps;
        m_left -= steps;
        if (m_left < 0) {
            // A bare literal, without the "file:line:" that luaL_error puts in front. Tests that
            // compare the whole message rely on this.
            lua_pushliteral(state, "out of steps");
            // lua_error does not return; control goes to the nearest protected call, here the
            // pcall inside the driver's answer().
            lua_error(state);
        }
    }
    long charged() const { return m_charged; }

private:
    // Goes below zero when the account is overdrawn.
    long m_left;
    long m_charged = 0;
};

// A Lua state has to be released with lua_close, not delete. unique_ptr calls this only when it
// holds a state.
struct StateCloser {
    void operator()(lua_State* state) const { lua_close(state); }
};
using State = std::unique_ptr<lua_State, StateCloser>;

// Shows what a call answered, so that two answers compare as texts: every value with its
// type, strings quoted byte for byte, or the error's text.
const char kDriver[] = R"(
local function show(...)
  local parts = {}
  for i = 1, select('#', ...) do
    local v = select(i, ...)
    parts[#parts + 1] = type(v) == 'string' and string.format('%q', v) or type(v) .. ' ' .. tostring(v)
  end
  return table.concat(parts, ', ')
end
local function shown(ok, ...)
  if not ok then return 'error: ' .. tostring((...)) end
  return show(...)
end
function answer(f, ...) return shown(pcall(f, ...)) end
-- Every round of gmatch (at most 40).
function gm(s, p)
  local rounds = {}
  local nextRound = string.gmatch(s, p)
  for i = 1, 40 do
    local round = {n = 0}
    local function keep(...) round.n = select('#', ...) round.values = {...} end
    keep(nextRound())
    if round.n == 0 then break end
    rounds[#rounds + 1] = show(unpack(round.values, 1, round.n))
  end
  return table.concat(rounds, ' / ')
end
local replacements = {a = 'A', ab = false, [''] = 'E', b = 7}
function compare(kind, s, p, n)
  if kind == 0 then return answer(string.find, s, p, n) end
  if kind == 1 then return answer(string.find, s, p, n, true) end
  if kind == 2 then return answer(string.match, s, p, n) end
  if kind == 3 then return answer(gm, s, p) end
  if kind == 4 then return answer(string.gsub, s, p, '<%0|%1>', n) end
  if kind == 5 then return answer(string.gsub, s, p, function(...) return show(...) end, n) end
  return answer(string.gsub, s, p, replacements, n)
end
)";

// A state with the standard libraries, and the bounded pattern functions when an account is given.
State makeState(CountingAccount* account) {
    // With a null account the state keeps Lua's own functions and serves as the reference.
    State state(luaL_newstate());
    luaL_openlibs(state.get());
    if (account != nullptr) {
        // Installing runs inside a C function called by lua_pcall, so that an error raised on the
        // way comes back as a status; outside a protected call Lua would panic and end the
        // process. The captureless lambda converts to a lua_CFunction, which is why the account
        // travels as an argument.
        lua_pushcfunction(state.get(), [](lua_State* s) {
            ScriptPatterns::install(s, *static_cast<CountingAccount*>(lua_touserdata(s, 1)));
            return 0;
        });
        // Only the address is handed over, and later calls still charge this account, so it must
        // outlive the state.
        lua_pushlightuserdata(state.get(), account);
        EXPECT_EQ(lua_pcall(state.get(), 1, 0, 0), 0);
    }
    // Defines the globals answer, gm and compare. Their bodies look up string.find and the others
    // on each call, so in the second state they reach the installed functions.
    EXPECT_EQ(luaL_dostring(state.get(), kDriver), 0);
    return state;
}

// The text the state's last value reads as, and clears the stack.
std::string popText(lua_State* state) {
    std::size_t length = 0;
    // The length is asked for because answers can hold zero bytes. The result is null for a value
    // that is neither a string nor a number.
    const char* text = lua_tolstring(state, -1, &length);
    std::string result = text != nullptr ? std::string(text, length) : std::string("(not a text)");
    // Done after the copy: once the value is off the stack, Lua is free to collect the text that
    // the pointer refers to.
    lua_settop(state, 0);
    return result;
}

// Runs `return answer(function() return <expression> end)`.
std::string answerOf(lua_State* state, const std::string& expression) {
    // The inner function delays the expression until pcall runs it, so its errors become part of
    // the answer. A syntax error is found while the chunk is loaded and takes the "(chunk failed)"
    // way instead.
    const std::string chunk = "return answer(function() return " + expression + " end)";
    if (luaL_dostring(state, chunk.c_str()) != 0)
        return "(chunk failed) " + popText(state);
    return popText(state);
}

// Sends generated input through the driver's compare: kind 0 is find, 1 plain find, 2 match, 3
// gmatch, 4 to 6 gsub with a string, a function and a table as replacement. The values are pushed
// directly, so no byte of them has to be escaped as Lua source.
std::string answerOf(lua_State* state, int kind, const std::string& subject, const std::string& pattern, int n) {
    lua_getglobal(state, "compare");
    lua_pushinteger(state, kind);
    lua_pushlstring(state, subject.data(), subject.size());
    lua_pushlstring(state, pattern.data(), pattern.size());
    // Zero stands for an argument left out, so that the default start and the unlimited gsub are
    // tried too.
    if (n == 0)
        lua_pushnil(state);
    else
        lua_pushinteger(state, n);
    // compare already catches errors of the string call itself, so a failure here comes from the
    // driver.
    if (lua_pcall(state, 4, 1, 0) != 0)
        return "(compare failed) " + popText(state);
    return popText(state);
}

bool endsWith(const std::string& text, const std::string& end) {
    // The size is tested first, since the unsigned subtraction would wrap round for a text shorter
    // than the ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Bytes as a C string literal would write them.
std::string quoted(const std::string& bytes) {
    std::string out = "\"";
    // Read as unsigned, so that byte 200 prints as \xc8; a negative char would be widened to an
    // int and print as \xffffffc8.
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 32 || c > 126) {
            // Room for the four characters of an escape and the closing zero.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Holds the pair of states that the comparisons run in. Each test gets a fresh fixture, so neither
// the Lua globals nor the steps spent carry over from one test to the next.
class ScriptPatternsAgainstLua : public ::testing::Test {
protected:
    // Declared before m_ours, so it exists when the state is set up and is destroyed after the
    // state is closed. The grant is large because one test spends it over thousands of calls, and
    // running out would show as a difference from Lua.
    CountingAccount m_account{1'000'000'000};
    State m_lua = makeState(nullptr);
    State m_ours = makeState(&m_account);
};

}  // namespace

TEST_F(ScriptPatternsAgainstLua, HandWrittenUsesAnswerAsLua51s) {
    // The table holds no answers, because the stock state supplies them at run time; a new row
    // needs only an expression. The row with 32 captures sits right at Lua's limit, and the error
    // test goes on to 33.
    const char* const cases[] = {
        // plain characters, "." and the classes with their complements
        R"~(string.find("hello world", "o w"))~",
        R"~(string.find("hello", "l"))~",
        R"~(string.find("hello", "xyz"))~",
        R"~(string.find("hello", ""))~",
        R"~(string.find("", ""))~",
        R"~(string.find("", "a"))~",
        R"~(string.find("a.b", ".", 1, true))~",
        R"~(string.find("a+b", "+", 1, true))~",
        R"~(string.find("a+b", "a+b", 1, true))~",
        R"~(string.find("abc", "b", 1, false))~",
        R"~(string.find("abc", "b", 1, nil))~",
        R"~(string.find("x(y", "(", 1, 1))~",
        R"~(string.find("a.b", "%."))~",
        R"~(string.match("Hello 42 World_", "%a+"))~",
        R"~(string.match("tab\tand\1ctl", "%c"))~",
        R"~(string.match("abc123def", "%d+"))~",
        R"~(string.match("ABCdefGHI", "%l+"))~",
        R"~(string.match("a, b; c!", "%p+"))~",
        R"~(string.match("a \t\n\v\f\rb", "%s+"))~",
        R"~(string.match("abcDEFghi", "%u+"))~",
        R"~(string.match("  ab_12  ", "%w+"))~",
        R"~(string.match("zz0x1Fg", "%x+"))~",
        R"~(string.match("a\0b", "%z"))~",
        R"~(string.find("a\0b", "%z"))~",
        R"~(string.match("123abc", "%A+"))~",
        R"~(string.match("abc\1def", "%C+"))~",
        R"~(string.match("123abc", "%D+"))~",
        R"~(string.match("abcDEF", "%L+"))~",
        R"~(string.match("ab,cd", "%P+"))~",
        R"~(string.match("  ab cd", "%S+"))~",
        R"~(string.match("ABcd", "%U+"))~",
        R"~(string.match("ab!?cd", "%W+"))~",
        R"~(string.match("abgh", "%X+"))~",
        R"~(string.match("\0\0ab", "%Z+"))~",
        R"~(string.match("a%b", "%%"))~",
        R"~(string.match("qQ", "%q"))~",
        R"~(string.match("qQ", "%Q"))~",
        R"~(string.match("a\0b", "a.b"))~",
        R"~(string.match("\200\255", "."))~",
        // sets
        R"~(string.match("hello", "[aeiou]+"))~",
        R"~(string.match("hello", "[^aeiou]+"))~",
        R"~(string.match("x-y", "[a-z]+"))~",
        R"~(string.match("x-y", "[%a-]+"))~",
        R"~(string.match("a-z", "[a-]+"))~",
        R"~(string.match("a]b", "[]]"))~",
        R"~(string.match("a]b", "[^]]+"))~",
        R"~(string.match("a^b", "[%^]"))~",
        R"~(string.match("a^b", "[b^]+"))~",
        R"~(string.match("A1b2", "[%d%u]+"))~",
        R"~(string.match("A1b2", "[^%d%u]+"))~",
        R"~(string.match("az09", "[0-9a-f]+"))~",
        R"~(string.match("a%b", "[%%]"))~",
        R"~(string.match("a]b", "[%]]"))~",
        R"~(string.match("cba", "[z-a]"))~",
        R"~(string.match("---", "[-]+"))~",
        R"~(string.match("a-b", "[a%-b]+"))~",
        R"~(string.match("\200\150x", "[\128-\255]+"))~",
        // quantifiers
        R"~(string.find("aaab", "a*"))~",
        R"~(string.find("aaab", "a*b"))~",
        R"~(string.find("b", "a*b"))~",
        R"~(string.find("aaab", "a+"))~",
        R"~(string.find("b", "a+"))~",
        R"~(string.find("aaab", "a-b"))~",
        R"~(string.find("aaab", "a-"))~",
        R"~(string.match("<a><b>", "<(.-)>"))~",
        R"~(string.match("<a><b>", "<(.*)>"))~",
        R"~(string.match("color colour", "colou?r"))~",
        R"~(string.match("colour", "colou?r"))~",
        R"~(string.match("ab", "a?a?ab"))~",
        R"~(string.match("aaa", "a?a?a?aaa"))~",
        R"~(string.match("x*y", "x*%*y"))~",
        R"~(string.match("x", "[a]*x"))~",
        R"~(string.match("  trim me  ", "^%s*(.-)%s*$"))~",
        // anchors
        R"~(string.find("hello", "^h"))~",
        R"~(string.find("hello", "^e"))~",
        R"~(string.find("hello", "o$"))~",
        R"~(string.find("hello", "l$"))~",
        R"~(string.find("a$b", "$b"))~",
        R"~(string.find("a$b", "a$b"))~",
        R"~(string.find("^a", "a^"))~",
        R"~(string.match("hello", "^(h)(.*)$"))~",
        R"~(string.find("", "^$"))~",
        R"~(string.find("abc", "^", 2))~",
        R"~(string.find("abc", "$"))~",
        // captures, position captures, back references
        R"~(string.match("key = value", "(%w+)%s*=%s*(%w+)"))~",
        R"~(string.match("hello", "()ll()"))~",
        R"~(string.find("hello", "()ll()"))~",
        R"~(string.find("hello", "(l)(l)"))~",
        R"~(string.match("hello", "((h)(e))"))~",
        R"~(string.match("abcabc", "(abc)%1"))~",
        R"~(string.match("abcabd", "(abc)%1"))~",
        R"~(string.match('say "hi" there', "([\"'])(.-)%1"))~",
        R"~(string.match("aa", "()%1"))~",
        R"~(string.match("xyzzy", "(z*)%1"))~",
        R"~(string.match("abab", "((a)b)%1"))~",
        R"~(string.match("", "()"))~",
        R"~(string.match("ab", "(a)(b)()"))~",
        R"~(string.match("a", "(a)(.?)"))~",
        R"~(string.find("x", string.rep("(x?)", 32)))~",
        // balanced and frontier
        R"~(string.match("f(a(b)c)d", "%b()"))~",
        R"~(string.match("f(a(b)c", "%b()"))~",
        R"~(string.match("[[x]]", "%[(%b[])%]"))~",
        R"~(string.match("x''y", "%b''"))~",
        R"~(string.match("(a)*", "%b()*"))~",
        R"~(string.match("THE (quick) fox", "%f[%a]%a+"))~",
        R"~(string.find("THE (quick) fox", "%f[%a]%a+", 2))~",
        R"~(string.find("THE (quick) fox", "%f[%A]"))~",
        R"~(string.find("hello", "%f[%z]"))~",
        R"~(string.find("hello", "%f[%l]"))~",
        R"~(string.match("x", "%f[x]*"))~",
        // init: negative, zero, beyond the length; match's init
        R"~(string.find("abc", "b", -1))~",
        R"~(string.find("abc", "b", -2))~",
        R"~(string.find("abc", "b", -10))~",
        R"~(string.find("abc", "b", 0))~",
        R"~(string.find("abc", "", 3))~",
        R"~(string.find("abc", "", 4))~",
        R"~(string.find("abc", "", 10))~",
        R"~(string.find("abc", "c", 10))~",
        R"~(string.find("abc", "", 10, true))~",
        R"~(string.find("abc", "c", 3, true))~",
        R"~(string.find("abc", "^b", 2))~",
        R"~(string.find("abc", "b", "2"))~",
        R"~(string.find("abc", "b", 2.9))~",
        R"~(string.match("abcabc", "b", 3))~",
        R"~(string.match("abc", "()", -1))~",
        R"~(string.match("abc", ".", 5))~",
        R"~(string.match(12345, 3))~",
        R"~(("method"):find("th"))~",
        R"~(("method"):match("(t)(h)"))~",
        // a pattern ends at its first zero byte
        R"~(string.find("a\0b.", "a\0b."))~",
        R"~(string.find("a\0b", "a\0c"))~",
        R"~(string.find("ab", "a\0x*"))~",
        R"~(string.match("a\0b", "(a\0b)"))~",
        R"~(string.gsub("a\0b", ".\0", "x"))~",
        // gmatch
        R"~(gm("hello world from Lua", "%a+"))~",
        R"~(gm("k1=v1, k2=v2", "(%w+)=(%w+)"))~",
        R"~(gm("abc", "%a*"))~",
        R"~(gm("abc", ""))~",
        R"~(gm("", ""))~",
        R"~(gm("abc", "()"))~",
        R"~(gm("a1b2", "%a(%d)"))~",
        R"~(gm("^a^b", "^%a"))~",
        R"~(gm("aaa", "a-"))~",
        R"~(gm("one two", "(%a+)()"))~",
        // gsub: replacement strings
        R"~(string.gsub("hello world", "o", "0"))~",
        R"~(string.gsub("hello world", "(o)", "[%1]"))~",
        R"~(string.gsub("hello world", "o", "%0%0"))~",
        R"~(string.gsub("hello", "l", "%%"))~",
        R"~(string.gsub("hello", "l", "%x"))~",
        R"~(string.gsub("hello", "l", "x%"))~",
        R"~(string.gsub("hello", "", "-"))~",
        R"~(string.gsub("", "", "-"))~",
        R"~(string.gsub("hello world", "(%w+) (%w+)", "%2 %1"))~",
        R"~(string.gsub("hello", "l", "%1"))~",
        R"~(string.gsub("hello", "()l", "%1"))~",
        R"~(string.gsub("abc", "%w", "%0-", 2))~",
        R"~(string.gsub("abc", "%w", "x", 0))~",
        R"~(string.gsub("abc", "%w", "x", -1))~",
        R"~(string.gsub("abc", "%w", "x", 2.5))~",
        R"~(string.gsub("abc", "%w", "x", "2"))~",
        R"~(string.gsub("abc", "^%w", "x"))~",
        R"~(string.gsub("abc", "^", "x"))~",
        R"~(string.gsub("abc", "$", "x"))~",
        R"~(string.gsub("abc", "b*", "-"))~",
        R"~(string.gsub("abc", "%w", 5))~",
        R"~(string.gsub(123, 2, 9))~",
        R"~(string.gsub("a(", "(", "x"))~",
        // gsub: tables and functions
        R"~(string.gsub("$name is $age", "%$(%w+)", {name = "Ann", age = 7}))~",
        R"~(string.gsub("$name is $who", "%$(%w+)", {name = "Ann"}))~",
        R"~(string.gsub("a b", "%w", {a = false}))~",
        R"~(string.gsub("ab", "()", {"one", "two", "three"}))~",
        R"~(string.gsub("hello", "l+", string.upper))~",
        R"~(string.gsub("hello world", "%w+", function(w) return w:reverse() end))~",
        R"~(string.gsub("a=1, b=2", "(%w+)=(%w+)", function(k, v) return v .. "=" .. k end))~",
        R"~(string.gsub("abc", "%w", function() end))~",
        R"~(string.gsub("abc", "%w", function() return false end))~",
        R"~(string.gsub("abc", "%w", function(c) return c == "b" and 42 end))~",
        R"~(string.gsub("abc", "()", function(p) return p end))~",
        R"~(string.gsub("abc", ".", function(c) return string.gsub(c, ".", "%0%0") end))~",
        R"~(("x y"):gsub("%s", "_"))~",
    };
    for (const char* expression : cases) {
        SCOPED_TRACE(expression);
        const std::string expected = answerOf(m_lua.get(), expression);
        EXPECT_EQ(answerOf(m_ours.get(), expression), expected);
        // An expression with a typing mistake fails to load in both states with the same text and
        // would pass the comparison above, so the reference answer is searched for that mark.
        EXPECT_EQ(expected.find("(chunk failed)"), std::string::npos) << expected;
    }
    // Proves that the second state really ran the bounded functions. Had the installation done
    // nothing, Lua would have been compared with itself and every row would agree.
    EXPECT_GT(m_account.charged(), 0);
}

// Errors where a script might rely on the text: Lua's own, and ours where Lua has none.
TEST_F(ScriptPatternsAgainstLua, ErrorsHaveLua51sTexts) {
    struct Case {
        const char* expression;
        // Only the end of the message; the position in front of it is left to the comparison of
        // the two states.
        const char* text;
    };
    const Case cases[] = {
        {R"~(string.find("a", "a%"))~", "malformed pattern (ends with '%')"},
        {R"~(string.match("a", "%"))~", "malformed pattern (ends with '%')"},
        {R"~(string.find("a", "[a"))~", "malformed pattern (missing ']')"},
        {R"~(string.find("a", "[]"))~", "malformed pattern (missing ']')"},
        {R"~(string.find("a", "[^]"))~", "malformed pattern (missing ']')"},
        {R"~(string.find("a", "[a%"))~", "malformed pattern (missing ']')"},
        {R"~(string.gsub("a", "[%]", "x"))~", "malformed pattern (missing ']')"},
        {R"~(string.find("a", "(a)%2"))~", "invalid capture index"},
        {R"~(string.find("a", "%1"))~", "invalid capture index"},
        {R"~(string.find("a", "(a%1)"))~", "invalid capture index"},
        {R"~(string.find("a", "(a)%0"))~", "invalid capture index"},
        {R"~(string.gsub("abc", "(%w)", "%2"))~", "invalid capture index"},
        {R"~(string.gsub("abc", "%w", "%2"))~", "invalid capture index"},
        {R"~(string.find("ab", "a.)"))~", "invalid pattern capture"},
        {R"~(string.match("a", ")"))~", "invalid pattern capture"},
        {R"~(string.find("a", string.rep("(", 20)))~", "unfinished capture"},
        {R"~(string.match("a", "(a"))~", "unfinished capture"},
        {R"~(gm("a", "(a"))~", "unfinished capture"},
        {R"~(string.gsub("a", "(a", "%1"))~", "unfinished capture"},
        {R"~(string.find("a", string.rep("(", 40)))~", "too many captures"},
        {R"~(string.find("a", string.rep("()", 33)))~", "too many captures"},
        {R"~(string.find("a", "%b"))~", "unbalanced pattern"},
        {R"~(string.find("a", "%b("))~", "unbalanced pattern"},
        {R"~(string.find("a", "%fx"))~", "missing '[' after '%f' in pattern"},
        {R"~(string.find("a", "%f"))~", "missing '[' after '%f' in pattern"},
        {R"~(string.find("a", "%f[a"))~", "malformed pattern (missing ']')"},
        {R"~(string.gsub("abc", "%w", function() return {} end))~", "invalid replacement value (a table)"},
        {R"~(string.gsub("abc", "%w", {a = true}))~", "invalid replacement value (a boolean)"},
        {R"~(string.gsub("abc", "%w", true))~", "bad argument #3 to 'gsub' (string/function/table expected)"},
        {R"~(string.gsub("abc", "%w"))~", "bad argument #3 to 'gsub' (string/function/table expected)"},
        {R"~(string.gsub("abc", "%w", "x", "y"))~", "bad argument #4 to 'gsub' (number expected, got string)"},
        {R"~(string.find("abc", "b", "x"))~", "bad argument #3 to 'find' (number expected, got string)"},
        {R"~(string.find("abc"))~", "bad argument #2 to 'find' (string expected, got no value)"},
        {R"~(string.match({}, "x"))~", "bad argument #1 to 'match' (string expected, got table)"},
        {R"~(string.gmatch("x"))~", "bad argument #2 to 'gmatch' (string expected, got no value)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        // Raised in the script's line, which luaL_error names in front.
        const std::string expected = answerOf(m_lua.get(), c.expression);
        // The reference is checked against the table first, so a wrong expectation shows as a
        // disagreement with Lua and not as a fault of the installed functions.
        EXPECT_EQ(expected.compare(0, 7, "error: "), 0) << expected;
        EXPECT_TRUE(endsWith(expected, c.text)) << expected;
        // Compares the whole message. Both states run an identical chunk, so the position in front
        // has to be the same as well.
        EXPECT_EQ(answerOf(m_ours.get(), c.expression), expected);
    }
    // Where Lua 5.1 recurses until the C stack runs out, ours stops at its depth.
    for (const char* deep : {R"~(string.find(string.rep("a", 3e5), string.rep("a?", 3e5)))~",
                             R"~(string.gsub(string.rep("a", 1e5), string.rep("a?", 1e5), ""))~",
                             R"~(gm("aaa", string.rep("a-", 300)))~"}) {
        SCOPED_TRACE(deep);
        const std::string answer = answerOf(m_ours.get(), deep);
        EXPECT_EQ(answer.compare(0, 7, "error: "), 0) << answer;
        // The colon belongs to the position: the depth error is raised with one, while the
        // account's own error comes without.
        EXPECT_TRUE(endsWith(answer, ": pattern too complex")) << answer;
    }
    // Within the depth, the same pattern answers as Lua's does.
    const char* within = R"~(string.find(string.rep("a", 150), string.rep("a?", 150)))~";
    EXPECT_EQ(answerOf(m_ours.get(), within), answerOf(m_lua.get(), within));
    // The comparison alone would also hold if both states gave the same error. Each of the 150
    // optional items takes one character, so the match runs from 1 to 150.
    EXPECT_EQ(answerOf(m_ours.get(), within), "number 1, number 150");
}

namespace {

// Small patterns and subjects, mostly well formed; the same seed gives the same cases.
class PatternGenerator {
public:
    explicit PatternGenerator(unsigned seed) : m_random(seed) {}

    std::string subject() {
        // "\0A" is a zero byte and then an A, as A is no octal digit. Repeated letters are drawn
        // more often, so simple patterns find something to match.
        static const char kBytes[] = "aaabbc1 ()[]%-.^$\0A";
        std::string text;
        // From 0 to 8 bytes, so empty subjects occur too.
        const int length = pick(9);
        // sizeof counts the embedded zero byte, where strlen would stop; the 1 taken off is the
        // closing zero.
        for (int i = 0; i < length; ++i)
            text += kBytes[pick(sizeof kBytes - 1)];
        return text;
    }

    std::string pattern() {
        // The last entry is a zero byte, which as a C string looks empty and needs the special
        // case further down.
        static const char* const kItems[] = {"a",      "b",      "c",   ".",     "%a",   "%d",   "%s",   "%w",
                                             "%p",     "%A",     "%z",  "%%",    "%(",   "%]",   "[ab]", "[^a]",
                                             "[a-c]",  "[%d ]",  "[]]", "[^]a]", "%b()", "%b[]", "%1",   "%2",
                                             "%f[%a]", "%f[%A]", "1",   " ",     "-",    "$",    "^",    "\0"};
        // Three of the seven entries are empty, so many items stay without a sign. After "%b()" or
        // "%1" a sign is no quantifier but a plain character, and such pairs are generated as
        // well.
        static const char* const kQuantifiers[] = {"", "", "", "*", "+", "-", "?"};
        // Now and then a byte that breaks the pattern.
        static const char* const kBreakers[] = {"(", ")", "[", "%", "]", "[^", "%b", "%f"};
        std::string text;
        if (pick(5) == 0)
            text += '^';
        // The number of groups opened and not yet closed.
        int open = 0;
        const int items = 1 + pick(6);
        for (int i = 0; i < items; ++i) {
            // Of 14 outcomes, 0 opens a group, 1 closes one, 2 adds a position capture, and the
            // rest give ordinary items. A 1 with no open group falls through to an ordinary item,
            // so stray closing brackets come only from the breakers.
            const int choice = pick(14);
            if (choice == 0) {
                text += '(';
                ++open;
            } else if (choice == 1 && open > 0) {
                text += ')';
                --open;
            } else if (choice == 2) {
                // Opens and closes at once, so the count of open groups stays as it is.
                text += "()";
            } else if (choice == 3 && pick(4) == 0) {
                // Reached about once in 56 items (1/14 x 1/4), which keeps the patterns mostly
                // valid. The second draw happens only when the choice is 3, so changing these
                // conditions shifts all the cases that follow.
                text += kBreakers[pick(sizeof kBreakers / sizeof *kBreakers)];
            } else {
                const char* item = kItems[pick(sizeof kItems / sizeof *kItems)];
                // std::string(item) would stop at the zero and add nothing, so that entry is built
                // with its length.
                text += item[0] == '\0' ? std::string(1, '\0') : std::string(item);
                text += kQuantifiers[pick(sizeof kQuantifiers / sizeof *kQuantifiers)];
            }
        }
        // Each open group is closed with a chance of 3 in 4, and the first miss ends the loop.
        // Groups left open lead to the "unfinished capture" errors.
        for (; open > 0 && pick(4) != 0; --open)
            text += ')';
        if (pick(6) == 0)
            text += '$';
        return text;
    }

    // Gives 0 to count - 1, and count must not be 0. The standard fixes the numbers mt19937 yields
    // but not what its distributions make of them, so the plain remainder gives the same cases
    // with every library.
    int pick(std::size_t count) { return static_cast<int>(m_random() % count); }

private:
    std::mt19937 m_random;
};

}  // namespace

TEST_F(ScriptPatternsAgainstLua, RandomPatternsAnswerAsLua51s) {
    // One generator feeds all the cases, so any extra or missing draw changes everything after it.
    PatternGenerator generator(20240611);
    int matched = 0;
    int failed = 0;
    int differ = 0;
    constexpr int kCases = 20000;
    for (int i = 0; i < kCases; ++i) {
        // Each draw is a statement of its own. As arguments of a single call they could be
        // evaluated in any order, and the cases would depend on the compiler.
        const std::string subject = generator.subject();
        const std::string pattern = generator.pattern();
        const int kind = generator.pick(7);
        // From -4 to 4; the 0 among them is passed as nil.
        const int n = generator.pick(9) - 4;  // init for find and match, the most for gsub
        const std::string expected = answerOf(m_lua.get(), kind, subject, pattern, n);
        const std::string ours = answerOf(m_ours.get(), kind, subject, pattern, n);
        // differ counts every mismatch, but only the first 20 are written out, so a broad failure
        // does not flood the log. ADD_FAILURE does not end the test, and the count is checked
        // after the loop.
        if (ours != expected && ++differ <= 20) {
            ADD_FAILURE() << "kind " << kind << ", subject " << quoted(subject) << ", pattern " << quoted(pattern)
                          << ", n " << n << "\n  Lua 5.1: " << expected << "\n  ours:    " << ours;
        }
        failed += expected.compare(0, 6, "error:") == 0;
        // Whatever is neither nil nor an error counts here. That includes a gsub that replaced
        // nothing, as it still returns the subject and a count of 0.
        matched += expected.compare(0, 3, "nil") != 0 && expected.compare(0, 6, "error:") != 0;
    }
    EXPECT_EQ(differ, 0);
    // The cases reach both matching and the errors.
    EXPECT_GT(matched, kCases / 3);
    // At least 401 of the 20000 cases must end in an error and 6667 in an answer; a change to the
    // generator that made nearly all patterns broken, or none, would fail here.
    EXPECT_GT(failed, kCases / 50);
}

TEST(ScriptPatterns, StringMethodsReachTheBoundedFunctions) {
    CountingAccount account(1'000'000);
    const State state = makeState(&account);
    // Method calls on strings find their functions through this table, so replacing the entries of
    // string covers s:find() as well as string.find().
    EXPECT_EQ(answerOf(state.get(), R"~(getmetatable("").__index == string)~"), "boolean true");
    struct Case {
        const char* expression;
        const char* answer;
    };
    const Case cases[] = {{"('aaa'):find('a+')", "number 1, number 3"},
                          {"('aaa'):match('a+')", "\"aaa\""},
                          {"('aaa'):gmatch('a+')()", "\"aaa\""},
                          {"('aaa'):gsub('a+', 'b')", "\"b\", number 1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        // The balance is noted before each call. The right answer alone could come from Lua's own
        // function; the growth of the count shows which one ran.
        const long before = account.charged();
        EXPECT_EQ(answerOf(state.get(), c.expression), c.answer);
        EXPECT_GT(account.charged(), before);
    }
}

// Patterns that Lua 5.1 would run for hours, or recurse on until the stack overflows: each
// ends with the account's error one step past what it was given, or with the depth's error.
TEST(ScriptPatterns, HostilePatternsEndWithinTheirSteps) {
    struct Case {
        const char* expression;
        const char* error;
    };
    // Twelve "a*" can share 40 letters in about 2 x 10^11 ways, and all of them fail for want of a
    // "b". Other rows reach huge totals by another road: a plain search over 2^19 starts, long
    // sets read again at each position, replacement texts, or a long pattern used in a thousand
    // calls. All that work has to be charged, not just the matching of single characters.
    const Case cases[] = {
        {R"~(string.find(string.rep('a', 40), string.rep('a*', 12) .. 'b'))~", "out of steps"},
        {R"~(string.match(string.rep('a', 40), string.rep('a-', 12) .. 'b'))~", "out of steps"},
        {R"~(string.gsub(string.rep('a', 40), string.rep('a?', 40) .. string.rep('a', 40) .. 'b', ''))~",
         "out of steps"},
        {R"~(gm(string.rep('a', 40), string.rep('(a*)', 12) .. 'b'))~", "out of steps"},
        {R"~(string.find(string.rep('a', 2^20), string.rep('a', 2^19) .. 'b', 1, true))~", "out of steps"},
        {R"~(string.find(string.rep('a', 2^20), '.' .. string.rep('a', 2^19) .. 'b'))~", "out of steps"},
        {R"~(string.gsub(string.rep('a', 1e5), '', string.rep('%0', 1e5)))~", "out of steps"},
        {R"~(string.find(string.rep('a', 1e5), '(a*)%1%1b'))~", "out of steps"},
        {R"~(string.find(string.rep('(', 1e5), '%b()'))~", "out of steps"},
        {R"~(string.find(string.rep('a', 1e5), '[' .. string.rep('b', 1e5) .. ']*c'))~", "out of steps"},
        {R"~(string.find(string.rep('a', 1e5), '%f[' .. string.rep('b', 1e5) .. ']c'))~", "out of steps"},
        {R"~(gm(string.rep('a', 1e3), '[' .. string.rep('b', 1e6) .. ']?'))~", "out of steps"},
        {R"~((function() local p = string.rep('x', 1e6) .. '.' for i = 1, 1e3 do string.find('a', p) end end)())~",
         "out of steps"},
        {R"~(string.find(string.rep('a', 3e5), string.rep('a?', 3e5)))~", "pattern too complex"},
        {R"~(string.gsub(string.rep('a', 1e5), string.rep('a?', 1e5), ''))~", "pattern too complex"},
        {R"~(string.match(string.rep('a', 300), string.rep('()', 31) .. string.rep('a?', 300)))~",
         "pattern too complex"},
    };
    constexpr long kSteps = 1'000'000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        // A new account for each row, so that no row starts on what another has left, declared
        // before the state that keeps using it.
        CountingAccount account(kSteps);
        const State state = makeState(&account);
        // The expression after << is evaluated only when the check fails, so on success the
        // pattern runs once and the count below belongs to that single run.
        EXPECT_TRUE(endsWith(answerOf(state.get(), c.expression), c.error)) << answerOf(state.get(), c.expression);
        // Turned into a std::string because == on two C strings would compare their addresses.
        if (std::string(c.error) == "out of steps")
            EXPECT_EQ(account.charged(), kSteps + 1);
        else
            EXPECT_LE(account.charged(), kSteps);
    }
    // An account already spent stops the next call at its first step.
    CountingAccount spent(0);
    const State state = makeState(&spent);
    // The whole text is compared, so this also pins that the account's error reaches the script
    // without a position in front.
    EXPECT_EQ(answerOf(state.get(), "string.find('a', 'a+')"), "error: out of steps");
    // The first step takes the balance from 0 to -1 and raises, so nothing more can be booked.
    EXPECT_EQ(spent.charged(), 1);
}
