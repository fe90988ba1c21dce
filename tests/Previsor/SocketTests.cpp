/*
 * Occupies a UDP port and checks that opening a second socket there fails without leaving a
 * descriptor behind, then that opening and closing a free port adds and removes exactly one.
 */
#include "DeviceManager/Previsor/discovery/Dispatcher.h"
#include "DeviceManager/Previsor/discovery/YodelYoho.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace {

int openDescriptors() {
    // The count includes the dot entries and the descriptor of the listing itself, so only
    // differences between two calls mean anything.
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir))
            ++count;
        ::closedir(dir);
    }
    return count;
}

}  // namespace

TEST(YodelYoho, OpeningAPortInUseFailsAndLeavesNoSocket) {
    const int taken = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    // The socket stays open until the end of the test, which keeps its port in use.
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length);

    Dispatcher dispatcher;
    YodelYohoLib::YodelYoho socket;
    socket.setDispatcher(&dispatcher);
    // Taken after the dispatcher and socket exist, so descriptors they hold from construction
    // belong to the baseline.
    const int before = openDescriptors();
    EXPECT_FALSE(socket.open(YodelYoho::Address::ipv4("127.0.0.1", ntohs(address.sin_port)),
                             [](const YodelYoho::Address&, const char*, std::size_t) {}));
    EXPECT_EQ(openDescriptors(), before);
    // A free port opens, and only once.
    EXPECT_TRUE(socket.open(YodelYoho::Address::ipv4("127.0.0.1", 0),
                            [](const YodelYoho::Address&, const char*, std::size_t) {}));
    EXPECT_EQ(openDescriptors(), before + 1);
    socket.close();
    EXPECT_EQ(openDescriptors(), before);
    ::close(taken);
}
