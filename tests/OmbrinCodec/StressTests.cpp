// Codec objects of their own on several threads at once: the encoders share no state, and the
// warp's row solve runs its own parallel loop inside each.
#include "DeviceManager/Ombrin/codec/Vento4Codec.h"

#include "Common/HalvaneException.h"
#include "Transforms/Testing/Fields.h"
#include <gtest/gtest.h>
#include <tbb/global_control.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Vento4CodecLib;

TEST(CodecStress, SeveralThreadsEncodeWithTheirOwnCodecs) {
    const auto identity = Halvane::Transforms::Testing::FunctionField::identity(96, 64);
    std::vector<std::vector<std::uint8_t>> warps(4), blends(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            std::unique_ptr<IVento4Codec, ReleaseCodec> codec(createVento4Codec());
            for (int round = 0; round < 3; ++round) {
                BinaryBuilder warp(0x8000);
                if (codec->encodeWarp(warp, identity, true, t % 2 == 1, u"", Constraints()) != S_OK)
                    return;
                std::uint64_t length = 0;
                const std::uint8_t* bytes = warp.concatenate(length);
                warps[t].assign(bytes, bytes + length);
                std::vector<std::uint16_t> samples(96 * 8);
                for (std::size_t i = 0; i < samples.size(); ++i)
                    samples[i] = static_cast<std::uint16_t>((i * 37) % 30000);
                std::vector<BlendChannel> channels{{samples.data(), 96, 8, 192, 0}};
                BinaryBuilder blend(0x100);
                BlendStatistics statistics;
                codec->encodeBlend(blend, channels, u"b", WhiteLevelBlend, statistics, true);
                bytes = blend.concatenate(length);
                blends[t].assign(bytes, bytes + length);
            }
        });
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t) {
        EXPECT_FALSE(warps[t].empty());
        EXPECT_EQ(blends[t], blends[0]);
    }
    EXPECT_EQ(warps[2], warps[0]);
    EXPECT_EQ(warps[3], warps[1]);
}

// The encoders' own parallel loops, split into many ranges (lines of a channel, rows of a warp,
// the blocks of the columns' wavefront), on several threads at once: every encode gives the
// bytes of the first, and a line that fits no level reaches each caller as it does alone.
TEST(CodecStress, ParallelEncodesOnSeveralThreadsGiveTheSameBytes) {
    const int width = 240, height = 150;
    const Halvane::Transforms::Testing::FunctionField field(width, height, [](float x, float y) {
        const float u = (x - 120.0f) / 120.0f;
        return Point<float, 2>{120.0f + (x - 120.0f) * (1.0f - 0.05f * y / 150.0f), y + 4.0f * (1.0f - u * u) - 4.0f};
    });
    std::vector<std::uint16_t> ramp(std::size_t(width) * height);
    for (std::size_t i = 0; i < ramp.size(); ++i) {
        const int x = int(i % width);
        ramp[i] = static_cast<std::uint16_t>(std::min(32768, 200 * std::max(0, width - x)) + (i * 7919) % 23);
    }
    auto encodeBoth = [&](std::vector<std::uint8_t>& warp, std::vector<std::uint8_t>& blend, bool& failed) {
        std::unique_ptr<IVento4Codec, ReleaseCodec> codec(createVento4Codec());
        BinaryBuilder warpBuilder(0x8000);
        if (codec->encodeWarp(warpBuilder, field, true, false, u"", Constraints()) != S_OK)
            return;
        std::uint64_t length = 0;
        const std::uint8_t* bytes = warpBuilder.concatenate(length);
        warp.assign(bytes, bytes + length);
        std::vector<std::vector<std::uint16_t>> planes(3, ramp);
        std::vector<BlendChannel> channels;
        for (auto& plane : planes)
            channels.push_back(BlendChannel{plane.data(), width, height, 2 * width, 0});
        BinaryBuilder blendBuilder(0x1000);
        BlendStatistics statistics;
        codec->encodeBlend(blendBuilder, channels, u"b", WhiteLevelBlend, statistics, true);
        bytes = blendBuilder.concatenate(length);
        blend.assign(bytes, bytes + length);
        // A line of the last channel that no level fits.
        for (int x = 0; x < width; ++x)
            planes[2][std::size_t(97) * width + x] = x % 2 ? 0x8000 : 0;
        BinaryBuilder failing(0x1000);
        try {
            codec->encodeBlend(failing, channels, u"b", WhiteLevelBlend, statistics, true);
        } catch (const HalvaneException&) {
            failed = statistics.size() == 3 && statistics[2].size() == 97;
        }
    };
    std::vector<std::uint8_t> warp, blend;
    bool failed = false;
    encodeBoth(warp, blend, failed);
    ASSERT_FALSE(warp.empty());
    ASSERT_FALSE(blend.empty());
    EXPECT_TRUE(failed);
    std::vector<std::vector<std::uint8_t>> warps(4), blends(4);
    std::vector<char> failures(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 2; ++round) {
                bool f = false;
                encodeBoth(warps[t], blends[t], f);
                failures[t] = f;
            }
        });
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(warps[t], warp);
        EXPECT_EQ(blends[t], blend);
        EXPECT_TRUE(failures[t]);
    }
}

