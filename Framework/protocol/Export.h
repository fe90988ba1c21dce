#pragma once

#define PROTOCOLHUB_EXPORT __attribute__((visibility("default")))
