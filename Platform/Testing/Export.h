/*
 * Marks a symbol of the testing library so it stays visible outside that library.
 */
#pragma once

#define PLATFORMTESTING_EXPORT __attribute__((visibility("default")))
