#include "Testing/FakeHttpUploadServer.h"

#include "HttpExchange.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cerrno>
#include <stdexcept>
#include <string>

using PlatformTesting::FakeHttpUploadServer;
using namespace PlatformTestingSupport;

TEST(FakeHttpUploadServer, AnswersMultipartUploadsWithTokensAndRecordsTheParts) {
    FakeHttpUploadServer server;
    const std::string first = httpExchange(server.port(), multipartPost("/cgi-bin/upload"));
    EXPECT_EQ(first.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << first;
    EXPECT_EQ(bodyOf(first), "{\"token\":\"1\"}");
    EXPECT_EQ(bodyOf(httpExchange(server.port(), multipartPost("/cgi-bin/geometry"))), "{\"token\":\"2\"}");
    EXPECT_EQ(bodyOf(httpExchange(server.port(), multipartPost("/cgi-bin/post"))), "{\"result\": 0}");
    EXPECT_EQ(httpExchange(server.port(), multipartPost("/elsewhere")).rfind("HTTP/1.1 404", 0), 0u);
    server.setReply("/cgi-bin/upload.cgi", "{\"token\":\"abc\"}");
    EXPECT_EQ(bodyOf(httpExchange(server.port(), multipartPost("/cgi-bin/upload.cgi"))), "{\"token\":\"abc\"}");

    ASSERT_TRUE(server.waitForRequests(5));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/cgi-bin/upload");
    EXPECT_EQ(requests[0].headers.at("host"), "127.0.0.1");
    ASSERT_EQ(requests[0].parts.size(), 2u);
    EXPECT_EQ(requests[0].parts[0].name, "file");
    EXPECT_EQ(requests[0].parts[0].fileName, "pattern.png");
    EXPECT_EQ(requests[0].parts[0].contentType, "image/png");
    EXPECT_EQ(requests[0].parts[0].content, "\x89PNG\r\n\x1a\n--not-a-boundary");
    EXPECT_EQ(requests[0].parts[1].name, "slot");
    EXPECT_EQ(requests[0].parts[1].fileName, "");
    EXPECT_EQ(requests[0].parts[1].content, "1001");
}

TEST(FakeHttpUploadServer, RestartsOnItsPortAfterAKill) {
    FakeHttpUploadServer server;
    const int port = server.port();
    server.kill();
    EXPECT_FALSE(server.isRunning());
    int error = 0;
    EXPECT_EQ(httpExchange(port, multipartPost("/cgi-bin/upload"), &error), "");
    EXPECT_EQ(error, ECONNREFUSED);
    server.restart();
    EXPECT_TRUE(server.isRunning());
    EXPECT_EQ(server.port(), port);
    EXPECT_EQ(bodyOf(httpExchange(port, multipartPost("/cgi-bin/upload"))), "{\"token\":\"1\"}");
}

TEST(FakeHttpUploadServer, MultipartBodiesWithoutBoundaryOrEndGiveWhatIsComplete) {
    EXPECT_TRUE(FakeHttpUploadServer::parseMultipart("--a\r\n\r\nx\r\n--a--", "").empty());
    const auto parts = FakeHttpUploadServer::parseMultipart(
        "--a\r\nContent-Disposition: form-data; name=one\r\n\r\n1\r\n--a\r\nContent-Disposition: form-data; "
        "name=\"two\"\r\n\r\ncut off",
        "a");
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].name, "one");
    EXPECT_EQ(parts[0].content, "1");
}

TEST(FakeHttpUploadServer, ListensOnLoopbackAddressesOnly) {
    FakeHttpUploadServer second("127.0.0.2");
    EXPECT_EQ(second.address(), "127.0.0.2");
    EXPECT_NE(second.port(), 0);
    for (const char* address : {"192.0.2.10", "0.0.0.0", "localhost", ""}) {
        SCOPED_TRACE(address);
        EXPECT_THROW(FakeHttpUploadServer{address}, std::runtime_error);
    }
}

