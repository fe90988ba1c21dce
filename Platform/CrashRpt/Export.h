#pragma once

#define PLATFORMCRASHRPT_EXPORT __attribute__((visibility("default")))
