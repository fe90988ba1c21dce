#include "ClientApiTestSupport.h"
#include "KelvraTestSupport.h"

#include "DeviceManager/Kelvra/clientapi/ClientApi.h"

#include <gtest/gtest.h>
#include <QSignalSpy>
#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using KelvraTest::ConnectedClient;
using KelvraTest::QtMessageRecorder;
using KelvraTest::runUntil;
using KelvraTest::statusListText;
using LibClientApi::CClientApi;
using LibKelvra::CPqzMessage;
using LibKelvra::CStatusItem;
using LibKelvra::CStatusList;
using PlyraTest::FakePqzProjector;

namespace {

FakePqzProjector::Reply listReply(const QString& xml, std::uint16_t code = 0) {
    FakePqzProjector::Reply r;
    r.resultCode = code;
    r.fill = [xml](CPqzMessage& m) { m.setXml(0, xml); };
    return r;
}

CPqzMessage pushed(std::uint16_t oid) {
    CPqzMessage message;
    message.setOid(oid);
    message.setMessageType(6);
    return message;
}

CPqzMessage pushedText(std::uint16_t oid, const QString& text) {
    CPqzMessage message = pushed(oid);
    message.setLatin1(0, text);
    return message;
}

/// Counts the client's status signals and keeps the lists they carried.
struct StatusSignals {
    explicit StatusSignals(CClientApi& client) {
        QObject::connect(&client, &CClientApi::updateStatus,
                         [this](const CStatusList& list) { lists.push_back(list); });
    }
    std::vector<CStatusList> lists;
};

}  // namespace

TEST(ClientApiStatusCache, AFreshAttachReadsTheWholeListOnceThenTheCache) {
    ConnectedClient c;
    StatusSignals signalled(c.client);
    c.projector.script(2010, listReply(statusListText({{701, 5}, {702, 6}})));
    CStatusItem item;
    EXPECT_EQ(c.client.getStatusItem(701, &item, true).toInt(), 0);
    EXPECT_EQ(item.valueInt(), 5);
    ASSERT_EQ(signalled.lists.size(), 1u);
    EXPECT_EQ(signalled.lists[0].items().keys(), (QList<int>{701, 702}));

    EXPECT_EQ(c.client.getStatusItem(702, &item, true).toInt(), 0);
    EXPECT_EQ(item.valueInt(), 6);
    const auto missing = c.client.getStatusItem(999, &item, true);
    EXPECT_EQ(missing.toInt(), 170);
    EXPECT_EQ(std::string(missing.message()), "Status item was not found.");
    EXPECT_EQ(c.projector.requests().size(), 1u);
    EXPECT_EQ(signalled.lists.size(), 1u);

    // A single read merges into the cache; a failed one still gives the cached item.
    c.projector.script(2012, listReply(statusListText({{701, 9}})));
    EXPECT_EQ(c.client.getStatusItem(701, &item, false).toInt(), 0);
    EXPECT_EQ(item.valueInt(), 9);
    EXPECT_EQ(item.name(), "item 701");
    c.projector.script(2012, listReply(statusListText({{701, 10}}), 5));
    EXPECT_EQ(c.client.getStatusItem(701, &item, false).toInt(), 5);
    EXPECT_EQ(item.valueInt(), 9);
    const auto requests = c.requests(3);
    ASSERT_EQ(requests.size(), 3u);
    CPqzMessage single = requests[1];
    QByteArray id;
    ASSERT_TRUE(single.getBytes(0, id));
    EXPECT_EQ(id.toStdString(), std::string("\xBD\x02\x00\x00", 4));

    // Attaching again signals the whole list once more.
    c.client.setIODevice(&c.socket);
    EXPECT_EQ(c.client.getStatusItem(701, &item, true).toInt(), 0);
    EXPECT_EQ(signalled.lists.size(), 2u);
    c.client.disconnected();
    EXPECT_EQ(c.client.getStatusItem(701, &item, true).toInt(), 0);
    EXPECT_EQ(signalled.lists.size(), 3u);
}

