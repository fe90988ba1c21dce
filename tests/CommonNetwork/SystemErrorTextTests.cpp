/*
 * Checks that an error's text joins the code and the system's message.
 */
#include "Common/Network/SystemErrorText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

TEST(SystemErrorText, CodeAndTheSystemsMessage) {
    EXPECT_EQ(systemErrorText(EADDRINUSE),
              "System Error " + std::to_string(EADDRINUSE) + ": " + std::strerror(EADDRINUSE));
    // EADDRINUSE is 98 on Linux.
    EXPECT_EQ(systemErrorText(EADDRINUSE).rfind("System Error 98: ", 0), 0u);
    const std::string unknown = systemErrorText(-12345);
    EXPECT_EQ(unknown.rfind("System Error -12345: ", 0), 0u) << unknown;
    // Even an unknown code must have some message after the prefix.
    EXPECT_GT(unknown.size(), std::string("System Error -12345: ").size());
}
