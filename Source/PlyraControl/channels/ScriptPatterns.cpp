#include "PlyraControl/channels/ScriptPatterns.h"

#include <lua.hpp>
#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstring>

// The pattern language is Lua 5.1's: single-character classes (".", "%a" and the other class
// letters, their upper-case complements, "%z" for the zero byte, "%" before any other
// character for that character, sets "[...]" with ranges, classes and "^"), each optionally
// followed by "*", "+", "-" or "?"; captures "(...)" and position captures "()"; back
// references "%1".."%9"; "%bxy"; the frontier "%f[set]"; "^" (in find, match and gsub) and "$"
// as anchors. As in Lua 5.1, a pattern ends at its first zero byte, class letters follow the C
// library's <cctype> (and so the locale), and errors are found only where matching reaches
// them.
//
// Matching is a backtracking search over the pattern's items that recurses only where it has to
// keep a way back (a quantified item, a capture and its end); everything else loops. Lua errors
// leave functions by a long jump, so the matcher itself raises none: it reports a fault as a C++
// exception to the Lua function that runs it, which then raises the Lua error once the matcher's
// frames are gone. Everything the Lua functions keep on their frames is trivially destructible.

namespace {

using Account = ScriptPatterns::StepAccount;

constexpr char kEscape = '%';
constexpr const char* kSpecials = "^$*+?.([%-";
// The length of a capture that is open, and of a position capture.
constexpr std::ptrdiff_t kUnfinished = -1;
constexpr std::ptrdiff_t kPosition = -2;
// Bytes compared, scanned or copied by the C library at once count one step per this many;
// bytes of a set that a match reads one by one, one step per kSetBytesPerStep.
constexpr std::size_t kBytesPerStep = 64;
constexpr std::size_t kSetBytesPerStep = 8;

enum class Fault {
    None,
    EndsWithEscape,
    MissingBracket,
    MissingFrontierSet,
    Unbalanced,
    TooManyCaptures,
    InvalidPatternCapture,
    InvalidCaptureIndex,
    TooComplex,
    OutOfSteps,
};

// The texts are Lua 5.1's, which a script may compare against.
const char* faultText(Fault fault) {
    switch (fault) {
    case Fault::EndsWithEscape: return "malformed pattern (ends with '%')";
    case Fault::MissingBracket: return "malformed pattern (missing ']')";
    case Fault::MissingFrontierSet: return "missing '[' after '%f' in pattern";
    case Fault::Unbalanced: return "unbalanced pattern";
    case Fault::TooManyCaptures: return "too many captures";
    case Fault::InvalidPatternCapture: return "invalid pattern capture";
    case Fault::InvalidCaptureIndex: return "invalid capture index";
    case Fault::TooComplex: return "pattern too complex";
    case Fault::OutOfSteps: return "pattern matching ran out of steps";
    case Fault::None: break;
    }
    return "pattern matching failed";
}

struct PatternFault {
    Fault fault;
};

unsigned char byteOf(char c) {
    return static_cast<unsigned char>(c);
}

// Whether byte c is of the class named by letter (the character after "%").
bool inClass(unsigned char c, unsigned char letter) {
    bool in = false;
    switch (std::tolower(letter)) {
    case 'a': in = std::isalpha(c) != 0; break;
    case 'c': in = std::iscntrl(c) != 0; break;
    case 'd': in = std::isdigit(c) != 0; break;
    case 'l': in = std::islower(c) != 0; break;
    case 'p': in = std::ispunct(c) != 0; break;
    case 's': in = std::isspace(c) != 0; break;
    case 'u': in = std::isupper(c) != 0; break;
    case 'w': in = std::isalnum(c) != 0; break;
    case 'x': in = std::isxdigit(c) != 0; break;
    case 'z': in = c == 0; break;
    default: return letter == c;  // "%" before another character: that character
    }
    return std::isupper(letter) ? !in : in;
}

// Whether byte c is in the set that opens at `open` ("[") and closes at `close` ("]").
bool inSet(unsigned char c, const char* open, const char* close) {
    const char* at = open + 1;
    bool complement = false;
    if (*at == '^') {
        complement = true;
        ++at;
    }
    for (; at < close; ++at) {
        if (*at == kEscape) {
            ++at;
            if (inClass(c, byteOf(*at)))
                return !complement;
        } else if (at + 2 < close && at[1] == '-') {
            if (byteOf(at[0]) <= c && c <= byteOf(at[2]))
                return !complement;
            at += 2;
        } else if (byteOf(*at) == c) {
            return !complement;
        }
    }
    return complement;
}

// One search of one pattern in one subject, with its captures and its steps.
struct Matcher {
    struct Capture {
        const char* begin;
        std::ptrdiff_t length;
    };

