#include "ClientApiTestSupport.h"
#include "KelvraTestSupport.h"

#include "DeviceManager/Kelvra/clientapi/ClientApi.h"
#include "DeviceManager/Kelvra/clientapi/web/TransferDeadline.h"
#include "DeviceManager/Kelvra/clientapi/web/WebDownload.h"
#include "DeviceManager/Kelvra/clientapi/web/WebUpload.h"
#include "Testing/FakeHttpUploadServer.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QFile>
#include <QHttpMultiPart>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <string>

using KelvraTest::runUntil;
using KelvraTest::ScopedLogRecorder;
using LibClientApi::CClientApi;
using PlatformTesting::FakeHttpUploadServer;

namespace {

QString urlOf(const FakeHttpUploadServer& server) {
    return QStringLiteral("http://127.0.0.1:%1").arg(server.port());
}

bool logged(const ScopedLogRecorder& log, const std::string& message) {
    const auto messages = log.messages();
    return std::find(messages.begin(), messages.end(), message) != messages.end();
}

}  // namespace

TEST(ClientApiHttpUpload, PostsLocationThenFileToTheUploadScript) {
    FakeHttpUploadServer server;
    server.setReply("/cgi-bin/post.py", "{}");
    CClientApi client;
    QByteArray data("warp\0data\r\n--x", 14);
    QBuffer buffer(&data);
    EXPECT_EQ(client.httpUploadData(urlOf(server), "warp", &buffer, "w.bin").toInt(), 0);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/cgi-bin/post.py");
    ASSERT_EQ(requests[0].parts.size(), 2u);
    EXPECT_EQ(requests[0].parts[0].name, "location");
    EXPECT_EQ(requests[0].parts[0].content, "warp");
    EXPECT_EQ(requests[0].parts[1].name, "file");
    EXPECT_EQ(requests[0].parts[1].fileName, "w.bin");
    EXPECT_EQ(requests[0].parts[1].contentType, "application/octet-stream");
    EXPECT_EQ(requests[0].parts[1].content, data.toStdString());
    EXPECT_TRUE(client.webUpload()->isFinished());
    EXPECT_FALSE(client.webUpload()->hasError());
}

TEST(ClientApiHttpUpload, FailuresGiveTheirCodesAndLogLines) {
    FakeHttpUploadServer server;  // "/cgi-bin/post.py" unscripted: the server answers 404
    const std::string notStarted = "Error in starting the upload of file: w.bin";
    const std::string failed = "Error in uploading the file: w.bin";
    QByteArray data("x");
    {
        SCOPED_TRACE("a device that does not open");
        ScopedLogRecorder log;
        CClientApi client;
        QFile missing(QStringLiteral("/nonexistent/folder/w.bin"));
        EXPECT_EQ(client.httpUploadData(urlOf(server), "warp", &missing, "w.bin").toInt(), 301);
        EXPECT_TRUE(logged(log, notStarted));
    }
    {
        SCOPED_TRACE("a server error");
        ScopedLogRecorder log;
        KelvraTest::QtMessageRecorder debug;
        CClientApi client;
        QBuffer buffer(&data);
        EXPECT_EQ(client.httpUploadData(urlOf(server), "warp", &buffer, "w.bin").toInt(), 300);
        EXPECT_TRUE(logged(log, failed));
        EXPECT_TRUE(client.webUpload()->hasError());
        EXPECT_EQ(server.requests().size(), 1u);
    }
    {
        SCOPED_TRACE("a stalled server");
        server.setStall(true);
        KelvraTest::QtMessageRecorder debug;
        CClientApi client;
        client.webUpload()->setTransferTimeout(100);
        QBuffer buffer(&data);
        EXPECT_EQ(client.httpUploadData(urlOf(server), "warp", &buffer, "w.bin").toInt(), 300);
        server.setStall(false);
    }
    server.clearRequests();
    const char* const unsafeNames[] = {"a\"b", "a\rb", "a\nContent-Type: text/html"};
    for (const char* name : unsafeNames) {
        SCOPED_TRACE(name);
        CClientApi client;
        QBuffer buffer(&data);
        EXPECT_EQ(client.httpUploadData(urlOf(server), "warp", &buffer, QString::fromLatin1(name)).toInt(), 301);
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST(ClientApiHttpUpload, ManyLargeUploadsLeaveMemoryFlat) {
    FakeHttpUploadServer server;
    server.setReply("/cgi-bin/post.py", "{}");
    CClientApi client;
    QByteArray data(1024 * 1024, 'w');
    auto uploadOnce = [&] {
        QBuffer buffer(&data);
        const int code = client.httpUploadData(urlOf(server), "warp", &buffer, "w.bin").toInt();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        server.clearRequests();
        return code;
    };
    ASSERT_EQ(uploadOnce(), 0);
    const std::size_t before = KelvraTest::heapInUse();
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(uploadOnce(), 0) << i;
    const std::size_t after = KelvraTest::heapInUse();
    EXPECT_LT(after, before + 8 * 1024 * 1024) << before << " -> " << after;
    // Each body went with its reply; none stays with the long-lived upload object.
    EXPECT_TRUE(client.webUpload()->findChildren<QHttpMultiPart*>().isEmpty());
}

TEST(ClientApiHttpDownload, WritesTheFileOrLeavesNone) {
    FakeHttpUploadServer server;
    const std::string content(300000, 'd');
    server.serveFile("/files/w.bin", content);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    LibClientApi::CWebDownload download;
    QSignalSpy finished(&download, &LibClientApi::CWebDownload::finished);

    const QString good = dir.filePath("good.bin");
    ASSERT_TRUE(download.download(urlOf(server) + "/files/w.bin", good));
    EXPECT_FALSE(download.wasSuccessful());
    EXPECT_FALSE(download.isFinished());
    EXPECT_FALSE(download.download(urlOf(server) + "/files/w.bin", dir.filePath("second.bin")));
    ASSERT_TRUE(runUntil([&] { return finished.count() == 1; }));
    EXPECT_TRUE(finished[0][0].toBool());
    EXPECT_TRUE(download.wasSuccessful());
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), content);

    const QString bad = dir.filePath("bad.bin");
    ASSERT_TRUE(download.download(urlOf(server) + "/files/missing.bin", bad));
    ASSERT_TRUE(runUntil([&] { return finished.count() == 2; }));
    EXPECT_FALSE(finished[1][0].toBool());
    EXPECT_FALSE(download.wasSuccessful());
    EXPECT_FALSE(QFile::exists(bad));

    EXPECT_FALSE(download.download(urlOf(server) + "/files/w.bin", dir.filePath("no/such/folder.bin")));
}

