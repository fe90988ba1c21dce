#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace LibKelvra {

/// The low 8 bits of the sum of `length` bytes.
std::uint8_t serialCheckSum(const char* bytes, std::size_t length);

/// One message of the family's serial ASCII protocol, such as "(&PWR 1 144)": prefix flags,
/// leading numbers, a three-letter command, an optional sub-command and up to 64 parameters.
/// A plain object; one thread at a time parses or reads it.
class CSerialMessage {
public:
    enum EFlag : std::uint8_t {
        FlagBang = 0x01,      ///< a "!" was seen
        FlagQuestion = 0x02,  ///< a "?" was seen
        FlagSpaceAfterSub = 0x04,
        FlagDollar = 0x10,
        FlagAmpersand = 0x40,  ///< a check-sum ends the parameters
        FlagHash = 0x80,
    };
    enum EResult : int {
        ResultOk = 0,
        ResultNoCommand = 2,
        ResultNoCheckSum = 3,
        ResultBadCheckSum = 4,
        ResultNoSubCommand = 5,
    };
    enum EKind : std::int32_t {
        KindText = 0,
        KindByte = 67,
        KindWord = 69,
        KindWide = 71,
        KindFirstCharacter = 128,
        KindLaterCharacter = 160,
    };
    static constexpr int kMaxParameters = 64;
    static constexpr int kMaxTextLength = 1999;

    struct Parameter {
        std::unique_ptr<char[]> text;  ///< NUL-terminated; kind 0 only
        std::int32_t kind = 0;
        std::uint8_t letter = 0;
        std::uint16_t value = 0;
    };

    CSerialMessage() = default;
    CSerialMessage(const CSerialMessage&) = delete;
    CSerialMessage& operator=(const CSerialMessage&) = delete;
    virtual ~CSerialMessage();

    /// Parses the `length` bytes of one message from its opening parenthesis on; nothing past
    /// them is read. Returns one of `EResult`.
    int parse(const char* text, std::size_t length);
    /// Parses one parameter at `text` (at most `available` bytes) into the next slot; returns 0
    /// to go on or non-zero at the end of the list. `consumed` gets the bytes used.
    int parseParameter(const char* text, std::size_t available, std::size_t& consumed);
    /// Stores one slot, the letter in upper case; an index of 64 or more is ignored.
    void setParameter(int index, std::uint16_t value, std::int32_t kind, std::uint8_t letter);
    /// Stores bits 0 to 15 of `number` as the value and bits 16 to 23 as the letter.
    void setWideParameter(int index, std::int64_t number, std::int32_t kind);

    std::uint16_t firstLeadingNumber() const { return m_firstNumber; }
    std::uint16_t secondLeadingNumber() const { return m_secondNumber; }
    std::uint8_t flags() const { return m_flags; }
    std::uint32_t command() const { return m_command; }
    std::uint32_t subCommand() const { return m_subCommand; }
    std::uint16_t parameterCount() const { return m_parameterCount; }
    const Parameter& parameter(int index) const { return m_parameters[index]; }

private:
    void storeText(int index, const char* text, std::size_t length);
    int parseNumber(const char* text, std::size_t available, std::size_t& consumed, std::int64_t& number,
                    int& digits) const;

    std::uint16_t m_secondNumber = 0xFFFD;
    std::uint16_t m_firstNumber = 0xFFFD;
    std::uint8_t m_flags = 0;
    std::uint32_t m_command = 0;
    std::uint32_t m_subCommand = 0;
    std::uint16_t m_parameterCount = 0;
    int m_nextParameter = 0;  // parameters parsed so far, also those past the last slot
    Parameter m_parameters[kMaxParameters];
};

}  // namespace LibKelvra
