/*
 * Keeps marked classes and functions visible outside the shared library.
 */
#pragma once

#define HVLQTGUI_EXPORT __attribute__((visibility("default")))
