/*
 * Runs the shared burst-against-deregistration scenario on the lamp alignment and network
 * features, with checked observers that call hit() from the callbacks the notification codes used
 * here lead to.
 */
#include "FeatureStressSupport.h"

#include "DeviceManager/Ombrin/features/OmbrinLampLOC.h"
#include "DeviceManager/Ombrin/features/OmbrinNetwork.h"
#include "Devices/Observers.h"
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace OmbrinFeatureTest;

namespace {

struct LampLOCChecked : Checked<LampLOCObserver> {
    void xPositionChanged(int) override { hit(); }
    // The Z test relies on this callback alone, since zPositionChanged has no override here.
    // Limits are reported only from a registration until the first Z notification, so a hit needs
    // a registration that has just reopened that window.
    void zMinimumChanged(int) override { hit(); }
};
struct NetworkChecked : Checked<NetworkObserver> {
    void ipAddressChanged(const std::string&) override { hit(); }
};

}  // namespace

TEST(OmbrinSecondFeatureStress, LampAlignmentBurstsAgainstDeregistration) {
    burstsAgainstDeregistration<OmbrinLampLOC, LampLOCChecked>("notify",
                                                               R"({"code":"LLM+MTRX","value":3,"min":0,"max":9})", 100);
}

TEST(OmbrinSecondFeatureStress, LampAlignmentLimitWindowAgainstRegistrations) {
    burstsAgainstDeregistration<OmbrinLampLOC, LampLOCChecked>("notify",
                                                               R"({"code":"LLM+MTRZ","value":3,"min":0,"max":9})", 60);
}

TEST(OmbrinSecondFeatureStress, NetworkBurstsAgainstDeregistration) {
    burstsAgainstDeregistration<OmbrinNetwork, NetworkChecked>("notify", R"({"code":"NET+ETH0","value":"10.0.0.9"})",
                                                               100);
}
