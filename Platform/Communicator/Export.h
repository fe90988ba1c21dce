/*
 * Gives marked classes default visibility, so other shared libraries can link them.
 */
#pragma once

#define PLATFORMCOMMUNICATOR_EXPORT __attribute__((visibility("default")))
