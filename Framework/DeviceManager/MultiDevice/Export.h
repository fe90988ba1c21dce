#pragma once

#define MULTIDEVICE_EXPORT __attribute__((visibility("default")))
