/*
 * Gives marked symbols default visibility, so other modules can link to them.
 */
#pragma once

#define PHANTOMPROJECTOR_EXPORT __attribute__((visibility("default")))
