#include "ClientApiTestSupport.h"
#include "KelvraTestSupport.h"

#include "DeviceManager/Kelvra/clientapi/ClientApi.h"

#include <gtest/gtest.h>
#include <QThread>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

using LibClientApi::CClientApi;
using LibKelvra::CPqzMessage;
using LibKelvra::CResultCode;
using PlyraTest::FakePqzProjector;

namespace {

thread_local CPqzMessage::EVERSION t_version = CPqzMessage::VERSION_2;
thread_local bool t_crc = false;

/// A client whose operations may be called from any thread: the exchange runs on the client's
/// thread while the caller blocks. The caller's `send` only notes its frame settings, and the
/// send and the wait go over in one hop: with two hops the client's event loop could read the
/// answer between them, before its wait is registered, and the transport would drop it. The
/// work itself goes over through a queue under a standard mutex, which the thread checker sees;
/// Qt's queued call only wakes the client's thread.
class HoppingClient : public CClientApi {
    Q_OBJECT
public:
    void send(CPqzMessage& message, CPqzMessage::EVERSION version, bool useCrc) override {
        if (QThread::currentThread() == thread()) {
            CClientApi::send(message, version, useCrc);
            return;
        }
        t_version = version;
        t_crc = useCrc;
    }

    CResultCode sendAndWait(CPqzMessage& request, CPqzMessage& answer, int timeoutMs) override {
        if (QThread::currentThread() == thread())
            return CClientApi::sendAndWait(request, answer, timeoutMs);
        const CPqzMessage::EVERSION version = t_version;
        const bool useCrc = t_crc;
        CResultCode result;
        runOnOwnThread([&] {
            CClientApi::send(request, version, useCrc);
            result = CClientApi::sendAndWait(request, answer, timeoutMs);
        });
        return result;
    }

private Q_SLOTS:
    void runJobs() {
        std::vector<std::shared_ptr<Job>> jobs;
        {
            std::lock_guard<std::mutex> lock(m_jobsMutex);
            jobs.swap(m_jobs);
        }
        for (const auto& job : jobs) {
            job->work();
            std::lock_guard<std::mutex> lock(job->mutex);
            job->finished = true;
            job->done.notify_all();
        }
    }

private:
    struct Job {
        std::function<void()> work;
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
    };

    void runOnOwnThread(std::function<void()> work) {
        auto job = std::make_shared<Job>();
        job->work = std::move(work);
        {
            std::lock_guard<std::mutex> lock(m_jobsMutex);
            m_jobs.push_back(job);
        }
        QMetaObject::invokeMethod(this, "runJobs", Qt::QueuedConnection);
        std::unique_lock<std::mutex> lock(job->mutex);
        job->done.wait(lock, [&] { return job->finished; });
    }

    std::mutex m_jobsMutex;
    std::vector<std::shared_ptr<Job>> m_jobs;  // guarded by m_jobsMutex
};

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

#include "ClientApiThreadTests.moc"
