#include "ProbeLog.h"

#include <mutex>

namespace {
std::mutex g_mutex;
std::vector<std::string> g_events;
}  // namespace

namespace ProbeLog {

void add(const std::string& event) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_events.push_back(event);
}

std::vector<std::string> events() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_events;
}

void clear() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_events.clear();
}

}  // namespace ProbeLog
