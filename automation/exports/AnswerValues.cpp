/*
 * Turns packet content into the forms callers of the exports take: zero-filled character fields,
 * system strings and variants. The array and attribute functions read from the packet in stream
 * order and fill the variant only once they have something to store. They do not clear what it
 * held before, so it should arrive empty.
 */
#include "automation/exports/AnswerValues.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace AnswerValues {

void copyField(char* field, size_t size, const std::string& text) {
    std::memset(field, 0, size);
    // A field of 8 bytes takes 7 of a longer text and keeps the last zero of the memset. The array
    // template passes a size of at least 1, so size - 1 does not wrap there.
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

BSTR systemString(const std::u16string& text) {
    return SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()));
}

bool intArray(AU_PacketReader& reader, VARIANT* value, int32_t* count) {
    const std::vector<uint8_t> blob = reader.readBlob();
    // Bytes beyond a multiple of four are dropped: a blob of 10 bytes gives 2 elements.
    const auto elements = static_cast<uint32_t>(blob.size() / 4);
    if (elements == 0)
        return false;
    SAFEARRAYBOUND bound{elements, 0};
    SAFEARRAY* array = SafeArrayCreate(VT_I4, 1, &bound);
    if (!array)
        return false;
    for (uint32_t i = 0; i < elements; ++i) {
        const uint8_t* p = blob.data() + 4 * i;
        // Put together unsigned, so that a high top byte is not shifted into a sign bit; FE FF FF
        // FF becomes -2.
        const int32_t element =
            static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                 static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
        const auto index = static_cast<int32_t>(i);
        SafeArrayPutElement(array, &index, &element);
    }
    value->vt = VT_ARRAY | VT_I4;
    value->parray = array;
    *count = static_cast<int32_t>(elements);
    return true;
}

bool byteArray(AU_PacketReader& reader, VARIANT* value, int32_t* length) {
    const std::vector<uint8_t> blob = reader.readBlob();
    if (blob.empty())
        return false;
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<uint32_t>(blob.size()));
    if (!array)
        return false;
    for (size_t i = 0; i < blob.size(); ++i) {
        const auto index = static_cast<int32_t>(i);
        SafeArrayPutElement(array, &index, &blob[i]);
    }
    value->vt = VT_ARRAY | VT_UI1;
    value->parray = array;
    if (length)
        *length = static_cast<int32_t>(blob.size());
    return true;
}

bool readAttribute(AU_PacketReader& reader, VARIANT* value) {
    // The type byte is consumed even when the result is false. Type 7 has no case, so its value
    // stays unread in the packet.
    switch (reader.readByte()) {
    case 0:
        value->vt = VT_UI1;
        value->bVal = reader.readByte();
        return true;
    case 1:
        value->vt = VT_I2;
        value->iVal = reader.readInt16();
        return true;
    case 2:
        value->vt = VT_I4;
        value->lVal = reader.readInt32();
        return true;
    case 3:
        value->vt = VT_I8;
        value->llVal = reader.readInt64();
        return true;
    case 4:
        value->vt = VT_BOOL;
        // VARIANT_TRUE is -1, not 1, so the bool has to be translated.
        value->boolVal = reader.readBool() ? VARIANT_TRUE : VARIANT_FALSE;
        return true;
    case 5:
        value->vt = VT_R4;
        value->fltVal = reader.readFloat();
        return true;
    case 6:
        value->vt = VT_R8;
        value->dblVal = reader.readDouble();
        return true;
    case 8:
        value->vt = VT_BSTR;
        value->bstrVal = systemString(reader.readUtf8String());
        return true;
    default: return false;
    }
}

}  // namespace AnswerValues
