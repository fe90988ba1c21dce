/*
 * Checks the placeholder device type: it carries a name, version and category but has no locator,
 * and its builder answers null whatever it is given. The type is one shared object, which the
 * second test confirms by fetching it from several threads at once.
 */
#include "KelvraDevice1/KelvraDevice1.h"
#include "DeviceHub/DeviceTemplate.h"
#include "DeviceHub/DeviceType.h"
#include "Communicator/CommunicatorTemplate.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {
// Has the same name, version and category as the disabled type but another class, so a comparison
// by text would wrongly match it.
class OtherType : public DeviceType {
public:
    OtherType() : DeviceType(L"KelvraDisabled", L"1.0", L"Projector", nullptr, nullptr) {}
    bool isSameType(const DeviceType* other) const override { return other == this; }
};
}  // namespace

TEST(KelvraDevice1, TheDisabledTypeFindsAndBuildsNothing) {
    const DeviceType& type = Halvane::KelvraDevice::getDisabledDeviceType();
    EXPECT_EQ(type.getName(), L"KelvraDisabled");
    EXPECT_EQ(type.getVersion(), L"1.0");
    EXPECT_EQ(type.getCategory(), L"Projector");
    EXPECT_EQ(type.getLocator(), nullptr);
    ASSERT_NE(type.getBuilder(), nullptr);
    const DeviceTemplate found(type, CommunicatorTemplate());
    // The casts pick the overload, because a bare nullptr would fit more than one pointer version
    // of build().
    EXPECT_EQ(type.getBuilder()->build(static_cast<xercesc::DOMNode*>(nullptr)), nullptr);
    EXPECT_EQ(type.getBuilder()->build(found), nullptr);
    EXPECT_EQ(type.getBuilder()->build(static_cast<Communicator*>(nullptr)), nullptr);

    EXPECT_TRUE(type.isSameType(&type));
    const OtherType sameName;
    EXPECT_FALSE(type.isSameType(&sameName)) << "the test is by type, not by name";
}

TEST(KelvraDevice1, OneTypeForEveryThread) {
    // Sized up front so that each thread writes its own element and no lock is needed.
    std::vector<const DeviceType*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &Halvane::KelvraDevice::getDisabledDeviceType(); });
    for (auto& thread : threads)
        thread.join();
    // Comparing addresses, not contents, proves that no thread got an object of its own.
    for (const DeviceType* type : seen)
        EXPECT_EQ(type, &Halvane::KelvraDevice::getDisabledDeviceType());
}
