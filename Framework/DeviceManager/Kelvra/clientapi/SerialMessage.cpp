/*
 * Turns the bytes of one parenthesised message into flags, numbers, a packed command and parameter
 * slots. `parse` walks the text from left to right: prefix flags, leading numbers, command,
 * sub-command, then `parseParameter` until that reports the end of the list, and last the
 * check-sum if an ampersand prefix was seen. `m_nextParameter` carries the slot index from one
 * `parseParameter` call to the next. `parse` resets none of the fields at its start, so an object
 * takes one message only.
 */
#include "SerialMessage.h"

#include <cctype>
#include <cstring>
#include <string>

namespace LibKelvra {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::uint8_t upper(char c) {
    // The cast keeps bytes from 0x80 up non-negative; `toupper` is undefined for negative values
    // other than EOF.
    return static_cast<std::uint8_t>(std::toupper(static_cast<unsigned char>(c)));
}

bool isParameterLetter(char c) {
    // `strchr` also finds the terminating NUL of its string, so a NUL byte has to be ruled out
    // first.
    return c != '\0' && std::strchr("ACDEGHLMNQT", upper(c)) != nullptr;
}

int hexDigit(char c) {
    if (isDigit(c))
        return c - '0';
    const char u = static_cast<char>(upper(c));
    return u >= 'A' && u <= 'F' ? u - 'A' + 10 : -1;
}

/// Reads the message's bytes; past its end every read is the closing parenthesis.
struct Cursor {
    const char* text;
    std::size_t length;
    std::size_t pos;
    // A closing parenthesis is no letter, digit or space, so a look past the end fails those tests
    // without a bounds check of its own.
    char at(std::size_t i) const { return i < length ? text[i] : ')'; }
    char current() const { return at(pos); }
    void skipSpace() {
        while (pos < length && isSpace(text[pos]))
            ++pos;
    }
};

}  // namespace

std::uint8_t serialCheckSum(const char* bytes, std::size_t length) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < length; ++i)
        sum += static_cast<unsigned char>(bytes[i]);
    return static_cast<std::uint8_t>(sum);
}

CSerialMessage::~CSerialMessage() = default;

// The count becomes the highest stored index plus one. The old text is released first, so a slot
// that is stored again shows no string under another kind.
void CSerialMessage::setParameter(int index, std::uint16_t value, std::int32_t kind, std::uint8_t letter) {
    if (index < 0 || index >= kMaxParameters)
        return;
    Parameter& p = m_parameters[index];
    p.text.reset();
    p.kind = kind;
    p.letter = upper(static_cast<char>(letter));
    p.value = value;
    if (m_parameterCount < index + 1)
        m_parameterCount = static_cast<std::uint16_t>(index + 1);
}

void CSerialMessage::setWideParameter(int index, std::int64_t number, std::int32_t kind) {
    const auto bits = static_cast<std::uint64_t>(number);
    setParameter(index, static_cast<std::uint16_t>(bits & 0xFFFF), kind,
                 static_cast<std::uint8_t>((bits >> 16) & 0xFF));
}

void CSerialMessage::storeText(int index, const char* text, std::size_t length) {
    if (index < 0 || index >= kMaxParameters)
        return;
    // Must come before the copy is moved in, because `setParameter` clears the slot's text. The
    // value holds the length, which matters when an escape has put a NUL inside the text.
    setParameter(index, static_cast<std::uint16_t>(length), KindText, 0);
    auto copy = std::make_unique<char[]>(length + 1);
    std::memcpy(copy.get(), text, length);
    copy[length] = '\0';
    m_parameters[index].text = std::move(copy);
}

// Accepts one leading minus and then digits. A minus without digits consumes one byte and gives
// number 0 with 0 digits.
int CSerialMessage::parseNumber(const char* text, std::size_t available, std::size_t& consumed, std::int64_t& number,
                                int& digits) const {
    std::size_t pos = 0;
    bool negative = false;
    if (pos < available && text[pos] == '-') {
        negative = true;
        ++pos;
    }
    number = 0;
    digits = 0;
    while (pos < available && isDigit(text[pos])) {
        // Digits beyond this limit are still counted and consumed, so the next parameter starts at
        // the right byte.
        if (number < (std::int64_t(1) << 40))  // wider than every kind already; no overflow
            number = number * 10 + (text[pos] - '0');
        ++digits;
        ++pos;
    }
    if (negative)
        number = -number;
    consumed = pos;
    return 0;
}

