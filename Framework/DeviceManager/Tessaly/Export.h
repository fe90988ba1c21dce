#pragma once

#define TESSALY_EXPORT __attribute__((visibility("default")))