TEST(ClientApiHttpDownload, ALargeDownloadIsWrittenAsItArrives) {
    FakeHttpUploadServer server;
    constexpr std::size_t kSize = 100u * 1024 * 1024;
    server.serveFile("/big.bin", std::string(kSize, 'b'));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    LibClientApi::CWebDownload download;
    const QString path = dir.filePath("big.bin");
    bool done = false;
    qint64 held = 0;  // the most received but not yet on disk
    QObject::connect(&download, &LibClientApi::CWebDownload::finished, [&](bool) { done = true; });
    QObject::connect(&download, &LibClientApi::CWebDownload::downloadProgress,
                     [&](qint64 received, qint64) { held = std::max(held, received - QFileInfo(path).size()); });
    ASSERT_TRUE(download.download(urlOf(server) + "/big.bin", path));
    ASSERT_TRUE(runUntil([&] { return done; }, 120000));
    EXPECT_TRUE(download.wasSuccessful());
    EXPECT_EQ(QFileInfo(path).size(), static_cast<qint64>(kSize));
    EXPECT_LT(held, 24 * 1024 * 1024);
}

struct DeadlineCase {
    qint64 bytes;
    int baseMs, msPerMiB, expectedMs;
};

TEST(WebTransferDeadline, IsTheBasePlusTimePerMiBOfPayload) {
    constexpr qint64 kMiB = 1024 * 1024;
    const DeadlineCase cases[] = {
        {0, 60000, 8000, 60000},
        {kMiB, 60000, 8000, 68000},
        {kMiB / 2, 2000, 8000, 6000},
        {kMiB + 4, 1000, 1000, 2000},  // parts of a millisecond round down
        {-5, 2000, 8000, 2000},
        {kMiB, -3, -8, 0},
        {std::numeric_limits<qint64>::max(), 0, 1, std::numeric_limits<int>::max()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bytes) + " bytes at " + std::to_string(c.msPerMiB) + " ms per MiB");
        LibClientApi::TransferDeadline deadline;
        deadline.baseMs = c.baseMs;
        deadline.msPerMiB = c.msPerMiB;
        EXPECT_EQ(deadline.allowedMs(c.bytes), c.expectedMs);
    }
    const LibClientApi::TransferDeadline defaults;
    EXPECT_EQ(defaults.allowedMs(0), 60000);
    EXPECT_EQ(LibClientApi::CWebUpload().deadline().allowedMs(kMiB), 68000);
    EXPECT_EQ(LibClientApi::CWebDownload().deadline().allowedMs(kMiB), 68000);
}

