#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <map>
#include <mutex>

namespace LibKelvra {

/// The result of a request: a signed 16-bit code and a static text it does not own. A plain
/// value without a lock; one thread at a time uses one object.
class CResultCode {
public:
    CResultCode();
    /// `code` is taken modulo 2^16 as a signed 16-bit number (0x8000 is -32768).
    CResultCode(int code, const char* text);
    CResultCode(const CResultCode&) = default;
    CResultCode& operator=(const CResultCode&) = default;
    virtual ~CResultCode();

    /// The code as an unsigned 16-bit number.
    virtual std::uint16_t code() const;
    /// The code sign-extended; sets `*ok` to true when given.
    virtual int toInt(bool* ok = nullptr) const;
    virtual std::uint16_t codeValue() const;
    /// Takes a bare code; the text becomes "Undefined".
    virtual CResultCode& assign(int code);
    virtual CResultCode& assign(const CResultCode& other);

    virtual bool operator==(const CResultCode& other) const;
    virtual bool operator==(int code) const;
    virtual bool operator!=(const CResultCode& other) const;
    virtual bool operator!=(int code) const;
    virtual bool operator>(const CResultCode& other) const;
    virtual bool operator>(int code) const;
    virtual bool operator>=(const CResultCode& other) const;
    virtual bool operator>=(int code) const;
    virtual bool operator<(const CResultCode& other) const;
    virtual bool operator<(int code) const;
    virtual bool operator<=(const CResultCode& other) const;
    virtual bool operator<=(int code) const;

    virtual QVariant toVariant() const;
    /// The text as a QString; no text gives the null string.
    virtual QString toString() const;
    virtual const char* message() const;

protected:
    static std::int16_t toCode(int code) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(code)); }

    std::int16_t m_code = 0;
    const char* m_message;
};

/// A result code whose text always comes from the process-wide table. Registration and lookup
/// take the table lock, so objects are built and read on any thread.
class CGlobalResultCode : public CResultCode {
public:
    CGlobalResultCode();
    /// With `registerCode` the pair enters the table; without, the text is the table's for the
    /// code ("Undefined" when it has none).
    CGlobalResultCode(int code, const char* text, bool registerCode);
    CGlobalResultCode(const CGlobalResultCode&) = default;
    CGlobalResultCode& operator=(const CGlobalResultCode&) = default;
    ~CGlobalResultCode() override;

    CResultCode& assign(int code) override;
    CResultCode& assign(const CResultCode& other) override;
    /// The table's text for the code at each call; "Undefined" when the code has no entry.
    const char* message() const override;
    /// Takes the other's code and the text its `message` returns.
    virtual CGlobalResultCode& assignFrom(const CResultCode& other);
};

/// The table: code to static text, under `resultCodeTableLock()`. Created on first use with
/// every known code of the protocol and the projector.
std::map<std::int16_t, const char*>& resultCodeTable();
std::mutex& resultCodeTableLock();
/// Inserts or replaces the code's text; a null text registers nothing.
void registerResultCode(int code, const char* text);
/// The table's text for the code, or "Undefined".
const char* lookupResultCode(int code);

}  // namespace LibKelvra

Q_DECLARE_METATYPE(LibKelvra::CResultCode)
Q_DECLARE_METATYPE(LibKelvra::CGlobalResultCode)
