#include "DeviceManager/Ombrin/BlendEncodingStats.h"

std::string formatBlendEncodingStats(const Vento4CodecLib::BlendStatistics& statistics) {
    std::string text;
    for (std::size_t channel = 0; channel < statistics.size(); ++channel)
        for (std::size_t line = 0; line < statistics[channel].size(); ++line) {
            const Vento4CodecLib::LineEncodeStats& s = statistics[channel][line];
            text += "img:" + std::to_string(channel) + ", line:" + std::to_string(line) +
                    ", error:" + std::to_string(s.level) + ", itr:" + std::to_string(s.iterations) +
                    ", compressedSize:" + std::to_string(s.compressedSize) +
                    ", thresholdIncr:" + std::to_string(s.thresholdIncrement) + "\n";
        }
    return text;
}
