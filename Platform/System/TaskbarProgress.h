#pragma once

#include "System/Export.h"
#include <functional>
#include <string>

namespace Halvane {

/// The progress shown on the program's task-bar button. The desktops of this system have no
/// such button, so the calls show nothing; a test can record them. One owner thread.
class PLATFORMSYSTEM_EXPORT TaskbarProgress {
public:
    /// 0: no progress shown, 1: progress shown.
    void setState(int state);
    void setValue(unsigned long long step, unsigned long long maximum);

    /// Receives "state <n>" and "value <step>/<maximum>" for each call (null: nothing).
    static void setRecorderForTesting(std::function<void(const std::string&)> recorder);
};

}  // namespace Halvane
