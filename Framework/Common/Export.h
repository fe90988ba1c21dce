#pragma once

// The common code is compiled into several shared libraries. Everything in it is
// private to the library that links it (hidden), except the exception family, whose
// type information must be one across libraries so that a throw in one library is
// caught by type in another.
#define COMMON_EXPORT __attribute__((visibility("default")))
#define COMMON_LOCAL __attribute__((visibility("hidden")))
