#pragma once

#include <cstdint>
#include <cstring>

// The component-object base that reference-counted objects crossing a library boundary use:
// status codes, interface identifiers and IUnknown. Header only.

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

inline constexpr bool SUCCEEDED(HRESULT status) {
    return status >= 0;
}
inline constexpr bool FAILED(HRESULT status) {
    return status < 0;
}

/// A 128-bit interface identifier.
struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
using IID = GUID;

inline bool operator==(const GUID& a, const GUID& b) {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}
inline bool operator!=(const GUID& a, const GUID& b) {
    return !(a == b);
}

/// {00000000-0000-0000-C000-000000000046}
inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

/// The root interface: identity by QueryInterface, lifetime by an atomic reference count.
class IUnknown {
public:
    /// 0 and the object (after AddRef) for an identifier it implements, else E_NOINTERFACE
    /// and null.
    virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
    /// The new reference count.
    virtual ULONG AddRef() = 0;
    /// The new reference count; the object destroys itself at 0.
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};
