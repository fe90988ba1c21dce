#include "DeviceManager/Kelvra/clientapi/PqzClientBase.h"
#include "FakePqzProjector.h"
#include "KelvraTestSupport.h"
#include "PqzTestBytes.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>
#include <chrono>
#include <memory>
#include <string>

using LibKelvra::CPqzClientBase;
using LibKelvra::CPqzMessage;
using LibKelvra::CResultCode;
using PlyraTest::FakePqzProjector;

namespace {

/// The transport with its update handler and miss count in view.
class RecordingClient : public CPqzClientBase {
public:
    explicit RecordingClient(std::uint8_t mode) : CPqzClientBase(nullptr, mode) {
        connect(this, &CPqzClientBase::clientNonResponsive, [this] { ++nonResponsive; });
    }
    void onProcessUpdateMessage(const CPqzMessage& message) override {
        ++updateCount;
        if (keepUpdates)
            updates.push_back(message);
    }
    std::int32_t misses() const { return m_noResponseCount; }

    std::vector<CPqzMessage> updates;
    std::size_t updateCount = 0;
    bool keepUpdates = true;  // off where a flood brings hundreds of thousands
    int nonResponsive = 0;
};

CPqzMessage request(std::uint16_t oid) {
    CPqzMessage message;
    message.setOid(oid);
    return message;
}

Bytes written(const QBuffer& buffer) {
    const QByteArray& data = buffer.data();
    return Bytes(data.begin(), data.end());
}

/// A client in one mode, connected to its own projector on 127.0.0.1.
class PqzConnectedClient : public ::testing::Test {
protected:
    void start(std::uint8_t mode) {
        client = std::make_unique<RecordingClient>(mode);
        connectTo(socket, projector);
        client->setIODevice(&socket);
    }

    /// Sends without waiting; the socket writes at once, not at the next event loop.
    void sendNow(CPqzMessage& message) {
        client->send(message, CPqzMessage::VERSION_2, false);
        socket.flush();
    }

    static void connectTo(QTcpSocket& s, FakePqzProjector& peer) {
        s.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(peer.port()));
        ASSERT_TRUE(s.waitForConnected(5000)) << s.errorString().toStdString();
    }

    /// One request: send and wait.
    CResultCode exchange(CPqzMessage& message, CPqzMessage& answer, int timeoutMs = 5000) {
        client->send(message, CPqzMessage::VERSION_2, false);
        return client->sendAndWaitForResponse(message, answer, timeoutMs);
    }

    CResultCode exchange(std::uint16_t oid, int timeoutMs = 5000) {
        CPqzMessage message = request(oid);
        CPqzMessage answer;
        return exchange(message, answer, timeoutMs);
    }

    FakePqzProjector projector;
    QTcpSocket socket;
    std::unique_ptr<RecordingClient> client;
};

class PqzTransport : public PqzConnectedClient, public ::testing::WithParamInterface<std::uint8_t> {
protected:
    void SetUp() override { start(GetParam()); }
};

class PqzSynchronousTransport : public PqzConnectedClient {
protected:
    void SetUp() override { start(CPqzClientBase::SynchronousMode); }
};

constexpr std::uint16_t kSilent = 900;
constexpr std::uint16_t kHeld = 901;

// Waits under sanitizers run several times slower: the margin past a time-out grows with them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kPastTimeOutMs = 2000;
#else
constexpr int kPastTimeOutMs = 500;
#endif

/// Two small frames that answer no request: a get, which the client drops, and an update, which
/// reaches its handler. Their sequence number is never a pending one here.
std::string unrelatedPair() {
    std::string one;
    for (const std::uint8_t type : {2, 7}) {
        CPqzMessage message = request(600);
        message.setMessageType(type);
        message.setSequenceNumber(200);
        message.setInt32(0, 12345);
        one += FakePqzProjector::frame(message);
    }
    return one;
}

