#pragma once

#include "DeviceManager/Kelvra/clientapi/ClientApi.h"

#include <QThread>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace KelvraTest {

inline thread_local LibKelvra::CPqzMessage::EVERSION t_version = LibKelvra::CPqzMessage::VERSION_2;
inline thread_local bool t_crc = false;

/// A client whose operations may be called from any thread: the exchange runs on the client's
/// thread while the caller blocks. The caller's `send` only notes its frame settings, and the
/// send and the wait go over in one hop: with two hops the client's event loop could read the
/// answer between them, before its wait is registered, and the transport would drop it. The
/// work itself goes over through a queue under a standard mutex, which the thread checker sees;
/// Qt's queued call only wakes the client's thread.
class HoppingClient : public LibClientApi::CClientApi {
    Q_OBJECT
public:
    void send(LibKelvra::CPqzMessage& message, LibKelvra::CPqzMessage::EVERSION version, bool useCrc) override {
        if (QThread::currentThread() == thread()) {
            LibClientApi::CClientApi::send(message, version, useCrc);
            return;
        }
        t_version = version;
        t_crc = useCrc;
    }

    LibKelvra::CResultCode sendAndWait(LibKelvra::CPqzMessage& request, LibKelvra::CPqzMessage& answer,
                                       int timeoutMs) override {
        if (QThread::currentThread() == thread())
            return LibClientApi::CClientApi::sendAndWait(request, answer, timeoutMs);
        const LibKelvra::CPqzMessage::EVERSION version = t_version;
        const bool useCrc = t_crc;
        LibKelvra::CResultCode result;
        runOnOwnThread([&] {
            LibClientApi::CClientApi::send(request, version, useCrc);
            result = LibClientApi::CClientApi::sendAndWait(request, answer, timeoutMs);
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

}  // namespace KelvraTest
