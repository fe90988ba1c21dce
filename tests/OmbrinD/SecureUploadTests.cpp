// Uploads to web-service projectors (a PNG body over verified HTTPS) and downloads by GET,
// against the fake projector's HTTP side on loopback.
#include "DeviceManager/Ombrin/transfer/CurlFunctions.h"
#include "DeviceManager/Ombrin/transfer/HttpStatusException.h"
#include "DeviceManager/Ombrin/transfer/UploadInfo.h"

#include "Common/Utf.h"
#include "Communicator/DeviceException.h"
#include "DeviceFixtures.h"
#include "TestCertificates.h"
#include "TestSettings.h"
#include "Testing/FakeHttpUploadServer.h"
#include <gtest/gtest.h>
#include <log4cxx/logger.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <string>
#include <vector>

using Halvane::Device::UploadInfo;
using OmbrinTest::deviceExceptionOf;
using PlatformTesting::FakeHttpUploadServer;

namespace {

// Every byte value once, then a PNG signature.
std::string pngBytes() {
    // The eight signature bytes come first and the 256 values follow, 264 bytes in all. The
    // literal holds no zero byte, so building the string from it drops nothing.
    std::string bytes = "\x89PNG\r\n\x1a\n";
    // The zero byte lands at index 8: code that took the body for a C string would stop after the
    // signature, and the size and content checks would show it.
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

// While it lives, transfers to host:port reach the fake, and HTTPS trusts `authorityFile`.
class Route {
public:
    Route(const std::string& host, int port, const std::string& authorityFile) {
        CurlFunctions::setConnectTo({host + ":" + std::to_string(port) + ":127.0.0.1:" + std::to_string(port)});
        CurlFunctions::setCertificateAuthorityFile(authorityFile);
    }
    // Both settings are static on CurlFunctions, so they hold for the whole process. They go back
    // to empty, not to earlier values, so two routes must not overlap. The tests declare the route
    // after its server, so the mapping goes before the server does.
    ~Route() {
        CurlFunctions::setConnectTo({});
        CurlFunctions::setCertificateAuthorityFile(std::string());
    }
    // A copy's destructor would clear the mapping and the authority while the first route still
    // counts on them.
    Route(const Route&) = delete;
    Route& operator=(const Route&) = delete;
};

// One test authority for the suite, its certificate in a file, and servers it signed.
class SecureUpload : public ::testing::Test {
protected:
    // Runs once for each suite name. The alias SecureUploadStress below gives this class a second
    // suite, which gets a new authority and directory. A failed ASSERT only leaves this function.
    static void SetUpTestSuite() {
        s_certificates = std::make_unique<PlyraTest::TestCertificates>();
        s_dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(s_dir->isValid());
        // The file closes, and with that its buffered bytes are written, when `file` goes out of
        // scope here. Only the path is kept, so it is good just as long as `s_dir` lives.
        QFile file(s_dir->filePath(QStringLiteral("authority.pem")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(s_certificates->authorityPem());
        s_authorityFile = file.fileName().toStdString();
    }
    // Dropping the QTemporaryDir deletes the directory and the certificate in it;
    // `s_authorityFile` then names a file that is gone until the next suite's setup writes
    // another.
    static void TearDownTestSuite() {
        s_dir.reset();
        s_certificates.reset();
    }

    // The name goes into the certificate. It has to equal the host of the URL for verification to
    // pass, so a test gets a name mismatch by asking for any other name.
    static FakeHttpUploadServer::TlsIdentity identityFor(const std::string& name) {
        const auto server = s_certificates->serverFor(name);
        return {server.certificatePem.toStdString(), server.keyPem.toStdString()};
    }

    // A web-service projector's service location on the fake.
    static UploadInfo webServiceUpload(int port) {
        UploadInfo info;
        // The host field carries the port and the service path as well, not a bare name. The
        // extension does not show in the posted path, only in error messages, as in "blendB.PNG".
        info.host = "localhost:" + std::to_string(port) + "/api/sceneId/S1/projectorId/P7";
        info.remotePath = "/cgi-bin/upload.cgi";
        info.remoteFileType = "blendB";
        info.remoteFileExtension = ".PNG";
        return info;
    }
    // The path the fake must see for webServiceUpload(): the path part of `host`, then
    // `remotePath`, a slash and `remoteFileType`. Change one and the other has to follow, or the
    // replies set here are never asked for.
    static constexpr const char* kPostPath = "/api/sceneId/S1/projectorId/P7/cgi-bin/upload.cgi/blendB";

    static std::unique_ptr<PlyraTest::TestCertificates> s_certificates;
    static std::unique_ptr<QTemporaryDir> s_dir;
    static std::string s_authorityFile;
};

std::unique_ptr<PlyraTest::TestCertificates> SecureUpload::s_certificates;
std::unique_ptr<QTemporaryDir> SecureUpload::s_dir;
std::string SecureUpload::s_authorityFile;

}  // namespace

TEST_F(SecureUpload, AWebServiceHostTakesThePngPostAndItsToken) {
    FakeHttpUploadServer server("127.0.0.1", identityFor("localhost"));
    server.setReply(kPostPath, "{\"result\": 0, \"token\": \"abc\"}");
    const Route route("localhost", server.port(), s_authorityFile);
    const std::string bytes = pngBytes();
    const UploadInfo info = webServiceUpload(server.port());

    // The two calls post alike but answer differently: uploadData takes the token out of the
    // reply, httpPostImagePngQXR hands back the reply's text as it came. Both take a null logger.
    EXPECT_EQ(CurlFunctions::uploadData(info, bytes.data(), bytes.size(), log4cxx::LoggerPtr()).value(), "abc");
    EXPECT_EQ(CurlFunctions::httpPostImagePngQXR(info, bytes.data(), bytes.size(), log4cxx::LoggerPtr()),
              "{\"result\": 0, \"token\": \"abc\"}");

    const auto requests = server.requests();
    // Fatal, as the loop below would pass without checking anything if no request had arrived.
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, kPostPath);
        EXPECT_EQ(request.headers.at("host"), "localhost:" + std::to_string(server.port()));
        EXPECT_EQ(request.headers.at("content-type"), "image/png");
        // The length is announced up front, 264 here, and the body is the bare PNG bytes: no form
        // parts around it.
        EXPECT_EQ(request.headers.at("content-length"), std::to_string(bytes.size()));
        EXPECT_EQ(request.body, bytes);
        EXPECT_TRUE(request.parts.empty());
    }
}

// One way for an upload to be refused. `certifiedName` and `trustTestAuthority` decide whether the
// TLS handshake passes, `arrange` what a server that passed it answers.
struct RefusedCase {
    const char* name;
    const char* certifiedName;  // the name the server's certificate holds
    bool trustTestAuthority;
    // Runs after the good reply is set, so it can replace that reply.
    std::function<void(FakeHttpUploadServer&)> arrange;
    const char* reason;  // what the message names after the upload's target, in part
    // 0 when the handshake fails, since no request may leave before the server is verified; 1 when
    // the server's own answer is the cause.
    size_t requestsSeen;
};

// Without the test authority, with a certificate for another name, when the server points
// elsewhere or answers an error, the upload raises naming the cause, though the reply holds a
// token.
TEST_F(SecureUpload, AnUnverifiedServerARedirectOrAnErrorStatusRaisesNamingIt) {
    OmbrinTest::TestSettings settings;
    settings.set("ombrinHttpStallTimeoutMs", 2000);
    // A callable that does nothing, because calling an empty std::function would throw.
    const auto none = [](FakeHttpUploadServer&) {};
    // The two certificate reasons are pieces of the TLS layer's wording, hence the match in part.
    // In the redirect case the count of 1 also shows that the upload did not go on to the new
    // location, which would have been a second request.
    const RefusedCase cases[] = {
        {"system store only", "localhost", false, none, "SSL certificate problem", 0},
        {"another name", "projector.invalid", true, none, "certificate subject name", 0},
        {"redirect", "localhost", true,
         [](FakeHttpUploadServer& s) { s.setRedirect(kPostPath, "/cgi-bin/upload.cgi"); }, "HTTP status 302", 1},
        {"server error", "localhost", true,
         [](FakeHttpUploadServer& s) { s.setReply(kPostPath, "{\"token\": \"abc\"}", 500); }, "HTTP status 500", 1},
    };
    const std::string bytes = pngBytes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpUploadServer server("127.0.0.1", identityFor(c.certifiedName));
        server.setReply(kPostPath, "{\"token\": \"abc\"}");
        c.arrange(server);
        // Made anew for each case and gone before that case's server, so no mapping or trusted
        // authority carries over to the next.
        const Route route("localhost", server.port(), c.trustTestAuthority ? s_authorityFile : std::string());
        const UploadInfo info = webServiceUpload(server.port());
        const std::string message =
            deviceExceptionOf([&] { CurlFunctions::uploadData(info, bytes.data(), bytes.size(), nullptr); });
        const std::string start = "Upload failed to " + info.absRemotePath() + " for blendB.PNG: ";
        // substr() cuts at the end of a shorter message, so a wrong or empty one fails the
        // comparison instead of throwing.
        EXPECT_EQ(message.substr(0, start.size()), start) << message;
        // The search starts behind the prefix, so text in the target's address cannot pass for the
        // reason.
        EXPECT_NE(message.find(c.reason, start.size()), std::string::npos) << message;
        EXPECT_EQ(server.requests().size(), c.requestsSeen);
    }
}

