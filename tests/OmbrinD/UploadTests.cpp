// The plug-in's multipart uploads against the fake projector's HTTP side on loopback: what goes
// over the wire, which token comes back, and what is logged and raised when nothing comes back.
#include "DeviceManager/Ombrin/transfer/CurlFunctions.h"
#include "DeviceManager/Ombrin/transfer/UploadInfo.h"

#include "Common/Utf.h"
#include "Communicator/DeviceException.h"
#include "DeviceFixtures.h"
#include "LogCapture.h"
#include "TestSettings.h"
#include "Testing/FakeHttpUploadServer.h"
#include <gtest/gtest.h>
#include <log4cxx/logger.h>
#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

using Halvane::Device::UploadInfo;
using OmbrinTest::deviceExceptionOf;
using PlatformTesting::FakeHttpUploadServer;

namespace {

// Capture and upload must use the same name, or the capture would see nothing.
const char* const kLoggerName = "OmbrinTest.Upload";

// Leaves the signature unset. The result joins to host/cgi-bin/upload and blendW.K7VB, which the
// expected messages below spell out.
UploadInfo uploadTo(const std::string& host) {
    UploadInfo info;
    info.host = host;
    info.remotePath = "cgi-bin/upload";
    info.remoteFileType = "blendW";
    info.remoteFileExtension = "K7VB";
    return info;
}

// The port goes into the host field, so the upload reaches the fake on whichever port it listens.
std::string hostOf(const FakeHttpUploadServer& server) {
    return server.address() + ":" + std::to_string(server.port());
}

// Every byte value, the multipart delimiter's look-alikes and a NUL in the middle.
std::string payload(size_t size) {
    // The content depends only on the size, and a shorter payload is a prefix of a longer one, so
    // a received part can be checked by building the payload again from its length. The marks
    // stand at every index divisible by 97, including 0, so the first NUL comes at index 256 and
    // short payloads hold none.
    std::string bytes;
    const std::string marks = "\r\n--\r\n\r\n";
    for (size_t i = 0; bytes.size() < size; ++i)
        bytes += i % 97 == 0 ? marks : std::string(1, static_cast<char>(i % 256));
    // The marks add eight bytes at once and can overshoot, so the surplus is cut off.
    bytes.resize(size);
    return bytes;
}

// A capture also takes in the TRACE lines of the exchange, so tests that count errors or warnings
// filter by level first.
std::vector<PlyraTest::LogCapture::Entry> entriesAt(const PlyraTest::LogCapture& capture, const std::string& level) {
    std::vector<PlyraTest::LogCapture::Entry> found;
    for (const auto& entry : capture.entries())
        if (entry.level == level)
            found.push_back(entry);
    return found;
}

// Maps host:port onto a loopback peer while it lives.
class ConnectTo {
public:
    // Sets the whole list, and the destructor sets an empty one instead of restoring what was
    // there, so only one instance should live at a time.
    explicit ConnectTo(const std::vector<std::string>& entries) { CurlFunctions::setConnectTo(entries); }
    ~ConnectTo() { CurlFunctions::setConnectTo({}); }
    // A copy would clear the mapping when it died, while the first object was still in use.
    ConnectTo(const ConnectTo&) = delete;
    ConnectTo& operator=(const ConnectTo&) = delete;
};

}  // namespace

struct UploadInfoCase {
    const char *host, *remotePath, *type, *extension, *absRemotePath, *remoteFilename;
};

