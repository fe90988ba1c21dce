/*
 * Reaches a named pipe through a Unix domain socket whose path is built from the pipe name and a
 * folder chosen by the environment. connectInternal checks the name, opens the socket and stores
 * it in m_socket only once connected; reads and writes use it until disconnectInternal closes it.
 * The socket helpers answer error numbers, which are turned here into device exceptions.
 */
#include "Communicator/NamedPipeCommunicator.h"

#include "Communicator/DeviceException.h"
#include "Common/Utf.h"
#include "Common/XmlText.h"
#include "System/Sockets.h"

#include <log4cxx/logger.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Communicator.NamedPipeCommunicator");

constexpr int kConnectTimeoutMs = 4000;
constexpr int kWriteProgressTimeoutMs = 10000;
const std::wstring kPipePrefix = L"\\\\.\\pipe\\";

std::wstring errorText(int error) {
    char buffer[256] = {};
    return Common::utf8ToWide(strerror_r(error, buffer, sizeof buffer));
}

// Answers an empty string for an unset variable, since a std::string cannot be built from null;
// unset and empty thus count the same.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}  // namespace

const std::wstring NamedPipeCommunicator::typeName = L"NAMEDPIPE";

NamedPipeCommunicator::NamedPipeCommunicator(const std::wstring& pipeName) : m_pipeName(pipeName) {}

NamedPipeCommunicator::~NamedPipeCommunicator() {
    disconnect();
}

std::wstring NamedPipeCommunicator::getType() const {
    return typeName;
}

std::wstring NamedPipeCommunicator::getTypeDes() const {
    return L"Named pipe";
}

std::wstring NamedPipeCommunicator::getLocationDes() const {
    return m_pipeName;
}

// HALVANE_PIPE_DIR wins and is used as it stands, then XDG_RUNTIME_DIR with a subfolder. The last
// choice carries the user id, so users get different folders: id 1000 gives
// /tmp/halvane-pipes-1000.
std::string NamedPipeCommunicator::pipeFolder() {
    const std::string folder = environment("HALVANE_PIPE_DIR");
    if (!folder.empty())
        return folder;
    const std::string runtime = environment("XDG_RUNTIME_DIR");
    if (!runtime.empty())
        return runtime + "/halvane-pipes";
    return "/tmp/halvane-pipes-" + std::to_string(::getuid());
}

// The Windows prefix is optional: \\.\pipe\demo and demo both give the folder followed by /demo.
std::string NamedPipeCommunicator::socketPath() const {
    std::wstring name = m_pipeName;
    if (name.compare(0, kPipePrefix.size(), kPipePrefix) == 0)
        name.erase(0, kPipePrefix.size());
    // A slash or ".." could lead out of the pipe folder, and a NUL would end the path early when
    // it is used as a C string. An empty name would give the folder itself.
    if (name.empty() || name.find(L'/') != std::wstring::npos || name.find(L"..") != std::wstring::npos ||
        name.find(L'\0') != std::wstring::npos)
        HALVANE_THROW(DeviceNotConnectedException, L"Refused pipe name \"" + m_pipeName + L"\"");
    const std::string path = pipeFolder() + "/" + Common::wideToUtf8(name);
    // The path and its terminating NUL must fit sun_path; a cut path would reach another socket.
    if (path.size() >= sizeof(sockaddr_un{}.sun_path))
        HALVANE_THROW(DeviceNotConnectedException, L"Pipe name too long: \"" + m_pipeName + L"\"");
    return path;
}

void NamedPipeCommunicator::connectInternal() {
    const std::string path = socketPath();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The size check in socketPath guarantees room for the path and the NUL copied with it.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int socket = Halvane::Sockets::openSocket(AF_UNIX, SOCK_STREAM);
    if (socket < 0)
        HALVANE_THROW(DeviceNotConnectedException, L"Unable to open a pipe: " + errorText(errno));
    // The result is itself the error number, so the close() below cannot overwrite the reason as
    // it could errno.
    const int error = Halvane::Sockets::connectWithTimeout(socket, reinterpret_cast<const sockaddr*>(&address),
                                                           sizeof address, kConnectTimeoutMs);
    if (error != 0) {
        ::close(socket);
        HALVANE_THROW(DeviceNotConnectedException, L"Unable to connect to " + m_pipeName + L": " + errorText(error));
    }
    m_socket = socket;
    LOG4CXX_DEBUG(logger, "Connected to " << path);
}

void NamedPipeCommunicator::disconnectInternal() {
    // Resetting to -1 makes a second call harmless; closing the old number again could hit a
    // descriptor opened since.
    if (m_socket >= 0) {
        ::close(m_socket);
        m_socket = -1;
    }
}

int NamedPipeCommunicator::readInternal(char* buffer, int max, int timeoutMs) {
    // A recv() of 0 bytes would answer 0 and look like a closed pipe.
    if (max <= 0)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
    for (;;) {
        // Taken before the wait and tested again after an empty recv(). With a time-out of 0 or
        // less there is one check and one attempt, then -1; if time was left before the wait,
        // another pass follows.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        // Only 0 means that time ran out; other results go on to recv(), which tells data, a
        // closed pipe and an error apart.
        if (Halvane::Sockets::waitFor(m_socket, POLLIN, left > 0 ? static_cast<int>(left) : 0) == 0)
            return -1;
        const ssize_t count = ::recv(m_socket, buffer, static_cast<size_t>(max), MSG_DONTWAIT);
        if (count > 0)
            return static_cast<int>(count);
        if (count == 0)
            HALVANE_THROW(DeviceNotConnectedException, L"Pipe closed by " + m_pipeName);
        const int error = errno;
        if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR) {
            if (left <= 0)
                return -1;
            continue;
        }
        // Kept apart from the general case so that callers can tell a reset from a link that is
        // gone for another reason.
        if (error == ECONNRESET)
            HALVANE_THROW(DeviceConnectResetException, L"Pipe reset by " + m_pipeName);
        HALVANE_THROW(DeviceNotConnectedException, L"Reading from " + m_pipeName + L" failed: " + errorText(error));
    }
}

void NamedPipeCommunicator::writeInternal(const char* data, int length) {
    // A negative length would become a huge size_t, so it is sent as 0 bytes.
    const int error = Halvane::Sockets::sendAll(m_socket, data, static_cast<size_t>(length > 0 ? length : 0),
                                                kWriteProgressTimeoutMs);
    if (error == 0)
        return;
    // A stalled write gets its own type, unlike a broken link; errors other than this and a reset
    // become DeviceNotConnectedException.
    if (error == ETIMEDOUT)
        HALVANE_THROW(DeviceWriteFailedException, L"Writing to " + m_pipeName + L" made no progress");
    if (error == ECONNRESET)
        HALVANE_THROW(DeviceConnectResetException, L"Pipe reset by " + m_pipeName);
    HALVANE_THROW(DeviceNotConnectedException, L"Writing to " + m_pipeName + L" failed: " + errorText(error));
}

void NamedPipeCommunicator::toXmlInternal(std::wostream& out, int indent) const {
    // Writes the name as it was given, prefix included, and not the socket path, which depends on
    // the environment. Escaping keeps characters such as & from breaking the XML.
    out << tabs(indent) << L"<namedpipe>" << Common::Xml::escape(std::wstring_view(m_pipeName)) << L"</namedpipe>\n";
}