/// As many unrelated pairs as fit in `size` octets.
std::string unrelatedFrames(std::size_t size) {
    const std::string one = unrelatedPair();
    std::string all;
    all.reserve(size);
    while (all.size() + one.size() <= size)
        all += one;
    return all;
}

}  // namespace

TEST(PqzTransport, StampsSequenceNumbersFromOneTo255ThenOneAgain) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CPqzClientBase client;
    client.setIODevice(&buffer);

    // The first request, byte for byte: version octet and sequence number stamped.
    CPqzMessage first;
    first.setOid(1030);
    first.setMessageType(1);
    first.setBool(0, true);
    client.send(first, CPqzMessage::VERSION_2, false);
    EXPECT_EQ(written(buffer), (Bytes{0x7B, 0x02, 0x34, 0x2B, 0x02, 0x00, 0x01, 0x06, 0x04, 0x00, 0x00, 0x00, 0x00,
                                      0x00, 0x00, 0x00, 0x01, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x02, 0x09, 0x01}));

    std::vector<int> numbers{first.sequenceNumber()};
    for (int i = 2; i <= 257; ++i) {
        CPqzMessage message = request(7);
        client.send(message, i % 2 ? CPqzMessage::VERSION_1 : CPqzMessage::VERSION_2, i % 3 == 0);
        numbers.push_back(message.sequenceNumber());
        EXPECT_EQ(message.versionOctet(), i % 2 ? 1 : 2);
    }
    EXPECT_EQ(numbers[0], 1);
    EXPECT_EQ(numbers[254], 255);  // the 255th
    EXPECT_EQ(numbers[255], 1);    // the 256th
    EXPECT_EQ(numbers[256], 2);
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 0), 0);

    // Every frame written reads back with its number, in order.
    LibKelvra::CPqzParser parser;
    const Bytes all = written(buffer);
    parser.append(all.data(), all.size());
    std::size_t index = 0;
    while (auto message = parser.nextMessage())
        EXPECT_EQ(message->sequenceNumber(), numbers[index++]);
    EXPECT_EQ(index, numbers.size());
}

TEST(PqzTransport, WithoutADeviceWritesNothingAndCountsNoMiss) {
    for (const std::uint8_t mode : {CPqzClientBase::EventMode, CPqzClientBase::SynchronousMode}) {
        SCOPED_TRACE(static_cast<int>(mode));
        RecordingClient client(mode);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        client.setIODevice(&buffer);
        client.setIODevice(nullptr);
        CPqzMessage message = request(5);
        CPqzMessage answer;
        client.send(message, CPqzMessage::VERSION_2, false);
        EXPECT_EQ(message.sequenceNumber(), 0);
        EXPECT_EQ(message.versionOctet(), 2);
        EXPECT_TRUE(buffer.data().isEmpty());
        const CResultCode result = client.sendAndWaitForResponse(message, answer, 60000);
        EXPECT_EQ(result.toInt(), 1);
        EXPECT_STREQ(result.message(), "No response was received");
        EXPECT_EQ(client.misses(), 0);
    }
}

TEST(PqzTransport, AMessageWithoutAFrameIsLoggedAndNotWritten) {
    KelvraTest::ScopedLogRecorder log;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    RecordingClient client(CPqzClientBase::SynchronousMode);
    client.setIODevice(&buffer);
    CPqzMessage message = request(77);
    const std::vector<std::uint8_t> huge(CPqzMessage::kMaxLength + 1u);
    message.setParam(0, huge.data(), static_cast<std::uint32_t>(huge.size()), 12);
    client.send(message, CPqzMessage::VERSION_2, false);
    EXPECT_TRUE(buffer.data().isEmpty());
    const auto entries = log.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, LibKelvra::CLogManager::Error);
    EXPECT_EQ(entries[0].function, "LibKelvra::CPqzClientBase::send");
    EXPECT_NE(entries[0].message.find("OID 77"), std::string::npos) << entries[0].message;
    CPqzMessage answer;
    EXPECT_EQ(client.sendAndWaitForResponse(message, answer, 1).toInt(), 1);
}

