/*
 * Turns each progress call into a short text and hands it to one recorder shared by all instances;
 * without a recorder the call has no effect.
 */
#include "System/TaskbarProgress.h"

#include <mutex>

namespace {
std::mutex g_mutex;  // guards g_recorder
std::function<void(const std::string&)> g_recorder;

void record(const std::string& call) {
    std::function<void(const std::string&)> recorder;
    {
        // The recorder is copied under the lock but called outside it, so it may itself set
        // progress or replace the recorder without deadlock.
        std::lock_guard<std::mutex> lock(g_mutex);
        recorder = g_recorder;
    }
    if (recorder)
        recorder(call);
}
}  // namespace

namespace Halvane {

void TaskbarProgress::setState(int state) {
    record("state " + std::to_string(state));
}

void TaskbarProgress::setValue(unsigned long long step, unsigned long long maximum) {
    record("value " + std::to_string(step) + "/" + std::to_string(maximum));
}

void TaskbarProgress::setRecorderForTesting(std::function<void(const std::string&)> recorder) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_recorder = std::move(recorder);
}

}  // namespace Halvane
