/*
 * Checks that the packet reader decodes what the packet writer encodes, and pins what it answers
 * when bytes run out or do not decode. The bytes come from a writer's detached body, from hex text
 * or from a small array, and successful reads move one cursor forward, so the reads must follow
 * the order of the fields. A failed read shows as an empty value together with the cursor
 * position, which the table test checks case by case.
 */
#include "automation/packet/AU_PacketReader.h"

#include "automation/packet/AU_PacketWriter.h"
#include "TessalyTestSupport.h"
#include <gtest/gtest.h>

#include <cmath>

using TessalyTest::bytes;

namespace {

// The reader is handed only a pointer into raw, so the string has to outlive it; callers keep it
// in a named local rather than pass a temporary.
AU_PacketReader over(const std::string& raw) {
    return AU_PacketReader(reinterpret_cast<const uint8_t*>(raw.data()), static_cast<int32_t>(raw.size()));
}

}  // namespace

TEST(PacketReader, ReadsWhatTheWriterWrote) {
    AU_PacketWriter writer;
    writer.writeInt16(-7);
    writer.writeInt32(123456789);
    writer.writeByte(200);
    writer.writeBool(1);
    writer.writeDouble(-2.5);
    writer.writeDouble(3.141592653589793);
    writer.writeString("text");
    // U+1F600 followed by U+00E9: six UTF-8 bytes go in, three UTF-16 units are stored (a
    // surrogate pair and a single unit), and the same UTF-8 must come back.
    writer.writeUtf16String("\xF0\x9F\x98\x80\xC3\xA9");
    writer.writeBlob("\x01\x02\x03", 3);
    AU_PacketBody body = writer.detach();
    AU_PacketReader reader(body.data(), static_cast<int32_t>(body.length));
    EXPECT_EQ(reader.readInt16(), -7);
    EXPECT_EQ(reader.readInt32(), 123456789);
    EXPECT_EQ(reader.readByte(), 200);
    EXPECT_TRUE(reader.readBool());
    EXPECT_EQ(reader.readDouble(), -2.5);
    EXPECT_EQ(reader.readDouble(), 3.141592653589793);
    EXPECT_EQ(reader.readString(), "text");
    EXPECT_EQ(reader.readUtf16String(), "\xF0\x9F\x98\x80\xC3\xA9");
    EXPECT_EQ(reader.readBlob(), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(reader.remaining(), 0);
}

TEST(PacketReader, DecodesTheAnswerOnlyEncodings) {
    const std::string raw = bytes(
        "00 00 00 01 00 00 00 02"    // int64 4294967298
        "00 00 C0 3F 99 99 99 99"    // float 1.5 in the first four bytes
        "00 03 61 C3 A9"             // UTF-8 "aé"
        "00 00 00 00 00 00 00 00"    // double 0.0
        "00 00 00 00 00 00 F0 FF");  // exponent 2047: no special meaning
    auto reader = over(raw);
    EXPECT_EQ(reader.readInt64(), 4294967298LL);
    // The float field is eight bytes wide: 00 00 C0 3F is 0x3FC00000 in little-endian order, and
    // the four 99 bytes must be skipped, or the next text would start with the length 0x9999.
    EXPECT_EQ(reader.readFloat(), 1.5f);
    EXPECT_EQ(reader.readUtf8String(), u"a\u00E9");
    EXPECT_EQ(reader.readDouble(), 0.0);
    EXPECT_TRUE(std::isinf(reader.readDouble()));
}

TEST(PacketReader, AValuePastTheEndReadsEmptyAndTheCursorStays) {
    struct Case {
        const char* name;
        const char* body;
        int (*read)(AU_PacketReader&);  // answers 1 when the value read empty
        int position;
    };
    // A number that does not fit leaves the cursor at 0. A refused length still consumes its own
    // field, 2 bytes for texts and 4 for blobs. A payload that fits but does not decode is
    // consumed too, so 00 02 C3 28 ends at 2 + 2 = 4. The length 80 00 is -32768, and 7F FF FF FF
    // added to position 4 would overflow an int32.
    const Case cases[] = {
        {"int16 of one byte", "01", [](AU_PacketReader& r) { return int(r.readInt16() == 0); }, 0},
        {"int32 of three bytes", "01 02 03", [](AU_PacketReader& r) { return int(r.readInt32() == 0); }, 0},
        {"double of seven bytes", "01 02 03 04 05 06 07", [](AU_PacketReader& r) { return int(r.readDouble() == 0.0); },
         0},
        {"bool of nothing", "", [](AU_PacketReader& r) { return int(!r.readBool()); }, 0},
        {"text longer than the body", "00 05 61 62", [](AU_PacketReader& r) { return int(r.readString().empty()); }, 2},
        {"text of a negative length", "80 00 61", [](AU_PacketReader& r) { return int(r.readString().empty()); }, 2},
        {"blob longer than the body", "00 00 00 09 01", [](AU_PacketReader& r) { return int(r.readBlob().empty()); },
         4},
        {"blob of 2^31 - 1", "7F FF FF FF 01", [](AU_PacketReader& r) { return int(r.readBlob().empty()); }, 4},
        {"UTF-16 lone surrogate", "00 01 D8 3D", [](AU_PacketReader& r) { return int(r.readUtf16String().empty()); },
         4},
        {"UTF-8 that is none", "00 02 C3 28", [](AU_PacketReader& r) { return int(r.readUtf8String().empty()); }, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string raw = bytes(c.body);
        auto reader = over(raw);
        EXPECT_EQ(c.read(reader), 1);
        EXPECT_EQ(reader.position(), c.position);
    }
}

TEST(PacketReader, ReadsTheItemBehindATextThatRunsPastTheEnd) {
    // A text announcing 3 bytes where only 2 follow: empty, and the next int16 is those 2 bytes.
    const std::string raw = bytes("00 03 00 2A");
    auto reader = over(raw);
    EXPECT_EQ(reader.readString(), "");
    EXPECT_EQ(reader.readInt16(), 42);
}

TEST(PacketReader, OwnsTheBytesOnlyWhenToldSo) {
    auto* owned = new uint8_t[2]{0x00, 0x07};
    {
        AU_PacketReader reader(owned, 2, true);
        EXPECT_EQ(reader.readInt16(), 7);
    }  // freed here (the leak checker sees it otherwise)
    const std::string borrowed = bytes("00 08");
    AU_PacketReader first = over(borrowed);
    AU_PacketReader second = std::move(first);
    EXPECT_EQ(second.readInt16(), 8);
    // Reading the moved-from reader is deliberate: it must have given up the bytes, so it answers
    // 0 and not 8 again.
    EXPECT_EQ(first.readInt16(), 0);
}
