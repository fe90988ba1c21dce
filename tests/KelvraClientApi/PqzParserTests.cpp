#include "DeviceManager/Kelvra/clientapi/PqzParser.h"
#include "PqzTestBytes.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <thread>

using LibKelvra::CPqzMessage;
using LibKelvra::CPqzParser;

namespace {

Bytes frameWithOid(std::uint16_t oid, std::size_t valueLength = 0) {
    CPqzMessage message;
    message.setOid(oid);
    if (valueLength > 0) {
        const Bytes value(valueLength, 0x7B);  // sync octets inside a value must not confuse the parser
        message.setParam(0, value.data(), static_cast<std::uint32_t>(valueLength), 12);
    }
    return encoded(message, CPqzMessage::VERSION_2);
}

void feed(CPqzParser& parser, const Bytes& bytes) {
    ASSERT_EQ(parser.append(bytes.data(), bytes.size()), bytes.size());
}

}  // namespace

TEST(PqzParser, DropsJunkAndKeepsAPossibleSyncStart) {
    CPqzParser parser;
    feed(parser, Bytes{0x01, 0x7B, 0x02, 0x99, 0x2B} + frameWithOid(5));
    auto message = parser.nextMessage();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->oid(), 5);
    EXPECT_EQ(parser.bufferedSize(), 0u);

    // A buffer ending in three sync octets yields nothing and loses nothing of them.
    feed(parser, Bytes{0x10, 0x20, 0x7B, 0x02, 0x34});
    EXPECT_EQ(parser.nextMessage(), nullptr);
    EXPECT_EQ(parser.bufferedSize(), 3u);
    const Bytes rest = frameWithOid(6);
    feed(parser, Bytes(rest.begin() + 3, rest.end()));
    message = parser.nextMessage();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->oid(), 6);

    // Junk with no sync start is dropped whole.
    feed(parser, Bytes(1000, 0x55));
    EXPECT_EQ(parser.nextMessage(), nullptr);
    EXPECT_EQ(parser.bufferedSize(), 0u);
}

TEST(PqzParser, WaitsForAFrameArrivingOneOctetAtATime) {
    CPqzParser parser;
    const Bytes frame = frameWithOid(300, 292);  // a 300-octet block
    ASSERT_EQ(frame[18], 0x82);
    int messages = 0;
    for (std::size_t i = 0; i < frame.size(); ++i) {
        feed(parser, Bytes{frame[i]});
        if (auto message = parser.nextMessage()) {
            ++messages;
            EXPECT_EQ(i, frame.size() - 1);
            EXPECT_EQ(encoded(*message, CPqzMessage::VERSION_2), frame);
        }
    }
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(parser.bufferedSize(), 0u);
}

TEST(PqzParser, SkipsBadFramesAndGoesOnToTheNext) {
    const Bytes empty = frameWithOid(0);
    const Bytes h(empty.begin(), empty.begin() + 18);
    struct Case {
        const char* name;
        Bytes bad;
    };
    const Case cases[] = {
        {"header announcing more than the capacity", h + Bytes{0x83, 0xFF, 0xFF, 0xFF}},
        {"parameter running past the frame", h + Bytes{0x06, 0x00, 0x00, 0x00, 0x00, 0x05, 0x06}},
        {"index cut after two octets", h + Bytes{0x02, 0x00, 0x00}},
        {"block length form 84", h + Bytes{0x84, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPqzParser parser;
        feed(parser, c.bad + frameWithOid(77));
        auto message = parser.nextMessage();
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->oid(), 77);
        EXPECT_EQ(parser.nextMessage(), nullptr);
        EXPECT_EQ(parser.bufferedSize(), 0u);
    }
}

TEST(PqzParser, HoldsTheCapacityUnderJunk) {
    CPqzParser parser;
    const Bytes junk(1 << 20, 0x7C);
    std::size_t maxSize = 0;
    for (int mib = 0; mib < 20; ++mib) {
        feed(parser, junk);
        maxSize = std::max(maxSize, parser.bufferedSize());
        EXPECT_EQ(parser.nextMessage(), nullptr);
    }
    feed(parser, frameWithOid(9));
    auto message = parser.nextMessage();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->oid(), 9);
    EXPECT_LE(maxSize, CPqzParser::kCapacity);

    // Appends stop at the capacity.
    const Bytes full(CPqzParser::kCapacity + 10, 0x7B);
    EXPECT_EQ(parser.append(full.data(), full.size()), CPqzParser::kCapacity);
    EXPECT_EQ(parser.bufferedSize(), CPqzParser::kCapacity);
    EXPECT_EQ(parser.nextMessage(), nullptr);
    EXPECT_LE(parser.bufferedSize(), 3u);
}

