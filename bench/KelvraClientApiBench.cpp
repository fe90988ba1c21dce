/*
 * Measures how fast Kelvra client messages are encoded, decoded, parsed and exchanged, and how
 * fast status lists are read, merged and looked up, beside plain operations such as memcpy, a bare
 * socket, a DOM parse and a map under a mutex. Large inputs come from helpers that several rows
 * share, so changing a helper shifts all the rows built on it. Rows with a thread argument set a
 * ThreadLimit first, then pass one lambda both to the timed loop and to the scaling report, or to
 * timeAnchorRow. Socket rows talk to a fake projector and skip themselves when an exchange fails.
 */
#include "BenchThreads.h"
#include "ShareNothingCeiling.h"
#include "DeviceManager/Kelvra/clientapi/ClientApi.h"
#include "DeviceManager/Kelvra/clientapi/PqzClientBase.h"
#include "DeviceManager/Kelvra/clientapi/PqzMessage.h"
#include "DeviceManager/Kelvra/clientapi/PqzParser.h"
#include "DeviceManager/Kelvra/clientapi/data/StatusList.h"
#include "FakePqzProjector.h"

#include <benchmark/benchmark.h>
#include <tbb/parallel_for.h>
#include <QCoreApplication>
#include <QDomDocument>
#include <QTcpSocket>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

using LibKelvra::CPqzClientBase;
using LibKelvra::CPqzMessage;

// What share-nothing work gets from the threads of this run, beside which the rows on several
// threads are read (ShareNothingCeiling.h).
PLYRA_SHARE_NOTHING_CEILING();

