/*
 * Builds the table of requests the client is expected to send: a row pairs a call on the client
 * with its request number and the exact parameters, down to index, type code and bytes. Small
 * builders turn a value into such a parameter, with numbers written low byte first, so that a row
 * reads like the accessor calls behind it. Rows that need a document share one recording document,
 * which stands in the expected parameters as "<D/>". The calls are stored as lambdas and run after
 * the table is returned, so they capture by value or create their variables themselves.
 */
#include "ClientApiInterfaceTable.h"

#include "DeviceManager/Kelvra/clientapi/data/Fans.h"
#include "DeviceManager/Kelvra/clientapi/data/LmDevInfo.h"
#include "DeviceManager/Kelvra/clientapi/data/StatusList.h"

#include <QPair>
#include <QPoint>

namespace KelvraTest {

namespace {

// Writes the lowest width bytes of value, low byte first: le(70000, 4) takes 0x00011170 and gives
// 70 11 01 00. The width must not exceed 8, since a shift by 64 bits or more is undefined.
std::string le(std::uint64_t value, int width) {
    // A string holds the bytes because it keeps its length, so zero bytes inside a number are
    // preserved.
    std::string bytes;
    // Bits above the width are dropped without notice. The 64-bit argument also carries the bit
    // pattern of a double: 1.5 is 0x3FF8000000000000 and comes out as six zero bytes followed by
    // F8 3F.
    for (int i = 0; i < width; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// One parameter each, by the accessor that writes it.
Parameter u8(std::uint32_t index, std::uint8_t v) {
    // The middle value is the type code that goes with the parameter, so sending the right bytes
    // through another accessor would not match a row.
    return {index, 1, le(v, 1)};
}
// Takes the octet as a literal and copies exactly one character, so "\0" gives one zero byte and
// not an empty text. The points (-1, 2), (0, 0) and (127, -128) of convergenceRequest3100 become
// FF 02 00 00 7F 80, x before y.
Parameter i8(std::uint32_t index, const char* octet) {
    return {index, 2, std::string(octet, 1)};
}
// Two bytes, so 65535 is FF FF.
Parameter u16(std::uint32_t index, std::uint16_t v) {
    return {index, 3, le(v, 2)};
}
// Negative values go out in two's complement: -2 is 0xFFFE and is written FE FF, while 300 is
// 0x012C and is written 2C 01.
Parameter i16(std::uint32_t index, std::int16_t v) {
    return {index, 4, le(static_cast<std::uint16_t>(v), 2)};
}
// The same in four bytes: -5 is 0xFFFFFFFB, written FB FF FF FF.
Parameter i32(std::uint32_t index, std::int32_t v) {
    return {index, 6, le(static_cast<std::uint32_t>(v), 4)};
}
// Both values take one byte. The zero byte is built by count, because a string made from the plain
// literal "\0" would be empty.
Parameter flag(std::uint32_t index, bool v) {
    return {index, 9, v ? std::string("\x01", 1) : std::string(1, '\0')};
}
// The bytes stand as given, with neither a terminator nor a length in front.
Parameter latin1(std::uint32_t index, const std::string& text) {
    return {index, 12, text};
}
// Shares type code 12 with latin1, so only the bytes tell the two apart. The caller passes the
// UTF-16 bytes, low byte first, with an explicit length because of the zeros: "ab\xC3\xA9" is
// three characters and becomes 61 00 62 00 E9 00.
Parameter utf16(std::uint32_t index, const std::string& bytes) {
    return {index, 12, bytes};
}
// Has a type code of its own, so a row also fixes which texts are sent as UTF-8, even where the
// text is empty or plain ASCII and the bytes would be the same in Latin-1.
Parameter utf8(std::uint32_t index, const std::string& text) {
    return {index, 13, text};
}
// The text must agree with what the recording document writes, as the rows use it for requests
// that send the shared document.
Parameter xml(std::uint32_t index) {
    return {index, 15, "<D/>"};
}

/// The module document the laser bank's single-field changes send, written by the module class.
std::string moduleXml(const char* mac, quint32 rackPosition, qint32 enabled, const char* name) {
    // Going through the module class keeps the expected text in step with its XML layout, so the
    // rows check which fields a call sets and not how the document is formatted.
    LibClientApi::CLmDevInfo module(QString::fromLatin1(mac));
    // A change of one field is expected to leave the others at fixed values: rack position 0,
    // enabled -1 and an empty name. The rows pass these for the fields their call does not touch.
    module.setRackPosition(rackPosition);
    module.setEnabled(enabled);
    module.setText(LibClientApi::CLmDevInfo::Name, QString::fromLatin1(name));
    return module.toXml(false, true).toStdString();
}

// Lives as long as the program, so the pointers held by the stored calls stay valid after the
// table has been returned.
RecordingDocument g_document;

}  // namespace

// Returns a new table on every call, while the document behind it stays the same one.
std::vector<RequestRow> requestRows() {
    using C = LibClientApi::CClientApi;
    // The lambdas copy this pointer. Capturing the local variable by reference would leave them
    // dangling once the function returns.
    RecordingDocument* d = &g_document;
    // A row gives its name, the call, the request number, a further number, the parameters and
    // sometimes one more number, which otherwise keeps its default. The request number does not
    // identify a row: 42 belongs to both contentRequest42 and playlistRequest42, and some requests
    // have a second row for a special case. Where a call takes the document, xml(...) among the
    // parameters means it is sent, and its absence means that nothing of it goes out.
    return {
        // Storage
        {"storageRequest1130", [d](C& c) { return c.storageRequest1130(d); }, 1130, 2, {}},
        {"storageRequest1131", [d](C& c) { return c.storageRequest1131(d); }, 1131, 1, {xml(0)}},
        {"storageRequest1132", [](C& c) { return c.storageRequest1132(nullptr); }, 1132, 2, {}},
        {"storageRequest1133",
         [](C& c) {
             QStringList texts;
             return c.storageRequest1133("010.000.000.001", "a", "b", "c", &texts);
         },
         1133,
         2,
         {latin1(0, "10.0.0.1"), latin1(1, "a"), latin1(2, "b"), latin1(3, "c")},
         15000},
        {"storageRequest1134", [d](C& c) { return c.storageRequest1134(d); }, 1134, 2, {}},
        {"storageRequest1135",
         [](C& c) { return c.storageRequest1135("192.168.001.010", "\xC3\xA9", "x", "y", "z"); },
         1135,
         2,
         {latin1(0, "192.168.1.10"), utf8(1, "\xC3\xA9"), latin1(2, "x"), latin1(3, "y"), latin1(4, "z")},
         30000},
        {"storageRequest1135 zero part",
         [](C& c) { return c.storageRequest1135("000.0010..host", "", "", "", ""); },
         1135,
         2,
         {latin1(0, "0.10..host"), utf8(1, ""), latin1(2, ""), latin1(3, ""), latin1(4, "")},
         30000},
        {"storageRequest1308",
         [](C& c) { return c.storageRequest1308("007", -2, "p", "q", "r"); },
         1308,
         2,
         {latin1(0, "7"), i32(1, -2), latin1(2, "p"), latin1(3, "q"), latin1(4, "r")},
         30000},
        {"storageRequest1137", [](C& c) { return c.storageRequest1137(); }, 1137, 1, {}},
        {"storageRequest1136", [](C& c) { return c.storageRequest1136("t"); }, 1136, 1, {latin1(0, "t")}},
        {"storageRequest1138",
         [](C& c) { return c.storageRequest1138(nullptr, nullptr, nullptr, nullptr, nullptr); },
         1138,
         2,
         {}},
        {"storageRequest1031", [d](C& c) { return c.storageRequest1031(d, 70000); }, 1031, 2, {i32(0, 70000)}},
        // Certificate, convergence, interrogator, rental mode
        {"certificateRequest1202", [](C& c) { return c.certificateRequest1202(nullptr); }, 1202, 2, {}},
        {"certificateRequest1200", [](C& c) { return c.certificateRequest1200(nullptr); }, 1200, 2, {}},
        {"certificateRequest1203", [](C& c) { return c.certificateRequest1203(nullptr); }, 1203, 2, {}},
        {"certificateRequest1204", [](C& c) { return c.certificateRequest1204(nullptr); }, 1204, 2, {}},
        {"convergenceRequest3100",
         [](C& c) { return c.convergenceRequest3100(QPoint(-1, 2), QPoint(0, 0), QPoint(127, -128)); },
         3100,
         1,
         {i8(0, "\xFF"), i8(1, "\x02"), i8(2, "\0"), i8(3, "\0"), i8(4, "\x7F"), i8(5, "\x80")}},
        {"convergenceRequest3101",
         [](C& c) { return c.convergenceRequest3101(nullptr, nullptr, nullptr); },
         3101,
         2,
         {}},
        {"interrogatorRequest1010", [](C& c) { return c.interrogatorRequest1010(9); }, 1010, 2, {i32(0, 9)}, 20000},
        {"interrogatorRequest1011", [](C& c) { return c.interrogatorRequest1011(); }, 1011, 1, {}},
        {"rentalModeRequest1220",
         [](C& c) { return c.rentalModeRequest1220("ab\xC3\xA9"); },
         1220,
         1,
         {utf16(0, std::string("a\0b\0\xE9\0", 6))}},
        {"rentalModeRequest1221", [d](C& c) { return c.rentalModeRequest1221(d); }, 1221, 2, {}},
        {"rentalModeRequest1222",
         [](C& c) { return c.rentalModeRequest1222("x"); },
         1222,
         1,
         {utf16(0, std::string("x\0", 2))}},
        {"rentalModeRequest1223", [](C& c) { return c.rentalModeRequest1223(""); }, 1223, 1, {utf16(0, "")}},
        {"rentalModeRequest1224", [d](C& c) { return c.rentalModeRequest1224(d); }, 1224, 2, {}},
        {"rentalModeRequest1225", [d](C& c) { return c.rentalModeRequest1225(d); }, 1225, 2, {}},
        // Luminance, lens, ECC
        {"luminanceRequest4019", [d](C& c) { return c.luminanceRequest4019(d); }, 4019, 1, {xml(0)}},
        {"luminanceRequest4020", [](C& c) { return c.luminanceRequest4020("n", nullptr); }, 4020, 2, {latin1(0, "n")}},
        {"luminanceRequest8054",
         [](C& c) {
             // The text only receives the answer, so the parameter list of this row is empty.
             // Being local to the lambda, it lives just long enough for the call.
             QString text;
             return c.luminanceRequest8054(&text);
         },
         8054,
         2,
         {}},
        {"lensRequest3030", [](C& c) { return c.lensRequest3030(nullptr); }, 3030, 2, {}},
        {"lensRequest3031",
         [](C& c) { return c.lensRequest3031("a", "b"); },
         3031,
         1,
         {latin1(0, "a"), latin1(1, "b")}},
        {"eccRequest4025", [](C& c) { return c.eccRequest4025(1, 2, 255); }, 4025, 1, {u8(0, 1), u8(1, 2), u8(2, 255)}},
        {"eccRequest4026",
         [](C& c) { return c.eccRequest4026(1, 65535, -2, 300); },
         4026,
         1,
         {u8(0, 1), u16(1, 65535), i16(2, -2), i16(3, 300)}},
        {"eccRequest4027", [](C& c) { return c.eccRequest4027(4, nullptr, nullptr, nullptr); }, 4027, 2, {u8(0, 4)}},
        {"eccRequest4035",
         [](C& c) {
             // Only the 5 is sent, as one octet. The variable is there for the answer and must not
             // show up as a second parameter.
             qint32 value = 0;
             return c.eccRequest4035(5, &value);
         },
         4035,
         2,
         {u8(0, 5)}},
        {"eccRequest4028", [](C& c) { return c.eccRequest4028(6, 7); }, 4028, 1, {u8(0, 6), u8(1, 7)}},
        // Lamp
        {"lampRequest3001", [d](C& c) { return c.lampRequest3001(d); }, 3001, 2, {}},
        {"lampRequest3011",
         [](C& c) { return c.lampRequest3011("a", 3, "b"); },
         3011,
         1,
         {latin1(0, "a"), i32(1, 3), latin1(2, "b")}},
        {"lampRequest3005", [d](C& c) { return c.lampRequest3005(d); }, 3005, 2, {}},
        {"lampRequest3018", [](C& c) { return c.lampRequest3018("s", nullptr); }, 3018, 2, {latin1(0, "s")}},
        {"lampRequest3019", [](C& c) { return c.lampRequest3019(nullptr); }, 3019, 2, {}},
        {"lampRequest3006", [](C& c) { return c.lampRequest3006(200); }, 3006, 1, {u8(0, 200)}},
        {"lampRequest1040", [](C& c) { return c.lampRequest1040(true); }, 1040, 1, {flag(0, true)}},
        {"lampRequest1041", [](C& c) { return c.lampRequest1041(); }, 1041, 1, {}},
        {"lampRequest1045",
         [](C& c) { return c.lampRequest1045(true, false); },
         1045,
         1,
         {flag(0, true), flag(1, false)}},
        {"lampRequest1046",
         [](C& c) { return c.lampRequest1046(false, true); },
         1046,
         1,
         {flag(0, false), flag(1, true)}},
        {"lampRequest1047",
         [](C& c) { return c.lampRequest1047(true, true); },
         1047,
         1,
         {flag(0, true), flag(1, true)}},
        {"lampRequest1042",
         [](C& c) { return c.lampRequest1042(-5); },
         1042,
         1,
         {i32(0, -5), flag(1, true), flag(2, true)}},
        {"lampRequest1043",
         [](C& c) { return c.lampRequest1043(6); },
         1043,
         1,
         {i32(0, 6), flag(1, true), flag(2, true)}},
        {"lampRequest1044",
         [](C& c) { return c.lampRequest1044(7); },
         1044,
         1,
         {i32(0, 7), flag(1, true), flag(2, true)}},
        // ILS
        {"ilsRequest1064",
         [](C& c) { return c.ilsRequest1064(false, true); },
         1064,
         1,
         {flag(0, false), flag(1, true)}},
        {"ilsRequest1065",
         [](C& c) { return c.ilsRequest1065(true, false); },
         1065,
         1,
         {flag(0, true), flag(1, false)}},
        {"ilsRequest1066", [](C& c) { return c.ilsRequest1066(true, true); }, 1066, 1, {flag(0, true), flag(1, true)}},
        {"ilsRequest1067",
         [](C& c) { return c.ilsRequest1067(false, false); },
         1067,
         1,
         {flag(0, false), flag(1, false)}},
        {"ilsRequest1068", [](C& c) { return c.ilsRequest1068(); }, 1068, 1, {}},
        {"ilsRequest1069", [](C& c) { return c.ilsRequest1069(); }, 1069, 1, {}},
        {"ilsRequest1060",
         [](C& c) { return c.ilsRequest1060(1); },
         1060,
         1,
         {i32(0, 1), flag(1, true), flag(2, true)}},
        {"ilsRequest1061",
         [](C& c) { return c.ilsRequest1061(2); },
         1061,
         1,
         {i32(0, 2), flag(1, true), flag(2, true)}},
        {"ilsRequest1062",
         [](C& c) { return c.ilsRequest1062(3); },
         1062,
         1,
         {i32(0, 3), flag(1, true), flag(2, true)}},
        {"ilsRequest1063",
         [](C& c) { return c.ilsRequest1063(4); },
         1063,
         1,
         {i32(0, 4), flag(1, true), flag(2, true)}},
        // Test patterns, channels, 3D
        {"testPatternRequest1025",
         [](C& c) { return c.testPatternRequest1025("p"); },
         1025,
         1,
         {latin1(0, "p")},
         30000},
        {"testPatternRequest1033",
         [](C& c) { return c.testPatternRequest1033(1, 2, true, false, true, 1.5, 7, 8); },
         1033,
         1,
         {u8(0, 1),
          u8(1, 2),
          flag(2, true),
          flag(3, false),
          flag(4, true),
          {5, 11, le(0x3FF8000000000000ULL, 8)},
          {6, 5, le(7, 4)},
          {7, 5, le(8, 4)}},
         10000},
        {"testPatternRequest1037", [](C& c) { return c.testPatternRequest1037(9, nullptr); }, 1037, 2, {u8(0, 9)}},
        {"channelRequest220", [](C& c) { return c.channelRequest220(nullptr); }, 220, 2, {}},
        {"channelRequest221",
         [d](C& c) { return c.channelRequest221("ch", d, true); },
         221,
         1,
         {latin1(0, "ch"), xml(1), flag(2, true)}},
        {"channelRequest222", [](C& c) { return c.channelRequest222("ch", nullptr); }, 222, 2, {latin1(0, "ch")}},
        {"channelRequest223",
         [](C& c) { return c.channelRequest223("ch", 4000000000u); },
         223,
         1,
         {latin1(0, "ch"), {1, 5, le(4000000000u, 4)}}},
        {"getSupported3DSettings",
         [](C& c) {
             // The caller supplies no number here, so the 13 in this row comes from the call
             // itself. The lamp rows 1042 to 1044 and the ILS rows 1060 to 1063 are alike in this:
             // their calls pass one number, and the row expects two true flags after it.
             QStringList a, b;
             return c.getSupported3DSettings(&a, &b);
         },
         1026,
         1,
         {i32(0, 13)}},
        {"threeDRequest1032", [](C& c) { return c.threeDRequest1032("t", nullptr); }, 1032, 2, {latin1(0, "t")}},
        {"threeDRequest4002", [d](C& c) { return c.threeDRequest4002(d); }, 4002, 1, {xml(0)}},
        // Network, SNMP, time
        {"networkRequest1090", [](C& c) { return c.networkRequest1090(nullptr); }, 1090, 2, {}},
        {"networkRequest1091", [d](C& c) { return c.networkRequest1091(d); }, 1091, 1, {xml(0)}},
        {"networkRequest1092", [d](C& c) { return c.networkRequest1092(d); }, 1092, 2, {}},
        {"snmpRequest4017", [d](C& c) { return c.snmpRequest4017(d); }, 4017, 2, {}},
        {"snmpRequest4016", [d](C& c) { return c.snmpRequest4016(d); }, 4016, 1, {xml(0)}, 30000},
        {"snmpRequest4018", [](C& c) { return c.snmpRequest4018(nullptr); }, 4018, 2, {}},
        {"snmpRequest4021",
         [](C& c) {
             // The table is an output, so the text is the only parameter. In the time rows that
             // follow, -2 is expected as an eight-byte value written as ~1ULL, which is
             // 0xFFFFFFFFFFFFFFFE and so the two's complement of -2. The address given to
             // timeRequest1116 loses its leading zeros as in the storage rows.
             QMap<qint32, QVector<qint32>> table;
             return c.snmpRequest4021("public", &table);
         },
         4021,
         2,
         {latin1(0, "public")}},
        {"timeRequest1111", [d](C& c) { return c.timeRequest1111(d); }, 1111, 2, {}},
        {"timeRequest1110", [d](C& c) { return c.timeRequest1110(d); }, 1110, 2, {}},
        {"timeRequest1114", [](C& c) { return c.timeRequest1114(nullptr); }, 1114, 2, {}},
        {"timeRequest1113", [d](C& c) { return c.timeRequest1113(d); }, 1113, 1, {xml(0)}},
        {"timeRequest1115", [](C& c) { return c.timeRequest1115(-2); }, 1115, 1, {{0, 8, le(~1ULL, 8)}}},
        {"timeRequest1112", [](C& c) { return c.timeRequest1112(nullptr, nullptr, nullptr); }, 1112, 2, {}},
        {"timeRequest1116", [](C& c) { return c.timeRequest1116("0.00.000.1"); }, 1116, 1, {latin1(0, "0.0.0.1")}},
        {"timeRequest1116 address",
         [](C& c) { return c.timeRequest1116("192.168.001.010"); },
         1116,
         1,
         {latin1(0, "192.168.1.10")}},
        {"timeRequest1117", [](C& c) { return c.timeRequest1117(); }, 1117, 1, {}},
        // Audio, Atmos
        {"audioRequest2104", [d](C& c) { return c.audioRequest2104("a", d); }, 2104, 2, {latin1(0, "a")}},
        {"audioRequest2105", [d](C& c) { return c.audioRequest2105("a", d); }, 2105, 1, {latin1(0, "a"), xml(1)}},
        {"audioRequest2102", [d](C& c) { return c.audioRequest2102(d); }, 2102, 2, {}},
        {"audioRequest2103", [d](C& c) { return c.audioRequest2103(d); }, 2103, 1, {xml(0)}},
        {"audioRequest2106", [](C& c) { return c.audioRequest2106(3); }, 2106, 1, {u8(0, 3)}},
        {"audioRequest2100", [d](C& c) { return c.audioRequest2100(d); }, 2100, 2, {}},
        {"audioRequest2101", [d](C& c) { return c.audioRequest2101(d); }, 2101, 1, {xml(0)}},
        {"atmosRequest1306",
         [](C& c) { return c.atmosRequest1306(true, "192.168.001.010", "010.000.000.001"); },
         1306,
         1,
         {flag(0, true), latin1(1, "192.168.1.10"), latin1(2, "10.0.0.1")}},
        {"atmosRequest1306 without dots",
         [](C& c) { return c.atmosRequest1306(false, "007", "000"); },
         1306,
         1,
         {flag(0, false), latin1(1, "7"), latin1(2, "0")}},
        {"atmosRequest1307", [](C& c) { return c.atmosRequest1307(); }, 1307, 1, {}},
        // Schedule, playlist, playback
        {"scheduleRequest205",
         [](C& c) {
             // A UTC time makes the added 3600 seconds exactly one hour on the clock, 03:04:05 to
             // 04:04:05. In local time a change to or from daylight saving could shift it. The
             // text that is sent names no time zone.
             const QDateTime at(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
             return c.scheduleRequest205(at, at.addSecs(3600));
         },
         205,
         1,
         {latin1(0, "2020-01-02 03:04:05"), latin1(1, "2020-01-02 04:04:05")},
         30000},
        {"scheduleRequest200",
         [](C& c) {
             // This time is local, and its clock reading is expected unchanged. A conversion to
             // UTC could move it into another day or year, depending on the zone of the machine.
             // The null output takes no index, so the flag that follows it in the call is
             // parameter 2.
             const QDateTime at(QDate(1999, 12, 31), QTime(23, 59, 59));
             return c.scheduleRequest200(at, at, nullptr, true);
         },
         200,
         2,
         {latin1(0, "1999-12-31 23:59:59"), latin1(1, "1999-12-31 23:59:59"), flag(2, true)},
         10000},
        {"scheduleRequest204",
         [](C& c) {
             // The list is joined with a bar after every entry, the last one included, hence
             // "a|b|". The number 200 goes out as the single octet C8 under the signed type, so
             // the row compares the bit pattern and not a signed value. Of the last four texts the
             // first and third are Latin-1, the second and fourth UTF-8.
             return c.scheduleRequest204(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)), QDate(2021, 2, 3), {"a", "b"}, 1,
                                         200, 3, "t6", "\xC3\xA9", "t8", "t9", true);
         },
         204,
         1,
         {latin1(0, "2020-01-02 03:04:05"), latin1(1, "2021-02-03"), latin1(2, "a|b|"), i8(3, "\x01"), i8(4, "\xC8"),
          i8(5, "\x03"), latin1(6, "t6"), utf8(7, "\xC3\xA9"), latin1(8, "t8"), utf8(9, "t9"), flag(10, true)}},
        {"scheduleRequest204 empty list",
         [](C& c) {
             // An empty list gives an empty text without any bar. Empty texts and zeros are still
             // sent, so all eleven parameters keep their index. Midnight is written in full as
             // 00:00:00.
             return c.scheduleRequest204(QDateTime(QDate(2020, 1, 2), QTime(0, 0)), QDate(2020, 1, 2), {}, 0, 0, 0, "",
                                         "", "", "", false);
         },
         204,
         1,
         {latin1(0, "2020-01-02 00:00:00"), latin1(1, "2020-01-02"), latin1(2, ""), i8(3, "\0"), i8(4, "\0"),
          i8(5, "\0"), latin1(6, ""), utf8(7, ""), latin1(8, ""), utf8(9, ""), flag(10, false)}},
        {"scheduleRequest206",
         [](C& c) { return c.scheduleRequest206(QDate(2020, 1, 1), QDate(2020, 1, 2), QDate(2020, 1, 3)); },
         206,
         2,
         {latin1(0, "2020-01-01"), latin1(1, "2020-01-02"), latin1(2, "2020-01-03")}},
        {"scheduleRequest206 with a list",
         [](C& c) {
             // An empty entry still gets its bar, so {"x", "", "y"} becomes "x||y|". The row
             // before it leaves the list out and expects three parameters, which is not the same
             // as a fourth one holding an empty text.
             return c.scheduleRequest206(QDate(2020, 1, 1), QDate(2020, 1, 2), QDate(2020, 1, 3), {"x", "", "y"});
         },
         206,
         2,
         {latin1(0, "2020-01-01"), latin1(1, "2020-01-02"), latin1(2, "2020-01-03"), latin1(3, "x||y|")}},
        {"scheduleRequest207", [](C& c) { return c.scheduleRequest207(nullptr); }, 207, 2, {}},
        {"scheduleRequest208", [](C& c) { return c.scheduleRequest208(false); }, 208, 1, {flag(0, false)}},
        {"scheduleRequest203", [](C& c) { return c.scheduleRequest203("s"); }, 203, 2, {latin1(0, "s")}},
        {"playlistRequest148", [d](C& c) { return c.playlistRequest148(d); }, 148, 2, {}},
        {"playlistRequest43", [d](C& c) { return c.playlistRequest43("p", d); }, 43, 2, {latin1(0, "p")}},
        {"playlistRequest44", [d](C& c) { return c.playlistRequest44(d, true); }, 44, 1, {xml(0), flag(1, true)}},
        {"playbackRequest64", [](C& c) { return c.playbackRequest64(); }, 64, 1, {}},
        {"playbackRequest65", [](C& c) { return c.playbackRequest65(); }, 65, 2, {}, 20000},
        {"playbackRequest66",
         [](C& c) { return c.playbackRequest66(0x0102030405060708ULL); },
         66,
         1,
         {{1, 7, le(0x0102030405060708ULL, 8)}},
         20000},
        {"playbackRequest111", [](C& c) { return c.playbackRequest111(); }, 111, 1, {}},
        {"playbackRequest110", [](C& c) { return c.playbackRequest110(true); }, 110, 1, {flag(0, true)}},
        {"playbackRequest61",
         [](C& c) { return c.playbackRequest61("cpl", -1); },
         61,
         1,
         {latin1(1, "cpl"), i32(2, -1)}},
        {"playbackRequest69", [](C& c) { return c.playbackRequest69(); }, 69, 2, {}},
        // Automation
        {"automationRequest301", [](C& c) { return c.automationRequest301(nullptr); }, 301, 3, {}},
        {"automationRequest306",
         [d](C& c) { return c.automationRequest306(d, true); },
         306,
         1,
         {xml(0), flag(1, true)},
         20000},
        {"automationRequest322", [](C& c) { return c.automationRequest322("m", nullptr); }, 322, 2, {latin1(0, "m")}},
        {"automationRequest311", [d](C& c) { return c.automationRequest311(d); }, 311, 2, {}},
        {"automationRequest302", [d](C& c) { return c.automationRequest302(d); }, 302, 3, {}},
        {"automationRequest310", [](C& c) { return c.automationRequest310("lib"); }, 310, 5, {latin1(0, "lib")}, 20000},
        {"automationRequest325", [](C& c) { return c.automationRequest325("dev"); }, 325, 5, {latin1(0, "dev")}, 20000},
        {"automationRequest303", [d](C& c) { return c.automationRequest303(d); }, 303, 2, {}},
        {"automationRequest308", [d](C& c) { return c.automationRequest308(d); }, 308, 1, {xml(0)}, 20000},
        {"automationRequest300", [d](C& c) { return c.automationRequest300(d); }, 300, 3, {}},
        {"automationRequest327", [](C& c) { return c.automationRequest327("v"); }, 327, 5, {latin1(0, "v")}, 20000},
        {"automationRequest305", [d](C& c) { return c.automationRequest305(d); }, 305, 1, {xml(0)}, 20000},
        {"automationRequest312",
         [](C& c) { return c.automationRequest312("a", "b", "c"); },
         312,
         1,
         {latin1(0, "a"), latin1(1, "b"), latin1(2, "c")}},
        {"automationRequest304", [d](C& c) { return c.automationRequest304(d); }, 304, 2, {}},
        // Colour, preference
        {"colourRequest4012", [](C& c) { return c.colourRequest4012("c", nullptr); }, 4012, 2, {latin1(0, "c")}},
        {"colourRequest4013", [d](C& c) { return c.colourRequest4013("c", d); }, 4013, 2, {latin1(0, "c")}},
        {"colourRequest4000", [d](C& c) { return c.colourRequest4000(d, 250); }, 4000, 1, {xml(0), u8(1, 250)}},
        {"colourRequest4001", [d](C& c) { return c.colourRequest4001(d); }, 4001, 1, {xml(0)}},
        {"colourRequest4022", [d](C& c) { return c.colourRequest4022("c", d); }, 4022, 2, {latin1(0, "c")}},
        {"preferenceRequest4007",
         [](C& c) { return c.preferenceRequest4007(4, "p"); },
         4007,
         1,
         {i32(0, 4), latin1(1, "p")}},
        {"preferenceRequest4006", [](C& c) { return c.preferenceRequest4006(1, 2); }, 4006, 1, {i32(0, 1), i32(1, 2)}},
        {"preferenceRequest1139", [](C& c) { return c.preferenceRequest1139(42); }, 1139, 1, {i32(1, 42)}},
        {"preferenceRequest1140",
         [](C& c) {
             // The variable is an output and nothing is sent. In the row above, 42 is expected at
             // index 1 with no parameter at index 0: the indices are part of what is checked, and
             // they need not start at 0 or be contiguous.
             qint32 value = 0;
             return c.preferenceRequest1140(&value);
         },
         1140,
         2,
         {}},
        {"preferenceRequest1141", [](C& c) { return c.preferenceRequest1141(nullptr); }, 1141, 2, {}},
        {"preferenceRequest4216", [](C& c) { return c.preferenceRequest4216(true); }, 4216, 1, {flag(0, true)}},
        {"preferenceRequest4217", [](C& c) { return c.preferenceRequest4217("t"); }, 4217, 1, {latin1(0, "t")}},
        {"preferenceRequest4218", [](C& c) { return c.preferenceRequest4218(-9); }, 4218, 1, {i32(0, -9)}},
        // Ingest
        {"ingestRequest147", [](C& c) { return c.ingestRequest147("i"); }, 147, 1, {latin1(0, "i")}, 10000},
        {"ingestRequest166",
         [](C& c) { return c.ingestRequest166("010.001.000.005", "a", "b", 4, "c", 7); },
         166,
         2,
         {latin1(1, "10.1.0.5"), latin1(2, "a"), latin1(3, "b"), i32(4, 4), latin1(6, "c"), i32(7, 7)},
         10000},
        {"ingestRequest52", [d](C& c) { return c.ingestRequest52(d); }, 52, 1, {}},
        {"ingestRequest167", [d](C& c) { return c.ingestRequest167(d); }, 167, 2, {}, 10000},
        {"ingestRequest53",
         [](C& c) { return c.ingestRequest53("a", "b"); },
         53,
         1,
         {latin1(1, "a"), latin1(2, "b")},
         10000},
        {"ingestRequest168",
         [](C& c) { return c.ingestRequest168("00.000.01.1", "a", "b", 4, "c", "\xC3\xA9", 8); },
         168,
         1,
         {latin1(1, "0.0.1.1"), latin1(2, "a"), latin1(3, "b"), i32(4, 4), latin1(6, "c"), utf8(7, "\xC3\xA9"),
          i32(8, 8)},
         10000},
        {"ingestRequest56", [](C& c) { return c.ingestRequest56(); }, 56, 1, {}},
        {"ingestRequest55", [](C& c) { return c.ingestRequest55("t"); }, 55, 1, {latin1(1, "t")}},
        {"ingestRequest46",
         [](C& c) {
             // Here the bar stands only between entries, giving "a||b", while the schedule
             // requests also put one after the last. The empty list in the next row is still sent,
             // as an empty text at index 1. The indices of ingestRequest166 and ingestRequest168
             // above leave out 0 and 5, and a value moved into such a gap would no longer match.
             return c.ingestRequest46({"a", "", "b"});
         },
         46,
         1,
         {latin1(1, "a||b")},
         10000},
        {"ingestRequest47", [](C& c) { return c.ingestRequest47({}); }, 47, 1, {latin1(1, "")}, 10000},
        {"ingestRequest54", [d](C& c) { return c.ingestRequest54(d); }, 54, 2, {}, 10000},
        {"ingestRequest169", [d](C& c) { return c.ingestRequest169(d); }, 169, 2, {}},
        // Content
        {"contentRequest41", [](C& c) { return c.contentRequest41(3, nullptr); }, 41, 1, {i32(1, 3)}, 10000},
        {"contentRequest45", [](C& c) { return c.contentRequest45(); }, 45, 1, {}},
        {"contentRequest42", [](C& c) { return c.contentRequest42("x"); }, 42, 1, {latin1(1, "x")}, 6000},
        {"playlistRequest42", [](C& c) { return c.playlistRequest42("y"); }, 42, 1, {latin1(1, "y")}, 6000},
        {"contentRequest58", [d](C& c) { return c.contentRequest58("t", d); }, 58, 2, {latin1(1, "t")}},
        {"contentRequest60", [d](C& c) { return c.contentRequest60("urn", d); }, 60, 2, {latin1(1, "urn")}},
        {"contentRequest60 under version 1",
         [d](C& c) {
             // The version changes how the same call is written: the row above expects the text in
             // Latin-1 with its type code, this one expects two bytes per character, so "id"
             // becomes 69 00 64 00.
             c.setProtocolVersion(1);
             // The result is kept in a variable so that the version can be set back before the
             // lambda returns.
             const auto result = c.contentRequest60("id", d);
             // Without this the client would stay at version 1, and further requests made through
             // it would carry no types to compare.
             c.setProtocolVersion(2);
             return result;
         },
         60,
         2,
         {{1, 255, std::string("i\0d\0", 4)}}},  // UTF-16 code units; a version-1 frame carries no types
        {"contentRequest136", [](C& c) { return c.contentRequest136("t", nullptr); }, 136, 2, {latin1(1, "t")}},
        {"contentRequest135", [](C& c) { return c.contentRequest135("t", nullptr); }, 135, 2, {latin1(1, "t")}},
        {"contentRequest62",
         [](C& c) {
             // The variable receives the answer. The text is expected at index 0 here, whereas
             // contentRequest135 and contentRequest136 just above send theirs at index 1.
             qint32 value = 0;
             return c.contentRequest62("t", &value);
         },
         62,
         2,
         {latin1(0, "t")}},
        {"contentRequest48",
         [](C& c) {
             // Joined with bars between the entries only, so the single "z" of the next row has
             // none. Further down, contentRequest50 without an argument still sends an empty text
             // at index 1, while contentRequest51 sends no parameter at all.
             return c.contentRequest48({"a", "b"});
         },
         48,
         1,
         {latin1(1, "a|b")},
         10000},
        {"contentRequest49", [](C& c) { return c.contentRequest49({"z"}); }, 49, 1, {latin1(1, "z")}, 10000},
        {"contentRequest50", [](C& c) { return c.contentRequest50("t"); }, 50, 2, {latin1(1, "t")}},
        {"contentRequest51", [](C& c) { return c.contentRequest51(); }, 51, 2, {}},
        {"contentRequest50 without argument", [](C& c) { return c.contentRequest50(); }, 50, 2, {latin1(1, "")}},
        {"contentRequest144", [](C& c) { return c.contentRequest144(); }, 144, 1, {}},
        {"contentRequest170", [](C& c) { return c.contentRequest170(); }, 170, 1, {}},
        {"contentRequest171", [](C& c) { return c.contentRequest171(); }, 171, 1, {}},
        {"contentRequest172", [d](C& c) { return c.contentRequest172(d); }, 172, 2, {}},
        {"contentRequest173", [](C& c) { return c.contentRequest173(); }, 173, 1, {}},
        // Diagnostics, remote devices
        {"diagnosticRequest1081",
         [](C& c) {
             // The dates are written without dashes, 20200102, unlike those of the schedule
             // requests. The text in the middle of the arguments is an output and takes no index,
             // so the two lists follow the number directly as parameters 3 and 4: "a|b", and an
             // empty text for the empty list.
             QString text;
             return c.diagnosticRequest1081(QDate(2020, 1, 2), QDate(2020, 12, 31), 9, &text, {"a", "b"}, {});
         },
         1081,
         2,
         {latin1(0, "20200102"), latin1(1, "20201231"), {2, 5, le(9, 4)}, latin1(3, "a|b"), latin1(4, "")}},
        {"diagnosticRequest1082", [](C& c) { return c.diagnosticRequest1082(); }, 1082, 1, {}},
        {"diagnosticRequest5003",
         [](C& c) {
             // The same joining as in the content requests, but with the text at index 0.
             return c.diagnosticRequest5003({"m", "n"});
         },
         5003,
         1,
         {latin1(0, "m|n")}},
        {"diagnosticRequest5004", [](C& c) { return c.diagnosticRequest5004(nullptr); }, 5004, 1, {}},
        {"diagnosticRequest3102", [](C& c) { return c.diagnosticRequest3102(nullptr); }, 3102, 2, {}},
        {"diagnosticRequest3103", [](C& c) { return c.diagnosticRequest3103(true); }, 3103, 1, {flag(0, true)}},
        {"diagnosticRequest3104", [](C& c) { return c.diagnosticRequest3104(nullptr); }, 3104, 2, {}},
        {"diagnosticRequest3105", [](C& c) { return c.diagnosticRequest3105(false); }, 3105, 1, {flag(0, false)}},
        {"diagnosticRequest3106", [](C& c) { return c.diagnosticRequest3106(nullptr); }, 3106, 2, {}},
        {"diagnosticRequest3107", [](C& c) { return c.diagnosticRequest3107(true); }, 3107, 1, {flag(0, true)}},
        {"diagnosticRequest3108",
         [d](C& c) { return c.diagnosticRequest3108(1, 2, d); },
         3108,
         2,
         {i32(1, 1), i32(2, 2)}},
        {"diagnosticRequest4023",
         [](C& c) { return c.diagnosticRequest4023(1, -2, 3, -4); },
         4023,
         1,
         {i32(0, 1), i32(1, -2), i32(2, 3), i32(3, -4)}},
        {"getFanInformation",
         [](C& c) {
             // The vector is filled from the answer, so this request has no parameters. The
             // request number in the row ties the named method to what it sends, since the name
             // does not contain it.
             QVector<LibClientApi::CFanDeviceDetail> fans;
             return c.getFanInformation(&fans);
         },
         4024,
         2,
         {}},
        {"getClosedLoopInformation",
         [](C& c) {
             // Again an output only, this time a QList, and nothing is sent for it.
             QList<LibClientApi::CClosedFanControl> controls;
             return c.getClosedLoopInformation(&controls);
         },
         4031,
         2,
         {}},
        {"diagnosticRequest4032", [d](C& c) { return c.diagnosticRequest4032(d); }, 4032, 1, {xml(0)}},
        {"diagnosticRequest4033", [](C& c) { return c.diagnosticRequest4033(70000); }, 4033, 1, {{0, 5, le(70000, 4)}}},
        {"diagnosticRequest4034", [](C& c) { return c.diagnosticRequest4034(true); }, 4034, 1, {flag(0, true)}},
        {"remoteDevicesRequest3015", [](C& c) { return c.remoteDevicesRequest3015(nullptr); }, 3015, 2, {}},
        {"remoteDevicesRequest3016", [d](C& c) { return c.remoteDevicesRequest3016(d); }, 3016, 1, {xml(0)}},
        {"remoteDevicesRequest3017", [](C& c) { return c.remoteDevicesRequest3017("r"); }, 3017, 1, {latin1(0, "r")}},
        // Laser
        {"laserRequest4210", [d](C& c) { return c.laserRequest4210(d); }, 4210, 2, {}},
        {"laserRequest4211",
         [](C& c) {
             // The list is an output, and the text is expected at index 1 with nothing at index 0.
             // In the rows below the place of the document shows its direction: laserRequest4200
             // and laserRequest4214 send it as parameter 1, while laserRequest4201 and
             // laserRequest4215 send just the flag, which therefore takes index 0 although it
             // comes second in the call.
             LibKelvra::CStatusList list;
             return c.laserRequest4211("l", &list);
         },
         4211,
         2,
         {latin1(1, "l")}},
        {"laserRequest4212", [d](C& c) { return c.laserRequest4212(d); }, 4212, 2, {}},
        {"laserRequest4200",
         [d](C& c) { return c.laserRequest4200("\xC3\xA9", d, true); },
         4200,
         1,
         {utf8(0, "\xC3\xA9"), xml(1), flag(2, true)}},
        {"laserRequest4201", [d](C& c) { return c.laserRequest4201(d, true); }, 4201, 2, {flag(0, true)}},
        {"laserRequest4213", [](C& c) { return c.laserRequest4213("t"); }, 4213, 2, {latin1(0, "t")}},
        {"laserRequest4214",
         [d](C& c) { return c.laserRequest4214("u", d, false); },
         4214,
         1,
         {utf8(0, "u"), xml(1), flag(2, false)}},
        {"laserRequest4215", [d](C& c) { return c.laserRequest4215(d, false); }, 4215, 2, {flag(0, false)}},
        {"laserRequest4202", [](C& c) { return c.laserRequest4202(); }, 4202, 2, {}},
        {"laserRequest4203",
         [](C& c) { return c.laserRequest4203("t", true); },
         4203,
         1,
         {latin1(0, "t"), flag(1, true)}},
        {"laserRequest4204", [](C& c) { return c.laserRequest4204("t"); }, 4204, 2, {latin1(0, "t")}},
        // Laser bank
        {"laserBankRequest3061",
         [](C& c) { return c.laserBankRequest3061("010.020.000.001", "a", "b"); },
         3061,
         1,
         {latin1(0, "10.20.0.1"), latin1(1, "a"), latin1(2, "b")}},
        {"laserBankRequest3062", [](C& c) { return c.laserBankRequest3062("t"); }, 3062, 1, {latin1(0, "t")}},
        {"getLmDeviceList",
         [](C& c) {
             // The call is given nothing but the output, so the text "All" has to come from the
             // method itself, as does "LowerLimit" in the getLowerLimits row. In
             // laserBankRequest3061 above, only leading zeros are dropped from the address: 010
             // becomes 10 and 020 becomes 20, each keeping its final zero.
             QVector<LibClientApi::CLmDevInfo> devices;
             return c.getLmDeviceList(&devices);
         },
         3063,
         2,
         {latin1(0, "All")}},
        {"laserBankRequest3066",
         [d](C& c) { return c.laserBankRequest3066("a", "b", d); },
         3066,
         2,
         {latin1(0, "a"), latin1(1, "b")}},
        {"laserBankRequest3078",
         [](C& c) {
             // The map is an output and adds no parameter. The two setters that follow, and
             // setLmDeviceEnabled further down, all send request 3064 and differ only in their
             // document: rack position 3, name "n" or enabled 1, with the other fields at their
             // fixed values. A setter that filled in a second field would change the text and no
             // longer match.
             QMap<QString, int> values;
             return c.laserBankRequest3078(&values);
         },
         3078,
         2,
         {}},
        {"setLmDeviceRackPosition",
         [](C& c) { return c.setLmDeviceRackPosition("m", 3); },
         3064,
         1,
         {{0, 15, moduleXml("m", 3, -1, "")}}},
        {"setLmDeviceName",
         [](C& c) { return c.setLmDeviceName("m", "n"); },
         3064,
         1,
         {{0, 15, moduleXml("m", 0, -1, "n")}}},
        {"getLowerLimits",
         [](C& c) { return c.getLowerLimits(nullptr, nullptr, nullptr); },
         3074,
         2,
         {latin1(0, "LowerLimit")}},
        {"laserBankRequest3070",
         [](C& c) {
             // The text is an output, so nothing is sent. In the last row of the table the
             // document goes out as a Latin-1 text with type code 12. Its bytes are the same
             // "<D/>", but xml(0) would not match there because it carries type code 15.
             QString text;
             return c.laserBankRequest3070(&text);
         },
         3070,
         2,
         {}},
        {"setLmDeviceEnabled",
         [](C& c) { return c.setLmDeviceEnabled("m", 1); },
         3064,
         1,
         {{0, 15, moduleXml("m", 0, 1, "")}}},
        {"laserBankRequest3077", [d](C& c) { return c.laserBankRequest3077("t", d); }, 3077, 2, {latin1(0, "t")}},
        {"laserBankRequest3080", [d](C& c) { return c.laserBankRequest3080(d); }, 3080, 1, {latin1(0, "<D/>")}},
    };
}

}  // namespace KelvraTest
