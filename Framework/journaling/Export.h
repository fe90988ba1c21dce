#pragma once

#define JOURNALING_EXPORT __attribute__((visibility("default")))
