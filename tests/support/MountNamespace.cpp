/*
 * Moves the calling process into a mount namespace of its own, and finds out beforehand whether
 * that can work. The probe runs in a forked child because a process cannot simply undo unshare;
 * the child sends its reason through a pipe and its verdict as exit code.
 */
#include "MountNamespace.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace PlyraTest {

namespace {

bool writeText(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A short write counts as failure, since the kernel wants an id map in a single write.
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && written;
}

std::string reason(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

bool enterPrivateMountNamespace(std::string& why) {
    if (::unshare(CLONE_NEWNS) != 0) {
        // Without the right to, a user namespace of its own gives it, with this user as its root.
        const uid_t uid = ::geteuid();
        // Both ids are read before the user namespace is made: inside it, until the maps are
        // written, they would show as the overflow id.
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            why = reason("neither a mount namespace nor a user namespace can be made");
            return false;
        }
        // Without privileges, gid_map can only be written once setgroups is denied. A map line
        // holds inside id, outside id and count: "0 1000 1" makes user 1000 root inside.
        if (!writeText("/proc/self/setgroups", "deny") ||
            !writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
            !writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n")) {
            why = reason("the user namespace cannot map this user");
            return false;
        }
    }
    // Mounts made from now on stay in this namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        why = reason("the mounts cannot be made private");
        return false;
    }
    return true;
}

bool mountNamespacesAvailable(std::string& why) {
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) {
        why = reason("no pipe");
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        why = reason("no child process");
        return false;
    }
    if (child == 0) {
        ::close(channel[0]);
        std::string failure;
        char folder[] = "/tmp/plyra-mount-probe-XXXXXX";
        if (enterPrivateMountNamespace(failure)) {
            if (!::mkdtemp(folder))
                failure = reason("no folder to mount on");
            else if (::mount("plyra-probe", folder, "tmpfs", 0, "size=64k") != 0)
                failure = reason("a tmpfs cannot be mounted");
            else
                ::umount(folder);
            ::rmdir(folder);
        }
        // A lost message does no harm: the exit code still reports the failure, and the parent has
        // a text for an empty answer.
        ssize_t ignored = ::write(channel[1], failure.data(), failure.size());
        (void)ignored;
        // _Exit skips the exit handlers and static destructors inherited from the parent, which
        // must run only there.
        std::_Exit(failure.empty() ? 0 : 1);
    }
    ::close(channel[1]);
    // The loop ends when read returns 0, which needs the parent's own write end closed first.
    std::string answer;
    char buffer[256];
    for (ssize_t length; (length = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (length < 0 && errno == EINTR)
            continue;
        if (length < 0)
            break;
        answer.append(buffer, static_cast<std::size_t>(length));
    }
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    why = answer.empty() ? std::string("the probe child failed") : answer;
    return false;
}

}  // namespace PlyraTest