// On a real deadline, as the deadline is under test: a byte every 100 ms never passes the stall
// limit (1 s), the deadline (2 s) ends the post.
TEST_F(SecureUpload, ADrippedReplyFailsThePostByItsDeadline) {
    OmbrinTest::TestSettings settings;
    settings.set("ombrinHttpStallTimeoutMs", 1000);
    settings.set("ombrinHttpDeadlineBaseMs", 2000);
    // With nothing added per MiB the deadline is the base alone, 2000 ms whatever the size, which
    // the expected message spells out.
    settings.set("ombrinHttpDeadlineMsPerMiB", 0);
    FakeHttpUploadServer server("127.0.0.1", identityFor("localhost"));
    // The JSON is 16 bytes and would be through in 1.6 s, inside the deadline. The 100 spaces
    // bring the body to 116 bytes, or 11.6 s, so the post must fail although the token came in
    // time.
    server.setReply(kPostPath, "{\"token\": \"abc\"}" + std::string(100, ' '));  // 12 s of drip
    server.setReplyShape(FakeHttpUploadServer::ReplyShape::Drip);
    const Route route("localhost", server.port(), s_authorityFile);
    const std::string bytes = pngBytes();
    const UploadInfo info = webServiceUpload(server.port());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(deviceExceptionOf([&] { CurlFunctions::httpPostImagePngQXR(info, bytes.data(), bytes.size(), nullptr); }),
              "Upload failed to " + info.absRemotePath() +
                  " for blendB.PNG: the transfer took longer than its deadline of 2000 ms");
    // One second of slack over the deadline for a slow machine, still far below the time the whole
    // reply takes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
}

