#include "ClientApiInterfaceTable.h"
#include "ClientApiTestSupport.h"
#include "KelvraTestSupport.h"

#include "DeviceManager/Kelvra/clientapi/data/Fans.h"
#include "DeviceManager/Kelvra/clientapi/data/LmDevInfo.h"
#include "DeviceManager/Kelvra/clientapi/data/StatusList.h"

#include <gtest/gtest.h>
#include <QPair>
#include <QPoint>
#include <set>
#include <sstream>

using KelvraTest::ConnectedClient;
using KelvraTest::RecordingDocument;
using KelvraTest::RequestRow;
using LibClientApi::CClientApi;
using LibKelvra::CPqzMessage;
using PlyraTest::FakePqzProjector;

namespace {

// Turns parameters into text so that a mismatch prints readably and index, type, octets and order
// are compared in one go. Octets are written in hex without leading zeros, so octets 0C 00 end an
// entry as "c 0 ; ".
std::string describe(const std::vector<FakePqzProjector::Parameter>& parameters) {
    std::ostringstream out;
    for (const auto& p : parameters) {
        out << p.index << ":" << p.type << ":";
        // The octet is taken as unsigned because a plain char may be signed, and 0xFF would then
        // widen to -1 and print as ffffffff. Going back to decimal after each octet keeps the next
        // parameter's index and type from being printed in hex.
        for (const unsigned char octet : p.bytes)
            out << std::hex << static_cast<int>(octet) << std::dec << ' ';
        out << "; ";
    }
    return out.str();
}

// Rows pass nullptr as fill for an answer that carries no parameters at all. A code other than 0
// can still come with parameters, which lets rows check whether an operation reads its outputs
// from an error answer.
FakePqzProjector::Reply answer(std::function<void(CPqzMessage&)> fill, std::uint16_t code = 0) {
    FakePqzProjector::Reply reply;
    reply.resultCode = code;
    reply.fill = std::move(fill);
    return reply;
}

// Scripts a request that gets no answer. Operations that wait for one then end with result 1, as
// the unanswered rows below expect.
FakePqzProjector::Reply silent() {
    FakePqzProjector::Reply reply;
    reply.silent = true;
    return reply;
}

// Empty entries stay visible as neighbouring commas: "a", "", "d" becomes "a,,d". An empty list
// and a list holding one empty text both become "", so rows that must tell them apart put the size
// in front.
QString joined(const QStringList& texts) {
    return texts.join(QLatin1Char(','));
}

/// What a row that reads into a document tells of what the document was given.
enum class Shown { Texts, Count, CountAndTexts };
enum class Parses { Yes, No };

/// A row's call that reads into a fresh document (one that refuses every text with Parses::No)
/// and describes the texts the document was given as `shown` says.
std::function<int(CClientApi&, QString&)> intoDocument(
    Shown shown, std::function<LibKelvra::CResultCode(CClientApi&, RecordingDocument*)> call,
    Parses parses = Parses::Yes) {
    // Everything is captured by value because the returned function is kept in a row and runs long
    // after this call has ended. The document is made inside the lambda, so each run starts with
    // no texts, and the pointer handed to the call is good only until it returns.
    return [shown, call, parses](CClientApi& c, QString& out) {
        RecordingDocument document;
        document.parses = parses == Parses::Yes;
        const int code = call(c, &document).toInt();
        const QString count = QString::number(document.texts.size());
        // Texts alone cannot tell a document that was given nothing from one that was given an
        // empty text. With the count the two differ: rentalModeRequest1225 on an unreadable
        // parameter shows "0", while automationRequest301 in the same situation still hands over
        // one empty text and shows "1:".
        switch (shown) {
        case Shown::Texts: out = joined(document.texts); break;
        case Shown::Count: out = count; break;
        case Shown::CountAndTexts: out = count + ":" + joined(document.texts); break;
        }
        return code;
    };
}

}  // namespace

// The whole table runs over one connection, so requests pile up in the projector and the running
// count ties each row to its own request. A row that sends nothing, or sends twice, breaks that
// pairing, which is why those checks are ASSERTs that end the test.
TEST(ClientApiInterfaces, EachRequestCarriesItsOidTypeParametersAndTimeLimit) {
    ConnectedClient c;
    std::size_t count = 0;
    std::set<std::string> operations;
    for (const RequestRow& row : KelvraTest::requestRows()) {
        const std::string name = row.name;
        // Cuts the row name at its first space, so several rows for variants of one operation
        // count once. A name without a space is kept whole, because find then gives npos and
        // substr takes the rest of the text.
        operations.insert(name.substr(0, name.find(' ')));
        SCOPED_TRACE(row.name);
        // Waits from the previous row are dropped here, so the size check further down speaks of
        // this call alone.
        c.client.waits.clear();
        // The result is only required to differ from 3, since this test is about what goes out.
        // What results and outputs follow from an answer is checked by the test of scripted
        // replies below.
        EXPECT_NE(row.call(c.client).toInt(), 3);
        // The count is raised first and stands for all requests so far, not just this row's.
        // Without this wait the record could still end with the previous row's request and back()
        // would be compared with the wrong row.
        ASSERT_TRUE(c.projector.waitForRequests(++count));
        const auto recorded = c.projector.recorded();
        ASSERT_EQ(recorded.size(), count);
        EXPECT_EQ(recorded.back().oid, row.oid);
        EXPECT_EQ(recorded.back().messageType, row.messageType);
        EXPECT_EQ(describe(recorded.back().parameters), describe(row.parameters));
        // Exactly one wait per call is asserted before element 0 is read, so a call that did not
        // wait fails here instead of reading past the end of an empty list.
        ASSERT_EQ(c.client.waits.size(), 1u);
        EXPECT_EQ(c.client.waits[0].timeoutMs, row.timeoutMs);
    }
    // Each of the 211 operations of the storage to laser-bank interfaces (overloads share a name)
    // has its row, but the diagnostic message, which waits for no answer and has a test of its own.
    EXPECT_EQ(operations.size(), 210u);
    // Backs up the total above: a row for this message could otherwise take the place of a missing
    // operation and still leave 210 names.
    EXPECT_EQ(operations.count("diagnosticRequest1080"), 0u);
}

