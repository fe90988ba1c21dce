#include "automation/network/UT_NetworkSocketBinder.h"

#include "System/DebugOutput.h"
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

bool UT_NetworkSocketBinder(int socket, const char* context, uint16_t port, uint32_t address) {
    if (socket < 0 || !context)
        return false;
    const int on = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = address;
    local.sin_port = htons(port);
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0)
        return true;
    const int error = errno;
    Halvane::outputDebugString("UT_NetworkSocketBinder: bind() failed with error " + std::to_string(error) +
                               ", context:" + context + "\r\n");
    ::close(socket);
    return false;
}