TEST_F(SecureUpload, AnEmptyBodyIsPostedEmpty) {
    FakeHttpUploadServer server("127.0.0.1", identityFor("localhost"));
    server.setReply(kPostPath, "{\"token\":\"e\"}");
    const Route route("localhost", server.port(), s_authorityFile);
    // A null pointer is a valid body when the size is 0. The post still goes out, with an explicit
    // length of 0, and its token is read as usual.
    EXPECT_EQ(CurlFunctions::uploadData(webServiceUpload(server.port()), nullptr, 0, nullptr).value(), "e");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].headers.at("content-length"), "0");
    EXPECT_TRUE(requests[0].body.empty());
}

using SecureUploadStress = SecureUpload;

// HTTPS posts and plain downloads on four threads at once, each reading the mapping and the
// authority file as it starts.
TEST_F(SecureUploadStress, PostsAndDownloadsOnFourThreadsAtOnce) {
    // No reply is set on this fake: the checks at the end count on a different token for each
    // post.
    FakeHttpUploadServer secure("127.0.0.1", identityFor("localhost"));
    FakeHttpUploadServer plain;
    const std::string file = pngBytes() + pngBytes();
    plain.serveFile("/warp", file);
    const Route route("localhost", secure.port(), s_authorityFile);
    const UploadInfo info = webServiceUpload(secure.port());
    const std::string url = "http://127.0.0.1:" + std::to_string(plain.port()) + "/warp";
    constexpr int kThreads = 4;
    constexpr int kRounds = 4;
    // Both vectors have their full size before the threads start, and each thread touches only its
    // own element, so no lock is needed. Elements of a vector<bool> could share a byte and would
    // race.
    std::vector<std::vector<std::string>> tokens(kThreads);
    std::vector<int> goodDownloads(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // `t` is copied, as the loop goes on changing it; what is captured by reference outlives
        // the joins below.
        threads.emplace_back([&, t] {
            // Bodies of 264 to 267 bytes, a different length for each thread.
            const std::string bytes = pngBytes() + std::string(static_cast<size_t>(t), 'x');
            for (int i = 0; i < kRounds; ++i) {
                // An exception leaving a thread's function would end the whole process, so a
                // failed upload is noted as an empty token and found after the joins.
                try {
                    tokens[t].push_back(CurlFunctions::uploadData(info, bytes.data(), bytes.size(), nullptr).value());
                } catch (const DeviceException&) {
                    tokens[t].push_back(std::string());
                }
                const std::vector<char> got = CurlFunctions::loadFileFromProjector(url.c_str());
                goodDownloads[t] += std::string(got.begin(), got.end()) == file ? 1 : 0;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    std::set<std::string> distinct;
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(goodDownloads[t], kRounds);
        distinct.insert(tokens[t].begin(), tokens[t].end());
    }
    // 4 threads by 4 rounds make 16 tokens. One token answered to two posts would leave 15.
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads * kRounds));
    // Needed besides the size: 15 good tokens and a single failure also make 16 distinct entries,
    // the empty one among them.
    EXPECT_EQ(distinct.count(std::string()), 0u);
}

// An empty or null address is not an error: the answer is an empty vector, whereas a transfer that
// fails raises.
TEST(CurlFunctionsDownload, AnEmptyUrlAnswersNothingWithoutATransfer) {
    EXPECT_TRUE(CurlFunctions::loadFileFromProjector("").empty());
    EXPECT_TRUE(CurlFunctions::loadFileFromProjector(nullptr).empty());
}

TEST(CurlFunctionsDownload, AnswersTheServedBytes) {
    // Zero bytes in the middle and inside each block, 531 bytes in all, so only an answer that
    // goes by length compares equal.
    const std::string file = pngBytes() + std::string(3, '\0') + pngBytes();
    // An empty file is a success as well, so an empty answer alone does not tell a caller that
    // something failed.
    const std::pair<const char*, std::string> served[] = {{"/warp", file}, {"/blendW", ""}};
    for (const auto& s : served) {
        SCOPED_TRACE(s.first);
        FakeHttpUploadServer server;
        server.serveFile(s.first, s.second);
        const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + s.first;
        const std::vector<char> bytes = CurlFunctions::loadFileFromProjector(url.c_str());
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), s.second);
    }
}