// Covers arguments that are turned down on the client's side: missing outputs, coordinates out of
// range, an empty text and a negative rack position. No replies are scripted, because no answer
// should be needed.
TEST(ClientApiInterfaces, RefusedCallsAnswerAtOnceAndSendNothing) {
    struct Row {
        const char* name;
        std::function<LibKelvra::CResultCode(CClientApi&)> call;
        int code;
    };
    // The refusal code depends on the operation: a missing object gives 100 for some and 130 for
    // others, so each row pins its own. In the convergence rows a single coordinate is wrong and
    // the other points are zero. -129 lies one below the smallest signed octet, and 200 lies above
    // the largest, 127.
    const Row rows[] = {
        {"storageRequest1131 without object", [](CClientApi& c) { return c.storageRequest1131(nullptr); }, 100},
        {"storageRequest1133 without list",
         [](CClientApi& c) { return c.storageRequest1133("1.2.3.4", "a", "b", "c", nullptr); }, 100},
        {"convergence x of 200",
         [](CClientApi& c) { return c.convergenceRequest3100(QPoint(200, 0), QPoint(), QPoint()); }, 130},
        {"convergence y of -129",
         [](CClientApi& c) { return c.convergenceRequest3100(QPoint(), QPoint(), QPoint(0, -129)); }, 130},
        {"rentalModeRequest1221 without object", [](CClientApi& c) { return c.rentalModeRequest1221(nullptr); }, 130},
        {"luminanceRequest4019 without object", [](CClientApi& c) { return c.luminanceRequest4019(nullptr); }, 130},
        {"luminanceRequest8054 without output", [](CClientApi& c) { return c.luminanceRequest8054(nullptr); }, 130},
        {"lampRequest3001 without object", [](CClientApi& c) { return c.lampRequest3001(nullptr); }, 130},
        {"channelRequest221 without object", [](CClientApi& c) { return c.channelRequest221("c", nullptr, true); },
         130},
        {"getSupported3DSettings without a list",
         [](CClientApi& c) {
             // The first list is valid, so the refusal shows that one missing list is enough.
             QStringList rates;
             return c.getSupported3DSettings(&rates, nullptr);
         },
         130},
        {"networkRequest1091 without object", [](CClientApi& c) { return c.networkRequest1091(nullptr); }, 100},
        {"snmpRequest4021 without table", [](CClientApi& c) { return c.snmpRequest4021("t", nullptr); }, 130},
        {"timeRequest1113 without object", [](CClientApi& c) { return c.timeRequest1113(nullptr); }, 100},
        {"audioRequest2105 without object", [](CClientApi& c) { return c.audioRequest2105("a", nullptr); }, 100},
        {"automationRequest308 without object", [](CClientApi& c) { return c.automationRequest308(nullptr); }, 100},
        {"automationRequest311 without object", [](CClientApi& c) { return c.automationRequest311(nullptr); }, 130},
        {"playlistRequest43 without object", [](CClientApi& c) { return c.playlistRequest43("p", nullptr); }, 130},
        {"getFanInformation without a container", [](CClientApi& c) { return c.getFanInformation(nullptr); }, 130},
        {"getClosedLoopInformation without a container",
         [](CClientApi& c) { return c.getClosedLoopInformation(nullptr); }, 130},
        {"contentRequest62 without output", [](CClientApi& c) { return c.contentRequest62("t", nullptr); }, 130},
        {"diagnosticRequest1081 without output",
         [](CClientApi& c) { return c.diagnosticRequest1081(QDate(), QDate(), 0, nullptr, {}, {}); }, 130},
        {"getLmDeviceList without a vector", [](CClientApi& c) { return c.getLmDeviceList(nullptr); }, 130},
        {"laserBankRequest3066 with an empty first text",
         [](CClientApi& c) {
             // The document is valid here so that the empty first text is the only reason left for
             // the refusal. The next row does the reverse, with good texts and no document.
             RecordingDocument document;
             return c.laserBankRequest3066("", "b", &document);
         },
         130},
        {"laserBankRequest3066 without object", [](CClientApi& c) { return c.laserBankRequest3066("a", "b", nullptr); },
         130},
        {"laserBankRequest3078 without map", [](CClientApi& c) { return c.laserBankRequest3078(nullptr); }, 130},
        {"laserBankRequest3070 without output", [](CClientApi& c) { return c.laserBankRequest3070(nullptr); }, 130},
        {"laserBankRequest3077 without object", [](CClientApi& c) { return c.laserBankRequest3077("t", nullptr); },
         130},
        {"setLmDeviceRackPosition below 0", [](CClientApi& c) { return c.setLmDeviceRackPosition("m", -1); }, 130},
        {"preferenceRequest1140 without output", [](CClientApi& c) { return c.preferenceRequest1140(nullptr); }, 130},
    };
    ConnectedClient c;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const LibKelvra::CResultCode result = row.call(c.client);
        EXPECT_EQ(result.toInt(), row.code);
        // A refusal must carry a text of its own. "Undefined" is what message() gives where a
        // result has no such text, as the contentRequest51 row of the next test shows for result
        // 0.
        EXPECT_STRNE(result.message(), "Undefined");
    }
    EXPECT_TRUE(c.client.waits.empty());
    // That nothing was sent cannot be seen by waiting, so one valid request is sent as a marker.
    // Requests arrive in the order they were sent on the connection, so had any refused call put
    // something out, that request would be at the front instead of 1137.
    c.client.storageRequest1137();
    ASSERT_TRUE(c.projector.waitForRequests(1));
    EXPECT_EQ(c.projector.recorded().front().oid, 1137);
}

