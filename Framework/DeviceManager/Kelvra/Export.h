#pragma once

// What the family's plug-in exports: the device, its exceptions and its locator.
#define KELVRADEVICE_EXPORT __attribute__((visibility("default")))