// The first byte after the spaces picks the form: quoted text, number, letter, or single
// character. A return of 0 has consumed at least one byte, which lets the loop in `parse` finish.
// A return of 2 has consumed the leading spaces only, so the position stays at the closing
// parenthesis or at the quote of an unfinished text.
int CSerialMessage::parseParameter(const char* text, std::size_t available, std::size_t& consumed) {
    std::size_t pos = 0;
    while (pos < available && isSpace(text[pos]))
        ++pos;
    consumed = pos;
    if (pos >= available || text[pos] == ')')
        return 2;
    // May run past the last slot; storing is then ignored but the bytes are still consumed, so
    // `parse` reaches the check-sum.
    const int index = m_nextParameter;
    const char c = text[pos];

    if (c == '"') {
        std::string value;
        ++pos;
        for (;;) {
            if (pos >= available)
                return 2;
            char ch = text[pos];
            if (ch == '"')
                break;
            if (ch == '\n' || ch == ')')
                return 2;
            if (ch == '\\') {
                if (pos + 1 >= available)
                    return 2;
                const char e = static_cast<char>(std::tolower(static_cast<unsigned char>(text[pos + 1])));
                pos += 2;
                // The letter's case does not matter. `\g` and `\s` yield 0x11 and 0x13, which
                // `CSerialParser::append` strips when they arrive as raw bytes. `\h41` gives 4 *
                // 16 + 1 = 65, the letter A.
                switch (e) {
                case 'b': ch = 0x01; break;
                case 'e': ch = 0x0E; break;
                case 'g': ch = 0x11; break;
                case 'n': ch = 0x0A; break;
                case 's': ch = 0x13; break;
                case 'x': ch = 0x1B; break;
                case 'h': {
                    const int high = pos < available ? hexDigit(text[pos]) : -1;
                    const int low = pos + 1 < available ? hexDigit(text[pos + 1]) : -1;
                    if (high < 0 || low < 0)
                        return 2;
                    ch = static_cast<char>(high * 16 + low);
                    pos += 2;
                    break;
                }
                // `pos` is already past the pair, so this takes the escaped byte itself in its
                // original case; a quote, backslash or parenthesis gets into the text this way.
                default: ch = text[pos - 1]; break;
                }
            } else {
                if (value.size() >= static_cast<std::size_t>(kMaxTextLength))
                    return 2;
                ++pos;
            }
            value.push_back(ch);
        }
        storeText(index, value.data(), value.size());
        ++m_nextParameter;
        consumed = pos + 1;
        return 0;
    }

    // A minus counts as a number only with a digit after it; otherwise it ends up as a single
    // character below.
    if (isDigit(c) || (c == '-' && pos + 1 < available && isDigit(text[pos + 1]))) {
        std::int64_t number = 0;
        int digits = 0;
        std::size_t used = 0;
        parseNumber(text + pos, available - pos, used, number, digits);
        // The digit count matters as well as the value: 7 and 007 become `KindByte`, 0007 and -5
        // become `KindWord`, 70000 and 000007 become `KindWide`.
        if (number < -32768 || number > 32767 || digits > 5)
            setWideParameter(index, number, KindWide);
        else if (number >= 0 && number <= 255 && digits <= 3)
            setParameter(index, static_cast<std::uint16_t>(number), KindByte, 0);
        else
            setParameter(index, static_cast<std::uint16_t>(number), KindWord, 0);
        ++m_nextParameter;
        consumed = pos + used;
        return 0;
    }

    // A letter with a number keeps both: T12 is stored as value 12 with letter T. A letter alone
    // has its upper-case code as the value and no letter, so a lone t is stored as 84.
    if (isParameterLetter(c)) {
        const char next = pos + 1 < available ? text[pos + 1] : ')';
        if (isDigit(next) || next == '-') {
            std::int64_t number = 0;
            int digits = 0;
            std::size_t used = 0;
            parseNumber(text + pos + 1, available - pos - 1, used, number, digits);
            if (number >= 0 && number <= 65535 && digits <= 5)
                setParameter(index, static_cast<std::uint16_t>(number), KindWord, upper(c));
            else
                setWideParameter(index, number, KindWide);
            consumed = pos + 1 + used;
        } else {
            setParameter(index, upper(c), KindWide, 0);
            consumed = pos + 1;
        }
        ++m_nextParameter;
        return 0;
    }

    const auto character = static_cast<std::uint8_t>(c);
    if (index == 0)
        setParameter(index, character, KindFirstCharacter, character);
    else
        setParameter(index, character, KindLaterCharacter, 0);
    ++m_nextParameter;
    consumed = pos + 1;
    return 0;
}