// Each row scripts a reply for one oid, makes the call and writes the outputs as text. Outputs
// mostly start with a recognisable value such as "old" or 9, so that the text tells whether the
// operation replaced it, added to it or left it alone. These rules differ between operations, also
// for error answers: with code 120, storageRequest1133 leaves its list, while lampRequest3001
// still hands over its document.
TEST(ClientApiInterfaces, AnswersFillTheOutputsTheirOperationsRead) {
    struct Row {
        const char* name;
        std::uint16_t oid;
        FakePqzProjector::Reply reply;
        /// Calls the operation and describes its outputs.
        std::function<int(CClientApi&, QString&)> call;
        int code;
        QString outputs;
    };
    const Row rows[] = {
        {"storageRequest1133 appends in index order", 1133, answer([](CPqzMessage& m) {
             // The parameters are set out of order on purpose, to show that index order decides.
             // Indexes 1 and 4 are absent and add nothing, whereas the flag at 3 is present but
             // not a text and adds an empty entry. Appended to "old" this gives old, zero, two, an
             // empty entry, and five.
             m.setLatin1(5, "five");
             m.setLatin1(0, "zero");
             m.setLatin1(2, "two");
             m.setBool(3, true);
         }),
         [](CClientApi& c, QString& out) {
             QStringList texts{"old"};
             const int code = c.storageRequest1133("1.2.3.4", "", "", "", &texts).toInt();
             out = joined(texts);
             return code;
         },
         0, "old,zero,two,,five"},
        {"storageRequest1133 failure leaves the list", 1133, answer([](CPqzMessage& m) { m.setLatin1(0, "x"); }, 120),
         [](CClientApi& c, QString& out) {
             // The answer does carry a text at index 0, but its code is 120, so nothing is
             // appended.
             QStringList texts{"old"};
             const int code = c.storageRequest1133("1.2.3.4", "", "", "", &texts).toInt();
             out = joined(texts);
             return code;
         },
         120, "old"},
        {"storageRequest1138 without parameter 4", 1138, answer([](CPqzMessage& m) {
             m.setBool(0, true);
             m.setInt32(1, -3);
             m.setInt32(2, 4);
             // This value does not fit in 32 bits, so it comes back whole only if the operation
             // reads all 64.
             m.setInt64(3, 5000000000LL);
         }),
         [](CClientApi& c, QString& out) {
             bool f = false;
             qint32 a = 0, b = 0;
             // Parameter 4 is missing from the answer, so y must keep 99. The missing value does
             // not turn the result into an error, and the four values before it are still stored.
             qint64 x = 0, y = 99;
             const int code = c.storageRequest1138(&f, &a, &b, &x, &y).toInt();
             out = QStringLiteral("%1 %2 %3 %4 %5").arg(f).arg(a).arg(b).arg(x).arg(y);
             return code;
         },
         0, "1 -3 4 5000000000 99"},
        {"storageRequest1130 without parameter 0", 1130, answer(nullptr),
         [](CClientApi& c, QString& out) {
             RecordingDocument document;
             const int code = c.storageRequest1130(&document).toInt();
             // Should the document be given nothing, the text would read "0:none". The expected
             // "1:" means it was given exactly one text and that text was empty.
             out = QString::number(document.texts.size()) + ":" + document.texts.value(0, "none");
             return code;
         },
         0, "1:"},
        {"storageRequest1031 unparsable document keeps the result", 1031,
         answer([](CPqzMessage& m) { m.setXml(0, "<x"); }),
         [](CClientApi& c, QString& out) {
             RecordingDocument document;
             // The document refuses the text, yet the result stays the answer's 0. Other
             // operations report such a refusal: timeRequest1114 and remoteDevicesRequest3015 give
             // 100, and laserBankRequest3066 gives 672.
             document.parses = false;
             const int code = c.storageRequest1031(&document, 1).toInt();
             out = joined(document.texts);
             return code;
         },
         0, "<x"},
        {"certificateRequest1200 takes any type", 1200, answer([](CPqzMessage& m) { m.setInt32(0, 0x04030201); }),
         [](CClientApi& c, QString& out) {
             // The operation hands over the raw octets of whatever parameter it finds and replaces
             // the old content. The 32-bit value 0x04030201 travels with its lowest octet first,
             // which gives 01 02 03 04.
             QByteArray bytes = "old";
             const int code = c.certificateRequest1200(&bytes).toInt();
             out = QString::fromLatin1(bytes.toHex());
             return code;
         },
         0, "01020304"},
        {"convergenceRequest3101 reads six signed octets", 3101, answer([](CPqzMessage& m) {
             // Sends -1, 10, 20, 30, 40, 50. The negative first value shows that the octets are
             // read as signed, since unsigned reading would give 255.
             for (std::uint32_t i = 0; i < 6; ++i)
                 m.setInt8(i, static_cast<std::int8_t>(i == 0 ? -1 : 10 * i));
         }),
         [](CClientApi& c, QString& out) {
             // The octets form x and y pairs in order. The second point is passed as null, so its
             // pair 20, 30 is skipped without shifting the third, which still gets 40, 50. The
             // variable b is not handed over and only shows its starting 9,9.
             QPoint a, b(9, 9), z(9, 9);
             const int code = c.convergenceRequest3101(&a, nullptr, &z).toInt();
             out =
                 QStringLiteral("%1,%2 %3,%4 %5,%6").arg(a.x()).arg(a.y()).arg(b.x()).arg(b.y()).arg(z.x()).arg(z.y());
             return code;
         },
         0, "-1,10 9,9 40,50"},
        {"convergenceRequest3101 without parameter 5", 3101, answer([](CPqzMessage& m) {
             for (std::uint32_t i = 0; i < 5; ++i)
                 m.setInt8(i, 1);
         }),
         [](CClientApi& c, QString& out) {
             // Reading is all or nothing. Octets 0 to 4 are there, enough for the first two
             // points, but because octet 5 is missing all the points keep 9 and the result becomes
             // 100 although the answer's own code was 0.
             QPoint a(9, 9), b(9, 9), z(9, 9);
             const int code = c.convergenceRequest3101(&a, &b, &z).toInt();
             out = QStringLiteral("%1 %2 %3").arg(a.x()).arg(b.y()).arg(z.x());
             return code;
         },
         100, "9 9 9"},
        {"rentalModeRequest1221 reads UTF-16", 1221, answer([](CPqzMessage& m) { m.setUtf16(0, "<R/>"); }),
         intoDocument(
             Shown::Texts, [](CClientApi& c, RecordingDocument* d) { return c.rentalModeRequest1221(d); }),
         0, "<R/>"},
        {"rentalModeRequest1225 refuses an unreadable parameter", 1225,
         answer([](CPqzMessage& m) { m.setInt32(0, 1); }),
         intoDocument(
             Shown::Count, [](CClientApi& c, RecordingDocument* d) { return c.rentalModeRequest1225(d); }),
         0, "0"},
        {"eccRequest4027 reads signed pairs", 4027, answer([](CPqzMessage& m) {
             for (std::uint32_t i = 0; i < 6; ++i)
                 m.setInt16(i, static_cast<std::int16_t>(i == 0 ? -1 : 1000 * i));
         }),
         [](CClientApi& c, QString& out) {
             // Six values fill three pairs: -1 and 1000 go to the first, 4000 and 5000 to the
             // last. The null in the middle drops 2000 and 3000 and is no error here.
             QPair<qint16, qint16> a, z;
             const int code = c.eccRequest4027(1, &a, nullptr, &z).toInt();
             out = QStringLiteral("%1 %2 %3 %4").arg(a.first).arg(a.second).arg(z.first).arg(z.second);
             return code;
         },
         0, "-1 1000 4000 5000"},
        {"eccRequest4027 with an unsigned parameter 3", 4027, answer([](CPqzMessage& m) {
             for (std::uint32_t i = 0; i < 6; ++i)
                 m.setInt16(i, 1);
             // One unsigned parameter among signed ones is enough to fail the read, even though
             // the value 1 would fit either type. The types must match exactly.
             m.setUInt16(3, 1);
         }),
         [](CClientApi& c, QString& out) {
             // The same pair is passed for all three outputs, so a write to any of them would show
             // up as something other than 7 7.
             QPair<qint16, qint16> a(7, 7);
             const int code = c.eccRequest4027(1, &a, &a, &a).toInt();
             out = QStringLiteral("%1 %2").arg(a.first).arg(a.second);
             return code;
         },
         100, "7 7"},
        {"eccRequest4035 reads its unsigned value", 4035, answer([](CPqzMessage& m) { m.setUInt32(0, 12); }),
         [](CClientApi& c, QString& out) {
             qint32 value = 0;
             const int code = c.eccRequest4035(1, &value).toInt();
             out = QString::number(value);
             return code;
         },
         0, "12"},
        {"eccRequest4035 without output", 4035, answer([](CPqzMessage& m) { m.setUInt32(0, 12); }),
         [](CClientApi& c, QString& out) {
             // There is no output to describe, so the row writes a mark of its own and the result
             // code alone carries the check.
             out = "-";
             return c.eccRequest4035(1, nullptr).toInt();
         },
         100, "-"},
        {"eccRequest4035 with a signed parameter", 4035, answer([](CPqzMessage& m) { m.setInt32(0, 12); }),
         [](CClientApi& c, QString& out) {
             // Signed 12 has the same octets as the unsigned 12 accepted above, but the operation
             // goes by the parameter's type. It gives 100 and leaves the 3 in place.
             qint32 value = 3;
             const int code = c.eccRequest4035(1, &value).toInt();
             out = QString::number(value);
             return code;
         },
         100, "3"},
        {"lensRequest3030 splits its text", 3030, answer([](CPqzMessage& m) { m.setLatin1(0, "a|b|"); }),
         [](CClientApi& c, QString& out) {
             // The old content is replaced, and the trailing separator counts: "a|b|" splits into
             // "a", "b" and an empty third text, hence a size of 3.
             QStringList texts{"old"};
             const int code = c.lensRequest3030(&texts).toInt();
             out = QString::number(texts.size()) + ":" + joined(texts);
             return code;
         },
         0, "3:a,b,"},
        {"lensRequest3030 without parameter 0", 3030, answer(nullptr),
         [](CClientApi& c, QString& out) {
             // A missing parameter is split as an empty text, which yields one empty piece and not
             // an empty list. Callers therefore get size 1 here, and both old entries are gone.
             QStringList texts{"old", "more"};
             const int code = c.lensRequest3030(&texts).toInt();
             out = QString::number(texts.size()) + ":" + joined(texts);
             return code;
         },
         0, "1:"},
        {"luminanceRequest8054 keeps its output on a refused read", 8054,
         answer([](CPqzMessage& m) { m.setBool(0, true); }),
         [](CClientApi& c, QString& out) {
             // The row's own text serves as the output. A flag cannot be read as text, so "kept"
             // survives, while the result remains the answer's 0.
             out = "kept";
             return c.luminanceRequest8054(&out).toInt();
         },
         0, "kept"},
        {"lampRequest3001 error answer with a document", 3001,
         answer([](CPqzMessage& m) { m.setUtf8(0, "<Lamp/>"); }, 120),
         intoDocument(
             Shown::Texts, [](CClientApi& c, RecordingDocument* d) { return c.lampRequest3001(d); }),
         120, "<Lamp/>"},
        {"lampRequest3018 without parameter 0", 3018, answer(nullptr),
         intoDocument(
             Shown::Count, [](CClientApi& c, RecordingDocument* d) { return c.lampRequest3018("s", d); }),
         0, "0"},
        {"lampRequest3019 reads its text", 3019, answer([](CPqzMessage& m) { m.setUtf8(0, "\xC3\xA9"); }),
         [](CClientApi& c, QString& out) { return c.lampRequest3019(&out).toInt(); }, 0, "\xC3\xA9"},
        {"testPatternRequest1035Kind2 adds its pairs", 1035, answer([](CPqzMessage& m) {
             m.setInt32(0, 2);
             m.setLatin1(1, "A");
             m.setInt32(2, 5);
             m.setLatin1(3, "B");
             m.setInt32(4, 7);
         }),
         [](CClientApi& c, QString& out) {
             // Parameter 0 holds the number of pairs and the pairs follow from index 1, name
             // before value. The map is added to and not cleared: A changes from 1 to 5, B is new,
             // and Z keeps its 9. laserBankRequest3078 further down clears its map instead.
             QMap<QString, int> values{{"A", 1}, {"Z", 9}};
             const int code = c.testPatternRequest1035Kind2(&values).toInt();
             for (auto it = values.cbegin(); it != values.cend(); ++it)
                 out += QStringLiteral("%1=%2 ").arg(it.key()).arg(it.value());
             return code;
         },
         0, "A=5 B=7 Z=9 "},
        {"testPatternRequest1035Kind2 with count 0", 1035, answer([](CPqzMessage& m) {
             m.setInt32(0, 0);
             m.setLatin1(1, "A");
             m.setInt32(2, 5);
         }),
         [](CClientApi& c, QString& out) {
             // The count decides, not what happens to be in the answer: with a count of 0 the pair
             // at indexes 1 and 2 is ignored and the map stays as it was.
             QMap<QString, int> values{{"Z", 9}};
             const int code = c.testPatternRequest1035Kind2(&values).toInt();
             out = QStringList(values.keys()).join(',');
             return code;
         },
         0, "Z"},
        {"testPatternRequest1037 without parameter 5", 1037, answer([](CPqzMessage& m) {
             m.setUInt8(0, 1);
             m.setUInt8(1, 2);
             m.setBool(2, true);
             m.setBool(3, false);
             m.setBool(4, true);
             m.setInt32(6, -6);
             m.setInt32(7, 7);
         }),
         [](CClientApi& c, QString& out) {
             LibClientApi::STestPatternValues v;
             // These two fields start with values that reveal how each was treated. The flag is
             // overwritten by the false at index 3, while the value belongs to the missing index 5
             // and keeps 2.5. The gap does not stop the read, as the integers at 6 and 7 still
             // arrive.
             v.flag2 = true;
             v.value = 2.5;
             const int code = c.testPatternRequest1037(0, &v).toInt();
             out = QStringLiteral("%1 %2 %3%4%5 %6 %7 %8")
                       .arg(v.first)
                       .arg(v.second)
                       .arg(v.flag1)
                       .arg(v.flag2)
                       .arg(v.flag3)
                       .arg(v.value)
                       .arg(v.integer1)
                       .arg(v.integer2);
             return code;
         },
         0, "1 2 101 2.5 -6 7"},
        {"getSupported3DSettings unanswered", 1026, silent(),
         [](CClientApi& c, QString& out) {
             // Both lists start with an entry, and both must be emptied even though no answer
             // came. Their sizes are added, so 0 is reached only if neither keeps anything.
             QStringList a{"x"}, b{"y"};
             const int code = c.getSupported3DSettings(&a, &b).toInt();
             out = QString::number(a.size() + b.size());
             return code;
         },
         1, "0"},
        {"getSupported3DSettings without sync polarities", 1026, answer([](CPqzMessage& m) {
             m.setXml(0,
                      "<SupportedSettings><Setting><Name>FrameRate</Name><Value>24</Value><Value>48</Value>"
                      "</Setting></SupportedSettings>");
         }),
         [](CClientApi& c, QString& out) {
             // The document names frame rates but no sync polarities. The first list takes the two
             // values and the second ends up empty instead of keeping "y", with no error reported.
             QStringList a{"x"}, b{"y"};
             const int code = c.getSupported3DSettings(&a, &b).toInt();
             out = joined(a) + "/" + joined(b);
             return code;
         },
         0, "24,48/"},
        {"channelRequest222 without parameter 0", 222, answer(nullptr),
         intoDocument(
             Shown::Count, [](CClientApi& c, RecordingDocument* d) { return c.channelRequest222("c", d); }),
         0, "0"},
        {"networkRequest1090 error answer with a document", 1090,
         answer([](CPqzMessage& m) { m.setXml(0, "<N/>"); }, 130),
         intoDocument(
             Shown::Texts, [](CClientApi& c, RecordingDocument* d) { return c.networkRequest1090(d); }),
         130, "<N/>"},
        {"snmpRequest4021 reads counted entries", 4021, answer([](CPqzMessage& m) {
             // The first number is the count of entries, and each entry takes five numbers, a key
             // and four values: 1 + 2 * 5 = 11 parameters. So 7 gets 10, 1, 0, 20 and 9 gets 192,
             // 168, 0, 1.
             const int values[] = {2, 7, 10, 1, 0, 20, 9, 192, 168, 0, 1};
             for (std::uint32_t i = 0; i < 11; ++i)
                 m.setInt32(i, values[i]);
         }),
         [](CClientApi& c, QString& out) {
             // The entry under key 1 must be gone afterwards, because the table is replaced and
             // not merged.
             QMap<qint32, QVector<qint32>> table{{1, {1, 1, 1, 1}}};
             const int code = c.snmpRequest4021("t", &table).toInt();
             for (auto it = table.cbegin(); it != table.cend(); ++it) {
                 out += QString::number(it.key()) + ":";
                 for (const qint32 v : it.value())
                     out += QString::number(v) + ",";
             }
             return code;
         },
         0, "7:10,1,0,20,9:192,168,0,1,"},
        {"snmpRequest4021 unanswered empties the table", 4021, silent(),
         [](CClientApi& c, QString& out) {
             QMap<qint32, QVector<qint32>> table{{1, {1, 1, 1, 1}}};
             const int code = c.snmpRequest4021("t", &table).toInt();
             out = QString::number(table.size());
             return code;
         },
         1, "0"},
        {"timeRequest1112 reads three date-times", 1112, answer([](CPqzMessage& m) {
             for (std::uint32_t i = 0; i < 3; ++i)
                 m.setLatin1(i, "2020-01-02 03:04:05.678");
         }),
         [](CClientApi& c, QString& out) {
             QDateTime a, b, z;
             const int code = c.timeRequest1112(&a, &b, &z).toInt();
             // Date and time are compared separately because comparing whole QDateTime values
             // compares moments. This one is in local time, so outside UTC it would differ from a
             // UTC value that shows the same clock reading.
             const QDateTime wall(QDate(2020, 1, 2), QTime(3, 4, 5, 678));
             // The first three digits say whether each clock reading matched. The last three are
             // the time specs, which differ although the three texts are identical: the operation
             // treats the first and third as UTC and the second as local time.
             out = QStringLiteral("%1%2%3 %4%5%6")
                       .arg(a.date() == wall.date() && a.time() == wall.time())
                       .arg(b.date() == wall.date() && b.time() == wall.time())
                       .arg(z.date() == wall.date() && z.time() == wall.time())
                       .arg(a.timeSpec())
                       .arg(b.timeSpec())
                       .arg(z.timeSpec());
             return code;
         },
         0, "111 " + QString::number(Qt::UTC) + QString::number(Qt::LocalTime) + QString::number(Qt::UTC)},
        {"timeRequest1114 on a bad document", 1114, answer([](CPqzMessage& m) { m.setXml(0, "<T"); }),
         intoDocument(
             Shown::Texts, [](CClientApi& c, RecordingDocument* d) { return c.timeRequest1114(d); }, Parses::No),
         100, "<T"},
        {"audioRequest2102 unanswered", 2102, silent(),
         intoDocument(
             Shown::Count, [](CClientApi& c, RecordingDocument* d) { return c.audioRequest2102(d); }),
         1, "0"},
        {"automationRequest322 splits four parts", 322, answer([](CPqzMessage& m) { m.setLatin1(0, "a|b||d"); }),
         [](CClientApi& c, QString& out) {
             // The empty piece between the two neighbouring separators is kept, so the later part
             // stays in fourth place.
             QStringList texts{"old"};
             const int code = c.automationRequest322("m", &texts).toInt();
             out = QString::number(texts.size()) + ":" + joined(texts);
             return code;
         },
         0, "4:a,b,,d"},
        {"automationRequest322 empty answer keeps the list", 322, answer([](CPqzMessage& m) { m.setLatin1(0, ""); }),
         [](CClientApi& c, QString& out) {
             // An empty text leaves the list untouched and still gives 0. diagnosticRequest5004
             // below treats the same answer differently and leaves one empty text in its list.
             QStringList texts{"old"};
             const int code = c.automationRequest322("m", &texts).toInt();
             out = joined(texts);
             return code;
         },
         0, "old"},
        {"automationRequest303 reads UTF-8 parameters too", 303, answer([](CPqzMessage& m) { m.setUtf8(0, "<A/>"); }),
         intoDocument(
             Shown::Texts, [](CClientApi& c, RecordingDocument* d) { return c.automationRequest303(d); }),
         0, "<A/>"},
        {"automationRequest301 refuses UTF-8 parameters", 301, answer([](CPqzMessage& m) { m.setUtf8(0, "<A/>"); }),
         intoDocument(
             Shown::CountAndTexts, [](CClientApi& c, RecordingDocument* d) { return c.automationRequest301(d); }),
         0, "1:"},
        {"preferenceRequest1141 unanswered", 1141, silent(),
         [](CClientApi& c, QString& out) {
             // The recorder must exist before the call to catch what it logs. Even with no answer
             // the operation goes through the XML reader, which logs one error, and the map ends
             // up empty.
             KelvraTest::ScopedLogRecorder log;
             QMap<int, QString> names{{1, "old"}};
             const int code = c.preferenceRequest1141(&names).toInt();
             int errors = 0;
             for (const auto& entry : log.entries())
                 errors += entry.message == "IMBList: An error occurred while processing the XML data" &&
                           entry.function == "LibClientApi::CIMBList::fromXml";
             out = QStringLiteral("%1 %2").arg(names.size()).arg(errors);
             return code;
         },
         1, "0 1"},
        {"preferenceRequest1141 reads its names", 1141, answer([](CPqzMessage& m) {
             m.setXml(0, "<IMBList><IMB><IMBDeviceID>3</IMBDeviceID><IMBDeviceName>imb</IMBDeviceName></IMB>"
                         "</IMBList>");
         }),
         [](CClientApi& c, QString& out) {
             // The names from the answer replace the map's content, so key 1 does not appear in
             // the expected text.
             QMap<int, QString> names{{1, "old"}};
             const int code = c.preferenceRequest1141(&names).toInt();
             for (auto it = names.cbegin(); it != names.cend(); ++it)
                 out += QStringLiteral("%1=%2 ").arg(it.key()).arg(it.value());
             return code;
         },
         0, "3=imb "},
        {"preferenceRequest1140 reads parameter 1", 1140, answer([](CPqzMessage& m) {
             // Parameter 0 holds a different number so that reading the wrong index would show as
             // 5.
             m.setInt32(0, 5);
             m.setInt32(1, 6);
         }),
         [](CClientApi& c, QString& out) {
             qint32 value = 0;
             const int code = c.preferenceRequest1140(&value).toInt();
             out = QString::number(value);
             return code;
         },
         0, "6"},
        {"playlistRequest43 without parameter 0", 43, answer(nullptr),
         intoDocument(
             Shown::CountAndTexts, [](CClientApi& c, RecordingDocument* d) { return c.playlistRequest43("p", d); }),
         0, "1:"},
        {"colourRequest4012 without parameter 0", 4012, answer(nullptr),
         intoDocument(
             Shown::Count, [](CClientApi& c, RecordingDocument* d) { return c.colourRequest4012("c", d); }),
         0, "0"},
        {"ingestRequest54 reads parameter 5", 54, answer([](CPqzMessage& m) {
             // A readable document is placed at index 0 as well, to prove that the operation takes
             // the one at 5.
             m.setXml(0, "<zero/>");
             m.setXml(5, "<five/>");
         }),
         intoDocument(
             Shown::Texts, [](CClientApi& c, RecordingDocument* d) { return c.ingestRequest54(d); }),
         0, "<five/>"},
        {"contentRequest51 answered Success", 51, answer(nullptr),
         [](CClientApi& c, QString& out) {
             // Describes the result's own message, not an output. Result 0 comes with the text
             // "Undefined" here, so success has to be told by the number.
             const LibKelvra::CResultCode result = c.contentRequest51();
             out = QString::fromLatin1(result.message());
             return result.toInt();
         },
         0, "Undefined"},
        {"contentRequest136 reads its flag at 5", 136, answer([](CPqzMessage& m) {
             // The flag at index 0 is the opposite of the one at 5, so reading the wrong index
             // would give 0.
             m.setBool(0, false);
             m.setBool(5, true);
         }),
         [](CClientApi& c, QString& out) {
             bool flag = false;
             const int code = c.contentRequest136("t", &flag).toInt();
             out = QString::number(flag);
             return code;
         },
         0, "1"},
        {"diagnosticRequest3102 with an unsigned parameter", 3102, answer([](CPqzMessage& m) { m.setUInt32(0, 1); }),
         [](CClientApi& c, QString& out) {
             // An unsigned 1 is not accepted as a flag: the result becomes 100 and the flag stays
             // false. The next row sends a real flag to a similar operation and gets it.
             bool flag = false;
             const int code = c.diagnosticRequest3102(&flag).toInt();
             out = QString::number(flag);
             return code;
         },
         100, "0"},
        {"diagnosticRequest3104 reads its flag", 3104, answer([](CPqzMessage& m) { m.setBool(0, true); }),
         [](CClientApi& c, QString& out) {
             bool flag = false;
             const int code = c.diagnosticRequest3104(&flag).toInt();
             out = QString::number(flag);
             return code;
         },
         0, "1"},
        {"diagnosticRequest5004 on an empty parameter", 5004, answer([](CPqzMessage& m) { m.setLatin1(0, ""); }),
         [](CClientApi& c, QString& out) {
             QStringList texts{"a", "b"};
             const int code = c.diagnosticRequest5004(&texts).toInt();
             out = QString::number(texts.size()) + ":" + joined(texts);
             return code;
         },
         0, "1:"},
        {"getFanInformation skips a parameter of another type", 4024, answer([](CPqzMessage& m) {
             m.setInt32(0, 3);
             m.setXml(1, "<Fan><EvbId>4</EvbId></Fan>");
             m.setUtf8(2, "<Fan><EvbId>5</EvbId></Fan>");
             m.setXml(3, "<Fan><EvbId>6</EvbId></Fan>");
         }),
         [](CClientApi& c, QString& out) {
             KelvraTest::ScopedLogRecorder log;
             // The vector starts with two default entries, which must be gone. Of the three
             // announced fans the one at index 2 has another text type and is passed over with one
             // log line, so 4 and 6 remain and the result is still 0.
             QVector<LibClientApi::CFanDeviceDetail> fans(2);
             const int code = c.getFanInformation(&fans).toInt();
             for (const auto& fan : fans)
                 out += QString::number(fan.value(LibClientApi::CFanDeviceDetail::EvbId)) + ",";
             for (const auto& entry : log.entries())
                 if (entry.function == "LibClientApi::CClientApi::getFanInformation")
                     out += QString::fromStdString(" " + entry.message);
             return code;
         },
         0, "4,6, Failed to parse the xml from a getFanInformation package"},
        {"getFanInformation count of another type", 4024, answer([](CPqzMessage& m) {
             m.setUInt32(0, 1);
             m.setXml(1, "<Fan><EvbId>4</EvbId></Fan>");
         }),
         [](CClientApi& c, QString& out) {
             KelvraTest::ScopedLogRecorder log;
             // The count is unsigned where a signed one is expected, so no fan is read although a
             // good one follows at index 1. The failure shows only in the log and in the emptied
             // vector, as the result stays 0.
             QVector<LibClientApi::CFanDeviceDetail> fans(1);
             const int code = c.getFanInformation(&fans).toInt();
             out = QString::number(fans.size());
             for (const auto& entry : log.entries())
                 if (entry.function == "LibClientApi::CClientApi::getFanInformation")
                     out += QString::fromStdString(" " + entry.message);
             return code;
         },
         0, "0 Failed to parse the size from a getFanInformation package"},
        {"getClosedLoopInformation unanswered", 4031, silent(),
         [](CClientApi& c, QString& out) {
             QList<LibClientApi::CClosedFanControl> controls{LibClientApi::CClosedFanControl()};
             const int code = c.getClosedLoopInformation(&controls).toInt();
             out = QString::number(controls.size());
             return code;
         },
         1, "0"},
        {"remoteDevicesRequest3015 on a bad document", 3015, answer([](CPqzMessage& m) { m.setUtf8(0, "<R"); }),
         intoDocument(
             Shown::Texts, [](CClientApi& c, RecordingDocument* d) { return c.remoteDevicesRequest3015(d); }, Parses::No),
         100, "<R"},
        {"getLmDeviceList last index first", 3063, answer([](CPqzMessage& m) {
             m.setInt32(0, 2);
             m.setXml(1, "<LmDevice><MAC>one</MAC></LmDevice>");
             m.setXml(2, "<LmDevice><MAC>two</MAC></LmDevice>");
         }),
         [](CClientApi& c, QString& out) {
             // Entries are read from the last index down, so the module at index 2 comes first.
             // The default entry the vector started with is dropped.
             QVector<LibClientApi::CLmDevInfo> devices(1);
             const int code = c.getLmDeviceList(&devices).toInt();
             for (const auto& module : devices)
                 out += module.text(LibClientApi::CLmDevInfo::MAC) + ",";
             return code;
         },
         0, "two,one,"},
        {"getLmDeviceList skips a module that does not parse", 3063, answer([](CPqzMessage& m) {
             m.setInt32(0, 2);
             m.setXml(1, "<LmDevice><MAC>one</MAC></LmDevice>");
             m.setXml(2, "<LmDevice><MAC>");
         }),
         [](CClientApi& c, QString& out) {
             KelvraTest::ScopedLogRecorder log;
             // A module whose XML breaks off is left out and logged once, and the good one is kept
             // with result 0. Callers cannot tell from the result that the list is shorter than
             // announced.
             QVector<LibClientApi::CLmDevInfo> devices;
             const int code = c.getLmDeviceList(&devices).toInt();
             int errors = 0;
             for (const auto& entry : log.entries())
                 errors += entry.message == "CLmDevInfo: An error occurred while processing the XML data";
             // value(0) gives a default module when the vector is empty, so a failing read ends in
             // a text mismatch and not in an access out of range.
             out = QStringLiteral("%1 %2 %3")
                       .arg(devices.size())
                       .arg(devices.value(0).text(LibClientApi::CLmDevInfo::MAC))
                       .arg(errors);
             return code;
         },
         0, "1 one 1"},
        {"getLmDeviceList unanswered", 3063, silent(),
         [](CClientApi& c, QString& out) {
             QVector<LibClientApi::CLmDevInfo> devices(2);
             const int code = c.getLmDeviceList(&devices).toInt();
             out = QString::number(devices.size());
             return code;
         },
         1, "0"},
        {"laserBankRequest3066 on a document that does not parse", 3066,
         answer([](CPqzMessage& m) { m.setXml(0, "<L"); }),
         [](CClientApi& c, QString& out) {
             RecordingDocument document;
             document.parses = false;
             // The result is kept as an object because both its number and its message are
             // checked: a document that refuses its text gives this operation a code of its own,
             // 672, even though the projector answered 0.
             const LibKelvra::CResultCode result = c.laserBankRequest3066("a", "b", &document);
             out = QString::fromLatin1(result.message());
             return result.toInt();
         },
         672, "LBM xml is invalid"},
        {"laserBankRequest3078 orders by name, a later pair wins", 3078, answer([](CPqzMessage& m) {
             m.setInt32(0, 3);
             m.setLatin1(1, "zeta");
             m.setInt32(2, 1);
             m.setLatin1(3, "alpha");
             m.setInt32(4, 2);
             m.setLatin1(5, "zeta");
             m.setInt32(6, 3);
         }),
         [](CClientApi& c, QString& out) {
             // The old entry is dropped first. The three pairs are then stored in turn, so zeta is
             // 1, then becomes 3, and the map lists its keys in sorted order whatever order they
             // arrived in.
             QMap<QString, int> values{{"old", 0}};
             const int code = c.laserBankRequest3078(&values).toInt();
             for (auto it = values.cbegin(); it != values.cend(); ++it)
                 out += QStringLiteral("%1=%2 ").arg(it.key()).arg(it.value());
             return code;
         },
         0, "alpha=2 zeta=3 "},
        {"getLowerLimits copies type-10 octets", 3074, answer([](CPqzMessage& m) {
             // The four octets of each value are taken over as they stand into a signed 32-bit
             // number, so 0xFFFFFFFE comes out as -2.
             const std::uint32_t raw[] = {7, 0xFFFFFFFEu, 9};
             for (std::uint32_t i = 0; i < 3; ++i)
                 m.setParam(i, &raw[i], 4, 10);
         }),
         [](CClientApi& c, QString& out) {
             qint32 a = 0, b = 0, z = 0;
             const int code = c.getLowerLimits(&a, &b, &z).toInt();
             out = QStringLiteral("%1 %2 %3").arg(a).arg(b).arg(z);
             return code;
         },
         0, "7 -2 9"},
        {"laserRequest4211 fills the status list", 4211, answer([](CPqzMessage& m) {
             m.setXml(0, KelvraTest::statusListText({{701, 5}}));
         }),
         [](CClientApi& c, QString& out) {
             LibKelvra::CStatusList list;
             const int code = c.laserRequest4211("l", &list).toInt();
             out = QString::number(list.items().size());
             return code;
         },
         0, "1"},
        {"lampRequest3001 timed out", 3001, silent(),
         intoDocument(
             Shown::Count, [](CClientApi& c, RecordingDocument* d) { return c.lampRequest3001(d); }),
         1, "0"},
    };
    // Each row gets a connection of its own, so neither a scripted reply nor a request left
    // unanswered can affect the next row. The outputs text also starts empty each time, which the
    // rows that append to it rely on.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ConnectedClient c;
        c.script(row.oid, row.reply);  // a silent row ends soon; its own limit is still asked for
        QString outputs;
        // The call has to come first, since it is what fills the text compared on the next line.
        EXPECT_EQ(row.call(c.client, outputs), row.code);
        EXPECT_EQ(outputs, row.outputs);
    }
}

