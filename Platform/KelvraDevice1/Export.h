#pragma once

#define KELVRADEVICE1_EXPORT __attribute__((visibility("default")))