TEST(UploadInfo, JoinsPathAndFileNameWithOneSeparator) {
    // A leading separator is used as it stands, slash or backslash, and a slash is added only when
    // the path has none. An empty path adds nothing after the host. The dot works the same way:
    // K7VB and .K7VB give the same name, and an empty extension leaves no trailing dot.
    const UploadInfoCase cases[] = {
        {"192.0.2.10", "cgi-bin/upload", "blendW", "K7VB", "192.0.2.10/cgi-bin/upload", "blendW.K7VB"},
        {"192.0.2.10", "/cgi-bin/upload", "blendW", ".K7VB", "192.0.2.10/cgi-bin/upload", "blendW.K7VB"},
        {"192.0.2.10", "\\cgi-bin\\geometry", "blendB", ".PNG", "192.0.2.10\\cgi-bin\\geometry", "blendB.PNG"},
        {"192.0.2.10", "", "remote", "", "192.0.2.10", "remote"},
        {"", "", "", "", "", ""},
        {"", "cgi-bin/upload", "", "K7VL", "/cgi-bin/upload", ".K7VL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.remotePath) + " " + c.extension);
        UploadInfo info;
        info.host = c.host;
        info.remotePath = c.remotePath;
        info.remoteFileType = c.type;
        info.remoteFileExtension = c.extension;
        EXPECT_EQ(info.absRemotePath(), c.absRemotePath);
        EXPECT_EQ(info.remoteFilename(), c.remoteFilename);
    }
}

TEST(UploadInfo, AssigningAValueWithoutSignatureRemovesTheSignature) {
    UploadInfo signedInfo = uploadTo("192.0.2.10");
    signedInfo.signature = "s1";
    const UploadInfo copy = signedInfo;
    ASSERT_TRUE(copy.signature.has_value());
    EXPECT_EQ(*copy.signature, "s1");
    // The new value has no signature, and the assignment must carry that over as well, or "s1"
    // would stay attached to the new host.
    signedInfo = uploadTo("192.0.2.11");
    EXPECT_FALSE(signedInfo.signature.has_value());
    EXPECT_EQ(signedInfo.host, "192.0.2.11");
}

TEST(UploadInfo, TheTokenIsTheQuotedTextAfterTheKey) {
    struct Case {
        const char* reply;
        const char* token;  // null: none
    };
    // An empty quoted value is a token and differs from no token at all, hence the optional. The
    // key need not match as a whole, so "tokens" also leads to "x". A bare number, a value without
    // its closing quote, or the word token with no quoted text after it gives none.
    const Case cases[] = {
        {"{\"token\":\"17\"}", "17"},
        {"{ \"status\" : \"ok\", \"token\" : \"blend_1.K7VB\" }", "blend_1.K7VB"},
        {"{\"token\":\"\"}", ""},
        {"{\"token\":\"a\\\"b\"}", "a\\"},  // text search: an escaped quote ends the value
        {"{\"tokens\":[\"x\"]}", "x"},
        {"{\"token\":17}", nullptr},
        {"{\"token\":\"ab", nullptr},
        {"{\"result\":\"token\"}", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        const std::optional<Halvane::FileUploadId> token = Halvane::Device::uploadTokenOfReply(c.reply);
        // Must stop the test on a mismatch, because the value is dereferenced below.
        ASSERT_EQ(token.has_value(), c.token != nullptr);
        if (c.token) {
            EXPECT_EQ(token->value(), c.token);
        }
    }
}

namespace {

struct ReadCase {
    size_t available, size, count, expected;
};

}  // namespace

TEST(CurlFunctionsRead, CopiesWhatIsLeftUpToTheRequestedBytes) {
    // The result is counted in bytes, not in items: with 3 bytes left and 4 items of 2 bytes
    // requested, 3 are copied although that is no whole number of items. Nothing left, or a count
    // of 0, gives 0.
    const ReadCase cases[] = {{10, 1, 4, 4}, {3, 2, 4, 3}, {0, 1, 4, 0}, {5, 1, 0, 0}, {6, 3, 2, 6}};
    const std::string source = "abcdefghij";
    for (const auto& c : cases) {
        // Packs the case into one number: 10 available, size 1 and count 4 show as 1014.
        SCOPED_TRACE(c.available * 100 + c.size * 10 + c.count);
        CurlFunctions::ReadCursor cursor{source.data(), c.available};
        char destination[16] = {};
        EXPECT_EQ(CurlFunctions::readFunc(destination, c.size, c.count, &cursor), c.expected);
        EXPECT_EQ(std::string(destination, c.expected), source.substr(0, c.expected));
        // The cursor moves by what was copied, so that the next call goes on where this one ended.
        EXPECT_EQ(cursor.next, source.data() + c.expected);
        EXPECT_EQ(cursor.left, c.available - c.expected);
    }
    CurlFunctions::ReadCursor cursor{source.data(), 4};
    char destination[4];
    // A null destination or a null cursor copies nothing, and the cursor must not advance, or
    // those bytes would be missing from the next read.
    EXPECT_EQ(CurlFunctions::readFunc(nullptr, 1, 4, &cursor), 0u);
    EXPECT_EQ(CurlFunctions::readFunc(destination, 1, 4, nullptr), 0u);
    EXPECT_EQ(cursor.left, 4u);
}

namespace {

struct RefusalCase {
    const char* name;
    UploadInfo info;
    size_t size;
    const char* level;
    const char* logged;
};

}  // namespace

// Refused uploads never reach the network. The documentation host is mapped onto the fake, so
// that a connection the code should not make would land there and be seen.
TEST(CurlFunctionsUpload, RefusesEmptyDataPathOrNameWithoutAConnection) {
    FakeHttpUploadServer server;
    // An entry reads host:port:peer:peer port. Uploads to the documentation host name no port, so
    // they would go to port 80, which is what the entry maps.
    const ConnectTo mapping({"192.0.2.10:80:127.0.0.1:" + std::to_string(server.port())});
    // The host is emptied too, because a host without a path still gives a remote path that is not
    // empty.
    UploadInfo noPath = uploadTo("");
    noPath.remotePath.clear();
    // Both parts have to be cleared, since an extension alone still makes a file name such as
    // .K7VL.
    UploadInfo noName = uploadTo("192.0.2.10");
    noName.remoteFileType.clear();
    noName.remoteFileExtension.clear();
    // Emptiness of the data is judged by the size, as the pointer passed is valid in each case. It
    // is logged as a warning, a missing path or name as an error.
    const RefusalCase cases[] = {
        {"empty data", uploadTo("192.0.2.10"), 0, "WARN", "failed to upload data; data is empty\n"},
        {"empty path", noPath, 1000, "ERROR", "Remote path or remote filename are empty"},
        {"empty name", noName, 1000, "ERROR", "Remote path or remote filename are empty"},
    };
    const std::string bytes = payload(1000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a logger the same exception must be raised, and nothing may be written under the
        // captured name.
        for (const bool withLogger : {true, false}) {
            PlyraTest::LogCapture capture(kLoggerName);
            const log4cxx::LoggerPtr logger = withLogger ? log4cxx::Logger::getLogger(kLoggerName) : nullptr;
            // The message does not say why the upload was refused; only the log does. An empty
            // path or name leaves a gap in the text, so the first reads "to", two spaces, "for".
            EXPECT_EQ(deviceExceptionOf([&] { CurlFunctions::uploadData(c.info, bytes.data(), c.size, logger); }),
                      "Upload failed to " + c.info.absRemotePath() + " for " + c.info.remoteFilename());
            const auto entries = capture.entries();
            if (withLogger) {
                ASSERT_EQ(entries.size(), 1u);
                EXPECT_EQ(entries[0].level, c.level);
                EXPECT_EQ(entries[0].message, c.logged);
            } else {
                EXPECT_TRUE(entries.empty());
            }
        }
    }
    // The server outlives both loops, so this one check covers all six attempts.
    EXPECT_TRUE(server.requests().empty());
}

TEST(CurlFunctionsUpload, PostsOneFilePartWithTheExactBytesAndNoExpectHeader) {
    FakeHttpUploadServer server;
    const std::string bytes = payload(1000);
    const auto token =
        CurlFunctions::uploadData(uploadTo(hostOf(server)), bytes.data(), bytes.size(), log4cxx::LoggerPtr());
    // The fake numbers its uploads when no reply is set, and this is its first.
    EXPECT_EQ(token.value(), "1");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/cgi-bin/upload");
    // libcurl may add Expect: 100-continue to a larger POST and then hold the body back while it
    // waits for an interim answer, so the upload has to leave the header out.
    EXPECT_EQ(request.headers.count("expect"), 0u);
    // The length is announced up front and must match the body that arrived.
    EXPECT_EQ(request.headers.at("content-length"), std::to_string(request.body.size()));
    ASSERT_EQ(request.parts.size(), 1u);
    EXPECT_EQ(request.parts[0].name, "filename");
    EXPECT_EQ(request.parts[0].fileName, "blendW.K7VB");
    EXPECT_EQ(request.parts[0].contentType, "");
    // Compares the delimiter look-alikes and the NUL as well, so a part that was cut or altered on
    // the way would show.
    EXPECT_EQ(request.parts[0].content, bytes);
}

struct TokenCase {
    const char* reply;
    const char* token;
};

TEST(CurlFunctionsUpload, AnswersTheQuotedValueAfterToken) {
    // Spaces and line breaks around the colon are skipped, and an empty token is returned as a
    // success, not treated as a missing one.
    const TokenCase cases[] = {{"{\"token\": \"abc\"}", "abc"},
                               {"{\"token\":\"\"}", ""},
                               {"{\n  \"result\" : 0,\n  \"token\" :  \"a1b2\"\n}", "a1b2"}};
    // One server serves all the cases; each round replaces the reply for the same path.
    FakeHttpUploadServer server;
    const std::string bytes = payload(16);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        server.setReply("/cgi-bin/upload", c.reply);
        PlyraTest::LogCapture capture(kLoggerName);
        const auto token = CurlFunctions::uploadData(uploadTo(hostOf(server)), bytes.data(), bytes.size(),
                                                     log4cxx::Logger::getLogger(kLoggerName));
        EXPECT_EQ(token.value(), c.token);
        EXPECT_TRUE(entriesAt(capture, "ERROR").empty());
        EXPECT_TRUE(entriesAt(capture, "WARN").empty());
    }
}

struct FailureCase {
    const char* name;
    std::function<void(FakeHttpUploadServer&)> arrange;
    // Repeats the body that arrange sets, because the log is expected to quote it in full.
    std::string reply;
};

TEST(CurlFunctionsUpload, AWhole2xxReplyWithoutTokenEndsInTheFileLocationError) {
    // The status decides, not the text: the page that says 404 is sent without an error status, so
    // it gets as far as the search for a token and fails there. An empty 201 reply ends the same
    // way, with nothing after "Message: ".
    const FailureCase cases[] = {
        {"no token", [](FakeHttpUploadServer& s) { s.setReply("/cgi-bin/upload", "{\"result\": 0}"); },
         "{\"result\": 0}"},
        {"half a token", [](FakeHttpUploadServer& s) { s.setReply("/cgi-bin/upload", "{\"token\": \"ab"); },
         "{\"token\": \"ab"},
        {"error page", [](FakeHttpUploadServer& s) { s.setReply("/cgi-bin/upload", "<html>404</html>"); },
         "<html>404</html>"},
        {"created, empty", [](FakeHttpUploadServer& s) { s.setReply("/cgi-bin/upload", "", 201); }, ""},
    };
    const std::string bytes = payload(1000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool withLogger : {true, false}) {
            // A new server for each pass, so that no reply set by one case carries over to the
            // next.
            FakeHttpUploadServer server;
            c.arrange(server);
            const UploadInfo info = uploadTo(hostOf(server));
            PlyraTest::LogCapture capture(kLoggerName);
            const log4cxx::LoggerPtr logger = withLogger ? log4cxx::Logger::getLogger(kLoggerName) : nullptr;
            EXPECT_EQ(deviceExceptionOf([&] { CurlFunctions::uploadData(info, bytes.data(), bytes.size(), logger); }),
                      "Failed to read file location from response; 127.0.0.1:" + std::to_string(server.port()) +
                          "/cgi-bin/upload for blendW.K7VB");
            // The reply's text goes only to the log, while the exception names just the target, so
            // without a logger the text is not reported.
            const auto errors = entriesAt(capture, "ERROR");
            if (withLogger) {
                ASSERT_EQ(errors.size(), 1u);
                EXPECT_EQ(errors[0].message, "Curl upload error. Message: " + c.reply);
            } else {
                EXPECT_TRUE(capture.entries().empty());
            }
        }
    }
}

