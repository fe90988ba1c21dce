#include "DeviceManager/Kelvra/clientapi/PqzMessage.h"
#include "PqzTestBytes.h"

#include <gtest/gtest.h>
#include <cstring>

using LibKelvra::CPqzMessage;

namespace {

const Bytes kEmptyV2 = {0x7B, 0x02, 0x34, 0x2B, 0x02, 0x00, 0x02, 0x00, 0x00, 0x00,
                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// Version-2 header of a get request with OID 0 and sequence number 0, before the block length.
Bytes headerV2() {
    return Bytes(kEmptyV2.begin(), kEmptyV2.begin() + 18);
}

}  // namespace

TEST(PqzEncode, WritesTheFramesOctetForOctet) {
    const CPqzMessage empty;
    EXPECT_EQ(encoded(empty, CPqzMessage::VERSION_2), kEmptyV2);

    const Bytes withCrcV2 = encoded(empty, CPqzMessage::VERSION_2, true);
    ASSERT_EQ(withCrcV2.size(), 19u);
    EXPECT_EQ(withCrcV2[14], 0xD0);
    EXPECT_EQ(withCrcV2[15], 0x34);
    const Bytes withCrcV1 = encoded(empty, CPqzMessage::VERSION_1, true);
    ASSERT_EQ(withCrcV1.size(), 19u);
    EXPECT_EQ(withCrcV1[4], 0x01);
    EXPECT_EQ(withCrcV1[12], 0x93);
    EXPECT_EQ(withCrcV1[13], 0x35);

    const char digits[] = "123456789";
    EXPECT_EQ(LibKelvra::pqzCrc16(reinterpret_cast<const std::uint8_t*>(digits), 9), 0xBB3D);

    CPqzMessage request;
    request.setOid(1030);
    request.setMessageType(1);
    request.setBool(0, true);
    request.setSequenceNumber(1);
    const Bytes expected = {0x7B, 0x02, 0x34, 0x2B, 0x02, 0x00, 0x01, 0x06, 0x04, 0x00, 0x00, 0x00, 0x00,
                            0x00, 0x00, 0x00, 0x01, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x02, 0x09, 0x01};
    EXPECT_EQ(encoded(request, CPqzMessage::VERSION_2), expected);

    CPqzMessage wideOid;
    wideOid.setOid(300);
    const Bytes v1 = encoded(wideOid, CPqzMessage::VERSION_1);
    ASSERT_EQ(v1.size(), 19u);
    EXPECT_EQ(v1[7], 0x2C);
    EXPECT_EQ(v1[8], 0x00);

    EXPECT_TRUE(encoded(empty, static_cast<CPqzMessage::EVERSION>(3)).empty());
}

TEST(PqzEncode, UsesTheShortestLengthForms) {
    CPqzMessage message;
    const Bytes value(127, 0xAA);
    message.setParam(0, value.data(), 127, 12);
    // Version 1: block 4 + 1 + 127 = 132 (81 84), the parameter length 7F.
    const Bytes v1 = encoded(message, CPqzMessage::VERSION_1);
    ASSERT_EQ(v1.size(), 18u + 2 + 132);
    EXPECT_EQ(Bytes(v1.begin() + 18, v1.begin() + 25), (Bytes{0x81, 0x84, 0x00, 0x00, 0x00, 0x00, 0x7F}));
    // Version 2: the type octet makes 128, written 81 80; block 4 + 2 + 128 = 134.
    const Bytes v2 = encoded(message, CPqzMessage::VERSION_2);
    ASSERT_EQ(v2.size(), 18u + 2 + 134);
    EXPECT_EQ(Bytes(v2.begin() + 18, v2.begin() + 27), (Bytes{0x81, 0x86, 0x00, 0x00, 0x00, 0x00, 0x81, 0x80, 0x0C}));

    // A 300-octet block: 4 + 3 + 293 (type and 292 value octets).
    CPqzMessage block;
    const Bytes big(292, 0x55);
    block.setParam(1, big.data(), 292, 12);
    const Bytes frame = encoded(block, CPqzMessage::VERSION_2);
    ASSERT_EQ(frame.size(), 18u + 3 + 300);
    EXPECT_EQ(Bytes(frame.begin() + 18, frame.begin() + 28),
              (Bytes{0x82, 0x01, 0x2C, 0x01, 0x00, 0x00, 0x00, 0x82, 0x01, 0x25}));
}

TEST(PqzEncode, RefusesParametersWithoutALengthForm) {
    CPqzMessage message;
    const Bytes huge(CPqzMessage::kMaxLength, 0);  // with the type octet 2^24 in version 2
    message.setParam(0, huge.data(), static_cast<std::uint32_t>(huge.size()), 12);
    std::size_t length = 99;
    EXPECT_EQ(message.encode(CPqzMessage::VERSION_2, false, length), nullptr);
    EXPECT_EQ(length, 0u);
    // In version 1 the value fits, but the block (4 + 4 + value) does not.
    EXPECT_EQ(message.encode(CPqzMessage::VERSION_1, false, length), nullptr);
}

TEST(PqzDecode, ReadsLongFormsAndEveryHeaderField) {
    // Parameter length 81 05: a type-6 value of four octets.
    const Bytes frame = Bytes{0x7B, 0x02, 0x34, 0x2B, 0x02, 0x11, 0x07, 0x0A, 0x01, 0x04, 0x00, 0x21, 0x22, 0x23, 0x00,
                              0x00, 0x09, 0x00, 0x0B, 0x03, 0x00, 0x00, 0x00, 0x81, 0x05, 0x06, 0xFE, 0xFF, 0xFF, 0xFF};
    CPqzMessage message;
    std::size_t length = 0;
    ASSERT_TRUE(message.decode(frame.data(), frame.size(), false, &length));
    EXPECT_EQ(length, frame.size());
    EXPECT_EQ(message.version(), CPqzMessage::VERSION_2);
    EXPECT_EQ(message.aux5(), 0x11);
    EXPECT_EQ(message.messageType(), 7);
    EXPECT_EQ(message.oid(), 0x010A);
    EXPECT_EQ(message.resultCode(), 4);
    EXPECT_EQ(message.aux11(), 0x21);
    EXPECT_EQ(message.aux12(), 0x22);
    EXPECT_EQ(message.aux13(), 0x23);
    EXPECT_EQ(message.sequenceNumber(), 9);
    std::int32_t value = 0;
    EXPECT_TRUE(message.getInt32(3, value));
    EXPECT_EQ(value, -2);

    // Version 1 layout: one-octet OID, no aux11, untyped parameters.
    const Bytes v1 = {0x7B, 0x02, 0x34, 0x2B, 0x01, 0x00, 0x01, 0xC8, 0x07, 0x00, 0x31, 0x32, 0x00,
                      0x00, 0x05, 0x00, 0x00, 0x00, 0x06, 0x02, 0x00, 0x00, 0x00, 0x01, 0x01};
    CPqzMessage old;
    ASSERT_TRUE(old.decode(v1.data(), v1.size(), false));
    EXPECT_EQ(old.version(), CPqzMessage::VERSION_1);
    EXPECT_EQ(old.oid(), 0xC8);
    EXPECT_EQ(old.resultCode(), 7);
    EXPECT_EQ(old.aux11(), 0);
    EXPECT_EQ(old.aux12(), 0x31);
    EXPECT_EQ(old.sequenceNumber(), 5);
    EXPECT_TRUE(old.hasParam(2, 77));
    bool flag = false;
    EXPECT_TRUE(old.getBool(2, flag));
    EXPECT_TRUE(flag);
}

TEST(PqzDecode, ReportsEachFaultWithItsStatus) {
    struct Case {
        const char* name;
        Bytes frame;
        bool checkCrc;
        std::uint32_t status;
    };
    const Bytes h2 = headerV2();
    const Case cases[] = {
        {"eighteen octets", h2, false, 121},
        {"wrong sync", Bytes{0x7B, 0x02, 0x34, 0x2C} + Bytes(h2.begin() + 4, h2.end()) + Bytes{0x00}, false, 121},
        {"version 0", Bytes(h2.begin(), h2.begin() + 4) + Bytes{0x00} + Bytes(h2.begin() + 5, h2.end()) + Bytes{0x00},
         false, 121},
        {"block length form 80", h2 + Bytes{0x80, 0x00}, false, 121},
        {"block length form 84", h2 + Bytes{0x84, 0x00, 0x00, 0x00, 0x01}, false, 121},
        {"block long form cut off", h2 + Bytes{0x82, 0x01}, false, 122},
        {"block not all arrived", h2 + Bytes{0x07, 0x00, 0x00, 0x00, 0x00, 0x02, 0x09}, false, 122},
        {"parameter runs past the frame", h2 + Bytes{0x06, 0x00, 0x00, 0x00, 0x00, 0x05, 0x06} + Bytes{0x00, 0x00},
         false, 121},
        {"index cut after two octets", h2 + Bytes{0x02, 0x00, 0x00}, false, 121},
        {"index without length", h2 + Bytes{0x04, 0x00, 0x00, 0x00, 0x00}, false, 121},
        {"parameter length 0", h2 + Bytes{0x05, 0x00, 0x00, 0x00, 0x00, 0x00}, false, 121},
        {"parameter length form 84", h2 + Bytes{0x06, 0x00, 0x00, 0x00, 0x00, 0x84, 0x01}, false, 121},
        {"CRC mismatch", kEmptyV2, true, 123},
        {"CRC not checked", kEmptyV2, false, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPqzMessage message;
        EXPECT_EQ(message.decode(c.frame.data(), c.frame.size(), c.checkCrc), c.status == 120);
        EXPECT_EQ(message.status(), c.status);
    }

    // A good CRC passes and leaves the input as it was.
    const Bytes withCrc = encoded(CPqzMessage(), CPqzMessage::VERSION_2, true);
    const Bytes copy = withCrc;
    CPqzMessage checked;
    EXPECT_TRUE(checked.decode(withCrc.data(), withCrc.size(), true));
    EXPECT_EQ(withCrc, copy);
    EXPECT_EQ(checked.crc(), 0x34D0);
}

TEST(PqzMessageParams, RoundTripThroughBothVersions) {
    CPqzMessage message;
    message.setUInt8(1, 200);
    message.setInt8(2, -3);
    message.setUInt16(3, 0xBEEF);
    message.setInt16(4, -2);
    message.setUInt32(5, 0xDEADBEEF);
    message.setInt32(6, -70000);
    message.setUInt64(7, 0x0102030405060708ull);
    message.setInt64(8, -5);
    message.setBool(9, true);
    message.setDouble(11, 2.5);
    message.setLatin1(12, QStringLiteral("caf\u00e9"));
    message.setUtf8(13, QStringLiteral("\u00fcber"));
    message.setXml(15, QStringLiteral("<a/>"));
    message.setUtf16(16, QStringLiteral("\u00e9x"));
    message.setUInt8(1, 201);  // replaces

    const Bytes frame = encoded(message, CPqzMessage::VERSION_2);
    CPqzMessage decoded;
    ASSERT_TRUE(decoded.decode(frame.data(), frame.size(), false));
    EXPECT_EQ(decoded.paramIndexes(), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 15, 16}));
    std::uint8_t u8 = 0;
    std::int8_t i8 = 0;
    std::int16_t i16 = 0;
    std::int32_t i32 = 0;
    std::int64_t i64 = 0;
    double d = 0;
    bool b = false;
    QString text;
    std::string bytes;
    EXPECT_TRUE(decoded.getUInt8(1, u8));
    EXPECT_EQ(u8, 201);
    EXPECT_TRUE(decoded.getInt8(2, i8));
    EXPECT_EQ(i8, -3);
    EXPECT_TRUE(decoded.getInt16(3, i16));
    EXPECT_EQ(static_cast<std::uint16_t>(i16), 0xBEEF);
    EXPECT_TRUE(decoded.getInt16(4, i16));
    EXPECT_EQ(i16, -2);
    EXPECT_TRUE(decoded.getInt32(5, i32));
    EXPECT_EQ(static_cast<std::uint32_t>(i32), 0xDEADBEEF);
    EXPECT_TRUE(decoded.getInt32(6, i32));
    EXPECT_EQ(i32, -70000);
    EXPECT_TRUE(decoded.getInt64(7, i64));
    EXPECT_EQ(i64, 0x0102030405060708ll);
    EXPECT_TRUE(decoded.getInt64(8, i64));
    EXPECT_EQ(i64, -5);
    EXPECT_TRUE(decoded.getBool(9, b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(decoded.getDouble(11, d));
    EXPECT_EQ(d, 2.5);
    EXPECT_TRUE(decoded.getStdString(12, bytes));
    EXPECT_EQ(bytes, std::string("caf\xe9"));
    EXPECT_TRUE(decoded.getText(13, text));
    EXPECT_EQ(text, QStringLiteral("\u00fcber"));
    EXPECT_TRUE(decoded.getUtf8Text(15, text));
    EXPECT_EQ(text, QStringLiteral("<a/>"));
    EXPECT_TRUE(decoded.getUtf16(16, text));
    EXPECT_EQ(text, QStringLiteral("\u00e9x"));
    EXPECT_TRUE(decoded.hasParam(16, 12));
    EXPECT_FALSE(decoded.hasParam(16, 13));

    // Copies are deep and independent.
    CPqzMessage copy = decoded;
    decoded.clearParams();
    EXPECT_TRUE(decoded.paramIndexes().empty());
    EXPECT_TRUE(copy.getInt32(6, i32));
    EXPECT_EQ(i32, -70000);
    copy = copy;
    EXPECT_EQ(copy.paramIndexes().size(), 14u);

    // Version 1 carries the values without types.
    const Bytes v1 = encoded(message, CPqzMessage::VERSION_1);
    CPqzMessage old;
    ASSERT_TRUE(old.decode(v1.data(), v1.size(), false));
    EXPECT_TRUE(old.getInt64(7, i64));
    EXPECT_EQ(i64, 0x0102030405060708ll);
    EXPECT_TRUE(old.getText(13, text));
    EXPECT_EQ(text, QStringLiteral("\u00fcber"));
}

TEST(PqzMessageParams, GettersCheckTypeIndexAndWidth) {
    CPqzMessage v2;
    v2.setInt32(1, 42);
    v2.setLatin1(2, QStringLiteral("x"));
    const std::uint8_t text[] = {0x61, 0x62, 0x00};
    v2.setParam(3, text, 3, 12);
    const std::uint8_t four[] = {1, 0, 0, 0};
    v2.setParam(4, four, 4, 10);
    v2.setParam(5, four, 2, 6);  // type 6 but only two octets
    v2.setLatin1(6, QString());

    // A version-1 message: every parameter untyped.
    CPqzMessage source;
    source.setInt32(1, 7);
    source.setInt16(2, 9);
    source.setLatin1(3, QStringLiteral("abc"));
    const Bytes v1Frame = encoded(source, CPqzMessage::VERSION_1);
    CPqzMessage v1;
    ASSERT_TRUE(v1.decode(v1Frame.data(), v1Frame.size(), false));

    enum Getter { Int32, Int16, Type10, Double, Text, Utf8Text, Bool };
    struct Case {
        const char* name;
        CPqzMessage* message;
        Getter getter;
        std::uint32_t index;
        bool ok;
        std::uint32_t status;
    };
    const Case cases[] = {
        {"int32 on type 6", &v2, Int32, 1, true, 120},
        {"int32 on type 12", &v2, Int32, 2, false, 125},
        {"int32 on a short type 6", &v2, Int32, 5, false, 125},
        {"missing index", &v2, Int32, 99, false, 124},
        {"type10 on type 10", &v2, Type10, 4, true, 120},
        {"type10 on type 6", &v2, Type10, 1, false, 125},
        {"int32 on version 1", &v1, Int32, 1, true, 120},
        {"int16 on version 1", &v1, Int16, 3, true, 120},
        {"int32 on a two-octet version-1 value", &v1, Int32, 2, false, 125},
        {"type10 on version 1", &v1, Type10, 1, false, 125},
        {"double on version 1", &v1, Double, 1, false, 125},
        {"text on type 6", &v2, Text, 1, false, 125},
        {"utf8 text on type 12", &v2, Utf8Text, 3, true, 120},
        {"bool on type 6", &v2, Bool, 1, false, 125},
        {"bool on an empty type 12", &v2, Bool, 6, false, 125},
        {"text on version 1", &v1, Text, 1, true, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::int32_t i32 = -1;
        std::int16_t i16 = -1;
        std::uint32_t u32 = 12345;
        double d = -1;
        bool b = false;
        QString s = QStringLiteral("unchanged");
        bool ok = false;
        switch (c.getter) {
        case Int32: ok = c.message->getInt32(c.index, i32); break;
        case Int16: ok = c.message->getInt16(c.index, i16); break;
        case Type10: ok = c.message->getType10(c.index, u32); break;
        case Double: ok = c.message->getDouble(c.index, d); break;
        case Text: ok = c.message->getText(c.index, s); break;
        case Utf8Text: ok = c.message->getUtf8Text(c.index, s); break;
        case Bool: ok = c.message->getBool(c.index, b); break;
        }
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(c.message->status(), c.status);
        if (!ok) {
            EXPECT_EQ(i32, -1);
            EXPECT_EQ(u32, 12345u);
        }
    }

    QString s;
    EXPECT_TRUE(v2.getText(3, s));
    EXPECT_EQ(s, QStringLiteral("ab"));
    EXPECT_TRUE(v2.getUtf8Text(3, s));
    ASSERT_EQ(s.size(), 3);
    EXPECT_EQ(s.at(2), QChar(0));
    EXPECT_FALSE(v2.getUtf8Text(1, s));
    EXPECT_TRUE(s.isEmpty());
    std::int32_t i32 = 0;
    EXPECT_TRUE(v1.getInt32(1, i32));
    EXPECT_EQ(i32, 7);
    QByteArray raw;
    v2.getInt32(99, i32);
    EXPECT_TRUE(v2.getBytes(5, raw));
    EXPECT_EQ(raw, QByteArray("\x01\x00", 2));
    EXPECT_EQ(v2.status(), 124u);  // getBytes leaves the status

    // An empty text: a type octet alone in version 2, refused in version 1.
    CPqzMessage empty;
    empty.setLatin1(0, QString());
    const Bytes e2 = encoded(empty, CPqzMessage::VERSION_2);
    CPqzMessage back;
    ASSERT_TRUE(back.decode(e2.data(), e2.size(), false));
    s = QStringLiteral("x");
    EXPECT_TRUE(back.getText(0, s));
    EXPECT_TRUE(s.isEmpty());
    const Bytes e1 = encoded(empty, CPqzMessage::VERSION_1);
    EXPECT_FALSE(back.decode(e1.data(), e1.size(), false));
    EXPECT_EQ(back.status(), 121u);

    // The later of two parameters with the same index wins.
    const Bytes twice =
        headerV2() + Bytes{0x0E, 0x01, 0x00, 0x00, 0x00, 0x02, 0x01, 0x05, 0x01, 0x00, 0x00, 0x00, 0x02, 0x01, 0x06};
    CPqzMessage dup;
    ASSERT_TRUE(dup.decode(twice.data(), twice.size(), false));
    std::uint8_t u8 = 0;
    EXPECT_TRUE(dup.getUInt8(1, u8));
    EXPECT_EQ(u8, 6);
}
