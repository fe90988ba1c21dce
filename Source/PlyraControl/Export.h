/*
 * Keeps marked symbols visible to other libraries when builds hide symbols.
 */
#pragma once

#define PLYRACONTROL_EXPORT __attribute__((visibility("default")))
