/*
 * Feeds byte streams to the parser in awkward pieces and checks which packets come out and how
 * much it holds between reads. Feeder passes each read to setChunk and then calls NextPacket until
 * it returns null, so a packet may need several reads and one read may give several packets. The
 * tests also cover junk, bad headers, empty bodies and lengths that promise more than arrives.
 */
#include "automation/framing/AU_NetworkParser.h"

#include "FakeMediaServer.h"
#include "TessalyTestSupport.h"
#include <gtest/gtest.h>

using PlyraTest::FakeMediaServer;
using TessalyTest::bytes;
using TessalyTest::hex;
using TessalyTest::text;

namespace {

// Feeds each read to the parser and collects the packets that come out.
struct Feeder {
    // Lives as long as the Feeder, because a header or body begun in one read is finished from
    // what the parser kept.
    AU_NetworkParser parser;
    std::vector<std::unique_ptr<UT_NetworkPacket>> packets;

    void read(const std::string& raw) {
        parser.setChunk(reinterpret_cast<const uint8_t*>(raw.data()), raw.size());
        // Draining to null matters: one chunk can hold several packets. raw outlives the loop, so
        // the pointer given to setChunk stays valid throughout.
        while (auto packet = parser.NextPacket())
            packets.push_back(std::move(packet));
    }
};

const std::string kBody = bytes("00 09 00 00 00 2A");

}  // namespace

TEST(AutomationParser, RebuildsAPacketSplitAfterAnyByte) {
    // 6 bytes take a version-1 header and 40000 a version-2 header, so both header sizes are
    // split.
    for (const size_t bodyLength : {size_t(6), size_t(40000)}) {
        const std::string body = bodyLength == 6 ? kBody : std::string(bodyLength, 'b');
        const std::string whole = FakeMediaServer::packet(body, 5, 0x00070001, 0);
        // Single steps up to 40 cover each cut inside the header and the first body bytes; after
        // that, steps of 997 keep the large body quick.
        for (size_t split = 1; split < whole.size(); split += (split < 40 ? 1 : 997)) {
            SCOPED_TRACE(testing::Message() << "body " << bodyLength << ", split after " << split);
            Feeder feeder;
            feeder.read(whole.substr(0, split));
            EXPECT_TRUE(feeder.packets.empty());
            feeder.read(whole.substr(split));
            ASSERT_EQ(feeder.packets.size(), 1u);
            const UT_NetworkPacket& packet = *feeder.packets[0];
            EXPECT_TRUE(packet.isComplete());
            EXPECT_EQ(text(packet.body()), body);
            EXPECT_EQ(packet.domain(), 5);
            EXPECT_EQ(packet.connectionId(), 0x00070001u);
            EXPECT_EQ(packet.kind(), 0);
        }
    }
}

TEST(AutomationParser, CutsSeveralPacketsOutOfOneReadInOrder) {
    Feeder feeder;
    // The third packet is cut after 10 bytes, inside its 17-byte header, right between the two
    // length bytes.
    feeder.read(FakeMediaServer::packet(bytes("00 01"), 0, 1, 0) + FakeMediaServer::packet(bytes("00 02 05"), 0, 1, 0) +
                FakeMediaServer::packet(bytes("00 03"), 0, 1, 0).substr(0, 10));
    ASSERT_EQ(feeder.packets.size(), 2u);
    EXPECT_EQ(hex(text(feeder.packets[0]->body())), "00 01");
    EXPECT_EQ(hex(text(feeder.packets[1]->body())), "00 02 05");
    feeder.read(FakeMediaServer::packet(bytes("00 03"), 0, 1, 0).substr(10));
    ASSERT_EQ(feeder.packets.size(), 3u);
    EXPECT_EQ(hex(text(feeder.packets[2]->body())), "00 03");
}

