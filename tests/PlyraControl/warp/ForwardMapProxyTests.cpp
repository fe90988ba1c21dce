/*
 * Creates proxies from bent warps and checks that each is an independent snapshot with its own
 * clone, settings and name. createProxy() takes the name and two flags that ask for the forward
 * and the reverse field to be cached; a dynamic_cast to CachedVectorField shows which kind came
 * back. Two of the three tests run over several kinds of warp through small maker functions, and
 * the last one edits the original afterwards to see that nothing passes to the proxy.
 */
#include "PlyraControl/warp/CachedVectorField.h"
#include "PlyraControl/warp/ForwardMapMesh.h"
#include "PlyraControl/warp/ForwardMapProxy.h"
#include "PlyraControl/warp/ForwardMapRBF.h"
#include "PlyraControl/warp/StarWarsForwardMap.h"
#include "Transforms/Mesh.h"
#include "Transforms/RadialBasisFunction.h"
#include "WarpTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using Vento4CodecLib::CachedVectorField;

namespace {

// Point 4 is the centre of the 3 by 3 grid and moves from (960, 600) to (1000, 560).
std::unique_ptr<ForwardMap> bentRbf() {
    auto warp = std::make_unique<ForwardMapRBF>(Point2I(1920, 1200), 3, 3);
    warp->getRadialBasisFunction()->getPointAt(4)->setX(1000.0f);
    warp->getRadialBasisFunction()->getPointAt(4)->setY(560.0f);
    return warp;
}

std::unique_ptr<ForwardMap> bentMesh() {
    auto warp = std::make_unique<ForwardMapMesh>(3, 3, Point2I(1920, 1200));
    // This move is relative, so the centre node ends at the same (1000, 560) as in the warp above.
    warp->getMesh()->getPoint(1, 1)->movePoint(40.0f, -40.0f);
    return warp;
}

std::unique_ptr<ForwardMap> crawl() {
    return std::make_unique<StarWarsForwardMap>(Point2I(1920, 1200), 0.5f, 0.25f);
}

}  // namespace

TEST(ForwardMapProxy, CachesTheForwardFieldOfAPrivateClone) {
    for (const auto& make : {bentRbf, bentMesh, crawl}) {
        const auto warp = make();
        const std::unique_ptr<MeshProxy> proxy = warp->createProxy("Pr\xC3\xA4sentation 1", true, false);
        // The name goes in as UTF-8 and comes out as a wide string: the two bytes C3 A4 become one
        // character.
        EXPECT_EQ(proxy->getProxyName(), L"Pr\u00E4sentation 1");
        EXPECT_TRUE(proxy->preferForwardMap());

        const auto* cached = dynamic_cast<const CachedVectorField*>(proxy->getForwardMap());
        ASSERT_NE(cached, nullptr);
        // Nodes lie 4 units apart with one on each edge: 1920 / 4 + 1 = 481 and 1200 / 4 + 1 =
        // 301.
        EXPECT_EQ(cached->getColumns(), 481);
        EXPECT_EQ(cached->getRows(), 301);
        // (960, 600) falls on a node of the cache, so exact equality can be asked for.
        EXPECT_EQ(cached->map(960.0f, 600.0f), warp->getForwardMap().map(960.0f, 600.0f));

        // The reverse field is the clone's own.
        EXPECT_EQ(dynamic_cast<const CachedVectorField*>(proxy->getReverseMap()), nullptr);
        EXPECT_NE(proxy->getReverseMap(), &warp->getReverseMap());
        EXPECT_EQ(proxy->getReverseMap()->map(990.0f, 570.0f), warp->getReverseMap().map(990.0f, 570.0f));
    }
}

TEST(ForwardMapProxy, EachFieldIsCachedOnlyWhenAsked) {
    const auto warp = bentRbf();
    const auto plain = warp->createProxy("", false, false);
    EXPECT_EQ(plain->getProxyName(), L"");
    EXPECT_EQ(dynamic_cast<const CachedVectorField*>(plain->getForwardMap()), nullptr);
    EXPECT_NE(plain->getForwardMap(), &warp->getForwardMap());
    // 333 is no multiple of 4 and so lies between the nodes a cache would have; the exact answer
    // fits a field that is computed directly.
    EXPECT_EQ(plain->getForwardMap()->map(333.0f, 444.0f), warp->getForwardMap().map(333.0f, 444.0f));

    const auto reverse = warp->createProxy("r", false, true);
    const auto* cached = dynamic_cast<const CachedVectorField*>(reverse->getReverseMap());
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->map(1000.0f, 560.0f), warp->getReverseMap().map(1000.0f, 560.0f));
    EXPECT_EQ(dynamic_cast<const CachedVectorField*>(reverse->getForwardMap()), nullptr);
}

TEST(ForwardMapProxy, EditsAfterCreationDoNotReachTheProxy) {
    for (const auto& make : {bentRbf, bentMesh}) {
        const auto warp = make();
        warp->setGainCorrected(true);
        warp->setTiling({1, 2}, {1, 2}, {1920, 1080}, 25, 25);
        warp->setWarpLatencyOverride(33);
        const std::wstring xml = warp->toXml();
        const auto cachedProxy = warp->createProxy("a", true, false);
        const auto plainProxy = warp->createProxy("b", false, false);
        const Point2F before = warp->getForwardMap().map(960.0f, 600.0f);

        warp->mirrorHorizontal(960.0f);
        warp->setGainCorrected(false);
        warp->setTilingEnabled(false);
        warp->setApplyWarpShift(true);
        warp->setInputWindowSize({1, 1});
        warp->setInputWindowPosition({5, 5});
        warp->setWarpLatencyOverride(0);
        // Mirroring about x = 960 takes the bent centre from about 1000 to about 920. Without a
        // real change here the comparisons below would prove nothing.
        ASSERT_NE(warp->getForwardMap().map(960.0f, 600.0f), before);

        for (const MeshProxy* proxy : {cachedProxy.get(), plainProxy.get()}) {
            EXPECT_EQ(proxy->getForwardMap()->map(960.0f, 600.0f), before);
            EXPECT_EQ(proxy->toXml(), xml);
            EXPECT_TRUE(proxy->isGainCorrected());
            EXPECT_TRUE(proxy->isTilingEnabled());
            EXPECT_FALSE(proxy->isApplyWarpShift());
            // The window is that of the second of two tiles: 1920 / (2 - 0.25) = 1097 wide,
            // starting at 1920 - 1097 = 823.
            EXPECT_EQ(proxy->getInputWindowSize(), Point2I(1097, 1080));
            EXPECT_EQ(proxy->getInputWindowPosition(), Point2I(823, 0));
            EXPECT_EQ(proxy->getWarpLatencyOverride(), 33);
        }
    }
}
