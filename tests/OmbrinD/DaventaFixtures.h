#pragma once

#include "DeviceFixtures.h"

#include "DeviceManager/Ombrin/device/DaventaDevice.h"
#include "DeviceManager/Ombrin/device/DaventaProductTables.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// What the tests of the OEM-built projectors share: their product tables, a projector that
// answers what the OEM device asks while it is built, and an interpreter that notes time-outs.
namespace OmbrinTest {

/// The token the projector's uploads answer.
constexpr char kVelkorToken[] = "tok-88";

/// While it lives, the product tables in use are these: [FirmwareMinimum] "Velkor A" 1.3.0,
/// "Velkor K" 1.0.2; [Subfamily] "Velkor A" J52, "Velkor K" K519, "Velkor J" J52.
class VelkorTables {
public:
    VelkorTables();
    ~VelkorTables();
    VelkorTables(const VelkorTables&) = delete;
    VelkorTables& operator=(const VelkorTables&) = delete;

private:
    std::shared_ptr<const Halvane::DeviceFramework2::DaventaProductTables> m_previous;
};

/// The module table of an OEM projector: "FW" at `firmware`, geometry `geometry`, and sprites,
/// testPattern and checks unless left out.
std::string velkorModules(const std::string& firmware, int geometry, bool sprites = true, bool testPattern = true,
                          bool checks = true);

/// A JSON-RPC interpreter that notes the method and time-out of each sendMethodMsgWithTimeout
/// and answers the method "test:seven" itself with {"id":7,"jsonrpc":"2.0","result":true}.
class TimeoutNotingInterpreter : public Jaydev::JsonInterpreter {
public:
    using Jaydev::JsonInterpreter::JsonInterpreter;
    Jaydev::DeviceMessage sendMethodMsgWithTimeout(const std::string& method, const Json::Value& value,
                                                   unsigned timeoutMs) override;
    std::vector<std::pair<std::string, unsigned>> timeouts() const;

private:
    mutable std::mutex m_mutex;  // guards m_timeouts
    std::vector<std::pair<std::string, unsigned>> m_timeouts;
};

/// An OEM projector on its own loopback host: model "Velkor A" (the configuration item),
/// subfamily "J52", velkorModules("1.3.0", 3). It shows and saves what it is sent, its uploads answer
/// kVelkorToken and its HTTP side is reached as <host>:80 while it lives.
class VelkorProjector {
public:
    explicit VelkorProjector(Host host);
    ~VelkorProjector();
    VelkorProjector(const VelkorProjector&) = delete;
    VelkorProjector& operator=(const VelkorProjector&) = delete;

    void setModel(const std::string& model);
    /// The subfamily answer; empty: an error answer.
    void setSubfamily(const std::string& subfamily);
    /// A device on the projector with an interpreter of its own, or with a TimeoutNotingInterpreter
    /// (which the device then owns) when `noting` is given; *noting points to it.
    std::unique_ptr<Halvane::DeviceFramework2::DaventaDevice> makeDevice(TimeoutNotingInterpreter** noting = nullptr);
    /// The params of the requests of `method` so far, in order.
    std::vector<Json::Value> paramsOf(const std::string& method) const;

    PlyraTest::FakeJsonRpcProjector* operator->() { return &projector.fake(); }

    TestProjector projector;
};

}  // namespace OmbrinTest
