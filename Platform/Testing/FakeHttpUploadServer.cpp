/*
 * Runs a small HTTP server on a loopback address, plain or over TLS, that records requests and
 * answers them from scripts, files or built-in upload replies. One thread accepts connections and
 * serves them one after another: it reads a request, chooses the reply, records the request, wakes
 * waiting tests and sends the reply in the chosen shape. Tests change the settings from their own
 * threads under a mutex. Stopping goes through an eventfd that the thread's waiting loops watch
 * beside their sockets, and the thread is joined before any descriptor it uses is closed.
 */
#include "Testing/FakeHttpUploadServer.h"

#include "Common/PipeSignalScope.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace PlatformTesting {

namespace {

// Keep this a multiple of 1000: the TLS limit is taken from it in whole seconds, so 2500 would
// give 2 s there, and 500 would give 0, which means no limit at all.
constexpr int kReadTimeoutMs = 2000;
// A 64 MiB firmware file and its form must fit.
constexpr size_t kMaxRequest = 80 * 1024 * 1024;

std::string lower(std::string text) {
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char above 127 can have.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The value of `key="..."` (or key=value) in a header value; "" when absent.
std::string headerParameter(const std::string& value, const std::string& key) {
    // The search runs on a lower-cased copy, but values are cut from the original at the same
    // positions, so a boundary keeps its case. The key itself has to be given in lower case.
    const std::string lowered = lower(value);
    size_t at = 0;
    while ((at = lowered.find(key + "=", at)) != std::string::npos) {
        // The hit must start a parameter. When "name" is looked for in form-data; filename="a";
        // name="b", the match inside "filename" follows an "e" and is passed over, so the answer
        // is b.
        if (at == 0 || lowered[at - 1] == ' ' || lowered[at - 1] == ';') {
            size_t start = at + key.size() + 1;
            if (start < value.size() && value[start] == '"') {
                // Without a closing quote the rest of the header counts as the value.
                const size_t end = value.find('"', start + 1);
                return value.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
            }
            const size_t end = value.find(';', start);
            return trim(value.substr(start, end == std::string::npos ? std::string::npos : end - start));
        }
        // Steps past the rejected hit; find would otherwise return the same place forever.
        ++at;
    }
    return std::string();
}

// Names are stored in lower case so that lookups do not depend on the client's spelling. A
// repeated header keeps its last value, and a line without a colon is ignored.
std::map<std::string, std::string> parseHeaders(const std::string& block) {
    std::map<std::string, std::string> headers;
    size_t at = 0;
    while (at < block.size()) {
        size_t end = block.find("\r\n", at);
        if (end == std::string::npos)
            end = block.size();
        const std::string line = block.substr(at, end - at);
        const size_t colon = line.find(':');
        if (colon != std::string::npos)
            headers[lower(trim(line.substr(0, colon)))] = trim(line.substr(colon + 1));
        // After a last line without a line break this lands beyond the block, which ends the loop.
        at = end + 2;
    }
    return headers;
}

// A server context with the identity's certificate and key; throws when either does not load.
SSL_CTX* makeServerContext(const FakeHttpUploadServer::TlsIdentity& identity) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (!context)
        throw std::runtime_error("the fake HTTP server cannot make a TLS context");
    // The memory BIOs read the identity's strings in place, so those must stay unchanged until the
    // BIOs are freed below.
    BIO* certificateText =
        BIO_new_mem_buf(identity.certificatePem.data(), static_cast<int>(identity.certificatePem.size()));
    BIO* keyText = BIO_new_mem_buf(identity.keyPem.data(), static_cast<int>(identity.keyPem.size()));
    X509* certificate = certificateText ? PEM_read_bio_X509(certificateText, nullptr, nullptr, nullptr) : nullptr;
    EVP_PKEY* key = keyText ? PEM_read_bio_PrivateKey(keyText, nullptr, nullptr, nullptr) : nullptr;
    // The chain stops at the first failure, and its last check makes sure that the key belongs to
    // the certificate.
    const bool loaded = certificate && key && SSL_CTX_use_certificate(context, certificate) == 1 &&
                        SSL_CTX_use_PrivateKey(context, key) == 1 && SSL_CTX_check_private_key(context) == 1;
    // The context holds its own references by now, so the local ones go whether loading worked or
    // not. The free functions accept null.
    X509_free(certificate);
    EVP_PKEY_free(key);
    BIO_free(certificateText);
    BIO_free(keyText);
    if (!loaded) {
        SSL_CTX_free(context);
        throw std::runtime_error("the fake HTTP server cannot use the certificate and key");
    }
    return context;
}

}  // namespace