TEST_P(PqzTransport, DeliversTheAnswerOfTheSequenceNumberWithItsCodeAndText) {
    struct Case {
        std::uint16_t resultCode;
        int answerOid;
        const char* text;
    };
    const Case cases[] = {
        {0, -1, "Success"},
        {4, -1, "The command requested is not supported."},
        {7, 4321, "The CRC in the message was invalid."},  // another OID, same sequence number
        {5000, -1, "Undefined"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resultCode);
        FakePqzProjector::Reply reply;
        reply.resultCode = c.resultCode;
        reply.oid = c.answerOid;
        reply.messageType = 1;
        reply.fill = [](CPqzMessage& m) { m.setInt32(3, -12345); };
        projector.script(40, reply);
        CPqzMessage message = request(40);
        CPqzMessage answer;
        const CResultCode result = exchange(message, answer);
        EXPECT_EQ(result.toInt(), c.resultCode);
        EXPECT_STREQ(result.message(), c.text);
        EXPECT_EQ(answer.oid(), c.answerOid < 0 ? 40 : c.answerOid);
        EXPECT_EQ(answer.sequenceNumber(), message.sequenceNumber());
        std::int32_t value = 0;
        EXPECT_TRUE(answer.getInt32(3, value));
        EXPECT_EQ(value, -12345);
    }
    EXPECT_EQ(client->misses(), 0);
}

TEST_P(PqzTransport, HandsUnsolicitedUpdatesToTheHandlerAndDropsLateAnswers) {
    // Pushed while a request waits: types 6 to 9 reach the handler, others are dropped.
    projector.script(kHeld, {0, 2, -1, nullptr, false, true});
    CPqzMessage waiting = request(kHeld);
    sendNow(waiting);
    ASSERT_TRUE(projector.waitForRequests(1));
    for (const std::uint8_t type : {1, 2, 3, 6, 7, 8, 9, 10}) {
        CPqzMessage update = request(static_cast<std::uint16_t>(500 + type));
        update.setMessageType(type);
        update.setSequenceNumber(static_cast<std::uint8_t>(waiting.sequenceNumber() + 100));
        projector.push(update);
    }
    projector.releaseHeld();
    CPqzMessage answer;
    EXPECT_EQ(client->sendAndWaitForResponse(waiting, answer, 5000).toInt(), 0);
    std::vector<int> oids;
    for (const CPqzMessage& m : client->updates)
        oids.push_back(m.oid());
    EXPECT_EQ(oids, (std::vector<int>{506, 507, 508, 509}));

    // An answer that comes after its wait gave up finds no pending entry: type 7 is an update,
    // types 1 and 2 are dropped.
    for (const std::uint8_t type : {1, 2, 7}) {
        SCOPED_TRACE(static_cast<int>(type));
        client->updates.clear();
        projector.script(kHeld, {0, type, -1, nullptr, false, true});
        const std::size_t before = projector.requests().size();
        EXPECT_EQ(exchange(kHeld, 1).toInt(), 1);
        socket.flush();
        ASSERT_TRUE(projector.waitForRequests(before + 1));
        projector.releaseHeld();
        EXPECT_EQ(exchange(41).toInt(), 0);  // its wait reads the late answer first
        EXPECT_EQ(client->updates.size(), type == 7 ? 1u : 0u);
        if (!client->updates.empty()) {
            EXPECT_EQ(client->updates[0].oid(), kHeld);
        }
    }
}

TEST_P(PqzTransport, AZeroWaitReturnsNoResponseWithoutReading) {
    CPqzMessage message = request(42);
    sendNow(message);
    ASSERT_TRUE(projector.waitForRequests(1));
    ASSERT_TRUE(socket.waitForReadyRead(5000));  // the answer is there to be read
    CPqzMessage answer;
    EXPECT_EQ(client->sendAndWaitForResponse(message, answer, 0).toInt(), 1);
    EXPECT_GT(socket.bytesAvailable(), 0);
    EXPECT_EQ(client->bufferedSize(), 0u);
    EXPECT_EQ(answer.oid(), 0);
    EXPECT_EQ(client->misses(), 1);
}

