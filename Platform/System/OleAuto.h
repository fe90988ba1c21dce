#pragma once

#include "System/ComBase.h"
#include <cstddef>
#include <cstdint>

// The automation types that texts and arrays cross a library boundary in: system strings (BSTR),
// tagged values (VARIANT) and one-dimensional safe arrays. What a function hands out this way
// the caller frees with SysFreeString, VariantClear or SafeArrayDestroy.

/// A system string: UTF-16 units behind a 4-byte byte count, ended by a NUL unit that the count
/// leaves out. The pointer points at the first unit; null is the empty string.
using BSTR = char16_t*;
using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;

inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_I2 = 2;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_R4 = 4;
inline constexpr VARTYPE VT_R8 = 5;
inline constexpr VARTYPE VT_BSTR = 8;
inline constexpr VARTYPE VT_BOOL = 11;
inline constexpr VARTYPE VT_UI1 = 17;
inline constexpr VARTYPE VT_I8 = 20;
inline constexpr VARTYPE VT_ARRAY = 0x2000;

/// The bounds of one dimension: `cElements` elements from index `lLbound`.
struct SAFEARRAYBOUND {
    std::uint32_t cElements;
    std::int32_t lLbound;
};

/// A one-dimensional array of elements of one type (VT_I4 or VT_UI1 here), its data owned.
struct SAFEARRAY {
    std::uint16_t cDims;
    std::uint16_t fFeatures;
    std::uint32_t cbElements;  // bytes per element
    std::uint32_t cLocks;      // SafeArrayAccessData calls not yet undone
    void* pvData;
    SAFEARRAYBOUND rgsabound[1];
};

/// A tagged value: `vt` tells which member holds it.
struct VARIANT {
    VARTYPE vt;
    std::uint16_t wReserved1;
    std::uint16_t wReserved2;
    std::uint16_t wReserved3;
    union {
        std::int16_t iVal;     // VT_I2
        std::int32_t lVal;     // VT_I4
        float fltVal;          // VT_R4
        double dblVal;         // VT_R8
        BSTR bstrVal;          // VT_BSTR
        VARIANT_BOOL boolVal;  // VT_BOOL
        std::uint8_t bVal;     // VT_UI1
        std::int64_t llVal;    // VT_I8
        SAFEARRAY* parray;     // VT_ARRAY | element type
    };
};

/// A new system string of `text`'s units up to its NUL; null for a null text or no memory.
BSTR SysAllocString(const char16_t* text);
/// A new system string of `count` units from `text` (zeros when `text` is null).
BSTR SysAllocStringLen(const char16_t* text, std::uint32_t count);
/// Frees a system string; null is allowed.
void SysFreeString(BSTR text);
/// The string's length in units, 0 for null.
std::uint32_t SysStringLen(BSTR text);
/// The string's length in bytes (its prefix), 0 for null.
std::uint32_t SysStringByteLen(BSTR text);

/// Makes the variant empty without freeing anything.
void VariantInit(VARIANT* value);
/// Frees what the variant holds (string, array) and makes it empty; E_INVALIDARG for null.
HRESULT VariantClear(VARIANT* value);

/// A one-dimensional array of `count` zeroed elements of `type` (VT_I2, VT_I4, VT_R4, VT_R8,
/// VT_BOOL, VT_UI1, VT_I8) from index `lowerBound`; null for another type or no memory.
SAFEARRAY* SafeArrayCreateVector(VARTYPE type, std::int32_t lowerBound, std::uint32_t count);
/// The same from a bound; only one dimension is made.
SAFEARRAY* SafeArrayCreate(VARTYPE type, std::uint32_t dimensions, const SAFEARRAYBOUND* bounds);
/// Frees the array and its data; E_INVALIDARG while its data is accessed. Null is allowed.
HRESULT SafeArrayDestroy(SAFEARRAY* array);
/// Copies the element at `*index` from `value` (an element's bytes); E_INVALIDARG out of bounds.
HRESULT SafeArrayPutElement(SAFEARRAY* array, const std::int32_t* index, const void* value);
/// Copies the element at `*index` into `value`; E_INVALIDARG out of bounds.
HRESULT SafeArrayGetElement(SAFEARRAY* array, const std::int32_t* index, void* value);
/// The data, locked until SafeArrayUnaccessData.
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
/// Lowest and highest index of dimension 1 (the only one).
HRESULT SafeArrayGetLBound(SAFEARRAY* array, std::uint32_t dimension, std::int32_t* bound);
HRESULT SafeArrayGetUBound(SAFEARRAY* array, std::uint32_t dimension, std::int32_t* bound);