    const char* subject = nullptr;
    const char* subjectEnd = nullptr;
    const char* patternEnd = nullptr;
    int level = 0;  // captures opened
    Capture captures[ScriptPatterns::kMaxCaptures];
    int depth = 0;
    long stepsTaken = 0;
    long stepLimit = 0;

    // Takes steps; when they are more than are left it books one past the limit (the steps
    // beyond are not taken) and stops.
    void step(long count = 1) {
        if (count > stepLimit - stepsTaken) {
            stepsTaken = stepLimit + 1;
            throw PatternFault{Fault::OutOfSteps};
        }
        stepsTaken += count;
    }
    void stepBytes(std::size_t bytes) { step(1 + static_cast<long>(bytes / kBytesPerStep)); }
    void stepSet(const char* open, const char* end) {
        step(1 + static_cast<long>(static_cast<std::size_t>(end - open) / kSetBytesPerStep));
    }

    // Where the pattern at p matches from s to; null where it does not.
    const char* match(const char* s, const char* p) {
        if (depth >= ScriptPatterns::kMaxDepth)
            throw PatternFault{Fault::TooComplex};
        ++depth;
        const char* const end = matchHere(s, p);
        --depth;
        return end;
    }

    // The first occurrence of the needle in [from, from + length), compared byte for byte.
    const char* findPlain(const char* from, std::size_t length, const char* needle, std::size_t needleLength) {
        if (needleLength == 0)
            return from;
        if (needleLength > length)
            return nullptr;
        const char* const last = from + (length - needleLength);
        for (const char* at = from; at <= last; ++at) {
            const std::size_t span = static_cast<std::size_t>(last - at) + 1;
            const void* first = std::memchr(at, needle[0], span);
            if (first == nullptr) {
                stepBytes(span);
                return nullptr;
            }
            stepBytes(static_cast<std::size_t>(static_cast<const char*>(first) - at));
            at = static_cast<const char*>(first);
            stepBytes(needleLength - 1);
            if (std::memcmp(at + 1, needle + 1, needleLength - 1) == 0)
                return at;
        }
        return nullptr;
    }

private:
    // Past the single-character class at p.
    const char* itemEnd(const char* p) {
        if (*p == kEscape) {
            if (p + 1 >= patternEnd)
                throw PatternFault{Fault::EndsWithEscape};
            return p + 2;
        }
        if (*p == '[') {
            const char* at = p + 1;
            if (at < patternEnd && *at == '^')
                ++at;
            // The first character is in the set even when it is "]".
            do {
                if (at >= patternEnd)
                    throw PatternFault{Fault::MissingBracket};
                if (*at++ == kEscape && at < patternEnd)
                    ++at;
            } while (at >= patternEnd || *at != ']');
            stepSet(p, at);
            return at + 1;
        }
        return p + 1;
    }

    bool itemMatches(unsigned char c, const char* p, const char* end) {
        switch (*p) {
        case '.': return true;
        case kEscape: return inClass(c, byteOf(p[1]));
        case '[': stepSet(p, end); return inSet(c, p, end - 1);
        default: return byteOf(*p) == c;
        }
    }

