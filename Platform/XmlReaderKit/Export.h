/*
 * Keeps marked symbols exported when the build hides symbols by default.
 */
#pragma once

#define PLATFORMXMLREADERKIT_EXPORT __attribute__((visibility("default")))
