#include "Testing/FakeHttpUploadServer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

using PlatformTesting::FakeHttpUploadServer;

namespace {

// Sends one request to 127.0.0.1:port and reads the whole response; "" when it cannot connect.
std::string httpExchange(int port, const std::string& request, int* error = nullptr) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (error)
            *error = errno;
        ::close(socket);
        return std::string();
    }
    (void)!::send(socket, request.data(), request.size(), MSG_NOSIGNAL);
    std::string response;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(socket, buffer, sizeof buffer, 0)) > 0;)
        response.append(buffer, static_cast<size_t>(n));
    ::close(socket);
    return response;
}

std::string multipartPost(const std::string& path) {
    const std::string body =
        "--XyZ\r\n"
        "Content-Disposition: form-data; name=\"file\"; filename=\"pattern.png\"\r\n"
        "Content-Type: image/png\r\n\r\n"
        "\x89PNG\r\n\x1a\n--not-a-boundary\r\n"
        "--XyZ\r\n"
        "Content-Disposition: form-data; name=\"slot\"\r\n\r\n"
        "1001\r\n"
        "--XyZ--\r\n";
    return "POST " + path +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; boundary=XyZ\r\n"
           "Content-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string bodyOf(const std::string& response) {
    const size_t at = response.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : response.substr(at + 4);
}

}  // namespace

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
