#include "ClientApiTestSupport.h"
#include "KelvraTestSupport.h"

#include "DeviceManager/Kelvra/clientapi/ClientApi.h"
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
#include <algorithm>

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
