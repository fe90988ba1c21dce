#pragma once

#include <string>
#include <vector>

// One log shared by the test program and the probe plug-ins, in one library so that both see
// the same copy.
namespace ProbeLog {

__attribute__((visibility("default"))) void add(const std::string& event);
__attribute__((visibility("default"))) std::vector<std::string> events();
__attribute__((visibility("default"))) void clear();

}  // namespace ProbeLog
