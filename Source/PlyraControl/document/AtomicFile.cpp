#include "PlyraControl/document/AtomicFile.h"

#include "PlyraControl/PlyraException.h"

#include <log4cxx/logger.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PlyraControl {
namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("Plyra.PlyraControl.AtomicFile");

[[noreturn]] void fail(const std::string& what, const std::string& path, int error) {
    LOG4CXX_ERROR(logger, "Cannot save " << path << ": " << what << " (" << std::strerror(error) << ")");
    PLYRA_THROW(PlyraException::FileError, L"");
}

// Removes the temporary file unless the rename has taken it.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& target) {
        static std::atomic<unsigned> counter{0};
        for (int attempt = 0; attempt < 100; ++attempt) {
            m_path = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
            m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd >= 0 || errno != EEXIST)
                break;
        }
        if (m_fd < 0) {
            const int error = errno;
            m_path.clear();
            fail("the temporary file cannot be created", target, error);
        }
    }
    ~TemporaryFile() {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const { return m_fd; }
    const std::string& path() const { return m_path; }
    /// Closes the file; false (with errno) when the close reports an error.
    bool close() {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }
    /// The file is in place; nothing to remove any more.
    void keep() { m_path.clear(); }

private:
    std::string m_path;
    int m_fd = -1;
};

}  // namespace

void writeFileAtomically(const std::string& path, std::string_view bytes) {
    TemporaryFile temporary(path);

    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        if (::fchmod(temporary.fd(), existing.st_mode & 07777) != 0)
            LOG4CXX_WARN(logger, "The permissions of " << path << " cannot be kept: " << std::strerror(errno));
    }

    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(temporary.fd(), data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail("writing failed", path, errno);
        }
        if (written == 0)
            fail("writing failed", path, ENOSPC);
        data += written;
        left -= static_cast<size_t>(written);
    }
    if (::fsync(temporary.fd()) != 0)
        fail("the data cannot be flushed to disk", path, errno);
    if (!temporary.close())
        fail("closing the file failed", path, errno);
    if (::rename(temporary.path().c_str(), path.c_str()) != 0)
        fail("the new file cannot replace the old one", path, errno);
    temporary.keep();
}

}  // namespace PlyraControl