// Frames taken out leave their octets behind until later appends move the unread ones to the
// front: every frame still comes out whole and in order, and the capacity counts unread
// octets only.
TEST(PqzParser, TakesFramesInOrderAcrossAppendsThatMoveTheUnreadOctets) {
    CPqzParser parser;
    Bytes stream;
    for (std::uint16_t oid = 0; oid < 300; ++oid)
        stream = stream + frameWithOid(oid, oid % 7 * 50);
    std::uint16_t expected = 0;
    for (std::size_t pos = 0; pos < stream.size();) {
        // Pieces of varying size, each followed by taking out a few frames, not all of them.
        const std::size_t length = std::min<std::size_t>(97 + pos % 1500, stream.size() - pos);
        feed(parser, Bytes(stream.begin() + pos, stream.begin() + pos + length));
        pos += length;
        for (int i = 0; i < 2; ++i) {
            auto message = parser.nextMessage();
            if (!message)
                break;
            EXPECT_EQ(message->oid(), expected++);
        }
    }
    while (auto message = parser.nextMessage())
        EXPECT_EQ(message->oid(), expected++);
    EXPECT_EQ(expected, 300);
    EXPECT_EQ(parser.bufferedSize(), 0u);

    // With most of a full buffer taken out, the capacity is free again for new octets.
    const Bytes frame = frameWithOid(1, CPqzParser::kCapacity / 2);
    feed(parser, frame);
    ASSERT_NE(parser.nextMessage(), nullptr);
    const Bytes more(CPqzParser::kCapacity - 3, 0x55);
    EXPECT_EQ(parser.append(more.data(), more.size()), more.size());
    EXPECT_EQ(parser.bufferedSize(), more.size());
    EXPECT_EQ(parser.append(more.data(), more.size()), 3u);
}

TEST(PqzParser, SkipsOnlyAFrameThatHasNotWhollyArrived) {
    const Bytes whole = frameWithOid(8);
    // A header announcing a block of 1 MiB, and a whole frame behind it.
    const Bytes falseSync = Bytes(whole.begin(), whole.begin() + 18) + Bytes{0x83, 0x10, 0x00, 0x00};
    CPqzParser parser;
    EXPECT_FALSE(parser.skipIncompleteFrame());  // nothing there
    feed(parser, falseSync + frameWithOid(9));
    EXPECT_EQ(parser.nextMessage(), nullptr);
    ASSERT_TRUE(parser.skipIncompleteFrame());
    auto message = parser.nextMessage();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->oid(), 9);

    // A whole frame, and the first octets of a sync at the end, stay as they are.
    feed(parser, whole);
    EXPECT_FALSE(parser.skipIncompleteFrame());
    message = parser.nextMessage();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->oid(), 8);
    feed(parser, Bytes{0x55, 0x7B, 0x02});
    EXPECT_EQ(parser.nextMessage(), nullptr);
    EXPECT_FALSE(parser.skipIncompleteFrame());
    EXPECT_EQ(parser.bufferedSize(), 2u);
}

TEST(PqzParser, EncodesAMessageInItsOwnVersion) {
    CPqzParser parser;
    EXPECT_EQ(parser.encodeMessage(nullptr), nullptr);
    const Bytes v1 = encoded(CPqzMessage(), CPqzMessage::VERSION_1);
    CPqzMessage old;
    ASSERT_TRUE(old.decode(v1.data(), v1.size(), false));
    const auto bytes = parser.encodeMessage(&old);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(*bytes, v1);
}

TEST(PqzParserStress, OneThreadAppendsWhileAnotherTakesFrames) {
    CPqzParser parser;
    const int frames = 2000;
    Bytes stream;
    for (int i = 0; i < frames; ++i) {
        const Bytes piece = Bytes{0x01, 0x02} + frameWithOid(static_cast<std::uint16_t>(i), 40);
        stream.insert(stream.end(), piece.begin(), piece.end());
    }
    std::thread writer([&] {
        for (std::size_t pos = 0; pos < stream.size(); pos += 7) {
            const std::size_t n = std::min<std::size_t>(7, stream.size() - pos);
            std::size_t taken = 0;
            while (taken < n)
                taken += parser.append(stream.data() + pos + taken, n - taken);
        }
    });
    int received = 0;
    int expectedOid = 0;
    bool inOrder = true;
    while (received < frames) {
        if (auto message = parser.nextMessage()) {
            inOrder = inOrder && message->oid() == expectedOid;
            ++expectedOid;
            ++received;
        } else {
            std::this_thread::yield();
        }
    }
    writer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(parser.nextMessage(), nullptr);
}