TEST(ClientApiStatusCache, CachedSignalsSendNothingAndPushedListsMergeAfterTheWait) {
    ConnectedClient c;
    StatusSignals signalled(c.client);
    EXPECT_EQ(c.client.signalCachedStatusItem(701).toInt(), 0);
    ASSERT_EQ(signalled.lists.size(), 1u);
    EXPECT_TRUE(signalled.lists[0].items().isEmpty());

    c.projector.script(2010, listReply(statusListText({{701, 5}, {702, 6}})));
    ASSERT_EQ(c.client.getStatusList(nullptr).toInt(), 0);
    signalled.lists.clear();

    // In synchronous mode the pushed list arrives inside the wait, but is handled after it.
    c.client.setSynchronousMode(LibKelvra::CPqzClientBase::SynchronousMode);
    int updates = 0;
    QObject::connect(&c.client, &CClientApi::update, [&](const CPqzMessage&) { ++updates; });
    CPqzMessage push = pushed(2011);
    push.setXml(0, statusListText({{701, 50}, {703, 7}}));
    c.projector.push(push);
    EXPECT_EQ(c.client.accessCall1003().toInt(), 0);
    EXPECT_EQ(updates, 1);
    EXPECT_TRUE(signalled.lists.empty());
    CStatusItem item;
    EXPECT_EQ(c.client.getStatusItem(701, &item, true).toInt(), 0);
    EXPECT_EQ(item.valueInt(), 5);

    ASSERT_TRUE(runUntil([&] { return !signalled.lists.empty(); }));
    EXPECT_EQ(signalled.lists[0].items().keys(), (QList<int>{701, 703}));
    EXPECT_EQ(c.client.getStatusItem(701, &item, true).toInt(), 0);
    EXPECT_EQ(item.valueInt(), 50);
    EXPECT_EQ(c.client.statusCache().items().keys(), (QList<int>{701, 702, 703}));

    signalled.lists.clear();
    EXPECT_EQ(c.client.signalCachedStatusItem(703).toInt(), 0);
    ASSERT_EQ(signalled.lists.size(), 1u);
    EXPECT_EQ(signalled.lists[0].items().keys(), QList<int>{703});
    EXPECT_EQ(c.projector.requests().size(), 2u);
}

TEST(ClientApiStatusCache, ReadersOnManyThreadsWhilePushedListsArrive) {
    ConnectedClient c;
    c.projector.script(2010, listReply(statusListText({{701, 0}, {702, 0}})));
    ASSERT_EQ(c.client.getStatusList(nullptr).toInt(), 0);
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 16; ++t)
        readers.emplace_back([&] {
            while (!stop.load()) {
                CStatusItem item;
                if (c.client.getStatusItem(701 + (reads.fetch_add(1) % 2), &item, true).toInt() != 0 ||
                    item.valueInt() < 0)
                    wrong.fetch_add(1);
            }
        });
    int handled = 0;
    QObject::connect(&c.client, &CClientApi::updateStatus, [&](const CStatusList&) { ++handled; });
    constexpr int kPushes = 200;
    for (int i = 1; i <= kPushes; ++i) {
        CPqzMessage push = pushed(2011);
        push.setXml(0, statusListText({{701, i}, {702, i}}));
        c.projector.push(push);
    }
    const bool all = runUntil([&] { return handled == kPushes; }, 60000);
    stop.store(true);
    for (auto& reader : readers)
        reader.join();
    EXPECT_TRUE(all) << handled;
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(reads.load(), 0);
    CStatusItem item;
    EXPECT_EQ(c.client.getStatusItem(702, &item, true).toInt(), 0);
    EXPECT_EQ(item.valueInt(), kPushes);
}

TEST(ClientApiUpdates, HandlersEmitWhatTheMessageCarries) {
    ConnectedClient c;
    KelvraTest::ScopedLogRecorder log;
    QtMessageRecorder debug;
    QSignalSpy serial(&c.client, &CClientApi::updateSerialApiMsg);
    QSignalSpy files(&c.client, &CClientApi::updateFile);
    QSignalSpy logs(&c.client, &CClientApi::updateLog);
    QSignalSpy updates(&c.client, &CClientApi::update);

    c.projector.push(pushedText(9001, "x"));
    CPqzMessage file = pushed(9007);
    file.setInt32(0, 47);
    file.setLatin1(1, QString::fromLatin1(QByteArray("warp\0bytes", 10).toBase64()));
    file.setLatin1(2, "../w.bin");
    c.projector.push(file);
    CPqzMessage nameless = pushed(9007);
    nameless.setInt32(0, 47);
    nameless.setLatin1(1, "AAAA");
    c.projector.push(nameless);
    c.projector.push(pushed(9012));
    c.projector.push(pushed(9000));
    CPqzMessage entry = pushed(9000);
    entry.setInt64(0, 1234567890123LL);
    entry.setLatin1(1, "fn");
    entry.setInt32(2, 12);
    entry.setInt32(3, 3);
    entry.setInt32(4, 4);
    entry.setLatin1(5, "text");
    c.projector.push(entry);
    c.projector.push(pushedText(9012, "OK"));
    ASSERT_TRUE(runUntil([&] { return serial.count() == 1; }));

    const auto entries = log.entries();
    int unhandled = 0;
    for (const auto& e : entries)
        if (e.message == "No client receive handler is registered for OID [9001].") {
            ++unhandled;
            EXPECT_EQ(e.level, 1);
            EXPECT_EQ(e.function, "LibClientApi::CClientApi::onProcessUpdateMessage");
        }
    EXPECT_EQ(unhandled, 1);
    EXPECT_EQ(updates.count(), 6);  // every message but 9001

    ASSERT_EQ(files.count(), 1);
    EXPECT_EQ(files[0][0].value<LibClientApi::EFileTypes>(), 47);
    EXPECT_EQ(files[0][1].toByteArray(), QByteArray("warp\0bytes", 10));
    EXPECT_EQ(files[0][2].toString(), "../w.bin");

    EXPECT_EQ(serial[0][0].toString(), "OK");
    EXPECT_EQ(debug.count("CCLient processMsg_UpdateSerialApiMsg"), 2);

    ASSERT_EQ(logs.count(), 2);
    const auto empty = logs[0][0].value<LibKelvra::SLogEntryData>();
    EXPECT_EQ(empty.time, 0);
    EXPECT_EQ(empty.message, "");
    const auto full = logs[1][0].value<LibKelvra::SLogEntryData>();
    EXPECT_EQ(full.time, 1234567890123LL);
    EXPECT_EQ(full.function, "fn");
    EXPECT_EQ(full.line * 100 + static_cast<int>(full.typeId) * 10 + full.level, 1234);
    EXPECT_EQ(full.message, "text");
    EXPECT_EQ(full.source, "");
}

