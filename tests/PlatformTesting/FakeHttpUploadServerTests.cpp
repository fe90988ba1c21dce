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
