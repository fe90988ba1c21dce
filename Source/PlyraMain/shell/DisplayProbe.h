#pragma once

#include "PlyraMain/Export.h"
#include <chrono>
#include <functional>
#include <string>
#include <vector>

// Whether a window run can open its display, asked before the Qt application is made: Qt ends
// the program (abort) when no platform plug-in starts, and waits for ever on an X server that
// takes the connection but never answers.

/// What an attempt to open an X display found.
enum class XDisplayAnswer {
    Answers,   ///< the server took the connection
    NotSet,    ///< no display is named
    NotValid,  ///< the name is no display name
    NoScreen,  ///< the server has no screen of that number
    Refused,   ///< nothing listens there, or the server refused or closed the connection
    Silent,    ///< the server gave no answer within the time given
    Unknown,   ///< the attempt could not be made (no process could be started, or it crashed)
};

/// How long a window run waits for its X server to answer.
constexpr std::chrono::milliseconds kXDisplayPatience{10000};

/// Opens the X display `name` as the toolkit's xcb platform does, in a child process, so that
/// a server that never answers is given up after `patience` (the child is ended and reaped) and
/// nothing of the X library stays in the caller. Forks: call it before the program starts threads.
PLYRAMAIN_EXPORT XDisplayAnswer probeXDisplay(const std::string& name, std::chrono::milliseconds patience);

/// Reads an environment variable: its value, or null when it is not set.
using EnvironmentReader = std::function<const char*(const char* name)>;

/// The platform plug-ins Qt 5 tries for a window, in order, as the environment names them:
/// QT_QPA_PLATFORM's list ("name[:arguments];..."), else the one of an X11 or Wayland desktop
/// session (XDG_SESSION_TYPE; Qt leaves a Wayland session of GNOME to xcb), then xcb.
PLYRAMAIN_EXPORT std::vector<std::string> qtWindowPlatforms(const EnvironmentReader& environment);

/// Empty when the window run may make the Qt application; otherwise the sentence that says
/// why its display cannot be opened. Only xcb is tried beforehand, in the order of
/// qtWindowPlatforms (the X display of DISPLAY); the first platform of another kind is left to
/// Qt to start.
PLYRAMAIN_EXPORT std::string windowDisplayProblem(const EnvironmentReader& environment,
                                                  std::chrono::milliseconds patience);
