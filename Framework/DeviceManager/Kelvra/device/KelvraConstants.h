#pragma once

#include <array>
#include <cstdint>

// The fixed values of the family's device that several command groups share.
namespace Halvane::KelvraDevice {

/// The TCP port of the family's framed protocol; the device connects there whatever port the
/// address it is given names.
inline constexpr std::uint16_t kFamilyPort = 5001;
/// How long a connection attempt may take (milliseconds).
inline constexpr std::uint32_t kConnectWaitMs = 4000;

inline constexpr const char* kDefaultWarpNamespace = "Quillon";
inline constexpr std::int32_t kDefaultNativeWidth = 4096;
inline constexpr std::int32_t kDefaultNativeHeight = 2160;
inline constexpr const char* kCodecWarpFileExtension = ".K7VW";
inline constexpr const char* kJsonMeshWarpFileExtension = ".json";
/// The warp file whose activation turns warping off.
inline constexpr const char* kDisabledWarpFile = "Bypass";

/// The internal test patterns with numbers of their own, each found by a text its file name
/// contains, in the order they are looked for. The two framing names end with a full stop.
struct WellKnownTestPattern {
    const char* key;
    std::int32_t index;
};
inline constexpr std::array<WellKnownTestPattern, 9> kWellKnownTestPatterns{{{"Grid Red", 1},
                                                                             {"Full Screen White", 3},
                                                                             {"Grey50", 4},
                                                                             {"Full Screen Black", 5},
                                                                             {"Checkerboard Normal", 6},
                                                                             {"Framing Red.", 50},
                                                                             {"Framing Green.", 51},
                                                                             {"Safeimage_185", 52},
                                                                             {"Safeimage_239", 53}}};
/// The first number of the patterns that have none of their own.
inline constexpr std::int32_t kFirstOtherTestPatternIndex = 201;
/// The entry of the pattern table that stands for no pattern shown.
inline constexpr std::int32_t kNoTestPatternIndex = 0;
inline constexpr const char* kNoTestPatternName = "OFF";

/// File types of the client's file requests.
inline constexpr std::int32_t kLensFileType = 1;
inline constexpr std::int32_t kInternalTestPatternFileType = 8;
inline constexpr std::int32_t kWarpFileType = 47;
inline constexpr std::int32_t kConvergenceFileType = 50;

}  // namespace Halvane::KelvraDevice