int CSerialMessage::parse(const char* text, std::size_t length) {
    Cursor in{text, length, 1};
    // Takes at most two prefix characters, in either order; a third is skipped later in the search
    // for the command.
    for (int i = 0; i < 2; ++i) {
        const char c = in.current();
        if (in.pos >= length)
            break;
        if (c == '#')
            m_flags |= FlagHash;
        else if (c == '$')
            m_flags |= FlagDollar;
        else if (c == '&')
            m_flags |= FlagAmpersand;
        else
            break;
        ++in.pos;
    }
    // A number that is absent keeps its initial 0xFFFD. Larger values wrap modulo 65536, so 70000
    // reads as 4464.
    for (std::uint16_t* number : {&m_firstNumber, &m_secondNumber}) {
        if (in.pos >= length || !isDigit(in.current()))
            break;
        unsigned value = 0;
        while (in.pos < length && isDigit(in.current())) {
            value = (value * 10 + static_cast<unsigned>(in.current() - '0')) & 0xFFFF;
            ++in.pos;
        }
        *number = static_cast<std::uint16_t>(value);
        in.skipSpace();
    }

    // Skips anything before the first letter, but a closing parenthesis ends the message without a
    // command.
    while (in.pos < length && !isLetter(in.current())) {
        if (in.current() == ')')
            return ResultNoCommand;
        ++in.pos;
    }
    if (in.pos >= length || !isLetter(in.at(in.pos + 1)) || !isLetter(in.at(in.pos + 2)))
        return ResultNoCommand;
    // Packs three upper-case letters with the first one highest: PWR becomes 0x505752.
    m_command = (std::uint32_t(upper(in.at(in.pos))) << 16) | (std::uint32_t(upper(in.at(in.pos + 1))) << 8) |
                upper(in.at(in.pos + 2));
    in.pos += 3;

    in.skipSpace();
    if (in.pos < length && in.current() == '+') {
        ++in.pos;
        in.skipSpace();
        std::uint32_t sub = 0;
        // Exactly four letters or digits are packed in the same way, so MAIN becomes 0x4D41494E; a
        // shorter name rejects the message.
        for (int i = 0; i < 4; ++i) {
            const char c = in.at(in.pos + static_cast<std::size_t>(i));
            if (in.pos + static_cast<std::size_t>(i) >= length || !(isLetter(c) || isDigit(c)))
                return ResultNoSubCommand;
            sub = (sub << 8) | upper(c);
        }
        m_subCommand = sub;
        in.pos += 4;
        if (in.pos < length) {
            const char c = in.current();
            if (c == ' ' || c == '!' || c == '?') {
                m_flags |= c == ' ' ? FlagSpaceAfterSub : c == '!' ? FlagBang : FlagQuestion;
                ++in.pos;
            }
        }
    }

    // The marks are accepted before, between and after parameters, and take no slot.
    for (;;) {
        in.skipSpace();
        if (in.pos < length && in.current() == '!') {
            m_flags |= FlagBang;
            ++in.pos;
            continue;
        }
        if (in.pos < length && in.current() == '?') {
            m_flags |= FlagQuestion;
            ++in.pos;
            continue;
        }
        std::size_t consumed = 0;
        const int end = parseParameter(text + in.pos, length - in.pos, consumed);
        in.pos += consumed;
        if (end != 0)
            break;
    }

    if (!(m_flags & FlagAmpersand))
        return ResultOk;
    // Steps back over trailing spaces and marks, so that the last digit of the check-sum is found
    // in front of them.
    std::size_t back = std::min(in.pos, length);
    while (back > 1 && (isSpace(text[back - 1]) || text[back - 1] == '!' || text[back - 1] == '?'))
        --back;
    if (back <= 1 || !isDigit(text[back - 1])) {
        // A ping query, such as (&PNG ?), is the one command accepted without a check-sum.
        const bool ping = m_command == ((std::uint32_t('P') << 16) | (std::uint32_t('N') << 8) | 'G');
        return ping && (m_flags & FlagQuestion) ? ResultOk : ResultNoCheckSum;
    }
    std::size_t digitsStart = back;
    while (digitsStart > 1 && isDigit(text[digitsStart - 1]))
        --digitsStart;
    unsigned sum = 0;
    // The cap prevents overflow on long digit runs and still cannot equal an 8-bit sum.
    for (std::size_t i = digitsStart; i < back; ++i)
        sum = std::min(sum * 10 + static_cast<unsigned>(text[i] - '0'), 0x10000u);
    // The sum covers everything between the opening parenthesis and the first check-sum digit, the
    // ampersand and spaces included. For (&PWR 1 144) the seven bytes add up to 400, and 400
    // modulo 256 is 144.
    if (sum != serialCheckSum(text + 1, digitsStart - 1))
        return ResultBadCheckSum;
    // The check-sum was parsed as the last parameter; lowering the count hides it from readers.
    if (m_parameterCount > 0)
        --m_parameterCount;
    return ResultOk;
}

}  // namespace LibKelvra
