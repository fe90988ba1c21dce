#pragma once

// The warp mathematics is a shared library built with hidden visibility; its public
// classes and functions are exported one by one.
#define TRANSFORMS_API __attribute__((visibility("default")))
