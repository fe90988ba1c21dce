/*
 * Checks the text both exceptions build, in the form "F@753 - O(A) - cause", and that each can be
 * caught as a DeviceException and copied with its text.
 */
#include "DeviceManager/Kelvra/device/KelvraExceptions.h"

#include <gtest/gtest.h>
#include <string>

using Halvane::KelvraDevice::HalvaneKelvraDeviceException;
using Halvane::KelvraDevice::WrappedLibKelvraException;
using LibKelvra::CResultCode;
namespace Exceptions = Halvane::DeviceFramework2::Device::Exceptions;

TEST(KelvraExceptions, TextsNameThePlaceTheOperationTheProjectorAndTheCause) {
    struct Case {
        const char* name;
        // A string of its own, because the pointer from what() belongs to a temporary exception
        // that is gone once the table is built.
        std::string text;
        const char* expected;
    };
    // Result codes are shown as signed 16-bit numbers: 269 stays 269, while 40000 becomes 40000 -
    // 65536 = -25536. Null texts leave their place empty but keep the separators.
    const Case cases[] = {
        {"a message", HalvaneKelvraDeviceException("F", 753, "O", "A", "Failed encoding warp").what(),
         "F@753 - O(A) - Failed encoding warp"},
        {"a result code", HalvaneKelvraDeviceException("F", 753, "O", "A", CResultCode(269, "T")).what(),
         "F@753 - O(A) - ResultCode(269) - T"},
        {"a code above 32767 is a negative number",
         HalvaneKelvraDeviceException("F", 2, "O", "A", CResultCode(40000, "U")).what(),
         "F@2 - O(A) - ResultCode(-25536) - U"},
        {"an error of the client library", WrappedLibKelvraException("F", 9, "O", "10.0.0.1", "E").what(),
         "F@9 - O(10.0.0.1) - libkelvra exception: E"},
        {"empty operation and context", HalvaneKelvraDeviceException("F", 1, "", "", "m").what(), "F@1 - () - m"},
        {"null texts count as empty", HalvaneKelvraDeviceException(nullptr, 1, nullptr, "", "").what(), "@1 - () - "},
        {"a negative line", WrappedLibKelvraException("F", -4, "O", "", nullptr).what(),
         "F@-4 - O() - libkelvra exception: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text, c.expected);
    }
}

TEST(KelvraExceptions, BothAreCommandErrorsOfTheDeviceFrameworkAndCopyTheirText) {
    // An exception that did not derive from DeviceException would pass this handler and fail the
    // test.
    try {
        throw HalvaneKelvraDeviceException("F", 1, "O", "A", "m");
    } catch (const Exceptions::DeviceException& e) {
        EXPECT_STREQ(e.what(), "F@1 - O(A) - m");
    }
    try {
        throw WrappedLibKelvraException("F", 1, "O", "A", "E");
    } catch (const Exceptions::DeviceException& e) {
        EXPECT_STREQ(e.what(), "F@1 - O(A) - libkelvra exception: E");
    }
    HalvaneKelvraDeviceException original("F", 3, "O", "A", "first");
    HalvaneKelvraDeviceException copy = original;
    EXPECT_STREQ(copy.what(), original.what());
    // The assigned temporary is destroyed at the end of this statement, so the check after it
    // holds only if the copy keeps the text alive itself.
    copy = HalvaneKelvraDeviceException("G", 4, "P", "B", "second");
    EXPECT_STREQ(copy.what(), "G@4 - P(B) - second");
}