TEST(ClientApiInterfaces, DiagnosticMessageGoesOutWithoutAnAnswerStampedInMilliseconds) {
    // Result 0 for this message does not mean it was delivered: the call succeeds with nobody
    // connected and without a single wait.
    KelvraTest::WaitRecordingClient client;  // no projector at all
    EXPECT_EQ(client.diagnosticRequest1080(1, 2, "a", "b").toInt(), 0);
    EXPECT_TRUE(client.waits.empty());

    ConnectedClient c;
    // The projector is told to stay silent, so a call that did wait for an answer would run into
    // its limit and give 1 instead of 0.
    c.projector.script(1080, silent());
    // The clock is read on both sides of the call, so the stamp must fall between the two
    // readings. Equal values are allowed because all of it may happen within one millisecond.
    const auto before = static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch());
    EXPECT_EQ(c.client.diagnosticRequest1080(3, 4, "x", "y").toInt(), 0);
    const auto after = static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch());
    EXPECT_TRUE(c.client.waits.empty());
    c.socket.waitForBytesWritten(5000);  // no wait of the client's own carries the frame out
    ASSERT_TRUE(c.projector.waitForRequests(1));
    CPqzMessage request = c.projector.requests().front();
    EXPECT_EQ(request.oid(), 1080);
    QByteArray stamp;
    ASSERT_TRUE(request.getBytes(0, stamp));
    // This has to end the test on failure, since the loop below reads octets 7 down to 0 without
    // checking the size.
    ASSERT_EQ(stamp.size(), 8);
    std::uint64_t millis = 0;
    // Builds the number from the highest octet down, as the lowest one is sent first: octets 01 02
    // followed by zeros give 0x0201, which is 513. The cast to unsigned char keeps an octet of
    // 0x80 or more from being widened as a negative number and setting all higher bits.
    for (int i = 7; i >= 0; --i)
        millis = (millis << 8) | static_cast<unsigned char>(stamp[i]);
    EXPECT_GE(millis, before);
    EXPECT_LE(millis, after);
    const auto recorded = FakePqzProjector::record(request);
    // The stamp takes index 0 and the four arguments follow it, so the last text is found at index
    // 4. Its octets are exactly "y", with no terminating zero.
    ASSERT_EQ(recorded.parameters.size(), 5u);
    EXPECT_EQ(recorded.parameters[0].type, 7);
    EXPECT_EQ(recorded.parameters[4].bytes, "y");
}