namespace {

// The process's resident memory (0 under the sanitizers, whose quarantine keeps freed memory
// resident). The network layer buffers on a thread and in an arena of its own, which the
// allocator's statistics of the main arena would not see.
std::size_t residentBytes() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return 0;
#else
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? static_cast<std::size_t>(fields[1].toULongLong()) * sysconf(_SC_PAGESIZE) : 0;
#endif
}

// The most resident memory while it lives, sampled on the thread's event loop.
class PeakMemory {
public:
    PeakMemory() : m_before(residentBytes()), m_peak(m_before) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_peak = std::max(m_peak, residentBytes()); });
        m_timer.start(5);
    }
    std::size_t growth() {
        m_peak = std::max(m_peak, residentBytes());
        return m_peak - m_before;
    }

private:
    QTimer m_timer;
    std::size_t m_before;
    std::size_t m_peak;
};

constexpr std::size_t kMemoryBound = 64u * 1024 * 1024;

struct RefusedTransferCase {
    const char* name;
    std::function<void(FakeHttpUploadServer&)> arrange;
    QString reason;  // what errorString holds, in part
};

}  // namespace

// Every reply below would be taken for success by a transfer that reads only what finished.
TEST(ClientApiHttpUpload, ARedirectAnErrorStatusOrABodyThatLiesOrNeverEndsFailsTheUpload) {
    const std::string path = "/cgi-bin/post.py";
    const RefusedTransferCase cases[] = {
        {"302", [&](FakeHttpUploadServer& s) { s.setRedirect(path, "/cgi-bin/elsewhere"); },
         "/cgi-bin/post.py answered HTTP status 302 Found"},
        {"404", [&](FakeHttpUploadServer& s) { s.setReply(path, "{}", 404); }, "answered HTTP status 404 Error"},
        {"500", [&](FakeHttpUploadServer& s) { s.setReply(path, "{}", 500); }, "answered HTTP status 500 Error"},
        {"short body",
         [&](FakeHttpUploadServer& s) {
             s.setReply(path, "{}");
             s.setReplyShape(FakeHttpUploadServer::ReplyShape::Short);
         },
         "The connection closed after 2 of the 1002 bytes the reply announced"},
        {"endless body",
         [&](FakeHttpUploadServer& s) {
             s.setReply(path, "{}");
             s.setReplyShape(FakeHttpUploadServer::ReplyShape::Endless);
         },
         "The upload's reply passed 1048576 bytes"},
    };
    QByteArray data(1000, 'w');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpUploadServer server;
        c.arrange(server);
        KelvraTest::QtMessageRecorder debug;
        ScopedLogRecorder log;
        CClientApi client;
        QSignalSpy errors(client.webUpload(), &LibClientApi::CWebUpload::error);
        QBuffer buffer(&data);
        PeakMemory memory;
        EXPECT_EQ(client.httpUploadData(urlOf(server), "warp", &buffer, "w.bin").toInt(), 300);
        EXPECT_LT(memory.growth(), kMemoryBound);
        EXPECT_TRUE(client.webUpload()->hasError());
        EXPECT_TRUE(client.webUpload()->errorString().contains(c.reason))
            << client.webUpload()->errorString().toStdString();
        ASSERT_EQ(errors.count(), 1);
        EXPECT_EQ(errors[0][1].toString().toStdString(), client.webUpload()->errorString().toStdString());
        EXPECT_TRUE(logged(log, "Upload failure: " + client.webUpload()->errorString().toStdString()));
    }
}