namespace {

struct RefusedReplyCase {
    const char* name;
    std::function<void(FakeHttpUploadServer&)> arrange;
    const char* reason;  // what the message names after the upload's target, exactly or in part
    // False where libcurl words the reason, so that only a telling part of it is compared.
    bool exact;
};

}  // namespace

// Every reply below carries a token, so that only a reply taken for what it is gives none.
TEST(CurlFunctionsUpload, AFailedTransferOrAStatusOutside2xxRaisesNamingIt) {
    // Must be set before the uploads run. The stall limit of 200 ms keeps the stalling case short,
    // and its message quotes that number.
    OmbrinTest::TestSettings settings;
    settings.set("ombrinHttpConnectTimeoutMs", 1000);
    settings.set("ombrinHttpStallTimeoutMs", 200);
    // Some of the lambdas below hold this by reference, so it has to outlive the cases.
    const std::string token = "{\"token\":\"1\"}";
    // The redirect is reported as a status and not followed. The 404 and 500 replies hold a
    // well-formed token, which must not turn them into a success. The endless body is ended by the
    // reply limit of 1048576 bytes, which is one MiB.
    const RefusedReplyCase cases[] = {
        {"302", [](FakeHttpUploadServer& s) { s.setRedirect("/cgi-bin/upload", "/cgi-bin/geometry"); },
         "HTTP status 302", true},
        {"404", [&](FakeHttpUploadServer& s) { s.setReply("/cgi-bin/upload", token, 404); }, "HTTP status 404", true},
        {"500", [&](FakeHttpUploadServer& s) { s.setReply("/cgi-bin/upload", token, 500); }, "HTTP status 500", true},
        {"short body", [](FakeHttpUploadServer& s) { s.setReplyShape(FakeHttpUploadServer::ReplyShape::Short); },
         "1000 bytes remaining", false},
        {"endless body",
         [&](FakeHttpUploadServer& s) {
             s.setReply("/cgi-bin/upload", token);
             s.setReplyShape(FakeHttpUploadServer::ReplyShape::Endless);
         },
         "the reply passed 1048576 bytes", true},
        {"fake killed", [](FakeHttpUploadServer& s) { s.kill(); }, "connect", false},
        {"fake stalls", [](FakeHttpUploadServer& s) { s.setStall(true); }, "no byte moved for 200 ms", true},
    };
    const std::string bytes = payload(1000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool withLogger : {true, false}) {
            FakeHttpUploadServer server;
            c.arrange(server);
            // Taken after arrange, so a killed server must still give the address and port it had.
            const UploadInfo info = uploadTo(hostOf(server));
            PlyraTest::LogCapture capture(kLoggerName);
            const log4cxx::LoggerPtr logger = withLogger ? log4cxx::Logger::getLogger(kLoggerName) : nullptr;
            const std::string message =
                deviceExceptionOf([&] { CurlFunctions::uploadData(info, bytes.data(), bytes.size(), logger); });
            const std::string start = "Upload failed to " + hostOf(server) + "/cgi-bin/upload for blendW.K7VB: ";
            EXPECT_EQ(message.substr(0, start.size()), start) << message;
            if (c.exact)
                EXPECT_EQ(message.substr(start.size()), c.reason);
            else
                EXPECT_NE(message.find(c.reason, start.size()), std::string::npos) << message;
            const auto errors = entriesAt(capture, "ERROR");
            if (withLogger) {
                ASSERT_EQ(errors.size(), 1u);
                // Here the log repeats the exception's text word for word, unlike a 2xx reply
                // without a token, where the two differ.
                EXPECT_EQ(errors[0].message, message);
            } else {
                EXPECT_TRUE(capture.entries().empty());
            }
        }
    }
}