// The columns run as a pipeline of bands of DMD rows on however many threads the pool gives
// (bands of 8 rows, chunks of 128 columns): sizes on either side of those, and arenas of 1 to 16
// threads, some more than the pool may start, give the bytes of the encode on one thread, or
// its error where the encode fails after the columns.
TEST(CodecStress, ColumnBandsGiveTheOneThreadBytesOnAnyThreads) {
    using Halvane::Transforms::Testing::FunctionField;
    auto bulged = [](int width, int height) {
        const float w = float(width), h = float(height);
        return FunctionField(width, height, [w, h](float x, float y) {
            const float u = (x - w / 2) / (w / 2);
            return Point<float, 2>{w / 2 + (x - w / 2) * (1.0f - 0.04f * y / h), y + 3.0f * (1.0f - u * u) - 3.0f};
        });
    };
    Constraints tilted;
    tilted.minimumVerticalStep = 147;
    tilted.maximumTiltDegrees = 3.0f;
    struct Case {
        int width, height;
        bool bulge;
        Constraints constraints;
        bool raises;
    };
    const Case cases[] = {
        {1, 1, false, Constraints(), true},    {3, 2, false, Constraints(), true},
        {128, 8, true, Constraints(), false},  {129, 17, true, Constraints(), false},
        {127, 33, true, Constraints(), false}, {130, 48, true, Constraints(), false},
        {200, 97, true, tilted, false},        {257, 150, true, Constraints(), false},
    };
    // The file's bytes, or what the encoder raised.
    auto encode = [](const FunctionField& field, const Constraints& constraints) {
        std::unique_ptr<IVento4Codec, ReleaseCodec> codec(createVento4Codec());
        BinaryBuilder builder(0x8000);
        try {
            if (codec->encodeWarp(builder, field, true, false, u"", constraints) != S_OK)
                return std::string("not encoded");
        } catch (const std::exception& e) {
            return std::string("raised: ") + e.what();
        }
        std::uint64_t length = 0;
        const std::uint8_t* bytes = builder.concatenate(length);
        return std::string(bytes, bytes + length);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const FunctionField field = c.bulge ? bulged(c.width, c.height) : FunctionField::identity(c.width, c.height);
        std::string alone;
        {
            const tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
            alone = encode(field, c.constraints);
        }
        EXPECT_EQ(alone.rfind("raised: ", 0) == 0, c.raises) << alone;
        for (int threads = 2; threads <= 16; ++threads) {
            SCOPED_TRACE(threads);
            const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
            tbb::task_arena arena(threads);
            std::string file;
            arena.execute([&] { file = encode(field, c.constraints); });
            EXPECT_EQ(file, alone);
        }
    }
}

// An encode cancelled from another thread at any moment (in the rows, the columns' bands or the
// words after them) ends on any number of threads, its workers stopped wherever they wait:
// cancelled with nothing appended or with the whole file, or done with the bytes of the encode
// alone.
TEST(CodecStress, CancellationFromAnotherThreadEndsTheEncodeOnAnyThreads) {
    const int width = 257, height = 150;
    const Halvane::Transforms::Testing::FunctionField field(width, height, [](float x, float y) {
        const float u = (x - 128.5f) / 128.5f;
        return Point<float, 2>{128.5f + (x - 128.5f) * (1.0f - 0.04f * y / 150.0f), y + 3.0f * (1.0f - u * u) - 3.0f};
    });
    auto encode = [&](std::atomic<int>* token, std::string& bytes) {
        std::unique_ptr<IVento4Codec, ReleaseCodec> codec(createVento4Codec());
        codec->setCancellation(0, token);
        BinaryBuilder builder(0x8000);
        const HRESULT status = codec->encodeWarp(builder, field, true, false, u"", Constraints());
        std::uint64_t length = 0;
        const std::uint8_t* data = builder.concatenate(length);
        bytes.assign(data, data + length);
        return status;
    };
    std::string alone;
    {
        const tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
        ASSERT_EQ(encode(nullptr, alone), S_OK);
    }
    ASSERT_FALSE(alone.empty());
    for (int threads : {2, 5, 8}) {
        for (int delay : {0, 100, 1000, 3000, 10000}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(delay) + " yields");
            const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
            tbb::task_arena arena(threads);
            std::atomic<int> token{0};
            std::atomic<bool> started{false};
            std::thread canceller([&] {
                while (!started.load())
                    std::this_thread::yield();
                for (int i = 0; i < delay; ++i)
                    std::this_thread::yield();
                token.store(1);
            });
            std::string bytes;
            HRESULT status = E_FAIL;
            arena.execute([&] {
                started.store(true);
                status = encode(&token, bytes);
            });
            canceller.join();
            // A cancel seen once the file was appended still answers E_ABORT, and the file stays
            // in the builder: then it is the whole encode, never part of one.
            if (status == S_OK)
                EXPECT_EQ(bytes, alone);
            else
                EXPECT_TRUE(status == E_ABORT && (bytes.empty() || bytes == alone)) << status;
        }
    }
}
