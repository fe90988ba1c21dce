#pragma once

#include "Testing/Export.h"
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct ssl_ctx_st;

namespace PlatformTesting {

/// The HTTP side of a fake JSON-RPC projector: a server on 127.0.0.1 or another loopback address
/// (a port the system chose, kept across restarts) that takes POSTs, one connection at a time, records them with their
/// multipart parts and answers JSON. "/cgi-bin/upload", "/cgi-bin/geometry" and
/// "/cgi-bin/upload.cgi" (also as a web-service path ".../cgi-bin/upload.cgi/<file type>") answer
/// {"token":"<n>"} with n counting from 1, "/cgi-bin/post" answers
/// {"result": 0}; setReply overrides a path (with any status), setRedirect answers a path with a
/// 302; other paths get 404. A GET answers the bytes of a file that serveFile put at its path, else
/// the path's setReply (404 otherwise). In the stall mode it records a request and never answers, holding the connection
/// until the client gives up; the reply shapes make answers that lie about their length, never
/// end or drip. In the TLS mode (a certificate and key given) every connection speaks HTTPS;
/// a client that refuses the certificate leaves no request. kill() stops it as a crashed device
/// would, restart() listens again on the same port. Every member may be called from any thread;
/// its own thread does the socket work and stops with the object.
class PLATFORMTESTING_EXPORT FakeHttpUploadServer {
public:
    struct Part {
        std::string name;
        std::string fileName;
        std::string contentType;
        std::string content;
    };
    struct Request {
        std::string method;
        std::string path;
        std::map<std::string, std::string> headers;  // names in lower case
        std::string body;
        std::vector<Part> parts;  // of a multipart/form-data body
    };

    /// How later answers travel.
    enum class ReplyShape {
        Whole,    // as they stand
        Short,    // the length header claims kShortBy more bytes than the body; then the connection closes
        Endless,  // no length header: the body, then spaces, until the client leaves
        Drip,     // the status line and headers at once, then the body one byte per drip interval
    };
    /// The bytes a short answer's length header claims beyond its body.
    static constexpr std::size_t kShortBy = 1000;

    /// The server's certificate and its private key, both PEM, for the TLS mode.
    struct TlsIdentity {
        std::string certificatePem;
        std::string keyPem;
    };

    FakeHttpUploadServer();
    /// Listens on the given IPv4 loopback address ("127.0.0.2") instead of 127.0.0.1.
    explicit FakeHttpUploadServer(const std::string& address);
    /// HTTPS on `address` with `identity`; throws std::runtime_error when it cannot be used.
    FakeHttpUploadServer(const std::string& address, const TlsIdentity& identity);
    ~FakeHttpUploadServer();
    FakeHttpUploadServer(const FakeHttpUploadServer&) = delete;
    FakeHttpUploadServer& operator=(const FakeHttpUploadServer&) = delete;

    int port() const { return m_port; }
    const std::string& address() const { return m_address; }
    /// Whether later requests are read and recorded but never answered.
    void setStall(bool stall);
    /// Answers POSTs to `path`, and GETs of it while no file is served there, with `status` and
    /// `body` (JSON).
    void setReply(const std::string& path, const std::string& body, int status = 200);
    void setReplyShape(ReplyShape shape);
    /// The pause between two bytes of a dripped answer; 100 ms unless set.
    void setDripInterval(std::chrono::milliseconds interval);
    /// Whether later answers are written in two sends, the body cut in its middle, with a pause
    /// between them, so that the client reads the body in two pieces.
    void setSplitReplies(bool split);
    /// Answers requests to `path` with "302 Found" and "Location: <location>".
    void setRedirect(const std::string& path, const std::string& location);
    /// What a GET of `path` answers, as application/octet-stream.
    void serveFile(const std::string& path, const std::string& bytes);
    std::vector<Request> requests() const;
    /// Forgets the recorded requests (long runs of large uploads).
    void clearRequests();
    /// Waits until `count` requests were recorded in all; false when `timeout` passed first.
    bool waitForRequests(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    void kill();
    void restart();
    bool isRunning() const;

    /// The parts of a multipart/form-data body with the given boundary.
    static std::vector<Part> parseMultipart(const std::string& body, const std::string& boundary);

private:
    void listen();
    void run();
    struct Reply {
        int status = 200;
        std::string contentType = "application/json";
        std::string location;
        std::string body;
    };
    struct Channel;  // a connection, plain or over TLS
    void serve(int connection);
    void exchange(Channel& channel);
    /// Writes an answer in the reply shape; false when the client left or the server stops.
    bool send(Channel& channel, const std::string& head, const std::string& body, ReplyShape shape,
              std::chrono::milliseconds dripInterval);
    /// Waits until the connection can take more bytes; false when the client left or the server
    /// stops first.
    bool waitWritable(const Channel& channel);
    /// Waits `interval`; false when the server stops first.
    bool pause(std::chrono::milliseconds interval);
    Reply replyFor(const std::string& method, const std::string& path);

    const std::string m_address;
    int m_port = 0;
    int m_listener = -1;
    int m_wake = -1;
    ::ssl_ctx_st* m_tls = nullptr;  // owned; null without the TLS mode
    mutable std::mutex m_mutex;     // guards everything below
    std::condition_variable m_changed;
    std::vector<Request> m_requests;
    std::map<std::string, std::pair<int, std::string>> m_replies;  // status and body per path
    std::map<std::string, std::string> m_redirects;
    std::map<std::string, std::string> m_files;
    int m_tokens = 0;
    bool m_stall = false;
    bool m_split = false;
    ReplyShape m_shape = ReplyShape::Whole;
    std::chrono::milliseconds m_dripInterval{100};
    bool m_running = false;
    std::thread m_thread;
};

}  // namespace PlatformTesting