// One of the few tests on a real deadline: the deadline is what is under test. The stall limit
// (1 s) never ends a transfer that moves a byte every 100 ms; only the deadline (2 s) can.
TEST(CurlFunctionsDeadline, ADrippedReplyFailsTheUploadByItsDeadline) {
    OmbrinTest::TestSettings settings;
    settings.set("ombrinHttpStallTimeoutMs", 1000);
    settings.set("ombrinHttpDeadlineBaseMs", 2000);
    // With no time per MiB the deadline stays at 2000 ms, whatever the size of the body and the
    // reply.
    settings.set("ombrinHttpDeadlineMsPerMiB", 0);
    FakeHttpUploadServer server;
    // The token object is 13 bytes long, so at 100 ms a byte it is complete after about 1.3 s,
    // before the deadline. The upload must fail all the same: a token in an unfinished reply does
    // not count.
    server.setReply("/cgi-bin/upload", "{\"token\":\"1\"}" + std::string(100, ' '));  // 11 s of drip
    server.setReplyShape(FakeHttpUploadServer::ReplyShape::Drip);
    const std::string bytes = payload(1000);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(deviceExceptionOf(
                  [&] { CurlFunctions::uploadData(uploadTo(hostOf(server)), bytes.data(), bytes.size(), nullptr); }),
              "Upload failed to " + hostOf(server) +
                  "/cgi-bin/upload for blendW.K7VB: the transfer took longer than its deadline of 2000 ms");
    // Leaves a second beyond the deadline for a slow machine, still far from the time the whole
    // drip would take.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
}