// A change to one setting must not carry the other, or enabling a module would also send a rack
// position the caller did not give. Each document is therefore searched for its own field and for
// the absence of the other one.
TEST(ClientApiInterfaces, ModuleChangesCarryTheirOneField) {
    ConnectedClient c;
    EXPECT_EQ(c.client.setLmDeviceEnabled("00:11", 1).toInt(), 0);
    EXPECT_EQ(c.client.setLmDeviceRackPosition("00:11", 4).toInt(), 0);
    ASSERT_TRUE(c.projector.waitForRequests(2));
    const auto recorded = c.projector.recorded();
    // at() throws when a request carries no parameter, which fails the test cleanly instead of
    // reading past the end.
    const std::string enabled = recorded[0].parameters.at(0).bytes;
    EXPECT_NE(enabled.find("<MAC>00:11</MAC>"), std::string::npos) << enabled;
    EXPECT_NE(enabled.find("<Enabled>1</Enabled>"), std::string::npos) << enabled;
    EXPECT_EQ(enabled.find("RackPosition"), std::string::npos) << enabled;
    const std::string rack = recorded[1].parameters.at(0).bytes;
    EXPECT_NE(rack.find("<RackPosition>4</RackPosition>"), std::string::npos) << rack;
    EXPECT_EQ(rack.find("<Enabled>"), std::string::npos) << rack;
}

