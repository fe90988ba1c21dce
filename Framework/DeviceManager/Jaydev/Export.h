/*
 * Gives marked declarations default symbol visibility, even when the build hides symbols by
 * default.
 */
#pragma once

#define JAYDEV_EXPORT __attribute__((visibility("default")))
