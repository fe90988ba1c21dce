#pragma once

#define PLATFORMDEVICES_EXPORT __attribute__((visibility("default")))
