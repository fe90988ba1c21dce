// Codec objects of their own on several threads at once: the encoders share no state, and the
// warp's row solve runs its own parallel loop inside each.
#include "DeviceManager/Ombrin/codec/Vento4Codec.h"

#include "Transforms/Testing/Fields.h"
#include <gtest/gtest.h>

#include <memory>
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