TEST(CurlFunctionsUpload, TracesTheExchangeAtTraceLevel) {
    FakeHttpUploadServer server;
    PlyraTest::LogCapture capture(kLoggerName);  // turns TRACE on
    const std::string bytes = payload(100);
    CurlFunctions::uploadData(uploadTo(hostOf(server)), bytes.data(), bytes.size(),
                              log4cxx::Logger::getLogger(kLoggerName));
    const auto traces = entriesAt(capture, "TRACE");
    // The exchange gives many trace lines, so the test looks for one: the request line as an entry
    // of its own, marked "> " for sent data and without its line ending.
    bool sentRequestLine = false;
    for (const auto& entry : traces)
        sentRequestLine = sentRequestLine || entry.message == "> POST /cgi-bin/upload HTTP/1.1";
    EXPECT_TRUE(sentRequestLine);
}

TEST(CurlFunctionsUpload, AMappedHostReachesItsLoopbackPeerWithItsOwnHostHeader) {
    // Listens on a second loopback address, so a connection that went to the usual one would not
    // arrive here.
    FakeHttpUploadServer server("127.0.0.2");
    // Names under .invalid are reserved and do not resolve, so the upload can reach the fake only
    // through this entry.
    const ConnectTo mapping({"projector.invalid:80:127.0.0.2:" + std::to_string(server.port())});
    const std::string bytes = payload(64);
    const auto token =
        CurlFunctions::uploadData(uploadTo("projector.invalid"), bytes.data(), bytes.size(), log4cxx::LoggerPtr());
    EXPECT_EQ(token.value(), "1");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // The mapping changes where the connection goes, not what the request says: the header keeps
    // the original name, with no port because 80 is the default for HTTP.
    EXPECT_EQ(requests[0].headers.at("host"), "projector.invalid");
    EXPECT_EQ(requests[0].path, "/cgi-bin/upload");
}