// A projector's count is never trusted beyond the entries its answer carries.
TEST(ClientApiInterfaces, CountedAnswersReadOnlyTheEntriesPresent) {
    // Two pairs of name and value at indexes 1 to 4, shared by the two operations that read this
    // layout. Index 0 is left free for the count, and the names differ so that the map's size
    // equals the number of pairs read.
    const auto twoNamedValues = [](CPqzMessage& m) {
        m.setLatin1(1, "a");
        m.setInt32(2, 1);
        m.setLatin1(3, "b");
        m.setInt32(4, 2);
    };
    struct Row {
        const char* name;
        std::uint16_t oid;
        /// Fills two entries after the count.
        std::function<void(CPqzMessage&)> entries;
        /// Calls the operation and gives the entries it read.
        std::function<int(CClientApi&)> read;
    };
    // The result codes are ignored here: each row starts from an empty container and gives back
    // its size, which is the number of entries taken from the answer.
    const Row rows[] = {
        {"getFanInformation", 4024,
         [](CPqzMessage& m) {
             m.setXml(1, "<Fan/>");
             m.setXml(2, "<Fan/>");
         },
         [](CClientApi& c) {
             QVector<LibClientApi::CFanDeviceDetail> fans;
             c.getFanInformation(&fans);
             return fans.size();
         }},
        {"getLmDeviceList", 3063,
         [](CPqzMessage& m) {
             m.setXml(1, "<LmDevice><MAC>a</MAC></LmDevice>");
             m.setXml(2, "<LmDevice><MAC>b</MAC></LmDevice>");
         },
         [](CClientApi& c) {
             QVector<LibClientApi::CLmDevInfo> devices;
             c.getLmDeviceList(&devices);
             return devices.size();
         }},
        {"snmpRequest4021", 4021,
         [](CPqzMessage& m) {
             // Ten numbers make two entries of five. Their keys are 1 and 6, so they do not fall
             // together in the map.
             for (std::uint32_t i = 1; i <= 10; ++i)
                 m.setInt32(i, static_cast<std::int32_t>(i));
         },
         [](CClientApi& c) {
             QMap<qint32, QVector<qint32>> table;
             c.snmpRequest4021("t", &table);
             return table.size();
         }},
        {"testPatternRequest1035Kind3", 1035, twoNamedValues,
         [](CClientApi& c) {
             QMap<QString, int> values;
             c.testPatternRequest1035Kind3(&values);
             return values.size();
         }},
        {"laserBankRequest3078", 3078, twoNamedValues,
         [](CClientApi& c) {
             QMap<QString, int> values;
             c.laserBankRequest3078(&values);
             return values.size();
         }},
    };
    // The largest count must give the two entries that are there, and negative counts none. These
    // values also make 32-bit index arithmetic such as 1 + 5 * count overflow. The smallest number
    // is written as a subtraction because 2147483648 does not fit in an int.
    const std::pair<std::int32_t, int> counts[] = {{2147483647, 2}, {-1, 0}, {-2147483647 - 1, 0}};
    for (const Row& row : rows) {
        for (const auto& count : counts) {
            SCOPED_TRACE(std::string(row.name) + " count " + std::to_string(count.first));
            ConnectedClient c;
            // The count and the filling function are copied into the reply, so it does not depend
            // on references to the loop's variables when the projector later builds its answer.
            const std::int32_t value = count.first;
            const auto fill = row.entries;
            c.projector.script(row.oid, answer([value, fill](CPqzMessage& m) {
                                   m.setInt32(0, value);
                                   fill(m);
                               }));
            EXPECT_EQ(row.read(c.client), count.second);
        }
    }
}
