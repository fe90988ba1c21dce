/*
 * Checks how the program finds out, before opening a window, whether its display can be used. Fake
 * X servers that welcome, refuse or stay silent supply the answers for probeXDisplay; a map stands
 * in for the environment of qtWindowPlatforms, which lists the platforms Qt would try.
 * windowDisplayProblem is tested with both, as its message depends on the platform list as well as
 * on the server's answer. An empty message means that no problem was found.
 */
#include "PlyraMain/shell/DisplayProbe.h"
#include "FakeXServer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <memory>
#include <string>
#include <sys/wait.h>

using PlyraTest::FakeXServer;

namespace {

// Long enough for any answer that comes; only a server that never answers waits it out.
constexpr std::chrono::milliseconds kAnswerPatience{60000};

// An environment of the given variables only.
EnvironmentReader environmentOf(const std::map<std::string, std::string>& variables) {
    // The lambda owns a copy of the map, so the caller may pass a temporary, and the returned
    // pointers last as long as this reader. Like getenv, it gives null for an unset variable and
    // an empty string for one set to nothing.
    return [variables](const char* name) -> const char* {
        const auto found = variables.find(name);
        return found == variables.end() ? nullptr : found->second.c_str();
    };
}

// A display number where nothing listens: a server's, after it stopped.
std::string displayOfAStoppedServer() {
    // The temporary server lives until the end of this statement, so its display name is already
    // in the returned string when it stops.
    return FakeXServer(FakeXServer::Answer::Silence).display();
}

// No child of the test is left behind, running or unreaped.
bool noChildLeft() {
    // waitpid returns 0 while a child still runs and a process id for one just reaped; only -1
    // with ECHILD means there is none at all. It looks at any child of the process, not just the
    // probe's.
    return ::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
}

}  // namespace