// One accepted connection, plain or over TLS, with bounded reads.
struct FakeHttpUploadServer::Channel {
    // Borrowed: run() closes the descriptor after serve() returns.
    int fd = -1;
    // Null on a plain connection; serve() makes and frees it.
    SSL* ssl = nullptr;

    bool readMore(std::string& into) {
        // OpenSSL may already hold decrypted bytes that poll cannot see on the socket. Waiting
        // then could run into the timeout although data is there.
        if (!ssl || SSL_pending(ssl) == 0) {
            pollfd entry{fd, POLLIN, 0};
            if (::poll(&entry, 1, kReadTimeoutMs) <= 0)
                return false;
        }
        char buffer[65536];
        const int count =
            ssl ? SSL_read(ssl, buffer, sizeof buffer) : static_cast<int>(::recv(fd, buffer, sizeof buffer, 0));
        if (count <= 0)
            return false;
        into.append(buffer, static_cast<size_t>(count));
        // The bytes are already appended when the limit is checked, so false here means the
        // request grew too large, headers and body together.
        return into.size() <= kMaxRequest;
    }

    /// Writes what fits now: the count written (0 when nothing fits), -1 when the client left.
    long writeSome(const std::string& bytes) {
        // Over TLS this can block, up to the send limit that serve() puts on the socket, and it
        // answers a positive count or -1.
        if (ssl) {
            const int n = SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size()));
            return n > 0 ? n : -1;
        }
        // MSG_DONTWAIT makes a full socket buffer answer at once, which the next line turns into
        // 0, so the caller can go back to waiting for room or for a stop.
        const long n = static_cast<long>(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT));
        return n >= 0 ? n : errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }

    // Blocks until everything is sent or the connection fails. A send may take fewer bytes than
    // offered, so the loop goes on from the count reported.
    bool write(const std::string& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            // Pieces of at most 1 MiB keep the length within the int that SSL_write takes.
            const size_t chunk = std::min<size_t>(bytes.size() - sent, 1 << 20);
            const long n = ssl ? SSL_write(ssl, bytes.data() + sent, static_cast<int>(chunk))
                               : static_cast<long>(::send(fd, bytes.data() + sent, chunk, MSG_NOSIGNAL));
            if (n <= 0)
                return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }
};

FakeHttpUploadServer::FakeHttpUploadServer() : FakeHttpUploadServer("127.0.0.1") {}

// An empty identity selects plain HTTP.
FakeHttpUploadServer::FakeHttpUploadServer(const std::string& address) : FakeHttpUploadServer(address, TlsIdentity()) {}

FakeHttpUploadServer::FakeHttpUploadServer(const std::string& address, const TlsIdentity& identity)
    : m_address(address), m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    in_addr parsed{};
    if (::inet_pton(AF_INET, address.c_str(), &parsed) != 1 || (ntohl(parsed.s_addr) >> 24) != 127) {
        ::close(m_wake);
        throw std::runtime_error("the fake HTTP server listens on loopback addresses only");
    }
    try {
        // Either half of an identity selects TLS, so a certificate without its key throws instead
        // of quietly serving plain HTTP.
        if (!identity.certificatePem.empty() || !identity.keyPem.empty())
            m_tls = makeServerContext(identity);
        listen();
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the context and
        // the eventfd are released by hand here.
        SSL_CTX_free(m_tls);
        ::close(m_wake);
        throw;
    }
}