TEST(AutomationParser, HoldsBackWhatMayBeginAPacket) {
    const std::string whole = FakeMediaServer::packet(kBody, 0, 1, 0);
    struct Case {
        const char* name;
        std::string first;
        size_t kept;
    };
    const std::string v2 = FakeMediaServer::packet(std::string(40000, 'v'), 0, 1, 0);
    // Only an ending that could still become a packet is kept. "junk" goes and "WQX" stays, since
    // a J may follow. 17 bytes would complete a version-1 header, but the version byte asks for
    // 19, so the parser has to wait.
    const Case cases[] = {
        {"junk and \"WQX\" at the end", "junk" + whole.substr(0, 3), 3},
        {"\"W\" at the end", "xyz" + whole.substr(0, 1), 1},
        {"a partial version-1 header", whole.substr(0, 16), 16},
        {"17 of 19 version-2 header bytes", v2.substr(0, 17), 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Feeder feeder;
        feeder.read(c.first);
        EXPECT_TRUE(feeder.packets.empty());
        EXPECT_EQ(feeder.parser.keptBytes(), c.kept);
    }
    Feeder version2;
    version2.read(v2.substr(0, 17));
    version2.read(v2.substr(17));
    ASSERT_EQ(version2.packets.size(), 1u);
    EXPECT_EQ(version2.packets[0]->body().size(), 40000u);
}

TEST(AutomationParser, SkipsJunkBeforeAPacket) {
    Feeder feeder;
    // The false start "WQX" is followed by the W of the real magic, so after the mismatch the
    // search must try that W again rather than skip it.
    feeder.read("\x01\x02\x03WQX" + FakeMediaServer::packet(kBody, 0, 1, 0));
    ASSERT_EQ(feeder.packets.size(), 1u);
    EXPECT_EQ(text(feeder.packets[0]->body()), kBody);
}

TEST(AutomationParser, DropsTheReadOfABadHeaderAndFindsTheNextPacketInTheNextRead) {
    Feeder feeder;
    // The bad header takes the good packet behind it along, as both came in one read. With nothing
    // kept, the next read starts afresh.
    feeder.read(FakeMediaServer::packet(kBody, 0, 1, 0, true) + FakeMediaServer::packet(kBody, 0, 1, 0));
    EXPECT_TRUE(feeder.packets.empty());
    EXPECT_EQ(feeder.parser.keptBytes(), 0u);
    feeder.read(FakeMediaServer::packet(kBody, 0, 1, 0));
    EXPECT_EQ(feeder.packets.size(), 1u);
}

TEST(AutomationParser, ConsumesTheHeaderOfAnEmptyBody) {
    Feeder feeder;
    // An empty body gives no packet, and a null from NextPacket would end the Feeder's loop. The
    // parser therefore has to step over the empty one and return its successor within the same
    // call.
    feeder.read(FakeMediaServer::packet("", 0, 1, 0) + FakeMediaServer::packet(kBody, 0, 1, 0));
    ASSERT_EQ(feeder.packets.size(), 1u);
    EXPECT_EQ(text(feeder.packets[0]->body()), kBody);
}

TEST(AutomationParser, ALyingLengthCostsNoMoreThanTheBytesThatCame) {
    // 2^31 announced: no header, nothing allocated.
    Feeder refused;
    // The checksum matches, (2 + 2^31) mod 255 = 130 or 82 in hex, so it is the length that gets
    // the header refused.
    refused.read(bytes("57 51 58 4A 02 00 00 00 00 80 00 00 00 00 00 00 00 00 82") + std::string(1000, 'x'));
    EXPECT_TRUE(refused.packets.empty());
    EXPECT_EQ(refused.parser.pendingBodyCapacity(), 0u);
    // 2^31 - 1 announced: the body holds what arrived, not what was announced.
    Feeder announced;
    const std::string lying = bytes("57 51 58 4A 02 00 00 00 00 7F FF FF FF 00 00 00 00 00 81");
    announced.read(lying + std::string(1000, 'z'));
    EXPECT_TRUE(announced.packets.empty());
    EXPECT_EQ(announced.parser.pendingBodyBytes(), 1000u);
    // The limits of 1 MiB here and 4 MiB below leave room for a buffer that grows in steps, yet
    // lie far below the announced 2 GiB.
    EXPECT_LT(announced.parser.pendingBodyCapacity(), 1u << 20);
    for (int i = 0; i < 100; ++i)
        announced.read(std::string(10000, 'z'));
    EXPECT_EQ(announced.parser.pendingBodyBytes(), 1000u + 100u * 10000u);
    EXPECT_LT(announced.parser.pendingBodyCapacity(), 4u << 20);
}

TEST(AutomationParser, AMegabyteOfJunkHoldsAtMostThreeBytes) {
    Feeder feeder;
    std::string junk(1 << 20, 'j');
    junk += "WQX";
    feeder.read(junk);
    EXPECT_TRUE(feeder.packets.empty());
    EXPECT_LE(feeder.parser.keptBytes(), 3u);
    EXPECT_EQ(feeder.parser.pendingBodyBytes(), 0u);
    // Sends the packet from its J onwards: it is found only if the held "WQX" is joined to the new
    // read.
    feeder.read(FakeMediaServer::packet(kBody, 0, 1, 0).substr(3));
    EXPECT_EQ(feeder.packets.size(), 1u);
}

TEST(AutomationParser, TheBaseParserFindsNothing) {
    UT_NetworkParser parser;
    const std::string raw = FakeMediaServer::packet(kBody, 0, 1, 0);
    parser.setChunk(reinterpret_cast<const uint8_t*>(raw.data()), raw.size());
    EXPECT_EQ(parser.NextPacket(), nullptr);
    EXPECT_TRUE(parser.writeHeader(1, 0, 2, 0).empty());
    size_t start = 0;
    size_t length = 0;
    EXPECT_EQ(parser.FindPacket(reinterpret_cast<const uint8_t*>(raw.data()), raw.size(), start, length),
              UT_NetworkParser::Found::Nothing);
    // The clone is asked for its dynamic type, since a plain base parser would find no packets, as
    // shown above.
    EXPECT_NE(dynamic_cast<AU_NetworkParser*>(AU_NetworkParser().createParser().get()), nullptr);
}