TEST_P(PqzTransport, ReportsAProjectorThatStopsAnsweringUntilAnAnswerComes) {
    projector.script(kSilent, {0, 2, -1, nullptr, true, false});
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(exchange(kSilent, 2).toInt(), 1);
        EXPECT_EQ(client->misses(), i);
        EXPECT_EQ(client->nonResponsive, i == 6 ? 1 : 0) << "after miss " << i;
    }
    EXPECT_EQ(exchange(kSilent, 2).toInt(), 1);
    EXPECT_EQ(client->nonResponsive, 2);  // after each further miss
    EXPECT_EQ(exchange(43).toInt(), 0);
    EXPECT_EQ(client->misses(), 0);
    EXPECT_EQ(exchange(kSilent, 2).toInt(), 1);
    EXPECT_EQ(client->misses(), 1);
    EXPECT_EQ(client->nonResponsive, 2);
}

TEST_F(PqzSynchronousTransport, APeerClosingMidFrameEndsTheWait) {
    projector.script(kSilent, {0, 2, -1, nullptr, true, false});
    CPqzMessage message = request(kSilent);
    sendNow(message);
    ASSERT_TRUE(projector.waitForRequests(1));
    CPqzMessage answer = request(kSilent);
    answer.setSequenceNumber(message.sequenceNumber());
    answer.setInt32(0, 1);
    projector.tcp().send(FakePqzProjector::frame(answer).substr(0, 21));
    projector.tcp().closeLatest();
    QElapsedTimer clock;
    clock.start();
    CPqzMessage received;
    EXPECT_EQ(client->sendAndWaitForResponse(message, received, 60000).toInt(), 1);
    EXPECT_LT(clock.elapsed(), 30000);  // not the time-out: the closed socket ended it
    EXPECT_EQ(client->misses(), 1);
}

// The wait ends with its answer at once; the frames that came behind it in the same read are
// dispatched afterwards, from the event loop, none of them lost.
TEST_P(PqzTransport, AnAnswerEndsTheWaitBeforeTheFramesBehindIt) {
    client->keepUpdates = false;
    projector.script(kSilent, {0, 2, -1, nullptr, true, false});
    CPqzMessage message = request(kSilent);
    sendNow(message);
    ASSERT_TRUE(projector.waitForRequests(1));
    CPqzMessage answer = request(kSilent);
    answer.setMessageType(1);
    answer.setSequenceNumber(message.sequenceNumber());
    const std::string behind = unrelatedFrames(1000 * unrelatedPair().size());
    const std::string bytes = FakePqzProjector::frame(answer) + behind;
    projector.tcp().send(bytes);
    // Everything is in the socket before the wait reads it, in one piece.
    while (socket.bytesAvailable() < static_cast<qint64>(bytes.size()))
        ASSERT_TRUE(socket.waitForReadyRead(5000));

    CPqzMessage received;
    EXPECT_EQ(client->sendAndWaitForResponse(message, received, 60000).toInt(), 0);
    EXPECT_EQ(received.messageType(), 1);
    EXPECT_LE(client->updateCount, static_cast<std::size_t>(CPqzClientBase::kBatchMessages));
    EXPECT_TRUE(KelvraTest::runUntil([&] { return client->updateCount == 1000; })) << client->updateCount;
}

