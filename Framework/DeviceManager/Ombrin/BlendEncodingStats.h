#pragma once

#include "DeviceManager/Ombrin/codec/Vento4Codec.h"

#include <string>

/// The codec's per-line statistics as text: per channel, per line, "img:<c>, line:<l>,
/// error:<level>, itr:<iterations>, compressedSize:<words>, thresholdIncr:<increment>" and a
/// line feed; no statistics give an empty text.
std::string formatBlendEncodingStats(const Vento4CodecLib::BlendStatistics& statistics);
