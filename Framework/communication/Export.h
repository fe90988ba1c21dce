#pragma once

#define DEVICELINK_EXPORT __attribute__((visibility("default")))
