#include "System/Debugger.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>

namespace Halvane {

long tracerPidFromStatus(std::string_view statusText) {
    const std::string_view key = "TracerPid:";
    std::size_t at = 0;
    while (at < statusText.size()) {
        std::size_t end = statusText.find('\n', at);
        if (end == std::string_view::npos)
            end = statusText.size();
        const std::string_view line = statusText.substr(at, end - at);
        if (line.substr(0, key.size()) == key) {
            long value = 0;
            bool digits = false;
            for (char c : line.substr(key.size())) {
                if (c == ' ' || c == '\t') {
                    if (digits)
                        break;
                    continue;
                }
                if (!std::isdigit(static_cast<unsigned char>(c)))
                    return 0;
                digits = true;
                if (value > 100000000)
                    return 0;
                value = value * 10 + (c - '0');
            }
            return value;
        }
        at = end + 1;
    }
    return 0;
}

bool isDebuggerAttached() {
    std::ifstream file("/proc/self/status");
    std::stringstream text;
    text << file.rdbuf();
    return tracerPidFromStatus(text.str()) != 0;
}

}  // namespace Halvane
