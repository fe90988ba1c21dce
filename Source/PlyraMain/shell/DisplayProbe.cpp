/*
 * Finds out, before Qt starts, whether a window could open, and puts any obstacle into a sentence
 * for the user. windowDisplayProblem walks the platforms that qtWindowPlatforms derives from the
 * environment and has probeXDisplay try the X display for xcb. The probe forks a child that
 * connects and reports through its exit status, while the parent watches a pipe to learn when the
 * child has ended. The environment comes in as a function, so nothing here reads it directly.
 */
#include "PlyraMain/shell/DisplayProbe.h"

#include <xcb/xcb.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The child's exit status for a connection that xcb could not even begin.
constexpr int kNoConnection = 100;

// Waits until the child's end of the pipe closes (the child ended) or `patience` passes.
bool childEndedWithin(int readEnd, std::chrono::milliseconds patience) {
    // A fixed deadline on the steady clock: interrupted waits do not add up to more than the
    // patience, and setting the system time has no effect.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        // Rounded up, so that a remainder of 0.4 ms still waits 1 ms and the wait does not end
        // early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd waiting{readEnd, POLLIN, 0};
        // Clamped at 0 because poll takes a negative timeout as waiting without end.
        const int ready =
            ::poll(&waiting, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
        // Nobody writes to the pipe, so being ready means that its write end was closed.
        if (ready > 0)
            return true;
        // 0 is the timeout; only an interruption by a signal goes round again, with the time that
        // is left.
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

[[noreturn]] void connectAndExit(const char* name) {
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(name, &screen);
    if (!connection)
        ::_exit(kNoConnection);
    // The process ends at once: no disconnect, no handler of the parent's runs.
    ::_exit(xcb_connection_has_error(connection));
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::string duration(std::chrono::milliseconds patience) {
    // 10000 gives "10 s", 1500 gives "1500 ms" and 0 gives "0 ms".
    if (patience.count() >= 1000 && patience.count() % 1000 == 0)
        return std::to_string(patience.count() / 1000) + " s";
    return std::to_string(patience.count()) + " ms";
}

}  // namespace

XDisplayAnswer probeXDisplay(const std::string& name, std::chrono::milliseconds patience) {
    if (name.empty())
        return XDisplayAnswer::NotSet;
    char* host = nullptr;
    int display = 0;
    int screen = 0;
    // Parsed in the parent, so that a malformed name costs no process. The host is allocated by
    // xcb and freed here; only the verdict matters.
    if (!xcb_parse_display(name.c_str(), &host, &display, &screen))
        return XDisplayAnswer::NotValid;
    std::free(host);

    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return XDisplayAnswer::Unknown;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return XDisplayAnswer::Unknown;
    }
    if (child == 0) {
        ::close(ends[0]);
        connectAndExit(name.c_str());  // ends[1] stays open until the child ends
    }
    ::close(ends[1]);
    // The parent's copy of the write end has to be closed by now: while it was open the pipe would
    // never hang up, and a finished child would seem silent.
    const bool ended = childEndedWithin(ends[0], patience);
    ::close(ends[0]);
    // Must precede waitpid, which would otherwise block for as long as the child hangs in its
    // connection attempt.
    if (!ended)
        ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Asked before the status is read: a child killed above did not exit normally and would pass
    // for Unknown.
    if (!ended)
        return XDisplayAnswer::Silent;
    if (!WIFEXITED(status))
        return XDisplayAnswer::Unknown;
    switch (WEXITSTATUS(status)) {
    case 0: return XDisplayAnswer::Answers;
    case XCB_CONN_CLOSED_PARSE_ERR: return XDisplayAnswer::NotValid;
    case XCB_CONN_CLOSED_INVALID_SCREEN: return XDisplayAnswer::NoScreen;
    case kNoConnection: return XDisplayAnswer::Unknown;
    default: return XDisplayAnswer::Refused;
    }
}

std::vector<std::string> qtWindowPlatforms(const EnvironmentReader& environment) {
    // Unset and empty variables both come out as an empty string, which also keeps a null pointer
    // out of std::string.
    const auto value = [&](const char* name) {
        const char* text = environment(name);
        return std::string(text ? text : "");
    };
    std::string names = value("QT_QPA_PLATFORM");
    if (names.empty()) {
        // Qt 5.15's choice for a desktop session, with its own default after it.
        const std::string session = value("XDG_SESSION_TYPE");
        const auto lower = [](std::string text) {
            for (char& c : text)
                c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            return text;
        };
        // Found anywhere in the value and in any case, so "ubuntu:GNOME" counts. The session type,
        // in contrast, must be exactly "wayland".
        const bool gnome = lower(value("XDG_CURRENT_DESKTOP")).find("gnome") != std::string::npos ||
                           lower(value("XDG_SESSION_DESKTOP")).find("gnome") != std::string::npos;
        names = session == "wayland" && !gnome ? "wayland;xcb" : "xcb";
    }
    std::vector<std::string> platforms;
    std::size_t begin = 0;
    // The last entry ends at the string's size, which puts begin one past it and stops the loop.
    // "xcb:a;;wayland" gives "xcb" and "wayland"; empty entries are dropped.
    while (begin <= names.size()) {
        const std::size_t end = std::min(names.find(';', begin), names.size());
        const std::string entry = names.substr(begin, end - begin);
        const std::string name = entry.substr(0, entry.find(':'));  // "name:arguments"
        if (!name.empty())
            platforms.push_back(name);
        begin = end + 1;
    }
    return platforms;
}

std::string windowDisplayProblem(const EnvironmentReader& environment, std::chrono::milliseconds patience) {
    const char* displayVariable = environment("DISPLAY");
    const std::string display = displayVariable ? displayVariable : "";
    const std::vector<std::string> platforms = qtWindowPlatforms(environment);
    // Reached when the variable holds separators but no name, such as ";".
    if (platforms.empty())
        return std::string();  // Qt's to refuse
    XDisplayAnswer answer = XDisplayAnswer::NotSet;
    for (const std::string& platform : platforms) {
        // Ends the search even after an xcb entry has failed, since Qt can still fall back on this
        // platform.
        if (platform != "xcb")
            return std::string();  // Qt's to start
        answer = probeXDisplay(display, patience);
        // Unknown counts as no problem: a probe that could not be carried out must not stop a run
        // that might work.
        if (answer == XDisplayAnswer::Answers || answer == XDisplayAnswer::Unknown)
            return std::string();
    }
    const std::string advice = "(check DISPLAY, or run Plyra under xvfb-run -a)";
    // Only reached when every platform was xcb and none answered; the last probe's answer chooses
    // the sentence.
    switch (answer) {
    case XDisplayAnswer::NotSet:
        return "Plyra needs a display for its window (set DISPLAY, or run it under xvfb-run -a)";
    case XDisplayAnswer::NotValid:
        return "Plyra cannot open its window: DISPLAY=" + quoted(display) + " names no X display " + advice;
    case XDisplayAnswer::NoScreen:
        return "Plyra cannot open its window: the X display " + quoted(display) + " has no such screen " + advice;
    case XDisplayAnswer::Silent:
        return "Plyra cannot open its window: the X display " + quoted(display) + " did not answer within " +
               duration(patience) + " " + advice;
    // Only Refused arrives here, because Answers and Unknown have returned from the loop.
    default:
        return "Plyra cannot open its window: the X display " + quoted(display) +
               " is not there or refused the connection " + advice;
    }
}