    const char* matchHere(const char* s, const char* p) {
        for (;;) {
            step();
            if (p == patternEnd)
                return s;
            const char next = p + 1 < patternEnd ? p[1] : '\0';
            switch (*p) {
            case '(':
                if (next == ')')
                    return openCapture(s, p + 2, kPosition);
                return openCapture(s, p + 1, kUnfinished);
            case ')': return closeCapture(s, p + 1);
            case '$':
                if (p + 1 == patternEnd)
                    return s == subjectEnd ? s : nullptr;
                break;
            case kEscape:
                if (next == 'b') {
                    s = matchBalanced(s, p + 2);
                    if (s == nullptr)
                        return nullptr;
                    p += 4;
                    continue;
                }
                if (next == 'f') {
                    p += 2;
                    if (p >= patternEnd || *p != '[')
                        throw PatternFault{Fault::MissingFrontierSet};
                    const char* const setEnd = itemEnd(p);
                    stepSet(p, setEnd);
                    const unsigned char before = s == subject ? 0 : byteOf(s[-1]);
                    const unsigned char here = s < subjectEnd ? byteOf(*s) : 0;
                    if (inSet(before, p, setEnd - 1) || !inSet(here, p, setEnd - 1))
                        return nullptr;
                    p = setEnd;
                    continue;
                }
                if (std::isdigit(byteOf(next))) {
                    s = matchEarlierCapture(s, next);
                    if (s == nullptr)
                        return nullptr;
                    p += 2;
                    continue;
                }
                break;
            default: break;
            }

            const char* const end = itemEnd(p);
            const bool matchesHere = s < subjectEnd && itemMatches(byteOf(*s), p, end);
            switch (end < patternEnd ? *end : '\0') {
            case '?':
                if (matchesHere) {
                    if (const char* found = match(s + 1, end + 1))
                        return found;
                }
                p = end + 1;
                continue;
            case '*': return expandLongest(s, p, end);
            case '+': return matchesHere ? expandLongest(s + 1, p, end) : nullptr;
            case '-': return expandShortest(s, p, end);
            default:
                if (!matchesHere)
                    return nullptr;
                ++s;
                p = end;
                continue;
            }
        }
    }

    // As many repetitions as there are, then fewer until the rest matches.
    const char* expandLongest(const char* s, const char* p, const char* end) {
        std::ptrdiff_t count = 0;
        while (s + count < subjectEnd && itemMatches(byteOf(s[count]), p, end)) {
            step();
            ++count;
        }
        for (; count >= 0; --count) {
            if (const char* found = match(s + count, end + 1))
                return found;
        }
        return nullptr;
    }

    // As few repetitions as the rest needs.
    const char* expandShortest(const char* s, const char* p, const char* end) {
        for (;;) {
            if (const char* found = match(s, end + 1))
                return found;
            if (s < subjectEnd && itemMatches(byteOf(*s), p, end))
                ++s;
            else
                return nullptr;
        }
    }

    const char* openCapture(const char* s, const char* p, std::ptrdiff_t what) {
        if (level >= ScriptPatterns::kMaxCaptures)
            throw PatternFault{Fault::TooManyCaptures};
        captures[level] = {s, what};
        ++level;
        const char* const found = match(s, p);
        if (found == nullptr)
            --level;
        return found;
    }

    const char* closeCapture(const char* s, const char* p) {
        int open = level - 1;
        while (open >= 0 && captures[open].length != kUnfinished)
            --open;
        if (open < 0)
            throw PatternFault{Fault::InvalidPatternCapture};
        captures[open].length = s - captures[open].begin;
        const char* const found = match(s, p);
        if (found == nullptr)
            captures[open].length = kUnfinished;
        return found;
    }

    // "%bxy" with p at x: from an x at s to its matching y.
    const char* matchBalanced(const char* s, const char* p) {
        if (p + 1 >= patternEnd)
            throw PatternFault{Fault::Unbalanced};
        if (s >= subjectEnd || *s != p[0])
            return nullptr;
        const char open = p[0];
        const char close = p[1];
        long pending = 1;
        for (const char* at = s + 1; at < subjectEnd; ++at) {
            step();
            if (*at == close) {
                if (--pending == 0)
                    return at + 1;
            } else if (*at == open) {
                ++pending;
            }
        }
        return nullptr;
    }

