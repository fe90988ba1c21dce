#include "System/OleAuto.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(OleAuto, SystemStringsCarryTheirByteCountInFront) {
    BSTR text = SysAllocString(u"h\u00e9llo");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 5u);
    EXPECT_EQ(SysStringByteLen(text), 10u);
    std::uint32_t prefix = 0;
    std::memcpy(&prefix, reinterpret_cast<unsigned char*>(text) - 4, 4);
    EXPECT_EQ(prefix, 10u);
    EXPECT_EQ(std::u16string(text), u"h\u00e9llo");
    EXPECT_EQ(text[5], u'\0');
    SysFreeString(text);

    // A counted string keeps inner NULs; a null source gives zeros.
    const char16_t withNul[] = {u'a', u'\0', u'b'};
    BSTR counted = SysAllocStringLen(withNul, 3);
    ASSERT_NE(counted, nullptr);
    EXPECT_EQ(SysStringLen(counted), 3u);
    EXPECT_EQ(std::u16string(counted, 3), std::u16string(withNul, 3));
    SysFreeString(counted);
    BSTR zeros = SysAllocStringLen(nullptr, 2);
    ASSERT_NE(zeros, nullptr);
    EXPECT_EQ(zeros[0], u'\0');
    EXPECT_EQ(SysStringLen(zeros), 2u);
    SysFreeString(zeros);

    BSTR empty = SysAllocString(u"");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
    SysFreeString(empty);

    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    SysFreeString(nullptr);
    EXPECT_EQ(SysAllocStringLen(nullptr, 0xFFFFFFFFu), nullptr);  // the byte count would not fit
}

TEST(OleAuto, VariantsFreeWhatTheyHold) {
    VARIANT value;
    std::memset(&value, 0x5A, sizeof value);
    VariantInit(&value);
    EXPECT_EQ(value.vt, VT_EMPTY);
    EXPECT_EQ(value.llVal, 0);

    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(u"text");
    EXPECT_EQ(VariantClear(&value), S_OK);  // ASan sees a leak otherwise
    EXPECT_EQ(value.vt, VT_EMPTY);
    EXPECT_EQ(value.bstrVal, nullptr);

    value.vt = VT_ARRAY | VT_I4;
    value.parray = SafeArrayCreateVector(VT_I4, 0, 3);
    ASSERT_NE(value.parray, nullptr);
    EXPECT_EQ(VariantClear(&value), S_OK);
    EXPECT_EQ(value.vt, VT_EMPTY);

    value.vt = VT_BOOL;
    value.boolVal = VARIANT_TRUE;
    EXPECT_EQ(VariantClear(&value), S_OK);
    EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);

    // The codes the automation answers use.
    EXPECT_EQ(VT_I2, 2);
    EXPECT_EQ(VT_I4, 3);
    EXPECT_EQ(VT_R4, 4);
    EXPECT_EQ(VT_R8, 5);
    EXPECT_EQ(VT_BSTR, 8);
    EXPECT_EQ(VT_BOOL, 11);
    EXPECT_EQ(VT_UI1, 17);
    EXPECT_EQ(VT_I8, 20);
    EXPECT_EQ(VT_ARRAY | VT_I4, 8195);
    EXPECT_EQ(VT_ARRAY | VT_UI1, 8209);
}

TEST(OleAuto, OneDimensionalArraysKeepTheirBoundsAndElements) {
    SAFEARRAYBOUND bound{4, 0};
    SAFEARRAY* numbers = SafeArrayCreate(VT_I4, 1, &bound);
    ASSERT_NE(numbers, nullptr);
    EXPECT_EQ(numbers->cDims, 1);
    EXPECT_EQ(numbers->cbElements, 4u);
    for (std::int32_t i = 0; i < 4; ++i) {
        const std::int32_t element = -1000 * i;
        EXPECT_EQ(SafeArrayPutElement(numbers, &i, &element), S_OK);
    }
    const std::int32_t outside[] = {-1, 4};
    std::int32_t element = 7;
    for (std::int32_t index : outside) {
        EXPECT_EQ(SafeArrayPutElement(numbers, &index, &element), E_INVALIDARG);
        EXPECT_EQ(SafeArrayGetElement(numbers, &index, &element), E_INVALIDARG);
    }
    EXPECT_EQ(element, 7);
    std::int32_t index = 3;
    EXPECT_EQ(SafeArrayGetElement(numbers, &index, &element), S_OK);
    EXPECT_EQ(element, -3000);
    std::int32_t low = 9, high = 9;
    EXPECT_EQ(SafeArrayGetLBound(numbers, 1, &low), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(numbers, 1, &high), S_OK);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 3);
    EXPECT_EQ(SafeArrayGetLBound(numbers, 2, &low), E_INVALIDARG);

    void* data = nullptr;
    EXPECT_EQ(SafeArrayAccessData(numbers, &data), S_OK);
    EXPECT_EQ(static_cast<std::int32_t*>(data)[2], -2000);
    EXPECT_EQ(SafeArrayDestroy(numbers), E_INVALIDARG);  // still accessed
    EXPECT_EQ(SafeArrayUnaccessData(numbers), S_OK);
    EXPECT_EQ(SafeArrayUnaccessData(numbers), E_INVALIDARG);
    EXPECT_EQ(SafeArrayDestroy(numbers), S_OK);

    SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, 0);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes->cbElements, 1u);
    EXPECT_EQ(SafeArrayGetUBound(bytes, 1, &high), S_OK);
    EXPECT_EQ(high, -1);
    EXPECT_EQ(SafeArrayDestroy(bytes), S_OK);

    const SAFEARRAYBOUND two[2] = {{1, 0}, {1, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_I4, 2, two), nullptr);
    EXPECT_EQ(SafeArrayCreateVector(VT_BSTR, 0, 1), nullptr);
    EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
}
