#pragma once

#include "automation/packet/AU_PacketReader.h"
#include "System/OleAuto.h"
#include <cstddef>
#include <cstdint>
#include <string>

// How the command exports hand answers back: texts into fixed record fields, system strings,
// arrays and typed variants. Strings, arrays and variants made here are the caller's to free.
namespace AnswerValues {

/// Zeroes the field and copies the text into it, cut to leave room for the NUL.
void copyField(char* field, size_t size, const std::string& text);

template <size_t N>
void copyField(char (&field)[N], const std::string& text) {
    copyField(field, N, text);
}

/// A new system string holding `text`.
BSTR systemString(const std::u16string& text);

/// An int32 array answer (a blob of little-endian values) as a variant of 32-bit integers and its
/// element count; false, writing nothing, when the blob holds no element.
bool intArray(AU_PacketReader& reader, VARIANT* value, int32_t* count);

/// A byte array answer as a variant of unsigned bytes and its length (when asked); false,
/// writing nothing, when it is empty.
bool byteArray(AU_PacketReader& reader, VARIANT* value, int32_t* length);

/// A typed attribute (a type byte and the value) as a variant; false for a type without a
/// variant, `value` then untouched.
bool readAttribute(AU_PacketReader& reader, VARIANT* value);

}  // namespace AnswerValues
