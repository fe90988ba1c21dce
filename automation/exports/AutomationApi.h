#pragma once

// Marks an exported function of the automation library: C linkage, visible from the shared
// library. The library's version script exports every name that begins with "Auto" (and the two
// time conversions) and nothing else, so a function defined with this mark in exports/ is in the
// catalogue with no other list to keep.
#define TESSALY_AUTOMATION_API extern "C" __attribute__((visibility("default")))
