#include "Common/Format.h"

#include "Common/HalvaneException.h"
#include "Common/Utf.h"

#include <charconv>
#include <algorithm>
#include <cmath>
#include <cwctype>
#include <cstdlib>
#include <limits>
#include <vector>

namespace Common::FormatDetail {
namespace {

struct Directive {
    bool left = false, plus = false, space = false, alternate = false, zero = false;
    int width = 0;
    int precision = -1;  // -1: none given
    wchar_t conversion = 0;
};

[[noreturn]] void fail(const std::wstring& what) {
    HALVANE_THROW(HalvaneException, L"formatWString: " + what);
}

class ArgReader {
public:
    ArgReader(const Arg* args, std::size_t count) : m_args(args), m_count(count) {}
    const Arg& next() {
        if (m_next >= m_count)
            fail(L"the pattern asks for more arguments than were given");
        return m_args[m_next++];
    }
    int nextInt() {
        const Arg& a = next();
        if (a.kind == Arg::Signed)
            return static_cast<int>(a.i);
        if (a.kind == Arg::Unsigned)
            return static_cast<int>(a.u);
        fail(L"\"*\" needs an integer argument");
    }

private:
    const Arg* m_args;
    std::size_t m_count;
    std::size_t m_next = 0;
};

std::wstring widen(std::string_view ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

void pad(std::wstring& out, int count, wchar_t c) {
    if (count > 0)
        out.append(static_cast<std::size_t>(count), c);
}

// Lays out sign, prefix and digits within the field width.
void emitNumber(std::wstring& out, const Directive& s, std::wstring_view sign, std::wstring_view prefix,
                std::wstring_view body, bool zeroPadAllowed) {
    const int length = static_cast<int>(sign.size() + prefix.size() + body.size());
    const int fill = s.width - length;
    if (s.left) {
        out.append(sign).append(prefix).append(body);
        pad(out, fill, L' ');
    } else if (s.zero && zeroPadAllowed) {
        out.append(sign).append(prefix);
        pad(out, fill, L'0');
        out.append(body);
    } else {
        pad(out, fill, L' ');
        out.append(sign).append(prefix).append(body);
    }
}

void emitText(std::wstring& out, const Directive& s, std::wstring_view text) {
    if (s.precision >= 0 && static_cast<std::size_t>(s.precision) < text.size())
        text = text.substr(0, static_cast<std::size_t>(s.precision));
    const int fill = s.width - static_cast<int>(text.size());
    if (!s.left)
        pad(out, fill, L' ');
    out.append(text);
    if (s.left)
        pad(out, fill, L' ');
}

void formatInteger(std::wstring& out, const Directive& s, const Arg& a) {
    const wchar_t conv = s.conversion;
    const bool isSigned = conv == L'd' || conv == L'i';
    bool negative = false;
    std::uint64_t magnitude = 0;

    switch (a.kind) {
    case Arg::Signed:
        if (isSigned) {
            negative = a.i < 0;
            magnitude = negative ? (~static_cast<std::uint64_t>(a.i) + 1) : static_cast<std::uint64_t>(a.i);
        } else {
            magnitude = static_cast<std::uint64_t>(a.i);
            if (a.size > 0 && a.size < 8)
                magnitude &= (std::uint64_t{1} << (8 * a.size)) - 1;
        }
        break;
    case Arg::Unsigned: magnitude = a.u; break;
    case Arg::Floating: {
        const double t = std::trunc(a.d);
        if (!std::isfinite(t))
            fail(L"a non-finite value cannot be shown as an integer");
        if (isSigned) {
            negative = t < 0;
            magnitude = static_cast<std::uint64_t>(std::fabs(t));
        } else {
            magnitude =
                t < 0 ? static_cast<std::uint64_t>(static_cast<std::int64_t>(t)) : static_cast<std::uint64_t>(t);
        }
        break;
    }
    case Arg::Pointer: magnitude = reinterpret_cast<std::uintptr_t>(a.pointer); break;
    default: fail(L"an integer conversion needs a number");
    }

    const int base = conv == L'o' ? 8 : (conv == L'x' || conv == L'X') ? 16 : 10;
    char buffer[72];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, base);
    std::wstring digits = widen(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
    if (conv == L'X')
        for (auto& c : digits)
            c = static_cast<wchar_t>(std::towupper(c));

    if (s.precision >= 0) {
        if (s.precision == 0 && magnitude == 0)
            digits.clear();
        if (static_cast<int>(digits.size()) < s.precision)
            digits.insert(0, static_cast<std::size_t>(s.precision) - digits.size(), L'0');
    }
    std::wstring prefix;
    if (s.alternate) {
        if (base == 8 && (digits.empty() || digits[0] != L'0'))
            digits.insert(0, 1, L'0');
        if (base == 16 && magnitude != 0)
            prefix = conv == L'X' ? L"0X" : L"0x";
    }
    std::wstring sign;
    if (negative)
        sign = L"-";
    else if (isSigned && s.plus)
        sign = L"+";
    else if (isSigned && s.space)
        sign = L" ";
    emitNumber(out, s, sign, prefix, digits, s.precision < 0);
}

std::string toChars(double v, std::chars_format format, int precision) {
    std::vector<char> buffer(static_cast<std::size_t>(precision) + 400);
    const auto r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v, format, precision);
    return std::string(buffer.data(), r.ptr);
}

// printf's %g: the style of %e or %f chosen by the decimal exponent; trailing zeros
// removed unless the alternate form is asked for.
std::string generalForm(double v, int precision, bool alternate) {
    const int p = precision == 0 ? 1 : precision;
    const std::string sci = toChars(v, std::chars_format::scientific, p - 1);
    const int exponent = std::atoi(sci.c_str() + sci.find('e') + 1);
    std::string text = (exponent < p && exponent >= -4) ? toChars(v, std::chars_format::fixed, p - 1 - exponent) : sci;
    if (alternate) {
        if (text.find('.') == std::string::npos) {
            const auto e = text.find('e');
            text.insert(e == std::string::npos ? text.size() : e, ".");
        }
        return text;
    }
    const auto dot = text.find('.');
    if (dot != std::string::npos) {
        const auto e = text.find('e');
        const std::size_t mantissaEnd = e == std::string::npos ? text.size() : e;
        std::size_t cut = mantissaEnd;
        while (cut > dot + 1 && text[cut - 1] == '0')
            --cut;
        if (cut == dot + 1)
            --cut;  // no fraction left: drop the point as well
        text.erase(cut, mantissaEnd - cut);
    }
    return text;
}

void formatFloating(std::wstring& out, const Directive& s, const Arg& a) {
    double v;
    switch (a.kind) {
    case Arg::Floating: v = a.d; break;
    case Arg::Signed: v = static_cast<double>(a.i); break;
    case Arg::Unsigned: v = static_cast<double>(a.u); break;
    default: fail(L"a decimal conversion needs a number");
    }
    const wchar_t conv = s.conversion;
    const bool upper = conv == L'F' || conv == L'E' || conv == L'G' || conv == L'A';
    const bool negative = std::signbit(v);
    const double magnitude = std::fabs(v);

    std::wstring sign;
    if (negative)
        sign = L"-";
    else if (s.plus)
        sign = L"+";
    else if (s.space)
        sign = L" ";

    if (!std::isfinite(magnitude)) {
        std::wstring body = std::isnan(magnitude) ? L"nan" : L"inf";
        if (upper)
            body = std::isnan(magnitude) ? L"NAN" : L"INF";
        emitNumber(out, s, sign, L"", body, false);
        return;
    }

    const int precision = s.precision < 0 ? 6 : s.precision;
    std::string text;
    std::wstring prefix;
    switch (conv) {
    case L'f':
    case L'F':
        text = toChars(magnitude, std::chars_format::fixed, precision);
        if (s.alternate && precision == 0)
            text += '.';
        break;
    case L'e':
    case L'E':
        text = toChars(magnitude, std::chars_format::scientific, precision);
        if (s.alternate && precision == 0)
            text.insert(text.find('e'), ".");
        break;
    case L'g':
    case L'G': text = generalForm(magnitude, precision, s.alternate); break;
    default: {  // a, A
        char buffer[512];
        const auto r = s.precision < 0
                           ? std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::hex)
                           : std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::hex,
                                           std::min(precision, 400));
        text.assign(buffer, r.ptr);
        prefix = upper ? L"0X" : L"0x";
        break;
    }
    }
    std::wstring body = widen(text);
    if (upper)
        for (auto& c : body)
            c = static_cast<wchar_t>(std::towupper(c));
    emitNumber(out, s, sign, prefix, body, true);
}

}  // namespace