TEST(CurlFunctionsUpload, AReplyBeyondTheLimitIsCutOffBeforeItsEnd) {
    // The spaces fill the limit exactly, so the first byte of the token object is the one that
    // passes it.
    FakeHttpUploadServer server;
    // The token lies past the limit: only a reply that was read to its end would hold it.
    server.setReply("/cgi-bin/upload", std::string(CurlFunctions::kMaxUploadReplyBytes, ' ') + "{\"token\":\"late\"}");
    const std::string bytes = payload(16);
    EXPECT_EQ(deviceExceptionOf([&] {
                  CurlFunctions::uploadData(uploadTo(hostOf(server)), bytes.data(), bytes.size(), log4cxx::LoggerPtr());
              }),
              "Upload failed to " + hostOf(server) + "/cgi-bin/upload for blendW.K7VB: the reply passed " +
                  std::to_string(CurlFunctions::kMaxUploadReplyBytes) + " bytes");
}

// Uploads on four threads at once, each the first of its process for all the code can know:
// the library's process-wide set-up must happen once and not race.
TEST(CurlFunctionsStress, UploadsOnFourThreadsAtOnce) {
    FakeHttpUploadServer server;
    constexpr int kThreads = 4;
    constexpr int kUploads = 5;
    // Sized before the threads start and not resized afterwards. Each thread appends only to its
    // own inner vector, so no lock is needed.
    std::vector<std::vector<std::string>> tokens(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index is captured by value because the loop goes on changing it. The rest is held by
        // reference, which works because the threads are joined before those objects go away.
        threads.emplace_back([&, t] {
            // Lengths of 2000 to 2003 bytes give each thread a payload of its own.
            const std::string bytes = payload(2000 + static_cast<size_t>(t));
            for (int i = 0; i < kUploads; ++i)
                tokens[t].push_back(CurlFunctions::uploadData(uploadTo(hostOf(server)), bytes.data(), bytes.size(),
                                                              log4cxx::Logger::getLogger(kLoggerName))
                                        .value());
        });
    }
    // The tokens may be read only once all threads have ended.
    for (auto& thread : threads)
        thread.join();
    std::set<std::string> distinct;
    for (const auto& perThread : tokens)
        distinct.insert(perThread.begin(), perThread.end());
    // Four threads with five uploads each must give 20 different tokens; one handed out twice
    // would make the set smaller.
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads * kUploads));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), static_cast<size_t>(kThreads * kUploads));
    for (const auto& request : requests) {
        ASSERT_EQ(request.parts.size(), 1u);
        const size_t size = request.parts[0].content.size();
        EXPECT_GE(size, 2000u);
        EXPECT_LT(size, 2000u + kThreads);
        // Requests arrive in no fixed order, so the expected bytes are built from the received
        // length. Content mixed from two uploads would not match.
        EXPECT_EQ(request.parts[0].content, payload(size));
    }
}
