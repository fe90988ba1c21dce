/*
 * Sends a prepared HTTP request over a plain TCP socket on the loopback address and hands back the
 * raw response, headers included. A caller builds the request as text, for instance with
 * multipartPost, passes it to httpExchange, and cuts the payload out with bodyOf. Nothing is kept
 * between calls, as each exchange opens and closes its own connection.
 */
#pragma once

// HTTP exchanges with the fake devices' HTTP sides on 127.0.0.1, over a bare socket.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace PlatformTestingSupport {

// Sends one request to 127.0.0.1:port and reads the whole response; "" when it cannot connect.
inline std::string httpExchange(int port, const std::string& request, int* error = nullptr) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // errno is saved before close, which may overwrite it.
        if (error)
            *error = errno;
        ::close(socket);
        return std::string();
    }
    (void)!::send(socket, request.data(), request.size(), MSG_NOSIGNAL);
    std::string response;
    char buffer[4096];
    // Content-Length is not looked at: reading goes on until the peer closes the connection or
    // recv fails, so a server that keeps the connection open blocks the caller.
    for (ssize_t n; (n = ::recv(socket, buffer, sizeof buffer, 0)) > 0;)
        response.append(buffer, static_cast<size_t>(n));
    ::close(socket);
    return response;
}

inline std::string multipartPost(const std::string& path) {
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

// Splits at the first blank line, so "HTTP/1.1 200 OK\r\n\r\nhi" gives "hi"; a response without a
// blank line gives "".
inline std::string bodyOf(const std::string& response) {
    const size_t at = response.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : response.substr(at + 4);
}

}  // namespace PlatformTestingSupport