namespace {

// Used both to size the input and as the bound of the parallel loops, so the index of a loop
// always has a message, a frame and a result slot behind it.
constexpr int kMessages = 10000;

// The content depends on n alone, so every run works on the same messages. For n = 3 the oid is
// 1003, parameters 0 to 4 hold 21 to 25, then come 1.5, false, 3, "projector-3" and a status
// element with id 3.
CPqzMessage tenParameters(int n) {
    CPqzMessage message;
    message.setOid(static_cast<std::uint16_t>(1000 + n % 100));
    for (std::uint32_t i = 0; i < 5; ++i)
        message.setInt32(i, n * 7 + static_cast<int>(i));
    message.setDouble(5, n * 0.5);
    message.setBool(6, n % 2 == 0);
    // With n below 10000 the cast to 16 bits loses nothing.
    message.setUInt16(7, static_cast<std::uint16_t>(n));
    message.setLatin1(8, QStringLiteral("projector-%1").arg(n));
    message.setXml(9, QStringLiteral("<status id=\"%1\"/>").arg(n));
    return message;
}

std::vector<CPqzMessage> messages() {
    std::vector<CPqzMessage> out;
    out.reserve(kMessages);
    for (int n = 0; n < kMessages; ++n)
        out.push_back(tenParameters(n));
    return out;
}

using Frame = std::vector<std::uint8_t>;

// The message's own encode reports the size through `length`, which is valid only after the call.
// The octets are copied into a Frame because the returned buffer ends with this function. That
// extra copy is why the encoding row calls message.encode directly instead of this helper.
Frame encode(const CPqzMessage& message) {
    std::size_t length = 0;
    const auto bytes = message.encode(CPqzMessage::VERSION_2, false, length);
    return Frame(bytes.get(), bytes.get() + length);
}

void BM_EncodeTenThousandMessages(benchmark::State& state) {
    // Has to be alive for the whole function: the timed loop and the scaling run after it both
    // call parallel_for, which is given no thread count of its own.
    const PlyraBench::ThreadLimit limit(static_cast<int>(state.range(0)));
    const std::vector<CPqzMessage> input = messages();
    // One slot per message, sized in advance: the parallel bodies write to different elements and
    // the vector never grows, so no lock is needed.
    std::vector<std::size_t> lengths(input.size());
    const auto encodeAll = [&] {
        tbb::parallel_for(0, kMessages, [&](int i) {
            std::size_t length = 0;
            const auto bytes = input[static_cast<std::size_t>(i)].encode(CPqzMessage::VERSION_2, false, length);
            lengths[static_cast<std::size_t>(i)] = length;
        });
        // Makes the stored lengths count as used, so that the compiler cannot drop the encoding as
        // work without effect.
        benchmark::DoNotOptimize(lengths.data());
    };
    for (auto _ : state)
        encodeAll();
    state.SetItemsProcessed(state.iterations() * kMessages);
    // The lambda ignores the count it is handed, because encodeAll does the same fixed 10,000
    // messages however many threads share them.
    PlyraBench::reportScaling(state, PlyraBench::threadCount(state.range(0)),
                              [&](int) { return PlyraBench::secondsOf(encodeAll); });
}
BENCHMARK(BM_EncodeTenThousandMessages)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_DecodeTenThousandMessages(benchmark::State& state) {
    const PlyraBench::ThreadLimit limit(static_cast<int>(state.range(0)));
    std::vector<Frame> frames;
    // The temporary vector lives until the loop ends, so the references into it stay valid. The
    // frames are encoded here, ahead of the timed loop, to leave decoding alone in the
    // measurement.
    for (const CPqzMessage& m : messages())
        frames.push_back(encode(m));
    std::vector<std::size_t> counts(frames.size());
    const auto decodeAll = [&] {
        tbb::parallel_for(0, kMessages, [&](int i) {
            // A new message for each frame, so nothing decoded from one frame is carried into the
            // next, and the bodies share no message.
            CPqzMessage message;
            const Frame& f = frames[static_cast<std::size_t>(i)];
            message.decode(f.data(), f.size(), false);
            counts[static_cast<std::size_t>(i)] = message.paramIndexes().size();
        });
        benchmark::DoNotOptimize(counts.data());
    };
    for (auto _ : state)
        decodeAll();
    state.SetItemsProcessed(state.iterations() * kMessages);
    PlyraBench::reportScaling(state, PlyraBench::threadCount(state.range(0)),
                              [&](int) { return PlyraBench::secondsOf(decodeAll); });
}
BENCHMARK(BM_DecodeTenThousandMessages)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// One parameter of 1,400,000 octets, so the frame is that long plus its framing, and nearly all
// the cost lies in moving the value rather than in handling parameters.
Frame largeFrame() {
    CPqzMessage message;
    message.setOid(77);
    const Frame value(1400000, 0x5A);
    message.setParam(0, value.data(), static_cast<std::uint32_t>(value.size()), 12);
    return encode(message);
}

// Shared by the parser rows and the memcpy row, which are comparable only while they cut the
// octets the same way.
constexpr std::size_t kPiece = 4096;

// A 1.4 MB frame arriving in 4 KB pieces, each followed by a look for a whole frame: linear when
// the parser leaves an incomplete frame where it is.
void BM_ParserLargeFrameInPieces(benchmark::State& state) {
    const Frame frame = largeFrame();
    for (auto _ : state) {
        LibKelvra::CPqzParser parser;
        std::unique_ptr<CPqzMessage> message;
        for (std::size_t pos = 0; pos < frame.size(); pos += kPiece) {
            // The last piece is what remains, not a full 4096 octets; without the minimum the
            // append would read past the end of the frame. The large frame takes about 342 pieces.
            parser.append(frame.data() + pos, std::min(kPiece, frame.size() - pos));
            // Assigned only when a frame came out, so a later look that finds nothing cannot clear
            // the message already taken.
            if (auto next = parser.nextMessage())
                message = std::move(next);
        }
        // Guards the figure: a parser that never delivered the frame would otherwise show up as a
        // very fast one.
        if (!message)
            state.SkipWithError("the frame did not come out");
        benchmark::DoNotOptimize(message.get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
}
BENCHMARK(BM_ParserLargeFrameInPieces)->Unit(benchmark::kMillisecond);

// n small frames (one 32-bit parameter each) taken out of one append, or of 4 KB pieces as a
// socket hands them over, beside one frame carrying the same n parameters: the frames come out
// in time linear in n when the parser does not move the octets behind each frame it takes.
Frame smallFrames(std::int64_t count) {
    Frame all;
    for (std::int64_t n = 0; n < count; ++n) {
        CPqzMessage message;
        // The oid is 16 bits wide. The largest count registered is 40000, so the last oid is 39999
        // and still fits; counts above 65536 would repeat oids.
        message.setOid(static_cast<std::uint16_t>(n));
        message.setInt32(0, static_cast<std::int32_t>(n));
        const Frame frame = encode(message);
        all.insert(all.end(), frame.begin(), frame.end());
    }
    return all;
}

// Feeds the same octets in appends of at most `piece` and counts the frames that come out. With
// 10,000 octets and pieces of 4096 the appends are 4096, 4096 and 1808 long. The parser is new in
// each iteration, so no leftover octets reach the next one.
void takeSmallFrames(benchmark::State& state, std::size_t piece) {
    const Frame bytes = smallFrames(state.range(0));
    for (auto _ : state) {
        LibKelvra::CPqzParser parser;
        std::int64_t count = 0;
        for (std::size_t pos = 0; pos < bytes.size();) {
            const std::size_t length = std::min(piece, bytes.size() - pos);
            parser.append(bytes.data() + pos, length);
            pos += length;
            // Takes every whole frame before the next append. A piece may end in the middle of a
            // frame; that rest has to stay in the parser until the following piece completes it.
            while (auto message = parser.nextMessage())
                ++count;
        }
        // Checks the number of frames only, not their content or order.
        if (count != state.range(0))
            state.SkipWithError("frames went missing");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_ParserSmallFramesFromOneAppend(benchmark::State& state) {
    // The largest size_t makes the minimum in takeSmallFrames yield the whole buffer, so there is
    // exactly one append.
    takeSmallFrames(state, std::numeric_limits<std::size_t>::max());
}
BENCHMARK(BM_ParserSmallFramesFromOneAppend)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond);

void BM_ParserSmallFramesIn4KPieces(benchmark::State& state) {
    takeSmallFrames(state, kPiece);
}
// The two ends of the range are enough to see the growth: time linear in the count means the
// second row takes about 40 times as long as the first.
BENCHMARK(BM_ParserSmallFramesIn4KPieces)->Arg(1000)->Arg(40000)->Unit(benchmark::kMillisecond);

// The counterpart to the small frames: n parameters in a single frame, with the same counts as the
// one-append rows, so that rows of equal argument differ in the number of frames and not in the
// number of parameters.
void BM_ParserOneFrameOfTheSameParameters(benchmark::State& state) {
    CPqzMessage message;
    message.setOid(77);
    for (std::int64_t n = 0; n < state.range(0); ++n)
        message.setInt32(static_cast<std::uint32_t>(n), static_cast<std::int32_t>(n));
    const Frame bytes = encode(message);
    for (auto _ : state) {
        LibKelvra::CPqzParser parser;
        parser.append(bytes.data(), bytes.size());
        auto taken = parser.nextMessage();
        if (!taken)
            state.SkipWithError("the frame did not come out");
        benchmark::DoNotOptimize(taken.get());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParserOneFrameOfTheSameParameters)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond);

// The lower bound for the large frame in pieces: the same octets cut the same way, but only
// copied. The target is allocated outside the loop, so the parser's row includes its buffer
// handling while this one has no allocation in it.
void BM_MemcpyLargeFrameInPieces(benchmark::State& state) {
    const Frame frame = largeFrame();
    Frame target(frame.size());
    for (auto _ : state) {
        for (std::size_t pos = 0; pos < frame.size(); pos += kPiece)
            std::memcpy(target.data() + pos, frame.data() + pos, std::min(kPiece, frame.size() - pos));
        benchmark::DoNotOptimize(target.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
}
BENCHMARK(BM_MemcpyLargeFrameInPieces)->Unit(benchmark::kMillisecond);

void BM_Crc16(benchmark::State& state) {
    // 1 << 20 is 1,048,576 octets, long enough for the cost of the call itself to vanish beside
    // the work per octet.
    const Frame data(1 << 20, 0xA5);
    for (auto _ : state)
        benchmark::DoNotOptimize(LibKelvra::pqzCrc16(data.data(), data.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Crc16);

// Creates the application object on the first call and returns the same one afterwards.
// QCoreApplication keeps references to argc and argv, so these are static as well and must outlive
// it; as locals they would dangle once this function returned.
QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "KelvraClientApiBench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

constexpr int kRoundTrips = 1000;

/// The projector on 127.0.0.1 and a socket connected to it; `connected` is false when the
/// connection failed (the benchmark is then skipped).
struct ConnectedProjector {
    // The projector is declared before the socket, so the socket is destroyed first and the
    // projector is still there while the connection closes. The port is asked of the projector,
    // not fixed here.
    ConnectedProjector() {
        application();
        projector.tcp().setRecording(false);
        socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(projector.port()));
        // connectToHost only starts connecting; this call blocks until the connection stands,
        // fails, or 5000 ms have passed.
        connected = socket.waitForConnected(5000);
    }
    PlyraTest::FakePqzProjector projector;
    QTcpSocket socket;
    bool connected = false;
};

// 1000 requests through the transport, each waited for, in event mode (0) or synchronous mode (1).
void BM_TransportRoundTrips(benchmark::State& state) {
    ConnectedProjector peer;
    if (!peer.connected) {
        state.SkipWithError("no connection to the projector");
        return;
    }
    QTcpSocket& socket = peer.socket;
    // Declared after `peer`, so the client is destroyed before the socket it was given a pointer
    // to. Keep that order.
    CPqzClientBase client(nullptr, static_cast<std::uint8_t>(state.range(0)));
    client.setIODevice(&socket);
    for (auto _ : state) {
        for (int i = 0; i < kRoundTrips; ++i) {
            CPqzMessage request;
            request.setOid(10);
            request.setInt32(0, i);
            CPqzMessage answer;
            client.send(request, CPqzMessage::VERSION_2, false);
            // Zero is taken as success. Any other result ends the row at once, since the remaining
            // turns could each wait up to 5000 ms for nothing.
            if (client.sendAndWaitForResponse(request, answer, 5000).toInt() != 0) {
                state.SkipWithError("a request went unanswered");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kRoundTrips);
}
BENCHMARK(BM_TransportRoundTrips)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same exchange on a bare socket: the frame written, the answer's octets read back.
void BM_BareSocketRoundTrips(benchmark::State& state) {
    ConnectedProjector peer;
    if (!peer.connected) {
        state.SkipWithError("no connection to the projector");
        return;
    }
    QTcpSocket& socket = peer.socket;
    // Encoded only for its length: the loop counts octets instead of parsing, and takes the answer
    // to be a version 2 frame without parameters. If the projector answered with more, the surplus
    // would be read as the start of the next answer; with less, the wait would run into its
    // timeout.
    CPqzMessage answerShape;
    answerShape.setOid(10);
    answerShape.setSequenceNumber(1);
    const qint64 answerLength = static_cast<qint64>(encode(answerShape).size());
    for (auto _ : state) {
        for (int i = 0; i < kRoundTrips; ++i) {
            CPqzMessage request;
            request.setOid(10);
            request.setInt32(0, i);
            // Runs from 1 to 255 and then starts again at 1, never giving 0: i = 254 gives 255, i
            // = 255 gives 1, and the last turn, i = 999, gives 235.
            request.setSequenceNumber(static_cast<std::uint8_t>(1 + i % 255));
            const Frame frame = encode(request);
            socket.write(reinterpret_cast<const char*>(frame.data()), static_cast<qint64>(frame.size()));
            // write only puts the octets in Qt's buffer; flush hands over what it can to the
            // system before the wait begins.
            socket.flush();
            // An answer may arrive in several parts, so the loop goes on until all its octets are
            // there. A false from waitForReadyRead means a timeout or a failed connection.
            while (socket.bytesAvailable() < answerLength)
                if (!socket.waitForReadyRead(5000)) {
                    state.SkipWithError("a request went unanswered");
                    return;
                }
            // Takes exactly one answer out of the buffer; left there, it would satisfy the next
            // turn's condition before that turn's answer had arrived.
            benchmark::DoNotOptimize(socket.read(answerLength));
        }
    }
    state.SetItemsProcessed(state.iterations() * kRoundTrips);
}
BENCHMARK(BM_BareSocketRoundTrips)->Unit(benchmark::kMillisecond);

// --- the projector's status documents ----------------------------------------------------
// Reading a status list of 500 items and merging 500 updates into 500 cached items, with one
// thread and with all of them (each thread its own list), beside one DOM parse of the same text
// (the anchor). On all threads a row reports its efficiency beside the share-nothing ceiling,
// one thread doing every thread's list standing for one; the anchor is checked against that
// one thread as well (ParallelAnchor.h), and so is the guarded map below.

QString statusListText(int valueOffset) {
    // Ids run from 0 to 499 without gaps, which the lookup rows rely on when they ask for i % 500.
    // The offset moves the values and nothing else: with offset 1, id 7 is the integer 8 in
    // category 0, and id 4 is the string "value 5" in category 4.
    LibKelvra::CStatusList list;
    for (int id = 0; id < 500; ++id) {
        LibKelvra::CStatusItem item;
        item.setId(id);
        item.setType(id % 2 ? LibKelvra::CStatusItem::Int : LibKelvra::CStatusItem::String);
        item.setValue(id % 2 ? QVariant(id + valueOffset) : QVariant(QStringLiteral("value %1").arg(id + valueOffset)));
        item.setName(QStringLiteral("Status item %1").arg(id));
        item.setCategory(id % 7);
        list.setItem(id, item);
    }
    return list.toXml();
}

void BM_StatusListFromXml(benchmark::State& state) {
    PlyraBench::ThreadLimit limit(static_cast<int>(state.range(0)));
    const int threads = PlyraBench::threadCount(state.range(0));
    const QString text = statusListText(0);
    const auto readAll = [&] {
        // One whole list per index, so the work grows with the thread count, unlike the message
        // rows, where a fixed amount is shared out. That is why the items processed are multiplied
        // by `threads`.
        tbb::parallel_for(0, threads, [&](int) {
            LibKelvra::CStatusList list;
            list.fromXml(text);
            benchmark::DoNotOptimize(list.items().size());
        });
    };
    for (auto _ : state)
        readAll();
    state.SetItemsProcessed(state.iterations() * 500 * threads);
    PlyraBench::reportScaling(state, threads, [&](int) { return PlyraBench::secondsOf(readAll); });
}
BENCHMARK(BM_StatusListFromXml)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_StatusListUpdate(benchmark::State& state) {
    PlyraBench::ThreadLimit limit(static_cast<int>(state.range(0)));
    const int threads = PlyraBench::threadCount(state.range(0));
    // Same ids in both lists, but every value differs by the offset, so the merge has all 500
    // items to change: id 3 goes from 3 to 4.
    LibKelvra::CStatusList cache, news;
    cache.fromXml(statusListText(0));
    news.fromXml(statusListText(1));
    const auto updateAll = [&] {
        tbb::parallel_for(0, threads, [&](int) {
            // Each body updates its own copy. Updating `cache` itself would make the bodies race,
            // and from the second merge on the values would already be the new ones.
            LibKelvra::CStatusList mine = cache;  // shared until the update detaches it
            mine.update(news);
            benchmark::DoNotOptimize(mine.items().size());
        });
    };
    for (auto _ : state)
        updateAll();
    state.SetItemsProcessed(state.iterations() * 500 * threads);
    PlyraBench::reportScaling(state, threads, [&](int) { return PlyraBench::secondsOf(updateAll); });
}
BENCHMARK(BM_StatusListUpdate)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_DomSetContentOfTheStatusList(benchmark::State& state) {
    PlyraBench::ThreadLimit limit(static_cast<int>(state.range(0)));
    const int threads = PlyraBench::threadCount(state.range(0));
    const QString text = statusListText(0);
    const auto parseAll = [&] {
        tbb::parallel_for(0, threads, [&](int) {
            QDomDocument document;
            benchmark::DoNotOptimize(document.setContent(text));
        });
    };
    // There is no loop over `state` here because the state and the work are handed over together.
    // The items are set afterwards, since iterations() has to reflect the finished run.
    PlyraBench::timeAnchorRow(state, threads, parseAll);
    state.SetItemsProcessed(state.iterations() * 500 * threads);
}
BENCHMARK(BM_DomSetContentOfTheStatusList)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

/// A client without a socket whose exchange stops at the frame: `send` encodes, the wait
/// answers at once (the status list with its items when asked for it).
class FramingClient : public LibClientApi::CClientApi {
public:
    // Encodes for real and drops the frame, so a row using this client pays for building the frame
    // but not for a socket.
    void send(CPqzMessage& message, CPqzMessage::EVERSION version, bool useCrc) override {
        std::size_t length = 0;
        const auto frame = message.encode(version, useCrc, length);
        benchmark::DoNotOptimize(frame.get());
        framed += length;
    }
    // Never waits, so the third argument is ignored. Only oid 2010 gets a payload, the text in
    // statusList as parameter 0; other requests get a bare success with the answer left untouched.
    LibKelvra::CResultCode sendAndWait(CPqzMessage& request, CPqzMessage& answer, int) override {
        if (request.oid() == 2010)
            answer.setXml(0, statusList);
        return LibKelvra::CResultCode(0, "Success");
    }
    // Must be set before the first request that needs the list; a row that only uploads can leave
    // it empty.
    QString statusList;
    std::size_t framed = 0;
};

// One upload request of 1 MiB of content: Base64 and the frame.
void BM_UploadFileOneMebibyte(benchmark::State& state) {
    FramingClient client;
    const QByteArray content(1048576, 'w');
    for (auto _ : state)
        benchmark::DoNotOptimize(client.uploadFile(47, QStringLiteral("w.bin"), content).toInt());
    // Counts the octets of the content, not the longer Base64 text, so the rate compares directly
    // with the row for Qt's Base64 alone.
    state.SetBytesProcessed(state.iterations() * content.size());
}
BENCHMARK(BM_UploadFileOneMebibyte)->Unit(benchmark::kMillisecond);

// Qt's Base64 of the same content alone.
void BM_QtToBase64OneMebibyte(benchmark::State& state) {
    const QByteArray content(1048576, 'w');
    // 1,048,576 octets make 349,526 groups of three, the last one padded, and so 1,398,104
    // characters of Base64.
    for (auto _ : state)
        benchmark::DoNotOptimize(content.toBase64().size());
    state.SetBytesProcessed(state.iterations() * content.size());
}
BENCHMARK(BM_QtToBase64OneMebibyte)->Unit(benchmark::kMillisecond);

constexpr int kCacheReads = 1000;

// 1,000 status items read from the client's cache on each thread.
void BM_GetStatusItemFromTheCache(benchmark::State& state) {
    PlyraBench::ThreadLimit limit(static_cast<int>(state.range(0)));
    const int threads = PlyraBench::threadCount(state.range(0));
    FramingClient client;
    client.statusList = statusListText(0);
    LibKelvra::CStatusItem primed;
    // Done once, on one thread and ahead of the timing, so that fetching and reading the list is
    // not charged to the lookups. A failure ends the row, as the reads would otherwise measure an
    // error path.
    if (client.getStatusItem(0, &primed, true).toInt() != 0) {
        state.SkipWithError("the status list did not reach the cache");
        return;
    }
    // All bodies read through the same client, so the row shows what sharing it costs. Each goes
    // through the 500 ids twice, with an item of its own to receive the results.
    const auto readAll = [&] {
        tbb::parallel_for(0, threads, [&](int) {
            LibKelvra::CStatusItem item;
            for (int i = 0; i < kCacheReads; ++i)
                benchmark::DoNotOptimize(client.getStatusItem(i % 500, &item, true).toInt());
        });
    };
    for (auto _ : state)
        readAll();
    state.SetItemsProcessed(state.iterations() * kCacheReads * threads);
    PlyraBench::reportScaling(state, threads, [&](int) { return PlyraBench::secondsOf(readAll); });
}
BENCHMARK(BM_GetStatusItemFromTheCache)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The same reads as a bare QMap lookup under a mutex.
void BM_MutexGuardedMapLookup(benchmark::State& state) {
    PlyraBench::ThreadLimit limit(static_cast<int>(state.range(0)));
    const int threads = PlyraBench::threadCount(state.range(0));
    LibKelvra::CStatusList list;
    list.fromXml(statusListText(0));
    // Being const and read through constFind, the map is never detached or changed while the
    // bodies run.
    const QMap<int, LibKelvra::CStatusItem> map = list.items();
    std::mutex mutex;
    const auto readAll = [&] {
        tbb::parallel_for(0, threads, [&](int) {
            LibKelvra::CStatusItem item;
            for (int i = 0; i < kCacheReads; ++i) {
                // Taken anew for each lookup and held while the item is copied out, so on several
                // threads the bodies contend 1,000 times each; one lock around the whole loop
                // would hide that cost.
                std::lock_guard<std::mutex> lock(mutex);
                const auto found = map.constFind(i % 500);
                if (found != map.constEnd())
                    item = found.value();
                benchmark::DoNotOptimize(item.isValid());
            }
        });
    };
    PlyraBench::timeAnchorRow(state, threads, readAll);
    state.SetItemsProcessed(state.iterations() * kCacheReads * threads);
}
BENCHMARK(BM_MutexGuardedMapLookup)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
