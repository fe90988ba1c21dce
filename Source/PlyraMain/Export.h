/*
 * Defines the marker that keeps PlyraMain symbols visible outside their library.
 */
#pragma once

#define PLYRAMAIN_EXPORT __attribute__((visibility("default")))
