#pragma once

#define DEVICEFINDER_EXPORT __attribute__((visibility("default")))