TEST(ClientApiHttpDownload, ARedirectAnErrorStatusOrABodyThatLiesOrPassesTheCapFailsAndLeavesNoFile) {
    constexpr qint64 kCap = 8 * 1024 * 1024;
    const std::string content(300000, 'd');
    const RefusedTransferCase cases[] = {
        {"302", [](FakeHttpUploadServer& s) { s.setRedirect("/f", "/g"); }, "/f answered HTTP status 302 Found"},
        {"404", [](FakeHttpUploadServer&) {}, "/f answered HTTP status 404 Error"},
        {"500", [](FakeHttpUploadServer& s) { s.setReply("/f", "{}", 500); }, "/f answered HTTP status 500 Error"},
        {"short body",
         [&](FakeHttpUploadServer& s) {
             s.serveFile("/f", content);
             s.setReplyShape(FakeHttpUploadServer::ReplyShape::Short);
         },
         "The connection closed after 300000 of the 301000 bytes the reply announced"},
        {"endless body",
         [&](FakeHttpUploadServer& s) {
             s.serveFile("/f", content);
             s.setReplyShape(FakeHttpUploadServer::ReplyShape::Endless);
         },
         "The download passed its cap of 8388608 bytes"},
        {"announced past the cap", [](FakeHttpUploadServer& s) { s.serveFile("/f", std::string(kCap + 1, 'd')); },
         "The download announces 8388609 bytes, more than its cap of 8388608"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpUploadServer server;
        c.arrange(server);
        LibClientApi::CWebDownload download;
        download.setMaxBytes(kCap);
        QSignalSpy finished(&download, &LibClientApi::CWebDownload::finished);
        QSignalSpy errors(&download, &LibClientApi::CWebDownload::error);
        const QString path = dir.filePath("f.bin");
        PeakMemory memory;
        ASSERT_TRUE(download.download(urlOf(server) + "/f", path));
        ASSERT_TRUE(runUntil([&] { return finished.count() == 1; }));
        EXPECT_LT(memory.growth(), kMemoryBound);
        EXPECT_FALSE(finished[0][0].toBool());
        EXPECT_FALSE(download.wasSuccessful());
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_TRUE(download.errorString().contains(c.reason)) << download.errorString().toStdString();
        ASSERT_EQ(errors.count(), 1);
        EXPECT_EQ(errors[0][1].toString().toStdString(), download.errorString().toStdString());
    }
}

// One of the few tests on a real limit, as the limit is what is under test.
TEST(ClientApiHttpDownload, ASilentServerFailsTheDownloadByItsTimeOut) {
    FakeHttpUploadServer server;
    server.serveFile("/f", "data");
    server.setStall(true);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    LibClientApi::CWebDownload download;
    download.setTransferTimeout(1000);
    QSignalSpy finished(&download, &LibClientApi::CWebDownload::finished);
    const QString path = dir.filePath("f.bin");
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(download.download(urlOf(server) + "/f", path));
    ASSERT_TRUE(runUntil([&] { return finished.count() == 1; }, 2000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
    EXPECT_FALSE(finished[0][0].toBool());
    EXPECT_EQ(download.errorString().toStdString(), "The download moved no byte for 1000 ms");
    EXPECT_FALSE(QFile::exists(path));
}

// On a real deadline, as the deadline is under test: a byte every 100 ms never passes the stall
// limit (1 s), the deadline (2 s) ends each transfer.
TEST(ClientApiHttpTransfers, ADripFailsEachTransferByItsDeadline) {
    const auto within = std::chrono::milliseconds(3000);
    {
        SCOPED_TRACE("upload");
        FakeHttpUploadServer server;
        server.setReply("/cgi-bin/post.py", "{}" + std::string(100, ' '));  // 10 s of drip
        server.setReplyShape(FakeHttpUploadServer::ReplyShape::Drip);
        KelvraTest::QtMessageRecorder debug;
        CClientApi client;
        client.webUpload()->setTransferTimeout(1000);
        // 1 s, and 1 s for the MiB sent: the deadline grows with the payload.
        client.webUpload()->setDeadline({1000, 1000});
        QByteArray data(1024 * 1024, 'w');
        QBuffer buffer(&data);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(client.httpUploadData(urlOf(server), "warp", &buffer, "w.bin").toInt(), 300);
        EXPECT_LT(std::chrono::steady_clock::now() - start, within);
        EXPECT_EQ(client.webUpload()->errorString().toStdString(),
                  "The upload took longer than its deadline of 2000 ms");
    }
    {
        SCOPED_TRACE("download");
        FakeHttpUploadServer server;
        server.serveFile("/f", std::string(100, 'd'));  // 10 s of drip
        server.setReplyShape(FakeHttpUploadServer::ReplyShape::Drip);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        LibClientApi::CWebDownload download;
        download.setTransferTimeout(1000);
        download.setDeadline({2000, 0});
        QSignalSpy finished(&download, &LibClientApi::CWebDownload::finished);
        const QString path = dir.filePath("f.bin");
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(download.download(urlOf(server) + "/f", path));
        ASSERT_TRUE(runUntil([&] { return finished.count() == 1; }, 3000));
        EXPECT_LT(std::chrono::steady_clock::now() - start, within);
        EXPECT_FALSE(finished[0][0].toBool());
        EXPECT_EQ(download.errorString().toStdString(), "The download took longer than its deadline of 2000 ms");
        EXPECT_FALSE(QFile::exists(path));
    }
}
