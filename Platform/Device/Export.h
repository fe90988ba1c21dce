#pragma once

#define PLATFORMDEVICE_EXPORT __attribute__((visibility("default")))