    // "%1".."%9": the text of that capture again.
    const char* matchEarlierCapture(const char* s, char digit) {
        const int index = digit - '1';
        if (index < 0 || index >= level || captures[index].length == kUnfinished)
            throw PatternFault{Fault::InvalidCaptureIndex};
        // A position capture has no text, and Lua 5.1 matches it against nothing.
        if (captures[index].length == kPosition)
            return nullptr;
        const auto length = static_cast<std::size_t>(captures[index].length);
        stepBytes(length);
        if (static_cast<std::size_t>(subjectEnd - s) >= length && std::memcmp(captures[index].begin, s, length) == 0)
            return s + length;
        return nullptr;
    }
};

Account& accountOf(lua_State* state) {
    return *static_cast<Account*>(lua_touserdata(state, lua_upvalueindex(1)));
}

// Books the steps taken so far (the account raises when they were too many) and gives the
// matcher what is left.
void settle(lua_State* state, Matcher& matcher) {
    Account& account = accountOf(state);
    const long taken = matcher.stepsTaken;
    matcher.stepsTaken = 0;
    account.charge(state, taken);
    matcher.stepLimit = account.stepsLeft(state);
}

[[noreturn]] void raiseFault(lua_State* state, Matcher& matcher, Fault fault) {
    settle(state, matcher);
    luaL_error(state, "%s", faultText(fault));
    std::abort();  // not reached: luaL_error does not return
}

// Steps taken outside the matcher, as Matcher::step takes them.
void spend(lua_State* state, Matcher& matcher, std::size_t steps) {
    if (steps > static_cast<std::size_t>(matcher.stepLimit - matcher.stepsTaken)) {
        matcher.stepsTaken = matcher.stepLimit + 1;
        raiseFault(state, matcher, Fault::OutOfSteps);
    }
    matcher.stepsTaken += static_cast<long>(steps);
}

// Starts a search: the subject, the pattern up to its first zero byte, and the steps left,
// from which reading the pattern takes its share.
void begin(Matcher& matcher, lua_State* state, const char* subject, std::size_t length, const char* pattern) {
    matcher.subject = subject;
    matcher.subjectEnd = subject + length;
    matcher.patternEnd = pattern + std::strlen(pattern);
    matcher.level = 0;
    matcher.depth = 0;
    matcher.stepsTaken = 0;
    matcher.stepLimit = accountOf(state).stepsLeft(state);
    spend(state, matcher, static_cast<std::size_t>(matcher.patternEnd - pattern) / kBytesPerStep);
}

// One attempt at s, from a clean capture list; a fault becomes a Lua error.
const char* matchAt(lua_State* state, Matcher& matcher, const char* s, const char* p) {
    Fault fault = Fault::None;
    const char* found = nullptr;
    try {
        matcher.level = 0;
        matcher.depth = 0;
        found = matcher.match(s, p);
    } catch (const PatternFault& e) {
        fault = e.fault;
    }
    if (fault != Fault::None)
        raiseFault(state, matcher, fault);
    return found;
}

const char* findPlainAt(lua_State* state, Matcher& matcher, const char* from, std::size_t length, const char* needle,
                        std::size_t needleLength) {
    Fault fault = Fault::None;
    const char* found = nullptr;
    try {
        found = matcher.findPlain(from, length, needle, needleLength);
    } catch (const PatternFault& e) {
        fault = e.fault;
    }
    if (fault != Fault::None)
        raiseFault(state, matcher, fault);
    return found;
}

// Capture `index` of the match [s, e); with no captures, capture 0 is the whole match.
void pushCapture(lua_State* state, Matcher& matcher, int index, const char* s, const char* e) {
    if (index >= matcher.level) {
        if (index != 0)
            luaL_error(state, "%s", faultText(Fault::InvalidCaptureIndex));
        spend(state, matcher, static_cast<std::size_t>(e - s) / kBytesPerStep);
        lua_pushlstring(state, s, static_cast<std::size_t>(e - s));
        return;
    }
    const Matcher::Capture& capture = matcher.captures[index];
    if (capture.length == kUnfinished)
        luaL_error(state, "unfinished capture");
    if (capture.length == kPosition) {
        lua_pushinteger(state, capture.begin - matcher.subject + 1);
    } else {
        spend(state, matcher, static_cast<std::size_t>(capture.length) / kBytesPerStep);
        lua_pushlstring(state, capture.begin, static_cast<std::size_t>(capture.length));
    }
}

// All captures; the whole match when there are none and s is given.
int pushCaptures(lua_State* state, Matcher& matcher, const char* s, const char* e) {
    const int count = matcher.level == 0 && s != nullptr ? 1 : matcher.level;
    luaL_checkstack(state, count, "too many captures");
    for (int i = 0; i < count; ++i)
        pushCapture(state, matcher, i, s, e);
    return count;
}

// A string position as Lua counts it (1 the first byte, -1 the last), from 0 on.
std::ptrdiff_t relativePosition(lua_Integer position, std::size_t length) {
    if (position < 0)
        position += static_cast<lua_Integer>(length) + 1;
    return position >= 0 ? static_cast<std::ptrdiff_t>(position) : 0;
}

int findOrMatch(lua_State* state, bool find) {
    std::size_t length = 0;
    std::size_t patternLength = 0;
    const char* subject = luaL_checklstring(state, 1, &length);
    const char* pattern = luaL_checklstring(state, 2, &patternLength);
    std::ptrdiff_t init = relativePosition(luaL_optinteger(state, 3, 1), length) - 1;
    if (init < 0)
        init = 0;
    else if (static_cast<std::size_t>(init) > length)
        init = static_cast<std::ptrdiff_t>(length);

    Matcher matcher;
    if (find && (lua_toboolean(state, 4) || std::strpbrk(pattern, kSpecials) == nullptr)) {
        begin(matcher, state, subject, length, pattern);
        const char* found = findPlainAt(state, matcher, subject + init, length - static_cast<std::size_t>(init),
                                        pattern, patternLength);
        settle(state, matcher);
        if (found == nullptr) {
            lua_pushnil(state);
            return 1;
        }
        lua_pushinteger(state, found - subject + 1);
        lua_pushinteger(state, static_cast<lua_Integer>(found - subject + patternLength));
        return 2;
    }

    const bool anchored = *pattern == '^';
    if (anchored)
        ++pattern;
    begin(matcher, state, subject, length, pattern);
    for (const char* start = subject + init;; ++start) {
        if (const char* end = matchAt(state, matcher, start, pattern)) {
            int count = 0;
            if (find) {
                lua_pushinteger(state, start - subject + 1);
                lua_pushinteger(state, end - subject);
                count = pushCaptures(state, matcher, nullptr, nullptr) + 2;
            } else {
                count = pushCaptures(state, matcher, start, end);
            }
            settle(state, matcher);
            return count;
        }
        if (anchored || start >= matcher.subjectEnd)
            break;
    }
    settle(state, matcher);
    lua_pushnil(state);
    return 1;
}

int patternFind(lua_State* state) {
    return findOrMatch(state, true);
}

int patternMatch(lua_State* state) {
    return findOrMatch(state, false);
}

// gmatch's iterator: upvalues account, subject, pattern and where the next search starts.
// "^" is no anchor here: a search that could only start at the beginning would not iterate.
int nextMatch(lua_State* state) {
    std::size_t length = 0;
    const char* subject = lua_tolstring(state, lua_upvalueindex(2), &length);
    const char* pattern = lua_tostring(state, lua_upvalueindex(3));
    Matcher matcher;
    begin(matcher, state, subject, length, pattern);
    for (auto at = static_cast<std::size_t>(lua_tointeger(state, lua_upvalueindex(4))); at <= length; ++at) {
        const char* start = subject + at;
        if (const char* end = matchAt(state, matcher, start, pattern)) {
            // After an empty match the next search starts one further on.
            lua_pushinteger(state, end - subject + (end == start ? 1 : 0));
            lua_replace(state, lua_upvalueindex(4));
            const int count = pushCaptures(state, matcher, start, end);
            settle(state, matcher);
            return count;
        }
    }
    settle(state, matcher);
    return 0;
}

int patternGmatch(lua_State* state) {
    luaL_checkstring(state, 1);
    luaL_checkstring(state, 2);
    lua_settop(state, 2);
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_pushinteger(state, 0);
    lua_pushcclosure(state, &nextMatch, 4);
    return 1;
}

// gsub's replacement string: "%0" the whole match, "%1".."%9" a capture, "%" before any
// other character that character.
void addReplacementText(lua_State* state, Matcher& matcher, luaL_Buffer& buffer, const char* s, const char* e) {
    std::size_t length = 0;
    const char* text = lua_tolstring(state, 3, &length);
    spend(state, matcher, length);
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] != kEscape) {
            luaL_addchar(&buffer, text[i]);
            continue;
        }
        ++i;  // a "%" at the end takes the string's terminating zero, as in Lua 5.1
        const unsigned char c = byteOf(text[i]);
        if (!std::isdigit(c)) {
            luaL_addchar(&buffer, text[i]);
        } else if (c == '0') {
            spend(state, matcher, static_cast<std::size_t>(e - s) / kBytesPerStep);
            luaL_addlstring(&buffer, s, static_cast<std::size_t>(e - s));
        } else {
            pushCapture(state, matcher, c - '1', s, e);
            luaL_addvalue(&buffer);
        }
    }
}

