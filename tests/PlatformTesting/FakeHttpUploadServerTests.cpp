#include "Testing/FakeHttpUploadServer.h"

#include "HttpExchange.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>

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
