#include "ClientApiTestSupport.h"
#include "HoppingClient.h"
#include "KelvraTestSupport.h"

#include "DeviceManager/Kelvra/clientapi/ClientApi.h"

#include <gtest/gtest.h>
#include <QThread>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

using KelvraTest::HoppingClient;
using LibClientApi::CClientApi;
using LibKelvra::CPqzMessage;
using LibKelvra::CResultCode;
using PlyraTest::FakePqzProjector;

namespace {

FakePqzProjector::Reply reply(std::function<void(CPqzMessage&)> fill) {
    FakePqzProjector::Reply r;
    r.fill = std::move(fill);
    return r;
}

}  // namespace

TEST(ClientApiThreads, OperationsFromEightThreadsEachGetTheirOwnAnswer) {
    FakePqzProjector projector;
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(projector.port()));
    ASSERT_TRUE(socket.waitForConnected(5000));
    HoppingClient client;
    client.setIODevice(&socket);
    client.setSynchronousMode(LibKelvra::CPqzClientBase::SynchronousMode);

    // Six operations of different OIDs, each answered with a value of its own.
    projector.script(1002, reply([](CPqzMessage& m) { m.setInt32(0, 100); }));
    projector.script(1006, reply([](CPqzMessage& m) { m.setInt32(0, 101); }));
    projector.script(4029, reply([](CPqzMessage& m) { m.setUInt8(0, 102); }));
    projector.script(1015, reply([](CPqzMessage& m) { m.setInt64(0, 103); }));
    projector.script(1035, reply([](CPqzMessage& m) {
                         m.setInt32(0, 1);
                         m.setLatin1(1, "v");
                         m.setInt32(2, 104);
                     }));
    projector.script(2201, reply([](CPqzMessage& m) {
                         m.setBool(0, true);
                         m.setBool(1, false);
                         m.setLatin1(2, "105");
                         m.setLatin1(3, "");
                     }));
    const std::function<qint64(CClientApi&)> operations[] = {
        [](CClientApi& c) {
            qint32 v = 0;
            return c.login("u", "p", &v).toInt() == 0 ? v : -1;
        },
        [](CClientApi& c) {
            qint32 v = 0;
            return c.accessCall1006("a", "b", &v).toInt() == 0 ? v : -1;
        },
        [](CClientApi& c) {
            quint8 v = 0;
            return c.request4029(&v).toInt() == 0 ? v : -1;
        },
        [](CClientApi& c) {
            qint64 v = 0;
            return c.backupRequest1015("t", &v).toInt() == 0 ? v : -1;
        },
        [](CClientApi& c) {
            QMap<QString, int> values;
            return c.testPatternRequest1035Kind2(&values).toInt() == 0 ? values.value("v", -1) : -1;
        },
        [](CClientApi& c) {
            bool a = false, b = true;
            QString first, second;
            return c.backupRequest2201(true, "t", &a, &b, &first, &second).toInt() == 0 ? first.toInt() : -1;
        },
    };
    constexpr int kThreads = 8;
    constexpr int kRounds = 40;
    std::atomic<int> finished{0};
    std::atomic<int> wrong{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < kThreads; ++t)
        callers.emplace_back([&, t] {
            const int index = t % 6;
            for (int round = 0; round < kRounds; ++round)
                if (operations[index](client) != 100 + index)
                    wrong.fetch_add(1);
            finished.fetch_add(1);
        });
    const bool all = KelvraTest::runUntil([&] { return finished.load() == kThreads; }, 120000);
    if (!all)
        client.setIODevice(nullptr);  // ends waits that still run, so the callers can be joined
    KelvraTest::runUntil([&] { return finished.load() == kThreads; }, 10000);
    for (auto& caller : callers)
        caller.join();
    EXPECT_TRUE(all);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(projector.requests().size(), static_cast<std::size_t>(kThreads * kRounds));
}