void addReplacement(lua_State* state, Matcher& matcher, luaL_Buffer& buffer, const char* s, const char* e,
                    int replacementType) {
    if (replacementType != LUA_TFUNCTION && replacementType != LUA_TTABLE) {
        addReplacementText(state, matcher, buffer, s, e);
        return;
    }
    // Lua code runs here, on the hook's count: book the steps so far, and take what is left after.
    settle(state, matcher);
    if (replacementType == LUA_TFUNCTION) {
        lua_pushvalue(state, 3);
        const int count = pushCaptures(state, matcher, s, e);
        lua_call(state, count, 1);
    } else {
        pushCapture(state, matcher, 0, s, e);
        lua_gettable(state, 3);
    }
    matcher.stepLimit = accountOf(state).stepsLeft(state);
    if (!lua_toboolean(state, -1)) {
        // nil or false: the match stays as it is
        lua_pop(state, 1);
        lua_pushlstring(state, s, static_cast<std::size_t>(e - s));
    } else if (!lua_isstring(state, -1)) {
        luaL_error(state, "invalid replacement value (a %s)", luaL_typename(state, -1));
    }
    luaL_addvalue(&buffer);
}

int patternGsub(lua_State* state) {
    std::size_t length = 0;
    const char* subject = luaL_checklstring(state, 1, &length);
    const char* pattern = luaL_checkstring(state, 2);
    const int replacementType = lua_type(state, 3);
    const int most = luaL_optint(state, 4, static_cast<int>(length + 1));
    luaL_argcheck(state,
                  replacementType == LUA_TNUMBER || replacementType == LUA_TSTRING ||
                      replacementType == LUA_TFUNCTION || replacementType == LUA_TTABLE,
                  3, "string/function/table expected");
    const bool anchored = *pattern == '^';
    if (anchored)
        ++pattern;

    Matcher matcher;
    begin(matcher, state, subject, length, pattern);
    luaL_Buffer buffer;
    luaL_buffinit(state, &buffer);
    const char* at = subject;
    int replaced = 0;
    while (replaced < most) {
        const char* end = matchAt(state, matcher, at, pattern);
        if (end != nullptr) {
            ++replaced;
            addReplacement(state, matcher, buffer, at, end, replacementType);
        }
        if (end != nullptr && end > at)
            at = end;
        else if (at < matcher.subjectEnd)
            luaL_addchar(&buffer, *at++);
        else
            break;
        if (anchored)
            break;
    }
    spend(state, matcher, static_cast<std::size_t>(matcher.subjectEnd - at) / kBytesPerStep);
    luaL_addlstring(&buffer, at, static_cast<std::size_t>(matcher.subjectEnd - at));
    settle(state, matcher);
    luaL_pushresult(&buffer);
    lua_pushinteger(state, replaced);
    return 2;
}

}  // namespace

void ScriptPatterns::install(lua_State* state, StepAccount& account) {
    const luaL_Reg functions[] = {
        {"find", &patternFind}, {"match", &patternMatch}, {"gmatch", &patternGmatch}, {"gsub", &patternGsub}};
    lua_getglobal(state, LUA_STRLIBNAME);
    for (const luaL_Reg& function : functions) {
        lua_pushlightuserdata(state, &account);
        lua_pushcclosure(state, function.func, 1);
        lua_setfield(state, -2, function.name);
    }
    lua_pop(state, 1);
}