TEST(FakeHttpUploadServer, GetsAnswerServedFilesAndRedirectsPointElsewhere) {
    FakeHttpUploadServer server;
    server.serveFile("/warp", std::string("W\0\xff", 3));
    server.setRedirect("/cgi-bin/upload", "/cgi-bin/geometry");
    const std::string served = httpExchange(server.port(), "GET /warp HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(served.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << served;
    EXPECT_NE(served.find("Content-Type: application/octet-stream\r\n"), std::string::npos);
    EXPECT_EQ(bodyOf(served), std::string("W\0\xff", 3));
    EXPECT_EQ(httpExchange(server.port(), "GET /blendW HTTP/1.1\r\n\r\n").rfind("HTTP/1.1 404", 0), 0u);
    const std::string moved = httpExchange(server.port(), multipartPost("/cgi-bin/upload"));
    EXPECT_EQ(moved.rfind("HTTP/1.1 302 Found\r\n", 0), 0u) << moved;
    EXPECT_NE(moved.find("\r\nLocation: /cgi-bin/geometry\r\n"), std::string::npos);
    EXPECT_EQ(server.requests().size(), 3u);
}

TEST(FakeHttpUploadServer, RefusesACertificateOrKeyThatDoesNotLoad) {
    EXPECT_THROW(FakeHttpUploadServer("127.0.0.1", {"not a certificate", "not a key"}), std::runtime_error);
}

TEST(FakeHttpUploadServer, ScriptedRepliesCarryTheirStatusToPostsAndGets) {
    FakeHttpUploadServer server;
    server.setReply("/cgi-bin/upload", "{\"token\":\"1\"}", 500);
    server.setReply("/cgi-bin/geometry", "", 201);
    const std::string failed = httpExchange(server.port(), multipartPost("/cgi-bin/upload"));
    EXPECT_EQ(failed.rfind("HTTP/1.1 500 Error\r\n", 0), 0u) << failed;
    EXPECT_EQ(bodyOf(failed), "{\"token\":\"1\"}");
    const std::string created = httpExchange(server.port(), multipartPost("/cgi-bin/geometry"));
    EXPECT_EQ(created.rfind("HTTP/1.1 201 ", 0), 0u) << created;
    EXPECT_NE(created.find("\r\nContent-Length: 0\r\n"), std::string::npos);
    EXPECT_EQ(bodyOf(created), "");
    // A GET takes a served file first, then the scripted reply.
    const std::string fetched = httpExchange(server.port(), "GET /cgi-bin/upload HTTP/1.1\r\n\r\n");
    EXPECT_EQ(fetched.rfind("HTTP/1.1 500 Error\r\n", 0), 0u) << fetched;
    server.serveFile("/cgi-bin/upload", "file");
    EXPECT_EQ(bodyOf(httpExchange(server.port(), "GET /cgi-bin/upload HTTP/1.1\r\n\r\n")), "file");
}

namespace {

// Sends one request and reads at most `limit` bytes of the answer, then closes.
std::string readUpTo(int port, const std::string& request, size_t limit) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    std::string response;
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        (void)!::send(socket, request.data(), request.size(), MSG_NOSIGNAL);
        char buffer[65536];
        for (ssize_t n; response.size() < limit && (n = ::recv(socket, buffer, sizeof buffer, 0)) > 0;)
            response.append(buffer, static_cast<size_t>(n));
    }
    ::close(socket);
    return response;
}

}  // namespace

TEST(FakeHttpUploadServer, ShortEndlessAndDrippedRepliesLieNeverEndOrDrip) {
    FakeHttpUploadServer server;
    server.setReply("/cgi-bin/upload", "{\"token\":\"1\"}");
    const std::string whole = httpExchange(server.port(), multipartPost("/cgi-bin/upload"));

    server.setReplyShape(FakeHttpUploadServer::ReplyShape::Short);
    const std::string cut = httpExchange(server.port(), multipartPost("/cgi-bin/upload"));
    EXPECT_NE(cut.find("\r\nContent-Length: " + std::to_string(13 + FakeHttpUploadServer::kShortBy) + "\r\n"),
              std::string::npos)
        << cut;
    EXPECT_EQ(bodyOf(cut), "{\"token\":\"1\"}");

    // The drip sends the same answer, only slowly (here 1 ms a byte).
    server.setReplyShape(FakeHttpUploadServer::ReplyShape::Drip);
    server.setDripInterval(std::chrono::milliseconds(1));
    EXPECT_EQ(httpExchange(server.port(), multipartPost("/cgi-bin/upload")), whole);

    server.setReplyShape(FakeHttpUploadServer::ReplyShape::Endless);
    const size_t limit = 4 * 1024 * 1024;
    const std::string endless = readUpTo(server.port(), multipartPost("/cgi-bin/upload"), limit);
    EXPECT_GE(endless.size(), limit);
    EXPECT_EQ(endless.find("Content-Length"), std::string::npos);
    const std::string body = bodyOf(endless);
    EXPECT_EQ(body.substr(0, 13), "{\"token\":\"1\"}");
    EXPECT_EQ(body.find_first_not_of(' ', 13), std::string::npos);

    // Each client that left freed the server for the next.
    server.setReplyShape(FakeHttpUploadServer::ReplyShape::Whole);
    EXPECT_EQ(httpExchange(server.port(), multipartPost("/cgi-bin/upload")), whole);
    EXPECT_EQ(server.requests().size(), 5u);
}

TEST(FakeHttpUploadServer, StopsWhileAClientHoldsAnEndlessOrDrippedReply) {
    for (const auto shape : {FakeHttpUploadServer::ReplyShape::Endless, FakeHttpUploadServer::ReplyShape::Drip}) {
        SCOPED_TRACE(static_cast<int>(shape));
        FakeHttpUploadServer server;
        server.setReplyShape(shape);
        server.setDripInterval(std::chrono::hours(1));
        // A client that reads the head and then nothing more.
        const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(server.port()));
        ASSERT_EQ(::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        const std::string request = multipartPost("/cgi-bin/upload");
        (void)!::send(socket, request.data(), request.size(), MSG_NOSIGNAL);
        char buffer[64];
        EXPECT_GT(::recv(socket, buffer, sizeof buffer, 0), 0);
        server.kill();  // returns: the server's thread left the answer
        EXPECT_FALSE(server.isRunning());
        ::close(socket);
    }
}
