/*
 * Gives the black-level tests their inputs and the means to read results back. A test builds a set
 * of maps, hands it to a blender whose inner computations are made public, sets levels per DMD and
 * then reads the float image or the bitmap written to disk. The settings provider installs itself
 * for as long as it lives, so it has to exist while the blender computes if diagnostic bitmaps are
 * wanted.
 */
#pragma once

#include "PlyraControl/blacklevel/BlackLevelBlender.h"

#include "DeviceManager/Ombrin/image/image_t.h"
#include "PlanarWallMap.h"
#include "devflags/DeveloperSettings.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace PlyraControlTest {

using BlackLevelMaps = std::map<std::wstring, std::shared_ptr<Screen3DToDMDMap>>;

/// Opens the blender's computation and model to the tests.
class ComputingBlender : public BlackLevelBlender {
public:
    using BlackLevelBlender::BlackLevelBlender;
    using BlackLevelBlender::calcSinglePointBlackLevels;
    using BlackLevelBlender::calcSinglePointBlackLevels2;
    using BlackLevelBlender::calcTestRamp;
    using BlackLevelBlender::calculateBruteForceImage;
    using BlackLevelBlender::calculatePixelBlackLevelsForLatticeRegion;
    using BlackLevelBlender::createDiagnosticImageOfSampleTypes;
    using BlackLevelBlender::dmdInfos;
    using BlackLevelBlender::edgeBuckets;
    using BlackLevelBlender::errorNeededToDirectPixelSample;
    using BlackLevelBlender::errorNeededToSubPixelSample;
    using BlackLevelBlender::getDMDIntersectionSamplePoints;
    using BlackLevelBlender::maxFlatBlackLevel;
    using BlackLevelBlender::maxRealBlackLevel;
    using BlackLevelBlender::test_setOverlaps;
};

// With only a level given, the tint is zero in each channel and the gain is 1, so a test spells
// out just what it varies.
inline BlackLevelBlender::PerDmdParams levelParams(float level, float r = 0, float g = 0, float b = 0, float gain = 1) {
    BlackLevelBlender::PerDmdParams p;
    p.blackLevel = level;
    p.gain = gain;
    p.tint[0] = r;
    p.tint[1] = g;
    p.tint[2] = b;
    return p;
}

/// Two 20 x 10 DMDs with ponds of 2 on one wall, B's left half over A's right half.
inline BlackLevelMaps halfOverlappingPair(int width = 20, int height = 10) {
    // At the default size A lights wall x 0 to 20 and B 10 to 30; the ponds widen that to -2 to 22
    // and 8 to 32.
    const BlackLevelBlending::PondOfMirrors pond{2, 2, 2, 2};
    return {{L"A", std::make_shared<PlanarWallMap>(L"A", width, height, 0.0, 0.0, 1.0, pond)},
            {L"B", std::make_shared<PlanarWallMap>(L"B", width, height, width / 2.0, 0.0, 1.0, pond)}};
}

/// Answers the black-level diagnostic settings; every other key reads as its default.
class DiagnosticSettings : public DeveloperSettings::Provider {
public:
    DiagnosticSettings(bool save, std::string directory) : m_save(save), m_directory(std::move(directory)) {
        setInstance(this);
    }
    // Leaves no provider installed rather than bringing back an earlier one, so two of these must
    // not overlap in lifetime.
    ~DiagnosticSettings() override { setInstance(nullptr); }
    bool getValue(const char* key, bool fallback) const override {
        return std::string(key) == "saveBLBDiagnosticImages" ? m_save : fallback;
    }
    std::string getValue(const char* key, const std::string& fallback) const override {
        return std::string(key) == "logging.ImageDirectory" ? m_directory : fallback;
    }
    // Must name the same keys as the two getValue overloads.
    bool exists(const char* key) const override {
        return std::string(key) == "saveBLBDiagnosticImages" || std::string(key) == "logging.ImageDirectory";
    }

private:
    bool m_save;
    std::string m_directory;
};

/// A 24-bit bitmap read back: size and red-green-blue pixels from the top row.
struct Bitmap {
    // A size of zero by zero stands for a file that could not be read.
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    const std::uint8_t* at(int x, int y) const { return &rgb[3 * (std::size_t(y) * std::size_t(width) + x)]; }
};

// Returns an empty Bitmap for a missing, short or wrongly marked file, so a test should assert the
// size before it calls at(). Expects uncompressed 24-bit pixels straight after the 54 header
// bytes.
inline Bitmap readBitmap(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Bitmap bmp;
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M')
        return bmp;
    // Each byte becomes unsigned before the shift; a plain char of 0x80 or more could otherwise
    // smear its sign over the higher bytes.
    auto le32 = [&](std::size_t at) {
        return int(std::uint8_t(bytes[at]) | std::uint8_t(bytes[at + 1]) << 8 | std::uint8_t(bytes[at + 2]) << 16 |
                   std::uint8_t(bytes[at + 3]) << 24);
    };
    bmp.width = le32(18);
    bmp.height = le32(22);
    // Bitmap rows are padded to a multiple of four bytes: width 21 needs 63 and takes 64, width 20
    // takes exactly 60.
    const std::size_t rowBytes = (std::size_t(bmp.width) * 3 + 3) / 4 * 4;
    if (bytes.size() < 54 + rowBytes * std::size_t(bmp.height))
        return Bitmap{};
    bmp.rgb.resize(std::size_t(bmp.width) * std::size_t(bmp.height) * 3);
    for (int y = 0; y < bmp.height; ++y) {
        // Rows are stored bottom first, so of ten 60-byte rows the top one starts at 54 + 60 x 9 =
        // 594.
        const std::size_t row = 54 + rowBytes * std::size_t(bmp.height - 1 - y);
        // The file holds blue, green, red; 2 - c turns that into red, green, blue.
        for (int x = 0; x < bmp.width; ++x)
            for (int c = 0; c < 3; ++c)
                bmp.rgb[3 * (std::size_t(y) * std::size_t(bmp.width) + x) + c] =
                    std::uint8_t(bytes[row + 3 * std::size_t(x) + 2 - c]);
    }
    return bmp;
}

// Valid only for RGB_FLOAT images, since it steps three floats per pixel; a GREY_FLOAT image has
// to be indexed directly.
inline float channelOf(const image_t& image, int x, int y, int c) {
    return reinterpret_cast<const float*>(image.pixels())[3 * (y * image.width() + x) + c];
}

}  // namespace PlyraControlTest
