#pragma once

#include "Common/Export.h"
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

// printf-style formatting into wide or UTF-8 text, independent of the process locale
// (numbers always use "." and no grouping) and of any buffer size.
//
// The pattern language is printf's: flags "-+ #0", a width and a precision (digits or
// "*"), length modifiers (accepted and ignored, the argument's own type decides), and the
// conversions d i u o x X f F e E g G a A c s p %. "%s" (and "%ls", "%S") inserts text:
// a wide text as it is, a narrow text decoded as UTF-8. The arguments are type-checked at
// run time; a pattern that asks for more arguments than given, or a text where a number
// is wanted, raises HalvaneException.
namespace Common {

namespace FormatDetail {

struct Arg {
    enum Kind { Signed, Unsigned, Floating, Wide, Narrow, Pointer };
    Kind kind = Signed;
    std::int64_t i = 0;
    std::uint64_t u = 0;
    double d = 0.0;
    std::wstring_view wide;
    std::string_view narrow;
    const void* pointer = nullptr;
    int size = 0;  // bytes of an integer argument, for unsigned conversions of negative values
};

template <typename T>
Arg makeArg(const T& value) {
    Arg a;
    if constexpr (std::is_same_v<T, bool>) {
        a.kind = Arg::Signed;
        a.i = value ? 1 : 0;
        a.size = 4;
    } else if constexpr (std::is_enum_v<T>) {
        a.kind = Arg::Signed;
        a.i = static_cast<std::int64_t>(value);
        a.size = sizeof(T);
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        a.kind = Arg::Signed;
        a.i = value;
        a.size = sizeof(T);
    } else if constexpr (std::is_integral_v<T>) {
        a.kind = Arg::Unsigned;
        a.u = value;
        a.size = sizeof(T);
    } else if constexpr (std::is_floating_point_v<T>) {
        a.kind = Arg::Floating;
        a.d = static_cast<double>(value);
    } else if constexpr (std::is_convertible_v<const T&, std::wstring_view>) {
        a.kind = Arg::Wide;
        a.wide = std::wstring_view(value);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        a.kind = Arg::Narrow;
        a.narrow = std::string_view(value);
    } else if constexpr (std::is_pointer_v<T>) {
        a.kind = Arg::Pointer;
        a.pointer = static_cast<const void*>(value);
    } else {
        static_assert(std::is_pointer_v<T>, "formatWString: argument type not supported");
    }
    return a;
}

// A null C string argument reads as "(null)", as glibc's printf shows it.
inline Arg makeArg(const wchar_t* value) {
    Arg a;
    a.kind = Arg::Wide;
    a.wide = value ? std::wstring_view(value) : std::wstring_view(L"(null)");
    return a;
}
inline Arg makeArg(wchar_t* value) {
    return makeArg(static_cast<const wchar_t*>(value));
}
inline Arg makeArg(const char* value) {
    Arg a;
    a.kind = Arg::Narrow;
    a.narrow = value ? std::string_view(value) : std::string_view("(null)");
    return a;
}
inline Arg makeArg(char* value) {
    return makeArg(static_cast<const char*>(value));
}

COMMON_LOCAL std::wstring formatWide(std::wstring_view pattern, const Arg* args, std::size_t count);
COMMON_LOCAL std::string formatNarrow(std::string_view pattern, const Arg* args, std::size_t count);

}  // namespace FormatDetail

/// Formats a printf-style wide pattern: formatWString(L"%s|%d|%f", L"a", 7, 1.5) is "a|7|1.500000".
template <typename... Args>
std::wstring formatWString(std::wstring_view pattern, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        return FormatDetail::formatWide(pattern, nullptr, 0);
    } else {
        const FormatDetail::Arg list[] = {FormatDetail::makeArg(args)...};
        return FormatDetail::formatWide(pattern, list, sizeof...(Args));
    }
}

/// The same for a narrow pattern, giving UTF-8 text.
template <typename... Args>
std::string formatString(std::string_view pattern, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        return FormatDetail::formatNarrow(pattern, nullptr, 0);
    } else {
        const FormatDetail::Arg list[] = {FormatDetail::makeArg(args)...};
        return FormatDetail::formatNarrow(pattern, list, sizeof...(Args));
    }
}

}  // namespace Common

// The name the rest of the system uses.
using Common::formatWString;