TEST(XDisplayProbe, TellsWhatTheServerAnswered) {
    FakeXServer welcoming(FakeXServer::Answer::Welcome);
    FakeXServer refusing(FakeXServer::Answer::Refuse);
    // X display n listens on TCP port 6000 + n, so a lower port has no display number. Going on
    // with an empty name would test the NotSet case instead.
    ASSERT_FALSE(welcoming.display().empty()) << "the system gave a port below 6000";
    ASSERT_FALSE(refusing.display().empty()) << "the system gave a port below 6000";
    struct Case {
        std::string display;
        XDisplayAnswer answer;
    };
    // A screen suffix is judged by the server's reply: .0 exists and .1 does not. The last four
    // entries are settled by the text alone.
    const Case cases[] = {
        {welcoming.display(), XDisplayAnswer::Answers},
        {welcoming.display() + ".0", XDisplayAnswer::Answers},
        {welcoming.display() + ".1", XDisplayAnswer::NoScreen},  // it has one screen
        {refusing.display(), XDisplayAnswer::Refused},
        {displayOfAStoppedServer(), XDisplayAnswer::Refused},
        {"", XDisplayAnswer::NotSet},
        {"wall", XDisplayAnswer::NotValid},
        {"127.0.0.1:", XDisplayAnswer::NotValid},
        {":x", XDisplayAnswer::NotValid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        EXPECT_EQ(probeXDisplay(c.display, kAnswerPatience), c.answer);
        // Checked after each probe, so a leftover child is reported with the display that caused
        // it.
        EXPECT_TRUE(noChildLeft());
    }
    // The three names of the welcoming server make one connection each, including the one with the
    // missing screen, whose absence shows only in the reply.
    EXPECT_EQ(welcoming.connections(), 3);
    EXPECT_EQ(refusing.connections(), 1);
}

// A server that takes the connection and never answers is given up at the time given, and the
// child that waited on it is ended and reaped.
TEST(XDisplayProbe, GivesUpOnAServerThatNeverAnswers) {
    FakeXServer silent(FakeXServer::Answer::Silence);
    ASSERT_FALSE(silent.display().empty()) << "the system gave a port below 6000";
    // With no patience at all the timeout path is taken at once, and the test does not have to
    // wait.
    EXPECT_EQ(probeXDisplay(silent.display(), std::chrono::milliseconds(0)), XDisplayAnswer::Silent);
    EXPECT_TRUE(noChildLeft());
}

TEST(QtWindowPlatforms, FollowTheEnvironmentAsQtDoes) {
    struct Case {
        std::map<std::string, std::string> variables;
        std::vector<std::string> platforms;
    };
    // QT_QPA_PLATFORM wins over the session type; it is split at semicolons, empty parts are
    // dropped and options after a colon removed, so "xcb:nograb;offscreen" gives xcb and
    // offscreen. A Wayland session gives wayland, then xcb, except under GNOME, which is
    // recognised within a colon-separated list and in lower case.
    const Case cases[] = {
        {{}, {"xcb"}},
        {{{"QT_QPA_PLATFORM", "offscreen"}}, {"offscreen"}},
        {{{"QT_QPA_PLATFORM", "xcb:nograb;offscreen"}}, {"xcb", "offscreen"}},
        {{{"QT_QPA_PLATFORM", ";wayland;"}}, {"wayland"}},
        {{{"XDG_SESSION_TYPE", "x11"}}, {"xcb"}},
        {{{"XDG_SESSION_TYPE", "wayland"}}, {"wayland", "xcb"}},
        {{{"XDG_SESSION_TYPE", "wayland"}, {"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}}, {"xcb"}},
        {{{"XDG_SESSION_TYPE", "wayland"}, {"XDG_SESSION_DESKTOP", "gnome"}}, {"xcb"}},
        {{{"XDG_SESSION_TYPE", "wayland"}, {"QT_QPA_PLATFORM", "xcb"}}, {"xcb"}},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const auto& [name, value] : c.variables)
            trace += name + "=" + value + " ";
        SCOPED_TRACE(trace);
        EXPECT_EQ(qtWindowPlatforms(environmentOf(c.variables)), c.platforms);
    }
}

TEST(WindowDisplayProblem, SaysWhyTheDisplayCannotBeOpened) {
    FakeXServer welcoming(FakeXServer::Answer::Welcome);
    FakeXServer refusing(FakeXServer::Answer::Refuse);
    const std::string stopped = displayOfAStoppedServer();
    // An empty name in DISPLAY would count as not set and lead to a different message, so the test
    // stops here.
    ASSERT_FALSE(welcoming.display().empty() || refusing.display().empty() || stopped.empty())
        << "the system gave a port below 6000";
    const std::string advice = " (check DISPLAY, or run Plyra under xvfb-run -a)";
    struct Case {
        std::map<std::string, std::string> variables;
        std::string problem;
    };
    // Only a list consisting of xcb alone makes a dead display a problem: "xcb;offscreen" has a
    // way out, "xcb;xcb" has not. WAYLAND_DISPLAY by itself does not select wayland, so that case
    // still asks for an X display.
    const Case cases[] = {
        {{}, "Plyra needs a display for its window (set DISPLAY, or run it under xvfb-run -a)"},
        {{{"QT_QPA_PLATFORM", "xcb"}},
         "Plyra needs a display for its window (set DISPLAY, or run it under xvfb-run -a)"},
        {{{"WAYLAND_DISPLAY", "wayland-0"}},
         "Plyra needs a display for its window (set DISPLAY, or run it under xvfb-run -a)"},
        {{{"DISPLAY", welcoming.display()}}, ""},
        {{{"DISPLAY", refusing.display()}},
         "Plyra cannot open its window: the X display \"" + refusing.display() +
             "\" is not there or refused the connection" + advice},
        {{{"DISPLAY", stopped}},
         "Plyra cannot open its window: the X display \"" + stopped + "\" is not there or refused the connection" +
             advice},
        {{{"DISPLAY", welcoming.display() + ".3"}},
         "Plyra cannot open its window: the X display \"" + welcoming.display() + ".3\" has no such screen" + advice},
        {{{"DISPLAY", "wall"}}, "Plyra cannot open its window: DISPLAY=\"wall\" names no X display" + advice},
        // Platforms that need no X display, or that Qt tries itself.
        {{{"QT_QPA_PLATFORM", "offscreen"}}, ""},
        {{{"QT_QPA_PLATFORM", "wayland"}}, ""},
        {{{"XDG_SESSION_TYPE", "wayland"}}, ""},
        // Qt goes on to the next platform of the list when xcb fails.
        {{{"DISPLAY", stopped}, {"QT_QPA_PLATFORM", "xcb;offscreen"}}, ""},
        {{{"DISPLAY", refusing.display()}, {"QT_QPA_PLATFORM", "xcb;xcb"}},
         "Plyra cannot open its window: the X display \"" + refusing.display() +
             "\" is not there or refused the connection" + advice},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const auto& [name, value] : c.variables)
            trace += name + "=" + value + " ";
        SCOPED_TRACE(trace);
        EXPECT_EQ(windowDisplayProblem(environmentOf(c.variables), kAnswerPatience), c.problem);
    }

    FakeXServer silent(FakeXServer::Answer::Silence);
    // The patience given is part of the message, hence the 0 ms.
    EXPECT_EQ(windowDisplayProblem(environmentOf({{"DISPLAY", silent.display()}}), std::chrono::milliseconds(0)),
              "Plyra cannot open its window: the X display \"" + silent.display() + "\" did not answer within 0 ms" +
                  advice);
    // DISPLAY set to nothing gets the same message as DISPLAY not set.
    EXPECT_EQ(windowDisplayProblem(environmentOf({{"DISPLAY", ""}}), kXDisplayPatience),
              "Plyra needs a display for its window (set DISPLAY, or run it under xvfb-run -a)");
}
