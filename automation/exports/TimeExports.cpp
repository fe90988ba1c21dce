#include "automation/exports/AutomationExports.h"

#include <algorithm>
#include <cstdint>

namespace {

struct Split {
    int32_t hours = 0;
    int32_t minutes = 0;
    int32_t seconds = 0;
    double fraction = 0.0;  // of the second, with the time's sign
};

Split split(int64_t time) {
    Split parts;
    const double seconds = static_cast<double>(time) / 10000000.0;
    // Every 64-bit time is a whole number of seconds that fits 64 bits; only the hours of a time
    // beyond some 245,000 years have to be held at the int32 bounds.
    const auto whole = static_cast<int64_t>(seconds);
    parts.fraction = seconds - static_cast<double>(whole);
    parts.seconds = static_cast<int32_t>(whole % 60);
    parts.minutes = static_cast<int32_t>(whole / 60 - (whole / 3600) * 60);
    parts.hours = static_cast<int32_t>(std::clamp<int64_t>(whole / 3600, INT32_MIN, INT32_MAX));
    return parts;
}

}  // namespace

TESSALY_AUTOMATION_API bool GetHoursMinutesSecondsFramesFromHiResTime(int64_t time, int32_t fps, int32_t* hours,
                                                                      int32_t* minutes, int32_t* seconds,
                                                                      int32_t* frames) {
    if (!hours || !minutes || !seconds || !frames)
        return false;
    const Split parts = split(time);
    // At 0 fps the frame length is infinite: every time is in frame 0.
    const double frameMs = fps != 0 ? 1000.0 / fps : 0.0;
    *frames = fps != 0 ? static_cast<int32_t>((parts.fraction * 1000.0) / frameMs) : 0;
    *hours = parts.hours;
    *minutes = parts.minutes;
    *seconds = parts.seconds;
    return true;
}

TESSALY_AUTOMATION_API bool GetHoursMinutesSecondsMsFromHiResTime(int64_t time, int32_t* hours, int32_t* minutes,
                                                                  int32_t* seconds, int32_t* milliseconds) {
    if (!hours || !minutes || !seconds || !milliseconds)
        return false;
    const Split parts = split(time);
    *milliseconds = static_cast<int32_t>(parts.fraction * 1000.0);
    *hours = parts.hours;
    *minutes = parts.minutes;
    *seconds = parts.seconds;
    return true;
}
