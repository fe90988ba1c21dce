/*
 * Marks the classes whose symbols stay visible outside the shared library.
 */
#pragma once

#define PLYRASCREEN_EXPORT __attribute__((visibility("default")))