struct DownloadFailureCase {
    const char* name;
    std::function<void(FakeHttpUploadServer&)> arrange;
    const char* reason;  // what the message names after the address, exactly or in part
    // False where the reason is only a piece of a longer text.
    bool exact;
    long status;  // of the HttpStatusException; 0 for a failure of another kind
};

// The error pages carry bytes that would read as a file: only the status tells them apart. The
// stall limit is short only where the stall is under test: moving 64 MiB may pause a while.
TEST(CurlFunctionsDownload, AFailedTransferOrAStatusOutside2xxRaisesNamingIt) {
    // Declared before `cases`, like `file`, because some of the lambdas hold references to them.
    OmbrinTest::TestSettings settings;
    settings.set("ombrinHttpConnectTimeoutMs", 1000);
    const std::string file = pngBytes();
    const DownloadFailureCase cases[] = {
        {"not served", [](FakeHttpUploadServer&) {}, "HTTP status 404", true, 404},
        {"404 page", [&](FakeHttpUploadServer& s) { s.setReply("/warp", file, 404); }, "HTTP status 404", true, 404},
        {"500 page", [&](FakeHttpUploadServer& s) { s.setReply("/warp", file, 500); }, "HTTP status 500", true, 500},
        {"302", [](FakeHttpUploadServer& s) { s.setRedirect("/warp", "/blendW"); }, "HTTP status 302", true, 302},
        {"fake killed", [](FakeHttpUploadServer& s) { s.kill(); }, "connect", false, 0},
        {"fake stalls",
         [&](FakeHttpUploadServer& s) {
             // Lowers the limit for this case only; the loop puts 10000 back before the next one
             // is arranged.
             s.serveFile("/warp", file);
             s.setStall(true);
             settings.set("ombrinHttpStallTimeoutMs", 200);
         },
         "no byte moved for 200 ms", true, 0},
        {"beyond the limit",
         [](FakeHttpUploadServer& s) { s.serveFile("/warp", std::string(CurlFunctions::kMaxResponseBytes + 1, 'w')); },
         "the reply passed 67108864 bytes", true, 0},
        {"endless",
         [&](FakeHttpUploadServer& s) {
             // The file is just 264 bytes; it is the reply shape that carries the reply past the
             // limit of 64 * 1048576 bytes. The case above serves one byte more than the limit,
             // the smallest file that has to fail.
             s.serveFile("/warp", file);
             s.setReplyShape(FakeHttpUploadServer::ReplyShape::Endless);
         },
         "the reply passed 67108864 bytes", true, 0},
        {"short",
         [&](FakeHttpUploadServer& s) {
             // A reply that ends before its announced length has to raise, not come back as a
             // shorter file.
             s.serveFile("/warp", file);
             s.setReplyShape(FakeHttpUploadServer::ReplyShape::Short);
         },
         "1000 bytes remaining", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to come before arrange(), which may set a limit of its own.
        settings.set("ombrinHttpStallTimeoutMs", 10000);
        FakeHttpUploadServer server;
        c.arrange(server);
        // The port is asked for after arrange(), so it must still be known once the fake is
        // killed.
        const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/warp";
        std::string message;
        long status = 0;
        // The more particular handler stands first: one for a base class ahead of it would take
        // the exception and leave `status` at 0, failing the four status cases.
        try {
            CurlFunctions::loadFileFromProjector(url.c_str());
            ADD_FAILURE() << "the download passed";
        } catch (const Ombrin::HttpStatusException& e) {
            message = Common::wideToUtf8(e.getMessage());
            status = e.status();
        } catch (const DeviceException& e) {
            message = Common::wideToUtf8(e.getMessage());
        }
        EXPECT_EQ(status, c.status);
        const std::string start = "Download failed from " + url + ": ";
        EXPECT_EQ(message.substr(0, start.size()), start) << message;
        // substr() throws when it starts past the end, so the start is capped: an empty message
        // gives an empty rest and a plain failure. find() needs no cap, as it answers npos there.
        if (c.exact)
            EXPECT_EQ(message.substr(std::min(start.size(), message.size())), c.reason);
        else
            EXPECT_NE(message.find(c.reason, start.size()), std::string::npos) << message;
    }
}

// On a real deadline, as the deadline is under test: the stall limit (1 s) never ends a download
// that gets a byte every 100 ms; the deadline (2 s) does, and the download fails.
TEST(CurlFunctionsDownload, ADrippedFileFailsByItsDeadline) {
    OmbrinTest::TestSettings settings;
    settings.set("ombrinHttpStallTimeoutMs", 1000);
    settings.set("ombrinHttpDeadlineBaseMs", 2000);
    settings.set("ombrinHttpDeadlineMsPerMiB", 0);
    FakeHttpUploadServer server;
    // 264 bytes at one per 100 ms take 26.4 s, so about 20 of them are in when the deadline
    // strikes. That part must not be answered as if it were the file.
    server.serveFile("/warp", pngBytes());  // 26 s of drip
    server.setReplyShape(FakeHttpUploadServer::ReplyShape::Drip);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/warp";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(deviceExceptionOf([&] { CurlFunctions::loadFileFromProjector(url.c_str()); }),
              "Download failed from " + url + ": the transfer took longer than its deadline of 2000 ms");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
}