std::wstring formatWide(std::wstring_view pattern, const Arg* args, std::size_t count) {
    std::wstring out;
    out.reserve(pattern.size() + 16 * count);
    ArgReader reader(args, count);
    const std::size_t n = pattern.size();

    for (std::size_t i = 0; i < n; ++i) {
        const wchar_t c = pattern[i];
        if (c != L'%') {
            out += c;
            continue;
        }
        if (++i >= n)
            fail(L"the pattern ends inside a conversion");
        if (pattern[i] == L'%') {
            out += L'%';
            continue;
        }
        Directive s;
        for (;; ++i) {
            if (i >= n)
                fail(L"the pattern ends inside a conversion");
            const wchar_t f = pattern[i];
            if (f == L'-')
                s.left = true;
            else if (f == L'+')
                s.plus = true;
            else if (f == L' ')
                s.space = true;
            else if (f == L'#')
                s.alternate = true;
            else if (f == L'0')
                s.zero = true;
            else
                break;
        }
        if (i < n && pattern[i] == L'*') {
            s.width = reader.nextInt();
            if (s.width < 0) {
                s.left = true;
                s.width = -s.width;
            }
            ++i;
        } else {
            while (i < n && pattern[i] >= L'0' && pattern[i] <= L'9')
                s.width = s.width * 10 + (pattern[i++] - L'0');
        }
        if (i < n && pattern[i] == L'.') {
            ++i;
            s.precision = 0;
            if (i < n && pattern[i] == L'*') {
                s.precision = reader.nextInt();
                if (s.precision < 0)
                    s.precision = -1;
                ++i;
            } else {
                while (i < n && pattern[i] >= L'0' && pattern[i] <= L'9')
                    s.precision = s.precision * 10 + (pattern[i++] - L'0');
            }
        }
        // Length modifiers, including the original platform's I, I32 and I64: the
        // argument's own type decides, so they are only skipped.
        while (i < n) {
            const wchar_t m = pattern[i];
            if (m == L'h' || m == L'l' || m == L'L' || m == L'q' || m == L'j' || m == L'z' || m == L't') {
                ++i;
            } else if (m == L'I') {
                ++i;
                if (i + 1 < n &&
                    ((pattern[i] == L'3' && pattern[i + 1] == L'2') || (pattern[i] == L'6' && pattern[i + 1] == L'4')))
                    i += 2;
            } else {
                break;
            }
        }
        if (i >= n)
            fail(L"the pattern ends inside a conversion");
        s.conversion = pattern[i];

        switch (s.conversion) {
        case L'd':
        case L'i':
        case L'u':
        case L'o':
        case L'x':
        case L'X': formatInteger(out, s, reader.next()); break;
        case L'f':
        case L'F':
        case L'e':
        case L'E':
        case L'g':
        case L'G':
        case L'a':
        case L'A': formatFloating(out, s, reader.next()); break;
        case L'c': {
            const Arg& a = reader.next();
            wchar_t ch;
            if (a.kind == Arg::Signed)
                ch = static_cast<wchar_t>(a.i);
            else if (a.kind == Arg::Unsigned)
                ch = static_cast<wchar_t>(a.u);
            else
                fail(L"%c needs a character");
            emitText(out, Directive{s.left, false, false, false, false, s.width, -1, L'c'}, std::wstring_view(&ch, 1));
            break;
        }
        case L's':
        case L'S': {
            const Arg& a = reader.next();
            if (a.kind == Arg::Wide)
                emitText(out, s, a.wide);
            else if (a.kind == Arg::Narrow)
                emitText(out, s, utf8ToWide(a.narrow));
            else
                fail(L"%s needs a text");
            break;
        }
        case L'p': {
            const Arg& a = reader.next();
            if (a.kind != Arg::Pointer && a.kind != Arg::Unsigned && a.kind != Arg::Signed)
                fail(L"%p needs a pointer");
            const std::uint64_t value = a.kind == Arg::Pointer    ? reinterpret_cast<std::uintptr_t>(a.pointer)
                                        : a.kind == Arg::Unsigned ? a.u
                                                                  : static_cast<std::uint64_t>(a.i);
            if (value == 0) {
                emitText(out, Directive{s.left, false, false, false, false, s.width, -1, L's'}, L"(nil)");
            } else {
                char buffer[24];
                const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
                emitNumber(out, s, L"", L"0x",
                           widen(std::string_view(buffer, static_cast<std::size_t>(r.ptr - buffer))), false);
            }
            break;
        }
        default: fail(std::wstring(L"unsupported conversion \"%") + s.conversion + L"\"");
        }
    }
    return out;
}

std::string formatNarrow(std::string_view pattern, const Arg* args, std::size_t count) {
    return wideToUtf8(formatWide(utf8ToWide(pattern), args, count));
}

}  // namespace Common::FormatDetail
