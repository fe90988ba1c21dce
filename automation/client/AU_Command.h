#pragma once

#include "automation/client/AU_Output.h"
#include "automation/packet/AU_PacketReader.h"
#include "automation/packet/AU_PacketWriter.h"
#include <cstddef>
#include <cstdint>
#include <cstring>

// The one way every command encoder runs: its body is a list of fields, and Send applies the
// fields' checks in the protocol's order before anything is written:
//   1. a missing text or out pointer: failure, with error 8 or the previous error left;
//   2. the last error becomes 0;
//   3. not connected: failure, error 1;
//   4. a text over its limit: failure, error 2 (or the text's own over-limit error), nothing sent;
// then writes the code and the fields, sends, and for a command that waits checks the answer's
// code (−1 and a number: that error; another code: 7) and leaves the reader behind it.
namespace AU_Command {

/// What a null text or out pointer does.
enum class Missing {
    Error,      // refused with error 8
    Unchanged,  // refused, the previous error left
    Omit,       // nothing written for it
};

struct Int16 {
    int32_t value;  // its low 16 bits
    bool on = true;
};
struct Int32 {
    int32_t value;
    bool on = true;
};
struct Bool {
    bool value;
};
struct Byte {
    int32_t value;
};
struct Double {
    double value;
};
/// The error a text over its limit leaves unless the field says otherwise.
inline constexpr int32_t kTextTooLong = 2;

/// A string (length and bytes); `max` bytes at most when not 0, `overLimit` the error when over.
struct Text {
    const char* text;
    size_t max = 0;
    Missing missing = Missing::Error;
    int32_t overLimit = kTextTooLong;
};
/// A UTF-8 text sent as UTF-16.
struct Utf16Text {
    const char* text;
    size_t max = 0;
    Missing missing = Missing::Error;
};
/// A UTF-16 text sent as it is; `max` counts units.
struct WideText {
    const char16_t* text;
    size_t max = 0;
    Missing missing = Missing::Error;
};
/// Bytes behind an int32 length; refused (previous error left) when null or not positive.
struct Blob {
    const void* bytes;
    int32_t length;
};
/// `count` int32 values; refused with error 8 when null or `count` is not positive.
struct Int32s {
    const int32_t* values;
    int32_t count;
};
/// An out pointer the answer is read into: checked, never written.
struct Out {
    const void* pointer;
    Missing missing = Missing::Error;
};

/// How a command ended.
enum class Outcome {
    Refused,     // a check failed (the error says which); nothing sent
    Unanswered,  // sent, no answer in time (error 1)
    Rejected,    // answered with −1 or another code (error set)
    Done,        // sent; the answer's code was the expected one
};

/// The code a command waits for; kNoWait: sent without waiting.
inline constexpr int16_t kNoWait = 0;

namespace Detail {

constexpr int32_t kMissingText = 8;

inline size_t units(const char16_t* text) {
    size_t count = 0;
    while (text[count] != u'\0')
        ++count;
    return count;
}

// Step 1: the first missing field decides; -1 for none, 0 for "unchanged".
template <typename F>
void missing(const F&, int32_t&) {}
template <typename T>
void missingOf(const T* pointer, Missing rule, int32_t& verdict) {
    if (verdict >= 0 || pointer || rule == Missing::Omit)
        return;
    verdict = rule == Missing::Error ? kMissingText : 0;
}
inline void missing(const Text& f, int32_t& verdict) {
    missingOf(f.text, f.missing, verdict);
}
inline void missing(const Utf16Text& f, int32_t& verdict) {
    missingOf(f.text, f.missing, verdict);
}
inline void missing(const WideText& f, int32_t& verdict) {
    missingOf(f.text, f.missing, verdict);
}
inline void missing(const Blob& f, int32_t& verdict) {
    if (verdict < 0 && (!f.bytes || f.length <= 0))
        verdict = 0;
}
inline void missing(const Int32s& f, int32_t& verdict) {
    if (verdict < 0 && (!f.values || f.count <= 0))
        verdict = kMissingText;
}
inline void missing(const Out& f, int32_t& verdict) {
    missingOf(f.pointer, f.missing, verdict);
}

// Step 4: the first text over its limit decides; -1 for none.
template <typename F>
void overLimit(const F&, int32_t&) {}
inline void overLimit(const Text& f, int32_t& verdict) {
    if (verdict < 0 && f.text && f.max != 0 && std::strlen(f.text) > f.max)
        verdict = f.overLimit;
}
inline void overLimit(const Utf16Text& f, int32_t& verdict) {
    if (verdict < 0 && f.text && f.max != 0 && std::strlen(f.text) > f.max)
        verdict = kTextTooLong;
}
inline void overLimit(const WideText& f, int32_t& verdict) {
    if (verdict < 0 && f.text && f.max != 0 && units(f.text) > f.max)
        verdict = kTextTooLong;
}

inline void write(AU_PacketWriter& w, const Int16& f) {
    if (f.on)
        w.writeInt16(f.value);
}
inline void write(AU_PacketWriter& w, const Int32& f) {
    if (f.on)
        w.writeInt32(f.value);
}
inline void write(AU_PacketWriter& w, const Bool& f) {
    w.writeBool(f.value ? 1 : 0);
}
inline void write(AU_PacketWriter& w, const Byte& f) {
    w.writeByte(f.value);
}
inline void write(AU_PacketWriter& w, const Double& f) {
    w.writeDouble(f.value);
}
inline void write(AU_PacketWriter& w, const Text& f) {
    if (f.text)
        w.writeString(f.text);
}
inline void write(AU_PacketWriter& w, const Utf16Text& f) {
    if (f.text)
        w.writeUtf16String(f.text);
}
inline void write(AU_PacketWriter& w, const WideText& f) {
    if (f.text)
        w.writeWideString(std::u16string_view(f.text, units(f.text)));
}
inline void write(AU_PacketWriter& w, const Blob& f) {
    w.writeBlob(f.bytes, f.length);
}
inline void write(AU_PacketWriter& w, const Int32s& f) {
    for (int32_t i = 0; i < f.count; ++i)
        w.writeInt32(f.values[i]);
}
inline void write(AU_PacketWriter&, const Out&) {}

}  // namespace Detail

/// Checks, builds and sends command `code`; with `answer` other than kNoWait waits for an answer
/// of that code and leaves `reader` (when given) just behind it.
template <typename... Fields>
Outcome Send(AU_Output& output, int16_t code, int16_t answer, AU_PacketReader* reader, const Fields&... fields) {
    int32_t verdict = -1;
    (Detail::missing(fields, verdict), ...);
    if (verdict == Detail::kMissingText)
        output.SetLastError(Detail::kMissingText);
    if (verdict >= 0)
        return Outcome::Refused;
    output.SetLastError(0);
    if (!output.IsConnected())
        return Outcome::Refused;
    int32_t tooLong = -1;
    (Detail::overLimit(fields, tooLong), ...);
    if (tooLong >= 0) {
        output.SetLastError(tooLong);
        return Outcome::Refused;
    }
    AU_PacketWriter writer;
    writer.writeInt16(code);
    (Detail::write(writer, fields), ...);
    if (answer == kNoWait)
        return output.SendPacket(writer, false) ? Outcome::Done : Outcome::Unanswered;
    if (!output.SendPacket(writer, true, answer))
        return Outcome::Unanswered;
    AU_PacketReader answerReader = output.AnswerReader();
    if (!output.CheckAnswer(answer, answerReader))
        return Outcome::Rejected;
    if (reader)
        *reader = std::move(answerReader);
    return Outcome::Done;
}

/// A command without wait: true once sent.
template <typename... Fields>
bool Post(AU_Output& output, int16_t code, const Fields&... fields) {
    return Send(output, code, kNoWait, nullptr, fields...) == Outcome::Done;
}

/// A command that waits for `answer` and reads nothing of it.
template <typename... Fields>
bool Await(AU_Output& output, int16_t code, int16_t answer, const Fields&... fields) {
    return Send(output, code, answer, nullptr, fields...) == Outcome::Done;
}

}  // namespace AU_Command
