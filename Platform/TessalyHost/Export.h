/*
 * Marks a symbol so it stays visible outside its shared library, even when the default is hidden.
 */
#pragma once

#define PLATFORMTESSALYHOST_EXPORT __attribute__((visibility("default")))
