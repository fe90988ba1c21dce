#pragma once

#define PLYRAUILOGIC_EXPORT __attribute__((visibility("default")))