// A false sync: a header announcing a block of 1 MiB that never comes, with the answer right
// behind it. The answer comes out when the wait ends, and the frames after it follow.
TEST_P(PqzTransport, AnAnswerBehindAFalseSyncComesOutWhenTheWaitEnds) {
    projector.script(kSilent, {0, 2, -1, nullptr, true, false});
    CPqzMessage message = request(kSilent);
    sendNow(message);
    ASSERT_TRUE(projector.waitForRequests(1));
    CPqzMessage answer = request(kSilent);
    answer.setMessageType(1);
    answer.setSequenceNumber(message.sequenceNumber());
    answer.setInt32(0, 77);
    CPqzMessage update = request(501);
    update.setMessageType(7);
    update.setSequenceNumber(static_cast<std::uint8_t>(message.sequenceNumber() + 100));
    const std::string falseSync =
        FakePqzProjector::frame(request(0)).substr(0, 18) + std::string("\x83\x10\x00\x00", 4);
    projector.tcp().send(falseSync + FakePqzProjector::frame(answer) + FakePqzProjector::frame(update));

    QElapsedTimer clock;
    clock.start();
    CPqzMessage received;
    EXPECT_EQ(client->sendAndWaitForResponse(message, received, 300).toInt(), 0);
    EXPECT_LE(clock.elapsed(), 300 + kPastTimeOutMs);
    std::int32_t value = 0;
    EXPECT_TRUE(received.getInt32(0, value));
    EXPECT_EQ(value, 77);
    EXPECT_EQ(client->misses(), 0);
    EXPECT_TRUE(KelvraTest::runUntil([&] { return client->updates.size() == 1; }));
    EXPECT_EQ(client->bufferedSize(), 0u);

    // The stream goes on as before.
    EXPECT_EQ(exchange(44).toInt(), 0);
}

