#pragma once

#define PLATFORMSYSTEM_EXPORT __attribute__((visibility("default")))
