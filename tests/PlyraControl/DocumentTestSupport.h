#pragma once

#include "Testing/FakeDevice.h"
#include "Testing/FakeDeviceType.h"

#include <ctime>

namespace PlyraControlTest {

/// The fake projector type "FakeQ6M": its builder makes devices with a warp and a status
/// interface (1920 x 1200) from stored descriptions.
inline PlatformTesting::FakeDeviceType& fakeProjectorType() {
    PlatformTesting::FakeDeviceType& type = PlatformTesting::FakeDeviceType::named(L"FakeQ6M");
    PlatformTesting::FakeDevice::Config defaults;
    defaults.with({PlatformTesting::FakeInterface::Warp, PlatformTesting::FakeInterface::Status});
    type.setDeviceDefaults(defaults);
    return type;
}

/// A local time, as a document's save clock answers it.
inline std::tm localTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return time;
}

}  // namespace PlyraControlTest
