#pragma once

#include <string>

/// "System Error " + `code` in decimal + ": " + the system's text for the error number `code`
/// ("Unknown error" and a line feed when the system has none). Any thread.
std::string systemErrorText(int code);