FakeHttpUploadServer::~FakeHttpUploadServer() {
    // The thread has to be gone first, since it uses both the context and the eventfd.
    kill();
    SSL_CTX_free(m_tls);
    ::close(m_wake);
}

// Binds to m_port and then stores the port the socket really got, so a later call comes back on
// the same one. It must not be called while the thread runs.
void FakeHttpUploadServer::listen() {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // SO_REUSEADDR lets a restart bind the port again while old connections on it are still in
    // TIME_WAIT.
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ::inet_pton(AF_INET, m_address.c_str(), &address.sin_addr);
    address.sin_port = htons(static_cast<uint16_t>(m_port));
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 8) != 0) {
        ::close(listener);
        throw std::runtime_error("the fake HTTP server cannot listen");
    }
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // Set before the thread starts, because run() reads it without the lock.
    m_listener = listener;
    // kill() leaves its count in the eventfd. If it stayed there, the new thread would see a stop
    // request in its first poll and end. The descriptor is non-blocking, so reading it on the
    // first start, when there is no count, returns at once.
    uint64_t drained = 0;
    (void)!::read(m_wake, &drained, sizeof drained);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = true;
    }
    m_thread = std::thread([this] { run(); });
}

void FakeHttpUploadServer::kill() {
    // Makes a second call harmless, as when the destructor follows an explicit kill().
    if (!m_thread.joinable())
        return;
    // Nothing on the thread reads this count, so it stays visible to each later poll, whichever
    // loop the thread is in.
    const uint64_t one = 1;
    (void)!::write(m_wake, &one, sizeof one);
    // Joined before the listener is closed, or the thread could poll a descriptor number that has
    // been reused. A request read under way does not watch the eventfd and ends by its own
    // timeout.
    m_thread.join();
    ::close(m_listener);
    m_listener = -1;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_running = false;
}

// The port, the scripted replies, the files and the recorded requests all survive a restart.
void FakeHttpUploadServer::restart() {
    kill();
    listen();
}

bool FakeHttpUploadServer::isRunning() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running;
}

void FakeHttpUploadServer::setStall(bool stall) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Looked at once per request, after it is recorded. Turning it off does not free a client that
    // is already stalled.
    m_stall = stall;
}

void FakeHttpUploadServer::setSplitReplies(bool split) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Takes effect only with the Whole shape and a body of at least two bytes.
    m_split = split;
}

void FakeHttpUploadServer::setReply(const std::string& path, const std::string& body, int status) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_replies[path] = {status, body};
}

void FakeHttpUploadServer::setReplyShape(ReplyShape shape) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_shape = shape;
}

void FakeHttpUploadServer::setDripInterval(std::chrono::milliseconds interval) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dripInterval = interval;
}

void FakeHttpUploadServer::setRedirect(const std::string& path, const std::string& location) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_redirects[path] = location;
}

void FakeHttpUploadServer::serveFile(const std::string& path, const std::string& bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_files[path] = bytes;
}

std::vector<FakeHttpUploadServer::Request> FakeHttpUploadServer::requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void FakeHttpUploadServer::clearRequests() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.clear();
}

bool FakeHttpUploadServer::waitForRequests(size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Requests recorded before the call count too, so one that arrives early is not missed.
    // Returns false when the time runs out first.
    return m_changed.wait_for(lock, timeout, [&] { return m_requests.size() >= count; });
}

