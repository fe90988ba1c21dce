/*
 * Exposes marked classes and functions outside a library built with hidden visibility.
 */
#pragma once

#define PREVISOR_EXPORT __attribute__((visibility("default")))