// A hostile projector buries a wait under frames that answer nothing: 16 MiB at once, or a flood
// that goes on past the wait. The wait still ends by its time-out, without an answer.
TEST_P(PqzTransport, AWaitUnderABurstOrAFloodEndsByItsTimeOut) {
    struct Case {
        const char* name;
        std::string bytes;
        std::chrono::milliseconds duration;
    };
    const Case cases[] = {
        {"a 16 MiB burst", unrelatedFrames(16u << 20), std::chrono::milliseconds(0)},
        {"a 6 s flood", unrelatedFrames(1u << 20), std::chrono::milliseconds(6000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePqzProjector hostile;
        hostile.script(kSilent, {0, 2, -1, nullptr, true, false});
        hostile.tcp().setRecording(false);
        QTcpSocket link;
        connectTo(link, hostile);
        RecordingClient flooded(GetParam());
        flooded.keepUpdates = false;
        flooded.setIODevice(&link);
        CPqzMessage message = request(kSilent);
        flooded.send(message, CPqzMessage::VERSION_2, false);
        link.flush();
        ASSERT_TRUE(hostile.waitForRequests(1));
        hostile.flood(c.bytes, c.duration);

        QElapsedTimer clock;
        clock.start();
        CPqzMessage answer;
        EXPECT_EQ(flooded.sendAndWaitForResponse(message, answer, 1200).toInt(), 1);
        const qint64 elapsed = clock.elapsed();
        EXPECT_LE(elapsed, 1200 + kPastTimeOutMs);
        EXPECT_GT(flooded.updateCount, 0u);  // the frames were read, not left aside
        EXPECT_EQ(flooded.misses(), 1);
        if (c.duration.count() == 0) {
            // What the wait left in the parser follows from the event loop, none of it lost.
            const std::size_t updates = c.bytes.size() / unrelatedPair().size();
            EXPECT_TRUE(KelvraTest::runUntil([&] { return flooded.updateCount == updates; }, 60000))
                << flooded.updateCount << " of " << updates;
        }
        hostile.stopFlood();
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, PqzTransport,
                         ::testing::Values(CPqzClientBase::EventMode, CPqzClientBase::SynchronousMode),
                         [](const ::testing::TestParamInfo<std::uint8_t>& info) {
                             return info.param == CPqzClientBase::EventMode ? std::string("Event")
                                                                            : std::string("Synchronous");
                         });

TEST(PqzTransportEventMode, ADeviceChangeWakesTheWait) {
    FakePqzProjector first;
    FakePqzProjector second;
    first.script(kSilent, {0, 2, -1, nullptr, true, false});
    QTcpSocket firstSocket;
    QTcpSocket secondSocket;
    const std::pair<QTcpSocket*, FakePqzProjector*> pairs[] = {{&firstSocket, &first}, {&secondSocket, &second}};
    for (const auto& pair : pairs) {
        pair.first->connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(pair.second->port()));
        ASSERT_TRUE(pair.first->waitForConnected(5000));
    }
    ASSERT_TRUE(first.tcp().waitForConnections(1));
    ASSERT_TRUE(second.tcp().waitForConnections(1));

    struct Case {
        const char* name;
        bool toAnotherSocket;
        int expected;
    };
    for (const Case c : {Case{"another socket", true, 0}, Case{"none", false, 1}}) {
        SCOPED_TRACE(c.name);
        RecordingClient client(CPqzClientBase::EventMode);
        client.setIODevice(&firstSocket);
        CPqzMessage message = request(kSilent);
        client.send(message, CPqzMessage::VERSION_2, false);
        // Runs inside the wait's event loop: the answer then comes on the new socket.
        QTimer::singleShot(0, &client, [&] {
            client.setIODevice(c.toAnotherSocket ? &secondSocket : nullptr);
            if (!c.toAnotherSocket)
                return;
            CPqzMessage answer = request(kSilent);
            answer.setMessageType(1);
            answer.setSequenceNumber(message.sequenceNumber());
            second.push(answer);
        });
        CPqzMessage answer;
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(client.sendAndWaitForResponse(message, answer, 60000).toInt(), c.expected);
        EXPECT_LT(clock.elapsed(), 30000);
        EXPECT_EQ(answer.messageType(), c.toAnotherSocket ? 1 : 2);
    }
}

TEST(PqzTransport, CutsReceivedOctetsAtTheParsersCapacity) {
    // A frame of exactly the capacity, then a small one that no longer fits.
    CPqzMessage big = request(60);
    big.setMessageType(7);
    const std::size_t valueLength = CPqzClientBase::kBufferCapacity - 18 - 4 - 4 - 4 - 1;
    const std::vector<std::uint8_t> value(valueLength, 0x7B);
    big.setParam(0, value.data(), static_cast<std::uint32_t>(valueLength), 12);
    Bytes octets = encoded(big, CPqzMessage::VERSION_2);
    ASSERT_EQ(octets.size(), CPqzClientBase::kBufferCapacity);
    CPqzMessage small = request(61);
    small.setMessageType(7);
    octets = octets + encoded(small, CPqzMessage::VERSION_2);

    RecordingClient client(CPqzClientBase::EventMode);
    client.processReceivedBytes(
        QByteArray(reinterpret_cast<const char*>(octets.data()), static_cast<int>(octets.size())));
    ASSERT_EQ(client.updates.size(), 1u);
    EXPECT_EQ(client.updates[0].oid(), 60);
    QByteArray received;
    EXPECT_TRUE(client.updates[0].getBytes(0, received));
    EXPECT_EQ(static_cast<std::size_t>(received.size()), valueLength);
    EXPECT_EQ(client.bufferedSize(), 0u);
}

TEST(PqzTransport, MessagesAreKnownToTheMetaTypeSystemByName) {
    // Queued signals find the type by its name and copy the message through it.
    const int id = QMetaType::type("LibKelvra::CPqzMessage");
    ASSERT_NE(id, QMetaType::UnknownType);
    CPqzMessage sent = request(1234);
    sent.setUtf8(2, QStringLiteral("queued"));
    void* copy = QMetaType::create(id, &sent);
    ASSERT_NE(copy, nullptr);
    sent.setUtf8(2, QStringLiteral("changed"));
    auto* message = static_cast<CPqzMessage*>(copy);
    QString text;
    EXPECT_EQ(message->oid(), 1234);
    EXPECT_TRUE(message->getText(2, text));
    EXPECT_EQ(text, QStringLiteral("queued"));
    QMetaType::destroy(id, copy);
}