void FakeHttpUploadServer::run() {
    // A TLS write to a client that left raises SIGPIPE on this thread; it must not end the test.
    const Common::PipeSignalScope pipeSignals;
    for (;;) {
        pollfd entries[2] = {{m_wake, POLLIN, 0}, {m_listener, POLLIN, 0}};
        if (::poll(entries, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // The stop request is checked before the listener, so it wins over a client that is
        // waiting to be accepted.
        if (entries[0].revents)
            return;
        if (!entries[1].revents)
            continue;
        const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        serve(connection);
        ::close(connection);
    }
}

// The order decides: a redirect comes first and holds for every method. A GET then tries the files
// before the scripted replies, so a file hides a reply set for the same path. Methods other than
// GET and POST get 405.
FakeHttpUploadServer::Reply FakeHttpUploadServer::replyFor(const std::string& method, const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Reply reply;
    const auto redirect = m_redirects.find(path);
    if (redirect != m_redirects.end()) {
        reply.status = 302;
        reply.location = redirect->second;
        reply.body = "{}";
        return reply;
    }
    if (method == "GET") {
        const auto file = m_files.find(path);
        if (file != m_files.end()) {
            reply.contentType = "application/octet-stream";
            reply.body = file->second;
            return reply;
        }
        const auto scripted = m_replies.find(path);
        if (scripted != m_replies.end()) {
            reply.status = scripted->second.first;
            reply.body = scripted->second.second;
            return reply;
        }
        reply.status = 404;
        reply.body = "{}";
        return reply;
    }
    if (method != "POST") {
        reply.status = 405;
        reply.body = "{}";
        return reply;
    }
    // A scripted reply overrides the built-in endpoints. Without one, each upload answer raises
    // the token counter, so two uploads in a row get different tokens.
    const auto scripted = m_replies.find(path);
    if (scripted != m_replies.end()) {
        reply.status = scripted->second.first;
        reply.body = scripted->second.second;
    } else if (path == "/cgi-bin/upload" || path == "/cgi-bin/geometry" || path == "/cgi-bin/upload.cgi" ||
               path.find("/cgi-bin/upload.cgi/") != std::string::npos)
        reply.body = "{\"token\":\"" + std::to_string(++m_tokens) + "\"}";
    else if (path == "/cgi-bin/post")
        reply.body = "{\"result\": 0}";
    else {
        reply.status = 404;
        reply.body = "{}";
    }
    return reply;
}

void FakeHttpUploadServer::serve(int connection) {
    Channel channel;
    channel.fd = connection;
    if (!m_tls) {
        exchange(channel);
        return;
    }
    // The handshake is bounded as the reads are: a client that says nothing cannot hold the server.
    timeval limit{kReadTimeoutMs / 1000, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    channel.ssl = SSL_new(m_tls);
    // When the handshake fails, no request is recorded and the connection is simply closed.
    if (channel.ssl && SSL_set_fd(channel.ssl, connection) == 1 && SSL_accept(channel.ssl) == 1) {
        exchange(channel);
        // Tells the client that the data ended on purpose, so that it does not take the close for
        // a truncated stream.
        SSL_shutdown(channel.ssl);
    }
    // Leaves the socket open, since SSL_set_fd does not hand over the descriptor. Null is accepted
    // when SSL_new failed.
    SSL_free(channel.ssl);
    // OpenSSL keeps its error queue per thread, and this thread goes on to serve other
    // connections, so old errors are dropped here.
    ERR_clear_error();
}

void FakeHttpUploadServer::exchange(Channel& channel) {
    std::string data;
    size_t headerEnd;
    // A client that leaves, stays silent past the timeout or exceeds the size limit before the
    // blank line is dropped without a record or an answer.
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos)
        if (!channel.readMore(data))
            return;
    Request request;
    const size_t lineEnd = data.find("\r\n");
    const std::string requestLine = data.substr(0, lineEnd);
    const size_t space = requestLine.find(' ');
    const size_t space2 = requestLine.find(' ', space + 1);
    request.method = requestLine.substr(0, space);
    // In "POST /cgi-bin/post HTTP/1.1" the spaces are at 4 and 18, so the path is the 13
    // characters from position 5.
    request.path = requestLine.substr(space + 1, space2 == std::string::npos ? std::string::npos : space2 - space - 1);
    request.headers = parseHeaders(data.substr(lineEnd + 2, headerEnd - lineEnd - 2));
    const auto length = request.headers.find("content-length");
    // Without a Content-Length the body counts as empty, even when more bytes follow the headers.
    const size_t bodyLength = length == request.headers.end() ? 0 : std::strtoull(length->second.c_str(), nullptr, 10);
    // Checked before the sum in the loop below, which a huge length could overflow.
    if (bodyLength > kMaxRequest)
        return;
    while (data.size() < headerEnd + 4 + bodyLength)
        if (!channel.readMore(data))
            return;
    // Bytes beyond the stated length are left out; a connection carries one request.
    request.body = data.substr(headerEnd + 4, bodyLength);
    const auto type = request.headers.find("content-type");
    if (type != request.headers.end() && lower(type->second).find("multipart/form-data") != std::string::npos)
        request.parts = parseMultipart(request.body, headerParameter(type->second, "boundary"));

    // Chosen before the request is moved into the list, as its method and path are gone from here
    // after that.
    const Reply reply = replyFor(request.method, request.path);
    bool stall = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Recorded before anything is sent, so a client that has its reply can count on the
        // request being in the list.
        m_requests.push_back(std::move(request));
        stall = m_stall;
    }
    m_changed.notify_all();
    if (stall) {
        // Reads what else comes and never answers, until the client closes or the server stops.
        for (;;) {
            // Both entries start with zero revents, so a poll interrupted by a signal falls
            // through the checks below and waits again.
            pollfd entries[2] = {{m_wake, POLLIN, 0}, {channel.fd, POLLIN, 0}};
            if (::poll(entries, 2, -1) < 0 && errno != EINTR)
                return;
            if (entries[0].revents)
                return;
            char buffer[4096];
            if (entries[1].revents && ::recv(channel.fd, buffer, sizeof buffer, 0) <= 0)
                return;
        }
    }
    const char* reason = reply.status == 200 ? " OK" : reply.status == 302 ? " Found" : " Error";
    bool split = false;
    ReplyShape shape = ReplyShape::Whole;
    std::chrono::milliseconds dripInterval{};
    {
        // The settings are copied so that sending, which may take long, runs without the lock and
        // tests can go on changing them.
        std::lock_guard<std::mutex> lock(m_mutex);
        split = m_split;
        shape = m_shape;
        dripInterval = m_dripInterval;
    }
    std::string head =
        "HTTP/1.1 " + std::to_string(reply.status) + reason + "\r\nContent-Type: " + reply.contentType + "\r\n";
    // Endless sends no length, so only the close can end its body. Short claims kShortBy bytes
    // more than it sends, so the client sees the connection end too early.
    if (shape != ReplyShape::Endless) {
        const size_t claimed = reply.body.size() + (shape == ReplyShape::Short ? kShortBy : 0);
        head += "Content-Length: " + std::to_string(claimed) + "\r\n";
    }
    if (!reply.location.empty())
        head += "Location: " + reply.location + "\r\n";
    head += "Connection: close\r\n\r\n";
    if (split && shape == ReplyShape::Whole && reply.body.size() > 1) {
        // For the 13-byte body {"result": 0} the first write carries the headers and 6 bytes, and
        // the other 7 follow after the pause. The stated length covers both halves.
        const std::size_t half = reply.body.size() / 2;
        if (!channel.write(head + reply.body.substr(0, half)))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        channel.write(reply.body.substr(half));
        return;
    }
    send(channel, head, reply.body, shape, dripInterval);
}

bool FakeHttpUploadServer::waitWritable(const Channel& channel) {
    for (;;) {
        pollfd entries[2] = {{m_wake, POLLIN, 0}, {channel.fd, POLLOUT, 0}};
        const int ready = ::poll(entries, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        // poll reports errors and hang-ups without being asked. They count as a lost client here,
        // as does a stop request, so the caller's loop ends.
        return ready > 0 && !entries[0].revents && (entries[1].revents & (POLLERR | POLLHUP)) == 0;
    }
}

// Sleeps on the eventfd instead of the clock: true when the interval passed, false when a stop was
// requested. A signal starts the interval again.
bool FakeHttpUploadServer::pause(std::chrono::milliseconds interval) {
    pollfd stop{m_wake, POLLIN, 0};
    int ready;
    do
        ready = ::poll(&stop, 1, static_cast<int>(interval.count()));
    while (ready < 0 && errno == EINTR);
    return ready == 0;
}

bool FakeHttpUploadServer::send(Channel& channel, const std::string& head, const std::string& body, ReplyShape shape,
                                std::chrono::milliseconds dripInterval) {
    switch (shape) {
    case ReplyShape::Whole:
    // Short sends the same bytes as Whole; the difference lies in the length already written into
    // the head.
    case ReplyShape::Short: return channel.write(head + body);
    case ReplyShape::Endless: {
        if (!channel.write(head + body))
            return false;
        // Waits for room before each piece and writes what fits, so that a client that stops
        // reading cannot hold a server that is asked to stop.
        const std::string filler(64 * 1024, ' ');
        // This loop has no successful end: it runs until the client leaves or the server stops. A
        // write that fits nothing answers 0 and leads back to waiting.
        while (waitWritable(channel))
            if (channel.writeSome(filler) < 0)
                return false;
        return false;
    }
    case ReplyShape::Drip:
        if (!channel.write(head))
            return false;
        // The pause comes before each byte, so 13 bytes at 100 ms take at least 1.3 s. A stop
        // request cuts the reply off between two bytes.
        for (const char byte : body)
            if (!pause(dripInterval) || !channel.write(std::string(1, byte)))
                return false;
        return true;
    }
    return false;
}

std::vector<FakeHttpUploadServer::Part> FakeHttpUploadServer::parseMultipart(const std::string& body,
                                                                             const std::string& boundary) {
    std::vector<Part> parts;
    // An empty boundary would make every "--" in the body a delimiter.
    if (boundary.empty())
        return parts;
    const std::string delimiter = "--" + boundary;
    // Anything before the first delimiter is skipped.
    size_t at = body.find(delimiter);
    while (at != std::string::npos) {
        at += delimiter.size();
        if (body.compare(at, 2, "--") == 0)
            break;  // the closing delimiter
        if (body.compare(at, 2, "\r\n") == 0)
            at += 2;
        const size_t headersEnd = body.find("\r\n\r\n", at);
        if (headersEnd == std::string::npos)
            break;
        // The line break before a delimiter belongs to the delimiter and not to the content, so
        // file bytes come out exactly as sent, including a line break of their own at the end.
        const size_t next = body.find("\r\n" + delimiter, headersEnd + 4);
        // A part without a delimiter after it is dropped as incomplete, while the parts already
        // read are kept.
        if (next == std::string::npos)
            break;
        const auto headers = parseHeaders(body.substr(at, headersEnd - at));
        Part part;
        const auto disposition = headers.find("content-disposition");
        if (disposition != headers.end()) {
            part.name = headerParameter(disposition->second, "name");
            part.fileName = headerParameter(disposition->second, "filename");
        }
        const auto type = headers.find("content-type");
        if (type != headers.end())
            part.contentType = type->second;
        part.content = body.substr(headersEnd + 4, next - headersEnd - 4);
        parts.push_back(std::move(part));
        // Moves past the line break onto the delimiter itself, whose length the top of the loop
        // then adds.
        at = next + 2;
    }
    return parts;
}

}  // namespace PlatformTesting
