#include "Devices/BlendTools.h"
#include "Devices/DeviceDiagnostics.h"
#include "Devices/Images.h"
#include "DeviceManager/Ombrin/image/PngFile.h"
#include "DeviceManager/Ombrin/image/image_t.h"
#include "Testing/FakeDiagnostics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <vector>

namespace {

std::unique_ptr<RasterGrayscaleImage> filled(int width, int height, std::vector<float> values) {
    auto* buffer = new float[values.size()];
    std::copy(values.begin(), values.end(), buffer);
    return std::make_unique<RasterGrayscaleImage>(width, height, buffer);
}

std::vector<float> samples(const image_t& image) {
    std::vector<float> out(static_cast<size_t>(image.width()) * image.height());
    std::memcpy(out.data(), image.pixels(), out.size() * sizeof(float));
    return out;
}

}  // namespace

TEST(BlendTools, CreateImageMultipliesTheMembersAndClamps) {
    const auto blend = filled(4, 2, std::vector<float>(8, 0.5f));
    const auto mask = filled(4, 2, std::vector<float>(8, 0.5f));
    const auto image = BlendTools::createImage(blend.get(), nullptr, mask.get(), nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->format(), GREY_FLOAT);
    EXPECT_EQ(image->width(), 4);
    EXPECT_EQ(image->height(), 2);
    for (float value : samples(*image))
        EXPECT_FLOAT_EQ(value, 0.25f);

    EXPECT_EQ(BlendTools::createImage(nullptr, nullptr, nullptr, nullptr), nullptr);

    // Sized by the first given image; values outside [0, 1] and NaN are clamped.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto wild = filled(3, 1, {2.0f, -1.0f, nan});
    const auto uniformity = filled(3, 1, {1.0f, 1.0f, 1.0f});
    const auto clamped = BlendTools::createImage(nullptr, wild.get(), nullptr, uniformity.get());
    ASSERT_NE(clamped, nullptr);
    EXPECT_EQ(clamped->width(), 3);
    EXPECT_EQ(samples(*clamped), (std::vector<float>{1.0f, 0.0f, 0.0f}));
}

TEST(BlendTools, SaveToDiagnosticsWritesAPngAmongTheData) {
    auto diagnostics = std::make_shared<PlatformTesting::FakeDiagnostics>();
    Halvane::DeviceDiagnostics::setGlobalDiagnosticsInstance(diagnostics);
    const auto blend = filled(4, 2, std::vector<float>(8, 0.5f));
    const auto image = BlendTools::createImage(blend.get(), nullptr, nullptr, nullptr);
    BlendTools::saveToDiagnostics(*image, "0", "white", true);

    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(diagnostics->dataFolder()))
        files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    const std::string name = files[0].filename().string();
    EXPECT_NE(name.find("blend_0_white.png"), std::string::npos) << name;

    std::ifstream in(files[0], std::ios::binary);
    std::string text;
    const image_t back = readPngFromStream(in, text);
    EXPECT_EQ(back.format(), GREY_16);
    EXPECT_EQ(back.width(), 4);
    EXPECT_EQ(back.height(), 2);
    EXPECT_EQ(text, "0;white");
    Halvane::DeviceDiagnostics::setGlobalDiagnosticsInstance(nullptr);

    // Without an instance nothing is written and nothing is thrown.
    EXPECT_NO_THROW(BlendTools::saveToDiagnostics(*image, "1", "white", false));
}