TEST(ClientApiUpdates, DocumentUpdatesThatDoNotParseEmitNothing) {
    ConnectedClient c;
    const std::uint16_t documentOids[] = {54, 3004, 3505, 9004, 9005, 9006, 9008, 9009, 9010, 9011, 9013};
    const QMetaObject* meta = c.client.metaObject();
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (int i = 0; i < 15; ++i)
        spies.push_back(std::make_unique<QSignalSpy>(&c.client, meta->method(meta->methodOffset() + i)));
    QSignalSpy updates(&c.client, &CClientApi::update);
    for (const std::uint16_t oid : documentOids) {
        c.projector.push(pushedText(oid, "<not a document"));
        c.projector.push(pushed(oid));
    }
    CPqzMessage good = pushed(9008);
    good.setXml(0, "<?xml version=\"1.0\"?><Source><ResX>1920</ResX></Source>");
    c.projector.push(good);
    ASSERT_TRUE(runUntil([&] { return updates.count() == 2 * 11 + 1; }));
    QCoreApplication::processEvents();
    int emitted = 0;
    for (const auto& spy : spies)
        emitted += spy->count();
    EXPECT_EQ(emitted, 1);
    EXPECT_EQ(spies[4]->count(), 1);
}

// Pushed updates that the client hands to its handlers through its event loop, 16 MiB of them
// at once or a flood going on past the wait: a request's wait still ends by its time-out.
TEST(ClientApiUpdates, AWaitUnderABurstOrAFloodOfUpdatesEndsByItsTimeOut) {
    // Margins for a loaded machine; a wait that followed the flood would take its 6 s.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr int kPastTimeOutMs = 3500;
#else
    constexpr int kPastTimeOutMs = 2500;
#endif
    const std::string one = FakePqzProjector::frame(pushedText(9012, "serial"));
    std::string burst;
    while (burst.size() + one.size() <= (16u << 20))
        burst += one;
    const std::string piece = burst.substr(0, (1u << 20) / one.size() * one.size());
    struct Case {
        const char* name;
        const std::string& bytes;
        std::chrono::milliseconds duration;
    };
    const Case cases[] = {{"a 16 MiB burst", burst, std::chrono::milliseconds(0)},
                          {"a 6 s flood", piece, std::chrono::milliseconds(6000)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectedClient connected;
        QtMessageRecorder debug;
        std::size_t handled = 0;
        QObject::connect(&connected.client, &CClientApi::updateSerialApiMsg, [&](const QString&) { ++handled; });
        connected.script(1030, {0, 2, -1, nullptr, true, false});
        connected.projector.tcp().setRecording(false);
        connected.projector.flood(c.bytes, c.duration);
        QElapsedTimer clock;
        clock.start();
        connected.client.shortenWaits(1030, 1200);
        EXPECT_EQ(connected.client.setShutter(true).toInt(), 1);
        EXPECT_LE(clock.elapsed(), 1200 + kPastTimeOutMs);
        EXPECT_GT(handled, 0u);
        connected.projector.stopFlood();
    }
}

TEST(ClientApiUpdates, TenThousandPushedAtOnceAreAllHandledAndFreed) {
    ConnectedClient c;
    QtMessageRecorder debug;  // keeps the handlers' debug lines off the test's output
    int handled = 0;
    QObject::connect(&c.client, &CClientApi::updateSerialApiMsg, [&](const QString&) { ++handled; });
    const std::string one = FakePqzProjector::frame(pushedText(9012, "serial message text"));
    std::string all;
    for (int i = 0; i < 10000; ++i)
        all += one;
    // One round first, so that the lazily made parts of Qt and the socket are in the baseline.
    c.projector.tcp().send(one);
    ASSERT_TRUE(runUntil([&] { return handled == 1; }));
    const std::size_t before = KelvraTest::heapInUse();
    c.projector.tcp().send(all);
    all.clear();
    all.shrink_to_fit();
    ASSERT_TRUE(runUntil([&] { return handled == 10001; }, 60000)) << handled;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const std::size_t after = KelvraTest::heapInUse();
    EXPECT_LT(after, before + 2 * 1024 * 1024) << before << " -> " << after;
}
