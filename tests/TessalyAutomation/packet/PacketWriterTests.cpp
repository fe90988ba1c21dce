/*
 * Pins the exact bytes the packet writer produces, the lengths at which it drops a text, how its
 * buffer grows and what is left after the body is handed over. Most tests fill a fresh writer and
 * compare its contents as hex, so a change of byte order or field width shows up directly. Writes
 * append to one buffer until detach gives it away; from then on the writer stays empty.
 */
#include "automation/packet/AU_PacketWriter.h"

#include "TessalyTestSupport.h"
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using TessalyTest::bytes;
using TessalyTest::hex;

namespace {

// Builds the string from pointer and size because packets contain zero bytes, at which a plain C
// string would end.
std::string written(AU_PacketWriter& writer) {
    return std::string(reinterpret_cast<const char*>(writer.data()), static_cast<size_t>(writer.size()));
}

}  // namespace

TEST(PacketWriter, WritesNumbersBigEndianAndDoublesLittleEndian) {
    struct Case {
        const char* name;
        void (*write)(AU_PacketWriter&);
        const char* expected;
    };
    // 70000 is 0x11170, so its low 16 bits are 11 70. A bool looks at the low byte only, which
    // makes 0x100 false. Doubles whose exponent bits are zero, such as -0.0 and 1e-310, become
    // eight zero bytes, while the smallest normal one is kept. A null text leaves out even the
    // length field, unlike an empty one, but null UTF-8 and null blobs still write a zero count.
    // Counts of UTF-16 texts are in units, so one character outside the BMP counts 2.
    const Case cases[] = {
        {"int16", [](AU_PacketWriter& w) { w.writeInt16(0x1234); }, "12 34"},
        {"int16 cut to 16 bits", [](AU_PacketWriter& w) { w.writeInt16(70000); }, "11 70"},
        {"int16 -1", [](AU_PacketWriter& w) { w.writeInt16(-1); }, "FF FF"},
        {"int32", [](AU_PacketWriter& w) { w.writeInt32(0x01020304); }, "01 02 03 04"},
        {"int32 negative", [](AU_PacketWriter& w) { w.writeInt32(-2); }, "FF FF FF FE"},
        {"byte keeps the low 8 bits", [](AU_PacketWriter& w) { w.writeByte(0x1A5); }, "A5"},
        {"bool of a low byte 0", [](AU_PacketWriter& w) { w.writeBool(0x100); }, "00"},
        {"bool of 2", [](AU_PacketWriter& w) { w.writeBool(2); }, "01"},
        {"double 1.0", [](AU_PacketWriter& w) { w.writeDouble(1.0); }, "00 00 00 00 00 00 F0 3F"},
        {"double -2.5", [](AU_PacketWriter& w) { w.writeDouble(-2.5); }, "00 00 00 00 00 00 04 C0"},
        {"double -0.0", [](AU_PacketWriter& w) { w.writeDouble(-0.0); }, "00 00 00 00 00 00 00 00"},
        {"double 1e-310", [](AU_PacketWriter& w) { w.writeDouble(1e-310); }, "00 00 00 00 00 00 00 00"},
        {"double smallest normal", [](AU_PacketWriter& w) { w.writeDouble(2.2250738585072014e-308); },
         "00 00 00 00 00 00 10 00"},
        {"double infinity keeps its pattern",
         [](AU_PacketWriter& w) { w.writeDouble(std::numeric_limits<double>::infinity()); }, "00 00 00 00 00 00 F0 7F"},
        {"text", [](AU_PacketWriter& w) { w.writeString("ab"); }, "00 02 61 62"},
        {"empty text", [](AU_PacketWriter& w) { w.writeString(""); }, "00 00"},
        {"null text writes nothing", [](AU_PacketWriter& w) { w.writeString(static_cast<const char*>(nullptr)); }, ""},
        {"wide text", [](AU_PacketWriter& w) { w.writeWideString(u"\u00E9A"); }, "00 02 00 E9 00 41"},
        {"empty wide text", [](AU_PacketWriter& w) { w.writeWideString(u""); }, "00 00"},
        {"UTF-8 as UTF-16", [](AU_PacketWriter& w) { w.writeUtf16String("\xC3\xA9"); }, "00 01 00 E9"},
        {"outside the BMP: count 2, surrogates", [](AU_PacketWriter& w) { w.writeUtf16String("\xF0\x9F\x98\x80"); },
         "00 02 D8 3D DE 00"},
        {"no UTF-8: count 0", [](AU_PacketWriter& w) { w.writeUtf16String("\xC3\x28"); }, "00 00"},
        {"an encoded surrogate is no UTF-8", [](AU_PacketWriter& w) { w.writeUtf16String("\xED\xA0\x80"); }, "00 00"},
        {"empty UTF-8", [](AU_PacketWriter& w) { w.writeUtf16String(""); }, "00 00"},
        {"null UTF-8", [](AU_PacketWriter& w) { w.writeUtf16String(nullptr); }, "00 00"},
        {"blob", [](AU_PacketWriter& w) { w.writeBlob("xyz", 3); }, "00 00 00 03 78 79 7A"},
        {"null blob", [](AU_PacketWriter& w) { w.writeBlob(nullptr, 5); }, "00 00 00 00"},
        {"blob of length 0", [](AU_PacketWriter& w) { w.writeBlob("x", 0); }, "00 00 00 00"},
        {"blob of a negative length", [](AU_PacketWriter& w) { w.writeBlob("x", -1); }, "00 00 00 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AU_PacketWriter writer;
        c.write(writer);
        EXPECT_EQ(hex(written(writer)), c.expected);
    }
}

TEST(PacketWriter, SendsTextsUpTo32767BytesWhole) {
    struct Case {
        size_t length;
        size_t writtenSize;
        const char* lengthField;
    };
    // The length field is a signed 16-bit number with the maximum 0x7FFF. One byte more and the
    // text is dropped whole, not cut: only the field with length 0 remains, 2 bytes in all.
    const Case cases[] = {{32767, 2 + 32767, "7F FF"}, {32768, 2, "00 00"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        AU_PacketWriter writer;
        writer.writeString(std::string(c.length, 'a'));
        ASSERT_EQ(static_cast<size_t>(writer.size()), c.writtenSize);
        EXPECT_EQ(hex(written(writer).substr(0, 2)), c.lengthField);
        if (c.writtenSize > 2) {
            EXPECT_EQ(written(writer).substr(2), std::string(c.length, 'a'));
        }
    }
}

TEST(PacketWriter, LimitsWideTextsByTheirUnits) {
    AU_PacketWriter units;
    units.writeWideString(std::u16string(32767, u'a'));
    EXPECT_EQ(units.size(), 2 + 2 * 32767);
    AU_PacketWriter tooMany;
    tooMany.writeWideString(std::u16string(32768, u'a'));
    EXPECT_EQ(hex(written(tooMany)), "00 00");
    // The limit for UTF-8 input is one lower than for wide text: 32766 ASCII characters pass,
    // while 32767 leave only a zero count.
    AU_PacketWriter utf8;
    utf8.writeUtf16String(std::string(32766, 'a').c_str());
    EXPECT_EQ(utf8.size(), 2 + 2 * 32766);
    AU_PacketWriter utf8TooMany;
    utf8TooMany.writeUtf16String(std::string(32767, 'a').c_str());
    EXPECT_EQ(hex(written(utf8TooMany)), "00 00");
}

TEST(PacketWriter, GrowsBy512ForNumbersAndByTheSizeAnd256ForTexts) {
    AU_PacketWriter numbers;
    EXPECT_EQ(numbers.capacity(), 512);
    // 150 numbers of 4 bytes need 600, which passes the initial 512 once, so a single step of 512
    // gives 1024.
    for (int i = 0; i < 150; ++i)
        numbers.writeInt32(i);
    EXPECT_EQ(numbers.size(), 600);
    EXPECT_EQ(numbers.capacity(), 1024);
    AU_PacketWriter fits;
    // The 4-byte length and 500 bytes of data make 504, which still fits the initial buffer.
    fits.writeBlob(std::string(500, 'x').data(), 500);
    EXPECT_EQ(fits.capacity(), 512);
    AU_PacketWriter text;
    text.writeInt16(1);
    text.writeString(std::string(1000, 't'));
    // The growth adds the text's length and a reserve of 256 to the old capacity, giving 1768,
    // although only 2 + 2 + 1000 bytes are in use.
    EXPECT_EQ(text.capacity(), 512 + 1000 + 256);
    EXPECT_EQ(written(text).substr(4, 3), "ttt");
    EXPECT_EQ(hex(written(text).substr(0, 4)), "00 01 03 E8");
}

TEST(PacketWriter, IgnoresWritesOnceTheBodyIsHandedOver) {
    AU_PacketWriter writer;
    writer.writeInt16(9);
    AU_PacketBody body = writer.detach();
    ASSERT_EQ(body.length, 2u);
    EXPECT_EQ(hex(body.data(), body.length), "00 09");
    // Writes after detach are dropped without an error, and they must not start a new body: the
    // second detach returns length 0.
    writer.writeInt32(5);
    writer.writeString("more");
    EXPECT_TRUE(writer.isDetached());
    EXPECT_EQ(writer.size(), 0);
    EXPECT_EQ(writer.detach().length, 0u);
}
