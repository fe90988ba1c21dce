/*
 * Implements system strings, variants and one-dimensional safe arrays on the C heap. A string
 * pointer lies 4 bytes inside its malloc block, behind the byte count, so both reading the length
 * and freeing step back through prefixOf. SafeArrayCreateVector does the construction for
 * SafeArrayCreate too, and element copies pass inBounds before elementAt computes an address.
 * VariantClear joins the two halves by releasing the string or array that the tag names.
 */
#include "System/OleAuto.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr std::size_t kPrefix = sizeof(std::uint32_t);

std::uint32_t* prefixOf(BSTR text) {
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(text) - kPrefix);
}

// Zero marks a type that arrays here cannot hold, such as VT_BSTR; SafeArrayCreateVector answers
// it with null.
std::uint32_t elementSize(VARTYPE type) {
    switch (type) {
    case VT_UI1: return 1;
    case VT_I2:
    case VT_BOOL: return 2;
    case VT_I4:
    case VT_R4: return 4;
    case VT_R8:
    case VT_I8: return 8;
    default: return 0;
    }
}

bool inBounds(const SAFEARRAY* array, const std::int32_t* index) {
    if (!array || !index)
        return false;
    // The difference can leave the 32-bit range, so it is taken in 64 bits: index 2147483647 with
    // lower bound -1 gives 2147483648.
    const std::int64_t offset = static_cast<std::int64_t>(*index) - array->rgsabound[0].lLbound;
    return offset >= 0 && offset < static_cast<std::int64_t>(array->rgsabound[0].cElements);
}

// Expects an index that inBounds has accepted. With lower bound 1 and 4-byte elements, index 3 has
// offset 2 and lies 8 bytes into the data.
unsigned char* elementAt(SAFEARRAY* array, std::int32_t index) {
    const std::size_t offset = static_cast<std::size_t>(static_cast<std::int64_t>(index) - array->rgsabound[0].lLbound);
    return static_cast<unsigned char*>(array->pvData) + offset * array->cbElements;
}

}  // namespace

BSTR SysAllocStringLen(const char16_t* text, std::uint32_t count) {
    // The byte count must fit its 4-byte prefix.
    if (count > (std::numeric_limits<std::uint32_t>::max() - kPrefix) / sizeof(char16_t) - 1)
        return nullptr;
    const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(char16_t);
    // Holds prefix, units and closing NUL: 3 units take 4 + 6 + 2 = 12 bytes, while the stored
    // count is 6.
    auto* block = static_cast<unsigned char*>(std::malloc(kPrefix + bytes + sizeof(char16_t)));
    if (!block)
        return nullptr;
    const auto length = static_cast<std::uint32_t>(bytes);
    std::memcpy(block, &length, kPrefix);
    auto* units = reinterpret_cast<char16_t*>(block + kPrefix);
    if (text)
        std::memcpy(units, text, bytes);
    else
        std::memset(units, 0, bytes);
    units[count] = u'\0';
    return units;
}

BSTR SysAllocString(const char16_t* text) {
    if (!text)
        return nullptr;
    std::size_t count = 0;
    while (text[count] != u'\0')
        ++count;
    // Keeps the cast below from cutting a huge count down to a small one; SysAllocStringLen then
    // applies its own, tighter limit.
    if (count > std::numeric_limits<std::uint32_t>::max())
        return nullptr;
    return SysAllocStringLen(text, static_cast<std::uint32_t>(count));
}

void SysFreeString(BSTR text) {
    if (text)
        std::free(prefixOf(text));
}

std::uint32_t SysStringByteLen(BSTR text) {
    if (!text)
        return 0;
    std::uint32_t length = 0;
    std::memcpy(&length, prefixOf(text), kPrefix);
    return length;
}

std::uint32_t SysStringLen(BSTR text) {
    return SysStringByteLen(text) / sizeof(char16_t);
}

void VariantInit(VARIANT* value) {
    if (!value)
        return;
    // The old content is not looked at, so this suits uninitialised memory, but a string or array
    // still held here would be leaked.
    std::memset(value, 0, sizeof *value);
    value->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* value) {
    if (!value)
        return E_INVALIDARG;
    if (value->vt == VT_BSTR) {
        SysFreeString(value->bstrVal);
    } else if (value->vt & VT_ARRAY) {
        // A locked array refuses to be destroyed. Tag and pointer then stay as they are, so the
        // caller can clear again after SafeArrayUnaccessData.
        const HRESULT status = SafeArrayDestroy(value->parray);
        if (FAILED(status))
            return status;
    }
    VariantInit(value);
    return S_OK;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE type, std::int32_t lowerBound, std::uint32_t count) {
    const std::uint32_t size = elementSize(type);
    if (size == 0)
        return nullptr;
    auto* array = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY)));
    if (!array)
        return nullptr;
    array->cDims = 1;
    array->cbElements = size;
    array->rgsabound[0].cElements = count;
    array->rgsabound[0].lLbound = lowerBound;
    // An allocation of zero bytes may return null, which would look like lack of memory, so an
    // empty array gets room for one element.
    array->pvData = std::calloc(count == 0 ? 1 : count, size);
    if (!array->pvData) {
        std::free(array);
        return nullptr;
    }
    return array;
}

SAFEARRAY* SafeArrayCreate(VARTYPE type, std::uint32_t dimensions, const SAFEARRAYBOUND* bounds) {
    if (dimensions != 1 || !bounds)
        return nullptr;
    return SafeArrayCreateVector(type, bounds->lLbound, bounds->cElements);
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
    if (!array)
        return S_OK;
    if (array->cLocks != 0)
        return E_INVALIDARG;
    std::free(array->pvData);
    std::free(array);
    return S_OK;
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, const std::int32_t* index, const void* value) {
    if (!inBounds(array, index) || !value)
        return E_INVALIDARG;
    // The array's own element size decides how many bytes are read, so `value` must point at least
    // at that many.
    std::memcpy(elementAt(array, *index), value, array->cbElements);
    return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* array, const std::int32_t* index, void* value) {
    if (!inBounds(array, index) || !value)
        return E_INVALIDARG;
    std::memcpy(value, elementAt(array, *index), array->cbElements);
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
    if (!array || !data)
        return E_INVALIDARG;
    // Locks are counted: after two calls, two SafeArrayUnaccessData calls are needed before
    // SafeArrayDestroy succeeds.
    ++array->cLocks;
    *data = array->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) {
    if (!array || array->cLocks == 0)
        return E_INVALIDARG;
    --array->cLocks;
    return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* array, std::uint32_t dimension, std::int32_t* bound) {
    if (!array || dimension != 1 || !bound)
        return E_INVALIDARG;
    *bound = array->rgsabound[0].lLbound;
    return S_OK;
}

// Five elements from index 1 end at 5. An empty array from 0 gives -1, one below its lower bound,
// so a loop from lowest to highest runs zero times.
HRESULT SafeArrayGetUBound(SAFEARRAY* array, std::uint32_t dimension, std::int32_t* bound) {
    if (!array || dimension != 1 || !bound)
        return E_INVALIDARG;
    *bound = static_cast<std::int32_t>(array->rgsabound[0].lLbound +
                                       static_cast<std::int64_t>(array->rgsabound[0].cElements) - 1);
    return S_OK;
}
