#include "PlyraControl/document/AtomicFile.h"

#include "PlyraControl/PlyraException.h"
#include "Common/PipeSignalScope.h"

#include <log4cxx/logger.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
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
    /// Makes the file beside `target`; when it cannot be made, fd() is negative and `error`
    /// says why.
    TemporaryFile(const std::string& target, int& error) {
        static std::atomic<unsigned> counter{0};
        for (int attempt = 0; attempt < 100; ++attempt) {
            m_path = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
            m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd >= 0 || errno != EEXIST)
                break;
        }
        error = m_fd < 0 ? errno : 0;
        if (m_fd < 0)
            m_path.clear();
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
    /// Removes the closed file now, before the old one is written through.
    void discard() {
        ::unlink(m_path.c_str());
        m_path.clear();
    }

private:
    std::string m_path;
    int m_fd = -1;
};

// The file a path names once symbolic links are followed (also a link to a file that does
// not exist yet), so that the replacement goes beside that file and the link stays a link.
std::string followLinks(const std::string& path) {
    std::string current = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat link {};
        if (::lstat(current.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
            return current;
        std::string target(static_cast<size_t>(link.st_size > 0 ? link.st_size : 255) + 1, '\0');
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length < 0 || static_cast<size_t>(length) >= target.size())
            fail("the symbolic link cannot be read", path, length < 0 ? errno : ENAMETOOLONG);
        target.resize(static_cast<size_t>(length));
        if (target.empty() || target.front() != '/') {
            const size_t slash = current.rfind('/');
            if (slash != std::string::npos)
                target = current.substr(0, slash + 1) + target;
        }
        current = target;
    }
    fail("the symbolic links do not end", path, ELOOP);
}

// Writes all of `bytes` to `fd`; a failure raises kind 7.
void writeAll(int fd, std::string_view bytes, const std::string& path) {
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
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
}

struct Closer {
    int fd;
    ~Closer() {
        if (fd >= 0)
            ::close(fd);
    }
};

// A regular file may not grow past the process's file size limit: the write that went past it
// would raise SIGXFSZ, which ends the program. A text longer than the limit is refused before
// anything is written.
void checkFileSizeLimit(size_t size, const std::string& path) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur)
        fail("the document is longer than the file size limit of the process", path, EFBIG);
}

// Makes sure that the file system has room for `size` bytes of the open file before the first
// old byte is overwritten: a write in place that ran out of room part way would leave neither
// text. Where the file system cannot reserve room, the free space it tells must hold what the
// text adds.
void reserve(int fd, size_t size, const std::string& path) {
    if (size == 0)
        return;
    int result;
    do {
        result = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        return;
    if (errno != EOPNOTSUPP && errno != ENOSYS)
        fail("there is no room for the document", path, errno);
    struct stat status {};
    struct statvfs space {};
    if (::fstat(fd, &status) != 0 || ::fstatvfs(fd, &space) != 0)
        fail("the free space cannot be read", path, errno);
    if (space.f_blocks == 0)
        return;  // a file system that tells no size (one in memory, say) tells no free space either
    const unsigned long long block = space.f_frsize ? space.f_frsize : space.f_bsize;
    const unsigned long long needed = (size + block - 1) / block * block;
    const unsigned long long held = static_cast<unsigned long long>(status.st_blocks) * 512;
    if (needed > held && (needed - held + block - 1) / block > static_cast<unsigned long long>(space.f_bavail))
        fail("there is no room for the document", path, ENOSPC);
}

// Writes a regular file through its name, keeping its node (a file with other names, one in a
// folder this process may not add to, one mounted over its name): with room for the whole text
// reserved first, the old text is overwritten from its start and what is left of it cut off.
void rewriteInPlace(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        fail("the file cannot be opened for writing", path, errno);
    Closer closer{fd};
    reserve(fd, bytes.size(), path);
    writeAll(fd, bytes, path);
    if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0)
        fail("the rest of the old text cannot be cut off", path, errno);
    if (::fsync(fd) != 0)
        fail("the data cannot be flushed to disk", path, errno);
    closer.fd = -1;
    if (::close(fd) != 0)
        fail("closing the file failed", path, errno);
}

// Writes through a node that is not a regular file (a device, a pipe) as opening it for writing
// does: truncated, then written.
void writeThrough(const std::string& path, std::string_view bytes) {
    // A pipe that nobody reads is refused rather than waited for; what is opened is then
    // written as usual, waiting while a reader is slow.
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        fail("the file cannot be opened for writing", path, errno);
    Closer closer{fd};
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        fail("the file cannot be opened for writing", path, errno);
    // A reader that leaves makes the writes fail (EPIPE) instead of ending the program.
    const Common::PipeSignalScope pipeSignals;
    writeAll(fd, bytes, path);
    // A device or a pipe may have nothing to flush.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP)
        fail("the data cannot be flushed to disk", path, errno);
    closer.fd = -1;
    if (::close(fd) != 0)
        fail("closing the file failed", path, errno);
}

}  // namespace

void writeFileAtomically(const std::string& requestedPath, std::string_view bytes) {
    const std::string path = followLinks(requestedPath);

    struct stat existing {};
    const bool found = ::stat(path.c_str(), &existing) == 0;
    if (!found || S_ISREG(existing.st_mode))
        checkFileSizeLimit(bytes.size(), path);
    // What a rename would replace instead of writing through: a node that is not a regular
    // file, and a file with other names, which would keep the old content.
    if (found && !S_ISREG(existing.st_mode)) {
        writeThrough(path, bytes);
        return;
    }
    if (found && existing.st_nlink > 1) {
        rewriteInPlace(path, bytes);
        return;
    }
    const bool exists = found;
    // A file this process may not open for writing is refused, as opening it would be; the
    // rename below would replace it all the same.
    if (exists && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        fail("the file is read-only", path, errno);

    int error = 0;
    TemporaryFile temporary(path, error);
    if (temporary.fd() < 0) {
        // A file the process may write in a folder it may not add to is written in place.
        if (exists && (error == EACCES || error == EPERM)) {
            rewriteInPlace(path, bytes);
            return;
        }
        fail("the temporary file cannot be created", path, error);
    }
    if (exists) {
        struct stat made {};
        if (::fstat(temporary.fd(), &made) == 0 && (made.st_uid != existing.st_uid || made.st_gid != existing.st_gid) &&
            ::fchown(temporary.fd(), existing.st_uid, existing.st_gid) != 0)
            LOG4CXX_WARN(logger, "The owner of " << path << " cannot be kept: " << std::strerror(errno));
        // After the owner: a change of owner may clear the set-id bits.
        if (::fchmod(temporary.fd(), existing.st_mode & 07777) != 0)
            LOG4CXX_WARN(logger, "The permissions of " << path << " cannot be kept: " << std::strerror(errno));
    }

    writeAll(temporary.fd(), bytes, path);
    if (::fsync(temporary.fd()) != 0)
        fail("the data cannot be flushed to disk", path, errno);
    if (!temporary.close())
        fail("closing the file failed", path, errno);
    if (::rename(temporary.path().c_str(), path.c_str()) != 0) {
        const int renameError = errno;
        // A file mounted over its name (a bind mount) cannot be replaced: it is written through.
        if (exists && (renameError == EBUSY || renameError == EXDEV)) {
            temporary.discard();
            rewriteInPlace(path, bytes);
            return;
        }
        fail("the new file cannot replace the old one", path, renameError);
    }
    temporary.keep();
}

}  // namespace PlyraControl
